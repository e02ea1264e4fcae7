#include "platform/data/RowSource.h"

#include <algorithm>

namespace rz {

namespace {

/// The rows of a read already in memory, handed out in order.
class ReadRowsCursor : public RowCursor
{
public:
    explicit ReadRowsCursor(std::vector<RowValues> rows) : m_rows(std::move(rows)) {}

    bool fetch(int count, const std::function<void(RowValues &&)> &addRow) override
    {
        const size_t end = std::min(m_rows.size(), m_next + size_t(std::max(count, 1)));
        for (; m_next < end; ++m_next)
            addRow(std::move(m_rows[m_next]));
        return m_next < m_rows.size();
    }

private:
    std::vector<RowValues> m_rows;
    size_t m_next = 0;
};

} // namespace

std::unique_ptr<RowCursor> RowSource::openCursor(const Parameters &params)
{
    std::vector<RowValues> rows;
    read(params, [&rows](RowValues &&values) { rows.push_back(std::move(values)); });
    return std::make_unique<ReadRowsCursor>(std::move(rows));
}

MemoryRowSource::MemoryRowSource(QList<ColumnInfo> columns) : m_columns(std::move(columns)) {}

int MemoryRowSource::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int MemoryRowSource::removeRows(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        return 0;
    const auto type = m_columns[c].type;
    const auto before = m_rows.size();
    std::erase_if(m_rows, [&](const RowValues &r) { return value::same(r[c], value::coerce(value, type), type); });
    return int(before - m_rows.size());
}

int MemoryRowSource::updateRows(const QString &keyColumn, const QVariant &key, const QString &column,
                                const QVariant &newValue)
{
    const int k = columnIndex(keyColumn), c = columnIndex(column);
    if (k < 0 || c < 0)
        return 0;
    int n = 0;
    for (RowValues &r : m_rows)
        if (value::same(r[k], value::coerce(key, m_columns[k].type), m_columns[k].type)) {
            r[c] = value::coerce(newValue, m_columns[c].type);
            ++n;
        }
    return n;
}

QList<ColumnInfo> MemoryRowSource::columns(const Parameters &)
{
    return m_columns;
}

bool MemoryRowSource::matches(const RowValues &row, const Parameters &params) const
{
    for (const Parameter &p : params) {
        const int c = columnIndex(p.name);
        if (c < 0)
            continue;
        QVariant v;
        if (!value::tryCoerce(p.value, m_columns[c].type, v) || !v.isValid()
            || !value::same(row[c], v, m_columns[c].type))
            return false; // as in SQL, "= NULL" selects nothing
    }
    return true;
}

void MemoryRowSource::read(const Parameters &params, const std::function<void(RowValues &&)> &addRow)
{
    for (const RowValues &r : m_rows)
        if (matches(r, params)) {
            RowValues copy = r;
            addRow(std::move(copy));
        }
}

std::optional<RowValues> MemoryRowSource::readRow(const Parameters &params, const QStringList &keyColumns,
                                                  const RowValues &keyValues)
{
    for (const RowValues &r : m_rows) {
        if (!matches(r, params))
            continue;
        bool all = true;
        for (int i = 0; i < keyColumns.size() && all; ++i) {
            const int c = columnIndex(keyColumns[i]);
            all = c >= 0 && value::same(r[c], keyValues[i], m_columns[c].type);
        }
        if (all)
            return r;
    }
    return std::nullopt;
}

} // namespace rz
