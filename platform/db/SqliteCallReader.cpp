#include "platform/db/SqliteCallReader.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteStatement.h"

#include <sqlite3.h>

#include <memory>

namespace rz {

namespace {

struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

[[noreturn]] void fail(sqlite3 *handle, const QString &sql, const QString &why = {})
{
    const QString reason = why.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(handle)) : why;
    throw Exception(QStringLiteral("Lecture impossible (%1) : %2").arg(reason, sql));
}

void bindValue(sqlite3 *handle, sqlite3_stmt *statement, int slot, const QVariant &value, const QString &sql)
{
    QByteArray scratch;
    if (bindSqliteValue(statement, slot, value, scratch) != SQLITE_OK)
        fail(handle, sql);
}

} // namespace

std::optional<QVariantList> SqliteCallReader::firstRow(const QString &sql, const QVariantList &values) const
{
    if (!m_handle)
        fail(m_handle, sql, QStringLiteral("aucune connexion"));
    sqlite3_stmt *raw = nullptr;
    const void *tail = nullptr;
    const int bytes = int(sql.size() * sizeof(QChar));
    const int rc = sqlite3_prepare16_v2(m_handle, sql.utf16(), bytes, &raw, &tail);
    const Statement statement(raw);
    if (rc != SQLITE_OK)
        fail(m_handle, sql);
    if (!statement)
        fail(m_handle, sql, QStringLiteral("aucune instruction"));
    // One statement only, and one that reads: the body of a function must
    // never change what the statement calling it is reading or writing.
    const auto consumed = static_cast<const char16_t *>(tail) - reinterpret_cast<const char16_t *>(sql.utf16());
    if (!QStringView(sql).mid(consumed).trimmed().isEmpty())
        fail(m_handle, sql, QStringLiteral("une seule instruction est permise"));
    if (!sqlite3_stmt_readonly(statement.get()))
        fail(m_handle, sql, QStringLiteral("l'instruction écrirait dans la base"));
    if (sqlite3_bind_parameter_count(statement.get()) != values.size())
        fail(m_handle, sql,
             QStringLiteral("%1 valeurs pour %2 paramètres")
                 .arg(values.size())
                 .arg(sqlite3_bind_parameter_count(statement.get())));
    for (int i = 0; i < values.size(); ++i)
        bindValue(m_handle, statement.get(), i + 1, values.at(i), sql);

    switch (sqlite3_step(statement.get())) {
    case SQLITE_ROW: {
        QVariantList row;
        const int columns = sqlite3_column_count(statement.get());
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row.append(sqliteColumnValue(statement.get(), column));
        return row;
    }
    case SQLITE_DONE:
        return std::nullopt;
    default:
        fail(m_handle, sql);
    }
}

QVariant SqliteCallReader::scalar(const QString &sql, const QVariantList &values) const
{
    const std::optional<QVariantList> row = firstRow(sql, values);
    return row && !row->isEmpty() ? row->constFirst() : QVariant();
}

} // namespace rz
