#include "platform/db/ReadOnlyScope.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteExtensions.h"

#include <sqlite3.h>

#include <algorithm>

namespace rz {

namespace {

/// The SQLite result code of a statement the authorizer refused.
const QString SqliteNotAuthorized = QString::number(SQLITE_AUTH);
/// PostgreSQL: a write in a read-only transaction; a data-modifying WITH in
/// a cursor's query.
const QString PostgresReadOnly = QStringLiteral("25006");
const QString PostgresCursorWrites = QStringLiteral("0A000");
/// PostgreSQL: insufficient privilege, the scope's own refusals included.
const QString PostgresNoPrivilege = QStringLiteral("42501");

/// The SQLite functions that a statement in the scope may call besides the
/// folder's own: those that only compute a value from their arguments and
/// the rows read. Every other one is refused: load_extension (loads code),
/// fts3_tokenizer (replaces a tokenizer of the connection, tells an
/// address), sqlite_log (writes to the error log), sqlite_compileoption_*,
/// sqlite_version and sqlite_source_id (tell how the library was built),
/// changes, last_insert_rowid and total_changes (the session's earlier
/// writes), the full-text and R-tree helpers, and whatever a later library
/// adds.
constexpr const char *AllowedCoreFunctions[] = {
    // Aggregates and window functions: totals and ranks of the rows read.
    "avg", "count", "group_concat", "max", "min", "string_agg", "sum", "total", "row_number", "rank", "dense_rank",
    "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
    // NULLs and conditions.
    "coalesce", "ifnull", "iif", "if", "nullif", "likely", "unlikely", "likelihood",
    // Texts: LIKE and GLOB are calls of like() and glob().
    "char", "concat", "concat_ws", "format", "printf", "glob", "like", "hex", "unhex", "instr", "length",
    "octet_length", "lower", "upper", "ltrim", "rtrim", "trim", "replace", "substr", "substring", "unicode", "quote",
    "soundex", "typeof",
    // Numbers: randomblob() and zeroblob() stay within the library's length limit.
    "abs", "round", "sign", "random", "randomblob", "zeroblob", "acos", "acosh", "asin", "asinh", "atan", "atan2",
    "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi",
    "pow", "power", "radians", "sin", "sinh", "sqrt", "tan", "tanh", "trunc",
    // Dates: CURRENT_DATE and its kin are calls of these names.
    "date", "time", "datetime", "julianday", "strftime", "unixepoch", "timediff", "current_date", "current_time",
    "current_timestamp",
    // JSON values built and read (-> and ->> are calls of these names).
    "json", "json_array", "json_array_length", "json_error_position", "json_extract", "json_group_array",
    "json_group_object", "json_insert", "json_object", "json_patch", "json_quote", "json_remove", "json_replace",
    "json_set", "json_type", "json_valid", "->", "->>"};

/// The first thing that the authorizer refused on this thread since the last
/// scope began: the function's name, empty for anything else.
struct Refusal
{
    bool any = false;
    QString function;
};
thread_local Refusal lastRefusal;

bool allowedFunction(const char *name, const QByteArrayList &folderFunctions)
{
    if (!name)
        return false;
    const auto same = [name](const char *allowed) { return qstricmp(name, allowed) == 0; };
    return std::any_of(std::begin(AllowedCoreFunctions), std::end(AllowedCoreFunctions), same) ||
           std::any_of(folderFunctions.begin(), folderFunctions.end(),
                       [&same](const QByteArray &function) { return same(function.constData()); });
}

/// Lets a statement read tables, walk a recursive WITH and call the allowed
/// functions (\a folderFunctions: the folder's, a QByteArrayList); refuses
/// everything else as it is prepared.
int onlyReads(void *folderFunctions, int action, const char *, const char *name, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (allowedFunction(name, *static_cast<const QByteArrayList *>(folderFunctions)))
            return SQLITE_OK;
        break;
    default:
        break;
    }
    if (!lastRefusal.any) {
        lastRefusal.any = true;
        lastRefusal.function = action == SQLITE_FUNCTION && name ? QString::fromUtf8(name) : QString();
    }
    return SQLITE_DENY;
}

/// PostgreSQL: the folder's group role that the session may take, whether
/// the session's login is a superuser, and whether the session is that role
/// already.
const QString GroupRoleOfSession = QStringLiteral(
    "SELECT r.rolname, CASE WHEN s.rolsuper THEN 1 ELSE 0 END, CASE WHEN r.rolname = current_user THEN 1 ELSE 0 END "
    "FROM pg_roles s LEFT JOIN pg_roles r ON r.rolname = ? || current_database() AND "
    "pg_has_role(session_user, r.oid, 'MEMBER') WHERE s.rolname = session_user");

} // namespace

ReadOnlyScope::ReadOnlyScope(Connection &connection) : m_connection(connection)
{
    const bool sqlite = connection.engine() == Engine::SQLite;
    lastRefusal = Refusal();
    if (!sqlite && !connection.inTrans()) {
        // Read-only once the scope is set (actAsFolder()).
        connection.beginTrans(Connection::Isolation::RepeatableRead);
        m_ownTransaction = true;
        try {
            actAsFolder();
        } catch (...) {
            try {
                connection.abortTrans();
            } catch (...) {
                // The first failure is the one to report.
            }
            throw;
        }
        return;
    }
    // A statement refused in the scope fails the guard, not the caller's
    // transaction.
    m_guard = connection.pushGuard();
    try {
        if (sqlite) {
            sqlite3 *handle = sqliteHandle(connection.sqlDatabase());
            if (!handle)
                throw DbError(QStringLiteral("Le pilote SQLite ne donne pas accès à sa connexion"));
            for (const auto &function : connection.procedures().functions())
                m_folderFunctions.append(function->name.toUtf8());
            sqlite3_set_authorizer(handle, onlyReads, &m_folderFunctions);
            m_authorizer = true;
        } else {
            actAsFolder();
        }
    } catch (...) {
        connection.popGuard(m_guard, false);
        throw;
    }
}

ReadOnlyScope::~ReadOnlyScope()
{
    try {
        if (m_ownTransaction) {
            m_connection.abortTrans();
            releaseAdvisoryLocks();
            return;
        }
        if (m_authorizer) {
            if (sqlite3 *handle = sqliteHandle(m_connection.sqlDatabase()))
                sqlite3_set_authorizer(handle, nullptr, nullptr);
            m_connection.popGuard(m_guard, false);
            return;
        }
        // Back to the savepoint: the transaction writes again, under the
        // session's own role, and what ran in the scope left nothing.
        m_connection.popGuard(m_guard, false);
        releaseAdvisoryLocks();
    } catch (...) {
        // A failed rollback to the savepoint marks the caller's transaction
        // as failed: its commit is refused. The session's end releases the
        // advisory locks.
    }
}

void ReadOnlyScope::actAsFolder()
{
    Query &lookup = m_connection.cachedQuery(GroupRoleOfSession);
    lookup.bind(0, PostgresServerAdmin::groupRole(QString()));
    lookup.exec();
    const bool found = lookup.next();
    const QString role = found ? lookup.text(0) : QString();
    const bool superuser = found && lookup.integer(1) != 0;
    const bool already = found && lookup.integer(2) != 0;
    lookup.finish();
    QStringList statements;
    if (role.isEmpty()) {
        // Any other login is held by the server to its own rights.
        if (superuser)
            throw DbError(QStringLiteral("Cette base de données n'a pas de rôle de groupe de dossier : sous le "
                                         "compte d'un administrateur du serveur, une requête qui ne doit que lire "
                                         "le dossier n'y est pas exécutée."),
                          PostgresNoPrivilege);
    } else if (superuser) {
        // A superuser's session could take its rights back from inside a
        // statement (set_config of its role or of its session's
        // authorization): set_config is closed to the group role until the
        // rollback. As the superuser itself, for whom the server revokes as
        // the function's owner would; a second superuser's scope on the
        // folder waits for this one to end.
        statements << QStringLiteral("SET LOCAL ROLE NONE")
                   << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) FROM "
                                     "PUBLIC");
    }
    statements << QStringLiteral("SET TRANSACTION READ ONLY");
    if (!role.isEmpty() && (superuser || !already))
        statements << QStringLiteral("SET LOCAL ROLE ") + Dialect::quoteCatalogueName(role);
    // One round trip.
    m_connection.execute(statements.join(QStringLiteral("; ")));
}

void ReadOnlyScope::releaseAdvisoryLocks()
{
    // Session-level locks outlive the rollback.
    m_connection.execute(QStringLiteral("SELECT pg_advisory_unlock_all()"));
}

bool ReadOnlyScope::refusedWrite(const DbError &error)
{
    return error.code() == SqliteNotAuthorized || error.code() == PostgresReadOnly ||
           error.code() == PostgresCursorWrites;
}

QString ReadOnlyScope::refusedFunction(const DbError &error)
{
    // SQLite refuses a function as a faulty statement, in its own words.
    return error.detail().startsWith(QLatin1String("not authorized")) ? lastRefusal.function : QString();
}

} // namespace rz
