#pragma once

#include "platform/core/Exception.h"

#include <optional>

class QSqlError;
struct pg_conn;
struct pg_result;

namespace rz {

/// Why a value does not fit its column. The SQLSTATE of each fault is the one
/// PostgreSQL reports; the layer reports the same on SQLite.
enum class ValueFault {
    None,
    TooLong,      ///< 22001: a text longer than its VARCHAR(n)
    NotANumber,   ///< 22P02: a text that is no number, in a decimal or float column
    NotAnInteger, ///< 22P02: a text or a fraction in an integer column
    OutOfRange,   ///< 22003: a number beyond the column's precision or range
    NotADate,     ///< 22007: a text that is no date, in a date or time stamp column
};

/// A failure of the database layer. message() is what the user reads: a
/// French summary of what went wrong and, when the engine reported the
/// failure, the engine's own text on the following line as its detail.
///
/// The failures that both engines must report alike get one French message,
/// the same on either engine and with no engine text in it (detail() still
/// keeps that text): a value its column refuses (valueFault(), naming the
/// field when it is known), a lock held by another session for longer
/// than the connection's lock timeout (isLockTimeout()) and a statement
/// that the user stopped (isInterrupted()).
///
/// code() is the engine's error code (SQLSTATE on PostgreSQL, the result code
/// on SQLite), so callers can tell a duplicate key from a lost connection
/// without parsing any text; for the failures above it is the SQLSTATE on
/// both engines. statement() is the SQL text that failed, never the values
/// bound to it; no value reaches the message unless the server quotes it in
/// its own detail (the key of a duplicate, for instance).
class DbError : public Exception
{
public:
    /// An error the layer states itself, \a message being the French text.
    explicit DbError(const QString &message, const QString &code = {}, const QString &statement = {});

    /// A failure reported by an engine: \a summary for the user, \a detail
    /// the engine's own text (may be empty).
    static DbError fromEngine(const QString &summary, const QString &detail, const QString &code,
                              const QString &statement = {});
    /// Builds the error from what QtSql reports (SQLite, and the opening of
    /// a PostgreSQL session).
    static DbError fromSqlError(const QSqlError &error, const QString &statement = {});
    /// Builds the error from a failed libpq result, or from the connection's
    /// own message when \a result is null (a lost connection, no memory).
    static DbError fromPostgres(const pg_result *result, const pg_conn *connection, const QString &statement = {});
    /// A value refused by a column; \a field and \a table may be empty when
    /// unknown, \a limit is the length of a text column, \a detail the
    /// engine's text when an engine refused it.
    static DbError valueRefused(ValueFault fault, const QString &table, const QString &field, int limit,
                                const QString &statement = {}, const QString &detail = {});
    /// Another session held a lock for longer than the lock timeout.
    static DbError lockTimeout(const QString &statement = {}, const QString &detail = {});
    /// A statement that the user stopped while it ran, or before it began
    /// (CancellableScope): SQLSTATE 57014 and one message on both engines.
    static DbError interrupted(const QString &statement = {}, const QString &detail = {});
    /// The server refused \a login: unknown, or its password wrong (one
    /// message for both, so that a refusal never tells which logins exist);
    /// \a detail the engine's text, kept out of the message.
    static DbError loginRefused(const QString &login, const QString &detail = {});
    /// A PostgreSQL session that could not be opened for \a login: a refused
    /// login reads as loginRefused() (the text of the server or of libpq
    /// tells it, no code being reported before a session exists), any other
    /// failure as fromSqlError().
    static DbError fromFailedLogin(const QSqlError &error, const QString &login);
    /// True when the text of a failed opening tells that the server refused
    /// the login (the server's messages in English or French).
    static bool readsAsLoginRefusal(const QString &text);

    /// The French summary of a PostgreSQL SQLSTATE (class-wide when the code
    /// itself has none).
    static QString summaryOfSqlState(const QString &sqlState);
    /// The French summary of a SQLite result code (primary or extended); the
    /// engine's text tells the constraints apart when the code is the primary one.
    static QString summaryOfSqliteCode(int code, const QString &engineText);

    const QString &summary() const { return m_summary; }
    const QString &detail() const { return m_detail; }
    const QString &code() const { return m_code; }
    const QString &statement() const { return m_statement; }
    ValueFault valueFault() const { return m_fault; }
    bool isLockTimeout() const { return m_lockTimeout; }
    bool isInterrupted() const { return m_interrupted; }
    /// The table and the field of a refused value (empty when unknown).
    const QString &table() const { return m_table; }
    const QString &field() const { return m_field; }

    /// The SQLSTATE of a fault ("22001" ...), empty for None.
    static QString sqlStateOf(ValueFault fault);
    /// The French message of a refused value, naming the field when known.
    static QString valueFaultMessage(ValueFault fault, const QString &field, int limit);

private:
    /// The failures reported alike on both engines (see above), from the
    /// engine's code and text; nullopt for any other.
    static std::optional<DbError> alikeOnBothEngines(const QString &code, const QString &text,
                                                     const QString &statement);

    QString m_summary;
    QString m_detail;
    QString m_code;
    QString m_statement;
    ValueFault m_fault = ValueFault::None;
    bool m_lockTimeout = false;
    bool m_interrupted = false;
    QString m_table;
    QString m_field;
};

} // namespace rz
