#include "platform/db/PostgresSession.h"

#include "platform/db/DbError.h"
#include "platform/db/PostgresStatement.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace rz {

void PostgresSession::settle()
{
    if (m_reader)
        m_reader->takeRemainingRows(); // clears m_reader
}

void PostgresSession::configure()
{
    command(QStringLiteral("SET client_encoding TO 'UTF8'; SET DateStyle TO ISO, YMD; SET extra_float_digits TO 3"));
    // The reports' queries join views whose cost the planner overestimates:
    // compiling their plans took longer than running them (4.5 s of a 2055's
    // 7 s on 50,000 assets). Servers without the setting skip it.
    command(QStringLiteral("SELECT set_config(name, 'off', false) FROM pg_settings WHERE name = 'jit'"));
}

PGresult *PostgresSession::exec(const QByteArray &sql)
{
    if (!m_poll)
        return PQexec(m_connection, sql.constData());
    return sent([&] { return PQsendQuery(m_connection, sql.constData()); });
}

PGresult *PostgresSession::execParams(const QByteArray &sql, int count, const unsigned int *types,
                                      const char *const *values, const int *lengths, const int *formats)
{
    if (!m_poll)
        return PQexecParams(m_connection, sql.constData(), count, types, values, lengths, formats, 0);
    return sent(
        [&] { return PQsendQueryParams(m_connection, sql.constData(), count, types, values, lengths, formats, 0); });
}

PGresult *PostgresSession::describePortal(const QByteArray &name)
{
    if (!m_poll)
        return PQdescribePortal(m_connection, name.constData());
    return sent([&] { return PQsendDescribePortal(m_connection, name.constData()); });
}

PGresult *PostgresSession::nextResult()
{
    if (!m_poll)
        return PQgetResult(m_connection);
    awaitResult();
    PGresult *result = PQgetResult(m_connection);
    if (!result)
        m_cancelled.invalidate(); // the statement is over
    return result;
}

DbError PostgresSession::failure(const pg_result *result, const QString &sql)
{
    if (std::exchange(m_stopped, false))
        return DbError::interrupted(sql);
    return DbError::fromPostgres(result, m_connection, sql);
}

PGresult *PostgresSession::sent(const std::function<int()> &send)
{
    m_stopped = false;
    // A statement sent after the stop could end before the cancel reached it.
    if (m_poll()) {
        m_stopped = true;
        return nullptr;
    }
    if (send() != 1)
        return nullptr;
    PGresult *kept = nullptr;
    while (PGresult *result = nextResult()) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(result);
        } else {
            PQclear(kept);
            kept = result;
        }
    }
    return kept;
}

void PostgresSession::awaitResult()
{
    // Short enough for the poll to serve the user's events often; a result
    // that arrives meanwhile wakes the wait at once.
    constexpr int WaitMs = 20;
    // A cancel that did not reach the server is asked again.
    constexpr qint64 CancelAgainMs = 1000;
    while (PQisBusy(m_connection)) {
        // Once cancelled, the server's answer follows (the rows already on
        // their way, then the statement's failure, or the end it had reached
        // meanwhile): the statement is cancelled once.
        if (m_cancelled.isValid() ? m_cancelled.hasExpired(CancelAgainMs) : m_poll()) {
            cancel();
            m_cancelled.start();
        }
        pollfd socket{PQsocket(m_connection), POLLIN, 0};
        if (socket.fd < 0)
            return; // a lost connection: PQgetResult tells
        const int ready = ::poll(&socket, 1, WaitMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && PQconsumeInput(m_connection) != 1)
            return;
    }
}

void PostgresSession::cancel()
{
    PGcancel *cancel = PQgetCancel(m_connection);
    if (!cancel)
        return;
    char error[256];
    PQcancel(cancel, error, int(sizeof error));
    PQfreeCancel(cancel);
}

QByteArray PostgresSession::command(const QString &sql)
{
    settle();
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        const DbError error = DbError::fromPostgres(result, m_connection, sql);
        PQclear(result);
        throw error;
    }
    const QByteArray tag(PQcmdStatus(result));
    PQclear(result);
    return tag;
}

void PostgresSession::copyIn(const QString &sql, const std::function<bool(QByteArray &buffer)> &fill)
{
    settle();
    PGresult *start = PQexec(m_connection, sql.toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        const DbError error = DbError::fromPostgres(start, m_connection, sql);
        PQclear(start);
        throw error;
    }
    PQclear(start);
    // The server's answer to the copy, once it has ended (or been abandoned).
    auto finish = [&](const char *abandon) {
        if (PQputCopyEnd(m_connection, abandon) != 1)
            throw DbError::fromPostgres(nullptr, m_connection, sql);
        std::optional<DbError> failure;
        while (PGresult *result = PQgetResult(m_connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure)
                failure = DbError::fromPostgres(result, m_connection, sql);
            PQclear(result);
        }
        if (failure)
            throw *failure;
    };
    QByteArray buffer;
    try {
        bool more = true;
        while (more) {
            buffer.clear();
            more = fill(buffer);
            if (!buffer.isEmpty() && PQputCopyData(m_connection, buffer.constData(), int(buffer.size())) != 1)
                throw DbError::fromPostgres(nullptr, m_connection, sql);
        }
    } catch (...) {
        try {
            finish("abandonnée");
        } catch (const DbError &) {
            // the server's "copy abandoned": the caller's cause is the one to tell
        }
        throw;
    }
    finish(nullptr);
}

} // namespace rz
