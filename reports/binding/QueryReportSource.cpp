/*
 * Runs a layout's query through one reused Query object and keeps its rows per distinct set of
 * parameter values, so a walk with values already seen reads only from memory. first() asks the
 * parameter callback for values, and rowsFor() turns them into a key, binds them and runs the
 * query inside read-only and cancellable scopes. It stores only the columns callers said they
 * would read. valueAt() switches to keeping every column and reads again when a dropped column is
 * asked for. LayoutQuerySources builds one source per layout query, registers them all, then
 * compiles each parameter expression into a callback evaluated against the registry's current
 * rows.
 */
#include "reports/binding/QueryReportSource.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/CancellableScope.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/ReadOnlyScope.h"
#include "platform/report/ReportExpressions.h"

#include <algorithm>

namespace rz {

namespace {
// Currency maps to Amount and DateTime maps to Date. Any value not listed falls back to Text.
report::FieldType reportType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return report::FieldType::Integer;
    case ColumnType::Float:
        return report::FieldType::Float;
    case ColumnType::Currency:
        return report::FieldType::Amount;
    case ColumnType::DateTime:
        return report::FieldType::Date;
    case ColumnType::Blob:
        return report::FieldType::Blob;
    case ColumnType::Text:
        return report::FieldType::Text;
    }
    return report::FieldType::Text;
}

/// The cache's key of a set of parameter values: their types and texts.
QString keyOf(const QVariantList &values)
{
    QString key;
    for (const QVariant &v : values) {
        if (v.isNull()) {
            // A null adds "null" whatever its type.
            key += QStringLiteral("null");
        } else if (v.metaType() == QMetaType::fromType<Currency>()) {
            // Currency is keyed by its tick count. DateTime is keyed by its serial at 17
            // significant digits, so the key keeps the serial's full precision. Other types are
            // keyed by type name and toString() text, for example "int:2".
            key += QStringLiteral("c:") + QString::number(v.value<Currency>().ticks());
        } else if (v.metaType() == QMetaType::fromType<DateTime>()) {
            key += QStringLiteral("d:") + QString::number(v.value<DateTime>().serial(), 'g', 17);
        } else {
            key += QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
        }
        // Each value ends with the character 0x1f. Values {2, null} therefore give "int:2", the
        // separator, "null", then the separator again.
        key += QChar(0x1f);
    }
    return key;
}
/// Where the statement of \a sql begins, past blanks, comments and opening
/// parentheses; its size when there is none.
qsizetype statementStart(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == u'(') {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(u'\n', i);
            // A line comment with no newline runs to the end of the text, so the size is returned.
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment also consumes the rest of the text.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

/// The first word of \a sql's statement, in upper case.
QString firstWord(const QString &sql)
{
    const qsizetype i = statementStart(sql);
    const qsizetype n = sql.size();
    qsizetype end = i;
    // Only letters are taken, so "delete(" gives "DELETE". A statement that starts with a digit or
    // a symbol gives an empty word.
    while (end < n && sql[end].isLetter())
        ++end;
    return sql.mid(i, end - i).toUpper();
}

/// True when \a sql begins with a command that is no query (a write, a
/// transaction's or a session's command, a change of the schema): one that
/// failed was refused for what it would do, not for how it is written.
bool startsAsCommand(const QString &sql)
{
    // The list is built once, on the first call. Example: "\n -- x\n insert into t" skips the
    // newline, the blank, the comment line and the next blank, reaching "INSERT".
    static const QStringList commands =
        QStringLiteral("ABORT ALTER ANALYSE ANALYZE ATTACH BEGIN CALL CHECKPOINT CLOSE CLUSTER COMMENT COMMIT COPY "
                       "CREATE DEALLOCATE DECLARE DELETE DETACH DISCARD DO DROP END EXECUTE FETCH GRANT IMPORT INSERT "
                       "LISTEN LOAD LOCK MERGE MOVE NOTIFY PRAGMA PREPARE REFRESH REINDEX RELEASE REPLACE RESET REVOKE "
                       "ROLLBACK SAVEPOINT SECURITY SET START TRUNCATE UNLISTEN UPDATE UPSERT VACUUM")
            .split(u' ');
    // An empty first word matches nothing in the list.
    return commands.contains(firstWord(sql));
}

/// What the user reads when the query \a name failed with \a error: a
/// refusal for what it would do, else the French summary and the engine's
/// reason after it.
QString failureMessage(const QString &name, const QString &sql, const DbError &error)
{
    // When the query has a name, it is quoted in guillemets after "La requête"; when the name is
    // empty, it is left out.
    const QString query = name.isEmpty() ? QString() : QStringLiteral(" « %1 »").arg(name);
    // The checks run in order: a refused function first, then a refused write or command, and only
    // then the engine's own message.
    const QString function = ReadOnlyScope::refusedFunction(error);
    if (!function.isEmpty())
        return QStringLiteral("La requête%1 de l'état est refusée : un état ne peut pas appeler la fonction « %2 ».")
            .arg(query, function);
    // A failed statement starting with, for example, UPDATE gets the write refusal even when the
    // engine's error is not a refused write.
    if (ReadOnlyScope::refusedWrite(error) || startsAsCommand(sql))
        return QStringLiteral("La requête%1 de l'état est refusée : un état ne fait que lire le dossier, sa requête ne "
                              "peut pas le modifier.")
            .arg(query);
    return QStringLiteral("La requête%1 de l'état a échoué : %2").arg(query, error.message());
}
} // namespace

QueryReportSource::QueryReportSource(Connection &connection, const QString &sql, const QString &name)
    : m_connection(connection), m_sql(sql), m_name(name)
{
}

QueryReportSource::~QueryReportSource() = default;

void QueryReportSource::setParameters(QStringList names, std::function<QVariantList()> values)
{
    m_names = std::move(names);
    m_parameters = std::move(values);
}

void QueryReportSource::expectFields(const std::optional<QStringList> &names)
{
    // nullopt sets m_everyField, which wins over names given before or after it. Names build up in
    // m_expected across calls, duplicates included.
    if (!names) {
        m_everyField = true;
        return;
    }
    m_toldFields = true;
    m_expected += *names;
}

std::vector<int> QueryReportSource::columnsKept() const
{
    std::vector<int> kept;
    // Example: columns a and B, with expected names "B", "a" and "A". fieldIndex gives 1, 0 and 0
    // ("A" folds to "a"), so kept is [1, 0]. Names that match no column are dropped.
    if (m_everyField || !m_toldFields) {
        for (int c = 0; c < m_fields.size(); ++c)
            kept.push_back(c);
        return kept;
    }
    for (const QString &name : m_expected) {
        const int c = fieldIndex(name);
        if (c >= 0 && std::find(kept.begin(), kept.end(), c) == kept.end())
            kept.push_back(c);
    }
    return kept;
}

const QueryReportSource::Rows &QueryReportSource::rowsFor(const QVariantList &values) const
{
    // Equal parameter values return the stored rows without touching the database. std::map keeps
    // the reference valid as other entries are inserted.
    const QString key = keyOf(values);
    const auto known = m_cache.find(key);
    if (known != m_cache.end())
        return known->second;
    // The Query is built once, on the first cache miss. Before that, SQL holding only blanks,
    // comments or parentheses is refused with the French "empty query" message.
    if (!m_query) {
        // The engine's own word for a layout's empty query is English.
        if (statementStart(m_sql) == m_sql.size())
            throw Exception(QStringLiteral("La requête%1 de l'état est vide : donnez-lui une instruction SELECT.")
                                .arg(m_name.isEmpty() ? QString() : QStringLiteral(" « %1 »").arg(m_name)));
        m_query = std::make_unique<Query>(m_connection, m_sql);
    }
    Query &q = *m_query;
    // first() with no parameter callback also passes an empty list. Such a query therefore always
    // runs with every parameter NULL.
    if (values.isEmpty()) {
        // Only the columns are wanted yet: every parameter NULL.
        for (int i = 0; i < q.paramCount(); ++i)
            q.bind(i, QVariant());
    }
    // Each value is bound by name when m_names gives one the query knows; otherwise it goes to the
    // next positional slot. Example: names {"id", ""} and values {7, "x"}. If the query knows
    // "id", 7 goes there and "x" takes position 0; if not, they take positions 0 and 1. Values
    // beyond paramCount() are not bound.
    int positional = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = m_names.value(i);
        if (!name.isEmpty() && q.paramIndex(name) >= 0)
            q.bind(name, values[i]);
        else if (positional < q.paramCount())
            q.bind(positional++, values[i]);
    }
    Rows rows;
    // rows is filled only on success. On a DbError nothing is cached, so the next call with these
    // values runs the query again.
    try {
        // Read-only, and as a cursor: PostgreSQL declares one over a query
        // only, never a transaction command.
        const ReadOnlyScope readOnly(m_connection);
        // A query that never ends: the user stops it from the work's window.
        const CancellableScope cancellable(m_connection);
        q.execCursor(0);
        // This counts every run, including the one fields() starts to learn the columns.
        ++m_executions;
        // Columns are described on the first successful run only. Later runs with other values
        // reuse that description.
        if (!m_described) {
            m_fields.clear();
            m_columns.clear();
            for (int c = 0; c < q.columnCount(); ++c) {
                m_fields.append({q.columnName(c), reportType(q.columnType(c))});
                // When two names fold alike, the later column wins. With columns "Id" and "ID",
                // the key "id" ends on column 1, and the next loop points both exact names there
                // too.
                m_columns.insert(q.columnName(c).toCaseFolded(), c);
            }
            // The engine asks by the names as given: each is found without folding it
            // again, to the column the folded name finds.
            for (int c = 0; c < q.columnCount(); ++c)
                m_columns.insert(q.columnName(c), m_columns.value(q.columnName(c).toCaseFolded()));
            m_described = true;
        }
        // slotOf gives each described column its place in a stored row, or -1 when the column is
        // dropped. Example: four columns with kept [3, 1] give slotOf [-1, 1, -1, 0] and width 2.
        const std::vector<int> kept = columnsKept();
        rows.slotOf.assign(static_cast<size_t>(m_fields.size()), -1);
        for (size_t k = 0; k < kept.size(); ++k)
            rows.slotOf[static_cast<size_t>(kept[k])] = static_cast<int>(k);
        rows.width = static_cast<qsizetype>(kept.size());
        // Rows are stored one after another in a single flat vector. The kept column at slot s of
        // row r is at values[r * width + s].
        while (q.next()) {
            for (const int c : kept)
                rows.values.push_back(q.value(c));
            ++rows.count;
        }
        // The query is finished on the success path and in the catch alike.
        q.finish();
    } catch (const DbError &error) {
        q.finish();
        throw Exception(failureMessage(m_name, m_sql, error));
    }
    // The key was just checked to be absent, so emplace inserts. The entry lives until valueAt()
    // erases it.
    return m_cache.emplace(key, std::move(rows)).first->second;
}

QList<report::SourceField> QueryReportSource::fields() const
{
    // This run uses empty values, so it also caches rows under the empty key.
    if (!m_described)
        rowsFor({});
    return m_fields;
}

void QueryReportSource::first()
{
    // Parameters are evaluated afresh on every first(), so a detail source picks up its master's
    // current row each time it is rewound. m_values is kept so valueAt() can read again with the
    // same values.
    m_values = m_parameters ? m_parameters() : QVariantList();
    m_rows = &rowsFor(m_values);
    m_row = 0;
}

QVariant QueryReportSource::value(const QString &field) const
{
    // An unknown name gives -1, which valueAt() turns into an invalid QVariant.
    return eof() ? QVariant() : valueAt(fieldIndex(field));
}

int QueryReportSource::fieldIndex(const QString &field) const
{
    // Because fields() may run the query, a lookup before first() can reach the database.
    if (!m_described)
        fields();
    auto column = m_columns.constFind(field);
    if (column == m_columns.constEnd())
        column = m_columns.constFind(field.toCaseFolded());
    // The name is tried as given first, then case-folded.
    return column == m_columns.constEnd() ? -1 : *column;
}

QVariant QueryReportSource::valueAt(int field) const
{
    // An index out of range, a source not yet walked or a finished walk each give an invalid
    // QVariant.
    if (eof() || field < 0 || static_cast<size_t>(field) >= m_rows->slotOf.size())
        return {};
    if (m_rows->slotOf[static_cast<size_t>(field)] < 0) {
        // A field that no one said it would read: the rows are read again with
        // every field, the walk staying on the same row.
        m_everyField = true;
        // Only partial entries are erased, meaning those keeping fewer columns than described.
        // Full entries stay valid, and m_everyField makes every later read keep all columns.
        for (auto rows = m_cache.begin(); rows != m_cache.end();) {
            if (rows->second.width < static_cast<qsizetype>(rows->second.slotOf.size()))
                rows = m_cache.erase(rows);
            else
                ++rows;
        }
        // Clearing m_rows first means that if rowsFor() throws, eof() reports true instead of
        // pointing at an erased entry.
        m_rows = nullptr;
        m_rows = &rowsFor(m_values);
        // The rows were read anew, so m_row is checked against the new count before use.
        if (eof())
            return {};
    }
    // Example: with width 2, row 3 and slot 1, this reads values[7].
    return m_rows->values[static_cast<size_t>(m_row * m_rows->width + m_rows->slotOf[static_cast<size_t>(field)])];
}

// The queries of a layout.

namespace {
/// What a parameter's expression sees: the current rows of the report's sources.
class CursorScope : public report::ExpressionScope
{
public:
    explicit CursorScope(const report::DataSourceRegistry &sources) : m_sources(sources) {}
    // Parameters are evaluated outside page layout. Page, total pages and line read as 0, and each
    // aggregate reads as an invalid QVariant.
    int page() const override { return 0; }
    int totalPages() const override { return 0; }
    int line() const override { return 0; }
    QVariant fieldValue(const QString &source, const QString &field) const override
    {
        const report::ReportDataSource *cursor = m_sources.find(source);
        // A source unknown to the registry, or past its last row, gives an invalid QVariant.
        return cursor && !cursor->eof() ? cursor->value(field) : QVariant();
    }
    QVariant fieldValueAt(const report::ReportDataSource &source, int field) const override
    {
        return source.eof() ? QVariant() : source.valueAt(field);
    }
    QVariant aggregate(int) const override { return {}; }

private:
    const report::DataSourceRegistry &m_sources;
};
} // namespace

// The source pointer does not own its target; the registry owns the QueryReportSource. The
// parameters are the compiled expressions the source's callback evaluates, in the order of the
// query's parameters.
struct LayoutQuerySources::Entry
{
    QString name;
    QueryReportSource *source = nullptr;
    std::vector<std::unique_ptr<report::CompiledExpression>> parameters;
};

LayoutQuerySources::LayoutQuerySources(Connection &connection, const report::Report &report,
                                       report::DataSourceRegistry &sources,
                                       const report::ReportExpressions &expressions)
{
    // Every query is registered before any parameter is compiled: a parameter may
    // read the row of another query (its master).
    for (const report::ReportQuery &q : report.queries) {
        // A blank name, or one already registered, raises before this query is added. Queries
        // added before it stay registered.
        if (q.name.trimmed().isEmpty())
            throw Exception(QStringLiteral("Une requête de l'état n'a pas de nom."));
        if (sources.find(q.name))
            throw Exception(
                QStringLiteral("La requête « %1 » porte le nom d'une autre source de données.").arg(q.name));
        auto owned = std::make_unique<QueryReportSource>(connection, q.sql, q.name);
        auto entry = std::make_unique<Entry>();
        entry->name = q.name;
        entry->source = owned.get();
        // Ownership moves to the registry, and entry->source keeps a raw pointer to the source.
        sources.add(q.name, std::move(owned), q.name);
        m_entries.push_back(std::move(entry));
    }
    for (qsizetype i = 0; i < report.queries.size(); ++i) {
        const report::ReportQuery &q = report.queries[i];
        Entry &entry = *m_entries[static_cast<size_t>(i)];
        QStringList names;
        for (const report::ReportQuery::Parameter &p : q.parameters) {
            QString error;
            // It is compiled against the full registry, so a parameter may read any query of the
            // layout, including ones later in the list.
            std::unique_ptr<report::CompiledExpression> compiled = expressions.compile(p.expression, sources, error);
            if (!compiled) {
                throw Exception(
                    QStringLiteral("La requête « %1 », paramètre « %2 » : l'expression « %3 » est incorrecte : %4")
                        .arg(q.name, p.name, p.expression, error));
            }
            // The rows a parameter reads keep its fields.
            if (const std::optional<QList<report::FieldUse>> read = compiled->fieldsRead()) {
                for (const report::FieldUse &use : *read) {
                    if (report::ReportDataSource *master = sources.find(use.source))
                        master->expectFields(use.field.isEmpty() ? std::nullopt
                                                                 : std::optional<QStringList>(QStringList{use.field}));
                }
            } else {
                // When the expression cannot say what it reads, every registered source is told to
                // keep all fields.
                for (const report::DataSourceRegistry::Entry &other : sources.entries()) {
                    if (other.source)
                        other.source->expectFields(std::nullopt);
                }
            }
            names.append(p.name);
            entry.parameters.push_back(std::move(compiled));
        }
        // A query without parameters gets no callback, so first() runs it with NULL bound to any
        // parameters its SQL has.
        if (entry.parameters.empty())
            continue;
        // The callback captures pointers to the registry and the Entry, plus copies of the name
        // and parameters for its messages. The registry and this object must therefore outlive
        // every walk.
        const report::DataSourceRegistry *registry = &sources;
        Entry *e = &entry;
        const QString queryName = q.name;
        const QList<report::ReportQuery::Parameter> parameters = q.parameters;
        entry.source->setParameters(names, [registry, e, queryName, parameters] {
            const CursorScope scope(*registry);
            QVariantList values;
            for (size_t p = 0; p < e->parameters.size(); ++p) {
                try {
                    // Values come in parameter order, matching names. An evaluation error is
                    // raised again, naming the query, the parameter and the expression.
                    values.append(e->parameters[p]->evaluate(scope));
                } catch (const Exception &error) {
                    const report::ReportQuery::Parameter &parameter = parameters[static_cast<qsizetype>(p)];
                    throw Exception(QStringLiteral("La requête « %1 », paramètre « %2 » : l'expression « %3 » ne "
                                                   "peut pas être évaluée : %4")
                                        .arg(queryName, parameter.name, parameter.expression, error.message()));
                }
            }
            return values;
        });
    }
}

LayoutQuerySources::~LayoutQuerySources() = default;

// Case is ignored and the first match is returned, or nullptr when none matches.
QueryReportSource *LayoutQuerySources::source(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry->name.compare(name, Qt::CaseInsensitive) == 0)
            return entry->source;
    }
    return nullptr;
}

} // namespace rz
