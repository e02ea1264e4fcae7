#include "platform/db/SqliteStatement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtSql/QSqlResult>

#include <sqlite3.h>

namespace rz {

namespace {

ColumnType columnTypeOfMetaType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return ColumnType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnType::Float;
    case QMetaType::QByteArray:
        return ColumnType::Blob;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return ColumnType::DateTime;
    default:
        return ColumnType::Text;
    }
}

} // namespace

SqliteStatement::SqliteStatement(const Connection &connection, const ParsedSql &parsed, const QString &sql)
    : m_query(std::make_unique<QSqlQuery>(connection.sqlDatabase())), m_text(parsed.text), m_markers(parsed.markers), m_sql(sql)
{
    m_query->setForwardOnly(true);
    // Prepared once, with or without values: a statement run again (a
    // cached one, a dataset read again) is not parsed again.
    if (!m_query->prepare(m_text))
        throw DbError::fromSqlError(m_query->lastError(), m_sql);
}

SqliteStatement::~SqliteStatement() = default;

void SqliteStatement::exec(const QVariantList &values)
{
    for (int slot = 0; slot < m_markers.size(); ++slot)
        m_query->bindValue(slot, toDriverValue(values.at(m_markers.at(slot)), Engine::SQLite));
    if (!m_query->exec()) {
        m_affected = 0;
        throw DbError::fromSqlError(m_query->lastError(), m_sql);
    }
    m_affected = m_query->numRowsAffected();
}

bool SqliteStatement::returnsRows() const { return m_query->isSelect(); }

sqlite3_stmt *SqliteStatement::handle() const
{
    const QVariant handle = m_query->result()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

QList<EngineStatement::Column> SqliteStatement::columns() const
{
    const QSqlRecord record = m_query->record();
    sqlite3_stmt *statement = handle();
    QList<Column> out;
    out.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        // The engine's own name: the driver's drops every double quote, which
        // an alias typed by a user may hold (PostgreSQL keeps them).
        const char *engineName = statement ? sqlite3_column_name(statement, i) : nullptr;
        const QString name = engineName ? QString::fromUtf8(engineName) : field.name();
        // The declared type tells a decimal or a date from a number or a text.
        const char *declared = statement ? sqlite3_column_decltype(statement, i) : nullptr;
        if (declared) {
            const QString type = QString::fromUtf8(declared);
            out.append(Column{name, columnTypeOfDeclaredType(type), true, isMemoDeclaredType(type)});
        } else {
            out.append(Column{name, columnTypeOfMetaType(field.metaType()), false, false});
        }
    }
    return out;
}

bool SqliteStatement::next()
{
    if (!m_query->isActive())
        return false;
    if (m_query->next())
        return true;
    // The end of the rows, or a failure while fetching (a busy database):
    // the latter must not pass for an end.
    const QSqlError error = m_query->lastError();
    if (error.type() != QSqlError::NoError)
        throw DbError::fromSqlError(error, m_sql);
    return false;
}

void SqliteStatement::finish() { m_query->finish(); }

bool SqliteStatement::isNull(int column) const { return m_query->isNull(column); }

QVariant SqliteStatement::value(int column, ColumnType type) const
{
    return fromDriverValue(m_query->value(column), type);
}

QString SqliteStatement::text(int column) const { return m_query->value(column).toString(); }

QByteArray SqliteStatement::blob(int column) const { return m_query->value(column).toByteArray(); }

} // namespace rz
