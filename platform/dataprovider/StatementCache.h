#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace rz {

class Connection;
class Query;

/// Runs generated statements on a connection, preparing each distinct SQL
/// text once: a save of many rows with the same changed columns reuses one
/// server-side statement. Every value is bound. Errors of the server
/// propagate as DbError. Does NOT take ownership of the connection and must
/// not outlive it.
class StatementCache
{
public:
    explicit StatementCache(Connection &connection);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    /// Binds \a params in order, runs \a sql and returns the rows affected.
    int run(const QString &sql, const QVariantList &params);
    /// Runs \a sql once per list of values, as one batch (Query::execBatch):
    /// \a affected gets the rows of each run made.
    void runBatch(const QString &sql, const QList<QVariantList> &runs, QList<int> &affected);
    Connection &connection() const { return m_connection; }

private:
    Query &query(const QString &sql);

    Connection &m_connection;
    QHash<QString, std::shared_ptr<Query>> m_queries;
};

/// A statement runner over a connection, in the shape the framework's
/// change-record writer takes (SQL text with "?" markers, values in order,
/// rows affected back). The runner keeps its own prepared statements and
/// must not outlive \a connection.
std::function<int(const QString &sql, const QVariantList &params)> statementRunner(Connection &connection);

} // namespace rz
