#include "platform/report/ReportDataSource.h"

namespace rz::report {

bool ReportDataSource::hasField(const QString &field) const
{
    const auto all = fields();
    return std::any_of(all.begin(), all.end(),
                       [&](const SourceField &f) { return f.name.compare(field, Qt::CaseInsensitive) == 0; });
}

TableSource::TableSource(QList<SourceField> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

QVariant TableSource::value(const QString &field) const
{
    if (eof())
        return {};
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i < m_rows[m_row].size() ? m_rows[m_row][i] : QVariant();
    }
    return {};
}

void TableSource::setRows(QList<QVariantList> rows)
{
    m_rows = std::move(rows);
    m_row = 0;
}

void DataSourceRegistry::add(const QString &name, ReportDataSource *source, const QString &userName,
                             const QString &description)
{
    remove(name);
    m_entries.append({name, userName.isEmpty() ? name : userName, description, source});
}

void DataSourceRegistry::add(const QString &name, std::unique_ptr<ReportDataSource> source, const QString &userName,
                             const QString &description)
{
    add(name, source.get(), userName, description);
    m_owned.push_back(std::move(source));
}

void DataSourceRegistry::remove(const QString &name)
{
    m_entries.removeIf([&](const Entry &e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
}

const DataSourceRegistry::Entry *DataSourceRegistry::entry(const QString &name) const
{
    for (const Entry &e : m_entries) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

ReportDataSource *DataSourceRegistry::find(const QString &name) const
{
    const Entry *e = entry(name);
    return e ? e->source : nullptr;
}

QList<DataSourceRegistry::Entry> DataSourceRegistry::entries() const
{
    return m_entries;
}

} // namespace rz::report
