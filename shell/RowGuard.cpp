#include "shell/RowGuard.h"

#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"

#include <cmath>

namespace rz {

bool dateModifDiffers(const QVariant &stored, const QVariant &read)
{
    const auto serial = [](const QVariant &value) {
        return value.isValid() && !value.isNull() ? value.value<DateTime>().serial() : 0.0;
    };
    return !(std::fabs(serial(stored) - serial(read)) < DateModifTolerance);
}

RowGuard::RowGuard(Connection &connection, QString table, QString keyColumn)
    : m_connection(connection), m_table(std::move(table)), m_keyColumn(std::move(keyColumn))
{
}

RowGuard::~RowGuard() = default;

void RowGuard::lock(int id)
{
    const QString forUpdate = m_connection.dialect().forUpdateClause();
    if (forUpdate.isEmpty())
        return;
    if (!m_lockQuery)
        m_lockQuery = std::make_unique<Query>(
            m_connection, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(m_keyColumn, m_table) + forUpdate);
    m_lockQuery->bind(0, id);
    m_lockQuery->exec();
    m_lockQuery->finish();
}

bool RowGuard::modifiedByOther(int id, const QVariant &readDateModif)
{
    if (!m_dateModifQuery)
        m_dateModifQuery = std::make_unique<Query>(
            m_connection, QStringLiteral("SELECT DateModif FROM %1 WHERE %2 = ?").arg(m_table, m_keyColumn));
    Query &query = *m_dateModifQuery;
    query.bind(0, id);
    query.exec();
    if (!query.next()) {
        query.finish();
        return true;
    }
    const QVariant stored = query.isNull(0) ? QVariant() : QVariant::fromValue(query.dateTime(0));
    query.finish();
    return dateModifDiffers(readDateModif, stored);
}

} // namespace rz
