#pragma once

#include "platform/db/EngineStatement.h"
#include "platform/db/SqlText.h"

#include <memory>

class QSqlQuery;
struct sqlite3_stmt;

namespace rz {

class Connection;

/// A statement on SQLite through QtSql's driver: prepared by the driver at
/// construction when it has parameters, values bound by position, column
/// types from the declared types of the columns.
class SqliteStatement final : public EngineStatement
{
public:
    /// \a sql is the text as the caller wrote it, for the errors. Raises
    /// DbError when SQLite refuses the statement.
    SqliteStatement(const Connection &connection, const ParsedSql &parsed, const QString &sql);
    ~SqliteStatement() override;

    void exec(const QVariantList &values) override;
    bool returnsRows() const override;
    int rowsAffected() const override { return m_affected; }

    QList<Column> columns() const override;

    bool next() override;
    void finish() override;

    bool isNull(int column) const override;
    QVariant value(int column, ColumnType type) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;

private:
    sqlite3_stmt *handle() const;

    std::unique_ptr<QSqlQuery> m_query;
    QString m_text;       // with positional markers
    QList<int> m_markers; // for each marker of the text, its parameter
    QString m_sql;        // as the caller wrote it
    int m_affected = 0;
};

} // namespace rz
