// The folder creation wizard driven as a user does: its pages in their order,
// the checks of each Next with their messages, and the run on the last page.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"

#include "platform/core/MessageBox.h"
#include "platform/db/FolderName.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/ui/LogPanel.h"
#include "shell/UpgradePlan.h"
#include "shell/forms/CreateDataBaseFrm.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace rz::test {
namespace {

class CreateDataBaseWizard : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        admin = std::make_unique<TAdmin_DM>(db(), deliveredScripts());
    }
    void TearDown() override
    {
        wizard.reset();
        if (db().databaseName() != database().name()) {
            db().close();
            db().setDatabaseName(database().name());
            db().open();
        }
        for (const QString &name : std::as_const(created)) {
            try {
                admin->ServerAdministration().dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
            } catch (const std::exception &) {
            }
        }
        admin.reset();
        ShellDatabaseTest::TearDown();
    }

    TCreateDataBase_Frm &open()
    {
        wizard = std::make_unique<TCreateDataBase_Frm>(*admin, false, QStringLiteral("POSTE"));
        wizard->restart();
        return *wizard;
    }
    bool locationChosen() { return admin->ServerAdministration().offers(ServerAdmin::Operation::ChooseLocation); }
    QString own(const char *suffix)
    {
        const QString name =
            QStringLiteral("wz%1_").arg(QCoreApplication::applicationPid()) + QString::fromUtf8(suffix);
        created.append(name);
        return name;
    }
    /// Next on the current page; the boxes it showed.
    QStringList next()
    {
        ScriptedMessageBoxes boxes;
        wizard->next();
        return boxes.texts();
    }
    QStringList finish()
    {
        ScriptedMessageBoxes boxes;
        wizard->button(QWizard::FinishButton)->click();
        return boxes.texts();
    }

    std::unique_ptr<TAdmin_DM> admin;
    std::unique_ptr<TCreateDataBase_Frm> wizard;
    QStringList created;
};

TEST_F(CreateDataBaseWizard, PagesFollowTheKindChosen)
{
    TCreateDataBase_Frm &w = open();
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page1);
    EXPECT_TRUE(child<QRadioButton>(&w, "rbIntegrated")->isChecked());

    // Integrated: the accounting database's page, then back to the kind.
    EXPECT_TRUE(next().isEmpty());
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page3);
    w.back();
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page1);

    // Independent: name and location (preset where it is chosen), then the run,
    // whose Back returns to the name.
    child<QRadioButton>(&w, "rbIndependent")->setChecked(true);
    EXPECT_TRUE(next().isEmpty());
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page2);
    EXPECT_FALSE(w.Integrated());
    EXPECT_EQ(child<QLineEdit>(&w, "edBasePath")->text().isEmpty(), !locationChosen());
    EXPECT_EQ(child<QLineEdit>(&w, "edBasePath")->isEnabled(), locationChosen());
    EXPECT_EQ(child<QAction>(&w, "aBrowse")->isEnabled(), locationChosen());
    child<QLineEdit>(&w, "edBaseName")->setText(own("ordre"));
    EXPECT_TRUE(next().isEmpty());
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page4);
    w.back();
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page2);
}

TEST_F(CreateDataBaseWizard, NextRefusesWhatCannotNameANewFolder)
{
    struct Case
    {
        QString name;
        QString location; // empty: the preset one
        QString message;
        bool locationOnly;
    };
    const QString taken = database().name();
    // What is wrong, then the rule on the next line.
    const QString invalid = FolderName::InvalidMessage + QStringLiteral("\nIl ne peut contenir que des lettres, des "
                                                                        "chiffres, \"_\" et \"-\", 63 caractères au "
                                                                        "plus (une lettre accentuée compte pour deux), "
                                                                        "et ne peut pas être \"master\".");
    const QList<Case> cases{
        {QStringLiteral("  "), {}, QStringLiteral("Le nom du dossier n'est pas renseigné"), false},
        {QStringLiteral("a'b"), {}, invalid, false},
        {QStringLiteral("x];DROP"), {}, invalid, false},
        {QStringLiteral("Mon dossier"), {}, invalid, false},
        {taken, {}, QStringLiteral("Le dossier existe déja. Veuillez choisir un autre nom"), false},
        {taken.toUpper(), {}, QStringLiteral("Le dossier existe déja. Veuillez choisir un autre nom"), false},
        {QStringLiteral("libre"), QStringLiteral("   "), QStringLiteral("L'emplacement n'est pas renseigné"), true},
        {QStringLiteral("libre"), QStringLiteral("/tmp/a*b"),
         QStringLiteral("L'emplacement n'est pas un nom de répertoire valide"), true},
    };
    TCreateDataBase_Frm &w = open();
    child<QRadioButton>(&w, "rbIndependent")->setChecked(true);
    ASSERT_TRUE(next().isEmpty());
    const QString preset = child<QLineEdit>(&w, "edBasePath")->text();
    for (const Case &c : cases) {
        if (c.locationOnly && !locationChosen())
            continue;
        child<QLineEdit>(&w, "edBaseName")->setText(c.name);
        child<QLineEdit>(&w, "edBasePath")->setText(c.location.isEmpty() ? preset : c.location);
        EXPECT_EQ(next(), QStringList{c.message}) << c.name.toStdString();
        EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page2) << c.name.toStdString();
    }
}

TEST_F(CreateDataBaseWizard, AServerWithoutAccountingOffersNoTarget)
{
    // A PostgreSQL test server is shared by the test programs running at the
    // same time: another one's accounting folder is a real target there.
    QStringList accountingFolders;
    admin->GetDataBases(accountingFolders, {tbKV});
    if (!accountingFolders.isEmpty())
        GTEST_SKIP() << "the server holds accounting folders: " << accountingFolders.join(u' ').toStdString();
    TCreateDataBase_Frm &w = open();
    // One may also come and go while the wizard reads the server; the
    // SQLite run, whose server is the test's own, always checks.
    const int offered = child<QComboBox>(&w, "cbKVBases")->count();
    if (offered > 0 && db().engine() == Engine::PostgreSQL)
        GTEST_SKIP() << "another test program's accounting folder was on the server when the wizard read it";
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(
        child<QLabel>(&w, "lKVRemark")->text(),
        QStringLiteral("Le serveur SQL au quel vous êtes connecté ('POSTE '), ne contient aucun dossier Kestrova, "
                       "ou alors ceux ci contiennent déja les immobilisations!"));
    ASSERT_TRUE(next().isEmpty());
    ASSERT_EQ(w.currentId(), TCreateDataBase_Frm::Page3);
    EXPECT_EQ(next(), QStringList{QStringLiteral("Le nom du dossier n'est pas renseigné")});
    EXPECT_EQ(w.currentId(), TCreateDataBase_Frm::Page3);
}

TEST_F(CreateDataBaseWizard, FinishRunsTheCreationThenCloses)
{
    TCreateDataBase_Frm &w = open();
    w.show();
    child<QRadioButton>(&w, "rbIndependent")->setChecked(true);
    ASSERT_TRUE(next().isEmpty());
    const QString name = own("assistant");
    child<QLineEdit>(&w, "edBaseName")->setText(QStringLiteral("  ") + name + QStringLiteral(" "));
    ASSERT_TRUE(next().isEmpty());
    ASSERT_EQ(w.currentId(), TCreateDataBase_Frm::Page4);
    EXPECT_TRUE(w.button(QWizard::CancelButton)->isVisible());

    // The first Finish runs the creation and keeps the log on screen.
    EXPECT_TRUE(finish().isEmpty()) << child<LogPanel>(&w, "edLog")->logText().toStdString();
    EXPECT_TRUE(w.CreateDone());
    EXPECT_TRUE(w.CreateOK());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.button(QWizard::FinishButton)->text(), QStringLiteral("Fermer"));
    EXPECT_FALSE(w.button(QWizard::CancelButton)->isVisible());
    EXPECT_FALSE(w.button(QWizard::BackButton)->isVisible());
    EXPECT_TRUE(child<LogPanel>(&w, "edLog")
                    ->logText()
                    .contains(QStringLiteral("Création du dossier '") + name + QStringLiteral("' effectuée")));
    EXPECT_EQ(db().databaseName(), name);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Version FROM IM_SysAppInfo")).toString(),
              SchemaVersions::current());

    // The next one closes it with OK.
    EXPECT_TRUE(finish().isEmpty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(CreateDataBaseWizard, AFailedCreationIsShownAndClosesWithCancel)
{
    ScriptsCopy scripts;
    scripts.remove(QStringLiteral("1.0/Create/ValidId.sql"));
    admin = std::make_unique<TAdmin_DM>(db(), scripts.tree());
    TCreateDataBase_Frm &w = open();
    w.show();
    child<QRadioButton>(&w, "rbIndependent")->setChecked(true);
    ASSERT_TRUE(next().isEmpty());
    const QString name = own("echec");
    child<QLineEdit>(&w, "edBaseName")->setText(name);
    ASSERT_TRUE(next().isEmpty());

    EXPECT_EQ(
        finish(),
        QStringList{
            QStringLiteral("Script '%1' non trouvé.").arg(scripts.path(QStringLiteral("1.0/Create/ValidId.sql")))});
    EXPECT_TRUE(w.CreateDone());
    EXPECT_FALSE(w.CreateOK());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(db().databaseName(), database().name());
    EXPECT_FALSE(admin->DataBaseNameAlreadyUsed(name));

    EXPECT_TRUE(finish().isEmpty());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

} // namespace
} // namespace rz::test
