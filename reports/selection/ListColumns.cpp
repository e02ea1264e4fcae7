/*
 * Learns a row query's columns without reading rows, by wrapping it as the source of a select
 * whose WHERE 1 = 0 returns none. For each column it records the name, the dialect's quoted form
 * and a field type. find looks a column up by its NameDictionary key.
 */
#include "reports/selection/ListColumns.h"

#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"

#include <QtCore/QHash>

namespace rz {

ListColumns ListColumns::describe(Connection &connection, const QString &commandText)
{
    // commandText is spliced in as a derived table, so it must be a complete select.
    Query query(connection, QStringLiteral("SELECT * FROM (%1) DETAILVIEW WHERE 1 = 0").arg(commandText));
    query.exec();
    const Dialect &dialect = connection.dialect();
    QList<ListColumn> columns;
    // A name designates the first column of that name (compared without
    // case): found in one pass rather than a search per column.
    QHash<QString, int> first;
    for (int c = 0; c < query.columnCount(); ++c) {
        ListColumn column;
        column.name = query.columnName(c);
        const QString key = NameDictionary::key(column.name);
        if (!first.contains(key))
            first.insert(key, c);
        // Columns whose names share a key all quote the first one: columns "Id" then "ID" both
        // take column 0's quoted name.
        const int designated = first.value(key);
        column.quoted = dialect.quoteResultColumn(query, designated);
        column.type = fieldTypeOfColumn(query.columnType(c), query.columnIsMemo(c));
        columns.append(column);
    }
    query.finish();
    return ListColumns(std::move(columns));
}

const ListColumn *ListColumns::find(const QString &name) const
{
    // An empty name matches nothing.
    if (name.isEmpty())
        return nullptr;
    const QString key = NameDictionary::key(name);
    for (const ListColumn &column : m_columns)
        if (NameDictionary::key(column.name) == key)
            return &column;
    return nullptr;
}

} // namespace rz
