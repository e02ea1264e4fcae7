#include "ShellTestSupport.h"

#include "platform/dataprovider/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/WindowMessage.h"
#include "shell/FolderQueries.h"
#include "shell/GlobalDM.h"
#include "tests/support/db/OtherUser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <stdexcept>

namespace rz::test {
namespace {

TEST(VersionComparison, OnlyMajorAndMinorCount)
{
    struct Case
    {
        const char *app;
        const char *base;
        int expected;
    };
    const Case cases[] = {
        {"6.2.0.0", "6.2", 0},   {"6.2.0.0", "6.1", -1}, {"6.2.0.0", "7.0", 1},
        {"6.2.0.0", "6.2.5", 0}, {"6.2.0.0", "5.9", -1}, {"6.2.0.0", "", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TGlobalDataModule::CompareVersions(QString::fromUtf8(c.app), QString::fromUtf8(c.base)), c.expected)
            << c.app << " / " << c.base;
    }
    EXPECT_EQ(versionRank(QStringLiteral("6.2")), 6 * 65025 + 2 * 255);
}

TEST(LoginNames, FolderSuffixIsAddedAndRemovedAtTheEndOnly)
{
    TGlobalDataModule module;
    struct Case
    {
        const char *folder;
        const char *user;
        const char *login;
        const char *back;
        const char *profile; ///< what the login dialog and the connection profile show
    };
    const Case cases[] = {
        {"Compta2", "u1", "U1_COMPTA2", "U1", "U1"}, {"COMPTA", "A_COMPTA", "A_COMPTA_COMPTA", "A_COMPTA", "A_COMPTA"},
        {"COMPTA", "b", "B_COMPTA", "B", "B"},       {"master", "dupont", "DUPONT", "DUPONT", "DUPONT"},
        {"COMPTA", "Sa", "sa", "SA", "sa"},          {"master", "SA", "sa", "SA", "sa"},
        {"COMPTA", "qkz", "QKZ", "QKZ", "QKZ"},
    };
    for (const Case &c : cases) {
        module.SQLConnection().setDatabaseName(QString::fromUtf8(c.folder));
        const QString login = module.AddBaseNameToUser(QString::fromUtf8(c.user));
        EXPECT_EQ(login, QString::fromUtf8(c.login)) << c.folder << " " << c.user;
        EXPECT_EQ(module.DropBaseNameFromUser(login), QString::fromUtf8(c.back)) << c.folder << " " << c.user;
        EXPECT_EQ(module.ProfileUserName(login), QString::fromUtf8(c.profile)) << c.folder << " " << c.user;
    }
    EXPECT_TRUE(module.ISAdminUser(QStringLiteral("Sa")));
    EXPECT_TRUE(module.ISAdminUser(QStringLiteral("qkz")));
    EXPECT_FALSE(module.ISAdminUser(QStringLiteral("A_COMPTA")));
}

TEST(LoginNames, AdministratorsComeFromTheServerSettings)
{
    const QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("riza.ini")));
    TGlobalDataModule module;
    module.SQLConnection().setDatabaseName(QStringLiteral("COMPTA"));

    // Without a setting: "sa" and QKZ; the catalogue database keeps its default.
    module.ReadServerSettings(store);
    EXPECT_TRUE(module.ISAdminUser(QStringLiteral("SA")));
    EXPECT_EQ(module.SQLConnection().catalogueDatabase(), QStringLiteral("riza_master"));

    TGlobalDataModule::AdminUsersSetting.write(store, QStringLiteral(" Chef ; ;Admin2"));
    TGlobalDataModule::CatalogueDatabaseSetting.write(store, QStringLiteral("catalogue_riza"));
    module.ReadServerSettings(store);
    EXPECT_TRUE(module.ISAdminUser(QStringLiteral("chef")));
    EXPECT_TRUE(module.ISAdminUser(QStringLiteral("ADMIN2")));
    EXPECT_FALSE(module.ISAdminUser(QStringLiteral("sa")));
    // The login check and the login names follow the same setting.
    EXPECT_TRUE(module.SQLConnection().isAdministratorName(QStringLiteral("CHEF")));
    EXPECT_EQ(module.AddBaseNameToUser(QStringLiteral("CHEF")), QStringLiteral("Chef"));
    EXPECT_EQ(module.AddBaseNameToUser(QStringLiteral("sa")), QStringLiteral("SA_COMPTA"));
    EXPECT_EQ(module.SQLConnection().catalogueDatabase(), QStringLiteral("catalogue_riza"));
}

TEST(ScriptsFolders, FollowTheFolderVersionBesideTheProgram)
{
    TGlobalDataModule module;
    module.SetProgramDir(QStringLiteral("/opt/riza"));
    EXPECT_EQ(module.ScriptsFolder(QStringLiteral("1.0")), QStringLiteral("/opt/riza/Scripts/1.0"));
    EXPECT_EQ(module.FormulaFolder(QStringLiteral("6.2")), QStringLiteral("/opt/riza/Scripts/6.2/Formules"));
    EXPECT_EQ(module.DefFullListsFolder(QStringLiteral("4.1")), QStringLiteral("/opt/riza/Scripts/4.1/FullLists"));
    EXPECT_EQ(module.AppVersion(), QStringLiteral("6.2.0.0"));
}

class GlobalModuleTest : public ShellDatabaseTest
{
protected:
    std::unique_ptr<TGlobalDataModule> module = std::make_unique<TGlobalDataModule>();

    /// The module connected, with a table Essai; its transaction hooks note
    /// "start", "commit" and "rollback" in events.
    void connectWithTable()
    {
        database().configure(module->SQLConnection());
        module->SQLConnection().open();
        module->SQLConnection().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
        module->SetTransactionHooks({[this] { events.append(QStringLiteral("start")); },
                                     [this] { events.append(QStringLiteral("commit")); },
                                     [this] { events.append(QStringLiteral("rollback")); }});
    }
    /// The rows of Essai, as another user counts them.
    int rows() { return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Essai")).toInt(); }
    void insert(int a) { Query::run(module->SQLConnection(), QStringLiteral("INSERT INTO Essai (A) VALUES (?)"), {a}); }

    QStringList events;
};

TEST_F(GlobalModuleTest, LookupRefreshWaitsForTheFirstConnection)
{
    QList<QList<int>> sent;
    module->SetMessageHook([&sent](quint16 msg, qint32 w, qint32 l) { sent.append({int(msg), int(w), int(l)}); });
    module->RefreshLookupSources(4);
    EXPECT_TRUE(sent.isEmpty());
    database().configure(module->SQLConnection());
    module->SQLConnection().open();
    module->RefreshLookupSources(4);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.constFirst(), (QList<int>{int(UM_LOOKUP_CHANGED), 4, 0}));
    EXPECT_EQ(module->BaseName(), database().name());
    // The test server runs on this machine (a data directory or a local socket).
    EXPECT_FALSE(module->ISSQLServerDistant());
}

// An administrator's connection settles what a restore cut short left on
// the server: here the copy of a folder that never took its place.
TEST_F(GlobalModuleTest, AnAdministratorsConnectionRemovesTheCopyOfACutRestore)
{
    Connection &connection = module->SQLConnection();
    database().configure(connection);
    connection.setUserName(QStringLiteral("sa"));
    ASSERT_TRUE(connection.isAdministratorName(QStringLiteral("sa")));
    QString copy;
    // A token of this program's own: other programs of the run share the
    // server and lay leftovers of their own.
    const QString token = QStringLiteral("%1").arg(QCoreApplication::applicationPid(), 16, 16, QLatin1Char('0'));
    const auto copyExists = [&] {
        if (engine() == Engine::SQLite)
            return QFileInfo::exists(copy);
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {copy})
                   .toInt() > 0;
    };
    if (engine() == Engine::SQLite) {
        copy = QDir(connection.sqliteDirectory()).filePath(QStringLiteral("perdu.sqlite.restauration-") + token);
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("une copie");
    } else {
        copy = QStringLiteral("rz_restauration_") + token;
        db().execute(QStringLiteral("CREATE DATABASE ") + copy);
    }
    ASSERT_TRUE(copyExists());
    connection.open();
    // Other programs of the run share the server and settle it too: one of
    // them may be dropping the copy at this moment, under the restore's lock
    // that makes this settling leave it alone. It is gone once settled.
    for (int tries = 0; tries < 100 && copyExists(); ++tries)
        QThread::msleep(100);
    EXPECT_FALSE(copyExists());
}

TEST_F(GlobalModuleTest, OneTransactionWithoutNesting)
{
    database().configure(module->SQLConnection());
    module->SQLConnection().open();
    module->SetTransactionHooks({[&] { events.append(QStringLiteral("start")); },
                                 [&] { events.append(QStringLiteral("commit")); },
                                 [&] { events.append(QStringLiteral("rollback")); }});
    module->BeginTrans();
    module->SQLConnection().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
    module->BeginTrans();
    module->EndTrans();
    EXPECT_FALSE(module->InTrans());
    module->EndTrans();
    module->AbortTrans();
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("commit")}));
    EXPECT_TRUE(db().dialect().tableExists(db(), QStringLiteral("Essai")));
}

// The writers' guard on the global data module: it begins the transaction
// through the module (its hooks hear of it) or joins the one a caller holds,
// and only the outermost guard ends it.
TEST_F(GlobalModuleTest, TheWritersGuardBeginsOrJoinsAndOnlyTheOutermostEnds)
{
    connectWithTable();
    for (const bool outerCommits : {true, false}) {
        SCOPED_TRACE(outerCommits ? "the outermost commits" : "the outermost is left without commit");
        events.clear();
        {
            ApplyTransaction outer(*module);
            EXPECT_FALSE(outer.joined());
            insert(1);
            {
                ApplyTransaction inner(*module);
                EXPECT_TRUE(inner.joined());
                insert(2);
                inner.commit();
            }
            {
                ApplyTransaction undone(*module);
                insert(3);
            }
            EXPECT_TRUE(module->InTrans());
            EXPECT_EQ(events, QStringList{QStringLiteral("start")});
            if (outerCommits)
                outer.commit();
        }
        EXPECT_FALSE(module->InTrans());
        EXPECT_EQ(events, (QStringList{QStringLiteral("start"),
                                       outerCommits ? QStringLiteral("commit") : QStringLiteral("rollback")}));
        EXPECT_EQ(rows(), outerCommits ? 2 : 0);
        module->SQLConnection().execute(QStringLiteral("DELETE FROM Essai"));
    }
}

// The guard of writes that no provider makes, over the global data module:
// it begins the transaction through the module (its hooks hear of it),
// commits on commit() and rolls back otherwise, an exception included.
// Nested in a caller's transaction it does nothing, as a BeginTrans there
// does: the work is the caller's to keep or undo.
TEST_F(GlobalModuleTest, TheTransactionGuardCommitsOrRollsBackThroughTheModule)
{
    connectWithTable();
    enum class End { Commit, NoCommit, Exception };
    const struct
    {
        const char *name;
        bool nested; // a second guard inside the first, which commits
        End outer;   // how the outermost guard ends
        int rowsAfter;
    } cases[] = {
        {"committed", false, End::Commit, 1},
        {"left without commit", false, End::NoCommit, 0},
        {"an exception", false, End::Exception, 0},
        {"nested, the outermost commits", true, End::Commit, 2},
        {"nested, the outermost is left", true, End::NoCommit, 0},
        {"nested, an exception", true, End::Exception, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        try {
            Transaction outer(*module);
            EXPECT_TRUE(outer.owns());
            insert(1);
            if (c.nested) {
                Transaction inner(*module);
                EXPECT_FALSE(inner.owns());
                insert(2);
                inner.commit();
                EXPECT_TRUE(module->InTrans()) << "only the outermost ends the transaction";
            }
            EXPECT_EQ(events, QStringList{QStringLiteral("start")});
            if (c.outer == End::Exception)
                throw std::runtime_error("refusée");
            if (c.outer == End::Commit)
                outer.commit();
        } catch (const std::runtime_error &) {
        }
        EXPECT_FALSE(module->InTrans());
        EXPECT_EQ(events, (QStringList{QStringLiteral("start"), c.outer == End::Commit ? QStringLiteral("commit")
                                                                                       : QStringLiteral("rollback")}));
        EXPECT_EQ(rows(), c.rowsAfter);
        module->SQLConnection().execute(QStringLiteral("DELETE FROM Essai"));
    }
}

class GroupingLabelTest : public LaidFolderTest
{
protected:
    int labelId(Connection &connection, int idType, const QString &label, bool &created)
    {
        return FolderQueries(connection, false).GroupingLabelId(idType, label, created);
    }
    int stored(int idType, const QString &label)
    {
        return Query::scalar(db(),
                             QStringLiteral("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = ? AND Libellé = ?"),
                             {idType, label})
            .toInt();
    }
};

TEST_F(GroupingLabelTest, ALabelIsFoundOrCreatedOnceAsTyped)
{
    bool created = false;
    EXPECT_EQ(labelId(db(), 2, QStringLiteral("  "), created), 0);
    EXPECT_FALSE(created);
    const int id = labelId(db(), 2, QStringLiteral(" O'Neil  "), created);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(stored(2, QStringLiteral("O'Neil")), 1) << "trimmed, the quote kept";
    EXPECT_EQ(labelId(db(), 2, QStringLiteral("O'Neil"), created), id);
    EXPECT_FALSE(created);
    const int other = labelId(db(), 1, QStringLiteral("O'Neil"), created);
    EXPECT_TRUE(created) << "the same text in another grouping is another label";
    EXPECT_NE(other, id);
}

// Two users type the same new label at the same time: the second one's save
// waits for the first and reuses its row instead of being refused by the
// unique index (PostgreSQL: the first row is not committed yet when the
// second looks for it; SQLite: the folder's write lock orders the saves).
TEST_F(GroupingLabelTest, TwoUsersTypingTheSameNewLabelShareOneRow)
{
    const QString label = QStringLiteral("Entrepôt nord");
    bool created = false;
    db().beginTrans();
    const int first = labelId(db(), 3, label, created);
    EXPECT_TRUE(created);

    std::atomic<int> second{0};
    std::atomic<bool> secondCreated{true};
    OtherUser other(database(), [&](Connection &connection) {
        // A label unknown when this save begins: the first one is not committed.
        connection.beginTrans();
        bool c = false;
        second = FolderQueries(connection, false).GroupingLabelId(3, label, c);
        secondCreated = c;
        connection.endTrans();
    });
    auto observer = connectAgain();
    EXPECT_TRUE(other.waitUntilBlocked(*observer));
    EXPECT_EQ(second, 0); // still waiting
    db().endTrans();
    const QString failure = other.join();
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(secondCreated);
    EXPECT_EQ(stored(3, label), 1);
}

} // namespace
} // namespace rz::test
