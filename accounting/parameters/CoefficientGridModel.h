#pragma once

#include "platform/databind/DBGrid.h"

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QStyledItemDelegate>

namespace rz {

class CoefficientGrid;

/// The coefficient grid as a table for a view: the rows' and columns' titles
/// in the headers, each coefficient right-aligned with two decimals. A typed
/// text goes to the grid; one that is not a number is refused with the
/// platform's message and the cell keeps its value. Reset() follows a
/// reload of the grid.
///
/// Does NOT take ownership of the grid, which must outlive the model.
class CoefficientGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CoefficientGridModel(CoefficientGrid &grid, QObject *parent = nullptr);

    /// The grid was loaded again: every row, column and title may have changed.
    void Reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    /// A cell took a typed value (the grid is modified).
    void CellEdited();

private:
    CoefficientGrid &m_grid;
};

/// The cell editor of a coefficient: one digit, the locale's decimal
/// separator and two digits, right-aligned. Each key typed is reported, so
/// that the window counts as modified as soon as a cell is typed in.
class CoefficientCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// "9,99" with the locale's separator.
    static QString EditMask();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void Typing();
};

/// The view of the coefficient grid: the rows' titles in a fixed column at
/// least 112 pixels wide, the coefficients below the columns' titles, rows in
/// alternating colours, one cell selected at a time. As every grid, it leaves
/// cell editing, keeping what was typed, when the window is resized or a
/// command asks it to (commitAndCloseEditor).
class CoefficientGridView : public DBGrid
{
    Q_OBJECT
public:
    explicit CoefficientGridView(QWidget *parent = nullptr);
};

} // namespace rz
