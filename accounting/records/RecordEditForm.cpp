/*
 * A generic record editing window: a grid bound to the module's main dataset, a group box for the
 * concrete window's edits, and a row of buttons driven by dataset actions. createActions binds
 * each action to that dataset, and createButtons builds buttons from the actions and stacks pairs
 * of them in shared cells. aButtVisibleUpdate runs on every state change and reset of the dataset
 * and decides which button of each pair shows. Closing runs the module's save, and the grid's
 * column layout is stored and restored with the window's placement.
 */
#include "accounting/records/RecordEditForm.h"

#include "accounting/records/RecordEditModule.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/GridColumnsLayout.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace rz {

namespace {

// A suffix of the placement path: a path "X\" gives the key "X\Colonnes".
const QString ColumnsValue = QStringLiteral("Colonnes");

} // namespace

RecordEditForm::RecordEditForm(RecordEditModule *module, QWidget *parent)
    : TKVMDIChildForm(parent), m_module(module), m_grid(new DBGrid(this)),
      m_dataBox(new QGroupBox(QStringLiteral("Données "), this)), m_buttons(new QGridLayout)
{
    // From here the window owns the module.
    m_module->setParent(this);
    DataSet &ds = m_module->cldsMain();

    m_grid->setObjectName(QStringLiteral("dbgMain"));
    m_grid->setDataSet(&ds);
    m_grid->setAlternatingRowColors(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_dataBox->setObjectName(QStringLiteral("gbDonnees"));

    // Actions first: createButtons wraps them, and the context menu below lists them.
    createActions();
    createButtons();

    // The layout installs itself on the window; the grid's stretch of 1 takes the extra height
    // while the data box keeps its own size.
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_grid, 1);
    box->addWidget(m_dataBox, 0);
    box->addLayout(m_buttons);

    // The context menu of the grid: the record commands.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // With ActionsContextMenu the grid's actions are its context menu; the separator is an action
    // with the separator flag.
    m_grid->addActions({m_append, m_edit, m_delete, separator, m_refresh});
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    // stateChanged covers entering and leaving edit or insert; dataReset covers a reload of the
    // rows.
    connect(&ds, &DataSet::stateChanged, this, [this] { aButtVisibleUpdate(); });
    connect(&ds, &DataSet::dataReset, this, [this] { aButtVisibleUpdate(); });
    // The shortcuts of the window win over the edits' own keys (Ctrl+A ...).
    new WindowShortcutsFirst(this);
    aButtVisibleUpdate();
}

RecordEditForm::~RecordEditForm() = default;

void RecordEditForm::createActions()
{
    DataSet *ds = &m_module->cldsMain();
    m_append = new TZEPHDataSetAppend(this);
    m_append->setObjectName(QStringLiteral("aAjouter"));
    setUpWindowCommand(m_append, this, QStringLiteral("Ajouter"), {}, QKeySequence(Qt::CTRL | Qt::Key_A));
    m_append->setDataSet(ds);

    m_edit = new TZEPHDataSetEdit(this);
    m_edit->setObjectName(QStringLiteral("aModifier"));
    setUpWindowCommand(m_edit, this, QStringLiteral("Modifier"), QStringLiteral("Modifier la fiche courante"),
                       QKeySequence(Qt::CTRL | Qt::Key_M));
    m_edit->setDataSet(ds);

    m_delete = new TZEPHDataSetDelete(this);
    m_delete->setObjectName(QStringLiteral("aSupprimer"));
    setUpWindowCommand(m_delete, this, QStringLiteral("Supprimer"), QStringLiteral("Supprimer la fiche courante"),
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    m_delete->setDataSet(ds);

    m_refresh = new TZEPHDataSetRefresh(this);
    m_refresh->setObjectName(QStringLiteral("aRafraichir"));
    setUpWindowCommand(m_refresh, this, QStringLiteral("Rafraichir les données"), {}, QKeySequence(Qt::Key_F5));
    m_refresh->setDataSet(ds);

    m_apply = new TZEPHClientDataSetSetApply(this);
    m_apply->setObjectName(QStringLiteral("aOK"));
    setUpWindowCommand(m_apply, this, QStringLiteral("OK"), QStringLiteral("Valider la saisie"),
                       QKeySequence(Qt::CTRL | Qt::Key_E));
    // OK runs the module's ApplyUpdates; the dataset handed to the callback is unused.
    m_apply->onExecute = [this](DataSet &) { m_module->ApplyUpdates(); };
    m_apply->setDataSet(ds);

    m_revert = new TZEPHClientDataSetRevert(this);
    m_revert->setObjectName(QStringLiteral("aAnnuler"));
    setUpWindowCommand(m_revert, this, QStringLiteral("Annuler"), QStringLiteral("Annuler les modifications en cours"),
                       {});
    m_revert->setDataSet(ds);

    m_close = new QAction(this);
    m_close->setObjectName(QStringLiteral("aFermer"));
    setUpWindowCommand(m_close, this, QStringLiteral("Fermer"), {}, {});
    connect(m_close, &QAction::triggered, this, [this] { Frame()->close(); });

    m_help = new QAction(this);
    m_help->setObjectName(QStringLiteral("aAide"));
    setUpWindowCommand(m_help, this, QStringLiteral("Aide"), {}, {});
    connect(m_help, &QAction::triggered, this, [this] { runGuarded([this] { aHelpExecute(); }); });
    // The program installs its help once started: looked at whenever idle.
    m_help->setEnabled(HelpFile::available());
    // Without an event dispatcher the help stays as set above. aboutToBlock fires each time the
    // loop goes idle, and the connection's context is m_help, so it ends with the action.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_help,
                [help = m_help] { help->setEnabled(HelpFile::available()); });
}

void RecordEditForm::createButtons()
{
    m_newButton = commandButton(m_append, QStringLiteral("Nouveau"), QStringLiteral("bbNouveau"));
    m_deleteButton = commandButton(m_delete, QStringLiteral("Supprimer"), QStringLiteral("bbSupprimer"));
    m_okButton = commandButton(m_apply, QStringLiteral("OK"), QStringLiteral("bbOK"));
    m_cancelButton = commandButton(m_revert, QStringLiteral("Annuler"), QStringLiteral("bbAnnuler"));
    m_closeButton = commandButton(m_close, QStringLiteral("Fermer"), QStringLiteral("bbFermer"));
    m_helpButton = commandButton(m_help, QStringLiteral("Aide"), QStringLiteral("bbAide"));

    // OK over "Nouveau" and "Annuler" over "Supprimer": the same places.
    m_buttons->addWidget(m_newButton, 0, 0);
    // Two buttons share a cell; aButtVisibleUpdate keeps only one of each pair visible.
    m_buttons->addWidget(m_okButton, 0, 0);
    m_buttons->addWidget(m_deleteButton, 0, 1);
    m_buttons->addWidget(m_cancelButton, 0, 1);
    // The stretch in column 2 pushes "Fermer" and "Aide" to the right.
    m_buttons->setColumnStretch(2, 1);
    m_buttons->addWidget(m_closeButton, 0, 3);
    m_buttons->addWidget(m_helpButton, 0, 4);
}

QPushButton *RecordEditForm::commandButton(QAction *action, const QString &caption, const QString &name)
{
    return rz::commandButton(action, caption, name, this);
}

void RecordEditForm::setFirstEdit(QWidget *edit)
{
    // Both "Ajouter" and "Modifier" focus this edit.
    m_append->SetFocusToControl(edit);
    m_edit->SetFocusToControl(edit);
}

QAction *RecordEditForm::appendAction() const
{
    return m_append;
}
QAction *RecordEditForm::editAction() const
{
    return m_edit;
}
QAction *RecordEditForm::deleteAction() const
{
    return m_delete;
}
QAction *RecordEditForm::refreshAction() const
{
    return m_refresh;
}
QAction *RecordEditForm::applyAction() const
{
    return m_apply;
}
QAction *RecordEditForm::revertAction() const
{
    return m_revert;
}

void RecordEditForm::aButtVisibleUpdate()
{
    const DataSetState state = m_module->cldsMain().state();
    // Any state other than edit or insert counts as browsing and shows "Nouveau" and "Supprimer".
    const bool editing = state == DataSetState::Edit || state == DataSetState::Insert;
    m_newButton->setVisible(!editing);
    m_deleteButton->setVisible(!editing);
    m_okButton->setVisible(editing);
    m_cancelButton->setVisible(editing);
}

bool RecordEditForm::FormCloseQuery()
{
    bool saved = false;
    // Stays false when the guarded block does not finish, so the window stays open.
    runGuarded([&] { saved = m_module->ApplyUpdates(); });
    return saved;
}

void RecordEditForm::aHelpExecute()
{
    // The context of the window itself, not of a page.
    HelpFile::showContext(helpContextOf(this));
}

void RecordEditForm::SavePlacementValues(SettingsStore &store, const QString &path)
{
    store.writeStringList(path + ColumnsValue, gridColumnsLayout(*m_grid));
}

void RecordEditForm::RestorePlacementValues(SettingsStore &store, const QString &path)
{
    // When nothing is stored, the grid keeps its default columns.
    if (store.exists(path + ColumnsValue))
        applyGridColumnsLayout(*m_grid, store.readStringList(path + ColumnsValue));
}

} // namespace rz
