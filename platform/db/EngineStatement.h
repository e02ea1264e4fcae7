#pragma once

#include "platform/db/SqlValues.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace rz {

/// One engine's side of a Query: runs the statement with its values bound
/// and reads the rows it returned. Query does the rest (markers, names,
/// guards, the checks both engines share). One object lives for one
/// statement text in one session of the connection.
class EngineStatement
{
public:
    virtual ~EngineStatement() = default;

    /// Runs the statement with one value per parameter, in the order of the
    /// statement's parameters. Raises DbError when the engine refuses it.
    virtual void exec(const QVariantList &values) = 0;
    /// Runs the statement once for each list of values, in order, stopping
    /// at the first run the engine refuses: \a affected gets the rows
    /// affected by each run done, and the refused run's DbError is raised.
    /// By default one run after the other.
    virtual void execBatch(const QList<QVariantList> &runs, QList<int> &affected)
    {
        for (const QVariantList &values : runs) {
            exec(values);
            affected.append(rowsAffected());
        }
    }
    /// Runs a SELECT whose rows are read a packet at a time (setPacketRows),
    /// planned for its first rows. By default as exec(): the engine hands
    /// its rows one at a time anyway.
    virtual void execCursor(const QVariantList &values) { exec(values); }
    /// The rows that the next fetch of an execCursor() run takes at once
    /// (every row left when 0 or less).
    virtual void setPacketRows(int /*rows*/) {}
    /// True when the last exec() returned rows (a SELECT, a RETURNING clause).
    virtual bool returnsRows() const = 0;
    virtual int rowsAffected() const = 0;

    struct Column
    {
        QString name; ///< as the engine spells it
        ColumnType type;
        /// False when the engine declares no type (a computed column on
        /// SQLite): \a type then comes from the first row's value, and the
        /// schema may know better (see NameDictionary::declaredType).
        bool declared = true;
        /// A text without a length (TEXT, CLOB; PostgreSQL's text).
        bool memo = false;
    };
    /// The columns of the last result.
    virtual QList<Column> columns() const = 0;

    /// The next row; false at the end. Raises DbError on a failure while
    /// fetching, which must not pass for the end of the rows.
    virtual bool next() = 0;
    /// Ends reading and frees what the result holds.
    virtual void finish() = 0;

    virtual bool isNull(int column) const = 0;
    /// The program's value of a column of \a type (null QVariant for NULL).
    virtual QVariant value(int column, ColumnType type) const = 0;
    virtual QString text(int column) const = 0;
    /// The value as the engine holds it, unconverted (SQLite: its storage
    /// class; PostgreSQL: its text, a bytea's bytes), which binds back
    /// unchanged into a column of the same type on the same engine.
    virtual QVariant storedValue(int column) const = 0;
    virtual QByteArray blob(int column) const = 0;

    /// False while freeing the statement on the server would fail (inside a
    /// transaction that the server aborted): the connection then keeps it
    /// until the transaction ends.
    virtual bool canFreeNow() const { return true; }
};

} // namespace rz
