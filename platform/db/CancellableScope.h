#pragma once

namespace rz {

class Connection;
class StoppableWork;

/// A scope in which the statements run on a connection may be stopped by the
/// user while they run, for SQL that may never end (a report layout's query:
/// an endless recursive WITH, a pg_sleep). It serves the StoppableWork
/// running when it opens; without one it does nothing, and the statements
/// run as anywhere else.
///
/// While a statement of the scope waits for its engine, the work is served
/// now and then (StoppableWork::serve), which shows the user its progress
/// window and its "Annuler" once it lasts. Once the user asked to stop, the
/// engine stops the statement: SQLite interrupts it (its progress handler
/// answers so), PostgreSQL cancels it on the server (PQcancel), whose session
/// is then idle again. The statement fails with DbError::isInterrupted(), as
/// does every statement begun in the scope after the stop; what called it
/// ends as after any failed statement (a savepoint rolled back, the caller's
/// transaction going on).
///
/// While the user is served, nothing else may run on the connection: what
/// begins then fails with DbError (Connection::isBusy()).
///
/// Scopes do not nest: one opened inside another does nothing. Does NOT take
/// ownership of the connection, which must outlive the scope.
class CancellableScope
{
public:
    explicit CancellableScope(Connection &connection);
    ~CancellableScope();
    CancellableScope(const CancellableScope &) = delete;
    CancellableScope &operator=(const CancellableScope &) = delete;

    /// True once the user asked to stop the work the scope serves.
    bool stopRequested() const;

    /// SQLite: the statements' steps between two calls of the progress
    /// handler (its cost is one clock reading per call).
    static constexpr int SqliteProgressSteps = 1000;

private:
    /// Serves the work; true once a stop was asked.
    bool poll();
    static int sqliteProgress(void *scope);

    Connection &m_connection;
    StoppableWork *m_work = nullptr; // not owned; null: the scope does nothing
};

} // namespace rz
