// Backup, restore, attachment and detachment of folders on both engines, the
// backup file, and the logins' password verifier.
#include "platform/db/BackupFile.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresClientPrograms.h"
#include "platform/db/Query.h"
#include "platform/db/ScramVerifier.h"
#include "platform/db/ServerAdmin.h"
#include "tests/support/db/ServerDatabasesTest.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace rz;

namespace {

const QStringList AssetTables{QStringLiteral("IM_Biens"), QStringLiteral("IM_Annuités"),
                              QStringLiteral("IM_RèglesCalcul")};
const QStringList AccountingTables{QStringLiteral("COMPTES"), QStringLiteral("ENUMERES"), QStringLiteral("ECRITURES")};

/// The text of a database as the comparisons of a restore need it: on
/// SQLite its schema and every table's rows in order, read through the
/// layer; on PostgreSQL pg_dump's plain text without owners and rights,
/// less its comments and the session's random keys.
QString dumpOf(Connection &server, const QString &name)
{
    auto database = server.clone(name);
    database->open();
    QStringList lines;
    if (database->engine() == Engine::SQLite) {
        Query schema(*database, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE "
                                               "'sqlite_%' ORDER BY type, name"));
        schema.exec();
        while (schema.next())
            lines << schema.text(0) + u' ' + schema.text(1) + u' ' + schema.text(2);
        const Dialect &dialect = database->dialect();
        for (const QString &table : dialect.tables(*database)) {
            const QStringList columns = dialect.quoteColumns(*database, table, dialect.columns(*database, table));
            QStringList quoted;
            for (const QString &column : columns)
                quoted << QStringLiteral("quote(%1)").arg(column);
            Query rows(*database, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                      .arg(quoted.join(QStringLiteral(" || '|' || ")),
                                           dialect.quoteTable(*database, table), columns.join(u',')));
            rows.exec();
            while (rows.next())
                lines << table + u':' + rows.text(0);
        }
        return lines.join(u'\n');
    }
    database->close();
    QString version;
    {
        auto master = server.clone(Connection::MasterDatabase);
        master->open();
        version = Query::scalar(*master, QStringLiteral("SELECT current_setting('server_version_num')")).toString();
    }
    const PostgresClientPrograms programs = PostgresClientPrograms::find(version.toInt() / 10000, {});
    EXPECT_TRUE(programs.found()) << programs.missingReason().toStdString();
    const QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("dump.sql"));
    PostgresClientPrograms::run(programs.pgDump(),
                                QStringList{QStringLiteral("--format=plain"), QStringLiteral("--no-owner"),
                                            QStringLiteral("--no-privileges"), QStringLiteral("--file"), file} +
                                    PostgresClientPrograms::connectionArguments(server) +
                                    QStringList{QStringLiteral("--dbname"), name},
                                server);
    QFile text(file);
    EXPECT_TRUE(text.open(QIODevice::ReadOnly));
    for (const QString &line : QString::fromUtf8(text.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("--")) || line.startsWith(QStringLiteral("\\restrict")) ||
            line.startsWith(QStringLiteral("\\unrestrict")))
            continue;
        lines << line;
    }
    return lines.join(u'\n');
}

class BackupTest : public test::ServerDatabasesTest
{
protected:
    BackupTest() : ServerDatabasesTest("bk") {}
    void SetUp() override
    {
        ServerDatabasesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_files.isValid());
    }

    QString backupFile(const char *name = "dossiers.bak") const { return m_files.filePath(QString::fromUtf8(name)); }

    /// A connection to \a name as the program opens a folder (on
    /// PostgreSQL, working as the folder's group role).
    std::unique_ptr<Connection> openFolder(const QString &name)
    {
        auto connection = db().clone(name);
        if (engine() == Engine::SQLite) {
            // The test server's first login makes its administrator.
            connection->setUserName(QStringLiteral("sa"));
            connection->setPassword(QStringLiteral("secret"));
        }
        ServerAdmin::installLoginCheck(*connection, [](const QString &) { return true; });
        connection->open();
        return connection;
    }

    /// A database with \a tables, and rows in the asset tables.
    QString createWith(const char *suffix, const QStringList &tables)
    {
        const QString name = owned(suffix);
        admin().createDatabase(name);
        auto connection = openFolder(name);
        for (const QString &table : tables)
            connection->execute(
                QStringLiteral("CREATE TABLE %1 (Id INT NOT NULL PRIMARY KEY, Libellé VARCHAR(40), Montant "
                               "NUMERIC(15,2))")
                    .arg(table));
        if (tables.contains(QStringLiteral("IM_Biens"))) {
            connection->execute(QStringLiteral("CREATE INDEX IX_Biens_Libellé ON IM_Biens (Libellé)"));
            connection->execute(QStringLiteral("CREATE VIEW IMV_Biens AS SELECT Id, Libellé FROM IM_Biens"));
            for (int id = 1; id <= 30; ++id)
                Query::run(*connection, QStringLiteral("INSERT INTO IM_Biens (Id, Libellé, Montant) VALUES (?, ?, ?)"),
                           {id, QStringLiteral("Bien n°%1 l'été").arg(id), id % 3 ? QVariant(id * 100) : QVariant()});
        }
        return name;
    }
    QString createFolder(const char *suffix) { return createWith(suffix, AssetTables); }

    void change(const QString &name)
    {
        auto connection = openFolder(name);
        Query::run(*connection, QStringLiteral("UPDATE IM_Biens SET Libellé = ? WHERE Id < 10"), {QStringLiteral("x")});
        Query::run(*connection, QStringLiteral("DELETE FROM IM_Biens WHERE Id > 25"));
        Query::run(*connection, QStringLiteral("INSERT INTO IM_Biens (Id, Libellé) VALUES (?, ?)"),
                   {99, QStringLiteral("nouveau")});
    }

    BackupSet header(const QString &description = {}) const
    {
        BackupSet set;
        set.description = description;
        set.userName = QStringLiteral("sa");
        set.machineName = QSysInfo::machineHostName();
        set.schemaVersion = QStringLiteral("6.2");
        return set;
    }

    /// What a failed restore may leave: copies beside the SQLite files, or
    /// databases on the server.
    QStringList leftovers()
    {
        if (engine() == Engine::SQLite)
            return QDir(db().sqliteDirectory())
                .entryList({QStringLiteral("*.restauration-*"), QStringLiteral("*.remplace-*")}, QDir::Files);
        // Those of this test's folders only (their group roles own them):
        // other programs of the run share the server.
        QStringList names;
        Query query(db(), QStringLiteral("SELECT d.datname FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba "
                                         "WHERE (d.datname LIKE 'rz_restauration_%' OR d.datname LIKE "
                                         "'rz_remplace_%') AND UPPER(r.rolname) LIKE UPPER(?)"));
        query.bind(0, QStringLiteral("RZ_") + own("") + u'%');
        query.exec();
        while (query.next())
            names << query.text(0);
        return names;
    }

    /// Settles what cut restores left, as the next restore does. A restore's
    /// lock is held a moment after a real kill (until the server sees the
    /// session die), or while another program of the run settles the same
    /// leftover: the settling leaves it alone meanwhile, so it is tried again.
    void settle()
    {
        for (int tries = 0; tries < 100; ++tries) {
            admin().settleInterruptedRestores();
            if (leftovers().isEmpty())
                return;
            QThread::msleep(100);
        }
    }

    void expectRefused(const std::function<void()> &call, const QString &expected)
    {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(expected))
                << error.message().toStdString() << " / " << expected.toStdString();
        }
    }

    QTemporaryDir m_files;
};

TEST_F(BackupTest, ARestoreGivesBackWhatWasSaved)
{
    const QString folder = createFolder("aller");
    const QString saved = dumpOf(db(), folder);
    const DateTime before = DateTime::now();
    EXPECT_EQ(admin().backupDatabase(folder.toUpper(), backupFile(), header(QStringLiteral("L'avant-dernière"))), 1);

    const QList<BackupSet> sets = BackupFile::sets(backupFile());
    ASSERT_EQ(sets.size(), 1);
    const BackupSet &set = sets.constFirst();
    EXPECT_EQ(set.position, 1);
    EXPECT_EQ(set.databaseName, folder); // as the server spells it
    EXPECT_EQ(set.description, QStringLiteral("L'avant-dernière"));
    EXPECT_EQ(set.engine, engine());
    EXPECT_EQ(set.userName, QStringLiteral("sa"));
    EXPECT_EQ(set.schemaVersion, QStringLiteral("6.2"));
    EXPECT_GE(set.backupDate.serial(), before.serial() - 1.0 / 86400);
    EXPECT_FALSE(set.databaseCreateDate.isNull());
    EXPECT_GT(set.imageSize, 0);
    EXPECT_EQ(admin().lastBackupFile(folder), backupFile());
    // The image was written beside the file and went with the backup.
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dossiers.bak")});

    change(folder);
    ASSERT_NE(dumpOf(db(), folder), saved);
    admin().restoreDatabase(backupFile(), 1, folder);
    EXPECT_EQ(dumpOf(db(), folder), saved);
    EXPECT_TRUE(leftovers().isEmpty());
    auto reopened = openFolder(folder); // a folder like any other
    EXPECT_EQ(Query::scalar(*reopened, QStringLiteral("SELECT COUNT(*) FROM IMV_Biens")).toInt(), 30);
    if (engine() == Engine::SQLite)
        EXPECT_EQ(Query::scalar(*reopened, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    else
        EXPECT_EQ(
            Query::scalar(*reopened, QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'im_biens'"))
                .toString(),
            QStringLiteral("RZ_") + folder);
}

// A backup holds every change committed before it, whether the folder's log
// could be merged into its file or a session reading an older state kept it.
TEST_F(BackupTest, ABackupHoldsEveryCommittedChangeWhileOthersRead)
{
    for (const bool reading : {false, true}) {
        const QString folder = createFolder(reading ? "lu" : "libre");
        auto other = openFolder(folder);
        if (reading) {
            other->execute(QStringLiteral("BEGIN"));
            EXPECT_EQ(Query::scalar(*other, QStringLiteral("SELECT COUNT(*) FROM IM_Biens")).toInt(), 30);
        }
        change(folder);
        const QString committed = dumpOf(db(), folder);
        const QString file = backupFile(reading ? "lu.bak" : "libre.bak");
        admin().backupDatabase(folder, file, header());
        if (reading)
            other->execute(QStringLiteral("ROLLBACK"));
        other.reset();

        const QString copy = owned(reading ? "lu_copie" : "libre_copie");
        admin().restoreDatabase(file, 1, copy);
        EXPECT_EQ(dumpOf(db(), copy), committed) << (reading ? "a session reading" : "no session reading");
    }
}

TEST_F(BackupTest, ARestoreOntoANewNameCreatesTheFolder)
{
    const QString folder = createFolder("source");
    admin().backupDatabase(folder, backupFile(), header());
    const QString copy = owned("copie");
    EXPECT_FALSE(admin().nameInUse(copy));
    if (engine() == Engine::SQLite)
        EXPECT_EQ(admin().restoreLocation(copy),
                  QDir(db().sqliteDirectory()).filePath(copy + QStringLiteral(".sqlite")));
    else
        EXPECT_TRUE(admin().restoreLocation(copy).isEmpty());
    admin().restoreDatabase(backupFile(), 1, copy);
    EXPECT_TRUE(admin().nameInUse(copy));
    EXPECT_EQ(admin().databaseKind(copy), tbIMM);
    EXPECT_EQ(dumpOf(db(), copy), dumpOf(db(), folder));
    EXPECT_TRUE(leftovers().isEmpty());
    if (engine() == Engine::PostgreSQL) {
        // Laid as a new folder: its own group role, closed to the server.
        EXPECT_EQ(Query::scalar(db(),
                                QStringLiteral("SELECT r.rolname FROM pg_database d JOIN pg_roles r ON r.oid = "
                                               "d.datdba WHERE d.datname = ?"),
                                {copy})
                      .toString(),
                  QStringLiteral("RZ_") + copy);
        EXPECT_FALSE(
            Query::scalar(db(), QStringLiteral("SELECT has_database_privilege('public', ?, 'CONNECT')"), {copy})
                .toBool());
    }
}

TEST_F(BackupTest, TwoBackupsInOneFileAndTheOlderRestored)
{
    const QString folder = createFolder("deux");
    const QString first = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header(QStringLiteral("première")));
    change(folder);
    const QString second = dumpOf(db(), folder);
    EXPECT_EQ(admin().backupDatabase(folder, backupFile(), header(QStringLiteral("seconde"))), 2);
    const QList<BackupSet> sets = BackupFile::sets(backupFile());
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0).description, QStringLiteral("première"));
    EXPECT_EQ(sets.at(1).position, 2);

    admin().restoreDatabase(backupFile(), 1, folder);
    EXPECT_EQ(dumpOf(db(), folder), first);
    admin().restoreDatabase(backupFile(), 2, folder);
    EXPECT_EQ(dumpOf(db(), folder), second);
}

TEST_F(BackupTest, RefusedRestoresLeaveTheTargetAsItWas)
{
    const QString folder = createFolder("cible");
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    const QString changed = dumpOf(db(), folder);

    // An accounting company's database is never replaced.
    const QString accounting = createWith("compta", AccountingTables);
    const QString accountingDump = dumpOf(db(), accounting);
    expectRefused([&] { admin().restoreDatabase(backupFile(), 1, accounting); },
                  QStringLiteral("n'est pas un dossier d'immobilisations indépendant"));
    EXPECT_EQ(dumpOf(db(), accounting), accountingDump);

    // Nor a folder that someone has open.
    {
        auto user = openFolder(folder);
        expectRefused([&] { admin().restoreDatabase(backupFile(), 1, folder); }, QStringLiteral("est ouvert par"));
    }
    EXPECT_EQ(dumpOf(db(), folder), changed);

    // A cut image.
    {
        auto file = Connection::sqliteFile(backupFile());
        file->open();
        Query::run(*file, QStringLiteral("UPDATE backup_chunks SET data = substr(data, 1, 100)"));
    }
    expectRefused([&] { admin().restoreDatabase(backupFile(), 1, folder); },
                  QStringLiteral("est incomplète ou endommagée"));
    EXPECT_EQ(dumpOf(db(), folder), changed);

    // A name that is no folder's, a position the file does not hold, a set
    // made on the other engine, a file that is no backup.
    expectRefused([&] { admin().restoreDatabase(backupFile(), 1, QStringLiteral("x'; DROP")); },
                  QStringLiteral("Le nom du dossier n'est pas valide"));
    expectRefused([&] { admin().restoreDatabase(backupFile(), 7, folder); },
                  QStringLiteral("ne contient pas de sauvegarde en position 7"));
    admin().backupDatabase(folder, backupFile("autre.bak"), header());
    {
        auto file = Connection::sqliteFile(backupFile("autre.bak"));
        file->open();
        Query::run(*file, QStringLiteral("UPDATE backup_sets SET engine = ?"),
                   {engine() == Engine::SQLite ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite")});
    }
    expectRefused([&] { admin().restoreDatabase(backupFile("autre.bak"), 1, folder); },
                  QStringLiteral("ne peut être restaurée que sur un serveur"));
    QFile text(backupFile("texte.bak"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("ceci n'est pas une sauvegarde");
    text.close();
    expectRefused([&] { admin().restoreDatabase(backupFile("texte.bak"), 1, folder); },
                  QStringLiteral("n'est pas un fichier de sauvegarde"));

    EXPECT_EQ(dumpOf(db(), folder), changed);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

/// What a test throws from the restore's step hook: no std::exception, so
/// that the restore stops there as a kill would, cleaning nothing up.
struct SimulatedKill
{
};

// A restore cut short at any step leaves the folder under its name, wholly
// old or wholly new; the next restore (or the settling at the next
// connection) removes what the cut restore left and restores.
TEST_F(BackupTest, ARestoreKilledAtAnyStepLeavesTheFolderWhole)
{
    using Step = ServerAdmin::RestoreStep;
    const struct
    {
        const char *what;
        Step step;
        bool sqliteNew; // the data of the backup is in the existing folder after the kill
        bool postgresNew;
    } steps[] = {
        {"copy ready", Step::CopyReady, false, false},
        {"midway through the swap", Step::Swapping, false, false},
        {"swapped, not committed", Step::Swapped, true, false},
        {"committed", Step::Committed, true, true},
    };
    const QString folder = createFolder("coupe");
    const QString saved = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    const QString changed = dumpOf(db(), folder);
    int n = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        // Onto the existing folder, and onto a new name.
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(existing ? "existing folder" : "new name");
            const QString target = existing ? folder : owned(QStringLiteral("neuf%1").arg(++n).toUtf8().constData());
            if (existing) {
                admin().restoreDatabase(backupFile(), 1, folder);
                change(folder);
                ASSERT_EQ(dumpOf(db(), folder), changed);
            }
            ServerAdmin::setRestoreStepHook([&](Step reached) {
                if (reached == s.step)
                    throw SimulatedKill{};
            });
            EXPECT_THROW(admin().restoreDatabase(backupFile(), 1, target), SimulatedKill);
            ServerAdmin::setRestoreStepHook({});

            // A new folder stands once the restore committed.
            const bool restored =
                existing ? (engine() == Engine::SQLite ? s.sqliteNew : s.postgresNew) : s.step == Step::Committed;
            if (existing) {
                // Never missing: the old data or the restored data.
                ASSERT_EQ(admin().databaseKind(folder), tbIMM);
                EXPECT_EQ(dumpOf(db(), folder), restored ? saved : changed);
            } else if (restored) {
                EXPECT_EQ(dumpOf(db(), target), saved);
            }
            settle();
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
            if (existing) {
                EXPECT_EQ(dumpOf(db(), folder), restored ? saved : changed);
            } else {
                EXPECT_EQ(admin().nameInUse(target), restored);
                if (restored) {
                    EXPECT_EQ(dumpOf(db(), target), saved);
                }
            }
            if (engine() == Engine::SQLite && !existing && !restored) {
                EXPECT_FALSE(QFileInfo::exists(admin().restoreLocation(target)));
            }
            // The next restore goes through.
            admin().restoreDatabase(backupFile(), 1, target);
            EXPECT_EQ(dumpOf(db(), target), saved);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        }
    }
}

// The same with a real kill: a child process restores and is killed
// (SIGKILL) midway through the swap, with nothing of its own cleaned up.
TEST_F(BackupTest, ARestoreReallyKilledMidwayLeavesTheFolderWhole)
{
    const QString folder = createFolder("tuee");
    const QString saved = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    const QString changed = dumpOf(db(), folder);
    for (const auto step : {ServerAdmin::RestoreStep::Swapping, ServerAdmin::RestoreStep::Swapped}) {
        SCOPED_TRACE(int(step));
        const pid_t child = fork();
        if (child == 0) {
            // Connections of its own: none of the parent's is used here.
            auto own = db().clone(database().name());
            own->open();
            ServerAdmin::setRestoreStepHook([step](ServerAdmin::RestoreStep reached) {
                if (reached == step)
                    ::kill(::getpid(), SIGKILL);
            });
            try {
                ServerAdmin::forConnection(*own)->restoreDatabase(backupFile(), 1, folder);
            } catch (...) {
            }
            _exit(3); // never killed: the test fails below
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const bool restored = engine() == Engine::SQLite && step == ServerAdmin::RestoreStep::Swapped;
        ASSERT_EQ(admin().databaseKind(folder), tbIMM);
        EXPECT_EQ(dumpOf(db(), folder), restored ? saved : changed);
        settle();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        // The next restore goes through.
        admin().restoreDatabase(backupFile(), 1, folder);
        EXPECT_EQ(dumpOf(db(), folder), saved);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        change(folder);
    }
}

// On SQLite a restore may move a folder's file: cut short, the folder stays
// at one place, and the file at the other goes.
TEST_F(BackupTest, SqliteARestoreMovingTheFolderKilledAtAnyStep)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server places PostgreSQL folders";
    using Step = ServerAdmin::RestoreStep;
    const QString folder = createFolder("deplace");
    const QString saved = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    const QString changed = dumpOf(db(), folder);
    const QString home = admin().restoreLocation(folder);
    QDir(m_files.path()).mkdir(QStringLiteral("ailleurs"));
    const QString away = m_files.filePath(QStringLiteral("ailleurs/") + folder + QStringLiteral(".sqlite"));
    for (const Step step : {Step::CopyReady, Step::Swapping, Step::Swapped, Step::Committed}) {
        SCOPED_TRACE(int(step));
        ServerAdmin::setRestoreStepHook([&](Step reached) {
            if (reached == step)
                throw SimulatedKill{};
        });
        EXPECT_THROW(admin().restoreDatabase(backupFile(), 1, folder, away), SimulatedKill);
        ServerAdmin::setRestoreStepHook({});
        settle();
        const bool moved = step == Step::Committed;
        EXPECT_EQ(admin().restoreLocation(folder), moved ? away : home);
        EXPECT_EQ(dumpOf(db(), folder), moved ? saved : changed);
        EXPECT_NE(QFileInfo::exists(home), moved);
        EXPECT_EQ(QFileInfo::exists(away), moved);
        EXPECT_TRUE(QDir(m_files.filePath(QStringLiteral("ailleurs")))
                        .entryList({QStringLiteral("*.restauration-*")}, QDir::Files)
                        .isEmpty());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        if (moved) {
            // Back home for the next step.
            admin().restoreDatabase(backupFile(), 1, folder, home);
            change(folder);
            ASSERT_EQ(admin().restoreLocation(folder), home);
            ASSERT_FALSE(QFileInfo::exists(away));
        }
    }
}

/// The descriptors of this program open on \a file after it was removed or
/// replaced: they keep its space taken.
int descriptorsOnRemoved(const QString &file)
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size =
            ::readlink(QFile::encodeName(descriptors.filePath(name)).constData(), target, sizeof target - 1);
        if (size > 0 && QString::fromLocal8Bit(target, int(size)) == file + QStringLiteral(" (deleted)"))
            ++count;
    }
    return count;
}

// The file that a restore replaced, in place or left behind by a folder
// moved elsewhere, is let go soon after: the program keeps no hold on it.
TEST_F(BackupTest, SqliteARestoreLetsGoOfTheFileItReplaced)
{
    if (engine() != Engine::SQLite || !QFileInfo(QStringLiteral("/proc/self/fd")).isDir())
        GTEST_SKIP() << "the files of an SQLite server, seen through /proc";
    const QString folder = createFolder("lache");
    admin().backupDatabase(folder, backupFile(), header());
    QDir(m_files.path()).mkdir(QStringLiteral("ailleurs"));
    const QString home = admin().restoreLocation(folder);
    const QString away = m_files.filePath(QStringLiteral("ailleurs/") + folder + QStringLiteral(".sqlite"));
    for (const QString &place : {home, away, away}) {
        SCOPED_TRACE(place.toStdString());
        const QString replaced = admin().restoreLocation(folder);
        admin().restoreDatabase(backupFile(), 1, folder, place);
        int held = descriptorsOnRemoved(replaced);
        for (int tries = 0; tries < 250 && held > 0; ++tries) {
            QThread::msleep(20);
            held = descriptorsOnRemoved(replaced);
        }
        EXPECT_EQ(held, 0);
        EXPECT_EQ(admin().restoreLocation(folder), place);
    }
}

// A restore of an earlier version moved the folder aside, then was killed
// before its copy took the folder's place: the folder comes back.
TEST_F(BackupTest, AFolderMovedAsideByACutRestoreComesBack)
{
    const QString folder = createFolder("aparte");
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    const QString changed = dumpOf(db(), folder);
    // A token of this program's own: other programs of the run share the
    // server and lay leftovers of their own.
    const QString token = QStringLiteral("%1").arg(QCoreApplication::applicationPid(), 16, 16, QLatin1Char('0'));
    if (engine() == Engine::SQLite) {
        const QString file = admin().restoreLocation(folder);
        ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".remplace-") + token));
        BackupFile::extract(backupFile(), 1, file + QStringLiteral(".restauration-") + token);
    } else {
        db().execute(QStringLiteral("ALTER DATABASE %1 RENAME TO rz_remplace_%2")
                         .arg(Dialect::quoteCatalogueName(folder), token));
        db().execute(QStringLiteral("CREATE DATABASE rz_restauration_%1 OWNER %2")
                         .arg(token, Dialect::quoteCatalogueName(QStringLiteral("RZ_") + folder)));
    }
    // The next restore finds it back before it runs (or another program of
    // the run connecting as an administrator did).
    settle();
    EXPECT_EQ(dumpOf(db(), folder), changed);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

// The settling leaves alone the copy of a restore that another program is
// running.
TEST_F(BackupTest, TheSettlingLeavesARestoreUnderWayAlone)
{
    const QString folder = createFolder("enCours");
    const QString saved = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header());
    change(folder);
    auto other = ServerAdmin::forConnection(db());
    int settled = 0;
    ServerAdmin::setRestoreStepHook([&](ServerAdmin::RestoreStep reached) {
        if (reached != ServerAdmin::RestoreStep::CopyReady)
            return;
        ServerAdmin::setRestoreStepHook({});
        EXPECT_EQ(leftovers().size(), 1);
        other->settleInterruptedRestores();
        settled = int(leftovers().size());
    });
    admin().restoreDatabase(backupFile(), 1, folder);
    ServerAdmin::setRestoreStepHook({});
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(dumpOf(db(), folder), saved);
    EXPECT_TRUE(leftovers().isEmpty());
}

// A backup cut short leaves its working folder, a full image of a folder,
// beside the backup file: the next backup there removes it, and leaves alone
// the folder of a backup under way.
TEST_F(BackupTest, ABackupRemovesWhatACutBackupLeft)
{
    const QString folder = createFolder("reste");
    const QDir files(m_files.path());
    const auto workFolder = [&](const char *name) {
        const QString path = files.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(QDir().mkpath(path));
        QFile image(QDir(path).filePath(QStringLiteral("image")));
        EXPECT_TRUE(image.open(QIODevice::WriteOnly));
        image.write("une copie du dossier");
        return path;
    };
    // Killed: its lock names a process that is gone.
    const QString killed = workFolder(".rz-sauvegarde-tuee01");
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(QDir(killed).filePath(QStringLiteral("verrou")));
        lock.tryLock(0);
        _exit(0); // the lock stays, as a kill leaves it
    }
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(QFileInfo::exists(QDir(killed).filePath(QStringLiteral("verrou"))));
    // Left by a program that took no lock, long ago.
    const QString old = workFolder(".rz-sauvegarde-vieux1");
    std::filesystem::last_write_time(std::filesystem::path(old.toStdString()),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    // Under way: its lock is held.
    const QString running = workFolder(".rz-sauvegarde-encour");
    QLockFile held(QDir(running).filePath(QStringLiteral("verrou")));
    ASSERT_TRUE(held.tryLock(0));
    // Just made, its lock not yet taken.
    const QString fresh = workFolder(".rz-sauvegarde-neuf01");

    admin().backupDatabase(folder, backupFile(), header());
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(QDir(running).filePath(QStringLiteral("image"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("image"))));
}

TEST_F(BackupTest, AFailedBackupAppendsNothing)
{
    const QString folder = createFolder("echec");
    expectRefused([&] { admin().backupDatabase(own("absent"), backupFile(), header()); },
                  QStringLiteral("n'existe pas sur ce serveur"));
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
    expectRefused([&] { admin().backupDatabase(folder, m_files.filePath(QStringLiteral("absent/x.bak")), header()); },
                  QStringLiteral("n'existe pas"));
    EXPECT_TRUE(admin().lastBackupFile(folder).isEmpty());

    if (engine() == Engine::PostgreSQL) {
        // pg_dump failing: its own text, no set, no file.
        const QTemporaryDir fakes;
        const int major =
            Query::scalar(db(), QStringLiteral("SELECT current_setting('server_version_num')")).toInt() / 10000;
        for (const char *program : {"pg_dump", "pg_restore"}) {
            QFile script(fakes.filePath(QString::fromLatin1(program)));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = --version ]; then echo \"%1 (PostgreSQL) %2.0\"; "
                                        "exit 0; fi\necho \"%1: erreur: disque plein\" >&2\nexit 1\n")
                             .arg(QString::fromLatin1(program))
                             .arg(major)
                             .toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        auto failing = db().clone(database().name());
        failing->setClientProgramsFolder(fakes.path());
        auto failingAdmin = ServerAdmin::forConnection(*failing);
        admin().backupDatabase(folder, backupFile(), header());
        const QByteArray before = [&] {
            QFile f(backupFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        expectRefused([&] { failingAdmin->backupDatabase(folder, backupFile(), header()); },
                      QStringLiteral("pg_dump: erreur: disque plein"));
        EXPECT_EQ(BackupFile::sets(backupFile()).size(), 1);
        QFile after(backupFile());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        expectRefused([&] { failingAdmin->backupDatabase(folder, backupFile("neuf.bak"), header()); },
                      QStringLiteral("pg_dump"));
        EXPECT_FALSE(QFileInfo::exists(backupFile("neuf.bak")));
        expectRefused([&] { failingAdmin->restoreDatabase(backupFile(), 1, folder); },
                      QStringLiteral("pg_restore: erreur: disque plein"));
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(BackupTest, TheHistoryGivesTheLastBackupOfEachFolder)
{
    const QString folder = createFolder("histo");
    const QString other = createFolder("autre");
    EXPECT_TRUE(admin().lastBackupFile(folder).isEmpty());
    admin().backupDatabase(folder, backupFile("a.bak"), header());
    admin().backupDatabase(other, backupFile("b.bak"), header());
    admin().backupDatabase(folder, backupFile("c.bak"), header());
    EXPECT_EQ(admin().lastBackupFile(folder.toUpper()), backupFile("c.bak"));
    EXPECT_EQ(admin().lastBackupFile(other), backupFile("b.bak"));
}

TEST_F(BackupTest, SqliteDetachThenAttachUnderAnotherName)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL moves folders by backup and restore";
    const QString folder = createFolder("mobile");
    const QString saved = dumpOf(db(), folder);
    const QString file = admin().restoreLocation(folder);
    {
        auto user = openFolder(folder);
        expectRefused([&] { admin().detachDatabase(folder); }, QStringLiteral("il ne peut pas être détaché"));
    }
    admin().detachDatabase(folder.toUpper());
    EXPECT_FALSE(admin().nameInUse(folder));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));

    // The file stands alone: moved elsewhere, it is attached under a new name.
    const QString moved = m_files.filePath(QStringLiteral("déplacé.sqlite"));
    ASSERT_TRUE(QFile::rename(file, moved));
    const QString name = owned("rattache");
    admin().attachDatabase(name, moved);
    EXPECT_TRUE(admin().nameInUse(name));
    EXPECT_EQ(dumpOf(db(), name), saved);
    {
        auto reopened = openFolder(name);
        EXPECT_EQ(Query::scalar(*reopened, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }

    expectRefused([&] { admin().attachDatabase(own("double"), moved); }, QStringLiteral("est déjà attaché au dossier"));
    expectRefused([&] { admin().attachDatabase(name, moved); }, QStringLiteral("existe déjà"));
    expectRefused([&] { admin().attachDatabase(own("nulle"), m_files.filePath(QStringLiteral("absent.sqlite"))); },
                  QStringLiteral("introuvable"));
    expectRefused([&] { admin().attachDatabase(QStringLiteral("a'b"), moved); },
                  QStringLiteral("Le nom du dossier n'est pas valide"));
    expectRefused(
        [&] {
            admin().attachDatabase(own("cat"), QDir(db().sqliteDirectory()).filePath(QStringLiteral("master.sqlite")));
        },
        QStringLiteral("catalogue"));
    QFile garbage(m_files.filePath(QStringLiteral("abime.sqlite")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    expectRefused([&] { admin().attachDatabase(own("abime"), garbage.fileName()); },
                  QStringLiteral("n'est pas une base de données valide"));
    EXPECT_FALSE(admin().nameInUse(own("abime")));
}

TEST_F(BackupTest, AttachAndDetachAreNotOfferedOnPostgres)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "offered on SQLite";
    EXPECT_FALSE(admin().offers(ServerAdmin::Operation::AttachDetach));
    EXPECT_TRUE(admin().offers(ServerAdmin::Operation::BackupRestore))
        << admin().unavailableReason(ServerAdmin::Operation::BackupRestore).toStdString();
    expectRefused([&] { admin().detachDatabase(database().name()); },
                  QStringLiteral("il ne s'attache ni ne se détache"));
}

// A set whose archive pg_dump compressed at its default level, as backups
// were made before, is restored as well as one of today.
TEST_F(BackupTest, PostgresASetOfAnEarlierCompressionIsRestored)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "an archive of pg_dump";
    const QString folder = createFolder("ancien");
    const QString saved = dumpOf(db(), folder);
    admin().backupDatabase(folder, backupFile(), header());
    const int version =
        Query::scalar(db(), QStringLiteral("SELECT current_setting('server_version_num')")).toInt() / 10000;
    const PostgresClientPrograms programs = PostgresClientPrograms::find(version, {});
    ASSERT_TRUE(programs.found()) << programs.missingReason().toStdString();
    const QString archive = m_files.filePath(QStringLiteral("ancien.custom"));
    PostgresClientPrograms::run(programs.pgDump(),
                                QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file"), archive} +
                                    PostgresClientPrograms::connectionArguments(db()) +
                                    QStringList{QStringLiteral("--dbname"), folder},
                                db());
    const QString earlier = backupFile("ancien.bak");
    ASSERT_EQ(BackupFile::append(earlier, BackupFile::set(backupFile(), 1), archive), 1);

    change(folder);
    ASSERT_NE(dumpOf(db(), folder), saved);
    admin().restoreDatabase(earlier, 1, folder);
    EXPECT_EQ(dumpOf(db(), folder), saved);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

TEST_F(BackupTest, PostgresProgramsNeverSeeThePassword)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "no programs on SQLite";
    // An administrator of this test's own, every statement of whose sessions
    // the server logs.
    const QString login = QStringLiteral("rzlog%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("Mot:de\\passe-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    db().execute(QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2'")
                     .arg(Dialect::quoteCatalogueName(login), ScramVerifier::make(password)));
    db().execute(QStringLiteral("ALTER ROLE %1 SET log_statement = 'all'").arg(Dialect::quoteCatalogueName(login)));
    Connection logged;
    database().configureServer(logged);
    logged.setUserName(login);
    logged.setPassword(password);
    logged.setDatabaseName(Connection::MasterDatabase);
    auto loggedAdmin = ServerAdmin::forConnection(logged);

    QList<PostgresClientPrograms::Start> starts;
    PostgresClientPrograms::setObserver([&](const PostgresClientPrograms::Start &start) { starts.append(start); });
    const QString folder = createFolder("secret");
    loggedAdmin->backupDatabase(folder, backupFile(), header());
    loggedAdmin->restoreDatabase(backupFile(), 1, folder);
    PostgresClientPrograms::setObserver({});
    loggedAdmin.reset();
    db().execute(QStringLiteral("DROP ROLE %1").arg(Dialect::quoteCatalogueName(login)));

    ASSERT_EQ(starts.size(), 2);
    for (const PostgresClientPrograms::Start &start : std::as_const(starts)) {
        for (const QString &argument : start.arguments)
            EXPECT_FALSE(argument.contains(password)) << argument.toStdString();
        EXPECT_FALSE(start.environment.contains(QStringLiteral("PGPASSWORD")));
        const QString passFile = start.environment.value(QStringLiteral("PGPASSFILE"));
        EXPECT_FALSE(passFile.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(passFile)) << "the password file is left";
        EXPECT_TRUE(start.arguments.contains(login));
    }
    const QString log = qEnvironmentVariable("RIZA_PG_DIR") + QStringLiteral("/server.log");
    QFile server(log);
    ASSERT_TRUE(server.open(QIODevice::ReadOnly)) << log.toStdString();
    const QByteArray text = server.readAll();
    // The statements were logged, the password nowhere.
    EXPECT_TRUE(text.contains(QStringLiteral("RENAME TO \"%1\"").arg(folder).toUtf8()));
    EXPECT_FALSE(text.contains(password.toUtf8()));
}

/// The header of a set made by the format's own tests.
BackupSet formatHeader()
{
    BackupSet header;
    header.databaseName = QStringLiteral("Compta");
    header.backupDate = DateTime::now();
    header.engine = Engine::SQLite;
    return header;
}

TEST(BackupFileFormat, AnotherFileIsRefusedAndAFailedAppendLeavesNoFile)
{
    const QTemporaryDir dir;
    const BackupSet header = formatHeader();
    const QString path = dir.filePath(QStringLiteral("a.bak"));
    // The image is read in chunks; an empty one is a set too.
    QFile image(dir.filePath(QStringLiteral("image")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    const QByteArray data = QByteArray(int(BackupFile::ChunkBytes) + 10, 'a') + QByteArray("fin");
    image.write(data);
    image.close();
    EXPECT_EQ(BackupFile::append(path, header, image.fileName()), 1);
    EXPECT_EQ(BackupFile::set(path, 1).imageSize, data.size());
    BackupFile::extract(path, 1, dir.filePath(QStringLiteral("sortie")));
    QFile out(dir.filePath(QStringLiteral("sortie")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), data);

    // A missing chunk is seen.
    {
        auto file = Connection::sqliteFile(path);
        file->open();
        Query::run(*file, QStringLiteral("DELETE FROM backup_chunks WHERE chunk = 0"));
    }
    EXPECT_THROW(BackupFile::extract(path, 1, dir.filePath(QStringLiteral("coupée"))), DbError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("coupée"))));

    // An SQLite file of another kind.
    {
        auto other = Connection::sqliteFile(dir.filePath(QStringLiteral("autre.sqlite")), true);
        other->open();
        other->execute(QStringLiteral("CREATE TABLE t (x INT)"));
    }
    EXPECT_THROW(BackupFile::sets(dir.filePath(QStringLiteral("autre.sqlite"))), DbError);
    EXPECT_THROW(BackupFile::append(dir.filePath(QStringLiteral("autre.sqlite")), header, image.fileName()), DbError);
    EXPECT_THROW(BackupFile::sets(dir.filePath(QStringLiteral("absent.bak"))), DbError);

    // An image that cannot be read: no file made.
    EXPECT_THROW(BackupFile::append(dir.filePath(QStringLiteral("b.bak")), header, dir.filePath(QStringLiteral("x"))),
                 DbError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b.bak"))));
}

TEST(BackupFileFormat, AnImageOfTheRightSizeButWrongBytesIsRefused)
{
    const QTemporaryDir dir;
    const BackupSet header = formatHeader();
    // Two chunks of different bytes, so that their order shows in the image.
    QFile image(dir.filePath(QStringLiteral("image")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(int(BackupFile::ChunkBytes), 'a') + QByteArray(int(BackupFile::ChunkBytes), 'b'));
    image.close();
    const QString pristine = dir.filePath(QStringLiteral("intacte.bak"));
    ASSERT_EQ(BackupFile::append(pristine, header, image.fileName()), 1);

    // Each damage keeps the image's size: only the digest or the chunks'
    // sequence can tell.
    const struct
    {
        const char *what;
        QStringList damage;
    } cases[] = {
        {"one byte changed",
         {QStringLiteral(
             "UPDATE backup_chunks SET data = CAST(CAST('c' AS BLOB) || substr(data, 2) AS BLOB) WHERE chunk = 1")}},
        {"chunks out of order",
         {QStringLiteral("UPDATE backup_chunks SET chunk = chunk + 10"),
          QStringLiteral("UPDATE backup_chunks SET chunk = 1 WHERE chunk = 10"),
          QStringLiteral("UPDATE backup_chunks SET chunk = 0 WHERE chunk = 11")}},
        {"a chunk out of sequence", {QStringLiteral("UPDATE backup_chunks SET chunk = 2 WHERE chunk = 1")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("abimee%1.bak").arg(++n));
        ASSERT_TRUE(QFile::copy(pristine, path));
        {
            auto file = Connection::sqliteFile(path);
            file->open();
            for (const QString &statement : c.damage)
                file->execute(statement);
        }
        ASSERT_EQ(BackupFile::set(path, 1).imageSize, 2 * BackupFile::ChunkBytes);
        const QString target = dir.filePath(QStringLiteral("sortie%1").arg(n));
        try {
            BackupFile::extract(path, 1, target);
            ADD_FAILURE() << "accepted";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("est incomplète ou endommagée")))
                << error.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // The pristine file gives its image back.
    BackupFile::extract(pristine, 1, dir.filePath(QStringLiteral("sortie")));
    QFile out(dir.filePath(QStringLiteral("sortie")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(),
              QByteArray(int(BackupFile::ChunkBytes), 'a') + QByteArray(int(BackupFile::ChunkBytes), 'b'));
}

// The stored form that earlier backups and other readers share: a set's
// chunks are its image cut in pieces of ChunkBytes, in order, read back by a
// plain query, with the SHA-256 digest of the whole image; chunks laid as
// bound values, as earlier versions laid them, give the image back too.
TEST(BackupFileFormat, TheChunksAreTheImageInPiecesThatAPlainQueryReads)
{
    const QTemporaryDir dir;
    const qint64 chunk = BackupFile::ChunkBytes;
    const QByteArray data = QByteArray(int(chunk), 'a') + QByteArray(int(chunk), 'b') + QByteArray("fin");
    QFile image(dir.filePath(QStringLiteral("image")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(data);
    image.close();
    const QString path = dir.filePath(QStringLiteral("a.bak"));
    ASSERT_EQ(BackupFile::append(path, formatHeader(), image.fileName()), 1);
    {
        auto file = Connection::sqliteFile(path);
        file->open();
        Query chunks(*file, QStringLiteral("SELECT chunk, data FROM backup_chunks WHERE position = 1 ORDER BY chunk"));
        chunks.exec();
        QList<qint64> sizes;
        QByteArray joined;
        while (chunks.next()) {
            EXPECT_EQ(chunks.integer(0), sizes.size());
            sizes.append(chunks.blob(1).size());
            joined += chunks.blob(1);
        }
        EXPECT_EQ(sizes, (QList<qint64>{chunk, chunk, 3}));
        EXPECT_EQ(joined, data);
        EXPECT_EQ(
            Query::scalar(*file, QStringLiteral("SELECT image_sha256 FROM backup_sets WHERE position = 1")).toString(),
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));

        Query::run(*file, QStringLiteral("DELETE FROM backup_chunks"));
        for (int index = 0; index < 3; ++index)
            Query::run(*file, QStringLiteral("INSERT INTO backup_chunks (position, chunk, data) VALUES (?, ?, ?)"),
                       {1, index, data.mid(index * chunk, chunk)});
    }
    BackupFile::extract(path, 1, dir.filePath(QStringLiteral("sortie")));
    QFile out(dir.filePath(QStringLiteral("sortie")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), data);
}

// However the image comes (a file, a device read chunk by chunk into
// buffers used in turn), every chunk is written and digested as it was,
// more chunks than the buffers included.
TEST(BackupFileFormat, AnImageOfManyChunksFromAnyDeviceKeepsItsBytesAndDigest)
{
    const QTemporaryDir dir;
    QByteArray data;
    for (char c = 'a'; c < 'g'; ++c)
        data += QByteArray(int(BackupFile::ChunkBytes), c);
    data += QByteArray("fin");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    QFile file(dir.filePath(QStringLiteral("image")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QBuffer device(&data);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString path = dir.filePath(QStringLiteral("a.bak"));
    ASSERT_EQ(BackupFile::append(path, formatHeader(), device), 1);
    ASSERT_EQ(BackupFile::append(path, formatHeader(), file), 2);
    for (const int position : {1, 2}) {
        SCOPED_TRACE(position);
        auto backup = Connection::sqliteFile(path);
        backup->open();
        EXPECT_EQ(Query::scalar(*backup, QStringLiteral("SELECT image_sha256 FROM backup_sets WHERE position = ?"),
                                {position})
                      .toString(),
                  digest);
        EXPECT_EQ(
            Query::scalar(*backup, QStringLiteral("SELECT COUNT(*) FROM backup_chunks WHERE position = ?"), {position})
                .toInt(),
            7);
        backup->close();
        const QString out = dir.filePath(QStringLiteral("sortie%1").arg(position));
        BackupFile::extract(path, position, out);
        QFile extracted(out);
        ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
        EXPECT_TRUE(extracted.readAll() == data);
    }
}

TEST(ScramVerifier, HasTheServersForm)
{
    const QString verifier = ScramVerifier::make(QStringLiteral("pencil"), QByteArray("0123456789abcdef"), 4096);
    EXPECT_TRUE(ScramVerifier::isWellFormed(verifier)) << verifier.toStdString();
    EXPECT_TRUE(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$4096:MDEyMzQ1Njc4OWFiY2RlZg==$")));
    EXPECT_NE(ScramVerifier::make(QStringLiteral("pencil")), ScramVerifier::make(QStringLiteral("pencil")));
    for (const QString &bad :
         {QStringLiteral("x' OR '1"), QStringLiteral("SCRAM-SHA-256$4096:a$b:c'"), QStringLiteral("md5abc"), QString()})
        EXPECT_FALSE(ScramVerifier::isWellFormed(bad)) << bad.toStdString();
    struct Case
    {
        QString typed;
        QString prepared;
    };
    const Case cases[] = {
        {QStringLiteral("Simple-ASCII"), QStringLiteral("Simple-ASCII")},
        {QStringLiteral("a\u00A0b"), QStringLiteral("a b")},            // a non-breaking space is a space
        {QStringLiteral("pass\u00ADword"), QStringLiteral("password")}, // a soft hyphen is nothing
        {QStringLiteral("\uFF21\u00C5"), QStringLiteral("A\u00C5")},    // NFKC
        {QStringLiteral("\u00E9t\u00E9\u0007"), QStringLiteral("\u00E9t\u00E9\u0007")}, // prohibited: as typed
    };
    for (const Case &c : cases)
        EXPECT_EQ(QString::fromUtf8(ScramVerifier::prepared(c.typed)), c.prepared) << c.typed.toStdString();
}

TEST_F(BackupTest, TheServerAcceptsThePasswordOfAVerifier)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL checks the verifier";
    const QString login = QStringLiteral("rzscram%1").arg(QCoreApplication::applicationPid());
    db().execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(Dialect::quoteCatalogueName(login)));
    for (const QString &password :
         {QStringLiteral("derive+/base64=="), QStringLiteral("été"), QStringLiteral("\uFF21\u00A0b\u00ADc"),
          QStringLiteral("\U0001F642x"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("a\u05E9b")}) {
        db().execute(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'")
                         .arg(Dialect::quoteCatalogueName(login), ScramVerifier::make(password)));
        Connection user;
        database().configureServer(user);
        user.setUserName(login);
        user.setPassword(password);
        user.setDatabaseName(QStringLiteral("postgres"));
        EXPECT_NO_THROW(user.open()) << password.toStdString();
        user.setPassword(password + u'x');
        EXPECT_THROW(user.open(), DbError);
    }
    db().execute(QStringLiteral("DROP ROLE %1").arg(Dialect::quoteCatalogueName(login)));
}

} // namespace
