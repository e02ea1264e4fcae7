#pragma once

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqlValues.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace rz {

class EngineStatement;

/// One SQL statement on a connection: prepared once per session, executed as
/// often as needed with new parameter values, and read row by row.
///
/// Values are always bound: positional `?` and named `:Name` markers (names
/// may hold accents and may repeat; binding by name ignores case). There is
/// deliberately no way to put a value into the SQL text, so that nothing a
/// user typed or a file brought can change a statement. SQLite binds through
/// QtSql's driver, PostgreSQL on the server through libpq (PostgresStatement).
///
/// A text holding a NUL character or half of a UTF-16 surrogate pair is
/// refused on both engines, naming its parameter: PostgreSQL's texts cannot
/// hold a NUL, neither engine can store half a character, and a folder must
/// read the same on either engine. So is a date outside the years 1 to 9999
/// (rz::DateTime::isInRange).
///
/// Rows are read forward only. Each column has a ColumnType from its declared
/// type; value() gives rz::Currency for decimal columns (exact: PostgreSQL's
/// NUMERIC is read as text, SQLite's REAL rounded to 1/10000), rz::DateTime
/// for dates, qint64, double, QString or QByteArray, and a null QVariant for
/// NULL. Column names come back in the system's spelling (NameDictionary).
///
/// Does NOT take ownership of the connection and must not outlive it.
class Query
{
public:
    explicit Query(Connection &connection);
    Query(Connection &connection, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    /// Sets the statement; it is prepared when first executed.
    void prepare(const QString &sql);
    const QString &sql() const { return m_sql; }

    int paramCount() const { return int(m_parsed.names.size()); }
    /// The name of a parameter, empty for a positional one.
    QString paramName(int index) const { return m_parsed.names.value(index); }
    /// -1 when the statement has no parameter of that name.
    int paramIndex(const QString &name) const;

    /// Values: anything QVariant holds, rz::Currency and rz::DateTime included;
    /// a null QVariant binds NULL. Values stay bound for the next exec().
    void bind(int index, const QVariant &value);
    /// Raises DbError when the statement has no parameter of that name.
    void bind(const QString &name, const QVariant &value);
    /// Binds every parameter in order.
    void bindAll(const QVariantList &values);

    /// Runs the statement. Raises DbError (server code and message kept) on
    /// failure, and marks the transaction as failed unless a StatementGuard
    /// is active (see Connection::endTrans).
    void exec();
    /// Runs a SELECT whose rows are read a packet at a time, the first ones
    /// as soon as the engine has them: on PostgreSQL through a cursor on the
    /// server, planned for its first rows (an index walked in the order asked
    /// rather than every row sorted first), \a packetRows rows fetched per
    /// round trip (0: all of them); on SQLite as exec(), its rows coming one
    /// at a time anyway. The rows and their values are those exec() gives.
    /// The cursor reads in the connection's transaction when one is active,
    /// else in one of its own that ends with the last row, with finish(), or
    /// before any other statement runs on the connection (the rows left are
    /// then taken into memory, as for exec()): the connection's transactions
    /// never meet it, and it holds no lock that a save waits for.
    void execCursor(int packetRows);
    /// The rows that the next fetch of execCursor() takes (0: all that are left).
    void setPacketRows(int rows);
    /// Runs the statement once for each list of values (one value per
    /// parameter, in order) as one batch: on PostgreSQL the runs go to the
    /// server together, in one round trip, rather than each waiting for the
    /// answer to the one before. Outside a transaction the batch runs in one
    /// of its own: all its runs are written, or none. It stops at the first
    /// run refused: \a affected then holds the rows affected by each run
    /// before it (its size is the index of the refused run) and the refused
    /// run's DbError is raised, as exec() raises it, the transaction marked
    /// as failed alike. For statements that return no rows (INSERT, UPDATE,
    /// DELETE). The values of the last run stay bound.
    void execBatch(const QList<QVariantList> &runs, QList<int> &affected);
    /// Runs the statement under a StatementGuard: false on failure (the
    /// error is in lastError()), the transaction staying usable.
    bool execGuarded();
    /// The error of the last failed execGuarded(), empty otherwise.
    const QString &lastError() const { return m_lastError; }
    const QString &lastErrorCode() const { return m_lastErrorCode; }

    /// Rows inserted, changed or deleted by the last exec() (still known after
    /// finish()).
    int rowsAffected() const;

    bool next();
    /// Ends reading (frees the rows read and, on SQLite, its read lock).
    void finish();

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const;
    /// The column's name as the engine spells it ("intitulé" where PostgreSQL
    /// folded an unquoted name): what a quoted reference to it must say.
    QString engineColumnName(int column) const;
    /// -1 when no column has that name (compared without case, Unicode-aware).
    int columnIndex(const QString &name) const;
    ColumnType columnType(int column) const;
    /// True for a text column without a length (TEXT, CLOB; PostgreSQL's
    /// text): where the folder keeps its notes and formulas, shown as memos.
    bool columnIsMemo(int column) const;

    bool isNull(int column) const;
    QVariant value(int column) const;
    /// The value as the engine holds it, without conversion to the
    /// program's types: for writing it unchanged into a column of the same
    /// type on the same engine (a copy between two folders), nothing else.
    QVariant storedValue(int column) const;
    /// Raises DbError when no column has that name.
    QVariant value(const QString &name) const;

    /// Typed reads: a NULL gives 0, the null date, an empty text or array.
    qint64 integer(int column) const;
    double number(int column) const;
    Currency currency(int column) const;
    DateTime dateTime(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

    /// Convenience: prepares \a sql, binds \a values in order, runs it and
    /// returns the rows affected.
    static int run(Connection &connection, const QString &sql, const QVariantList &values = {});
    /// Convenience: the first column of the first row, or a null QVariant.
    static QVariant scalar(Connection &connection, const QString &sql, const QVariantList &values = {});
    /// Convenience: the first column of every row, as text.
    static QStringList texts(Connection &connection, const QString &sql, const QVariantList &values = {});

    /// Frees the statement (the connection calls it before closing); the next
    /// exec() prepares again. A statement that the server cannot free now (its
    /// transaction aborted) goes to the connection until the transaction ends.
    void releaseStatement();

private:
    struct Column
    {
        QString name;
        QString engineName;
        ColumnType type;
        bool memo = false;
    };

    void ensureStatement();
    void run(bool cursor);
    void checkValues() const;
    void readColumns();
    int checkedColumn(int column) const;

    Connection &m_connection;
    QString m_sql;
    ParsedSql m_parsed;
    QVariantList m_values;
    std::unique_ptr<EngineStatement> m_statement;
    quint64 m_session = 0; // of the session the statement belongs to
    QList<Column> m_columns;
    bool m_columnsRead = false;
    QString m_lastError;
    QString m_lastErrorCode;
};

} // namespace rz
