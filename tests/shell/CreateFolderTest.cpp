// Creation of a folder on the test server: the database, its schema and data
// up to the program's version in one transaction, and nothing left behind
// when any part fails.
#include "tests/shell/ShellTestSupport.h"

#include "platform/db/Dialect.h"
#include "platform/db/FolderName.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "shell/GlobalDM.h"
#include "shell/UpgradePlan.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace rz::test {
namespace {

// admin() builds the test's single TAdmin_DM on db() the first time it is called and sends its log
// to m_log, which the expect helpers read. Names handed out by own() are dropped at teardown, but
// only when admin() was called.
class CreateFolderTest : public ShellDatabaseTest
{
protected:
    // A successful creation leaves db() on the new folder. So the connection goes back to the test
    // database before the drops and before the base fixture tears down. Drops only run when
    // admin() was called, which is why a test that creates through another object still calls it.
    void TearDown() override
    {
        // A folder the test created goes, whatever the test left open.
        if (m_admin) {
            if (db().databaseName() != database().name()) {
                db().close();
                db().setDatabaseName(database().name());
                db().open();
            }
            // Each drop is tried alone and its failure ignored. A name whose creation failed, or
            // never reached the server, therefore neither stops the other drops nor fails the
            // teardown.
            for (const QString &name : std::as_const(m_created)) {
                try {
                    m_admin->ServerAdministration().dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
                } catch (const std::exception &) {
                }
            }
        }
        // The admin object was built on db() and logs into m_log, so it is released here, before
        // the base fixture's teardown.
        m_admin.reset();
        ShellDatabaseTest::TearDown();
    }

    // The scripts argument counts only on the first call; later calls return the same object
    // whatever they pass. A test with its own ScriptsCopy must therefore make its first call with
    // scripts.tree(), before defaultLocation() or any other helper calls admin().
    TAdmin_DM &admin(const ScriptsTree &scripts = deliveredScripts())
    {
        if (!m_admin) {
            m_admin = std::make_unique<TAdmin_DM>(db(), scripts);
            m_admin->SetResultLogMemo(&m_log);
        }
        return *m_admin;
    }
    QString own(const char *suffix)
    {
        // The process id keeps concurrent runs on one server apart: pid 4321 with "neuf" gives
        // "cr4321_neuf".
        const QString name =
            QStringLiteral("cr%1_").arg(QCoreApplication::applicationPid()) + QString::fromUtf8(suffix);
        // The name is recorded before any creation is tried, so a test that fails midway still has
        // its folder dropped.
        m_created.append(name);
        return name;
    }
    QString defaultLocation() { return admin().GetDefaultSQLFilesPath(); }

    /// Everything a creation may leave on the server under that name.
    void expectNothingLeftOf(const QString &name)
    {
        EXPECT_FALSE(admin().DataBaseNameAlreadyUsed(name)) << name.toStdString();
        // On SQLite a folder is files in the default location, so any file starting with the name
        // counts as a leftover. On the other engine the group role made for the folder is checked
        // as well as the database.
        if (engine() == Engine::SQLite) {
            const QDir directory(defaultLocation());
            EXPECT_TRUE(directory.entryList({name + QStringLiteral("*")}, QDir::Files).isEmpty())
                << directory.path().toStdString();
        } else {
            EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"),
                                    {PostgresServerAdmin::groupRole(name)})
                          .toLongLong(),
                      0);
        }
    }
    /// The log of a creation lists the steps done and ends with \a success:
    /// titles, and under them empty lines and the tables loaded ("- IM_..."),
    /// never a note written for the scripts' reader.
    void expectStepsThen(const QString &success)
    {
        // Lines starting with LogSink::Indent are steps; any other line is taken as a title.
        QStringList lines = m_log.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeLast(), LogSink::Indent + success);
        // Unicode properties let \w match accented table names such as IM_Annuités. An indented
        // line passes only when it is empty or "- IM_<name>": Indent + "- IM_Biens" passes, while
        // an indented sentence fails.
        static const QRegularExpression step(QStringLiteral("^(- IM_\\w+)?$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        for (const QString &line : std::as_const(lines)) {
            const bool title = !line.startsWith(LogSink::Indent);
            EXPECT_TRUE(title || step.match(line.mid(LogSink::Indent.size())).hasMatch()) << line.toStdString();
        }
    }
    // After a failed creation the connection must be open again on the test's own database, with
    // no transaction left open.
    void expectBackOnTheTestDatabase()
    {
        EXPECT_TRUE(db().isConnected());
        EXPECT_EQ(db().databaseName(), database().name());
        EXPECT_FALSE(db().inTrans());
    }

    LogLines m_log;
    QStringList m_created;
    std::unique_ptr<TAdmin_DM> m_admin;
};

TEST_F(CreateFolderTest, AnIndependentFolderIsCreatedAtTheProgramsVersionAndStaysOpen)
{
    const QString name = own("neuf");
    // The location is given here with a trailing slash and in the other tests without one, so both
    // forms are exercised.
    ASSERT_TRUE(admin().CreateDataBase(defaultLocation() + QStringLiteral("/"), name, false))
        << m_log.text().toStdString();

    // Success leaves the connection open on the new folder with no transaction pending.
    EXPECT_TRUE(db().isConnected());
    EXPECT_EQ(db().databaseName(), name);
    EXPECT_FALSE(db().inTrans());
    // The schema reached the program's version, and the data scripts ran: the coefficients table
    // holds rows.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Version FROM IM_SysAppInfo")).toString(),
              SchemaVersions::current());
    EXPECT_GT(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Coefficients")).toLongLong(), 0);
    EXPECT_EQ(admin().DataBaseType(name), tbIMM);

    const QStringList titles = m_log.titles();
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_TRUE(
        titles.first().startsWith(QStringLiteral("Création du dossier '") + name + QStringLiteral("' sur le serveur")));
    expectStepsThen(QStringLiteral("Création du dossier '") + name + QStringLiteral("' effectuée"));
    // A creation logs no notes for the user and no summary of the upgrade.
    EXPECT_FALSE(m_log.text().contains(QStringLiteral("Passage version")));
    EXPECT_FALSE(m_log.text().contains(QStringLiteral("a été converti")));
}

TEST_F(CreateFolderTest, AMissingScriptUndoesTheWholeCreation)
{
    ScriptsCopy scripts;
    scripts.remove(QStringLiteral("1.0/Create/ValidId.sql"));
    const QString name = own("sans_validid");
    const QString missing = scripts.path(QStringLiteral("1.0/Create/ValidId.sql"));
    // The admin is built with the copied scripts because the object expression
    // admin(scripts.tree()) is evaluated before the argument defaultLocation(). Otherwise
    // defaultLocation() would build it with the delivered scripts.
    EXPECT_TRUE(
        throwsWithMessage<EAdmin_DM>([&] { admin(scripts.tree()).CreateDataBase(defaultLocation(), name, false); },
                                     QStringLiteral("Script '%1' non trouvé.").arg(missing)));

    expectBackOnTheTestDatabase();
    expectNothingLeftOf(name);
    EXPECT_TRUE(m_log.lines().contains(LogSink::Indent + QStringLiteral("La création du dossier '") + name +
                                       QStringLiteral("' a échoué")))
        << m_log.text().toStdString();
}

TEST_F(CreateFolderTest, AFailingStatementUndoesTheWholeCreation)
{
    ScriptsCopy scripts;
    scripts.append(QStringLiteral("6.0/Create/ValidId.sql"),
                   QStringLiteral("SELECT RzColonneAbsente FROM IM_Biens\nGO\n"));
    const QString name = own("casse");
    // A missing script throws, but a statement failing on the server makes CreateDataBase return
    // false and log an "Erreur: " line. The appended batch reads a column IM_Biens lacks, so it
    // can only fail when run.
    EXPECT_FALSE(admin(scripts.tree()).CreateDataBase(defaultLocation(), name, false));

    expectBackOnTheTestDatabase();
    expectNothingLeftOf(name);
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("Erreur: "))) << m_log.text().toStdString();
}

TEST_F(CreateFolderTest, ANameThatCouldReachAStatementCreatesNothing)
{
    // A quote, a bracket followed by a statement, a space and a relative path are each refused by
    // name before anything runs on the server.
    for (const QString &name : {QStringLiteral("a'b"), QStringLiteral("x]; DROP TABLE IM_Biens"), QStringLiteral("a b"),
                                QStringLiteral("../dehors")}) {
        EXPECT_FALSE(admin().CreateDataBase(defaultLocation(), name, false)) << name.toStdString();
        EXPECT_TRUE(m_log.text().contains(FolderName::InvalidMessage)) << m_log.text().toStdString();
        expectBackOnTheTestDatabase();
        EXPECT_FALSE(admin().DataBaseNameAlreadyUsed(name));
    }
}

TEST_F(CreateFolderTest, TheAssetTablesGoIntoAnAccountingDatabase)
{
    // The test database holds the accounting's tables: it becomes a folder
    // of both kinds.
    for (const char *file : {"accounting/accounting.sql", "accounting/accounting-data.sql"})
        ASSERT_TRUE(admin().ExecuteScript(readTextLines(fixture(QString::fromUtf8(file)))))
            << m_log.text().toStdString();
    // The creation targets the test database itself, already of type tbKV after the two fixture
    // scripts.
    const QString name = database().name();
    ASSERT_EQ(admin().DataBaseType(name), tbKV);

    // With the last argument true and no location, the asset tables are added into the existing
    // database instead of a new one being created, and its type becomes tbKVandIMM.
    ASSERT_TRUE(admin().CreateDataBase(QString(), name, true)) << m_log.text().toStdString();
    EXPECT_EQ(db().databaseName(), name);
    EXPECT_EQ(admin().DataBaseType(name), tbKVandIMM);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Version FROM IM_SysAppInfo")).toString(),
              SchemaVersions::current());
    expectStepsThen(
        QStringLiteral("L'intégration des immobilisations au dossier Kestrova Comptabilité '%1' a été effectuée")
            .arg(name));
}

TEST_F(CreateFolderTest, AFolderCreatedByTheProgramOpensAtItsNextLogin)
{
    // The program's own connection: logged in on the server alone, its
    // login checked at each opening.
    const auto loggedIn = [this](Connection &connection, const QString &folder) {
        database().configureServer(connection);
        if (engine() == Engine::SQLite) {
            connection.setUserName(QStringLiteral("sa"));
            connection.setPassword(QStringLiteral("secret"));
        }
        // The check accepts every login and is installed before open(), so each opening goes
        // through it.
        ServerAdmin::installLoginCheck(connection, [](const QString &) { return true; });
        connection.setDatabaseName(folder);
        connection.open();
    };
    const QString name = own("relogin");
    admin(); // drops the folder at the end of the test
    {
        // The inner scope destroys creator and then program, so no connection used by the creation
        // stays open while the module logs in to the folder.
        Connection program;
        // The creating connection starts on the server's master database, not on the test
        // database.
        loggedIn(program, Connection::MasterDatabase);
        TAdmin_DM creator(program, deliveredScripts());
        LogLines log;
        creator.SetResultLogMemo(&log);
        ASSERT_TRUE(creator.CreateDataBase(defaultLocation(), name, false)) << log.text().toStdString();
    }

    TGlobalDataModule module;
    loggedIn(module.SQLConnection(), name);
    // The version check reads the folder's application name and version, compared just below.
    module.CheckBaseVersion();
    EXPECT_EQ(module.BaseAppName(), QStringLiteral("Divavuzoduduviz"));
    EXPECT_EQ(module.BaseVersion(), SchemaVersions::current());
    EXPECT_GT(
        Query::scalar(module.SQLConnection(), QStringLiteral("SELECT COUNT(*) FROM IM_Coefficients")).toLongLong(), 0);
    // The connection is closed here, while the fixture still holds the admin whose teardown drops
    // the folder.
    module.SQLConnection().close();
}

} // namespace
} // namespace rz::test
