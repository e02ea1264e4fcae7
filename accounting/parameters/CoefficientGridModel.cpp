/*
 * Shows a CoefficientGrid in a Qt item view. The model keeps no copy of the grid: counts, cell
 * texts and header titles are read from it on every request, so after the grid reloads, Reset must
 * be called for views to ask again. Typed text goes through setData to the grid's setCellText
 * inside runGuarded, so a text that is not a number leaves the cell with its old value. The
 * delegate gives each cell a masked line editor that reports every key typed, and the view sets up
 * the headers, the selection and what starts editing.
 */
#include "accounting/parameters/CoefficientGridModel.h"

#include "accounting/parameters/CoefficientGrid.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>

namespace rz {

CoefficientGridModel::CoefficientGridModel(CoefficientGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid)
{
}

void CoefficientGridModel::Reset()
{
    // Nothing needs to happen between begin and end, because the model has no state of its own:
    // views drop their indexes and ask again for counts, titles and cells.
    beginResetModel();
    endResetModel();
}

int CoefficientGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children: only the invalid root parent has rows and columns.
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int CoefficientGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant CoefficientGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Both roles use the grid's two-decimal text, so the editor opens on the same text the
        // cell shows.
        return m_grid.cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant CoefficientGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < m_grid.columnCount() ? m_grid.columnTitle(section) : QString();
    return section < m_grid.rowCount() ? m_grid.rowTitle(section) : QString();
}

Qt::ItemFlags CoefficientGridModel::flags(const QModelIndex &index) const
{
    // Every cell is editable, and the base flags such as selectable and enabled are kept.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool CoefficientGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // taken is false when setCellText threw, for example on a text that is not a number; the guard
    // deals with the exception, and the grid keeps its old value.
    const bool taken = runGuarded([&] { m_grid.setCellText(index.row(), index.column(), value.toString()); });
    // This is emitted even after a refusal, so the view reads the cell again and shows the value
    // it kept instead of the refused text.
    emit dataChanged(index, index);
    if (taken)
        emit CellEdited();
    return taken;
}

QString CoefficientCellDelegate::EditMask()
{
    // With a comma as separator the mask is "9,99": one required digit, the separator, then two
    // required digits. So nothing above 9.99 can be typed.
    return QStringLiteral("9") + currentFormatSettings().decimalSeparator + QStringLiteral("99");
}

QWidget *CoefficientCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setInputMask(EditMask());
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited fires only when the user types, not when the editor's text is set from the cell,
    // so opening an editor does not count as a change.
    connect(editor, &QLineEdit::textEdited, this, &CoefficientCellDelegate::Typing);
    return editor;
}

CoefficientGridView::CoefficientGridView(QWidget *parent) : DBGrid(parent)
{
    // The rows' titles stand in a fixed column at least 112 pixels wide, the
    // columns as wide as their titles.
    verticalHeader()->setMinimumWidth(112);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each column is sized to its title and cells, and the minimum below keeps it at 80 pixels or
    // wider.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setMinimumSectionSize(80);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a selected cell start editing at once.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

} // namespace rz
