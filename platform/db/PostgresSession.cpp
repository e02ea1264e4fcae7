#include "platform/db/PostgresSession.h"

#include "platform/db/DbError.h"
#include "platform/db/PostgresStatement.h"

#include <libpq-fe.h>

#include <optional>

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
