#include "platform/db/DbError.h"

#include <QtSql/QSqlError>

namespace rz {

DbError::DbError(const QString &message, const QString &code, const QString &statement)
    : Exception(message), m_code(code), m_statement(statement)
{
}

DbError DbError::fromSqlError(const QSqlError &error, const QString &statement)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erreur de la base de données");
    return DbError(text, error.nativeErrorCode(), statement);
}

} // namespace rz
