/*
 * Implements the name-to-position field lookup shared by every data source, the in-memory
 * TableSource, and the registry of named sources. The base class turns a field name into its
 * position in fields(). Its valueAt() turns that position back into the name saved by the last
 * fieldIndex() call and reads value() by that name, so fieldIndex() must run first. TableSource
 * overrides both and reads the current row's list directly by position. The registry keeps its
 * entries in insertion order and matches names without regard to case.
 */
#include "platform/report/ReportDataSource.h"

namespace rz::report {

namespace {
// Returns the first position whose name equals field ignoring case, so with duplicate names the
// earlier field wins; -1 when nothing matches or the list is empty.
int indexOf(const QList<SourceField> &fields, const QString &field)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

bool ReportDataSource::hasField(const QString &field) const
{
    return indexOf(fields(), field) >= 0;
}

int ReportDataSource::fieldIndex(const QString &field) const
{
    const QList<SourceField> all = fields();
    // The names are saved in order on each call so that valueAt() can map the returned position
    // back to a name; before any call, valueAt() gives an invalid QVariant.
    m_names.clear();
    for (const SourceField &f : all)
        m_names.append(f.name);
    return indexOf(all, field);
}

QVariant ReportDataSource::valueAt(int field) const
{
    return field >= 0 && field < m_names.size() ? value(m_names[field]) : QVariant();
}

TableSource::TableSource(QList<SourceField> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

QVariant TableSource::value(const QString &field) const
{
    return valueAt(fieldIndex(field));
}

int TableSource::fieldIndex(const QString &field) const
{
    return indexOf(m_fields, field);
}

QVariant TableSource::valueAt(int field) const
{
    // Past the last row, a negative position or one beyond this row's length gives an invalid
    // QVariant, so a row shorter than fields() reads as empty for its missing trailing fields.
    if (eof() || field < 0 || field >= m_rows[m_row].size())
        return {};
    return m_rows[m_row][field];
}

void TableSource::setRows(QList<QVariantList> rows)
{
    m_rows = std::move(rows);
    // Goes back to the first row so that a walk over the new rows starts from the top.
    m_row = 0;
}

void DataSourceRegistry::add(const QString &name, ReportDataSource *source, const QString &userName,
                             const QString &description)
{
    // Removing first means a name registered twice keeps only the newest entry, appended at the
    // end; an empty userName shows the name itself.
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

// The returned pointer points into m_entries, so a later add() or remove() may leave it dangling.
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
