#include "platform/db/Dialect.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"

namespace rz {

namespace {

QStringList firstColumn(Connection &connection, const QString &sql, const QVariantList &values = {})
{
    Query query(connection, sql);
    query.bindAll(values);
    query.exec();
    QStringList out;
    while (query.next())
        out.append(query.text(0));
    return out;
}

QStringList canonical(const Connection &connection, QStringList names)
{
    for (QString &name : names)
        name = connection.names().canonical(name);
    return names;
}

const QString *findName(const QStringList &names, const QString &name)
{
    const QString key = NameDictionary::key(name);
    for (const QString &candidate : names) {
        if (NameDictionary::key(candidate) == key)
            return &candidate;
    }
    return nullptr;
}

class SqliteDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::SQLite; }
    QString forUpdateClause() const override { return {}; }
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString datePart(DatePart part, const QString &expression) const override
    {
        const char *format = part == DatePart::Year ? "%Y" : part == DatePart::Month ? "%m" : "%d";
        return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(format), expression);
    }
    QString collateFrench(const QString &expression) const override
    {
        return expression + QStringLiteral(" COLLATE FRENCH");
    }
    QStringList tables(Connection &connection) const override
    {
        return canonical(connection, firstColumn(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                                            "'table' AND name NOT LIKE 'sqlite|_%' "
                                                                            "ESCAPE '|' ORDER BY name")));
    }
    QStringList views(Connection &connection) const override
    {
        return canonical(connection, firstColumn(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                                            "'view' ORDER BY name")));
    }
    QStringList columns(Connection &connection, const QString &table) const override
    {
        const QString name = catalogueTableName(connection, table);
        return name.isEmpty() ? QStringList() : canonical(connection, catalogueColumns(connection, name));
    }

protected:
    QStringList catalogueTables(Connection &connection) const override
    {
        return firstColumn(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
    }
    QStringList catalogueColumns(Connection &connection, const QString &catalogueTable) const override
    {
        return firstColumn(connection, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                           {catalogueTable});
    }
};

class PostgresDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString forUpdateClause() const override { return QStringLiteral(" FOR UPDATE"); }
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString datePart(DatePart part, const QString &expression) const override
    {
        const char *field = part == DatePart::Year ? "YEAR" : part == DatePart::Month ? "MONTH" : "DAY";
        return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(QLatin1String(field), expression);
    }
    QString collateFrench(const QString &expression) const override
    {
        return expression + QStringLiteral(" COLLATE \"fr-FR-x-icu\"");
    }
    QStringList tables(Connection &connection) const override
    {
        return canonical(connection, firstColumn(connection, QStringLiteral("SELECT table_name FROM "
                                                                            "information_schema.tables WHERE "
                                                                            "table_schema = current_schema() AND "
                                                                            "table_type = 'BASE TABLE' ORDER BY 1")));
    }
    QStringList views(Connection &connection) const override
    {
        return canonical(connection, firstColumn(connection, QStringLiteral("SELECT table_name FROM "
                                                                            "information_schema.tables WHERE "
                                                                            "table_schema = current_schema() AND "
                                                                            "table_type = 'VIEW' ORDER BY 1")));
    }
    QStringList columns(Connection &connection, const QString &table) const override
    {
        const QString name = catalogueTableName(connection, table);
        return name.isEmpty() ? QStringList() : canonical(connection, catalogueColumns(connection, name));
    }

protected:
    QStringList catalogueTables(Connection &connection) const override
    {
        return firstColumn(connection, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                      "table_schema = current_schema()"));
    }
    QStringList catalogueColumns(Connection &connection, const QString &catalogueTable) const override
    {
        return firstColumn(connection, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                      "table_schema = current_schema() AND table_name = ? "
                                                      "ORDER BY ordinal_position"),
                           {catalogueTable});
    }
};

} // namespace

const Dialect &Dialect::forEngine(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (engine == Engine::SQLite)
        return sqlite;
    return postgres;
}

QString Dialect::equalsIgnoreCase(const QString &left, const QString &right) const
{
    return QStringLiteral("UPPER(%1) = UPPER(%2)").arg(left, right);
}

bool Dialect::tableExists(Connection &connection, const QString &table) const
{
    return !catalogueTableName(connection, table).isEmpty();
}

bool Dialect::columnExists(Connection &connection, const QString &table, const QString &column) const
{
    const QString name = catalogueTableName(connection, table);
    return !name.isEmpty() && findName(catalogueColumns(connection, name), column) != nullptr;
}

QString Dialect::quoteTable(Connection &connection, const QString &table) const
{
    const QString name = catalogueTableName(connection, table);
    if (name.isEmpty())
        throw DbError(QStringLiteral("Table ou vue inconnue: '%1'").arg(table));
    return quoted(name);
}

QString Dialect::quoteColumn(Connection &connection, const QString &table, const QString &column) const
{
    const QString name = catalogueTableName(connection, table);
    if (name.isEmpty())
        throw DbError(QStringLiteral("Table ou vue inconnue: '%1'").arg(table));
    const QStringList columns = catalogueColumns(connection, name);
    const QString *found = findName(columns, column);
    if (!found)
        throw DbError(QStringLiteral("Colonne inconnue: '%1.%2'").arg(table, column));
    return quoted(*found);
}

QString Dialect::quoted(const QString &catalogueName)
{
    QString out = catalogueName;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString Dialect::catalogueTableName(Connection &connection, const QString &table) const
{
    const QStringList names = catalogueTables(connection);
    const QString *found = findName(names, table);
    return found ? *found : QString();
}

} // namespace rz
