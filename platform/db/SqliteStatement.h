#pragma once

#include "platform/db/DbError.h"
#include "platform/db/EngineStatement.h"
#include "platform/db/SqlText.h"

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rz {

class Connection;

/// Binds a value of the program to the parameter \a slot (from 1) of an
/// SQLite statement and returns SQLite's result code: amounts as REAL, dates
/// in their one text form (toDriverValue), texts in UTF-8, integers of every
/// width as integers; a null QVariant, text or byte array binds NULL.
/// \a scratch carries a text on its way.
int bindSqliteValue(sqlite3_stmt *statement, int slot, const QVariant &value, QByteArray &scratch);
/// A column of a statement's current row as SQLite holds it: qint64, double,
/// QString, QByteArray, or a null QVariant.
QVariant sqliteColumnValue(sqlite3_stmt *statement, int column);

/// A statement on SQLite through its C API, on the connection that QtSql's
/// driver opened: prepared once at construction, values bound by position
/// straight from the program's types (amounts as REAL, dates in their one
/// text form), column types from the declared types of the columns, values
/// read from the engine as each is asked for.
///
/// It keeps the driver's ways where they show: the first row is fetched as
/// the statement runs (a failure there fails exec()), a column without a
/// declared type takes its type from the first row, and a failure carries
/// SQLite's result code and message.
///
/// While it has rows left to read, the statement holds the connection's
/// view of the folder as it was when it ran, and no write transaction may
/// begin from a view that another session's commit made old: before one
/// begins, the connection has the statement take its remaining rows into
/// memory (takeRemainingRows), and reading goes on unchanged.
class SqliteStatement final : public EngineStatement
{
public:
    /// \a sql is the text as the caller wrote it, for the errors. Raises
    /// DbError when SQLite refuses the statement. Does NOT take ownership of
    /// \a connection, which must outlive the statement.
    SqliteStatement(Connection &connection, const ParsedSql &parsed, const QString &sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void exec(const QVariantList &values) override;
    bool returnsRows() const override { return m_returnsRows; }
    int rowsAffected() const override { return m_affected; }

    QList<Column> columns() const override;

    bool next() override;
    void finish() override;

    bool isNull(int column) const override;
    QVariant value(int column, ColumnType type) const override;
    QVariant storedValue(int column) const override { return rawValue(column); }
    QString text(int column) const override;
    QByteArray blob(int column) const override;

    /// Takes the current row and the rows left into memory and ends the
    /// statement's read of the folder. A failure met on the way is raised
    /// by the next() that reaches it.
    void takeRemainingRows();

private:
    void bind(int slot, const QVariant &value);
    /// Raises the failure, with the engine's text of it (sqlite3_errmsg()
    /// unless \a engineText says what the engine does not).
    [[noreturn]] void fail(int resultCode, const QString &what, const QString &engineText = {}) const;
    /// Steps once: true on a row, false at the end; raises DbError on failure.
    bool step();
    /// The column of the current row as the driver gives it (qint64, double,
    /// QString, QByteArray, or null).
    QVariant rawValue(int column) const;
    /// The current row taken into memory; null when none is current.
    const QVariantList *heldRow() const;
    /// Registers or forgets the statement as one reading rows on its connection.
    void setReading(bool reading);
    void dropHeldRows();

    Connection &m_connection;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QList<int> m_markers; // for each marker of the text, its parameter
    QString m_sql;        // as the caller wrote it
    QByteArray m_scratch; // a text value on its way to the engine
    std::vector<int> m_firstRowTypes; // storage class of each column in the first row; -1 without one
    bool m_returnsRows = false;
    bool m_onRow = false;      // a row is current
    bool m_firstAhead = false; // the first row was fetched by exec() and not yet by next()
    int m_affected = 0;
    bool m_reading = false; // registered on the connection as reading rows
    // The rows taken into memory (takeRemainingRows): what is read while m_held.
    bool m_held = false;
    std::vector<QVariantList> m_heldRows;
    qsizetype m_heldIndex = -1;           // of the current row; -1 before the first
    std::optional<DbError> m_heldFailure; // met while taking the rows
};

} // namespace rz
