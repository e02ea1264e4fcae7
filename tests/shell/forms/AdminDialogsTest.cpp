// The folder administration dialogs driven as a user does: a file that holds
// no independent folder is refused by the attach dialog, and the users
// dialog closes once its changes reached the server, or from the second
// failed try on.
#include "tests/shell/UsersTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"

#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "shell/AdminDM.h"
#include "shell/forms/AttachDBFrm.h"
#include "shell/forms/DropDBFrm.h"
#include "shell/forms/SaveDBFrm.h"
#include "shell/forms/UsersFrm.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace rz::test {
namespace {

class AdminDialogsTest : public UsersTest
{
protected:
    // The context borrows the fixture's admin, names the fixture's folder as the open one, and
    // always agrees to leave it.
    AdminDialogContext context()
    {
        AdminDialogContext c;
        c.admin = m_admin.get();
        c.openFolder = m_folder;
        c.leaveFolder = [](const QString &) { return true; };
        return c;
    }
};

TEST_F(AdminDialogsTest, AFileWithoutAnIndependentFolderIsDetachedAgainAndRefused)
{
    // Attaching a file applies to SQLite only.
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL moves folders by backup and restore";
    const QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("compta.sqlite"));
    {
        // The inner block ends this connection's lifetime before the dialog opens the file. The
        // file gets three tables but none of the folder tables the attach dialog looks for.
        auto accounting = Connection::sqliteFile(file, true);
        accounting->open();
        for (const char *table : {"COMPTES", "ENUMERES", "ECRITURES"})
            accounting->execute(QStringLiteral("CREATE TABLE %1 (Id INT)").arg(QString::fromLatin1(table)));
    }
    const QString name = m_folder + QStringLiteral("_compta");

    TAttachDB_Frm dialog(context());
    dialog.show();
    child<QLineEdit>(&dialog, "edFileName")->setText(file);
    child<QLineEdit>(&dialog, "edBaseName")->setText(name);
    // The scripted Yes answers the confirmation. The second box is the refusal, which the test
    // reads rather than answers.
    ScriptedMessageBoxes boxes({MessageButton::Yes});
    child<QPushButton>(&dialog, "btAttach")->click();

    EXPECT_EQ(
        boxes.texts(),
        (QStringList{QStringLiteral("Confirmez-vous l'attachement du fichier '%1' au dossier '%2'?").arg(file, name),
                     QStringLiteral("Ce fichier ne contient pas un dossier d'immobilisations indépendant")}));
    // After the refusal the name is not registered, the file stays in place, and the dialog stays
    // open for another try.
    EXPECT_FALSE(m_admin->DataBaseNameAlreadyUsed(name));
    EXPECT_TRUE(QFileInfo::exists(file)) << "the file is left where it was";
    EXPECT_TRUE(dialog.isVisible());
}

// Each case adds a user whose login the server refuses while it is blocked,
// then closes the dialog once per entry of blockedAtClose.
TEST_F(AdminDialogsTest, TheUsersDialogClosesOnceSavedOrFromTheSecondFailedTryOn)
{
    // u5 closes at the first try. u6 fails once and stays open, then the unblocked second close
    // saves and closes. u7 fails twice; the second failure still closes the dialog, but its login
    // is never created.
    const struct
    {
        const char *user;
        QList<bool> blockedAtClose;
        QList<bool> openAfter;
        bool created;
    } cases[] = {
        {"u5", {false}, {false}, true},
        {"u6", {true, false}, {true, false}, true},
        {"u7", {true, true}, {true, false}, false},
    };
    for (const auto &c : cases) {
        const QString user = QString::fromUtf8(c.user);
        // Each case builds its own dialog, so the save attempts of one user do not carry over to
        // the next.
        TUsers_Frm dialog(m_globals, context(), derived);
        dialog.show();
        DataSet &list = dialog.Users_DM().jvmUsers();
        list.append();
        list.fieldByName(QStringLiteral("UserName")).setAsString(user);
        list.fieldByName(QStringLiteral("PassWord")).setAsString(QStringLiteral("secret"));
        list.post();
        for (qsizetype i = 0; i < c.blockedAtClose.size(); ++i) {
            if (c.blockedAtClose.at(i))
                blockLogin(login(c.user));
            ScriptedMessageBoxes boxes;
            child<QPushButton>(&dialog, "btClose")->click();
            if (c.blockedAtClose.at(i)) {
                // The login is unblocked right after the click and before the ASSERT. A failing
                // ASSERT returns from the test, and unblocking first keeps it from leaving the
                // login behind.
                unblockLogin(login(c.user));
                ASSERT_EQ(boxes.shown().size(), 1) << c.user << " close " << i;
                EXPECT_TRUE(boxes.texts().constFirst().contains(login(c.user)))
                    << boxes.texts().constFirst().toStdString();
            } else {
                EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
            }
            EXPECT_EQ(dialog.isVisible(), c.openAfter.at(i)) << c.user << " close " << i;
        }
        // The login exists only when one of the closes saved successfully.
        EXPECT_EQ(folderLogins().contains(login(c.user)), c.created) << c.user;
    }
}

// The lists of folders show their locations only where the server lets the
// user choose them: a PostgreSQL server places its folders itself.
// The backup command says why it is unavailable, where the file is typed.
TEST_F(AdminDialogsTest, TheBackupSaysWhyItCannotRun)
{
    // The list holds the independent folders only.
    for (const char *table : {"IM_Biens", "IM_Annuités", "IM_RèglesCalcul"})
        m_globals.SQLConnection().execute(QStringLiteral("CREATE TABLE %1 (Id INT)").arg(QString::fromUtf8(table)));
    TSaveDB_Frm dialog(context());
    dialog.show();
    DataSet &bases = m_admin->jvmBases();
    // The three tables created above make the open folder count as independent, so the list has a
    // selected base to back up.
    ASSERT_FALSE(m_admin->SelectedBaseName().isEmpty());
    auto *command = child<QPushButton>(&dialog, "btAction");
    auto *reason = child<QLabel>(&dialog, "lbUnavailable");
    ASSERT_NE(command, nullptr);
    ASSERT_NE(reason, nullptr);
    const QTemporaryDir files;
    // typeFile puts the bases dataset into edit mode if it is browsing, then writes
    // BackupFileName. The dialog re-evaluates the command from that field.
    const auto typeFile = [&](const QString &file) {
        if (bases.state() == DataSetState::Browse)
            bases.edit();
        bases.fieldByName(QStringLiteral("BackupFileName")).setValue(file);
    };

    // The Documents directory is never created inside the temporary folder, so the backup's target
    // directory is missing.
    const QString missing = files.filePath(QStringLiteral("Documents"));
    typeFile(QDir(missing).filePath(QStringLiteral("dossier.bak")));
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(reason->isHidden());
    EXPECT_EQ(reason->text(),
              QStringLiteral("Le répertoire '%1' n'existe pas : choisissez-en un autre avec \"...\" ou créez-le.")
                  .arg(QDir::toNativeSeparators(missing)));
    // The tooltip repeats the reason, so the disabled button explains itself too.
    EXPECT_EQ(command->toolTip(), reason->text());

    typeFile(QString());
    EXPECT_FALSE(command->isEnabled());
    EXPECT_EQ(reason->text(), QStringLiteral("Indiquez le fichier de sauvegarde."));

    // A file in the existing temporary folder enables the command and hides the reason.
    typeFile(files.filePath(QStringLiteral("dossier.bak")));
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(reason->isHidden());
    // cancel() leaves edit mode without posting the typed file name.
    bases.cancel();
}

TEST_F(AdminDialogsTest, TheFolderListsShowLocationsOnlyWhereTheyAreChosen)
{
    TDropDB_Frm dialog(context());
    dialog.show();
    auto *grid = child<DBGrid>(&dialog, "dbgBases");
    ASSERT_NE(grid, nullptr);
    QStringList titles;
    // Collects every horizontal header title of the grid's model, including the location column
    // when it is present.
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles.contains(QStringLiteral("Emplacement du dossier (relativement au serveur)")),
              engine() == Engine::SQLite)
        << titles.join(u'|').toStdString();
}

} // namespace
} // namespace rz::test
