/*
 * Implements the SQLite and PostgreSQL dialects as private subclasses, handed out by forEngine(),
 * plus the catalogue lookups that both share through the base class. Each subclass builds its
 * engine's SQL fragments as text and answers catalogueTables() and catalogueColumns() from its own
 * system tables. A name that comes from data is matched against the catalogue's list by
 * NameDictionary::key, so case does not count, and only the catalogue's own spelling is ever
 * quoted into SQL. Lists handed back to callers are rewritten into the connection's canonical
 * spelling. Each lookup reads the catalogue again, since nothing is cached here.
 */
#include "platform/db/Dialect.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/db/SqlValues.h"

namespace rz {

namespace {

// Runs a catalogue query with the table bound to its first parameter and keeps columns 0 and 1 of
// each row as name and declared type, in the query's row order; no rows gives an empty list.
QList<ColumnDeclaration> nameAndType(Connection &connection, const QString &sql, const QString &catalogueTable)
{
    Query query(connection, sql);
    query.bind(0, catalogueTable);
    query.exec();
    QList<ColumnDeclaration> out;
    while (query.next())
        out.append(ColumnDeclaration{query.text(0), query.text(1)});
    return out;
}

// Takes the list by value, rewrites each entry in place to the connection's canonical spelling and
// returns that copy.
QStringList canonical(const Connection &connection, QStringList names)
{
    for (QString &name : names)
        name = connection.names().canonical(name);
    return names;
}

// Linear search on NameDictionary::key of both sides, so the first column whose key matches wins.
// The pointer points into \a columns and is only valid while that list lives; it is null when
// nothing matches.
const ColumnDeclaration *findColumn(const QList<ColumnDeclaration> &columns, const QString &name)
{
    const QString key = NameDictionary::key(name);
    for (const ColumnDeclaration &candidate : columns) {
        if (NameDictionary::key(candidate.name) == key)
            return &candidate;
    }
    return nullptr;
}

// Same search over plain names; the pointer points into \a names.
const QString *findName(const QStringList &names, const QString &name)
{
    const QString key = NameDictionary::key(name);
    for (const QString &candidate : names) {
        if (NameDictionary::key(candidate) == key)
            return &candidate;
    }
    return nullptr;
}

// A LIKE pattern in which the typed text matches only itself.
QString escapedForLike(const QString &typed)
{
    // Backslash is the escape character, matching the ESCAPE '\' of likeIgnoreCase(): "50%_a"
    // becomes "50\%\_a".
    QString out;
    out.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

class SqliteDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::SQLite; }
    QString forUpdateClause() const override { return {}; }
    QString forShareClause() const override { return {}; }
    QString blobType() const override { return QStringLiteral("BLOB"); }
    // The connection is unused: SQLite has no server, so the workstation's clock is returned.
    DateTime serverNow(Connection &) const override { return DateTime::now(); }
    QString datePart(DatePart part, const QString &expression) const override
    {
        // Example: for 2021-01-01, a Friday, going back three days gives Tuesday 2020-12-29, and
        // 'weekday 4' then gives Thursday 2020-12-31. Its %j is 366, and (366 - 1) / 7 + 1 = 53.
        // The week number is the only output, not its year.
        if (part == DatePart::Week) {
            // The ISO week is the week of the year of its Thursday: the
            // Thursday of the date's week (Monday to Sunday) is found by going
            // back three days and on to the next Thursday.
            return QStringLiteral("((CAST(strftime('%j', date(%1, '-3 days', 'weekday 4')) AS INTEGER) - 1) / 7 + 1)")
                .arg(expression);
        }
        // Week has already returned, so any part other than Year or Month reads as the day.
        const char *format = part == DatePart::Year ? "%Y" : part == DatePart::Month ? "%m" : "%d";
        return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(format), expression);
    }
    QString substring(const QString &expression, int start, int length) const override
    {
        return QStringLiteral("SUBSTR(%1, %2, %3)").arg(expression, QString::number(start), QString::number(length));
    }
    QString floorDivision(const QString &expression, qint64 divisor) const override
    {
        // SQLite divides integers by truncation and may lack floor(): the
        // quotient of reals, truncated, less one when that went up.
        const QString quotient = QStringLiteral("((%1) * 1.0 / %2)").arg(expression, QString::number(divisor));
        // The multiplication by 1.0 makes the division real. For -15 / 10, the quotient is -1.5
        // and CAST truncates it to -1. Since -1.5 < -1 is 1, the result is -2. For 15 / 10, 1.5
        // truncates to 1 and nothing is subtracted. The quotient text appears three times in the
        // output.
        return QStringLiteral("(CAST(%1 AS INTEGER) - (%1 < CAST(%1 AS INTEGER)))").arg(quotient);
    }
    QString collateFrench(const QString &expression) const override
    {
        return expression + QStringLiteral(" COLLATE FRENCH");
    }
    // SQLite sorts NULL below every value, so ascending already puts the rows without a value
    // first.
    QString orderDirection(bool descending) const override { return descending ? QStringLiteral(" DESC") : QString(); }
    QStringList tables(Connection &connection) const override { return objects(connection, QStringLiteral("table")); }
    QStringList views(Connection &connection) const override { return objects(connection, QStringLiteral("view")); }

protected:
    QStringList catalogueTables(Connection &connection) const override
    {
        // Lists tables and views alike, internal sqlite_ tables included, so quoteTable() accepts
        // either kind.
        return Query::texts(connection,
                            QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
    }
    QList<ColumnDeclaration> catalogueColumns(Connection &connection, const QString &catalogueTable) const override
    {
        return nameAndType(connection, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"),
                           catalogueTable);
    }

private:
    QStringList objects(Connection &connection, const QString &type) const
    {
        // With '|' as the escape, the underscore is literal, so only names starting with "sqlite_"
        // are left out. SQLite's LIKE ignores ASCII case, so "SQLITE_x" is left out too.
        return canonical(connection,
                         Query::texts(connection,
                                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                                     "'sqlite|_%' ESCAPE '|' ORDER BY ") +
                                          collateFrench(QStringLiteral("name")),
                                      {type}));
    }
};

class PostgresDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString forUpdateClause() const override { return QStringLiteral(" FOR UPDATE"); }
    QString forShareClause() const override { return QStringLiteral(" FOR SHARE"); }
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    DateTime serverNow(Connection &connection) const override
    {
        // LOCALTIMESTAMP(3) is the session's local time with three fractional digits; the result
        // is read back as a DateTime.
        return Query::scalar(connection, QStringLiteral("SELECT LOCALTIMESTAMP(3)")).value<DateTime>();
    }
    QString datePart(DatePart part, const QString &expression) const override
    {
        // Any part other than Year, Month or Day falls through to WEEK.
        const char *field = part == DatePart::Year    ? "YEAR"
                            : part == DatePart::Month ? "MONTH"
                            : part == DatePart::Day   ? "DAY"
                                                      : "WEEK"; // ISO 8601
        // EXTRACT gives a non-integer numeric type, so the CAST makes the result match SQLite's
        // integer.
        return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(QLatin1String(field), expression);
    }
    QString substring(const QString &expression, int start, int length) const override
    {
        return QStringLiteral("SUBSTRING(%1 FROM %2 FOR %3)")
            .arg(expression, QString::number(start), QString::number(length));
    }
    QString floorDivision(const QString &expression, qint64 divisor) const override
    {
        // An integer divided by an integer would be cut towards zero.
        return QStringLiteral("CAST(FLOOR(CAST(%1 AS NUMERIC) / %2) AS BIGINT)")
            .arg(expression, QString::number(divisor));
    }
    QString collateFrench(const QString &expression) const override
    {
        return expression + QStringLiteral(" COLLATE \"fr-FR-x-icu\"");
    }
    QString orderDirection(bool descending) const override
    {
        // PostgreSQL ranks NULL above every value by default, so the explicit placement reproduces
        // SQLite's order.
        return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST");
    }
    QStringList tables(Connection &connection) const override
    {
        return objects(connection, QStringLiteral("BASE TABLE"));
    }
    QStringList views(Connection &connection) const override { return objects(connection, QStringLiteral("VIEW")); }

protected:
    QStringList catalogueTables(Connection &connection) const override
    {
        // Only the current schema, tables and views alike.
        return Query::texts(connection, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                       "table_schema = current_schema()"));
    }
    QList<ColumnDeclaration> catalogueColumns(Connection &connection, const QString &catalogueTable) const override
    {
        // attnum > 0 skips the system columns and NOT attisdropped skips dropped ones. format_type
        // gives the declared type with its modifier, for instance "character varying(20)".
        return nameAndType(connection,
                           QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                          "JOIN pg_class c ON c.oid = a.attrelid "
                                          "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 "
                                          "AND NOT a.attisdropped ORDER BY a.attnum"),
                           catalogueTable);
    }

private:
    QStringList objects(Connection &connection, const QString &type) const
    {
        // The catalogue's names are of the type "name", which sorts bytewise:
        // as text they take the French collation.
        return canonical(connection,
                         Query::texts(connection,
                                      QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                     "table_schema = current_schema() AND table_type = ? ORDER BY ") +
                                          collateFrench(QStringLiteral("CAST(table_name AS VARCHAR(128))")),
                                      {type}));
    }
};

} // namespace

// The function-local statics are built on first use and live for the whole program. Any engine
// other than SQLite gets the PostgreSQL dialect.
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

QString Dialect::literal(const QVariant &value) const
{
    // A QVariant that is invalid, or valid but null, becomes NULL alike.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    const QMetaType type = value.metaType();
    // Currency is tested before the numeric switch, and its text is written unquoted.
    if (type == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    if (type == QMetaType::fromType<DateTime>() || type.id() == QMetaType::QDate || type.id() == QMetaType::QDateTime) {
        // The text form is always asked for SQLite's engine, so both engines get the same stored
        // form; PostgreSQL only wraps it in a CAST.
        const QString text = toDriverValue(value, Engine::SQLite).toString();
        const QString quotedText = u'\'' + text + u'\'';
        return engine() == Engine::PostgreSQL ? QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(quotedText) : quotedText;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let a double be read back unchanged: 0.1 becomes
        // "0.10000000000000001".
        return QString::number(value.toDouble(), 'g', 17);
    default:
        break;
    }
    // Any remaining type goes through its text form. Only single quotes are doubled, "l'an"
    // becoming 'l''an'; a backslash stays as typed.
    QString text = value.toString();
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString Dialect::likeIgnoreCase(const QString &expression, const QString &patternMarker) const
{
    // Both sides lower-cased by the Unicode lower() of each engine (SQLite's
    // own LIKE folds ASCII letters only, PostgreSQL's folds none). Lower case
    // rather than upper: its mappings are one letter to one letter on both
    // engines, where upper() may turn "ß" into "SS" on one and not the other.
    return QStringLiteral("LOWER(%1) LIKE LOWER(%2) ESCAPE '\\'").arg(expression, patternMarker);
}

QString Dialect::containsPattern(const QString &typed)
{
    // Example: "10%" gives "%10\%%".
    return u'%' + escapedForLike(typed) + u'%';
}

QString Dialect::startsWithPattern(const QString &typed) { return escapedForLike(typed) + u'%'; }

QStringList Dialect::columns(Connection &connection, const QString &table) const
{
    // Built from columnDeclarations(), so the names come in the same order and canonical spelling,
    // and the list is empty for an unknown table.
    QStringList names;
    for (const ColumnDeclaration &column : columnDeclarations(connection, table))
        names.append(column.name);
    return names;
}

QList<ColumnDeclaration> Dialect::columnDeclarations(Connection &connection, const QString &table) const
{
    // An unknown table gives an empty list here, where the quoting methods throw.
    const QString name = catalogueTableName(connection, table);
    if (name.isEmpty())
        return {};
    QList<ColumnDeclaration> columns = catalogueColumns(connection, name);
    // Callers get the canonical spelling; the quoting methods use the catalogue's.
    for (ColumnDeclaration &column : columns)
        column.name = connection.names().canonical(column.name);
    return columns;
}

bool Dialect::tableExists(Connection &connection, const QString &table) const
{
    return !catalogueTableName(connection, table).isEmpty();
}

bool Dialect::columnExists(Connection &connection, const QString &table, const QString &column) const
{
    const QString name = catalogueTableName(connection, table);
    // The columns are read only when the table was found.
    return !name.isEmpty() && findColumn(catalogueColumns(connection, name), column) != nullptr;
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
    const QList<ColumnDeclaration> columns = catalogueColumns(connection, name);
    const ColumnDeclaration *found = findColumn(columns, column);
    if (!found)
        throw DbError(QStringLiteral("Colonne inconnue: '%1.%2'").arg(table, column));
    // The catalogue's spelling is quoted, not the one the caller passed.
    return quoted(found->name);
}

QString Dialect::quoteResultColumn(const Query &query, const QString &column) const
{
    // A negative index means the query returns no such column.
    const int index = query.columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("Colonne inconnue: '%1'").arg(column));
    return quoteResultColumn(query, index);
}

QString Dialect::quoteResultColumn(const Query &query, int index) const
{
    // The name as the engine returned it, so it matches the statement's own spelling.
    return quoted(query.engineColumnName(index));
}

QStringList Dialect::quoteColumns(Connection &connection, const QString &table, const QStringList &columns) const
{
    const QString name = catalogueTableName(connection, table);
    if (name.isEmpty())
        throw DbError(QStringLiteral("Table ou vue inconnue: '%1'").arg(table));
    // One catalogue read serves every column. The first unknown column throws, and nothing is
    // returned for the others.
    const QList<ColumnDeclaration> declared = catalogueColumns(connection, name);
    QStringList out;
    for (const QString &column : columns) {
        const ColumnDeclaration *found = findColumn(declared, column);
        if (!found)
            throw DbError(QStringLiteral("Colonne inconnue: '%1.%2'").arg(table, column));
        out.append(quoted(found->name));
    }
    return out;
}

QString Dialect::quoteAlias(const QString &alias)
{
    QString name = alias;
    // Example: a"b, once any NUL is removed, becomes "a""b".
    name.remove(QChar(u'\0')); // no engine takes it in a name
    return quoted(name);
}

QString Dialect::quoted(const QString &catalogueName)
{
    QString out = catalogueName;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString Dialect::catalogueTableName(Connection &connection, const QString &table) const
{
    // The whole list of tables and views is read on each call and matched by key; an absent name
    // gives an empty string.
    const QStringList names = catalogueTables(connection);
    const QString *found = findName(names, table);
    return found ? *found : QString();
}

} // namespace rz
