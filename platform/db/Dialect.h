#pragma once

#include "platform/core/DateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

class Connection;
class Query;
enum class Engine;

/// A column of a table or view as the catalogue declares it: its name in the
/// system's spelling and its declared type ("VARCHAR(20)", "NUMERIC(13,3)"
/// on SQLite; "character varying(20)", "numeric(13,3)" on PostgreSQL).
struct ColumnDeclaration
{
    QString name;
    QString type;
};

/// What the portable SQL subset cannot say, one named answer per difference
/// between the engines. SQL is otherwise written once (LIMIT, COALESCE, ||,
/// unquoted names in the system's spelling).
///
/// The fragments returned here are SQL text built from the program's own
/// expressions, never from values: values are always bound (see Query).
class Dialect
{
public:
    /// Week is the ISO 8601 week of the year (1 to 53, weeks from Monday,
    /// week 1 holding the year's first Thursday), the French calendar's.
    enum class DatePart { Year, Month, Day, Week };

    virtual ~Dialect() = default;
    static const Dialect &forEngine(Engine engine);

    virtual Engine engine() const = 0;

    /// Appended to a SELECT that reads a row the caller will update: " FOR
    /// UPDATE" on PostgreSQL; empty on SQLite, whose write transaction
    /// (BEGIN IMMEDIATE) already holds the whole database.
    virtual QString forUpdateClause() const = 0;
    /// Appended to a SELECT that reads rows the caller relies on without
    /// changing them: " FOR SHARE" on PostgreSQL, which other readers may
    /// share while a writer of those rows waits for the transaction's end;
    /// empty on SQLite, as forUpdateClause().
    virtual QString forShareClause() const = 0;
    /// Column type of binary data: "BLOB" or "BYTEA".
    virtual QString blobType() const = 0;
    /// Column type of dates and times with milliseconds: "TIMESTAMP(3)" on
    /// both (SQLite stores the layer's fixed text form in it).
    virtual QString timestampType() const { return QStringLiteral("TIMESTAMP(3)"); }
    /// An integer expression for the year, month, day or week of a date expression.
    virtual QString datePart(DatePart part, const QString &expression) const = 0;
    /// The characters \a start (from 1) to \a start + \a length - 1 of a text expression.
    virtual QString substring(const QString &expression, int start, int length) const = 0;
    /// The largest integer not above expression / \a divisor (a positive
    /// integer), as a BIGINT, for an integer or decimal expression: -15 / 10
    /// gives -2 on both engines, where integer division would cut to -1.
    virtual QString floorDivision(const QString &expression, qint64 divisor) const = 0;
    /// The expression with French collation, for ORDER BY and comparisons of
    /// labels: "x COLLATE FRENCH" (registered on each SQLite connection) or
    /// x COLLATE "fr-FR-x-icu" (ICU). Every ORDER BY on a text goes through
    /// it: each engine's own default order differs (binary on SQLite).
    virtual QString collateFrench(const QString &expression) const = 0;
    /// What follows an ORDER BY term so that the rows without a value come
    /// first ascending and last descending (the reversed order): "" or
    /// " DESC" on SQLite, whose NULLs already sort lowest; " NULLS FIRST" or
    /// " DESC NULLS LAST" on PostgreSQL. One plain term per column, so that an
    /// index on the column in the same collation and NULL placement can give
    /// the order without a sort.
    virtual QString orderDirection(bool descending) const = 0;
    /// Case-insensitive equality of two expressions, Unicode-aware on both
    /// engines (SQLite gets a Unicode upper() on each connection).
    QString equalsIgnoreCase(const QString &left, const QString &right) const;

    /// A pattern match that ignores case (Unicode-aware on both engines) and
    /// keeps accents as typed: "LOWER(expression) LIKE LOWER(marker) ESCAPE '\'".
    /// \a patternMarker is the parameter marker ("?" or ":Name") to which the
    /// caller binds containsPattern() or startsWithPattern() of the typed text.
    QString likeIgnoreCase(const QString &expression, const QString &patternMarker) const;
    /// The value to bind for a "Contient" filter: the typed text anywhere,
    /// its `%`, `_` and `\` taken literally.
    static QString containsPattern(const QString &typed);
    /// The value to bind for a "Commence par" filter.
    static QString startsWithPattern(const QString &typed);

    /// A value written into SQL text that is stored to be run later (a
    /// layout's filter), where no parameter can carry it: NULL; a Boolean as
    /// 0 or 1; a number as its digits ("." as decimal separator); an amount
    /// exactly; a date in the one sortable form the folder stores
    /// ('2024-01-31 00:00:00.000', read as a TIMESTAMP on PostgreSQL); any
    /// other value as a text between single quotes, those inside doubled.
    /// Everything run at once binds its values instead.
    QString literal(const QVariant &value) const;

    /// The current time, to bind where the system asked the server for it:
    /// the workstation's clock, as every other date of the program.
    static DateTime now() { return DateTime::now(); }
    /// The date and time of the server's clock, with milliseconds, for a
    /// stamp that must not depend on the workstation's (the transfer date of
    /// the entries exported): PostgreSQL's local time, in the session's time
    /// zone; on SQLite, whose folder has no server, the clock of this machine.
    virtual DateTime serverNow(Connection &connection) const = 0;

    /// Tables and views of the connected database, in the system's spelling
    /// and in French order (the same on both engines).
    virtual QStringList tables(Connection &connection) const = 0;
    virtual QStringList views(Connection &connection) const = 0;
    /// Columns of a table or view (name compared without case), in the
    /// system's spelling; empty when there is no such table.
    QStringList columns(Connection &connection, const QString &table) const;
    /// The same with each column's declared type.
    QList<ColumnDeclaration> columnDeclarations(Connection &connection, const QString &table) const;
    bool tableExists(Connection &connection, const QString &table) const;
    bool columnExists(Connection &connection, const QString &table, const QString &column) const;

    /// The quoted name of an existing table or view, for an identifier that
    /// comes from data (a profile, a file, a setting). The name is first
    /// checked against the catalogue, so nothing but a real name reaches the
    /// SQL text; an unknown name raises DbError.
    QString quoteTable(Connection &connection, const QString &table) const;
    /// The same for a column of an existing table or view.
    QString quoteColumn(Connection &connection, const QString &table, const QString &column) const;
    /// The quoted name of a column that \a query returns (run at least once),
    /// for a name that comes from data and must designate one of its columns
    /// (compared without case); an unknown name raises DbError.
    QString quoteResultColumn(const Query &query, const QString &column) const;
    /// The quoted name of the column \a index of \a query (run at least once).
    QString quoteResultColumn(const Query &query, int index) const;
    /// The same for several columns of one table, in their order, with one
    /// reading of the catalogue (the columns of a data file, say).
    QStringList quoteColumns(Connection &connection, const QString &table, const QStringList &columns) const;

    /// A name that the statement itself gives (a column alias), which may be
    /// any text a user typed: between double quotes, any inside doubled, so
    /// that no character of it ends the name (the same on both engines).
    static QString quoteAlias(const QString &alias);

    /// Double quotes around a name that the server's catalogue has just given
    /// (a database, a role), doubling any inside.
    static QString quoteCatalogueName(const QString &catalogueName) { return quoted(catalogueName); }

protected:
    /// Double quotes around a name that the catalogue gave, doubling any inside.
    static QString quoted(const QString &catalogueName);
    /// The catalogue's own spelling of a table (for the catalogue queries), or empty.
    QString catalogueTableName(Connection &connection, const QString &table) const;
    virtual QStringList catalogueTables(Connection &connection) const = 0;
    /// The columns of a table named as the catalogue spells it, in their
    /// order, with the catalogue's spelling and declared type.
    virtual QList<ColumnDeclaration> catalogueColumns(Connection &connection, const QString &catalogueTable) const = 0;
};

} // namespace rz
