/*
 * Builds the SQL of a list window from its row query and a Dialect. treeLevels turns the profile's
 * levels into column expressions, and treeQuery groups the filtered rows by them. branchCondition
 * restricts the rows to a selected node, and filterCondition translates the classic filter rows.
 * detailQuery joins a branch and a filter under WHERE and AND and adds the grid's ORDER BY. Each
 * value travels in SqlPart::params under a named marker, and column text comes from
 * ListColumn::quoted.
 */
#include "reports/selection/ListSql.h"

#include "framework/lists/ZEPHList.h"
#include "platform/db/Dialect.h"

namespace rz {

namespace {

// Ten to the exponent by repeated multiplication: 0 gives 1 and 3 gives 1000.
qint64 powerOfTen(int exponent)
{
    qint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The ordering operators, for which a text column is compared under French collation.
bool isRelational(int op)
{
    return op == ListFilterRow::SuperieurA || op == ListFilterRow::InferieurA || op == ListFilterRow::SuperieurOuEgal ||
           op == ListFilterRow::InferieurOuEgal;
}

/// The ORDER BY term of one expression in the order the client indexes
/// keep: the rows without a value first (last when descending, as the
/// reversed order puts them), texts in French order. One term, so that an
/// index of the folder can serve it.
QString orderTerm(const Dialect &dialect, const QString &expression, bool text, bool descending)
{
    return (text ? dialect.collateFrench(expression) : expression) + dialect.orderDirection(descending);
}

QString comparison(int op)
{
    // Egale and any other code fall to "="; rowCondition handles the no-value operators, booleans,
    // Contient and CommencePar before it gets here.
    switch (op) {
    case ListFilterRow::SuperieurA:
        return QStringLiteral(">");
    case ListFilterRow::InferieurA:
        return QStringLiteral("<");
    case ListFilterRow::SuperieurOuEgal:
        return QStringLiteral(">=");
    case ListFilterRow::InferieurOuEgal:
        return QStringLiteral("<=");
    case ListFilterRow::DifferentDe:
        return QStringLiteral("<>");
    default:
        return QStringLiteral("=");
    }
}

/// A node's value as its level's expression gives it: a part of a number or
/// of a date is an integer, a part of a text a text. An engine may hand the
/// value of a computed column back as text or as a real, which an integer
/// expression would not equal.
QVariant levelValue(const ListTreeLevelExpr &level, const QVariant &value)
{
    // A level over the whole value passes the value through unchanged.
    if (level.part.isEmpty())
        return value;
    switch (level.kind) {
    case ListFieldKind::Number:
    case ListFieldKind::Date: {
        bool integer = false;
        // An integer stays as is; otherwise the value is read as a real and rounded, so "3.0"
        // binds as 3.
        const qlonglong n = value.toLongLong(&integer);
        return QVariant(integer ? n : qRound64(value.toDouble()));
    }
    case ListFieldKind::Text:
        return value.toString();
    case ListFieldKind::Boolean:
    case ListFieldKind::Unusable:
        break;
    }
    return value;
}

/// Adds a condition after the first (" WHERE ") or a later one (" AND ").
void appendClause(QString &text, bool &first, const QString &condition)
{
    // Each condition is parenthesised so an OR inside the filter cannot mix with the AND joining
    // it to the branch.
    text += first ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (");
    text += condition + u')';
    first = false;
}

} // namespace

ListSql::ListSql(const Dialect &dialect, const ListColumns &columns, QString commandText)
    : m_dialect(dialect), m_columns(columns), m_commandText(std::move(commandText))
{
}

QString ListSql::levelExpression(const ListColumn &column, ListFieldKind kind, int part) const
{
    // Part 0 or below means the whole value: the quoted column alone.
    if (part <= 0)
        return column.quoted;
    switch (kind) {
    case ListFieldKind::Number:
        // Part p floor-divides by 10^(p-1): part 1 divides by 1 and keeps the value, part 3
        // divides by 100 and groups by hundreds.
        return m_dialect.floorDivision(column.quoted, powerOfTen(part - 1));
    case ListFieldKind::Date: {
        // Parts 1 to 4 map to year, month, day and week; part - 1 indexes this array, so part must
        // lie in 1..4 here.
        static const Dialect::DatePart parts[] = {Dialect::DatePart::Year, Dialect::DatePart::Month,
                                                  Dialect::DatePart::Day, Dialect::DatePart::Week};
        return m_dialect.datePart(parts[part - 1], column.quoted);
    }
    case ListFieldKind::Text:
        // Part p keeps the first p characters of the text.
        return m_dialect.substring(column.quoted, 1, part);
    case ListFieldKind::Boolean:
    case ListFieldKind::Unusable:
        break;
    }
    return column.quoted;
}

QList<ListTreeLevelExpr> ListSql::treeLevels(const QList<ListTreeLevel> &levels) const
{
    QList<ListTreeLevelExpr> out;
    for (const ListTreeLevel &level : levels) {
        const ListColumn *column = m_columns.find(level.fieldName);
        // Unknown fields and unusable kinds are dropped, so the output may have fewer levels than
        // the profile.
        if (!column)
            continue;
        const ListFieldKind kind = listFieldKind(column->type);
        if (kind == ListFieldKind::Unusable)
            continue;
        const int part = listFieldPartIndex(kind, level.part);
        ListTreeLevelExpr expr;
        expr.fieldName = column->name;
        // The part text is kept only when its index is positive, so an unknown part reads as the
        // whole value.
        expr.part = part > 0 ? level.part : QString();
        expr.kind = kind;
        expr.expression = levelExpression(*column, kind, part);
        out.append(expr);
    }
    return out;
}

SqlPart ListSql::treeQuery(const QList<ListTreeLevelExpr> &levels, const SqlPart &filter) const
{
    // Without levels the result is an empty SqlPart, which isEmpty reports.
    if (levels.isEmpty())
        return {};
    QStringList select;
    QStringList group;
    QStringList order;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString &e = levels[i].expression;
        // Columns are named NIVEAU1, NIVEAU2… in level order, and the query groups and orders by
        // the same expressions it selects.
        select << QStringLiteral("%1 AS NIVEAU%2").arg(e, QString::number(i + 1));
        group << e;
        order << orderTerm(m_dialect, e, levels[i].kind == ListFieldKind::Text, false);
    }
    SqlPart part;
    part.text = QStringLiteral("SELECT %1 FROM (%2) DETAILVIEW").arg(select.join(QStringLiteral(", ")), m_commandText);
    // The filter goes in WHERE, before GROUP BY, and its parameters come with it.
    if (!filter.isEmpty()) {
        bool first = true;
        appendClause(part.text, first, filter.text);
        part.params = filter.params;
    }
    part.text += QStringLiteral(" GROUP BY %1 ORDER BY %2")
                     .arg(group.join(QStringLiteral(", ")), order.join(QStringLiteral(", ")));
    return part;
}

QString ListSql::emptyCondition(const ListTreeLevelExpr &level) const
{
    // For a text, NULL and '' both mean "no value"; other kinds only test NULL.
    if (level.kind == ListFieldKind::Text)
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(level.expression);
    return QStringLiteral("%1 IS NULL").arg(level.expression);
}

SqlPart ListSql::branchCondition(const QList<ListTreeLevelExpr> &levels, const QList<ListBranchValue> &values) const
{
    SqlPart part;
    QStringList pieces;
    // Values pair with levels up to the shorter list; level i binds marker Niveau<i+1>.
    for (qsizetype i = 0; i < values.size() && i < levels.size(); ++i) {
        if (values[i].empty) {
            pieces << emptyCondition(levels[i]);
            continue;
        }
        const QString name = QStringLiteral("Niveau%1").arg(i + 1);
        pieces << QStringLiteral("%1 = :%2").arg(levels[i].expression, name);
        // The value is first converted to the type its level's expression yields.
        part.params.append({name, levelValue(levels[i], values[i].value)});
    }
    // No values give empty text, which detailQuery skips.
    part.text = pieces.join(QStringLiteral(" AND "));
    return part;
}

QString ListSql::rowCondition(const ListFilterRow &row, const ListColumn &column, const QString &marker,
                              QVariant &value) const
{
    const QString &c = column.quoted;
    // The no-value operators leave value invalid, so filterCondition binds no parameter for them.
    if (row.op == ListFilterRow::Renseigne)
        return QStringLiteral("%1 IS NOT NULL").arg(c);
    if (row.op == ListFilterRow::NonRenseigne)
        return QStringLiteral("%1 IS NULL").arg(c);
    const ListFieldKind kind = listFieldKind(column.type);
    if (kind == ListFieldKind::Boolean) {
        // Binds 1 for a true text and 0 for anything else; DifferentDe compares with <>, every
        // other operator with =.
        value = ListFilterRow::isTrueText(row.value) ? 1 : 0;
        return QStringLiteral("%1 %2 %3")
            .arg(c, row.op == ListFilterRow::DifferentDe ? QStringLiteral("<>") : QStringLiteral("="), marker);
    }
    if (row.op == ListFilterRow::Contient || row.op == ListFilterRow::CommencePar) {
        // Non-text columns are cast to VARCHAR(64) so LIKE can match numbers and dates.
        value = row.op == ListFilterRow::Contient ? Dialect::containsPattern(row.value)
                                                  : Dialect::startsWithPattern(row.value);
        const QString text = kind == ListFieldKind::Text ? c : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(c);
        return m_dialect.likeIgnoreCase(text, marker);
    }
    switch (column.type) {
    case FieldType::String:
    case FieldType::Memo:
        value = row.value;
        break;
    default:
        // Other types are coerced to the column's type; the header says a refused value raises
        // rz::ConvertError.
        value = value::coerce(row.value, column.type);
        break;
    }
    // French collation applies only to ordering comparisons on text, so < and > follow the sort
    // and tree order; equality compares the raw column.
    const QString left = kind == ListFieldKind::Text && isRelational(row.op) ? m_dialect.collateFrench(c) : c;
    return QStringLiteral("%1 %2 %3").arg(left, comparison(row.op), marker);
}

SqlPart ListSql::filterCondition(const QList<ListFilterRow> &rows) const
{
    SqlPart part;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ListFilterRow &row = rows[i];
        const ListColumn *column = m_columns.find(row.fieldName);
        if (!column)
            throw EZEPHFullList(QStringLiteral("La colonne à filtrer n'est pas valide!"));
        // Marker Filtre<i+1> belongs to row i.
        const QString name = QStringLiteral("Filtre%1").arg(i + 1);
        QVariant value;
        const QString condition = rowCondition(row, *column, u':' + name, value);
        if (value.isValid())
            part.params.append({name, value});
        part.text += u'(' + condition + u')';
        // Row i's connector joins it to row i+1, and anything but Ou gives AND. There is no extra
        // grouping, so SQL precedence applies: "(A) OR (B) AND (C)" means A OR (B AND C).
        if (i < rows.size() - 1)
            part.text += row.logic == ListFilterRow::Ou ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    }
    return part;
}

SqlPart ListSql::detailQuery(const SqlPart &branch, const SqlPart &filter, const GridSortFields &sort) const
{
    SqlPart part;
    part.text = QStringLiteral("SELECT * FROM (%1) DETAILVIEW").arg(m_commandText);
    bool first = true;
    // The branch comes before the filter; first decides between WHERE and AND.
    for (const SqlPart *condition : {&branch, &filter}) {
        if (condition->isEmpty())
            continue;
        appendClause(part.text, first, condition->text);
        part.params += condition->params;
    }
    QStringList order;
    // Sort fields the rows do not have are skipped; a descending field reverses the direction.
    for (const GridSortField &field : sort)
        if (const ListColumn *column = m_columns.find(field.fieldName))
            order << orderTerm(m_dialect, column->quoted, listFieldKind(column->type) == ListFieldKind::Text,
                               !field.ascending);
    // Without any sort field the query has no ORDER BY.
    if (!order.isEmpty())
        part.text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return part;
}

} // namespace rz
