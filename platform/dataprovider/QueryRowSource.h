#pragma once

#include "platform/data/RowSource.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace rz {

class Connection;
class Query;
enum class ColumnType;

/// The type of the field that a query's column becomes (a text column
/// without a length, \a memo, is a memo).
FieldType fieldTypeOfColumn(ColumnType type, bool memo);

/// The rows of a dataset read through one SELECT of the folder. Parameters
/// are bound by name (":Id_Bien"; the dataset's own parameters and, for a
/// detail, its master's fields); a parameter the statement does not name is
/// left out. Columns become fields of the type the layer reads (decimals as
/// Currency, dates as DateTime, texts without a length as Memo); every column
/// takes the provider flags in-update and in-where, the key columns in-key as
/// well.
///
/// Opening runs the statement once: the execution that gives the columns'
/// types is kept for the read that follows (read() is expected right after
/// columns(), as a dataset's open does).
///
/// Every row of a read (of a packet, through openCursor()) is fetched before
/// the first is handed to the dataset, so that what the dataset runs for a
/// row (a calculated field reading the folder) may use the same connection.
/// A cursor keeps its execution open between packets: another statement on
/// the connection meanwhile is allowed (on PostgreSQL the rest of the rows is
/// then taken into memory first).
///
/// One row is read again by key (RefreshRecord) through the same SELECT
/// restricted to that key, so a view or a join refreshes as it reads.
///
/// Does NOT take ownership of the connection and must not outlive it.
class QueryRowSource : public RowSource
{
public:
    QueryRowSource(Connection &connection, const QString &sql);
    ~QueryRowSource() override;
    QueryRowSource(const QueryRowSource &) = delete;
    QueryRowSource &operator=(const QueryRowSource &) = delete;

    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    /// The key columns (";" list): they take the in-key flag.
    void setKeyFields(const QString &fields);
    /// Reads through a cursor of the engine (Query::execCursor), each packet
    /// of openCursor() one fetch: for a long list shown from its first rows,
    /// which the engine then plans to give first rather than after every row.
    void setServerCursor(bool on) { m_serverCursor = on; }
    /// Provider flags of one column, in place of the default (0 for a joined
    /// label of a view, never written).
    void setColumnFlags(const QString &column, ProviderFlags flags);

    QList<ColumnInfo> columns(const Parameters &params) override;
    void read(const Parameters &params, const std::function<void(RowValues &&)> &addRow) override;
    std::unique_ptr<RowCursor> openCursor(const Parameters &params) override;
    std::optional<RowValues> readRow(const Parameters &params, const QStringList &keyColumns,
                                     const RowValues &keyValues) override;

private:
    /// The query run for \a params (the run of columns() when it was for them).
    Query &executed(const Parameters &params);
    /// Binds what \a params name (the rest NULL) and runs (as a cursor when \a cursor).
    void execute(Query &query, const Parameters &params, bool cursor = false);
    void describe();
    int columnOf(const QString &name) const;

    Connection &m_connection;
    QString m_sql;
    std::unique_ptr<Query> m_query;
    std::unique_ptr<Query> m_rowQuery;
    QString m_rowQueryKey;
    QList<ColumnInfo> m_columns;
    QStringList m_keyFields;
    QHash<QString, ProviderFlags> m_flags; // lower-case column -> flags
    Parameters m_pendingParams;
    bool m_described = false;
    bool m_pending = false; // executed by columns(), rows not read yet
    bool m_serverCursor = false;
};

} // namespace rz
