#include "tests/transfer/TwoFoldersTest.h"

#include "framework/connect/ZEPHDbxConnect.h"
#include "framework/lists/ZEPHHelpListFrm.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"
#include "transfer/forms/TrfBaseFrm.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TrfBaseFrmTest : public TwoFoldersTest
{
protected:
    void SetUp() override
    {
        TwoFoldersTest::SetUp();
        if (HasFatalFailure())
            return;
        frm = std::make_unique<TTrfBase_Frm>(nullptr);
        // The server of the test as the wizard's, without its login page.
        Connection &server = frm->serverConnection();
        server.setEngine(db().engine());
        server.setHostName(db().hostName());
        server.setUserName(db().userName());
        server.setPassword(db().password());
        server.setCatalogueDatabase(db().catalogueDatabase());
    }
    /// The wizard's module on the two folders instead of the fixture's, which
    /// would count as other sessions.
    void connectWizard()
    {
        dm.SQLCxSource().close();
        dm.SQLCxTarget().close();
        frm->dataModule().ConnectSource(db(), m_sourceName);
        frm->dataModule().ConnectTarget(db(), m_targetName);
    }
    /// The wizard shown on \a page.
    void showOn(int page)
    {
        frm->setStartId(page);
        frm->show();
        frm->restart();
    }
    QAction *command(const char *text) const
    {
        for (QAction *a : frm->actions())
            if (a->text() == qs(text))
                return a;
        return nullptr;
    }
    void TearDown() override
    {
        frm.reset();
        TwoFoldersTest::TearDown();
    }
    /// The wizard's buttons shown, in its layout.
    QStringList shownButtons() const
    {
        QStringList shown;
        for (QWizard::WizardButton b :
             {QWizard::HelpButton, QWizard::CustomButton1, QWizard::BackButton, QWizard::NextButton,
              QWizard::CustomButton2, QWizard::FinishButton, QWizard::CancelButton})
            if (frm->button(b)->isVisible())
                shown.append(frm->button(b)->text());
        return shown;
    }
    std::unique_ptr<TTrfBase_Frm> frm;
};

TEST_F(TrfBaseFrmTest, TheTargetWarningNamesTheTargetHoldingAssets)
{
    frm->targetList().addItems({m_targetName});
    frm->targetList().setCurrentIndex(0);
    EXPECT_TRUE(frm->targetWarning().isHidden());

    onTarget("INSERT INTO IM_Biens (Id_Bien, Code) VALUES (1, 'B1')");
    frm->targetList().addItems({m_sourceName});
    frm->targetList().setCurrentIndex(1);
    frm->targetList().setCurrentIndex(0);
    EXPECT_FALSE(frm->targetWarning().isHidden());
    EXPECT_EQ(frm->targetWarning().text(),
              qs("Le dossier Kestrova cible '%1' contient déja des immobilisations. Si vous effectuez le transfert, "
                 "TOUTES CES IMMOBILISATIONS SERONT PERDUES!")
                  .arg(m_targetName));
}

TEST_F(TrfBaseFrmTest, MissingFolderNamesAreToldTogether)
{
    struct Case
    {
        bool source;
        bool target;
        const char *expected;
    };
    const Case cases[] = {
        {false, false, "Le nom de la base source n'a pas été précisé.\nLe nom de la base cible n'a pas été précisé."},
        {true, false, "Le nom de la base cible n'a pas été précisé."},
        {false, true, "Le nom de la base source n'a pas été précisé."},
    };
    frm->sourceList().addItems({m_sourceName});
    frm->targetList().addItems({m_targetName});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        frm->sourceList().setCurrentIndex(c.source ? 0 : -1);
        frm->targetList().setCurrentIndex(c.target ? 0 : -1);
        try {
            frm->CheckDossNames();
            ADD_FAILURE() << "accepté";
        } catch (const ETrfBase_Frm &e) {
            EXPECT_EQ(e.message(), qs(c.expected));
        }
    }
    frm->sourceList().setCurrentIndex(0);
    frm->targetList().setCurrentIndex(0);
    EXPECT_NO_THROW(frm->CheckDossNames());
}

// Page 6 shows only its three buttons; while a step runs only "Annuler" is
// enabled, and it asks the step to stop instead of closing.
TEST_F(TrfBaseFrmTest, TheLastPageShowsOnlyItsThreeButtons)
{
    connectWizard();
    showOn(frm->logPageId());
    EXPECT_EQ(shownButtons(), (QStringList{qs("< &Précédent"), qs("Vérifier"), qs("Annuler")}));
    frm->steps()->run([] {}); // verified
    frm->setButtonText(QWizard::FinishButton, frm->steps()->caption());
    struct Seen
    {
        QStringList shown;
        bool back = true;
        bool finish = true;
        bool cancel = false;
        bool stopped = false;
    } seen;
    frm->dataModule().copyOperation = [this, &seen] {
        seen.shown = shownButtons();
        seen.back = frm->button(QWizard::BackButton)->isEnabled();
        seen.finish = frm->button(QWizard::FinishButton)->isEnabled();
        seen.cancel = frm->button(QWizard::CancelButton)->isEnabled();
        frm->button(QWizard::FinishButton)->click(); // ignored
        frm->button(QWizard::CancelButton)->click();
        seen.stopped = frm->dataModule().stopRequested();
    };
    rz::ScriptedMessageBoxes boxes;
    frm->button(QWizard::FinishButton)->click();
    EXPECT_EQ(seen.shown, (QStringList{qs("< &Précédent"), qs("Tranférer"), qs("Annuler")}));
    EXPECT_FALSE(seen.back);
    EXPECT_FALSE(seen.finish);
    EXPECT_TRUE(seen.cancel);
    EXPECT_TRUE(seen.stopped);
    EXPECT_TRUE(frm->isVisible());
    // The stop rolled the transfer back: "Tranférer" again, its cause told.
    EXPECT_EQ(boxes.texts(), QStringList{rz::BatchRun::StoppedText});
    EXPECT_EQ(shownButtons(), (QStringList{qs("< &Précédent"), qs("Tranférer"), qs("Annuler")}));
    EXPECT_TRUE(frm->button(QWizard::BackButton)->isEnabled());
    EXPECT_TRUE(frm->button(QWizard::FinishButton)->isEnabled());
    frm->button(QWizard::CancelButton)->click();
    EXPECT_FALSE(frm->isVisible());
}

// Coming back to the last page asks for a verification again: the choices
// may have changed meanwhile.
TEST_F(TrfBaseFrmTest, EnteringTheLastPageAgainAsksForAVerification)
{
    showOn(TTrfBase_Frm::PageComptes);
    frm->next();
    ASSERT_EQ(frm->currentId(), frm->logPageId());
    frm->steps()->run([] {}); // verified
    frm->setButtonText(QWizard::FinishButton, frm->steps()->caption());
    ASSERT_EQ(frm->button(QWizard::FinishButton)->text(), qs("Tranférer"));
    frm->back();
    EXPECT_EQ(shownButtons(),
              (QStringList{qs("&Aide"), qs("Début"), qs("< &Précédent"), qs("&Suivant >"), qs("Fin"), qs("Annuler")}));
    frm->next();
    EXPECT_EQ(frm->steps()->current(), 0);
    EXPECT_EQ(frm->button(QWizard::FinishButton)->text(), qs("Vérifier"));
    EXPECT_EQ(shownButtons(), (QStringList{qs("< &Précédent"), qs("Vérifier"), qs("Annuler")}));
}

// The selection pages show "Début" and "Fin" around the way back and forth.
TEST_F(TrfBaseFrmTest, TheSelectionPagesShowFirstAndLastPageButtons)
{
    showOn(TTrfBase_Frm::PageJournaux);
    EXPECT_EQ(shownButtons(),
              (QStringList{qs("&Aide"), qs("Début"), qs("< &Précédent"), qs("&Suivant >"), qs("Fin"), qs("Annuler")}));
    EXPECT_FALSE(frm->button(QWizard::CustomButton1)->isEnabled()); // the first page shown
}

// F2 on the journals' page opens the accounting's journals and puts the one
// chosen in the current row, in edit mode.
TEST_F(TrfBaseFrmTest, F2PutsTheChosenJournalInTheRow)
{
    onSource("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (7, 'BQ', 'Banque')");
    connectWizard();
    frm->dataModule().BuildEquiJournaux();
    showOn(TTrfBase_Frm::PageJournaux);
    rz::DataSet &rows = frm->dataModule().jvmEquiJournaux;
    ASSERT_TRUE(rows.locate(QStringLiteral("CodeJournSource"), QStringLiteral("BQ")));
    // A cell being typed is written into the row first.
    rz::DBGrid &grid = frm->journalsGrid();
    grid.setFocus();
    QAction *f2 = command("Liste des journaux de KV...");
    ASSERT_NE(f2, nullptr);
    EXPECT_TRUE(f2->isVisible());
    EXPECT_EQ(f2->shortcut(), QKeySequence(Qt::Key_F2));
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto *list = qobject_cast<TZEPHHelpList_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        listed = list->List()->locate(QStringLiteral("Code"), QStringLiteral("OD"));
        list->AchieveButton()->click();
    });
    f2->trigger();
    EXPECT_TRUE(listed);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("CodeJournTarget")).asString(), QStringLiteral("OD"));
    EXPECT_EQ(rows.state(), rz::DataSetState::Edit);
    EXPECT_FALSE(command("Liste des comptes de KV...")->isVisible());
}

// The server page starts from Riza's connection profile: the user as the
// profile holds it (a PostgreSQL role's name keeps its case), never a
// password. A refused login is told in French and keeps the page; the right
// password connects.
TEST_F(TrfBaseFrmTest, TheServerPageTakesTheProfilesUserAndTellsARefusalInFrench)
{
    QString password = db().password();
    if (engine() == Engine::SQLite) {
        // The data directory gets the administrator Riza would have made.
        password = qs("secret");
        Connection first;
        first.setEngine(Engine::SQLite);
        first.setHostName(db().hostName());
        first.setDatabaseName(Connection::MasterDatabase);
        first.setUserName(qs("sa"));
        first.setPassword(password);
        ServerAdmin::checkLogin(first, [](const QString &) { return true; });
    }
    const QString user = engine() == Engine::SQLite ? qs("sa") : db().userName();
    const QTemporaryDir dir;
    SettingsStore settings(dir.filePath(qs("riza.ini")));
    settings.writeString(qs("ConnectParams/Engine"), engineProfileName(engine()));
    settings.writeString(qs("ConnectParams/ServerName"), db().hostName());
    settings.writeString(qs("ConnectParams/UserName"), user);
    settings.writeString(qs("ConnectParams/CatalogueDatabase"), db().catalogueDatabase());

    TTrfBase_Frm wizard(&settings);
    EXPECT_EQ(wizard.serverName().text(), db().hostName());
    EXPECT_EQ(wizard.userName().text(), user);
    EXPECT_TRUE(wizard.password().text().isEmpty());
    wizard.setStartId(TTrfBase_Frm::PageServer);
    wizard.show();
    wizard.restart();

    rz::ScriptedMessageBoxes boxes;
    wizard.password().setText(password + qs("x"));
    wizard.next();
    EXPECT_EQ(wizard.currentId(), TTrfBase_Frm::PageServer);
    EXPECT_EQ(
        boxes.texts(),
        QStringList{
            qs("Connexion refusée : l'utilisateur '%1' est inconnu ou son mot de passe est incorrect.").arg(user)});

    // The server alone: going on lists every database of the server, which
    // the other tests sharing it create and drop meanwhile.
    wizard.password().setText(password);
    EXPECT_NO_THROW(wizard.ConnectServer());
    EXPECT_TRUE(wizard.serverConnection().isConnected());
    EXPECT_EQ(wizard.serverConnection().userName(), user);
}
