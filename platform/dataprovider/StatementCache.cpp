/*
 * Runs SQL on one connection and keeps one prepared Query for each distinct SQL text, so repeated
 * runs of the same text reuse its statement. statementRunner wraps a cache in a callable.
 */
#include "platform/dataprovider/StatementCache.h"

#include "platform/db/Query.h"

namespace rz {

StatementCache::StatementCache(Connection &connection) : m_connection(connection) {}

StatementCache::~StatementCache() = default;

Query &StatementCache::query(const QString &sql)
{
    // The first lookup of a text inserts an empty entry, which is filled here; later lookups
    // return the same Query.
    std::shared_ptr<Query> &query = m_queries[sql];
    if (!query)
        query = std::make_shared<Query>(m_connection, sql);
    return *query;
}

int StatementCache::run(const QString &sql, const QVariantList &params)
{
    Query &q = query(sql);
    q.bindAll(params);
    q.exec();
    return q.rowsAffected();
}

void StatementCache::runBatch(const QString &sql, const QList<QVariantList> &runs, QList<int> &affected)
{
    query(sql).execBatch(runs, affected);
}

std::function<int(const QString &, const QVariantList &)> statementRunner(Connection &connection)
{
    // Each copy of the returned callable shares this cache, so its statements live as long as the
    // last copy.
    auto cache = std::make_shared<StatementCache>(connection);
    return [cache](const QString &sql, const QVariantList &params) { return cache->run(sql, params); };
}

} // namespace rz
