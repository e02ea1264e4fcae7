#pragma once

#include "platform/core/Exception.h"

class QSqlError;

namespace rz {

/// A failure reported by the database server or the driver. message() is the
/// server's own text; code() is its error code (SQLSTATE on PostgreSQL, the
/// result code on SQLite), so callers can tell a duplicate key from a lost
/// connection without parsing the text. statement() is the SQL text that
/// failed, never the values bound to it.
class DbError : public Exception
{
public:
    explicit DbError(const QString &message, const QString &code = {}, const QString &statement = {});

    /// Builds the error from what QtSql reports.
    static DbError fromSqlError(const QSqlError &error, const QString &statement = {});

    const QString &code() const { return m_code; }
    const QString &statement() const { return m_statement; }

private:
    QString m_code;
    QString m_statement;
};

} // namespace rz
