#pragma once

#include <QtCore/QtGlobal>

namespace rz {

class Connection;
class DbError;

/// A scope in which the statements run on a connection may only read the
/// database, for SQL that the program does not write itself and that must
/// not change the folder (the queries of a report layout): what would write
/// is refused by the engine with DbError, and nothing of it stays.
///
/// SQLite: a statement prepared (or prepared again) in the scope may only
/// read tables and call functions; a write, a transaction command, a PRAGMA
/// or an ATTACH is refused as it is prepared (an authorizer on the session
/// for the scope's life; the session's other statements are prepared again
/// under it when they next run).
///
/// PostgreSQL: the scope is a read-only transaction of its own or, inside
/// the caller's transaction, a savepoint in read-only mode, rolled back as
/// the scope ends: a write is refused by the server wherever it comes from
/// (a function called by a SELECT included), and the caller's transaction
/// goes on as it was. The server runs a transaction command (COMMIT) itself
/// whatever the transaction's mode: run the statement as a cursor
/// (Query::execCursor), which takes nothing but a query.
///
/// Scopes do not nest. Does NOT take ownership of the connection.
class ReadOnlyScope
{
public:
    explicit ReadOnlyScope(Connection &connection);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

    /// True when \a error is the engine refusing a write in such a scope
    /// (rather than a statement failing for another reason).
    static bool refusedWrite(const DbError &error);

private:
    Connection &m_connection;
    quint64 m_guard = 0;
    bool m_ownTransaction = false;
    bool m_authorizer = false;
};

} // namespace rz
