#include "platform/db/ReadOnlyScope.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteExtensions.h"

#include <sqlite3.h>

namespace rz {

namespace {

/// The SQLite result code of a statement the authorizer refused.
const QString SqliteNotAuthorized = QString::number(SQLITE_AUTH);
/// PostgreSQL: a write in a read-only transaction; a data-modifying WITH in
/// a cursor's query.
const QString PostgresReadOnly = QStringLiteral("25006");
const QString PostgresCursorWrites = QStringLiteral("0A000");

/// Lets a statement read tables, walk a recursive WITH and call functions;
/// refuses everything else as it is prepared.
int onlyReads(void *, int action, const char *, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

ReadOnlyScope::ReadOnlyScope(Connection &connection) : m_connection(connection)
{
    const bool sqlite = connection.engine() == Engine::SQLite;
    if (!sqlite && !connection.inTrans()) {
        connection.beginTrans(Connection::Isolation::Snapshot); // REPEATABLE READ READ ONLY
        m_ownTransaction = true;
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
            sqlite3_set_authorizer(handle, onlyReads, nullptr);
            m_authorizer = true;
        } else {
            connection.execute(QStringLiteral("SET TRANSACTION READ ONLY"));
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
            return;
        }
        if (m_authorizer) {
            if (sqlite3 *handle = sqliteHandle(m_connection.sqlDatabase()))
                sqlite3_set_authorizer(handle, nullptr, nullptr);
        }
        // Back to the savepoint: the transaction writes again, and what ran
        // in the scope left nothing.
        m_connection.popGuard(m_guard, false);
    } catch (...) {
        // A failed rollback to the savepoint marks the caller's transaction
        // as failed: its commit is refused.
    }
}

bool ReadOnlyScope::refusedWrite(const DbError &error)
{
    return error.code() == SqliteNotAuthorized || error.code() == PostgresReadOnly ||
           error.code() == PostgresCursorWrites;
}

} // namespace rz
