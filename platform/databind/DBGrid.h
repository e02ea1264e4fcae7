#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QTableView>

#include <functional>

namespace rz {

class DataSetModel;
class Field;

/// One sort level of a grid: a field and its order.
struct GridSortField
{
    QString fieldName;
    bool ascending = true;
    bool operator==(const GridSortField &) const = default;
};
using GridSortFields = QList<GridSortField>;

/// A grid over a dataset whose current row is the dataset's current record:
/// moving in the grid moves the dataset (a move the dataset refuses puts the
/// grid back), moving the dataset moves the grid. Cells are edited in place
/// unless the grid is read-only; Enter outside a cell editor posts the row,
/// and resizing the grid leaves cell editing (keeping what was typed).
///
/// With title buttons, a click on a column title sorts on that column (a
/// second click on the only sort column turns its order round) and a
/// Ctrl+click adds the column as the next sort level (or turns the order of a
/// level it already is), when several levels are allowed. The grid sorts
/// through a client index of its own, or hands the levels to onUserSort.
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    /// How title clicks sort: an index of the grid's own on the dataset, or
    /// the onUserSort handler.
    enum class SortWith { Index, UserFunction };

    explicit DBGrid(QWidget *parent = nullptr);

    /// Does NOT take ownership of \a dataSet; the grid owns its model.
    void setDataSet(DataSet *dataSet);
    /// The same with a model of the caller's (titles of its own...); takes
    /// ownership of \a model.
    void setDataSetModel(DataSetModel *model);
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *dataSetModel() const { return m_model; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    /// Writes what an open cell editor holds into its field and closes it
    /// (a button of the window about to act on the row).
    void commitAndCloseEditor();

    // --- Titles and sorting ---------------------------------------------------
    /// Titles act as sort buttons (default false).
    void setTitleButtons(bool on) { m_titleButtons = on; }
    bool titleButtons() const { return m_titleButtons; }
    /// Several sort levels through Ctrl+click (default true).
    void setMultiColumnSort(bool on) { m_multiColumnSort = on; }
    bool multiColumnSort() const { return m_multiColumnSort; }
    void setSortWith(SortWith mode) { m_sortWith = mode; }
    SortWith sortWith() const { return m_sortWith; }
    /// Sorts for SortWith::UserFunction; answers whether it sorted.
    std::function<bool(const GridSortFields &)> onUserSort;
    /// The levels of the last sort that succeeded.
    const GridSortFields &sortedFields() const { return m_sortFields; }
    /// Sorts on \a fields (the first one only without multi-column sort);
    /// the levels are kept when the sort succeeds. Errors propagate.
    bool sortOn(const GridSortFields &fields);
    /// Forgets the sort levels (the dataset's order stays as it is): a list
    /// whose columns changed.
    void forgetSort() { m_sortFields.clear(); }
    /// What a click on a column title does, \a modifiers held.
    void titleClick(int column, Qt::KeyboardModifiers modifiers);

    /// A column's title text and colour (an invalid colour: the header's own).
    QString titleCaption(int column) const;
    void setTitleCaption(int column, const QString &caption);
    void setTitleColor(int column, const QColor &color);
    /// The fields of the columns in the order they stand on screen.
    QList<Field *> columnFields() const;
    /// Titles read in full (default false): a title of several words goes
    /// over two lines, and each column is at least as wide as its title's
    /// longest line, whenever the titles change.
    void setWrappedTitles(bool on);
    bool wrappedTitles() const;
    /// The width (pixels) that shows every visible column without scrolling:
    /// the columns, the row titles, the frame and room for the vertical
    /// scroll bar.
    int widthShowingAllColumns() const;

    /// Looks for \a text anywhere in the shown text of the cells of \a fields,
    /// case ignored, row by row from the first row, or from the cell after the
    /// current one when \a next; goes to the first cell holding it (the
    /// focus stays where it is). False when no cell holds it.
    bool searchText(const QString &text, const QList<Field *> &fields, bool next);

signals:
    /// A sort succeeded (sortedFields() holds its levels).
    void sorted();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followDataSet();
    void widenToTitles();

    QPointer<DataSet> m_dataSet;
    DataSetModel *m_model = nullptr; // a Qt child of the grid
    QList<QMetaObject::Connection> m_connections;
    bool sortByIndex(const GridSortFields &fields);

    GridSortFields m_sortFields;
    SortWith m_sortWith = SortWith::Index;
    bool m_readOnly = false;
    bool m_following = false;
    bool m_titleButtons = false;
    bool m_multiColumnSort = true;
};

} // namespace rz
