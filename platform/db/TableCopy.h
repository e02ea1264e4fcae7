#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

namespace rz {

class Connection;

/// Copies the rows of a table read on one connection into the same table on
/// another: two folders of one server or of two, either engine, with no
/// statement naming both databases. Columns are matched by name (without
/// case); a column that one side lacks refuses the copy before anything is
/// written, naming it. Values travel bound (Query::execBatch), never through
/// SQL text; between two PostgreSQL folders the rows go by COPY ... FROM
/// STDIN in the text form the source gave them.
///
/// The copy runs inside the target's transaction when one is open (the
/// caller commits or rolls back), else in one of its own: all rows or none.
/// The source is only read; a snapshot of it (a transaction of isolation
/// Connection::Isolation::Snapshot) is the caller's, so that several tables
/// come from one instant.
///
/// Does NOT take ownership of the connections, which must outlive it.
class TableCopy
{
public:
    /// What a value that a column's map lacks becomes: returns the value to
    /// write, or raises to refuse the row (and the copy).
    using Unmapped = std::function<QVariant(const QVariant &value)>;

    TableCopy(Connection &source, Connection &target, const QString &table);

    const QString &table() const { return m_table; }

    /// Only the source rows that \a where (a condition on the source's
    /// columns, in the program's own SQL) accepts, its markers bound to
    /// \a values. An empty condition copies every row. May change between
    /// two runs.
    void setFilter(const QString &where, const QVariantList &values = {});

    /// On every row copied, the value of \a column is looked up in \a map
    /// (by its text) and replaced by what it maps to; a value that the map
    /// lacks goes to \a unmapped, or is kept when there is none. Each row is
    /// mapped from the source's values, so two maps that cross (5 to 7 and
    /// 7 to 9) never chain.
    void replace(const QString &column, QHash<QString, QVariant> map, Unmapped unmapped = {});
    /// Every row copied gets \a value in \a column.
    void setValue(const QString &column, const QVariant &value);

    /// Rows sent to the target per batch.
    void setBatchSize(int rows) { m_batchSize = rows > 0 ? rows : 1; }

    /// Copies the rows and returns how many were written. Raises DbError
    /// when a column is missing on one side (before anything is written) or
    /// when the target refuses a row (the transaction, the caller's or the
    /// copy's own, is then failed), and whatever an Unmapped raises (on
    /// PostgreSQL the copy under way is then abandoned and the transaction
    /// failed likewise).
    int run();

private:
    struct Replacement
    {
        QString column;
        QHash<QString, QVariant> map;
        Unmapped unmapped;
        bool constant = false;
        QVariant value;
        int index = -1; // among the copied columns
    };

    void readColumns();

    Connection &m_source;
    Connection &m_target;
    QString m_table;
    QString m_where;
    QVariantList m_whereValues;
    QList<Replacement> m_replacements;
    int m_batchSize = 500;
    bool m_columnsRead = false;
    QString m_selectSql;
    QString m_insertSql;
    QString m_copySql;
    QString m_multiInsertSql; // m_rowsPerInsert rows
    int m_rowsPerInsert = 1;
    static constexpr int MaxMarkers = 999; // what every SQLite build takes in one statement
    static constexpr int MaxRowsPerInsert = 50;
    static constexpr qsizetype CopyChunkBytes = 256 * 1024;
};

} // namespace rz
