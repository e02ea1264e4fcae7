#include "platform/db/FolderSchema.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SchemaChecks.h"
#include "platform/db/Transaction.h"

namespace rz {

namespace {

/// A column whose French order a list opens in.
struct SortIndex
{
    const char *name;
    const char *table;
    const char *column;
};

/// The lists of assets and of leases open sorted on their code: walked from
/// these indexes, their first rows come without a sort of every row.
constexpr SortIndex SortIndexes[] = {
    {"IX_Biens_CodeFrench", "IM_Biens", "Code"},
    {"IX_CreditsBails_CodeFrench", "IM_CreditsBails", "Code"},
};

} // namespace

void installSortIndexes(Connection &connection)
{
    const Dialect &dialect = connection.dialect();
    for (const SortIndex &index : SortIndexes) {
        const QString table = QString::fromUtf8(index.table);
        if (!dialect.tableExists(connection, table))
            continue;
        // The same collation and NULL placement as the lists' ORDER BY: the
        // planner takes an index only when both match.
        const QString key = dialect.collateFrench(QString::fromUtf8(index.column)) + dialect.orderDirection(false);
        Query::run(
            connection,
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(QString::fromUtf8(index.name), table, key));
    }
}

void completeFolderSchema(Connection &connection)
{
    Transaction transaction(connection);
    SchemaChecks::install(connection);
    IdentCounters::mergeSpellings(connection);
    installSortIndexes(connection);
    transaction.commit();
}

} // namespace rz
