#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <functional>

struct pg_conn;
struct pg_result;

namespace rz {

class DbError;
class PostgresStatement;

/// The libpq session under a PostgreSQL connection: every statement and
/// every command of the Connection (transaction control included) runs on
/// it, so that they all see the same transaction.
///
/// A statement reads its rows from the server as they come (one at a time,
/// which keeps memory flat on large results); only one statement can be
/// reading at a time. Before anything else runs on the session, settle()
/// makes that statement take the rest of its rows into memory, so that a
/// caller may go on reading them while it runs other statements.
///
/// A statement waits for the server blocked in libpq, unless the session
/// has a poll (a CancellableScope): its waits then serve the poll now and
/// then, and once the poll asks to stop, the statement running on the server
/// is cancelled there (PQcancel) and no other statement is sent.
class PostgresSession
{
public:
    /// Does NOT take ownership of \a connection (QtSql's driver owns it).
    explicit PostgresSession(pg_conn *connection) : m_connection(connection) {}
    PostgresSession(const PostgresSession &) = delete;
    PostgresSession &operator=(const PostgresSession &) = delete;

    pg_conn *handle() const { return m_connection; }

    /// Sets what the statements' reading and writing of values rely on:
    /// UTF-8 texts, ISO dates, floating values printed exactly; and plans
    /// run without just-in-time compilation.
    void configure();

    /// Frees the session for another command (see above).
    void settle();
    /// The statement now reading rows from the server; null when none.
    void setReader(PostgresStatement *statement) { m_reader = statement; }
    void clearReader(const PostgresStatement *statement)
    {
        if (m_reader == statement)
            m_reader = nullptr;
    }

    /// While set, the statements' waits call \a poll now and then; once it
    /// answers true, the running statement is cancelled on the server and
    /// exec(), execParams() and describePortal() send no other one. Empty:
    /// libpq waits, as ever. The layer's own commands (command(), the
    /// transaction and cursor controls) always run to their end.
    void setPoll(std::function<bool()> poll)
    {
        m_poll = std::move(poll);
        m_cancelled.invalidate();
    }

    // A statement's calls (PostgresStatement), as libpq's PQexec,
    // PQexecParams, PQdescribePortal and PQgetResult, waiting as said above.
    // The first three give null when the statement was not sent (failure()
    // tells why).
    pg_result *exec(const QByteArray &sql);
    pg_result *execParams(const QByteArray &sql, int count, const unsigned int *types, const char *const *values,
                          const int *lengths, const int *formats);
    pg_result *describePortal(const QByteArray &name);
    pg_result *nextResult();
    /// The failure of the statement \a sql whose call above gave \a result:
    /// the user's stop when it was not sent for that, else what the server
    /// or libpq reported.
    DbError failure(const pg_result *result, const QString &sql);

    /// Runs commands that take no values (transaction control, DDL, script
    /// batches) and returns the server's command tag of the last one
    /// ("COMMIT", or "ROLLBACK" when the server rolled back a transaction it
    /// had aborted). Raises DbError on failure.
    QByteArray command(const QString &sql);

    /// Runs \a sql, a `COPY ... FROM STDIN` in the text format, and sends the
    /// lines that \a fill appends to the buffer it is given, calling it
    /// until it returns false, then ends the copy. Raises DbError when the
    /// server refuses the command or a line (nothing of the copy is kept),
    /// or whatever \a fill raises (the copy is then abandoned).
    void copyIn(const QString &sql, const std::function<bool(QByteArray &buffer)> &fill);

private:
    /// The answer of a statement that \a send sends (libpq's PQsend...): the
    /// first failure, else the last result, as PQexec gives it; null when
    /// it was not sent.
    pg_result *sent(const std::function<int()> &send);
    /// Waits until a result can be taken without blocking, serving the poll
    /// and cancelling the statement once it asks to stop.
    void awaitResult();
    void cancel();

    pg_conn *m_connection;
    PostgresStatement *m_reader = nullptr; // not owned
    std::function<bool()> m_poll;
    bool m_stopped = false;    // the last statement was not sent: the poll asked to stop
    QElapsedTimer m_cancelled; // since the running statement was cancelled; invalid before
};

} // namespace rz
