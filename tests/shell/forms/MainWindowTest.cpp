#include "framework/connect/KVDbxConnect.h"
#include "framework/connect/KVDbxConnectFrm.h"
#include "framework/connect/PasswordConfirmDialog.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "framework/forms/KVMDIChildFrm.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/Ribbon.h"
#include "shell/GlobalDM.h"
#include "shell/MainCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/forms/AboutFrm.h"
#include "shell/forms/CreateDataBaseFrm.h"
#include "shell/forms/DropDBFrm.h"
#include "shell/forms/Main.h"
#include "shell/forms/OPRAppOptDialogFrm.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/forms/MainWindowTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace rz::test {
namespace {

/// The pages of each mode, in ribbon order.
QStringList assetPages()
{
    return {QStringLiteral("pgDossier"), QStringLiteral("pgFichier"), QStringLiteral("pgComptabilite"),
            QStringLiteral("pgImpression"), QStringLiteral("pgOutils")};
}
QStringList adminPages()
{
    return {QStringLiteral("pgDossier"), QStringLiteral("pgAdminOutils"), QStringLiteral("pgAdministration"),
            QStringLiteral("pgTransfert")};
}

/// A child window that refuses to close while told so.
class StubbornForm : public TKVMDIChildForm
{
    Q_OBJECT
public:
    bool refuse = true;
    bool CanClose() override { return !refuse; }
};

TEST_F(MainWindowTest, ANewDataDirectoryGetsItsAdministratorOnceConfirmed)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "a PostgreSQL server has its administrator role from its installation";
    QTemporaryDir directory;
    writeProfile(QString());
    settings->writeString(QStringLiteral("ConnectParams/ServerName"), directory.path());

    const QString question = QStringLiteral("Le serveur '%1' n'a pas encore d'administrateur. Voulez-vous créer "
                                            "l'administrateur 'sa' avec le mot de passe saisi?")
                                 .arg(directory.path());
    // The password cannot be recovered: it is asked a second time, and a
    // different one is refused while the dialog stays.
    struct Case
    {
        QStringList typedAgain; // empty: Annuler
        QStringList boxes;
        bool connected;
    };
    const QString mismatch = QStringLiteral("Les deux mots de passe saisis sont différents.");
    for (const Case &c : {Case{{}, {}, false}, Case{{QStringLiteral("autre"), password()}, {mismatch}, true}}) {
        ScriptedMessageBoxes boxes;
        loginDone = false;
        window.reset();
        QString shownQuestion;
        bool stayedAfterMismatch = false;
        start([&](TKVDbxConnect_Frm *dialog) {
            whenModalShown<PasswordConfirmDialog>([&](PasswordConfirmDialog *confirm) {
                shownQuestion = child<QLabel>(confirm, "lbQuestion")->text();
                if (c.typedAgain.isEmpty()) {
                    child<QPushButton>(confirm, "btnCancel")->click();
                    return;
                }
                for (const QString &typed : c.typedAgain) {
                    child<QLineEdit>(confirm, "edPassword")->setText(typed);
                    child<QPushButton>(confirm, "btnOK")->click();
                    stayedAfterMismatch = stayedAfterMismatch || (typed != password() && confirm->isVisible());
                }
            });
            child<QLineEdit>(dialog, "edPassword")->setText(password());
            loginDone = true;
            child<QPushButton>(dialog, "btnOK")->click();
        });
        EXPECT_TRUE(shownQuestion.startsWith(question)) << shownQuestion.toStdString();
        EXPECT_EQ(stayedAfterMismatch, c.typedAgain.size() > 1);
        EXPECT_EQ(window->GlobalData().SQLConnection().isConnected(), c.connected);
        EXPECT_EQ(window->AdminMenuMode(), c.connected);
        EXPECT_EQ(boxes.texts().mid(0, c.boxes.size()), c.boxes);
        EXPECT_EQ(boxes.texts().size(), c.connected ? c.boxes.size() : 1) << "a refusal is told once";
    }

    // The administrator now has its password; another one is refused.
    window.reset();
    loginDone = false;
    ScriptedMessageBoxes boxes;
    start([this](TKVDbxConnect_Frm *dialog) {
        child<QLineEdit>(dialog, "edPassword")->setText(QStringLiteral("pas le bon"));
        loginDone = true;
        child<QPushButton>(dialog, "btnOK")->click();
    });
    EXPECT_FALSE(window->GlobalData().SQLConnection().isConnected());
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(MainWindowTest, FirstStartCancelledLeavesOnlyOpenModeAndQuit)
{
    QStringList shown;
    start([&](TKVDbxConnect_Frm *dialog) {
        shown << child<QLineEdit>(dialog, "edUserName")->text() << child<QLineEdit>(dialog, "edPassword")->text()
              << child<QComboBox>(dialog, "cbDatabase")->currentText() << dialog->windowTitle();
        loginDone = true;
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    EXPECT_EQ(shown, (QStringList{QString(), QString(), QString(), QStringLiteral("KESTROVA Divavuzoduduviz 2018")}));
    EXPECT_EQ(MainFrm(), window.get());
    EXPECT_EQ(GlobalDataModule(), &window->GlobalData());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
    EXPECT_FALSE(window->GlobalData().SQLConnection().isConnected());
    for (const char *id : {"aOpen", "aSetAdminMode", "aQuit", "aAboutBox"})
        EXPECT_TRUE(enabled(id)) << id;
    for (const char *id : {"aClose", "aSetRizaMode", "aJournaux", "aBaseCreate", "aVerif", "aPrefDossier"})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(visiblePages(), assetPages());
    EXPECT_EQ(window->Ribbon()->currentPage(), window->Page(QStringLiteral("pgDossier")));
}

// Each command as its row of the table says (caption shown whole, picture),
// and the window's own commands in the registry where the modules plug theirs.
TEST_F(MainWindowTest, EachCommandShowsItsRowAndTheRegistryTellsWhereItGoes)
{
    start([this](TKVDbxConnect_Frm *dialog) {
        loginDone = true;
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    for (const MainCommandInfo &info : MainCommands::commands()) {
        SCOPED_TRACE(info.id.toStdString());
        const QAction *action = window->Action(info.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->icon().isNull(), MainCommands::iconOf(info).isEmpty());
        if (info.page.isEmpty() || !info.parent.isEmpty())
            continue;
        const QToolButton *button = nullptr;
        for (const RibbonGroup *group : window->Page(info.page)->groups())
            if (!button)
                button = group->buttonOf(action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), plainCaption(action->text()));
    }
    for (const char *id :
         {"aOpen", "aClose", "aQuit", "aSetAdminMode", "aSetRizaMode", "aaPrefDossier", "aBaseCreate", "aVerif",
          "aListesRiza", "aListesCredBail", "aHelpSummary", "aHelpIndex", "aHelpSearch", "aAboutBox"})
        EXPECT_EQ(window->Commands().kind(QString::fromLatin1(id)), OpenKind::Direct) << id;
    EXPECT_FALSE(window->Commands().contains(QStringLiteral("aJournaux"))) << "its window is not there yet";
}

TEST_F(MainWindowTest, LoggingInWithoutAFolderGivesTheAdministration)
{
    writeProfile(QString());
    ScriptedMessageBoxes boxes;
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().SQLConnection().isConnected()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(window->AdminMenuMode());
    EXPECT_EQ(visiblePages(), adminPages());
    EXPECT_FALSE(enabled("aSetRizaMode")) << "no folder to go back to";
    EXPECT_TRUE(enabled("aBaseCreate"));
    EXPECT_TRUE(enabled("aOpen"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
}

TEST_F(MainWindowTest, AFolderOpensInAssetModeClosesAndTheProfileAndPlacementAreKept)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    ScriptedMessageBoxes boxes;
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_FALSE(window->AdminMenuMode());
    EXPECT_EQ(visiblePages(), assetPages());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KESTROVA Divavuzoduduviz 2018 : %1").arg(database().name()));
    EXPECT_EQ(window->Action(QStringLiteral("aClose"))->text(), QStringLiteral("&Fermer %1").arg(database().name()));
    EXPECT_TRUE(enabled("aClose"));
    EXPECT_FALSE(enabled("aOpen"));
    EXPECT_TRUE(enabled("aJournaux"));

    // The administration mode and back.
    window->ExecuteCommand(QStringLiteral("aSetAdminMode"));
    EXPECT_EQ(visiblePages(), adminPages());
    EXPECT_TRUE(enabled("aSetRizaMode"));
    window->ExecuteCommand(QStringLiteral("aSetRizaMode"));
    EXPECT_FALSE(window->AdminMenuMode());

    window->ExecuteCommand(QStringLiteral("aClose"));
    EXPECT_FALSE(window->GlobalData().SQLConnection().isConnected());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
    EXPECT_EQ(window->Action(QStringLiteral("aClose"))->text(), QStringLiteral("&Fermer"));
    EXPECT_TRUE(enabled("aOpen"));

    window->resize(900, 640);
    window->ExecuteCommand(QStringLiteral("aQuit"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings->readInteger(QStringLiteral("Main/Width"), 0), 900);
    EXPECT_EQ(settings->readInteger(QStringLiteral("Main/Height"), 0), 640);
    EXPECT_EQ(settings->readString(QStringLiteral("ConnectParams/DataBaseName")), database().name());
    EXPECT_EQ(settings->readString(QStringLiteral("ConnectParams/LastUsedBase_0")), database().name());
    EXPECT_EQ(settings->readString(QStringLiteral("ConnectParams/UserName")), loginName());
    for (const QString &name : settings->valueNames(QStringLiteral("ConnectParams")))
        EXPECT_NE(settings->readString(QStringLiteral("ConnectParams/") + name), password()) << name.toStdString();

    // The next start finds the window where it was left.
    window.reset();
    window = std::make_unique<TMainFrm>(*settings);
    bool cancelled = false;
    whenModalShown<TKVDbxConnect_Frm>([&cancelled](TKVDbxConnect_Frm *dialog) {
        cancelled = true;
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    window->show();
    ASSERT_TRUE(waitFor([&cancelled] { return cancelled; }));
    EXPECT_EQ(window->width(), 900);
    EXPECT_EQ(window->height(), 640);
}

// Varnop, started while Riza runs, reads the profile of the last connection
// from the file; it logs in with the user as the profile holds it, so an
// administrator is kept under the name the server knows (a PostgreSQL role's
// name keeps its case), even when an earlier profile held it upper-cased.
TEST_F(MainWindowTest, TheProfileIsWrittenAtTheConnectionUnderTheServersSpelling)
{
    writeProfile(QString());
    settings->writeString(QStringLiteral("ConnectParams/UserName"), loginName().toUpper());
    settings->sync();
    ScriptedMessageBoxes boxes;
    QString shownUser;
    start([&](TKVDbxConnect_Frm *dialog) {
        shownUser = child<QLineEdit>(dialog, "edUserName")->text();
        typePassword()(dialog);
    });
    ASSERT_TRUE(window->GlobalData().SQLConnection().isConnected()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(shownUser, loginName());
    QFile file(settings->location());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("\nUserName=") + loginName() + u'\n')) << written.toStdString();
    EXPECT_FALSE(written.contains(password())) << "never the password";
}

// A new install: a first start on the server alone (where a first folder is
// made), the options written as the window closes, then the folder at each
// later start: the settings are never taken for an older program's.
TEST_F(MainWindowTest, ANewInstallIsNeverAskedToMigrateItsOwnSettings)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    for (const QString &folder : {QString(), database().name(), database().name()}) {
        SCOPED_TRACE(folder.isEmpty() ? "the server alone" : "the folder");
        writeProfile(folder);
        ScriptedMessageBoxes boxes;
        window.reset();
        loginDone = false;
        start(typePassword());
        EXPECT_TRUE(window->GlobalData().SQLConnection().isConnected());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        window->ExecuteCommand(QStringLiteral("aQuit"));
        EXPECT_TRUE(settings->exists(QStringLiteral("Options")));
        EXPECT_EQ(settings->readString(QStringLiteral("LocalVersion")), window->GlobalData().AppVersion());
    }
}

TEST_F(MainWindowTest, AFolderCreatedFromTheServerIsOpenedWithItsPreferences)
{
    // The server alone first, as on a first start.
    writeProfile(QString());
    start(typePassword());
    ASSERT_TRUE(window->AdminMenuMode());
    ScriptedMessageBoxes boxes;
    // "Créer" opens the creation wizard; leaving it creates nothing.
    bool wizardShown = false;
    whenModalShown<TCreateDataBase_Frm>([&](TCreateDataBase_Frm *wizard) {
        wizardShown = true;
        wizard->reject();
    });
    window->ExecuteCommand(QStringLiteral("aBaseCreate"));
    EXPECT_TRUE(wizardShown);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(window->AdminMenuMode());

    // A creation that lays the folder of this test and leaves the connection on it.
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    bool askedOwner = false;
    window->SetFolderCreation([&](QWidget *owner) {
        askedOwner = owner == window.get();
        Connection &connection = window->GlobalData().SQLConnection();
        window->DbxConnect().SetDataBaseName(database().name());
        connection.open();
        return true;
    });
    QWidget *firstPage = nullptr;
    whenModalShown<TOPRAppOptDialog_Frm>([&](TOPRAppOptDialog_Frm *dialog) {
        QWidget *ficheImmo = child<QWidget>(dialog, "tsFicheImmo");
        firstPage = child<QTabWidget>(dialog, "pcMain")->currentWidget() == ficheImmo ? ficheImmo : nullptr;
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    window->ExecuteCommand(QStringLiteral("aBaseCreate"));
    EXPECT_TRUE(askedOwner);
    EXPECT_NE(firstPage, nullptr) << "the preferences open on the page of the asset card";
    EXPECT_TRUE(window->GlobalData().BaseCanWork());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KESTROVA Divavuzoduduviz 2018 : %1").arg(database().name()));
    EXPECT_TRUE(enabled("aSetRizaMode"));
    EXPECT_EQ(window->DbxConnect().LastUsedBases(), QStringList{database().name()});

    window->ExecuteCommand(QStringLiteral("aSetRizaMode"));
    EXPECT_EQ(visiblePages(), assetPages());
    EXPECT_TRUE(enabled("aFicheRiza"));
}

// The report pieces come through the window's hooks: the "&Impression" page
// built once the folder is open, emptied when it closes, what they keep on the
// folder let go before the connection closes; a printed list's report
// prepared by them.
TEST_F(MainWindowTest, TheReportHooksBuildThePrintPageAndPrepareTheListReports)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    QStringList calls;
    prepare = [&calls](TMainFrm &main) {
        rz::MainReportHooks hooks;
        hooks.buildReportsPage = [&calls](RibbonPage &page) {
            calls << QStringLiteral("build ") + page.objectName();
            page.addGroup(QStringLiteral("Etats"));
        };
        hooks.clearReportsPage = [&calls](RibbonPage &page) {
            calls << QStringLiteral("clear ") + page.objectName();
            page.clear();
        };
        hooks.configListReport = [&calls](TZEPHFullList *list, rz::report::Report *) {
            calls << QStringLiteral("config ") + list->objectName();
        };
        hooks.folderClosing = [&calls, &main] {
            calls << (main.GlobalData().SQLConnection().isConnected() ? QStringLiteral("closing connected")
                                                                      : QStringLiteral("closing too late"));
        };
        main.SetReportHooks(std::move(hooks));
    };
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork());
    RibbonPage *print = window->Page(QStringLiteral("pgImpression"));
    ASSERT_NE(print, nullptr);
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.mid(calls.size() - 2),
              (QStringList{QStringLiteral("clear pgImpression"), QStringLiteral("build pgImpression")}));
    EXPECT_EQ(print->groups().size(), 1); // emptied before each build

    calls.clear();
    window->ZEPHListCreditsBails().ConfigReport(nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("config ZEPHListCreditsBails")});

    calls.clear();
    window->ExecuteCommand(QStringLiteral("aClose"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("closing connected"), QStringLiteral("clear pgImpression")}));
    EXPECT_TRUE(print->groups().isEmpty());
}

TEST_F(MainWindowTest, GroupingCommandsTakeTheFolderCaptions)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    Query::run(db(), QStringLiteral("UPDATE IM_Enums SET Libellé = ? WHERE Id_Enum = 1"),
               {QStringLiteral("Site:|Sites...|Sites")});
    Query::run(db(), QStringLiteral("UPDATE IM_Enums SET Libellé = ? WHERE Id_Enum = 2"), {QStringLiteral("| |")});
    writeProfile(database().name());
    start(typePassword());
    const QAction *first = window->Action(QStringLiteral("aaRegroupement1"));
    EXPECT_EQ(first->text(), QStringLiteral("Sites..."));
    EXPECT_EQ(first->toolTip(), QStringLiteral("Sites"));
    EXPECT_EQ(first->statusTip(), QStringLiteral("Saisie, modification, consultation des Sites"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(window->Action(QStringLiteral("aaRegroupement2"))->isVisible());
    EXPECT_TRUE(window->Action(QStringLiteral("aaRegroupement3"))->isVisible());
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowSaySoAndRegisteredOnesOpen)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    start(typePassword());
    ScriptedMessageBoxes boxes;
    window->ExecuteCommand(QStringLiteral("aJournaux"));
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("La fonctionnalité 'Journaux' sera implémentée ultérieurement!")});

    int opened = 0;
    window->Commands().add(QStringLiteral("aJournaux"), OpenKind::Single, [&opened](QWidget *) { ++opened; });
    window->Action(QStringLiteral("aJournaux"))->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(MainWindowTest, DeletingTheOpenFolderLeavesForTheServerInAdministration)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    ScriptedMessageBoxes boxes({MessageButton::Yes});
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork()) << boxes.texts().join(u'\n').toStdString();
    window->ExecuteCommand(QStringLiteral("aSetAdminMode"));
    db().close(); // the window's session is the only one left

    QString selected;
    whenModalShown<TDropDB_Frm>([&](TDropDB_Frm *dialog) {
        selected = window->Admin().SelectedBaseName();
        dialog->ExecuteAction();
        dialog->reject();
    });
    window->ExecuteCommand(QStringLiteral("aBaseDelete"));
    EXPECT_EQ(selected, database().name()); // the open folder comes selected
    EXPECT_EQ(boxes.texts().value(1), QStringLiteral("Le dossier '%1' à été supprimé").arg(database().name()));
    const Connection &connection = window->GlobalData().SQLConnection();
    EXPECT_TRUE(connection.isConnected());
    EXPECT_TRUE(connection.isMaster());
    EXPECT_TRUE(window->AdminMenuMode());
    EXPECT_EQ(visiblePages(), adminPages());
    auto server = ServerAdmin::forConnection(window->GlobalData().SQLConnection());
    EXPECT_FALSE(server->nameInUse(database().name()));
    // The fixture removes its database after the test.
    server->createDatabase(database().name());
}

TEST_F(MainWindowTest, AWindowThatRefusesToCloseKeepsTheModeAndTheFolder)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    start(typePassword());
    auto *child = ShowSingleForm<StubbornForm>();
    ASSERT_NE(child, nullptr);
    window->ExecuteCommand(QStringLiteral("aSetAdminMode"));
    EXPECT_FALSE(window->AdminMenuMode());
    window->ExecuteCommand(QStringLiteral("aClose"));
    EXPECT_TRUE(window->GlobalData().SQLConnection().isConnected());
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the program stays while a window keeps its work";
    child->refuse = false;
    window->ExecuteCommand(QStringLiteral("aClose"));
    EXPECT_FALSE(window->GlobalData().SQLConnection().isConnected());
}

TEST(AboutBox, TellsTheVersionAndTheConnection)
{
    AboutFacts facts;
    facts.appVersion = QStringLiteral("6.2.0.0");
    facts.appDescription = QStringLiteral("Divavuzoduduviz");
    EXPECT_EQ(TAbout_Frm::VersionLine(facts), QStringLiteral("Version 6.2.0.0 - Divavuzoduduviz"));
    facts.appDescription.clear();
    EXPECT_EQ(TAbout_Frm::VersionLine(facts), QStringLiteral("Version 6.2.0.0"));
    for (const QString &line : TAbout_Frm::ConnectionLines(facts))
        EXPECT_TRUE(line.isEmpty());

    facts.connected = true;
    facts.serverName = QStringLiteral("serveur");
    facts.baseName = QStringLiteral("Compta");
    facts.deviseCode = QStringLiteral("€");
    facts.nbDecDossier = 2;
    facts.userName = QStringLiteral("DUPONT");
    facts.connectToBaseCount = 1;
    facts.connectToRizaCount = 3;
    EXPECT_EQ(
        TAbout_Frm::ConnectionLines(facts),
        (QStringList{QStringLiteral("Nom du serveur SQL: serveur"), QString(), QStringLiteral("Dossier    : Compta"),
                     QStringLiteral("Devise     : € - (2 décimale(s))"), QStringLiteral("Utilisateur: DUPONT"),
                     QStringLiteral("1 utilisateur(s) connecté(s) au dossier, 3 utilisateur(s) connecté(s) à "
                                    "l'application.")}));
}

} // namespace
} // namespace rz::test

#include "MainWindowTest.moc"
