#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

struct pg_conn;

namespace rz {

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
    pg_conn *m_connection;
    PostgresStatement *m_reader = nullptr; // not owned
};

} // namespace rz
