#include "platform/dataprovider/StatementCache.h"

#include "platform/db/Query.h"

namespace rz {

StatementCache::StatementCache(Connection &connection) : m_connection(connection) {}

StatementCache::~StatementCache() = default;

int StatementCache::run(const QString &sql, const QVariantList &params)
{
    std::shared_ptr<Query> &query = m_queries[sql];
    if (!query)
        query = std::make_shared<Query>(m_connection, sql);
    query->bindAll(params);
    query->exec();
    return query->rowsAffected();
}

std::function<int(const QString &, const QVariantList &)> statementRunner(Connection &connection)
{
    auto cache = std::make_shared<StatementCache>(connection);
    return [cache](const QString &sql, const QVariantList &params) { return cache->run(sql, params); };
}

} // namespace rz
