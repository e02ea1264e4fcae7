/*
 * Lists the grid's columns in two lists: the shown ones in the header's visual order and the
 * hidden ones sorted by title with a case-insensitive French collator. Each entry keeps its
 * logical section index in Qt::UserRole, so reordering the lists never loses the link to the
 * header section. Buttons, double-clicks and the select-all action move entries between the lists
 * or move a shown entry up or down, and UpdateButtons re-enables the buttons after each change.
 * Execute calls ApplyToGrid only after OK, and the window position is read from and saved to the
 * list's placement storage.
 */
#include "reports/lists/ZEPHFullListColumnsFrm.h"
#include "ui_ZEPHFullListColumnsFrm.h"

#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowPlacement.h"
#include "reports/lists/ZEPHFullListFrm.h"

#include <QtCore/QCollator>
#include <QtGui/QAction>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

bool TZEPHFullListColumns_Frm::Execute(TZEPHFullList_Frm &list)
{
    // The dialog lives on the stack: a cancelled run returns before ApplyToGrid, so the grid is
    // untouched.
    TZEPHFullListColumns_Frm dialog(list);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ApplyToGrid();
    return true;
}

TZEPHFullListColumns_Frm::TZEPHFullListColumns_Frm(TZEPHFullList_Frm &list)
    : QDialog(&list), m_list(list), m_ui(std::make_unique<Ui::ZEPHFullListColumns_Frm>())
{
    m_ui->setupUi(this);
    // Until a list takes the focus, SelectAll acts on the shown list.
    m_lastFocused = m_ui->lbShown;
    for (QListWidget *l : {m_ui->lbShown, m_ui->lbHidden}) {
        // The filter lets eventFilter see FocusIn on each list, which is how m_lastFocused is
        // tracked.
        l->installEventFilter(this);
        connect(l, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    }
    connect(m_ui->lbShown, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(true); });
    connect(m_ui->lbHidden, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(false); });
    connect(m_ui->bbHide, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(m_ui->bbShow, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(m_ui->bbUp, &QPushButton::clicked, this, [this] { MoveShown(-1); });
    connect(m_ui->bbDown, &QPushButton::clicked, this, [this] { MoveShown(1); });
    connect(m_ui->aSelectAll, &QAction::triggered, this, [this] { SelectAll(); });
    // The button fires the action, so both go through SelectAll.
    connect(m_ui->bbSelectAll, &QPushButton::clicked, m_ui->aSelectAll, &QAction::trigger);

    m_ui->Buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    m_ui->Buttons->addButton(QStringLiteral("Annule"), QDialogButtonBox::RejectRole);
    connect(m_ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Fill comes before UpdateButtons: with nothing selected yet, Hide, Show, Up and Down all
    // start disabled.
    Fill();
    // The saved position is applied only when the list has a store and a position was written
    // before.
    if (const rz::SettingsStore *store = m_list.PlacementStorage())
        if (const auto pos = rz::readWindowPosition(*store, PlacementPath()))
            move(*pos);
    UpdateButtons();
}

TZEPHFullListColumns_Frm::~TZEPHFullListColumns_Frm() = default;

QString TZEPHFullListColumns_Frm::PlacementPath() const
{
    return m_list.PlacementPath() + QStringLiteral("ColumnsFrm");
}

void TZEPHFullListColumns_Frm::done(int result)
{
    // Every close (OK, Annule or Escape) goes through done, so the position is saved whichever way
    // the dialog ends.
    if (rz::SettingsStore *store = m_list.PlacementStorage())
        rz::writeWindowPosition(*store, PlacementPath(), pos());
    QDialog::done(result);
}

bool TZEPHFullListColumns_Frm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_ui->lbShown || watched == m_ui->lbHidden))
        m_lastFocused = static_cast<QListWidget *>(watched);
    // FocusIn is only noted, never consumed: the base filter decides.
    return QDialog::eventFilter(watched, event);
}

void TZEPHFullListColumns_Frm::Fill()
{
    const rz::DBGrid *grid = m_list.Grid();
    const QHeaderView *header = grid->horizontalHeader();
    const auto item = [grid](int logical) {
        auto *entry = new QListWidgetItem(fnStripNumPrefix(grid->titleCaption(logical)));
        entry->setData(Qt::UserRole, logical);
        return entry;
    };
    QList<QListWidgetItem *> hidden;
    // The loop walks visual positions and maps each to its logical index, so shown entries are
    // added in on-screen order; hidden ones are gathered and sorted afterwards.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            hidden << item(logical);
        else
            m_ui->lbShown->addItem(item(logical));
    }
    QCollator french(QLocale(QLocale::French, QLocale::France));
    french.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator's call operator returns true when a sorts before b, which is the ordering
    // std::sort expects.
    std::sort(hidden.begin(), hidden.end(),
              [&french](const QListWidgetItem *a, const QListWidgetItem *b) { return french(a->text(), b->text()); });
    for (QListWidgetItem *entry : hidden)
        m_ui->lbHidden->addItem(entry);
}

void TZEPHFullListColumns_Frm::UpdateButtons()
{
    m_ui->bbHide->setEnabled(!m_ui->lbShown->selectedItems().isEmpty());
    m_ui->bbShow->setEnabled(!m_ui->lbHidden->selectedItems().isEmpty());
    const QList<QListWidgetItem *> selected = m_ui->lbShown->selectedItems();
    // Up and Down need exactly one shown entry selected. With 3 shown entries, row 0 enables only
    // Down, row 2 enables only Up, and two selected entries give -1 and disable both.
    const int row = selected.size() == 1 ? m_ui->lbShown->row(selected.first()) : -1;
    m_ui->bbUp->setEnabled(row > 0);
    m_ui->bbDown->setEnabled(row >= 0 && row < m_ui->lbShown->count() - 1);
}

void TZEPHFullListColumns_Frm::MoveSelected(bool hide)
{
    QListWidget *from = hide ? m_ui->lbShown : m_ui->lbHidden;
    QListWidget *to = hide ? m_ui->lbHidden : m_ui->lbShown;
    // The selection is copied before any takeItem, and the row is found again for each entry
    // because every take shifts the rows after it.
    const QList<QListWidgetItem *> selected = from->selectedItems();
    to->clearSelection();
    for (QListWidgetItem *entry : selected) {
        QListWidgetItem *taken = from->takeItem(from->row(entry));
        int at = to->count();
        // A shown entry goes to the end of the shown list. A hidden one goes after every entry
        // whose title sorts equal or lower. For example, with hidden "Date" and "Nom", "Code"
        // stops at 0 and goes first.
        if (hide) {
            // The hidden columns stay in alphabetical order.
            QCollator french(QLocale(QLocale::French, QLocale::France));
            french.setCaseSensitivity(Qt::CaseInsensitive);
            at = 0;
            while (at < to->count() && french(to->item(at)->text(), taken->text()) <= 0)
                ++at;
        }
        to->insertItem(at, taken);
        // Moved entries stay selected in their new list, and the target's previous selection is
        // cleared first, so a second click moves them back.
        taken->setSelected(true);
    }
    UpdateButtons();
}

void TZEPHFullListColumns_Frm::MoveShown(int step)
{
    const QList<QListWidgetItem *> selected = m_ui->lbShown->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = m_ui->lbShown->row(selected.first());
    const int target = row + step;
    // Moving the first entry up (0 - 1 = -1) or the last one down does nothing.
    if (target < 0 || target >= m_ui->lbShown->count())
        return;
    QListWidgetItem *taken = m_ui->lbShown->takeItem(row);
    m_ui->lbShown->insertItem(target, taken);
    // Reselecting the moved entry keeps a single selection, so UpdateButtons sees the new row and
    // the button can be clicked again.
    m_ui->lbShown->clearSelection();
    taken->setSelected(true);
    m_ui->lbShown->setCurrentItem(taken);
    UpdateButtons();
}

void TZEPHFullListColumns_Frm::SelectAll()
{
    m_lastFocused->selectAll();
    UpdateButtons();
}

void TZEPHFullListColumns_Frm::ApplyToGrid()
{
    // Hidden sections are hidden first. Then the i-th shown entry is moved to visual position i.
    // The sections placed earlier sit below i and a move to i only shifts those at i or above, so
    // the shown columns end at positions 0 to n-1 in list order, with the hidden ones after them.
    QHeaderView *header = m_list.Grid()->horizontalHeader();
    for (int i = 0; i < m_ui->lbHidden->count(); ++i)
        header->hideSection(m_ui->lbHidden->item(i)->data(Qt::UserRole).toInt());
    for (int i = 0; i < m_ui->lbShown->count(); ++i) {
        const int logical = m_ui->lbShown->item(i)->data(Qt::UserRole).toInt();
        header->moveSection(header->visualIndex(logical), i);
        header->showSection(logical);
        // A zero-width section would be shown but take no room, so it gets the header's default
        // width.
        if (header->sectionSize(logical) <= 0)
            header->resizeSection(logical, header->defaultSectionSize());
    }
}
