#include "shell/forms/Main.h"

#include "framework/ZEPHUtils.h"
#include "framework/connect/KVDbxConnect.h"
#include "framework/connect/KVPwd2SQLdb.h"
#include "framework/connect/PasswordConfirmDialog.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHBroadcast.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SystemMemory.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ServerAdmin.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/HelpPages.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/AdminDM.h"
#include "shell/ConnectionCheck.h"
#include "shell/FolderCheck.h"
#include "shell/GlobalDM.h"
#include "shell/MainCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/forms/AboutFrm.h"
#include "shell/forms/AttachDBFrm.h"
#include "shell/forms/CreateDataBaseFrm.h"
#include "shell/forms/DetachDBFrm.h"
#include "shell/forms/DialogFolderUpgrader.h"
#include "shell/forms/DropDBFrm.h"
#include "shell/forms/OPRAppOptDialogFrm.h"
#include "shell/forms/RestoreDBFrm.h"
#include "shell/forms/SaveDBFrm.h"
#include "shell/forms/UsersFrm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include <optional>

namespace {

const QString PlacementPath = QStringLiteral("Main");
const QString RibbonFoldedValue = QStringLiteral("Main\\RibbonFolded");
// The key of the program's settings under which the system's own keys stand:
// the store's top.
const QString RegistryRoot;
constexpr int StatusPanelWidth = 120; // pixels

/// The standard picture that the command table names ("SP_DialogOpenButton").
std::optional<QStyle::StandardPixmap> standardPixmap(const QString &name)
{
    bool known = false;
    const int value = QMetaEnum::fromType<QStyle::StandardPixmap>().keyToValue(name.toLatin1().constData(), &known);
    if (name.isEmpty() || !known)
        return std::nullopt;
    return static_cast<QStyle::StandardPixmap>(value);
}

} // namespace

TMainFrm::TMainFrm(rz::SettingsStore &settings, QWidget *parent) : QMainWindow(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("MainFrm"));
    FormCreate();
}

TMainFrm::~TMainFrm()
{
    if (m_helpWindow)
        delete m_helpWindow;
    rz::HelpFile::install({});
    if (m_options)
        m_options->SetAppStorage(nullptr);
    if (m_connect) {
        m_connect->SetSQLConnection(nullptr);
        m_connect->SetAppStorage(nullptr);
    }
    // The folder closes while every window stands: its last saves read them
    // (the reports manager's style sheet), and the report data goes with it.
    // Then the child objects (list and card windows, the reports manager),
    // which hold statements on the connection and the modules this window
    // owns, go before those, not after them in the base destructor. The
    // window's own layout stays for the base class to free.
    if (m_globalData && m_globalData->SQLConnection().isConnected()) {
        if (m_reportHooks.folderClosing)
            m_reportHooks.folderClosing();
        m_globalData->CloseAtExit();
    }
    const QObjectList owned = children();
    for (const QPointer<QObject> &child : QList<QPointer<QObject>>(owned.cbegin(), owned.cend())) {
        if (child && child != layout())
            delete child.data();
    }
    if (rz::FormRegistry::instance().mainForm() == this)
        rz::FormRegistry::instance().setMainForm(nullptr);
    if (m_globalData)
        m_globalData->SetUpgrader(nullptr);
    rz::setAdmin_DM(nullptr);
    rz::setGlobalDataModule(nullptr);
    if (MainFrm() == this)
        rz::setMainFrm(nullptr);
}

// ---- creation ----

void TMainFrm::FormCreate()
{
    rz::setMainFrm(this);
    resize(1100, 720);

    // 1. The help pages beside the program.
    const rz::HelpPages help(rz::HelpPages::folderBeside(QCoreApplication::applicationFilePath()));
    FsHelpFileName = help.available() ? help.path(rz::HelpPages::ContentsPage) : QString();
    if (HelpAvailable())
        rz::HelpFile::install([this](int context) { EnsureHelpWindow().showContext(context); });
    else
        rz::HelpFile::install({});

    // 2. The two global data modules.
    m_globalData = std::make_unique<TGlobalDataModule>();
    rz::setGlobalDataModule(m_globalData.get());
    m_globalData->SetSettingsStore(&m_settings);
    m_globalData->SetRegistryRoot(RegistryRoot);
    // The administrators' names and the catalogue come from the profile; the
    // server administration checks every login (and, on a new data
    // directory, creates its first administrator once the user typed its
    // password a second time).
    m_globalData->ReadServerSettings(m_settings);
    m_globalData->InstallLoginCheck(rz::PasswordConfirmDialog::Confirm);
    // The windows hear of changed reference tables once the change is committed.
    m_globalData->SetMessageHook(
        [](quint16 msg, qint32 wParam, qint32 lParam) { fnBroadcastMessageAfterCommit(msg, wParam, lParam); });
    m_globalData->SetTransactionHooks({[] { rz::DeferredBroadcasts::instance().transactionStarted(); },
                                       [] { rz::DeferredBroadcasts::instance().transactionCommitted(); },
                                       [] { rz::DeferredBroadcasts::instance().transactionRolledBack(); }});
    m_admin = std::make_unique<TAdmin_DM>(m_globalData->SQLConnection());
    m_admin->SetSettingsStore(&m_settings);
    rz::setAdmin_DM(m_admin.get());
    // An older folder is brought up to date through the upgrade dialog as it
    // is connected.
    m_upgrader = std::make_unique<rz::DialogFolderUpgrader>(*m_globalData, *m_admin, this);
    m_globalData->SetUpgrader(m_upgrader.get());

    // 3. The program's version; the connection starts closed and empty.
    m_globalData->CheckAppVersion();
    m_globalData->InitSQLConnectionParams();
    // Settings that no program wrote yet are this version's from now on: the
    // options written when the window closes are never taken for an older
    // program's at a later connection.
    m_admin->StampNewSettings(m_globalData->AppVersion(), RegistryRoot);

    m_desk = new rz::DeskArea(this);
    m_desk->setObjectName(QStringLiteral("Desk"));
    setCentralWidget(m_desk);
    rz::FormRegistry::instance().setMainForm(this);

    m_options = new TKVApplicationOptions(this);
    m_options->SetAppStorage(&m_settings);
    m_options->SetHelpDataEntryShortCut(113);
    m_options->SetErrorFullDisplay(true);
    m_options->SetDialogCaption(QStringLiteral("Préférences"));
    m_options->SetOnCustomizeDialogCreate([this](QObject *) {
        // The preferences of the asset program, opened on the page asked for.
        auto dialog = std::make_unique<TOPRAppOptDialog_Frm>(*m_globalData, this);
        dialog->ActivatePage(m_preferencesPage);
        m_preferencesPage = 0;
        return rz::SuppliedDialog::given(std::move(dialog));
    });

    m_connect = new TKVDbxConnect(this);
    m_connect->SetSQLConnection(&m_globalData->SQLConnection());
    m_connect->SetAppStorage(&m_settings);
    m_connectionCheck =
        std::make_unique<rz::ConnectionCheck>(*m_globalData, [this] { return m_connect->OnlyDataBasesAdmin(); });
    InstallConnectHandlers();

    m_commands.setCloseChildren([] { return CloseAllOwnedForms(); });
    RegisterOwnCommands();
    // "Créer" runs the folder creation wizard.
    SetFolderCreation([this](QWidget *owner) {
        return TCreateDataBase_Frm::CreateFolder(*m_admin, m_globalData->ISSQLServerDistant(),
                                                 m_globalData->SQLServerMachineName(), owner);
    });
    CreateLists();
    BuildRibbon();
    BuildStatusBar();

    // 4. The asset mode to begin with.
    FbAdminMenuMode = false;
    ApplyMenuMode();

    // 5. and 6. The connection profile and the options.
    m_connect->ReadOptions();
    m_connect->SetDialogCaption(rz::MainCommandStates::Title);
    m_options->ReadOptions();

    // 7. The first page.
    m_ribbon->setCurrentPage(m_ribbon->pages().value(0));
    setWindowTitle(rz::MainCommandStates::Title);
}

void TMainFrm::InstallConnectHandlers()
{
    m_connect->SetOnSetUserName([this](const QString &s) { return m_globalData->AddBaseNameToUser(s); });
    m_connect->SetOnGetUserName([this](const QString &s) { return m_globalData->ProfileUserName(s); });
    m_connect->SetOnSetPassWord([this](const QString &s) {
        // The typed password is kept for the dialog; the connection gets the
        // SQL password of the user.
        FlastUsedPwd = s;
        const QString user = m_connect->UserName();
        try {
            TKVPwd2SQLdb converter(m_settings);
            converter.SetAdminUser(m_globalData->ISAdminUser(user));
            return converter.ConvertPwdForUSer(user, s);
        } catch (const EKVPwd2SQLdb &) {
            if (!m_globalData->ISAdminUser(user))
                rz::showMessage(rz::MessageIcon::Warning,
                                QStringLiteral("Problème à l'instanciation de la DLL d'autentification!"));
        }
        return s;
    });
    m_connect->SetOnGetPassWord([this](const QString &) { return FlastUsedPwd; });
    m_connect->SetOnCheckConnexion([this](QObject *, bool &ok) { KVDbxConnectCheckConnexion(ok); });
}

void TMainFrm::KVDbxConnectCheckConnexion(bool &bConnexionOK)
{
    m_connectionCheck->Check(bConnexionOK);
}

void TMainFrm::CreateLists()
{
    const auto create = [this](const char *name, const char *commandText, const char *title, const char *level0,
                               const char *idField, const char *path, const QString &card) {
        auto *list = new TZEPHFullList(this);
        list->setObjectName(QString::fromUtf8(name));
        list->SetCommandText(QString::fromUtf8(commandText));
        list->SetTitle(QString::fromUtf8(title));
        list->SetTreeLevel0(QString::fromUtf8(level0));
        list->SetIdFieldName(QString::fromUtf8(idField));
        list->SetAppStoragePath(QString::fromUtf8(path));
        list->SetAppStorage(&m_settings);
        list->SetSQLConnection(&m_globalData->SQLConnection());
        list->SetProfilTableName(QStringLiteral("IM_SysProfilsList"));
        list->SetRefreshInterval(200);
        list->SetMaxRecordToScan(0);
        list->SetShowRTFOnReport(true);
        list->SetErrorFullDisplay(false);
        list->OnTargetShowFrm = [this, card](TZEPHFullList *, int iID, int iAction) { OpenRecord(card, iID, iAction); };
        list->OnConfigReport = [this](TZEPHFullList *sender, rz::report::Report *report) {
            if (m_reportHooks.configListReport)
                m_reportHooks.configListReport(sender, report);
        };
        // The grouping columns take the folder's captions.
        list->OnInventoryField = [this](TZEPHCustomList *, rz::Field &aField) {
            m_globalData->checkDisplayLabelForRegrp(aField);
        };
        return list;
    };
    m_listVazor = create("ZEPHListVazor", "SELECT * FROM IMV_ReportBiens", "Liste des immobilisations",
                         "Divavuzoduduviz", "Id_Bien", "ListeImmobilisations", QStringLiteral("aFicheRiza"));
    m_listCreditsBails =
        create("ZEPHListCreditsBails", "SELECT * FROM IMV_ReportCreditsBails", "Liste des crédits-bails",
               "Crédits-bails", "Id_CreditBail", "ListeCreditsBails", QStringLiteral("aFicheCredBail"));
}

void TMainFrm::OpenRecord(const QString &cardCommand, int iID, int iAction)
{
    if (m_commands.openRecord(cardCommand, this, iID, iAction))
        return;
    const QAction *action = m_actions.value(cardCommand);
    fnNotImplemented(action ? rz::plainCaption(action->text()) : cardCommand);
}

void TMainFrm::ExecuteList(TZEPHFullList &list)
{
    list.SetDisplayNumFormat(m_globalData->MtMaskFormat());
    list.SetErrorFullDisplay(m_options->ErrorFullDisplay());
    list.SetEtablishment(m_globalData->BaseName());
    list.SetUserName(m_globalData->UserName());
    // The list's name is bound by the filter dialog; the folder's kind is the
    // program's own flag.
    list.SetHelpListQuery(QStringLiteral("SELECT * FROM IM_SysFullListHLists WHERE ListName = :ListName "
                                         "AND Integrated IN (0, %1) ORDER BY Id_FullListHList")
                              .arg(m_globalData->KVIntegrated() ? 1 : 0));
    list.Execute();
}

void TMainFrm::aListesRizaExecute()
{
    ExecuteList(*m_listVazor);
}

void TMainFrm::aListesCredBailExecute()
{
    ExecuteList(*m_listCreditsBails);
}

void TMainFrm::BuildRibbon()
{
    m_ribbon = new rz::Ribbon(this);
    setMenuWidget(m_ribbon);

    for (const rz::MainPageInfo &info : rz::MainCommands::pages()) {
        rz::RibbonPage *page = m_ribbon->addPage(info.caption, info.tag);
        page->setObjectName(info.id);
        m_pages.insert(info.id, page);
    }

    for (const rz::MainCommandInfo &info : rz::MainCommands::commands()) {
        auto *action = new QAction(info.caption, this);
        action->setObjectName(info.id);
        rz::setActionHint(action, info.hint);
        if (!info.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(info.shortcut, QKeySequence::PortableText));
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        if (const std::optional<QStyle::StandardPixmap> icon = standardPixmap(rz::MainCommands::iconOf(info)))
            action->setIcon(style()->standardIcon(*icon));
        addAction(action); // the shortcuts work wherever the focus is
        m_actions.insert(info.id, action);
        const bool holder = !rz::MainCommands::itemsOf(info.id).isEmpty();
        if (!holder) {
            const QString id = info.id;
            connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        }
    }

    QHash<QString, rz::RibbonGroup *> groups; // by page and caption
    for (const rz::MainCommandInfo &info : rz::MainCommands::commands()) {
        if (info.page.isEmpty() || !info.parent.isEmpty())
            continue;
        rz::RibbonPage *page = m_pages.value(info.page);
        const QString key = info.page + u'/' + info.group;
        rz::RibbonGroup *group = groups.value(key);
        if (!group) {
            group = page->addGroup(info.group);
            groups.insert(key, group);
        }
        QAction *action = m_actions.value(info.id);
        const QList<const rz::MainCommandInfo *> items = rz::MainCommands::itemsOf(info.id);
        if (items.isEmpty()) {
            group->addAction(action);
        } else {
            QList<QAction *> itemActions;
            for (const rz::MainCommandInfo *item : items)
                itemActions << m_actions.value(item->id);
            group->addDropDown(action, itemActions);
        }
    }
    m_modeGroup = groups.value(QString::fromLatin1(rz::MainPages::Dossier) + QStringLiteral("/Mode"));

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ApplicationMenu"));
    for (const rz::MainCommandInfo &info : rz::MainCommands::commands())
        if (info.inApplicationMenu)
            menu->addAction(m_actions.value(info.id));
    menu->addSeparator();
    menu->addAction(m_actions.value(QStringLiteral("aQuit")));
    m_ribbon->applicationButton()->setText(QStringLiteral("Riza"));
    m_ribbon->setApplicationMenu(menu);
}

void TMainFrm::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    m_clock = new QLabel(bar);
    m_clock->setObjectName(QStringLiteral("StatusClock"));
    m_memory = new QLabel(bar);
    m_memory->setObjectName(QStringLiteral("StatusMemory"));
    // The panels' usual width, widened when their text would not fit.
    const QFontMetrics metrics(bar->font());
    const auto fit = [&metrics](const QString &widest) {
        return std::max(StatusPanelWidth, metrics.horizontalAdvance(widest) + 16);
    };
    m_clock->setFixedWidth(fit(QStringLiteral("00/00/0000 00:00:00")));
    m_memory->setFixedWidth(fit(QStringLiteral("Mem: 000000,00 MB")));
    for (QLabel *panel : {m_clock, m_memory}) {
        panel->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(panel);
    }
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] { UpdateStatusBar(); });
    m_statusTimer.start();
    UpdateStatusBar();
}

void TMainFrm::UpdateStatusBar()
{
    m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    m_memory->setText(rz::Format(QStringLiteral("Mem: %4.2f MB"), {double(rz::availablePhysicalMemory()) / 1048576.0}));
}

// ---- showing and closing ----

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The login waits until the window is on screen.
    QTimer::singleShot(0, this, [this] { rz::runGuarded([this] { FormShow(); }); });
}

void TMainFrm::FormShow()
{
    m_options->NotifyChange();
    aOpenExecute();
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // A child window with unsaved work may refuse: the program stays.
    if (!CloseAllOwnedForms()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainFrm::FormClose()
{
    if (m_helpWindow)
        m_helpWindow->close();
    m_statusTimer.stop();
    SavePlacement();
}

void TMainFrm::setVisible(bool visible)
{
    if (visible && !m_placed) {
        m_placed = true;
        RestorePlacement();
    }
    QMainWindow::setVisible(visible);
}

void TMainFrm::RestorePlacement()
{
    // Before the first showing: the window appears where it was left. A
    // window closed minimized comes back in its normal state.
    const rz::WindowPlacement placement = rz::WindowPlacement::read(m_settings, PlacementPath);
    if (placement.isValid()) {
        setGeometry(placement.bounds);
        if (placement.state == rz::WindowPlacement::Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    rz::restoreDockState(m_settings, PlacementPath, this);
    m_ribbon->setFolded(m_settings.readBool(RibbonFoldedValue, false));
}

void TMainFrm::SavePlacement()
{
    rz::WindowPlacement::of(this).write(m_settings, PlacementPath);
    rz::writeDockState(m_settings, PlacementPath, this);
    m_settings.writeBool(RibbonFoldedValue, m_ribbon->isFolded());
    m_connect->WriteOptions();
    m_options->WriteOptions();
    m_settings.sync();
}

bool TMainFrm::event(QEvent *event)
{
    if (rz::WindowMessage *message = rz::WindowMessage::from(event)) {
        if (message->msg() == rz::UM_OPTIONS_CHANGED)
            rz::runGuarded([this] { OptionsChanged(); });
        return true;
    }
    return QMainWindow::event(event);
}

void TMainFrm::OptionsChanged()
{
    // A new profile of a list takes the options' row colours.
    for (TZEPHFullList *list : {m_listVazor, m_listCreditsBails}) {
        list->SetDefEvenRowListColor(m_options->EvenRowListColor());
        list->SetDefOddRowListColor(m_options->OddRowListColor());
    }
    // The grouping commands take the folder's captions.
    ApplyMenuMode();
}

// ---- state of the window ----

rz::MainState TMainFrm::ReadState() const
{
    rz::MainState state;
    const rz::Connection &connection = m_globalData->SQLConnection();
    state.connected = connection.isConnected();
    state.onlyDataBasesAdmin = m_connect->OnlyDataBasesAdmin();
    state.adminMenuMode = FbAdminMenuMode;
    state.integrated = m_globalData->KVIntegrated();
    state.adminUser = m_globalData->ISAdminUser();
    state.folderName = m_globalData->BaseName();
    state.helpAvailable = HelpAvailable();
    // What the server's engine cannot do stays disabled, with its reason.
    const QString noCreation =
        m_admin->ServerAdministration().unavailableReason(rz::ServerAdmin::Operation::CreateDatabase);
    if (!noCreation.isEmpty()) {
        state.unavailable.insert(QStringLiteral("aBaseCreate"), noCreation);
        state.unavailable.insert(QStringLiteral("aBaseDelete"), noCreation);
    }
    const QString noAttachment =
        m_admin->ServerAdministration().unavailableReason(rz::ServerAdmin::Operation::AttachDetach);
    if (!noAttachment.isEmpty()) {
        state.unavailable.insert(QStringLiteral("aBaseAttach"), noAttachment);
        state.unavailable.insert(QStringLiteral("aBaseDetach"), noAttachment);
    }
    const QString noBackup =
        m_admin->ServerAdministration().unavailableReason(rz::ServerAdmin::Operation::BackupRestore);
    if (!noBackup.isEmpty()) {
        state.unavailable.insert(QStringLiteral("aBaseSave"), noBackup);
        state.unavailable.insert(QStringLiteral("aBaseRestore"), noBackup);
    }
    for (int i = 1; i <= 3; ++i) {
        state.rgMenus[size_t(i - 1)] = m_globalData->RgMenus(i);
        state.rgForms[size_t(i - 1)] = m_globalData->RgForms(i);
    }
    return state;
}

void TMainFrm::ApplyCommandStates(const rz::MainCommandStates &states)
{
    m_commandStates = states;
    for (auto it = states.commands.cbegin(); it != states.commands.cend(); ++it) {
        QAction *action = m_actions.value(it.key());
        if (!action)
            continue;
        const rz::MainCommandInfo *info = rz::MainCommands::find(it.key());
        action->setText(it->caption.isEmpty() && info ? info->caption : it->caption);
        rz::setActionHint(action, it->hint.isEmpty() && info ? info->hint : it->hint);
        action->setEnabled(it->enabled);
        action->setVisible(it->visible);
    }
    for (auto it = states.pages.cbegin(); it != states.pages.cend(); ++it) {
        rz::RibbonPage *page = m_pages.value(it.key());
        if (!page)
            continue;
        m_ribbon->setPageVisible(page, it->visible);
        m_ribbon->setPageEnabled(page, it->enabled);
    }
    if (m_modeGroup)
        m_modeGroup->setHint(states.modeHint);
}

void TMainFrm::ApplyMenuMode()
{
    m_state = ReadState();
    ApplyCommandStates(rz::MainCommandStates::compute(m_state));
}

void TMainFrm::CheckConnected()
{
    // The window is rebuilt out of sight, in one paint.
    const bool freeze = testAttribute(Qt::WA_WState_Created);
    if (freeze)
        setUpdatesEnabled(false);
    const rz::Connection &connection = m_globalData->SQLConnection();
    if (connection.isConnected() && m_connect->OnlyDataBasesAdmin())
        FbAdminMenuMode = true;
    ApplyMenuMode();
    setWindowTitle(m_commandStates.windowCaption);
    RebuildReportsPage();
    if (freeze)
        setUpdatesEnabled(true);
    m_options->NotifyChange();
}

void TMainFrm::SetReportHooks(rz::MainReportHooks hooks)
{
    // The page goes with the hooks that built it.
    if (rz::RibbonPage *page = m_pages.value(QString::fromLatin1(rz::MainPages::Impression));
        page && m_reportHooks.clearReportsPage)
        m_reportHooks.clearReportsPage(*page);
    m_reportHooks = std::move(hooks);
    RebuildReportsPage();
}

void TMainFrm::RebuildReportsPage()
{
    rz::RibbonPage *page = m_pages.value(QString::fromLatin1(rz::MainPages::Impression));
    if (!page)
        return;
    if (m_reportHooks.clearReportsPage)
        m_reportHooks.clearReportsPage(*page);
    const bool folder = m_globalData->SQLConnection().isConnected() && !m_connect->OnlyDataBasesAdmin();
    if (folder && m_globalData->BaseCanWork() && m_reportHooks.buildReportsPage)
        m_reportHooks.buildReportsPage(*page);
}

void TMainFrm::CloseBase()
{
    if (m_reportHooks.folderClosing)
        m_reportHooks.folderClosing();
    m_globalData->SQLConnection().close();
    CheckConnected();
}

// ---- commands ----

void TMainFrm::ExecuteCommand(const QString &id)
{
    rz::runGuarded([this, &id] {
        if (m_commands.run(id, this))
            return;
        const QAction *action = m_actions.value(id);
        fnNotImplemented(action ? rz::plainCaption(action->text()) : id);
    });
}

void TMainFrm::RegisterOwnCommands()
{
    // Registered first: a module that brings its own window for one of them
    // replaces it.
    const auto own = [this](const char *id, void (TMainFrm::*handler)()) {
        m_commands.add(QString::fromLatin1(id), rz::OpenKind::Direct,
                       [this, handler](QWidget *) { (this->*handler)(); });
    };
    own("aOpen", &TMainFrm::aOpenExecute);
    own("aClose", &TMainFrm::aCloseExecute);
    own("aQuit", &TMainFrm::aQuitExecute);
    own("aSetAdminMode", &TMainFrm::aSetAdminModeExecute);
    own("aSetRizaMode", &TMainFrm::aSetRizaModeExecute);
    own("aaPrefDossier", &TMainFrm::aaPrefDossierExecute);
    own("aVerif", &TMainFrm::aVerifExecute);
    own("aListesRiza", &TMainFrm::aListesRizaExecute);
    own("aListesCredBail", &TMainFrm::aListesCredBailExecute);
    own("aHelpSummary", &TMainFrm::aHelpSummaryExecute);
    own("aHelpIndex", &TMainFrm::aHelpIndexExecute);
    own("aHelpSearch", &TMainFrm::aHelpSearchExecute);
    own("aAboutBox", &TMainFrm::aAboutBoxExecute);
    // The folder administration dialogs open once every child window agreed
    // to close.
    const auto modal = [this](const char *id, void (TMainFrm::*handler)()) {
        m_commands.add(QString::fromLatin1(id), rz::OpenKind::ModalAfterClosing,
                       [this, handler](QWidget *) { (this->*handler)(); });
    };
    modal("aBaseSave", &TMainFrm::ShowAdminDialog<TSaveDB_Frm>);
    modal("aBaseRestore", &TMainFrm::ShowAdminDialog<TRestoreDB_Frm>);
    modal("aBaseAttach", &TMainFrm::ShowAdminDialog<TAttachDB_Frm>);
    modal("aBaseDetach", &TMainFrm::ShowAdminDialog<TDetachDB_Frm>);
    modal("aBaseDelete", &TMainFrm::ShowAdminDialog<TDropDB_Frm>);
    modal("aUserList", &TMainFrm::aUserListExecute);
}

template <typename Dialog> void TMainFrm::ShowAdminDialog()
{
    Dialog dialog(AdminContext(), this);
    dialog.exec();
}

rz::AdminDialogContext TMainFrm::AdminContext()
{
    rz::AdminDialogContext context;
    context.admin = m_admin.get();
    context.openFolder = m_globalData->SQLConnection().isConnected() ? m_globalData->BaseName() : QString();
    context.leaveFolder = [this](const QString &folder) { return LeaveFolder(folder); };
    context.settings = &m_settings;
    return context;
}

bool TMainFrm::LeaveFolder(const QString &folder)
{
    const rz::Connection &connection = m_globalData->SQLConnection();
    if (!connection.isConnected() || m_globalData->BaseName().trimmed().toUpper() != folder.trimmed().toUpper())
        return true;
    CloseBase();
    m_connect->SetDataBaseName(QString());
    const bool connected = m_connect->SilentConnect();
    // The server alone: only the administration has something to show.
    FbAdminMenuMode = true;
    ApplyMenuMode();
    CheckConnected();
    return connected;
}

void TMainFrm::aUserListExecute()
{
    // A user's login gets the password the login dialog will send for it.
    TUsers_Frm dialog(
        *m_globalData, AdminContext(),
        [this](const QString &user, const QString &typed, bool administrator) {
            TKVPwd2SQLdb conversion(m_settings);
            conversion.SetAdminUser(administrator);
            return conversion.ConvertPwdForUSer(user, typed);
        },
        this);
    dialog.exec();
}

void TMainFrm::SetFolderCreation(FolderCreation creation)
{
    m_folderCreation = std::move(creation);
    const QString id = QStringLiteral("aBaseCreate");
    if (m_folderCreation)
        m_commands.add(id, rz::OpenKind::Direct, [this](QWidget *) { aBaseCreateExecute(); });
    else
        m_commands.remove(id);
}

void TMainFrm::aOpenExecute()
{
    try {
        m_connect->Connect();
    } catch (...) {
        CheckConnected();
        throw;
    }
    CheckConnected();
}

void TMainFrm::aCloseExecute()
{
    if (!CloseAllOwnedForms())
        return;
    CloseBase();
}

void TMainFrm::aQuitExecute()
{
    close();
}

void TMainFrm::aSetAdminModeExecute()
{
    if (!CloseAllOwnedForms())
        return;
    FbAdminMenuMode = true;
    ApplyMenuMode();
}

void TMainFrm::aSetRizaModeExecute()
{
    if (!CloseAllOwnedForms())
        return;
    FbAdminMenuMode = false;
    ApplyMenuMode();
}

void TMainFrm::aaPrefDossierExecute()
{
    m_options->Customize();
}

void TMainFrm::aBaseCreateExecute()
{
    // The wizard runs over the open windows: it does not touch the folder
    // they show until it succeeds.
    if (!m_folderCreation(this))
        return;
    m_globalData->CheckBaseVersion();
    m_globalData->SetBaseCanWork(true);
    // The window shows the new folder's own settings, and the login proposes it.
    m_globalData->LoadPreferences();
    m_connect->AddToLastUsedBases(m_globalData->BaseName());
    CheckConnected();
    // A new folder's preferences first, on the page of the asset card.
    m_preferencesPage = 1;
    m_options->Customize();
}

void TMainFrm::aVerifExecute()
{
    rz::FolderCheck check(
        m_globalData->SQLConnection(), [this] { return m_admin->ConnectToBaseCount(); },
        [] { return CloseAllOwnedForms(); });
    check.Execute();
}

rz::HelpWindow &TMainFrm::EnsureHelpWindow()
{
    if (!m_helpWindow) {
        m_helpWindow = new rz::HelpWindow(rz::HelpPages(QFileInfo(FsHelpFileName).absolutePath()), this);
        m_helpWindow->setPlacementStorage(&m_settings);
    }
    return *m_helpWindow;
}

void TMainFrm::aHelpSummaryExecute()
{
    if (HelpAvailable())
        EnsureHelpWindow().showContents();
}

void TMainFrm::aHelpIndexExecute()
{
    if (HelpAvailable())
        EnsureHelpWindow().showKeywordIndex();
}

void TMainFrm::aHelpSearchExecute()
{
    if (HelpAvailable())
        EnsureHelpWindow().showSearch();
}

void TMainFrm::aAboutBoxExecute()
{
    rz::AboutFacts facts;
    facts.appVersion = m_globalData->AppVersion();
    facts.appDescription = m_globalData->AppDescription();
    const rz::Connection &connection = m_globalData->SQLConnection();
    facts.connected = connection.isConnected();
    if (facts.connected) {
        facts.serverName = m_globalData->ServerName();
        if (facts.serverName.isEmpty() && connection.engine() == rz::Engine::SQLite)
            facts.serverName = connection.sqliteDirectory();
        facts.baseName = m_globalData->BaseName();
        facts.userName = m_globalData->UserName();
        facts.deviseCode = m_globalData->DeviseCode();
        facts.nbDecDossier = m_globalData->nbDecDossier();
        // A count the server cannot give leaves its line out rather than
        // closing the box on an error.
        try {
            facts.connectToBaseCount = m_admin->ConnectToBaseCount();
            facts.connectToRizaCount = m_admin->ConnectToRizaCount();
        } catch (const rz::DbError &) {
            facts.connectToBaseCount.reset();
            facts.connectToRizaCount.reset();
        }
    }
    TAbout_Frm::Execute(facts, this);
}
