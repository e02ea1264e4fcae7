#pragma once

#include "platform/ui/CommandRegistry.h"
#include "platform/ui/HelpWindow.h"
#include "shell/MainCommandStates.h"
#include "shell/forms/AdminDialogContext.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class TAdmin_DM;
class TZEPHFullList;
class TGlobalDataModule;
class TKVApplicationOptions;
class TKVDbxConnect;

namespace rz {
class ConnectionCheck;
class DeskArea;
class DialogFolderUpgrader;
class Ribbon;
class RibbonGroup;
class RibbonPage;
class SettingsStore;
} // namespace rz
namespace rz::report {
class Report;
}

namespace rz {

/// The report pieces of the main window. They sit above it (they read the
/// folder's report repository and drive the report engine), so the program
/// sets them (TMainFrm::SetReportHooks); a hook left empty does nothing.
struct MainReportHooks
{
    /// Fills the "&Impression" page, once emptied, after a connection to a
    /// folder that can be worked on (and again when the repository changed).
    std::function<void(rz::RibbonPage &page)> buildReportsPage;
    /// Empties that page: before it is built again, and when no folder is
    /// open any more.
    std::function<void(rz::RibbonPage &page)> clearReportsPage;
    /// Prepares the report of a printed list before it is laid out (the
    /// OnConfigReport of the two lists).
    std::function<void(TZEPHFullList *list, rz::report::Report *report)> configListReport;
    /// The folder is about to close (CloseBase): what the report pieces keep
    /// on its connection goes (the report data and its asset module).
    std::function<void()> folderClosing;
};

} // namespace rz

/// The program's main window: an MDI frame with the ribbon of its two modes
/// (the folder's data, the administration of folders and users), the login
/// as soon as it shows, the window rebuilt after every change of connection
/// (CheckConnected), and the commands that open the modules' windows.
///
/// It creates and owns the global data module and the administration module
/// (the globals GlobalDataModule() and Admin_DM()), the connection component
/// and the application options. What each command runs is registered in
/// Commands() by the command's name: the window's own handlers first, then
/// the windows of the modules (and the cards that the lists' rows open); a
/// command without a window tells the user it is not there yet.
class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    /// \a settings: the program's settings store (does NOT take ownership;
    /// it must outlive the window).
    explicit TMainFrm(rz::SettingsStore &settings, QWidget *parent = nullptr);
    ~TMainFrm() override;

    /// Rebuilds the window after a change of connection: mode, pages,
    /// commands, captions; then notifies the options.
    void CheckConnected();
    /// Closes the open folder (the connection) and rebuilds the window.
    void CloseBase();
    /// Shows the ribbon of the current mode.
    void ApplyMenuMode();
    /// True when the program's help pages are there.
    bool HelpAvailable() const { return !FsHelpFileName.isEmpty(); }
    const QString &HelpFileName() const { return FsHelpFileName; }

    bool AdminMenuMode() const { return FbAdminMenuMode; }
    /// The state the commands were last computed from, and the result.
    const rz::MainState &CurrentState() const { return m_state; }
    const rz::MainCommandStates &CurrentCommandStates() const { return m_commandStates; }

    rz::CommandRegistry &Commands() { return m_commands; }
    /// The action named \a id ("aOpen" ...), or null.
    QAction *Action(const QString &id) const { return m_actions.value(id); }
    rz::Ribbon *Ribbon() const { return m_ribbon; }
    /// The ribbon page of a MainPages identifier.
    rz::RibbonPage *Page(const QString &id) const { return m_pages.value(id); }
    rz::DeskArea *Desk() const { return m_desk; }

    TGlobalDataModule &GlobalData() const { return *m_globalData; }
    TAdmin_DM &Admin() const { return *m_admin; }
    TKVDbxConnect &DbxConnect() const { return *m_connect; }
    TKVApplicationOptions &ApplicationOptions() const { return *m_options; }
    rz::SettingsStore &Settings() const { return m_settings; }

    /// Runs the command \a id as its button does (errors go to the error box).
    void ExecuteCommand(const QString &id);

    /// The two lists of the folder: the assets (component "ZEPHListVazor")
    /// and the leased goods ("ZEPHListCreditsBails"). Child objects.
    TZEPHFullList &ZEPHListVazor() const { return *m_listVazor; }
    TZEPHFullList &ZEPHListCreditsBails() const { return *m_listCreditsBails; }
    /// Creates a folder with its wizard, modally over \a owner, and leaves the
    /// connection on it; true when a folder was created.
    using FolderCreation = std::function<bool(QWidget *owner)>;
    /// What "Créer" runs (empty: the command is not there yet).
    void SetFolderCreation(FolderCreation creation);
    /// The report pieces; the "&Impression" page is rebuilt with them.
    void SetReportHooks(rz::MainReportHooks hooks);
    /// Empties the "&Impression" page, then builds it again when a folder
    /// that can be worked on is open.
    void RebuildReportsPage();

    // The window's own commands.
    void aOpenExecute();
    void aCloseExecute();
    void aQuitExecute();
    void aSetAdminModeExecute();
    void aSetRizaModeExecute();
    void aaPrefDossierExecute();
    void aBaseCreateExecute();
    void aVerifExecute();
    void aListesRizaExecute();
    void aListesCredBailExecute();
    void aHelpSummaryExecute();
    void aHelpIndexExecute();
    void aHelpSearchExecute();
    void aAboutBoxExecute();
    /// The users of the open folder.
    void aUserListExecute();
    /// Leaves the open folder when it is \a folder (CloseBase, then the
    /// server alone through SilentConnect) and shows the administration
    /// mode; false when the reconnection failed.
    bool LeaveFolder(const QString &folder);

    /// The help window (null until help was first shown).
    rz::HelpWindow *HelpViewer() const { return m_helpWindow; }

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    /// Runs a folder administration dialog (back up, restore, attach,
    /// detach, delete).
    template <typename Dialog> void ShowAdminDialog();
    /// What the administration dialogs need of this window.
    rz::AdminDialogContext AdminContext();
    void FormCreate();
    void FormShow();
    void FormClose();
    void BuildRibbon();
    void BuildStatusBar();
    void CreateLists();
    void ExecuteList(TZEPHFullList &list);
    /// Opens a row of a list in the card of \a cardCommand ("aFicheRiza",
    /// "aFicheCredBail"), or tells the user the card is not there yet.
    void OpenRecord(const QString &cardCommand, int iID, int iAction);
    void UpdateStatusBar();
    void RestorePlacement();
    void SavePlacement();
    void OptionsChanged();
    void InstallConnectHandlers();
    void KVDbxConnectCheckConnexion(bool &bConnexionOK);
    rz::MainState ReadState() const;
    void ApplyCommandStates(const rz::MainCommandStates &states);
    rz::HelpWindow &EnsureHelpWindow();
    void RegisterOwnCommands();

    rz::SettingsStore &m_settings;
    std::unique_ptr<TGlobalDataModule> m_globalData;
    std::unique_ptr<TAdmin_DM> m_admin;
    std::unique_ptr<rz::DialogFolderUpgrader> m_upgrader;
    TKVDbxConnect *m_connect = nullptr;         // child object
    TKVApplicationOptions *m_options = nullptr; // child object
    std::unique_ptr<rz::ConnectionCheck> m_connectionCheck;

    rz::Ribbon *m_ribbon = nullptr;
    rz::DeskArea *m_desk = nullptr;
    rz::RibbonGroup *m_modeGroup = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, rz::RibbonPage *> m_pages;
    rz::CommandRegistry m_commands;
    TZEPHFullList *m_listVazor = nullptr;        // child object
    TZEPHFullList *m_listCreditsBails = nullptr; // child object
    FolderCreation m_folderCreation;
    rz::MainReportHooks m_reportHooks;

    QLabel *m_clock = nullptr;
    QLabel *m_memory = nullptr;
    QTimer m_statusTimer;
    QPointer<rz::HelpWindow> m_helpWindow;

    rz::MainState m_state;
    rz::MainCommandStates m_commandStates;

    // The window's fields as the system names them.
    QString FsHelpFileName;
    bool FbAdminMenuMode = false;
    QString FlastUsedPwd;

    bool m_shown = false;
    bool m_placed = false;
    int m_preferencesPage = 0;
};
