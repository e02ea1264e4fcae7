/*
 * Builds the general settings window over its own data module: six journal lookups bound to the
 * journals dataset, one account page per nature, and a coefficient grid whose model and delegate
 * sit over the module's coefficients. Every change of state (the module's pending signal, a page
 * switch, a new current cell, typing in a cell, a finished cell edit) ends in aButtVisibleUpdate,
 * which recomputes the commands from Modified(). Commands that change the grid's rows or columns
 * first commit the open editor, then call the module, then rebuild the grid through
 * LoadGridCoeffs. Saving goes through settleGrid, so the grid's cells reach the coefficients
 * before the module's ApplyUpdates.
 */
#include "accounting/parameters/ParamsGenEcrFrm.h"

#include "accounting/parameters/CoefficientGridModel.h"
#include "accounting/parameters/CoeffsAddColFrm.h"
#include "accounting/parameters/CoeffsAddRowFrm.h"
#include "accounting/parameters/NatureAccountsPage.h"
#include "accounting/parameters/ParamsGenEcrDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/lists/AccountHelpList.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "ui_ParamsGenEcrFrm.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

TParamsGenEcr_Frm::TParamsGenEcr_Frm(TGlobalDataModule &globals, QWidget *parent)
    : TKVMDIChildForm(parent), m_globals(globals), m_ui(std::make_unique<Ui::TParamsGenEcr_Frm>())
{
    // Must run first: every later step uses the widgets that m_ui creates.
    m_ui->setupUi(this);
    // Created after the controls: freed before them, it leaves none bound to a dataset that is gone.
    m_module = new TParamsGenEcr_DM(globals, this);
    // The datasets are opened before the lookups, pages and grid below are bound to them.
    m_module->OpenDataSets();
    rz::setHelpContext(this, HelpContext);
    // aHelpExecute asks for the context of pcMain's current page, so each page carries its own.
    rz::setHelpContext(m_ui->tsJournaux, JournauxHelpContext);
    rz::setHelpContext(m_ui->tsComptes, ComptesHelpContext);
    rz::setHelpContext(m_ui->tsCoeffs, CoeffsHelpContext);

    // The journal of each kind of entry, chosen by "Intitulé;Code".
    const std::pair<rz::DBLookupComboBox *, const char *> journals[] = {
        {m_ui->cbJournAcquisition, "Id_JournAcquisition"},
        {m_ui->cbJournCession, "Id_JournCession"},
        {m_ui->cbJournDotation, "Id_JournDotation"},
        {m_ui->cbJournProvision, "Id_JournProvision"},
        {m_ui->cbJournReval, "Id_JournReval"},
        {m_ui->cbJournDotInterm, "Id_JournDotInterm"},
    };
    for (const auto &[combo, field] : journals) {
        // The list rows come from cldsListJournaux and are keyed by Id_Journal; the key of the
        // chosen row is what gets written into the field of cldsJournaux.
        combo->setLookup(&m_module->cldsListJournaux(), QStringLiteral("Id_Journal"), QStringLiteral("Intitulé;Code"));
        combo->setDataSet(&m_module->cldsJournaux());
        combo->setDataField(QString::fromUtf8(field));
    }

    // One tab per nature, captioned with the nature's label.
    for (int n = 0; n < TParamsGenEcr_DM::NatureCount; ++n) {
        // Natures are numbered from FirstNature, so tab index n shows nature FirstNature + n; the
        // page's object name carries the nature, not the tab index.
        const int nature = TParamsGenEcr_DM::FirstNature + n;
        auto *page = new rz::NatureAccountsPage(m_module->cldsComptes(nature), m_ui->pcNatures);
        page->setObjectName(QStringLiteral("tsNature%1").arg(nature));
        m_ui->pcNatures->addTab(page, m_module->getNatureLibs(nature));
        // Kept so that eventFilter and focusedAccountEdit can tell an account edit from any other
        // line edit.
        m_accountEdits += page->AccountEdits();
    }
    for (rz::DBLineEdit *edit : std::as_const(m_accountEdits))
        edit->installEventFilter(this);

    m_gridModel = new rz::CoefficientGridModel(m_module->Coefficients(), this);
    m_cellDelegate = new rz::CoefficientCellDelegate(this);
    m_ui->sgCoeffs->setModel(m_gridModel);
    m_ui->sgCoeffs->setItemDelegate(m_cellDelegate);
    m_ui->sgCoeffs->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click first makes the clicked cell current, so the deletions that FillContextMenu
    // names and enables refer to that cell; a click outside any cell keeps the current cell.
    connect(m_ui->sgCoeffs, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex at = m_ui->sgCoeffs->indexAt(pos);
        if (at.isValid())
            m_ui->sgCoeffs->setCurrentIndex(at);
        // The menu lives on the stack; exec blocks until the menu closes.
        QMenu menu(this);
        FillContextMenu(menu);
        menu.exec(m_ui->sgCoeffs->viewport()->mapToGlobal(pos));
    });
    connect(m_cellDelegate, &rz::CoefficientCellDelegate::Typing, this, [this] {
        // Typed text is still only in the editor, not yet in the model, so this flag is what makes
        // Modified() report it.
        m_cellTyped = true;
        aButtVisibleUpdate();
    });
    connect(m_gridModel, &rz::CoefficientGridModel::CellEdited, this, [this] {
        // The typed value has reached the model, so the flag is cleared.
        m_cellTyped = false;
        aButtVisibleUpdate();
    });

    // Must come before anything that can call aButtVisibleUpdate, which dereferences the actions.
    createCommands();
    connect(m_module, &TParamsGenEcr_DM::PendingChanged, this, [this] { aButtVisibleUpdate(); });
    connect(m_ui->pcMain, &QTabWidget::currentChanged, this, [this] { aButtVisibleUpdate(); });
    // The selection model exists only once setModel has been called above.
    connect(m_ui->sgCoeffs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { aButtVisibleUpdate(); });
    m_ui->pcMain->setCurrentWidget(m_ui->tsJournaux);
    m_ui->pcNatures->setCurrentIndex(0);
    // Fills the grid and sets the initial enabled state of every command.
    LoadGridCoeffs();
}

TParamsGenEcr_Frm::~TParamsGenEcr_Frm() = default;

QAction *TParamsGenEcr_Frm::addCommand(const char *name, const QString &caption, const QString &hint)
{
    // The action is parented to the form and added to it, so its shortcut works only while the
    // focus is inside this window (WidgetWithChildrenShortcut), not in other child windows.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromUtf8(name));
    // Without a hint the action's tooltip and status tip stay at Qt's defaults.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TParamsGenEcr_Frm::createCommands()
{
    aOK = addCommand("aOK", QStringLiteral("OK"), QStringLiteral("Valider la saisie"));
    aOK->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    aAnnuler = addCommand("aAnnuler", QStringLiteral("Annuler"), QStringLiteral("Annuler les modifications en cours"));
    aFermer = addCommand("aFermer", QStringLiteral("Fermer"));
    aAide = addCommand("aAide", QStringLiteral("Aide"));
    // Whether help is available is read once, when the window is built.
    aAide->setEnabled(rz::HelpFile::available());
    aRafraichir = addCommand("aRafraichir", QStringLiteral("Rafraichir les données"));
    aRafraichir->setShortcut(QKeySequence(Qt::Key_F5));
    aAddDate = addCommand("aAddDate", QStringLiteral("Ajouter une date de mise en application..."));
    aAddDuration = addCommand("aAddDuration", QStringLiteral("Ajouter une frontière de durée..."));
    aDeleteDate = addCommand("aDeleteDate", QStringLiteral("Supprimer la date de mise en application"));
    aDeleteDuration = addCommand("aDeleteDuration", QStringLiteral("Supprimer la frontière de durée"));
    aListeComptes = addCommand("aListeComptes", QStringLiteral("Liste des comptes..."));
    // The accounts of the accounting exist only in an integrated folder.
    aListeComptes->setVisible(m_globals.KVIntegrated());
    // Both hidden and disabled: eventFilter tests isEnabled and FillContextMenu tests isVisible.
    aListeComptes->setEnabled(m_globals.KVIntegrated());

    const std::pair<QAction *, void (TParamsGenEcr_Frm::*)()> handlers[] = {
        {aOK, &TParamsGenEcr_Frm::aOKExecute},
        {aAnnuler, &TParamsGenEcr_Frm::aAnnulerExecute},
        {aRafraichir, &TParamsGenEcr_Frm::aRafraichirExecute},
        {aAddDate, &TParamsGenEcr_Frm::aAddDateExecute},
        {aAddDuration, &TParamsGenEcr_Frm::aAddDurationExecute},
        {aDeleteDate, &TParamsGenEcr_Frm::aDeleteDateExecute},
        {aDeleteDuration, &TParamsGenEcr_Frm::aDeleteDurationExecute},
        {aListeComptes, &TParamsGenEcr_Frm::aListeComptesExecute},
        {aAide, &TParamsGenEcr_Frm::aHelpExecute},
    };
    for (const auto &[action, handler] : handlers)
        connect(action, &QAction::triggered, this, rz::guarded([this, handler = handler] { (this->*handler)(); }));
    connect(aFermer, &QAction::triggered, this, [this] { Frame()->close(); });

    const std::pair<QPushButton *, QAction *> buttons[] = {{m_ui->bbOK, aOK},
                                                           {m_ui->bbAnnuler, aAnnuler},
                                                           {m_ui->bbFermer, aFermer},
                                                           {m_ui->bbAide, aAide}};
    // Each button mirrors its action: the state is copied now, enabledChanged keeps it in step,
    // and a click triggers the action, so button and shortcut share one path.
    for (const auto &[button, action] : buttons) {
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    }
    // Tool buttons take the text and enabled state of their action directly.
    m_ui->tbAddDate->setDefaultAction(aAddDate);
    m_ui->tbAddDuration->setDefaultAction(aAddDuration);
    m_ui->tbDeleteDate->setDefaultAction(aDeleteDate);
    m_ui->tbDeleteDuration->setDefaultAction(aDeleteDuration);
}

// ---------------------------------------------------------------- state

bool TParamsGenEcr_Frm::Modified() const
{
    // Three sources: a dataset in edit mode, coefficients changed since the grid was loaded, or
    // text typed into an open cell editor.
    return m_module->IsInEditMode() || m_module->Coefficients().Modified() || m_cellTyped;
}

void TParamsGenEcr_Frm::aButtVisibleUpdate()
{
    const bool modified = Modified();
    aOK->setEnabled(modified);
    aAnnuler->setEnabled(modified);
    // "Annuler" and "Fermer" are never visible together.
    m_ui->bbAnnuler->setVisible(modified);
    m_ui->bbFermer->setVisible(!modified);
    // Reading everything again would drop what was typed.
    aRafraichir->setEnabled(!modified && m_module->CanRefreshData());

    const bool coefficients = m_ui->pcMain->currentWidget() == m_ui->tsCoeffs;
    const QModelIndex cell = m_ui->sgCoeffs->currentIndex();
    aAddDate->setEnabled(coefficients);
    aAddDuration->setEnabled(coefficients);
    // Row 0 and the last column cannot be deleted; with four columns only columns 0 to 2 can be.
    // The same rules guard aDeleteDateExecute and aDeleteDurationExecute.
    aDeleteDate->setEnabled(coefficients && cell.isValid() && cell.row() > 0);
    aDeleteDuration->setEnabled(coefficients && cell.isValid() && cell.column() < m_gridModel->columnCount() - 1);
}

void TParamsGenEcr_Frm::LoadGridCoeffs()
{
    m_module->Coefficients().LoadGridCoeffs();
    // Cleared before Reset so that the update below sees the freshly loaded state.
    m_cellTyped = false;
    m_gridModel->Reset();
    aButtVisibleUpdate();
}

void TParamsGenEcr_Frm::SaveGridCoeffs()
{
    // Only writes into the coefficients; nothing reaches the database until the module's
    // ApplyUpdates.
    m_module->Coefficients().SaveGridCoeffs();
    aButtVisibleUpdate();
}

void TParamsGenEcr_Frm::settleGrid()
{
    // Pushes an open editor's text into the model first; the flag is then cleared in every case,
    // and the grid is written only when the coefficients report a change.
    m_ui->sgCoeffs->commitAndCloseEditor();
    m_cellTyped = false;
    if (m_module->Coefficients().Modified())
        SaveGridCoeffs();
}

// ---------------------------------------------------------------- commands

void TParamsGenEcr_Frm::aOKExecute()
{
    // The grid is settled first so its values go out in the same save as the other two pages.
    settleGrid();
    m_module->ApplyUpdates();
    aButtVisibleUpdate();
}

void TParamsGenEcr_Frm::aAnnulerExecute()
{
    m_ui->sgCoeffs->commitAndCloseEditor();
    // The grid is rebuilt only when the cancel went through; otherwise it keeps its cells.
    if (m_module->CancelUpdates())
        LoadGridCoeffs();
}

void TParamsGenEcr_Frm::aRafraichirExecute()
{
    m_module->RefreshData();
    // Cells shown as they were read before would be written back over
    // another user's coefficients by the next save.
    LoadGridCoeffs();
}

void TParamsGenEcr_Frm::aAddDateExecute()
{
    m_ui->sgCoeffs->commitAndCloseEditor();
    rz::DateTime date;
    // A cancelled dialog changes nothing; the editor was committed before the modal dialog opened.
    if (!TCoeffsAddRow_Frm::Execute(this, date))
        return;
    // The grid is rebuilt only when the module accepted the date.
    if (m_module->AddDate(date))
        LoadGridCoeffs();
}

void TParamsGenEcr_Frm::aAddDurationExecute()
{
    m_ui->sgCoeffs->commitAndCloseEditor();
    int months = 0;
    if (!TCoeffsAddCol_Frm::Execute(this, months))
        return;
    if (m_module->AddDuration(months))
        LoadGridCoeffs();
}

void TParamsGenEcr_Frm::aDeleteDateExecute()
{
    const QModelIndex cell = m_ui->sgCoeffs->currentIndex();
    // Repeats the rule of aButtVisibleUpdate, so a trigger in a state that rule refuses does
    // nothing.
    if (!cell.isValid() || cell.row() == 0)
        return;
    m_ui->sgCoeffs->commitAndCloseEditor();
    // The grid row is turned into its application date by the coefficients before the module
    // deletes it.
    m_module->DeleteDate(m_module->Coefficients().rowDate(cell.row()));
    LoadGridCoeffs();
}

void TParamsGenEcr_Frm::aDeleteDurationExecute()
{
    const QModelIndex cell = m_ui->sgCoeffs->currentIndex();
    // Same rule as the enablement: the last column cannot be deleted.
    if (!cell.isValid() || cell.column() >= m_gridModel->columnCount() - 1)
        return;
    m_ui->sgCoeffs->commitAndCloseEditor();
    m_module->DeleteDuration(m_module->Coefficients().columnDuration(cell.column()));
    LoadGridCoeffs();
}

rz::DBLineEdit *TParamsGenEcr_Frm::focusedAccountEdit() const
{
    auto *focused = qobject_cast<rz::DBLineEdit *>(QApplication::focusWidget());
    // Null when the focus is on no widget, or on a line edit that is not one of the account pages'
    // edits.
    return m_accountEdits.contains(focused) ? focused : nullptr;
}

void TParamsGenEcr_Frm::aListeComptesExecute()
{
    rz::DBLineEdit *edit = focusedAccountEdit();
    if (!edit || !m_globals.KVIntegrated())
        return;
    // The help list is modal and lives on the stack; the focused edit is handed to
    // rz::chooseAccount.
    TZEPHHelpList list;
    list.setObjectName(QStringLiteral("HelpListCpts"));
    list.SetSQLConnection(&m_globals.SQLConnection());
    list.SetTitle(QStringLiteral("Liste des comptes"));
    list.SetAppStoragePath(QStringLiteral("HelpListCpts\\"));
    list.SetModalShowing(true);
    rz::setUpAccountHelpList(list);
    rz::chooseAccount(list, *edit);
}

void TParamsGenEcr_Frm::aHelpExecute()
{
    rz::HelpFile::showContext(rz::helpContextOf(m_ui->pcMain->currentWidget()));
}

// ---------------------------------------------------------------- closing, messages, menus

bool TParamsGenEcr_Frm::FormCloseQuery()
{
    // Stays false when the guarded block does not finish, so the window then stays open.
    bool canClose = false;
    rz::runGuarded([&] {
        settleGrid();
        // A save that fails keeps the window open with everything typed.
        canClose = !m_module->IsInEditMode() || m_module->ApplyUpdates();
    });
    // After a failed save the commands still show what is pending.
    aButtVisibleUpdate();
    return canClose;
}

void TParamsGenEcr_Frm::UMOptionsChanged()
{
    // Without options the shortcut stays as it was.
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        aListeComptes->setShortcut(options->HelpDataEntryKey());
}

void TParamsGenEcr_Frm::HandleMessage(rz::WindowMessage &message)
{
    if (message.msg() == rz::UM_LOOKUP_CHANGED)
        m_module->RefreshLookupSources(message.wParam());
    TKVMDIChildForm::HandleMessage(message);
}

bool TParamsGenEcr_Frm::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the account list is enabled, that is, in an integrated folder.
    if (event->type() == QEvent::MouseButtonDblClick && aListeComptes->isEnabled()) {
        if (auto *edit = qobject_cast<rz::DBLineEdit *>(watched); edit && m_accountEdits.contains(edit)) {
            // The focus is set first so that focusedAccountEdit finds this edit; returning true
            // consumes the double click.
            edit->setFocus();
            aListeComptes->trigger();
            return true;
        }
    }
    return TKVMDIChildForm::eventFilter(watched, event);
}

void TParamsGenEcr_Frm::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    FillContextMenu(menu);
    // Used outside the grid; the grid has its own handler through customContextMenuRequested.
    menu.exec(event->globalPos());
}

void TParamsGenEcr_Frm::FillContextMenu(QMenu &menu)
{
    if (m_ui->pcMain->currentWidget() == m_ui->tsCoeffs) {
        const rz::CoefficientGrid &grid = m_module->Coefficients();
        const QModelIndex cell = m_ui->sgCoeffs->currentIndex();
        menu.addAction(aAddDate);
        menu.addAction(aAddDuration);
        // The entry is named after the current row's title (empty without a current cell) and
        // triggers aDeleteDate, so the same guard applies; its enabled state is copied from that
        // action.
        QAction *row = menu.addAction(rz::Format(QStringLiteral("Supprimer la ligne '%s'"),
                                                 {cell.isValid() ? grid.rowTitle(cell.row()) : QString()}),
                                      aDeleteDate, &QAction::trigger);
        row->setObjectName(QStringLiteral("miDeleteRow"));
        row->setEnabled(aDeleteDate->isEnabled());
        QAction *column = menu.addAction(rz::Format(QStringLiteral("Supprimer la colonne '%s'"),
                                                    {cell.isValid() ? grid.columnTitle(cell.column()) : QString()}),
                                         aDeleteDuration, &QAction::trigger);
        column->setObjectName(QStringLiteral("miDeleteColumn"));
        column->setEnabled(aDeleteDuration->isEnabled());
        menu.addSeparator();
    } else if (m_ui->pcMain->currentWidget() == m_ui->tsComptes && aListeComptes->isVisible()) {
        menu.addAction(aListeComptes);
        menu.addSeparator();
    }
    // "Rafraichir" ends the menu on every page.
    menu.addAction(aRafraichir);
}
