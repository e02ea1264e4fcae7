/*
 * Builds the folder transfer wizard: five Designer pages, then a log page whose two batch steps
 * verify and then transfer. The constructor loads the server and user from the settings profile.
 * Leaving the server page opens the server's master database and fills the source and target
 * lists. Picking a folder connects the data module to it. Leaving the folders page checks both
 * names and the folders, then restarts the steps. The journal and account grids edit the data
 * module's mapping datasets, and each page's context commands are enabled only while that page is
 * current.
 */
#include "transfer/forms/TrfBaseFrm.h"

#include "framework/ZEPHUtils.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "framework/lists/AccountHelpList.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/MessageBox.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/LogPanel.h"
#include "shell/AdminDM.h"
#include "shell/GlobalDM.h"
#include "transfer/TrfBaseDM.h"
#include "ui_TrfBaseFoldersPage.h"
#include "ui_TrfBaseGridPage.h"
#include "ui_TrfBaseIntroPage.h"
#include "ui_TrfBaseServerPage.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

/// A page laid out by its Designer form.
template <class Form> class FormPage : public rz::WizardPage
{
public:
    // setupUi creates the form's widgets as children of this page, and ui keeps the pointers that
    // the wizard's accessors dereference.
    explicit FormPage(QWidget *parent = nullptr) : rz::WizardPage(parent) { ui.setupUi(this); }
    Form ui;
};

} // namespace

class TTrfBase_Frm::Pages
{
public:
    // Every page gets the wizard as its Qt parent, so these pointers never own their pages.
    explicit Pages(QWidget *parent)
        : intro(new FormPage<Ui::TrfBaseIntroPage>(parent)), server(new FormPage<Ui::TrfBaseServerPage>(parent)),
          folders(new FormPage<Ui::TrfBaseFoldersPage>(parent)), journals(new FormPage<Ui::TrfBaseGridPage>(parent)),
          accounts(new FormPage<Ui::TrfBaseGridPage>(parent))
    {
    }
    FormPage<Ui::TrfBaseIntroPage> *intro;
    FormPage<Ui::TrfBaseServerPage> *server;
    FormPage<Ui::TrfBaseFoldersPage> *folders;
    FormPage<Ui::TrfBaseGridPage> *journals;
    FormPage<Ui::TrfBaseGridPage> *accounts;
};

TTrfBase_Frm::TTrfBase_Frm(rz::SettingsStore *settings, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Transférer un dossier indépendant dans un dossier Kestrova"), 3110000,
                       QStringLiteral("Divavuzoduduviz : Cration d'un dossier"), QStringLiteral("TrfBase_Frm\\"), false,
                       true, true, true},
                      parent),
      m_dm(std::make_unique<TTrfBase_DM>()), m_settings(settings)
{
    m_global = std::make_unique<TGlobalDataModule>();
    m_pages = std::make_unique<Pages>(this);
    // Pages are added in the order of the Page enum, so their ids match PageIntro to PageComptes;
    // the log page comes after PageComptes.
    addPage(m_pages->intro);
    addPage(m_pages->server);
    addPage(m_pages->folders);
    addPage(m_pages->journals);
    addPage(m_pages->accounts);
    addLogPage();
    // Step 0 is the verification and step 1 the transfer, matching the index that process() tests.
    setSteps(rz::BatchSteps({{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Tranférer"), {}}},
                            QStringLiteral("Fermer"), rz::BatchSteps::Mode::Retry));
    m_pages->journals->ui.lTitle->setText(QStringLiteral("Correspondances journaux"));
    m_pages->accounts->ui.lTitle->setText(QStringLiteral(
        "Correspondances comptes (seuls sont présentés les comptes n'ayant pas de correspondance en comptabilité)"));
    logPage().setTitleText(QStringLiteral("Vérification et transfert du dossier"));
    // m_dm is created in the initializer list, so its datasets already exist when the grids are
    // bound to them.
    m_pages->journals->ui.grid->setDataSet(&m_dm->jvmEquiJournaux);
    m_pages->accounts->ui.grid->setDataSet(&m_dm->jvmEquiComptes);
    for (rz::DBGrid *grid : {&journalsGrid(), &accountsGrid()}) {
        grid->horizontalHeader()->setStretchLastSection(true);
        // F2 and F3 open the accounting's lists, not the cell's editor.
        grid->setEditTriggers(grid->editTriggers() & ~QAbstractItemView::EditKeyPressed);
    }

    // The server and the user of Riza's connection profile; never a password.
    rz::Connection &server = m_global->SQLConnection();
    // With no settings store nothing is read, and the fields show whatever the connection already
    // holds.
    if (m_settings) {
        m_global->ReadServerSettings(*m_settings);
        // The local profile is attached to the shared connection only to read its options into it,
        // and is detached before it goes out of scope.
        TZEPHCustomDbxConnect profile;
        profile.SetSQLConnection(&server);
        profile.SetAppStorage(m_settings);
        profile.ReadOptions();
        profile.SetSQLConnection(nullptr);
    }
    serverName().setText(server.hostName());
    userName().setText(server.userName());
    password().clear();
    // Varnop never makes the first administrator of a data directory: that
    // is Riza's to do.
    rz::ServerAdmin::installLoginCheck(server, [](const QString &) { return false; });

    // Each text change in either list connects the data module to the newly chosen folder;
    // FillDossLists blocks these signals while it refills the lists.
    connect(&sourceList(), &QComboBox::currentTextChanged, this, rz::guarded([this] { ConnectSource(); }));
    connect(&targetList(), &QComboBox::currentTextChanged, this, rz::guarded([this] { ConnectTarget(); }));
    // On every page change, updateCommands enables only the current page's context commands.
    connect(this, &QWizard::currentIdChanged, this, [this] { updateCommands(); });
    addContextCommands();
}

TTrfBase_Frm::~TTrfBase_Frm() = default;

rz::Connection &TTrfBase_Frm::serverConnection()
{
    return m_global->SQLConnection();
}

QLineEdit &TTrfBase_Frm::serverName() const
{
    return *m_pages->server->ui.edServerName;
}
QLineEdit &TTrfBase_Frm::userName() const
{
    return *m_pages->server->ui.edUserName;
}
QLineEdit &TTrfBase_Frm::password() const
{
    return *m_pages->server->ui.edPassword;
}
QComboBox &TTrfBase_Frm::sourceList() const
{
    return *m_pages->folders->ui.cbSource;
}
QComboBox &TTrfBase_Frm::targetList() const
{
    return *m_pages->folders->ui.cbTarget;
}
QLabel &TTrfBase_Frm::targetWarning() const
{
    return *m_pages->folders->ui.lbWarning;
}
rz::DBGrid &TTrfBase_Frm::journalsGrid() const
{
    return *m_pages->journals->ui.grid;
}
rz::DBGrid &TTrfBase_Frm::accountsGrid() const
{
    return *m_pages->accounts->ui.grid;
}

// Closes first so that each pass forward from the server page reconnects with the fields as they
// are now; any exception is caught by JvWizardSelectNextPage.
void TTrfBase_Frm::ConnectServer()
{
    rz::Connection &server = m_global->SQLConnection();
    server.close();
    server.setHostName(serverName().text());
    server.setDatabaseName(rz::Connection::MasterDatabase);
    server.setUserName(userName().text());
    server.setPassword(password().text());
    server.open();
}

void TTrfBase_Frm::FillDossLists()
{
    // A new admin module replaces the previous one on each pass, so the lists always come from the
    // current server.
    m_admin =
        std::make_unique<TAdmin_DM>(m_global->SQLConnection(), rz::ScriptsTree(), rz::TablesListErrors::Propagate);
    // One look into each database for both lists.
    QStringList sources;
    QStringList targets;
    // Databases of kind tbIMM become sources and every other kind returned (here tbKVandIMM)
    // becomes a target.
    for (const auto &[name, kind] : m_admin->GetTypedDataBases({tbIMM, tbKVandIMM}))
        (kind == tbIMM ? sources : targets).append(name);
    // The blockers stop the clearing and refilling from calling ConnectSource or ConnectTarget;
    // they are released at the end of the method.
    const QSignalBlocker blockSource(&sourceList());
    const QSignalBlocker blockTarget(&targetList());
    sourceList().clear();
    sourceList().addItems(sources);
    // Index -1 leaves both lists with no choice, so the user must pick each folder explicitly.
    sourceList().setCurrentIndex(-1);
    targetList().clear();
    targetList().addItems(targets);
    targetList().setCurrentIndex(-1);
    targetWarning().clear();
    targetWarning().hide();
}

void TTrfBase_Frm::ConnectSource()
{
    // An empty or blank name, such as the one left by FillDossLists, connects nothing.
    const QString folder = sourceList().currentText().trimmed();
    if (folder.isEmpty())
        return;
    m_dm->ConnectSource(m_global->SQLConnection(), folder);
}

void TTrfBase_Frm::ConnectTarget()
{
    const QString folder = targetList().currentText().trimmed();
    // The warning is cleared before the empty check, so clearing the choice also removes a stale
    // warning.
    targetWarning().clear();
    targetWarning().hide();
    if (folder.isEmpty())
        return;
    m_dm->ConnectTarget(m_global->SQLConnection(), folder);
    const QString warning = m_dm->TargetWarning(folder);
    targetWarning().setText(warning);
    // The label is shown only when the data module returns a non-empty warning.
    targetWarning().setVisible(!warning.isEmpty());
}

void TTrfBase_Frm::CheckDossNames()
{
    // Both messages are collected so that one exception reports every missing name; when both are
    // blank, the text has two lines joined by a newline.
    QString text;
    if (sourceList().currentText().trimmed().isEmpty())
        text = QStringLiteral("Le nom de la base source n'a pas été précisé.");
    if (targetList().currentText().trimmed().isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += QStringLiteral("Le nom de la base cible n'a pas été précisé.");
    }
    if (!text.isEmpty())
        throw ETrfBase_Frm(text);
}

// Returns the requested page, or -1 when a check or connection throws, after the error has been
// handled.
int TTrfBase_Frm::JvWizardSelectNextPage(int from, int to)
{
    try {
        if (from == PageServer) {
            ConnectServer();
            FillDossLists();
        } else if (from == PageFolders) {
            CheckDossNames();
            m_dm->CheckFolders();
            // The steps restart only after every check passes, so a new folder choice always needs
            // a fresh verification.
            restartSteps();
        }
    } catch (...) {
        rz::handleException(std::current_exception());
        return -1;
    }
    return to;
}

void TTrfBase_Frm::initializePage(int id)
{
    // The base class runs first. A rebuild error is reported, but the page is still shown and its
    // columns are still resized.
    rz::BatchWizard::initializePage(id);
    try {
        // The mapping is rebuilt only when the data module's flag asks for it; otherwise the grid
        // keeps its current rows.
        if (id == PageJournaux && m_dm->FbRebuildJournaux)
            m_dm->BuildEquiJournaux();
        else if (id == PageComptes && m_dm->FbRebuildComptes)
            m_dm->BuildEquiComptes();
    } catch (...) {
        rz::handleException(std::current_exception());
    }
    if (id == PageJournaux)
        journalsGrid().resizeColumnsToContents();
    else if (id == PageComptes)
        accountsGrid().resizeColumnsToContents();
}

void TTrfBase_Frm::process()
{
    rz::LogPanel &log = logPage().logPanel();
    // Step 0 clears the log and marks the step failed when verification returns false. Step 1
    // appends the transfer to that same log.
    if (steps()->current() == 0) {
        log.clearLog();
        if (!m_dm->CheckEquivalences(&log))
            steps()->failed();
        return;
    }
    m_dm->RunTransfer(&log);
}

// While a step runs, Cancel only asks the data module to stop instead of closing the window.
void TTrfBase_Frm::JvWizardCancelButtonClick()
{
    // A running step hears the request between two tables.
    if (steps()->busy())
        m_dm->requestStop();
    else
        rz::BatchWizard::JvWizardCancelButtonClick();
}

// Closing the window or pressing Escape follows the same rule, so the window cannot close in the
// middle of a step.
void TTrfBase_Frm::reject()
{
    if (steps()->busy())
        m_dm->requestStop();
    else
        rz::BatchWizard::reject();
}

void TTrfBase_Frm::addContextCommands()
{
    // WindowShortcut makes F2 and F3 work from any widget in the window, and addAction together
    // with ActionsContextMenu puts every command in the right-click menu.
    auto command = [this](const QString &text, QKeySequence key, std::function<void()> run) {
        auto *action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, rz::guarded(std::move(run)));
        addAction(action);
        return action;
    };
    m_journalCommands = {
        command(QStringLiteral("Liste des journaux de KV..."), QKeySequence(Qt::Key_F2),
                [this] { chooseTarget(true); }),
        command(QStringLiteral("Sauvegarder les correspondances journaux..."), {}, [this] { saveOrLoad(true, true); }),
        command(QStringLiteral("Recharger les correspondances journaux..."), {}, [this] { saveOrLoad(true, false); }),
    };
    m_accountCommands = {
        command(QStringLiteral("Liste des comptes de KV..."), QKeySequence(Qt::Key_F3),
                [this] { chooseTarget(false); }),
        command(QStringLiteral("Sauvegarder les correspondances comptes..."), {}, [this] { saveOrLoad(false, true); }),
        command(QStringLiteral("Recharger les correspondances comptes..."), {}, [this] { saveOrLoad(false, false); }),
    };
    m_printCommand = command(QStringLiteral("Imprimer le rapport"), {},
                             [this] { logPage().logPanel().printLogWithDialog(identity().printJobName); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    updateCommands();
}

// Visibility and enabled state are set together, because Qt does not fire the shortcut of a
// disabled action; F2 therefore works only on the journals page and F3 only on the accounts page.
void TTrfBase_Frm::updateCommands()
{
    for (QAction *a : std::as_const(m_journalCommands)) {
        a->setVisible(currentId() == PageJournaux);
        a->setEnabled(currentId() == PageJournaux);
    }
    for (QAction *a : std::as_const(m_accountCommands)) {
        a->setVisible(currentId() == PageComptes);
        a->setEnabled(currentId() == PageComptes);
    }
    // The check is needed because the page-change connection exists before addContextCommands has
    // created the print command.
    if (m_printCommand) {
        m_printCommand->setVisible(currentId() == logPageId());
        m_printCommand->setEnabled(currentId() == logPageId());
    }
}

void TTrfBase_Frm::chooseTarget(bool journals)
{
    rz::DBGrid &grid = journals ? journalsGrid() : accountsGrid();
    // The open editor is committed first, so the choice lands on a saved row; an inactive or empty
    // dataset ends the method.
    grid.commitAndCloseEditor();
    rz::DataSet &rows = journals ? m_dm->jvmEquiJournaux : m_dm->jvmEquiComptes;
    if (!rows.isActive() || rows.isEmpty())
        return;
    std::unique_ptr<TZEPHCustomList> &list = journals ? m_journalList : m_accountList;
    // Each kind of list is built once and then reused, but its connection is set again on every
    // call because the target folder may have changed.
    if (!list) {
        auto help = std::make_unique<TZEPHHelpList>();
        help->SetModalShowing(true);
        if (journals) {
            help->SetCommandText(QStringLiteral("SELECT Code, Intitulé FROM IMV_Journaux"));
            help->SetResultDataFieldName(QStringLiteral("Code"));
            help->SetTitle(QStringLiteral("Choisir un journal"));
            help->SetAppStoragePath(QStringLiteral("HelpListJournaux\\"));
        } else {
            rz::setUpAccountHelpList(*help);
            help->SetTitle(QStringLiteral("Choisir un compte"));
            help->SetAppStoragePath(QStringLiteral("HelpListCpts\\"));
        }
        help->SetAppStorage(m_settings);
        list = std::move(help);
    }
    list->SetSQLConnection(&m_dm->SQLCxTarget());
    if (journals)
        rz::chooseIntoRow(*list, rows, QStringLiteral("CodeJournTarget"), QStringLiteral("CodeJournSource"));
    else
        rz::chooseIntoRow(*list, rows, QStringLiteral("CodeCptTarget"), QStringLiteral("CodeCptSource"));
}

void TTrfBase_Frm::saveOrLoad(bool journals, bool save)
{
    rz::DBGrid &grid = journals ? journalsGrid() : accountsGrid();
    // Committing the editor ensures a save includes the cell being edited.
    grid.commitAndCloseEditor();
    QString fileName;
    if (save) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Textes (*.txt)"), QStringLiteral("Tous (*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        // A cancelled dialog, or one with no selected file, saves nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        fileName = dialog.selectedFiles().constFirst();
        journals ? m_dm->SaveEquiJournaux(fileName) : m_dm->SaveEquiComptes(fileName);
        return;
    }
    // Loading accepts .txt or .csv files; an empty name means the dialog was cancelled.
    fileName = QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Text (*.txt);;CSV (*.csv)"));
    if (fileName.isEmpty())
        return;
    journals ? m_dm->LoadEquiJournaux(fileName) : m_dm->LoadEquiComptes(fileName);
}
