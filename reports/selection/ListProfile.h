#pragma once

#include "platform/databind/DBGrid.h"
#include "reports/selection/ListFilter.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <optional>

namespace rz {

class MemIniFile;

/// A level of a list's tree: a field and the part of its value it groups by
/// (empty: the whole value).
struct ListTreeLevel
{
    QString fieldName;
    QString part;
    bool operator==(const ListTreeLevel &) const = default;
};

/// A shown column of a list: its field and width in pixels.
struct ListColumnWidth
{
    QString fieldName;
    int width = 0;
    bool operator==(const ListColumnWidth &) const = default;
};

/// The sections of a list profile, read from and written into its ini text
/// (sections and keys compared without case):
///   [Form] Width, Height                  window size in the normal state
///   [TreeView] Pos, Width                 0 left, 1 right, 2 no tree; tree width
///   [TreeViewLayout] LevelsCount, Level<n>_FieldName, Level<n>_Part (n from 0)
///   [VisibleCols] <field>=<width>          shown columns in display order
///   [SortedCols] <field>=1|0               sort columns, ascending or not
///   [RowsColor] Even, Odd                  alternate-row and grid colours
///   [ClassicFilter] Rownum<n>, FieldName<n>, Operateur<n>, Valeur<n>, Logique<n>,
///                   FieldType<n> (n from 1, read up to the first n without Rownum)
/// Does NOT take ownership of the ini.
class ListProfile
{
public:
    static constexpr int TreeLeft = 0;
    static constexpr int TreeRight = 1;
    static constexpr int NoTree = 2;
    static constexpr int DefaultTreeWidth = 150;
    static constexpr qint32 DefaultRowColor = 16777215; // white

    explicit ListProfile(MemIniFile &ini) : m_ini(ini) {}

    /// The stored size; nullopt for a dimension that is absent.
    std::optional<int> formWidth() const;
    std::optional<int> formHeight() const;
    void writeFormSize(const QSize &size);

    int treePos() const;
    void writeTreePos(int pos);
    int treeWidth() const;
    void writeTreeWidth(int width);

    QList<ListTreeLevel> levels() const;
    /// Rewrites the section: erased, then the levels and their count.
    void writeLevels(const QList<ListTreeLevel> &levels);

    QList<ListColumnWidth> visibleColumns() const;
    void writeVisibleColumns(const QList<ListColumnWidth> &columns);
    /// The width of one shown column (its place is kept; a column not yet
    /// listed is added at the end).
    void writeColumnWidth(const QString &fieldName, int width);

    GridSortFields sortedColumns() const;
    void writeSortedColumns(const GridSortFields &fields);

    qint32 evenRowColor() const;
    qint32 oddRowColor() const;
    void writeEvenRowColor(qint32 color);
    void writeOddRowColor(qint32 color);

    QList<ListFilterRow> filterRows() const;
    void writeFilterRows(const QList<ListFilterRow> &rows);

private:
    MemIniFile &m_ini;
};

} // namespace rz
