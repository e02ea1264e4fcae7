#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QString>

namespace rz {

class Connection;
class DbError;

/// A scope in which the statements run on a connection may only read the
/// folder, for SQL that the program does not write itself and that must not
/// reach beyond the folder (the queries of a report layout): what would
/// write, or reach the server, its files or the connection itself, is
/// refused by the engine with DbError, and nothing of it stays.
///
/// SQLite: a statement prepared (or prepared again) in the scope may only
/// read tables and call the functions that compute a value (SQLite's own
/// harmless ones and the folder's scalar functions); a write, a transaction
/// command, a PRAGMA, an ATTACH or any other function (load_extension,
/// fts3_tokenizer ...) is refused as it is prepared (an authorizer on the
/// session for the scope's life; the session's other statements are
/// prepared again under it when they next run).
///
/// PostgreSQL: the scope is a read-only transaction of its own or, inside
/// the caller's transaction, a savepoint in read-only mode, rolled back as
/// the scope ends: a write is refused by the server wherever it comes from
/// (a function called by a SELECT included), and the caller's transaction
/// goes on as it was. The statements run as the folder's group role
/// (SET LOCAL ROLE, undone by the rollback, a failed statement's included),
/// whose rights are the folder's and nothing of the server's: an
/// administrator's session, a superuser's, cannot end other sessions, read
/// the server's files or reload its settings from there. In a superuser's
/// session set_config is revoked from the group role until the rollback, so
/// that a statement cannot take the superuser back (a second superuser's
/// scope on the same folder waits for the first to end, within the lock
/// timeout); on a database without a folder's group role a superuser's
/// session is refused the scope. The advisory locks that the statements took
/// for the session are released as the scope ends (all of the session's:
/// the connection must hold none of its own). The server runs a transaction
/// command (COMMIT) itself whatever the transaction's mode: run the
/// statement as a cursor (Query::execCursor), which takes nothing but a
/// query.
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
    /// SQLite: the function whose call had \a error refused in the last scope
    /// of this thread; empty when the error is no such refusal.
    static QString refusedFunction(const DbError &error);

private:
    void actAsFolder();
    void releaseAdvisoryLocks();

    Connection &m_connection;
    quint64 m_guard = 0;
    bool m_ownTransaction = false;
    bool m_authorizer = false;
    QByteArrayList m_folderFunctions; // SQLite: the names of the folder's scalar functions
};

} // namespace rz
