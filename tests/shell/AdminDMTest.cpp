// The administration module over the server: the folders and their kinds, the
// counts of sessions, the in-memory tables, the log.
#include "ShellTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ServerAdmin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace rz::test {
namespace {

/// A log that is a QObject, as a dialog's panel is.
class ObjectLog : public QObject, public LogLines
{
};

TEST(AdminLog, ErrorsGoToThePanelOrToResultError)
{
    Connection connection;
    TAdmin_DM admin(connection);
    admin.LogError(QStringLiteral("première"));
    admin.LogError(Exception(QStringLiteral("seconde")));
    EXPECT_EQ(admin.ResultError(), QStringLiteral("première\nseconde"));
    admin.AddLog(QStringLiteral("perdue")); // no panel: nowhere

    LogLines log;
    admin.SetResultLogMemo(&log);
    admin.AddLog(QStringLiteral("Titre"), true);
    admin.AddLog(QString());
    admin.LogError(DbError(QStringLiteral("refus du serveur")));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Titre"), QStringLiteral("   "),
                                        QStringLiteral("   Erreur: refus du serveur"), QStringLiteral("   ")}));
    EXPECT_EQ(admin.ResultError(), QStringLiteral("première\nseconde"));
    admin.ClearLog();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(AdminLog, APanelThatIsDestroyedIsForgotten)
{
    Connection connection;
    TAdmin_DM admin(connection);
    auto panel = std::make_unique<ObjectLog>();
    admin.SetResultLogMemo(panel.get());
    EXPECT_EQ(admin.ResultLogMemo(), panel.get());
    panel.reset();
    EXPECT_EQ(admin.ResultLogMemo(), nullptr);
    admin.LogError(QStringLiteral("après"));
    EXPECT_EQ(admin.ResultError(), QStringLiteral("après"));
}

TEST(AdminLog, AMissingScriptIsLoggedThenRaised)
{
    const QTemporaryDir root;
    Connection connection;
    TAdmin_DM admin(connection, ScriptsTree(root.path()));
    LogLines log;
    admin.SetResultLogMemo(&log);
    const QString expected = QStringLiteral("Script '%1/1.0/Create/Absent.sql' non trouvé.").arg(root.path());
    try {
        admin.CreateScriptFileName(QStringLiteral("1.0"), QStringLiteral("Absent.sql"));
        ADD_FAILURE() << "no exception";
    } catch (const EAdmin_DM &error) {
        EXPECT_EQ(error.message(), expected);
    }
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("   ") + expected});
    EXPECT_THROW(admin.DataFileName(QStringLiteral("1.0"), QStringLiteral("Absent.dat")), EAdmin_DM);
    EXPECT_THROW(admin.DropScriptFileName(QStringLiteral("1.0"), QStringLiteral("Absent.sql")), EAdmin_DM);
    EXPECT_EQ(log.lines().size(), 3);
}

TEST(AdminTables, BackupSetsComeFromTheFileOnly)
{
    Connection connection;
    TAdmin_DM admin(connection);
    DataSet &sets = admin.jvmBackupFile();
    ASSERT_TRUE(sets.isActive());
    EXPECT_EQ(sets.fieldCount(), 12);
    EXPECT_EQ(sets.fieldByName(QStringLiteral("BackupDate")).displayLabel(), QStringLiteral("Sauvé le"));
    // A row typed by the user is cancelled without a word.
    EXPECT_THROW(sets.append(), Abort);
    EXPECT_EQ(sets.state(), DataSetState::Browse);
    EXPECT_EQ(sets.recordCount(), 0);

    const QStringList editable{QStringLiteral("DataBaseName"), QStringLiteral("MdfPhysicalPath"),
                               QStringLiteral("LogPhysicalPath")};
    for (int i = 0; i < sets.fieldCount(); ++i) {
        const Field &field = sets.field(i);
        EXPECT_EQ(field.isReadOnly(), !editable.contains(field.fieldName())) << field.fieldName().toStdString();
    }
    admin.SetBackupInfoReadOnly(true);
    for (const QString &name : editable)
        EXPECT_TRUE(sets.fieldByName(name).isReadOnly()) << name.toStdString();
    admin.SetBackupInfoReadOnly(false);
    EXPECT_FALSE(sets.fieldByName(QStringLiteral("MdfPhysicalPath")).isReadOnly());
    EXPECT_TRUE(sets.fieldByName(QStringLiteral("Position")).isReadOnly());

    const DataSet &bases = admin.jvmBases();
    EXPECT_EQ(bases.fieldByName(QStringLiteral("DataBaseName")).displayLabel(), QStringLiteral("Dossier"));
    EXPECT_EQ(bases.fieldByName(QStringLiteral("MdfPath")).size(), 260);
    EXPECT_FALSE(bases.fieldByName(QStringLiteral("LogPath")).isVisible());
    EXPECT_FALSE(bases.fieldByName(QStringLiteral("BackupFileName")).isVisible());
    EXPECT_TRUE(admin.SelectedBaseName().isEmpty());
}

// ---------------------------------------------------------------- on a server

class AdminServerTest : public ShellDatabaseTest
{
protected:
    void TearDown() override
    {
        if (m_admin) {
            for (const QString &name : std::as_const(m_created)) {
                try {
                    m_admin->ServerAdministration().dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
                } catch (const std::exception &) {
                }
            }
        }
        m_admin.reset();
        ShellDatabaseTest::TearDown();
    }

    TAdmin_DM &admin()
    {
        if (!m_admin)
            m_admin = std::make_unique<TAdmin_DM>(db(), deliveredScripts());
        return *m_admin;
    }
    QString own(const char *suffix) const
    {
        return QStringLiteral("adm%1_").arg(QCoreApplication::applicationPid()) + QString::fromUtf8(suffix);
    }
    QString createWith(const char *suffix, const QStringList &tables)
    {
        const QString name = own(suffix);
        admin().ServerAdministration().createDatabase(name);
        m_created.append(name);
        auto connection = db().clone(name);
        connection->open();
        for (const QString &table : tables)
            connection->execute(QStringLiteral("CREATE TABLE %1 (Id INT)").arg(table));
        return name;
    }
    static QStringList assets()
    {
        return {QStringLiteral("IM_Biens"), QStringLiteral("IM_Annuités"), QStringLiteral("IM_RèglesCalcul")};
    }
    static QStringList accounting()
    {
        return {QStringLiteral("COMPTES"), QStringLiteral("ENUMERES"), QStringLiteral("ECRITURES")};
    }

    QStringList m_created;
    std::unique_ptr<TAdmin_DM> m_admin;
};

TEST_F(AdminServerTest, TheFilterKeepsTheKindsAsked)
{
    const QString independent = createWith("ind", assets());
    const QString integrated = createWith("integ", accounting() + assets());
    const QString company = createWith("compta", accounting());
    const QString other = createWith("autre", {QStringLiteral("Divers")});

    QStringList folders;
    admin().GetDataBases(folders, {tbIMM, tbKVandIMM});
    EXPECT_TRUE(folders.contains(independent));
    EXPECT_TRUE(folders.contains(integrated));
    EXPECT_FALSE(folders.contains(company));
    EXPECT_FALSE(folders.contains(other));
    EXPECT_FALSE(folders.contains(database().name())); // an empty database

    QStringList companies;
    admin().GetDataBases(companies, {tbKV});
    EXPECT_TRUE(companies.contains(company));
    EXPECT_FALSE(companies.contains(integrated));

    QStringList all{QStringLiteral("effacé d'abord")};
    admin().GetDataBases(all);
    for (const QString &name : {independent, integrated, company, other, database().name()})
        EXPECT_TRUE(all.contains(name)) << name.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("effacé d'abord")));
    // The server's catalogue is listed too.
    EXPECT_TRUE(all.contains(engine() == Engine::SQLite ? QStringLiteral("master") : QStringLiteral("postgres")));

    EXPECT_EQ(admin().DataBaseType(integrated), tbKVandIMM);
    EXPECT_EQ(admin().DataBaseType(own("absent")), tbNoIMM);
}

TEST_F(AdminServerTest, TheDialogsTableOfFolders)
{
    const QString independent = createWith("ind", assets());
    admin().GetDataBases({tbIMM});
    DataSet &bases = admin().jvmBases();
    ASSERT_TRUE(bases.locate(QStringLiteral("DataBaseName"), independent));
    EXPECT_FALSE(bases.fieldByName(QStringLiteral("CreateDate")).isNull());
    EXPECT_EQ(bases.fieldByName(QStringLiteral("MdfPath")).isNull(), engine() == Engine::PostgreSQL);
    // The server of PostgreSQL places its folders: no empty column of locations.
    EXPECT_EQ(bases.fieldByName(QStringLiteral("MdfPath")).isVisible(), engine() == Engine::SQLite);
    EXPECT_FALSE(bases.locate(QStringLiteral("DataBaseName"), database().name()));

    bases.first();
    admin().SelectBase(QStringLiteral(" ") + independent.toUpper() + QStringLiteral(" "));
    EXPECT_EQ(admin().SelectedBaseName(), independent);
    admin().SelectBase(own("absent"));
    EXPECT_EQ(admin().SelectedBaseName(), independent);

    // A listing that fails leaves the table as it was.
    auto broken = std::make_unique<TAdmin_DM>(db(), deliveredScripts());
    broken->GetDataBases({tbIMM});
    const int rows = broken->jvmBases().recordCount();
    const QString host = db().hostName();
    // SQLite: a data directory that cannot exist, below a file.
    const QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fichier")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    db().setHostName(engine() == Engine::SQLite ? file.fileName() + QStringLiteral("/riza")
                                                : dir.filePath(QStringLiteral("pas-de-serveur")));
    EXPECT_ANY_THROW(broken->GetDataBases({tbIMM}));
    db().setHostName(host);
    EXPECT_EQ(broken->jvmBases().recordCount(), rows);
}

TEST_F(AdminServerTest, NameInUseAndDefaultLocation)
{
    EXPECT_TRUE(admin().DataBaseNameAlreadyUsed(QStringLiteral("  ") + database().name().toUpper()));
    EXPECT_FALSE(admin().DataBaseNameAlreadyUsed(own("libre")));
    if (engine() == Engine::SQLite)
        EXPECT_EQ(admin().GetDefaultSQLFilesPath(), db().sqliteDirectory());
    else
        EXPECT_TRUE(admin().GetDefaultSQLFilesPath().isEmpty());
}

// A restore under another name is proposed the place of a folder of that
// name: the place of the folder saved, which exists, would be refused.
TEST_F(AdminServerTest, ARestoreUnderANewNameGoesWhereAFolderOfThatNameGoes)
{
    ServerAdmin &server = admin().ServerAdministration();
    const QString folder = own("nomA");
    server.createDatabase(folder);
    m_created.append(folder);
    {
        auto connection = db().clone(folder);
        // On PostgreSQL as the folder's group role, as the program works.
        if (engine() == Engine::PostgreSQL)
            ServerAdmin::installLoginCheck(*connection, {});
        connection->open();
        for (const QString &table : assets())
            connection->execute(QStringLiteral("CREATE TABLE %1 (Id INT)").arg(table));
    }
    const QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("a.bak"));
    server.backupDatabase(folder, file, BackupSet{});
    admin().SetBackupInfoReadOnly(false);
    admin().GetBackupInfo(file);
    DataSet &sets = admin().jvmBackupFile();
    Field &path = sets.fieldByName(QStringLiteral("MdfPhysicalPath"));
    EXPECT_EQ(path.asString(), server.restoreLocation(folder));

    const QString copy = own("nomB");
    sets.edit();
    sets.fieldByName(QStringLiteral("DataBaseName")).setValue(copy);
    EXPECT_EQ(path.asString(), server.restoreLocation(copy));
    m_created.append(copy);
    admin().RestoreOnSelectedDataBase(file);
    EXPECT_EQ(server.databaseKind(copy), tbIMM);
    EXPECT_EQ(server.databaseKind(folder), tbIMM);

    if (engine() == Engine::SQLite) {
        // A place the user chose stays when the name changes.
        const QString chosen = files.filePath(QStringLiteral("choisi.sqlite"));
        sets.edit();
        path.setValue(chosen);
        sets.fieldByName(QStringLiteral("DataBaseName")).setValue(own("nomC"));
        EXPECT_EQ(path.asString(), chosen);
        sets.cancel();
    }
}

// A new account may have no documents folder: the proposed backup file then
// lies in its home, which exists, not in a folder that does not.
TEST_F(AdminServerTest, APostgresBackupIsProposedInAFolderThatExists)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite backups go beside the folders";
    const QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString withoutDocuments = admin().DefaultBackupFolder({});
    QDir(home.path()).mkdir(QStringLiteral("Documents"));
    const QString withDocuments = admin().DefaultBackupFolder({});
    qputenv("HOME", oldHome);
    if (!oldConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(withoutDocuments, home.path());
    EXPECT_EQ(withDocuments, QDir(home.path()).filePath(QStringLiteral("Documents")));
}

TEST_F(AdminServerTest, ConnectionCountsIncludeThisOne)
{
    EXPECT_EQ(admin().ConnectToBaseCount(), 1);
    const int program = admin().ConnectToRizaCount();
    EXPECT_GE(program, 1);
    {
        auto second = connectAgain();
        EXPECT_EQ(admin().ConnectToBaseCount(), 2);
        EXPECT_EQ(admin().ConnectToRizaCount(), program + 1);
    }
    // A PostgreSQL server process ends a moment after its client closed.
    QDeadlineTimer deadline(5000);
    while (admin().ConnectToBaseCount() != 1 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(admin().ConnectToBaseCount(), 1);
    db().close();
    EXPECT_EQ(admin().ConnectToBaseCount(), 0);
}

TEST_F(AdminServerTest, TheTransferProgramStopsOnADatabaseItCannotRead)
{
    TAdmin_DM transfer(db(), deliveredScripts(), TablesListErrors::Propagate);
    QStringList tables{QStringLiteral("ancienne")};
    EXPECT_THROW(transfer.GetTablesList(own("absent"), tables), DbError);
    EXPECT_THROW(transfer.DataBaseType(own("absent")), DbError);
    admin().GetTablesList(own("absent"), tables);
    EXPECT_TRUE(tables.isEmpty());
    EXPECT_THROW(admin().GetViewsList(own("absent"), tables), DbError);
}

} // namespace
} // namespace rz::test
