#pragma once

#include "platform/data/RowSource.h"
#include "platform/databind/DBGrid.h"
#include "reports/selection/ListColumns.h"
#include "reports/selection/ListFieldKinds.h"
#include "reports/selection/ListFilter.h"
#include "reports/selection/ListProfile.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace rz {

class Dialect;

/// A piece of SQL with the values its named markers take.
struct SqlPart
{
    QString text;
    Parameters params;
    bool isEmpty() const { return text.isEmpty(); }
};

/// A tree level that the rows can show: the column, the part of its value
/// and the SQL expression that gives that part.
struct ListTreeLevelExpr
{
    QString fieldName;
    QString part;
    ListFieldKind kind = ListFieldKind::Unusable;
    /// The expression over the row query's column (quoted name).
    QString expression;
};

/// What a selected tree node stands for at one level: the value that the
/// level's expression gave, or the node of the rows without a value.
struct ListBranchValue
{
    QVariant value;
    bool empty = false;
};

/// The SQL of a list window over the rows of its command text (wrapped as
/// the derived table DETAILVIEW): the tree of the profile's levels, the
/// condition of a selected node, the classic filter and the rows they leave.
/// Column names come only from the row query's quoted columns; every value
/// is bound (markers ":Niveau<n>" and ":Filtre<n>").
class ListSql
{
public:
    /// Does NOT take ownership; \a dialect and \a columns must outlive it.
    ListSql(const Dialect &dialect, const ListColumns &columns, QString commandText);

    /// The levels the rows can show, in order: a field the rows do not have,
    /// or of an unusable kind, is left out; a part its kind does not have
    /// stands for the whole value.
    QList<ListTreeLevelExpr> treeLevels(const QList<ListTreeLevel> &levels) const;

    /// One row per distinct combination of the levels' values among the rows
    /// the filter leaves, ordered level by level (rows without a value
    /// first, texts in French order). Empty without levels.
    SqlPart treeQuery(const QList<ListTreeLevelExpr> &levels, const SqlPart &filter) const;

    /// The rows under a node: \a values holds the node's value at each level
    /// from the first down to the node's own. The node of the rows without a
    /// value takes those whose expression is null (or an empty text).
    SqlPart branchCondition(const QList<ListTreeLevelExpr> &levels, const QList<ListBranchValue> &values) const;

    /// The classic filter: each row's condition by its operator, joined by
    /// its connector (AND when it has none); a column the rows do not have
    /// raises EZEPHFullList, a value its column's type refuses rz::ConvertError.
    SqlPart filterCondition(const QList<ListFilterRow> &rows) const;

    /// The rows of the list under \a branch and \a filter (either may be
    /// empty), ordered by the engine as a grid sorted on \a sort orders them
    /// (a column the rows do not have is left out), so that the first rows
    /// read are the first the grid shows.
    SqlPart detailQuery(const SqlPart &branch, const SqlPart &filter, const GridSortFields &sort = {}) const;

    /// The condition of the empty node at a level: what "no value" is.
    QString emptyCondition(const ListTreeLevelExpr &level) const;

private:
    QString levelExpression(const ListColumn &column, ListFieldKind kind, int part) const;
    QString rowCondition(const ListFilterRow &row, const ListColumn &column, const QString &marker,
                         QVariant &value) const;

    const Dialect &m_dialect;
    const ListColumns &m_columns;
    QString m_commandText;
};

} // namespace rz
