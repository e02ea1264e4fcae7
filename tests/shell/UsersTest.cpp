// The users of a folder and their logins, on both engines, and the names the
// backup dialogs propose.
#include "ShellTestSupport.h"
#include "UsersTestSupport.h"

#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/SqliteServerAdmin.h"
#include "shell/BackupFileNames.h"
#include "shell/GlobalDM.h"
#include "shell/UsersDM.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace rz::test {
namespace {

// proposed() and defaultFolderBeside() never touch the disk. The exists predicate answers true for
// /sauvegardes and /data/Backup only, and every other folder counts as absent.
TEST(BackupFileNames, TheProposedName)
{
    // 2024-03-07 09:05:59 gives the stamp 202403070905. The seconds are dropped, and this is why
    // the 09:05:01 case further down gets the same name.
    const DateTime now = DateTime::encodeDateTime(2024, 3, 7, 9, 5, 59);
    const auto exists = [](const QString &folder) { return folder == u"/sauvegardes" || folder == u"/data/Backup"; };
    struct Case
    {
        const char *last;
        const char *defaultFolder;
        const char *expected;
    };
    // First case: the last backup's folder exists, so it is kept and the old stamp is replaced.
    // Second: the last folder is absent, so the default folder is used. Third: there is no last
    // backup, so the default folder is used. Fourth: there is nothing at all, so the result is a
    // bare file name. The base name " ventes " is trimmed each time.
    const Case cases[] = {
        {"/sauvegardes/ventes_202401010000.bak", "/ailleurs", "/sauvegardes/ventes_202403070905.bak"},
        // The folder of the last backup is gone from this workstation.
        {"/disparu/ventes.bak", "/ailleurs", "/ailleurs/ventes_202403070905.bak"},
        {"", "/ailleurs", "/ailleurs/ventes_202403070905.bak"},
        {"", "", "ventes_202403070905.bak"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupFileNames::proposed(QStringLiteral(" ventes "), QString::fromUtf8(c.last),
                                            QString::fromUtf8(c.defaultFolder), now, exists),
                  QString::fromUtf8(c.expected))
            << c.last;
    // Two backups within the same minute get the same name.
    EXPECT_EQ(BackupFileNames::proposed(QStringLiteral("ventes"), {}, {}, DateTime::encodeDateTime(2024, 3, 7, 9, 5, 1),
                                        exists),
              QStringLiteral("ventes_202403070905.bak"));

    // For /data/dossiers/ventes.sqlite, the candidate is Backup beside the folder's parent,
    // /data/Backup, which exists. For /srv/dossiers, /srv/Backup is absent, so /srv itself is
    // proposed. An empty path gives an empty folder.
    EXPECT_EQ(BackupFileNames::defaultFolderBeside(QStringLiteral("/data/dossiers/ventes.sqlite"), exists),
              QStringLiteral("/data/Backup"));
    EXPECT_EQ(BackupFileNames::defaultFolderBeside(QStringLiteral("/srv/dossiers/ventes.sqlite"), exists),
              QStringLiteral("/srv"));
    EXPECT_TRUE(BackupFileNames::defaultFolderBeside(QString(), exists).isEmpty());
}

TEST_F(UsersTest, AUserOpensItsFolderOnlyWithTheDerivedPassword)
{
    ScriptedMessageBoxes boxes;
    // add() only posts the row in the dataset. Nothing reaches the server until SaveUsers.
    add(QStringLiteral("u2"), QStringLiteral("Mot de passe"));
    ASSERT_TRUE(m_users->SaveUsers()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(folderLogins(), QStringList{login("u2")});
    // The login is the user name joined to the upper-cased folder by an underscore. For example,
    // u2 in folder usr42_ventes gives U2_USR42_VENTES.
    EXPECT_EQ(login("u2"), QStringLiteral("U2_") + m_folder.toUpper());

    // The fixture's derived() prefixes "dérivé:" for non-administrators. So only the derived text
    // opens the folder, and the typed password is refused.
    const QString sent = QStringLiteral("dérivé:Mot de passe");
    EXPECT_TRUE(connects(login("u2"), sent, m_folder));
    EXPECT_FALSE(connects(login("u2"), QStringLiteral("Mot de passe"), m_folder));
    // The right login and password still fail on the second folder, so the login is bound to its
    // own folder.
    EXPECT_FALSE(connects(login("u2"), sent, m_other));
    // On PostgreSQL the role must hold no superuser, createdb or createrole flag. Its only
    // membership is the folder's group role, "RZ_" followed by the folder.
    if (engine() == Engine::PostgreSQL) {
        // Nothing server-wide: no administrator, no database, no role.
        EXPECT_FALSE(Query::scalar(db(),
                                   QStringLiteral("SELECT rolsuper OR rolcreatedb OR rolcreaterole FROM pg_roles "
                                                  "WHERE rolname = ?"),
                                   {login("u2")})
                         .toBool());
        EXPECT_EQ(Query::texts(db(),
                               QStringLiteral("SELECT g.rolname FROM pg_auth_members m JOIN pg_roles r ON r.oid = "
                                              "m.member JOIN pg_roles g ON g.oid = m.roleid WHERE r.rolname = ?"),
                               {login("u2")}),
                  QStringList{QStringLiteral("RZ_") + m_folder});
    }

    // A new password, then the user's removal.
    m_users->LoadUsers();
    ASSERT_TRUE(users().locate(QStringLiteral("UserName"), QStringLiteral("U2")));
    // A saved user's name is read-only, so only its password can change.
    EXPECT_TRUE(users().fieldByName(QStringLiteral("UserName")).isReadOnly());
    users().edit();
    users().fieldByName(QStringLiteral("PassWord")).setAsString(QStringLiteral("autre"));
    users().post();
    // Saving the new password replaces the old one on the server: the old derived text now fails
    // and the new one connects.
    ASSERT_TRUE(m_users->SaveUsers());
    EXPECT_FALSE(connects(login("u2"), sent, m_folder));
    EXPECT_TRUE(connects(login("u2"), QStringLiteral("dérivé:autre"), m_folder));

    // Deleting a saved user throws Abort after marking the row and hiding it. The login itself is
    // dropped only at the next SaveUsers.
    EXPECT_THROW(users().deleteRecord(), Abort); // marked, out of view
    EXPECT_TRUE(users().isEmpty());
    ASSERT_TRUE(m_users->SaveUsers());
    EXPECT_TRUE(folderLogins().isEmpty());
    EXPECT_FALSE(connects(login("u2"), QStringLiteral("dérivé:autre"), m_folder));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(UsersTest, TheRulesOfANewUser)
{
    ScriptedMessageBoxes boxes;
    add(QStringLiteral("u1"), QStringLiteral("un"));
    ASSERT_TRUE(m_users->SaveUsers());
    add(QStringLiteral("u3"), QStringLiteral("trois"));
    // A row never saved is removed outright with no Abort, which frees the name u3 for later.
    users().deleteRecord(); // never saved: simply gone
    // u9 exists as a server login outside this folder. After LoadUsers it is listed in
    // NotAllowedUsers.
    blockLogin(login("u9"));
    m_users->LoadUsers();
    // On PostgreSQL the folder's group role ("RZ_" and the folder) is one too.
    EXPECT_TRUE(m_users->NotAllowedUsers().contains(QStringLiteral("U9")));
    EXPECT_THROW(users().deleteRecord(), Abort); // u1, removed at the save

    struct Case
    {
        const char *name;
        const char *password;
        QString message;
    };
    // Each name is rejected with its own message. A blank name counts as empty. sa and qkz are
    // reserved. U1 collides with the marked but unsaved deletion of u1. u9 is a server login. A
    // quote or a space is invalid. An empty password is refused.
    const Case cases[] = {
        {"  ", "x", QStringLiteral("Le nom de l'utilisateur n'est pas renseigné")},
        {"sa", "x", QStringLiteral("Vous ne pouvez pas créer l'utilisateur 'sa' ou 'QKZ'")},
        {"qkz", "x", QStringLiteral("Vous ne pouvez pas créer l'utilisateur 'sa' ou 'QKZ'")},
        // Deleted in this dialog and not yet saved: still there.
        {"U1", "x", QStringLiteral("L'utilisateur 'U1' existe déja")},
        {"u9", "x", QStringLiteral("L'utilisateur 'u9' est un utilisateur réservé, vous ne pouvez pas le créer")},
        {"o'neil", "x", QStringLiteral("Le nom de l'utilisateur n'est pas valide")},
        {"a b", "x", QStringLiteral("Le nom de l'utilisateur n'est pas valide")},
        {"u4", "", QStringLiteral("Veuillez renseigner le mot de passe pour l'utilisateur 'u4'")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(throwsWithMessage<EUsers_DM>([&] { add(QString::fromUtf8(c.name), QString::fromUtf8(c.password)); },
                                                 c.message))
            << c.name;
        // After the exception the row is still being inserted. cancel() drops it so the next case
        // starts from a clean dataset.
        EXPECT_EQ(users().state(), DataSetState::Insert); // the row stays in edition
        users().cancel();
    }
    // u3 was dropped before any save: its name is free.
    add(QStringLiteral("u3"), QStringLiteral("trois"));
    // This save creates u3 and removes the marked u1, so u3 is the only login left.
    ASSERT_TRUE(m_users->SaveUsers()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(folderLogins(), QStringList{login("u3")});
    unblockLogin(login("u9"));
}

TEST_F(UsersTest, AnExistingLoginIsGivenNothingAndOnlyTheFailureIsReplayed)
{
    ScriptedMessageBoxes boxes;
    add(QStringLiteral("u2"), QStringLiteral("deux"));
    add(QStringLiteral("u5"), QStringLiteral("cinq"));
    // Made on the server between the reading and the save.
    blockLogin(login("u5"));
    // The save reports failure with a single message naming u5's login. u2 is still created and
    // connects, while u5 gets no membership.
    EXPECT_FALSE(m_users->SaveUsers());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().constFirst().contains(login("u5")));
    EXPECT_EQ(folderLogins(), QStringList{login("u2")}); // u5's login got no membership
    EXPECT_FALSE(connects(login("u5"), QStringLiteral("dérivé:cinq"), m_folder));
    EXPECT_TRUE(connects(login("u2"), QStringLiteral("dérivé:deux"), m_folder));

    // The second try replays u5 alone: u2 is settled.
    EXPECT_FALSE(m_users->SaveUsers());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.texts().constLast(), boxes.texts().constFirst());
    EXPECT_EQ(m_users->SaveAttemptCount(), 2);

    unblockLogin(login("u5"));
    // Once the blocking login is gone, the third save creates u5, and both logins belong to the
    // folder.
    EXPECT_TRUE(m_users->SaveUsers());
    EXPECT_EQ(folderLogins(), (QStringList{login("u2"), login("u5")}));
    EXPECT_TRUE(connects(login("u5"), QStringLiteral("dérivé:cinq"), m_folder));
}

} // namespace
} // namespace rz::test
