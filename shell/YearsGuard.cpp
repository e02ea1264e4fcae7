#include "shell/YearsGuard.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"

#include <vector>

namespace rz {

YearsGuard::YearsGuard(Connection &connection) : m_connection(connection) {}

YearsGuard::~YearsGuard() = default;

FinancialYears YearsGuard::heldYears()
{
    if (!m_query)
        m_query = std::make_unique<Query>(m_connection,
                                          QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices") +
                                              m_connection.dialect().forShareClause());
    Query &query = *m_query;
    query.exec();
    std::vector<FinancialYear> years;
    while (query.next())
        years.push_back(
            {int(query.integer(0)), query.dateTime(1), query.dateTime(2), !query.isNull(3) && query.integer(3) != 0});
    query.finish();
    return FinancialYears(std::move(years));
}

void holdYearsToClose(Connection &connection, DateTime end)
{
    const QString forUpdate = connection.dialect().forUpdateClause();
    if (forUpdate.isEmpty())
        return;
    Query query(connection, QStringLiteral("SELECT Id_Exercice FROM IM_Exercices WHERE Fin <= ?") + forUpdate);
    query.bind(0, QVariant::fromValue(end));
    query.exec();
    query.finish();
}

} // namespace rz
