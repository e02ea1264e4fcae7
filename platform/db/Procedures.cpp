/*
 * Implements the identifier counters behind IM_spIncID, the registry of procedures and scalar
 * functions, and StoredProc. reserve() reads every counter row whose key matches the name
 * case-insensitively, locking them, picks the spelling to keep, then inserts, increments the
 * single row, or folds several spellings into one; mergeSpellings() folds the whole table the same
 * way. The registry keys procedures and functions by NameDictionary::key. StoredProc copies a
 * definition's parameters and routine at setProcName() and calls that routine at execProc(), so it
 * must be bound first.
 */
#include "platform/db/Procedures.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <optional>

namespace rz {

const QString IdentCounters::TableName = QStringLiteral("IM_SysCompteurs");

QString IdentCounters::createTableSql()
{
    // The primary key on ObjectName is what the ON CONFLICT clause in reserve() relies on to turn
    // a second insert of the same key into an increment.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ObjectName VARCHAR(128) NOT NULL PRIMARY KEY, "
                          "Ident INTEGER NOT NULL)")
        .arg(TableName);
}

namespace {

const QString StandardSuffix = QStringLiteral("_STD");

struct CounterRow
{
    QString key;
    qint64 ident;
};

// The system's spelling of a counter key, when the name dictionary knows the table.
std::optional<QString> dictionaryKey(const Connection &connection, const QString &name)
{
    const NameDictionary &names = connection.names();
    if (names.contains(name))
        return names.canonical(name);
    // The length test keeps a bare "_STD" from being looked up as an empty table name. Example:
    // "im_revalorisations_std" yields the table's canonical spelling followed by "_STD" in upper
    // case.
    if (name.size() > StandardSuffix.size() && name.endsWith(StandardSuffix, Qt::CaseInsensitive)) {
        const QString table = name.chopped(StandardSuffix.size());
        if (names.contains(table))
            return names.canonical(table) + StandardSuffix;
    }
    return std::nullopt;
}

// The spelling to keep for the rows of one key: the system's, else the one
// already stored (holding the highest value), else the name as asked.
QString chosenKey(const Connection &connection, const QString &name, const QList<CounterRow> &rows)
{
    if (const std::optional<QString> key = dictionaryKey(connection, name))
        return *key;
    if (rows.isEmpty())
        return name;
    // max_element returns the first of equal maxima, so on a tie the earlier row's spelling wins.
    // Example: "Foo"=5 and "FOO"=9 give "FOO".
    return std::max_element(rows.cbegin(), rows.cend(), [](const CounterRow &a, const CounterRow &b) {
               return a.ident < b.ident;
           })->key;
}

// The rows of the counter whose key matches \a name without regard to case,
// locked until the end of the transaction on PostgreSQL (SQLite's write
// transaction holds the whole folder).
QList<CounterRow> counterRows(Connection &connection, const QString &name)
{
    const Dialect &dialect = connection.dialect();
    // The SQL text never changes between calls, so the connection's cached query is reused; only
    // the bound name differs.
    Query &query = connection.cachedQuery(
        QStringLiteral("SELECT ObjectName, Ident FROM %1 WHERE ").arg(IdentCounters::TableName) +
        dialect.equalsIgnoreCase(QStringLiteral("ObjectName"), QStringLiteral("?")) + dialect.forUpdateClause());
    query.bind(0, name);
    query.exec();
    QList<CounterRow> rows;
    while (query.next())
        rows.append({query.text(0), query.integer(1)});
    // The read is ended here so that the caller's updates and inserts run with no statement still
    // open on the connection.
    query.finish();
    return rows;
}

// Gives the counter of the rows \a rows (one key, perhaps several spellings)
// the value \a ident under the spelling \a key, and removes the others.
void settleCounter(Connection &connection, const QList<CounterRow> &rows, const QString &key, qint64 ident)
{
    // Whether the spelling to keep already has a row decides whether that row is updated or
    // another row is renamed to it.
    const bool present = std::any_of(rows.cbegin(), rows.cend(), [&](const CounterRow &r) { return r.key == key; });
    for (const CounterRow &row : rows) {
        // When the chosen spelling is present, every other row is deleted; otherwise the first row
        // survives to be renamed below. Example: rows "foo" and "Foo", key "FOO": "Foo" is deleted
        // and "foo" becomes "FOO". Callers always pass a non-empty list, which constFirst() needs.
        if (row.key != key && (present || &row != &rows.constFirst()))
            Query::run(connection, QStringLiteral("DELETE FROM %1 WHERE ObjectName = ?").arg(IdentCounters::TableName),
                       {row.key});
    }
    const QString table = IdentCounters::TableName;
    if (present)
        Query::run(connection, QStringLiteral("UPDATE %1 SET Ident = ? WHERE ObjectName = ?").arg(table), {ident, key});
    else
        Query::run(connection,
                   QStringLiteral("UPDATE %1 SET ObjectName = ?, Ident = ? WHERE ObjectName = ?").arg(table),
                   {key, ident, rows.constFirst().key});
}

// Runs a statement of the counter that returns its new value. The statement
// is read to its end before the transaction commits (SQLite refuses to commit
// while a statement is still running).
qint64 returnedIdent(Connection &connection, const QString &sql, const QVariantList &values, const QString &name)
{
    Query &query = connection.cachedQuery(sql);
    query.bindAll(values);
    query.exec();
    // The value is read, and the statement finished, before the error is raised, so a failed call
    // leaves no statement running.
    const bool returned = query.next();
    const qint64 ident = returned ? query.integer(0) : 0;
    query.finish();
    // Reached when the statement gave no row, as when the UPDATE matched no row.
    if (!returned)
        throw DbError(QStringLiteral("IM_spIncID: aucun identifiant rendu pour '%1'").arg(name));
    return ident;
}

// IM_spIncID: ObjectName in, Ident in/out. The first call for a key creates
// its counter at 1, every later call adds one and returns the new value.
void incrementIdent(Connection &connection, ProcParams &params)
{
    // The indexes follow the declared order in makeStandardRegistry(): 0 RETURN_VALUE, 1
    // ObjectName, 2 Ident. A return value of 0 is written on every success.
    const qint64 ident = IdentCounters::reserve(connection, params[1].value.toString(), 1);
    params[2].value = QVariant(static_cast<int>(ident));
    params[0].value = QVariant(0);
}

} // namespace

QString IdentCounters::keyOf(const Connection &connection, const QString &name)
{
    return dictionaryKey(connection, name).value_or(name);
}

qint64 IdentCounters::reserve(Connection &connection, const QString &name, int count)
{
    // Checked before the transaction opens, so a bad count touches nothing.
    if (count < 1)
        throw DbError(QStringLiteral("IM_spIncID: réservation de %1 identifiant(s) pour '%2'").arg(count).arg(name));
    Transaction transaction(connection);
    const QList<CounterRow> rows = counterRows(connection, name);
    const QString key = chosenKey(connection, name, rows);
    qint64 ident = 0;
    // No row for any spelling: a new counter starts at count (1 for IM_spIncID), or, if another
    // session inserted it meanwhile, moves up from its value.
    if (rows.isEmpty()) {
        // Two sessions creating the same counter: the second one's insert
        // waits for the first and then counts on from its value.
        ident = returnedIdent(connection,
                              QStringLiteral("INSERT INTO %1 (ObjectName, Ident) VALUES (?, ?) ON CONFLICT "
                                             "(ObjectName) DO UPDATE SET Ident = %1.Ident + ? RETURNING Ident")
                                  .arg(TableName),
                              {key, count, count}, name);
    } else if (rows.size() == 1 && rows.constFirst().key == key) {
        // One row already under the right spelling: a plain increment. Example: Ident 41, count 3
        // returns 44, reserving 42 to 44.
        ident = returnedIdent(
            connection,
            QStringLiteral("UPDATE %1 SET Ident = Ident + ? WHERE ObjectName = ? RETURNING Ident").arg(TableName),
            {count, key}, name);
    } else {
        // Several spellings, or one in the wrong spelling: the highest value plus count. Example:
        // "foo"=7 and "FOO"=12 with count 1 give 13, stored under the chosen key.
        qint64 highest = 0;
        for (const CounterRow &row : rows)
            highest = std::max(highest, row.ident);
        ident = highest + count;
        settleCounter(connection, rows, key, ident);
    }
    transaction.commit();
    return ident;
}

void IdentCounters::mergeSpellings(Connection &connection)
{
    if (!connection.dialect().tableExists(connection, TableName))
        return;
    Transaction transaction(connection);
    // Grouping by the case-folded key collects every spelling of one counter under one entry.
    QMap<QString, QList<CounterRow>> byKey;
    {
        // The query lives in its own block so it is destroyed before any row is rewritten.
        Query query(connection, QStringLiteral("SELECT ObjectName, Ident FROM %1").arg(TableName));
        query.exec();
        while (query.next())
            byKey[NameDictionary::key(query.text(0))].append({query.text(0), query.integer(1)});
    }
    for (const QList<CounterRow> &rows : std::as_const(byKey)) {
        // Any row's spelling serves as the name here, since the dictionary and the group both
        // match without regard to case.
        const QString key = chosenKey(connection, rows.constFirst().key, rows);
        if (rows.size() == 1 && rows.constFirst().key == key)
            continue;
        qint64 highest = 0;
        for (const CounterRow &row : rows)
            highest = std::max(highest, row.ident);
        // Unlike reserve(), the highest value is kept without adding to it: merging hands out no
        // identifier.
        settleCounter(connection, rows, key, highest);
    }
    transaction.commit();
}

namespace {

std::shared_ptr<ProcedureRegistry> makeStandardRegistry()
{
    auto registry = std::make_shared<ProcedureRegistry>();
    // incrementIdent reads and writes these parameters by position, so their order must stay as
    // declared.
    registry->addProcedure(ProcedureDef{
        QStringLiteral("IM_spIncID"),
        {
            ProcParam{QStringLiteral("RETURN_VALUE"), ParamDirection::Return, ColumnType::Integer, {}},
            ProcParam{QStringLiteral("ObjectName"), ParamDirection::Input, ColumnType::Text, {}},
            ProcParam{QStringLiteral("Ident"), ParamDirection::InputOutput, ColumnType::Integer, {}},
        },
        incrementIdent,
    });
    return registry;
}

} // namespace

void ProcedureRegistry::addProcedure(ProcedureDef def)
{
    const QString key = NameDictionary::key(def.name);
    // Inserting under an existing folded key replaces the earlier definition.
    m_procedures.insert(key, std::move(def));
}

const ProcedureDef *ProcedureRegistry::procedure(const QString &name) const
{
    const auto it = m_procedures.constFind(NameDictionary::key(name));
    // The pointer stays valid only while the map is not modified; a later addProcedure() can
    // invalidate it.
    return it == m_procedures.cend() ? nullptr : &*it;
}

QStringList ProcedureRegistry::procedureNames() const
{
    // Names come out in the order of the folded keys, each in the spelling it was declared with.
    QStringList names;
    for (const ProcedureDef &def : m_procedures)
        names.append(def.name);
    return names;
}

// A Pure body is wrapped to ignore the reader, so evaluate always has the Reading signature.
ScalarFunction::ScalarFunction(QString functionName, int arguments, Pure body, QString postgres)
    : name(std::move(functionName)),
      argCount(arguments),
      evaluate([pure = std::move(body)](const QVariantList &args, const SqliteCallReader &) { return pure(args); }),
      postgresDefinition(std::move(postgres))
{
}

ScalarFunction::ScalarFunction(QString functionName, int arguments, Reading body, QString postgres)
    : name(std::move(functionName)),
      argCount(arguments),
      evaluate(std::move(body)),
      postgresDefinition(std::move(postgres))
{
}

void ProcedureRegistry::addFunction(ScalarFunction function)
{
    const QString key = NameDictionary::key(function.name);
    auto shared = std::make_shared<const ScalarFunction>(std::move(function));
    // A function of the same folded name is replaced in place, keeping its position; a new one
    // goes to the end, and createFunctions() runs them in that order.
    for (auto &existing : m_functions) {
        if (NameDictionary::key(existing->name) == key) {
            existing = std::move(shared);
            return;
        }
    }
    m_functions.push_back(std::move(shared));
}

void ProcedureRegistry::createFunctions(Connection &connection) const
{
    if (connection.engine() != Engine::PostgreSQL)
        return;
    for (const auto &function : m_functions) {
        // A function with no PostgreSQL definition runs only under SQLite.
        if (!function->postgresDefinition.isEmpty())
            connection.execute(function->postgresDefinition);
    }
}

std::shared_ptr<ProcedureRegistry> ProcedureRegistry::standard()
{
    // Built once on first use; every caller shares the same registry.
    static const std::shared_ptr<ProcedureRegistry> registry = makeStandardRegistry();
    return registry;
}

StoredProc::StoredProc(Connection &connection, const QString &procName) : m_connection(connection)
{
    // With no name the object stays unbound until setProcName(), and execProc() raises until then.
    if (!procName.isEmpty())
        setProcName(procName);
}

void StoredProc::setProcName(const QString &name)
{
    const ProcedureDef *def = m_connection.procedures().procedure(name);
    if (!def)
        throw DbError(QStringLiteral("Procédure stockée inconnue: '%1'").arg(name));
    // The parameters are copied, so values set on one StoredProc never reach the registry or
    // another StoredProc; the name takes the registry's spelling.
    m_name = def->name;
    m_params = def->params;
    m_routine = def->routine;
}

ProcParam &StoredProc::param(int index)
{
    if (index < 0 || index >= m_params.size())
        throw DbError(QStringLiteral("Paramètre %1 hors limites pour la procédure '%2'").arg(index).arg(m_name));
    return m_params[index];
}

ProcParam &StoredProc::paramByName(const QString &name)
{
    const QString key = NameDictionary::key(name);
    // Case-insensitive linear search; the first parameter whose folded name matches is returned.
    for (ProcParam &p : m_params) {
        if (NameDictionary::key(p.name) == key)
            return p;
    }
    throw DbError(QStringLiteral("Paramètre '%1' inconnu pour la procédure '%2'").arg(name, m_name));
}

void StoredProc::execProc()
{
    if (!m_routine)
        throw DbError(QStringLiteral("Aucune procédure stockée n'est désignée"));
    m_routine(m_connection, m_params);
}

} // namespace rz
