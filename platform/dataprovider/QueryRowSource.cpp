#include "platform/dataprovider/QueryRowSource.h"

#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace rz {

FieldType fieldTypeOfColumn(ColumnType type, bool memo)
{
    if (memo)
        return FieldType::Memo;
    switch (type) {
    case ColumnType::Integer:
        return FieldType::Integer;
    case ColumnType::Float:
        return FieldType::Float;
    case ColumnType::Currency:
        return FieldType::Currency;
    case ColumnType::DateTime:
        return FieldType::DateTime;
    case ColumnType::Blob:
        return FieldType::Blob;
    case ColumnType::Text:
        break;
    }
    return FieldType::String;
}

namespace {

/// A column name as the program writes it: letters (accents included),
/// digits and "_", not starting with a digit. Anything else never reaches
/// the SQL text.
bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    return true;
}

bool sameParams(const Parameters &a, const Parameters &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0 || a[i].value != b[i].value)
            return false;
    return true;
}

} // namespace

QueryRowSource::QueryRowSource(Connection &connection, const QString &sql) : m_connection(connection)
{
    setSql(sql);
}

QueryRowSource::~QueryRowSource() = default;

void QueryRowSource::setSql(const QString &sql)
{
    m_sql = sql;
    m_query.reset();
    m_rowQuery.reset();
    m_rowQueryKey.clear();
    m_columns.clear();
    m_described = false;
    m_pending = false;
}

void QueryRowSource::setKeyFields(const QString &fields)
{
    m_keyFields = splitFieldNames(fields);
    if (m_described)
        describe();
}

void QueryRowSource::setColumnFlags(const QString &column, ProviderFlags flags)
{
    m_flags.insert(column.toLower(), flags);
    if (m_described)
        describe();
}

void QueryRowSource::execute(Query &query, const Parameters &params, bool cursor)
{
    for (int i = 0; i < query.paramCount(); ++i)
        query.bind(i, QVariant());
    for (const Parameter &p : params)
        if (query.paramIndex(p.name) >= 0)
            query.bind(p.name, p.value);
    if (cursor)
        query.execCursor(0);
    else
        query.exec();
}

void QueryRowSource::describe()
{
    m_columns.clear();
    for (int c = 0; c < m_query->columnCount(); ++c) {
        ColumnInfo info;
        info.name = m_query->columnName(c);
        info.type = fieldTypeOfColumn(m_query->columnType(c), m_query->columnIsMemo(c));
        info.flags = InUpdate | InWhere;
        for (const QString &k : std::as_const(m_keyFields))
            if (k.compare(info.name, Qt::CaseInsensitive) == 0)
                info.flags |= InKey;
        const auto flags = m_flags.constFind(info.name.toLower());
        if (flags != m_flags.constEnd())
            info.flags = *flags;
        m_columns << info;
    }
    m_described = true;
}

QList<ColumnInfo> QueryRowSource::columns(const Parameters &params)
{
    if (!m_described) {
        // The types come with the first execution: it is kept for the read
        // that follows, so that opening runs the statement once.
        if (!m_query)
            m_query = std::make_unique<Query>(m_connection, m_sql);
        execute(*m_query, params, m_serverCursor);
        describe();
        m_pending = true;
        m_pendingParams = params;
    }
    return m_columns;
}

namespace {

/// Reads at most \a count rows of a running query (all when negative);
/// false when the query has no row left (it is then finished). The rows
/// are all read before any is handed out: a row's handler (a calculated
/// field reading the folder) may run statements of its own on this
/// connection, and another statement ends the reading of a result on
/// PostgreSQL.
bool takeRows(Query &query, int count, const std::function<void(RowValues &&)> &addRow)
{
    const int n = query.columnCount();
    std::vector<RowValues> rows;
    bool more = true;
    while (count < 0 || int(rows.size()) < count) {
        if (!query.next()) {
            more = false;
            break;
        }
        RowValues values;
        values.reserve(size_t(n));
        for (int c = 0; c < n; ++c)
            values.push_back(query.value(c));
        rows.push_back(std::move(values));
    }
    if (!more)
        query.finish();
    for (RowValues &values : rows)
        addRow(std::move(values));
    return more;
}

/// The rows of one execution, read from the engine a packet at a time. The
/// query is its own: the source prepares another for its next read.
class QueryCursor : public RowCursor
{
public:
    explicit QueryCursor(std::unique_ptr<Query> query) : m_query(std::move(query)) {}
    ~QueryCursor() override
    {
        if (m_query)
            m_query->finish();
    }
    QueryCursor(const QueryCursor &) = delete;
    QueryCursor &operator=(const QueryCursor &) = delete;

    bool fetch(int count, const std::function<void(RowValues &&)> &addRow) override
    {
        if (!m_query)
            return false;
        bool more = false;
        try {
            m_query->setPacketRows(std::max(count, 1));
            more = takeRows(*m_query, std::max(count, 1), addRow);
        } catch (...) {
            m_query.reset();
            throw;
        }
        if (!more)
            m_query.reset();
        return more;
    }

private:
    std::unique_ptr<Query> m_query;
};

} // namespace

Query &QueryRowSource::executed(const Parameters &params)
{
    if (!m_query)
        m_query = std::make_unique<Query>(m_connection, m_sql);
    if (!m_pending || !sameParams(params, m_pendingParams))
        execute(*m_query, params, m_serverCursor);
    m_pending = false;
    if (!m_described)
        describe();
    return *m_query;
}

void QueryRowSource::read(const Parameters &params, const std::function<void(RowValues &&)> &addRow)
{
    Query &query = executed(params);
    query.setPacketRows(0);
    takeRows(query, -1, addRow);
}

std::unique_ptr<RowCursor> QueryRowSource::openCursor(const Parameters &params)
{
    executed(params);
    return std::make_unique<QueryCursor>(std::move(m_query));
}

int QueryRowSource::columnOf(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

std::optional<RowValues> QueryRowSource::readRow(const Parameters &params, const QStringList &keyColumns,
                                                 const RowValues &keyValues)
{
    if (!m_described)
        columns(params);
    if (m_pending) {
        m_query->finish();
        m_pending = false;
    }
    // The same SELECT restricted to the key, so that a view or a join reads
    // the row as a full read would.
    QString where;
    QString shape;
    for (int i = 0; i < keyColumns.size(); ++i) {
        const QString &name = keyColumns[i];
        if (!isPlainIdentifier(name) || columnOf(name) < 0)
            throw DbError(QStringLiteral("Colonne clé inconnue: '%1'").arg(name), QString(), m_sql);
        const bool isNull = !keyValues[size_t(i)].isValid();
        where += (i ? QStringLiteral(" AND ") : QString()) + QStringLiteral("rz_row.") + name
                 + (isNull ? QStringLiteral(" IS NULL") : QStringLiteral(" = :RzKey%1").arg(i));
        shape += name + (isNull ? u'0' : u'1');
    }
    if (!m_rowQuery || shape != m_rowQueryKey) {
        m_rowQuery = std::make_unique<Query>(
            m_connection, QStringLiteral("SELECT * FROM (%1) rz_row WHERE %2").arg(m_sql, where));
        m_rowQueryKey = shape;
    }
    Parameters all = params;
    for (int i = 0; i < keyColumns.size(); ++i)
        if (keyValues[size_t(i)].isValid())
            all.append(Parameter{QStringLiteral("RzKey%1").arg(i), keyValues[size_t(i)]});
    execute(*m_rowQuery, all);
    std::optional<RowValues> out;
    if (m_rowQuery->next()) {
        RowValues values;
        const int n = std::min(m_rowQuery->columnCount(), int(m_columns.size()));
        for (int c = 0; c < n; ++c) {
            QVariant v;
            // Read through a derived table, a column may lose its declared type.
            if (!value::tryCoerce(m_rowQuery->value(c), m_columns[c].type, v))
                v = m_rowQuery->value(c);
            values.push_back(v);
        }
        out = std::move(values);
    }
    m_rowQuery->finish();
    return out;
}

} // namespace rz
