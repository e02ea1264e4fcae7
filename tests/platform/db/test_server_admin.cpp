// The server administration on both engines: folder names, kinds of
// databases, listing, creation and removal, sessions, logins.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderKind.h"
#include "platform/db/FolderName.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqliteServerAdmin.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/db/ServerDatabasesTest.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace rz;

namespace {

TEST(FolderName, LettersDigitsUnderscoreAndDashUpTo63Bytes)
{
    // The byte-length cases below are built from this letter: 31 copies plus one 'a' make 32
    // letters and 63 bytes, which passes, while 32 copies make 64 bytes, which fails, so the limit
    // is counted in UTF-8 bytes and not in characters.
    const QString e = QStringLiteral("é"); // two bytes in UTF-8
    struct Case
    {
        QString name;
        bool valid;
    };
    // Each case pairs a name with whether it should pass. The refused ones cover spaces, dots,
    // quotes, backslashes, brackets, a line break, a path climb and the reserved name in either
    // case, so no character that could end an SQL identifier or leave a directory is accepted.
    const Case cases[] = {
        {QStringLiteral("Compta"), true},
        {QStringLiteral("Société_2024-bis"), true},
        {QString(63, u'a'), true},
        {e.repeated(31) + u'a', true}, // 63 bytes
        {QString(64, u'a'), false},
        {e.repeated(32), false}, // 32 letters, 64 bytes
        {QString(), false},
        {QStringLiteral("master"), false}, // means "no folder"
        {QStringLiteral("Master"), false},
        {QStringLiteral("l'école"), false},
        {QStringLiteral("a]b"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a.b"), false},
        {QStringLiteral("../a"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("dossier\"; DROP DATABASE postgres; --"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FolderName::isValid(c.name), c.valid) << c.name.toStdString();
        // Only refused names go through check, where a DbError with the fixed French message is
        // expected. A check that returns normally is reported through ADD_FAILURE, and a different
        // message fails the EXPECT_EQ.
        if (!c.valid) {
            try {
                FolderName::check(c.name);
                ADD_FAILURE() << "accepted " << c.name.toStdString();
            } catch (const DbError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Le nom du dossier n'est pas valide"));
            }
        }
    }
    // quoted wraps the name in double quotes, the SQL form of an identifier, and keeps the
    // accented letter unchanged.
    EXPECT_EQ(FolderName::quoted(QStringLiteral("Société")), QStringLiteral("\"Société\""));
}

// folderKindOfTables reads a kind from table names compared without case. All three asset tables
// give tbIMM, all three accounting tables give tbKV, and both groups give tbKVandIMM. A group with
// one table missing counts as absent, so COMPTES and ECRITURES with the assets still give tbIMM.
TEST(FolderKind, TheThreeTablesOfAGroupWhateverTheirCase)
{
    // The three tables whose joint presence marks the asset group; an extra table such as
    // IM_Params does not change the result.
    const QStringList assets{QStringLiteral("IM_Biens"), QStringLiteral("IM_Annuités"),
                             QStringLiteral("IM_RèglesCalcul")};
    // The three tables whose joint presence marks the accounting group; dropping ENUMERES alone is
    // enough to lose it.
    const QStringList accounting{QStringLiteral("COMPTES"), QStringLiteral("ENUMERES"), QStringLiteral("ECRITURES")};
    struct Case
    {
        const char *what;
        QStringList tables;
        TTypBase kind;
    };
    // The lower-case spelling matches how PostgreSQL stores unquoted names, and the upper-case one
    // includes accented capitals, so the comparison must ignore case beyond ASCII.
    const Case cases[] = {
        {"assets", assets + QStringList{QStringLiteral("IM_Params")}, tbIMM},
        {"assets as PostgreSQL names them",
         {QStringLiteral("im_biens"), QStringLiteral("im_annuités"), QStringLiteral("im_règlescalcul")},
         tbIMM},
        {"assets upper-cased",
         {QStringLiteral("IM_BIENS"), QStringLiteral("IM_ANNUITÉS"), QStringLiteral("IM_RÈGLESCALCUL")},
         tbIMM},
        {"accounting", accounting, tbKV},
        {"both", accounting + assets, tbKVandIMM},
        {"accounting without ENUMERES, with the assets",
         QStringList{QStringLiteral("COMPTES"), QStringLiteral("ECRITURES")} + assets, tbIMM},
        {"accounting without ENUMERES", {QStringLiteral("COMPTES"), QStringLiteral("ECRITURES")}, tbNoIMM},
        {"two asset tables", {QStringLiteral("IM_Biens"), QStringLiteral("IM_Annuités")}, tbNoIMM},
        {"nothing", {}, tbNoIMM},
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderKindOfTables(c.tables), c.kind) << c.what;

    // TTypBases is a set of kinds: contains tests membership, and a default-constructed set holds
    // none.
    const TTypBases independentOrIntegrated{tbIMM, tbKVandIMM};
    EXPECT_TRUE(independentOrIntegrated.contains(tbKVandIMM));
    EXPECT_FALSE(independentOrIntegrated.contains(tbKV));
    EXPECT_TRUE(TTypBases().isEmpty());
}

// make is expected to draw a fresh salt on each call, so hashing the same password twice gives
// different salts and different hashes. matches is case-sensitive, refuses an empty password and
// fails once the stored hash is altered.
TEST(PasswordHash, SaltedAndChecked)
{
    const PasswordHash one = PasswordHash::make(QStringLiteral("Secret-é"), 1000);
    const PasswordHash two = PasswordHash::make(QStringLiteral("Secret-é"), 1000);
    EXPECT_NE(one.salt, two.salt);
    EXPECT_NE(one.hash, two.hash);
    EXPECT_TRUE(one.matches(QStringLiteral("Secret-é")));
    EXPECT_FALSE(one.matches(QStringLiteral("secret-é")));
    EXPECT_FALSE(one.matches(QString()));
    // The copy's hash loses its last character, so a hash of the wrong length must not match even
    // with the right password.
    PasswordHash damaged = one;
    damaged.hash.chop(1);
    EXPECT_FALSE(damaged.matches(QStringLiteral("Secret-é")));
}

/// True once \a condition holds, tried for a few seconds.
bool eventually(const std::function<bool()> &condition)
{
    // Polls every 20 ms for at most 5 seconds. It returns true the first time the condition holds,
    // and false only after a failed try once the deadline has passed.
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

/// A lock file as a program that crashed leaves it: its process is gone.
void leaveStaleLock(const QString &path)
{
    // The lock is taken so that the file gets the exact content QLockFile writes. The content is
    // read while held, and the scope then releases the lock, which removes the file.
    QByteArray content;
    {
        QLockFile lock(path);
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }
    // Runs a program that exits at once, so its process id names no live process when it is
    // written into the lock below.
    QProcess child;
    child.start(QStringLiteral("true"), {});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Replaces the first line, the process id, with the dead one and keeps every following line.
    // QLockFile then finds a well-formed lock whose owner is gone.
    file.write(QByteArray::number(deadPid) + content.mid(content.indexOf('\n')));
}

// Session handles from enter are counted per folder without case. A lock left by a dead process is
// neither counted nor kept, countProgram counts across folders, and destroying a handle ends its
// session.
TEST(SessionRegistry, CountsLiveSessionsOnlyAndRemovesStaleOnes)
{
    const QTemporaryDir dir;
    const SessionRegistry registry(dir.path());
    auto first = registry.enter(QStringLiteral("Compta"));
    auto second = registry.enter(QStringLiteral("COMPTA"));
    auto other = registry.enter(QStringLiteral("Ventes"));
    EXPECT_EQ(registry.count(QStringLiteral("compta")), 2);
    EXPECT_EQ(registry.count(QStringLiteral("Ventes")), 1);
    EXPECT_EQ(registry.count(QStringLiteral("Achats")), 0);

    // Named like the registry's own files for this folder, so counting Compta has to examine it.
    const QString stale = QDir(registry.folder()).filePath(QStringLiteral("compta.1.1.lock"));
    leaveStaleLock(stale);
    // Still two: the stale lock is passed over, and the next line shows that counting also deleted
    // it.
    EXPECT_EQ(registry.count(QStringLiteral("Compta")), 2);
    EXPECT_FALSE(QFileInfo::exists(stale));

    // All three sessions entered here carry this program's name, whatever their folder.
    EXPECT_EQ(registry.countProgram(Connection::programName()), 3);
    EXPECT_EQ(registry.countProgram(QStringLiteral("Autre")), 0);
    // Destroying the handle releases its lock, so only the first Compta session remains.
    second.reset();
    EXPECT_EQ(registry.count(QStringLiteral("Compta")), 1);

    // A name cannot lead its lock file out of the registry.
    auto odd = registry.enter(QStringLiteral("../../x"));
    // Even with "../" in the name, the lock file lies directly in the registry folder, and the
    // same odd name still finds it when counting.
    EXPECT_EQ(QFileInfo(odd->fileName()).absolutePath(), QFileInfo(registry.folder()).absoluteFilePath());
    EXPECT_EQ(registry.count(QStringLiteral("../../x")), 1);
}

// A program that crashed leaves its locks under a process id that a later run
// may be given: they name a live process of the same program, this one, and
// must neither stop it registering nor count as other sessions.
TEST(SessionRegistry, LocksOfAnEarlierRunWithThisProcessIdAreStale)
{
    // The 64 files below carry this process's own lock content under its own id, so by process id
    // alone they look live. enter must still succeed, and count must see them as stale, delete
    // them and keep only the new session's file.
    const QTemporaryDir dir;
    const SessionRegistry registry(dir.path());
    // The folder is made before anything is entered, because the lock taken just below is placed
    // inside it.
    ASSERT_TRUE(SessionRegistry::makeFolder(registry.folder()));
    QByteArray content; // a lock file naming this process, as this program writes it
    {
        // This lock is taken and released only to obtain the content QLockFile writes for this
        // process.
        QLockFile lock(QDir(registry.folder()).filePath(QStringLiteral("model.lock")));
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(lock.fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QStringList earlier;
    // Occupies numbers 1 to 64 after this process id, so enter cannot avoid these files by its
    // choice of number.
    for (int n = 1; n <= 64; ++n)
        earlier << QDir(registry.folder()).filePath(QStringLiteral("compta.%1.%2.lock").arg(pid).arg(n));
    for (const QString &path : earlier) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    auto session = registry.enter(QStringLiteral("Compta"));
    ASSERT_TRUE(session);
    EXPECT_EQ(registry.count(QStringLiteral("Compta")), 1);
    for (const QString &path : earlier)
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_TRUE(QFileInfo::exists(session->fileName()));
}

// ---------------------------------------------------------------- per engine

class ServerAdminTest : public test::ServerDatabasesTest
{
protected:
    // Each test of this fixture runs against a server of the engine the base class provides. owned
    // gives a name that is dropped after the test; own only gives a name, which is why tests that
    // create with it add it to m_created themselves.
    ServerAdminTest() : ServerDatabasesTest("sa") {}

    /// Creates a database with the given tables; removed after the test.
    QString createWith(const char *suffix, const QStringList &tables)
    {
        // Creates the database, opens a second connection on it and adds each table with a single
        // Id column. Table names go into the statement unquoted, so PostgreSQL stores them
        // lower-cased.
        const QString name = owned(suffix);
        admin().createDatabase(name);
        auto connection = db().clone(name);
        connection->open();
        for (const QString &table : tables)
            connection->execute(QStringLiteral("CREATE TABLE %1 (Id INT)").arg(table));
        return name;
    }

    /// What the folder's file or database looks like on the server.
    bool existsOnServer(const QString &name)
    {
        // On SQLite a folder is the file <name>.sqlite in the server directory. On PostgreSQL it
        // is a pg_database row with exactly this name.
        if (engine() == Engine::SQLite)
            return QFileInfo::exists(QDir(db().sqliteDirectory()).filePath(name + QStringLiteral(".sqlite")));
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name})
                   .toLongLong() > 0;
    }
    // Only meaningful on PostgreSQL, where a folder has a group role of its own.
    bool roleExists(const QString &name)
    {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"), {name})
                   .toLongLong() > 0;
    }
};

// Repeats the table cases of FolderKind through the server and adds an unreadable database.
// databaseKind answers tbNoIMM for an unreadable or absent one, while tables throws DbError for
// both.
TEST_F(ServerAdminTest, KindsOfDatabasesByTheirTables)
{
    const QStringList assets{QStringLiteral("IM_Biens"), QStringLiteral("IM_Annuités"),
                             QStringLiteral("IM_RèglesCalcul")};
    const QStringList accounting{QStringLiteral("COMPTES"), QStringLiteral("ENUMERES"), QStringLiteral("ECRITURES")};
    const QString imm = createWith("imm", assets);
    const QString kv = createWith("kv", accounting);
    const QString both = createWith("both", accounting + assets);
    const QString noEnum = createWith("noenum", QStringList{QStringLiteral("COMPTES"), QStringLiteral("ECRITURES")});
    const QString noEnumWithAssets =
        createWith("noenumimm", QStringList{QStringLiteral("COMPTES"), QStringLiteral("ECRITURES")} + assets);
    const QString unreadable = createWith("unreadable", assets);
    if (engine() == Engine::SQLite) {
        // A file that is no database.
        const QString file = QDir(db().sqliteDirectory()).filePath(unreadable + QStringLiteral(".sqlite"));
        // The write-ahead and shared-memory side files go first, so only the garbage below remains
        // under the folder's name.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QString::fromLatin1(suffix));
        QFile garbage(file);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    } else {
        // With connections forbidden, any attempt to open the folder fails, which is PostgreSQL's
        // unreadable case.
        db().execute(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(unreadable));
    }

    EXPECT_EQ(admin().databaseKind(imm), tbIMM);
    EXPECT_EQ(admin().databaseKind(kv), tbKV);
    EXPECT_EQ(admin().databaseKind(both), tbKVandIMM);
    EXPECT_EQ(admin().databaseKind(noEnum), tbNoIMM);
    EXPECT_EQ(admin().databaseKind(noEnumWithAssets), tbIMM);
    EXPECT_EQ(admin().databaseKind(unreadable), tbNoIMM);
    EXPECT_EQ(admin().databaseKind(own("absent")), tbNoIMM);
    EXPECT_THROW(admin().tables(unreadable), DbError);
    EXPECT_THROW(admin().tables(own("absent")), DbError);

    // Names in the system's spelling, and the views apart.
    auto connection = db().clone(imm);
    // A view over IM_Biens is added, and the connection's name dictionary learns the assets'
    // spelling. tables is then expected to return "IM_Annuités" in that spelling, with the view
    // listed by views and not by tables.
    connection->open();
    connection->execute(QStringLiteral("CREATE VIEW IMV_Biens AS SELECT Id FROM IM_Biens"));
    connection->names().add(assets);
    EXPECT_TRUE(admin().tables(imm).contains(QStringLiteral("IM_Annuités")));
    EXPECT_FALSE(admin().tables(imm).contains(QStringLiteral("IMV_Biens"), Qt::CaseInsensitive));
    EXPECT_EQ(admin().views(imm).size(), 1);
}

// databases lists every folder with its creation date and, on SQLite only, its file path; on
// PostgreSQL the path stays empty.
TEST_F(ServerAdminTest, ListsTheServersDatabasesWithTheirDates)
{
    const DateTime before = DateTime::now();
    const QString name = createWith("liste", {});
    bool found = false;
    for (const ServerDatabase &database : admin().databases()) {
        if (database.name != name)
            continue;
        found = true;
        // The date may not lie before the moment taken at the start, allowing a margin of 1.0 /
        // 86400 in serial units.
        EXPECT_GE(database.createDate.serial(), before.serial() - 1.0 / 86400);
        if (engine() == Engine::SQLite)
            EXPECT_EQ(database.path, QDir(db().sqliteDirectory()).filePath(name + QStringLiteral(".sqlite")));
        else
            EXPECT_TRUE(database.path.isEmpty());
    }
    EXPECT_TRUE(found);
    // Leading and trailing spaces and a change of case still find the name, so nameInUse trims and
    // ignores case.
    EXPECT_TRUE(admin().nameInUse(QStringLiteral("  ") + name.toUpper() + QStringLiteral(" ")));
    EXPECT_TRUE(admin().nameInUse(database().name()));
    EXPECT_FALSE(admin().nameInUse(own("absent")));
    if (engine() == Engine::SQLite) {
        // The catalogue itself is a database of the server.
        EXPECT_TRUE(admin().nameInUse(QStringLiteral("master")));
        // New SQLite folders go to the server directory by default; on PostgreSQL the server
        // places them, so no location is given.
        EXPECT_EQ(admin().defaultLocation(), db().sqliteDirectory());
    } else {
        EXPECT_TRUE(admin().defaultLocation().isEmpty());
    }
}

// Another user drops a folder while the list of the server's folders is
// read: the list leaves it out instead of failing.
TEST_F(ServerAdminTest, AFolderDroppedWhileTheListIsReadIsLeftOut)
{
    // A reader lists the server's databases from a snapshot taken before the drop, so it meets a
    // row whose database no longer exists, and serverDatabases must skip it instead of failing.
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lists the files of a directory";
    const QString gone = createWith("parti", {});
    auto reader = db().clone(QStringLiteral("postgres"));
    reader->open();
    // The reading sees the server as it was when it began.
    reader->execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    // This first query takes the snapshot. Without it, the snapshot would begin after the drop,
    // and the list could not contain the dropped name at all.
    EXPECT_GT(Query::scalar(*reader, QStringLiteral("SELECT COUNT(*) FROM pg_database")).toInt(), 0);
    // CloseSessions is used because the session createWith opened may still be ending on the
    // server.
    admin().dropDatabase(gone, ServerAdmin::DropMode::CloseSessions);
    QStringList names;
    for (const ServerDatabase &database : PostgresServerAdmin::serverDatabases(*reader))
        names << database.name;
    // Ends the read-only transaction before checking the names gathered from it.
    reader->execute(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(names.contains(gone));
    EXPECT_TRUE(names.contains(database().name()));
}

// The three listed operations exist on both engines. Only SQLite offers a chosen location; on
// PostgreSQL unavailableReason explains the gap and names PostgreSQL.
TEST_F(ServerAdminTest, CapabilitiesSayWhyAnOperationIsMissing)
{
    for (const auto op : {ServerAdmin::Operation::ListDatabases, ServerAdmin::Operation::CountSessions,
                          ServerAdmin::Operation::CreateDatabase})
        EXPECT_TRUE(admin().offers(op));
    if (engine() == Engine::SQLite) {
        EXPECT_TRUE(admin().offers(ServerAdmin::Operation::ChooseLocation));
    } else {
        EXPECT_FALSE(admin().offers(ServerAdmin::Operation::ChooseLocation));
        EXPECT_TRUE(
            admin().unavailableReason(ServerAdmin::Operation::ChooseLocation).contains(QStringLiteral("PostgreSQL")));
        try {
            // A location given on PostgreSQL is refused with exactly the unavailability text, and
            // the next check shows no database was created.
            admin().createDatabase(own("ailleurs"), QStringLiteral("/tmp"));
            ADD_FAILURE() << "location accepted";
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), admin().unavailableReason(ServerAdmin::Operation::ChooseLocation));
        }
        EXPECT_FALSE(existsOnServer(own("ailleurs")));
    }
}

TEST_F(ServerAdminTest, ANameThatCouldChangeAStatementIsRefusedBeforeAnythingIsSent)
{
    // Each name is refused by createDatabase with FolderName::InvalidMessage, and dropDatabase
    // throws too. The last check shows the test's own database still exists, so no statement
    // carrying the first name ran.
    for (const QString &name :
         {QStringLiteral("dossier\"; DROP DATABASE postgres; --"), QStringLiteral("l'école"), QStringLiteral("a\\b"),
          QStringLiteral("a\nb"), QStringLiteral("../x"), QStringLiteral("master")}) {
        try {
            admin().createDatabase(name);
            ADD_FAILURE() << "created " << name.toStdString();
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), FolderName::InvalidMessage) << name.toStdString();
        }
        EXPECT_THROW(admin().dropDatabase(name), DbError) << name.toStdString();
    }
    EXPECT_TRUE(admin().nameInUse(database().name())); // nothing dropped
}

TEST_F(ServerAdminTest, CreationMakesAnEmptyFolderDatabaseAndRefusesANameInUse)
{
    // A new folder exists on the server and holds no table, and the same name in any case cannot
    // be created again.
    const QString name = createWith("neuf", {});
    EXPECT_TRUE(existsOnServer(name));
    auto folder = db().clone(name);
    folder->open();
    EXPECT_TRUE(folder->dialect().tables(*folder).isEmpty());

    for (const QString &taken : {name, name.toUpper()}) {
        EXPECT_THROW(admin().createDatabase(taken), DbError) << taken.toStdString();
    }
    if (engine() == Engine::PostgreSQL) {
        // Owned by the folder's group role, closed to the rest of the server,
        // French ICU collation.
        EXPECT_EQ(Query::scalar(db(),
                                QStringLiteral("SELECT r.rolname FROM pg_database d JOIN pg_roles r ON r.oid = "
                                               "d.datdba WHERE d.datname = ?"),
                                {name})
                      .toString(),
                  QStringLiteral("RZ_") + name);
        // public lacks the CONNECT privilege on the folder, so only roles granted it may open it.
        EXPECT_FALSE(
            Query::scalar(db(), QStringLiteral("SELECT has_database_privilege('public', ?, 'CONNECT')"), {name})
                .toBool());
        // The expected order a, B, é, f places the capital B after a and é before f, as a French
        // collation does; plain byte order would give B, a, f, é.
        EXPECT_EQ(Query::scalar(*folder, QStringLiteral("SELECT string_agg(x, ',' ORDER BY x) FROM (VALUES ('f'), "
                                                        "('é'), ('B'), ('a')) AS v(x)"))
                      .toString(),
                  QStringLiteral("a,B,é,f"));
    } else {
        // Other readers do not wait for the writer.
        EXPECT_EQ(Query::scalar(*folder, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }
}

TEST_F(ServerAdminTest, SqliteFolderAtAChosenLocation)
{
    // The chosen directory must be remembered for the folder: a connection by the upper-cased name
    // finds the file there, so the lookup ignores case.
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server places the databases";
    const QTemporaryDir elsewhere;
    const QString name = own("ailleurs");
    admin().createDatabase(name, elsewhere.path());
    // Added by hand because own, unlike owned, does not register the name for removal.
    m_created.append(name);
    const QString file = QDir(elsewhere.path()).filePath(name + QStringLiteral(".sqlite"));
    EXPECT_TRUE(QFileInfo::exists(file));
    auto folder = db().clone(name.toUpper());
    EXPECT_EQ(folder->sqliteFilePath(), file);
    folder->open();
    folder->close();

    // A directory that does not exist is refused with DbError.
    EXPECT_THROW(admin().createDatabase(own("nulle_part"), elsewhere.filePath(QStringLiteral("absent"))), DbError);
    // A file already there is never taken over.
    QFile existing(QDir(elsewhere.path()).filePath(own("pris") + QStringLiteral(".sqlite")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("donnees");
    existing.close();
    // Creating over an existing file throws, the name is not registered, and the file keeps its
    // bytes.
    EXPECT_THROW(admin().createDatabase(own("pris"), elsewhere.path()), DbError);
    EXPECT_FALSE(admin().nameInUse(own("pris")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("donnees"));
}

TEST_F(ServerAdminTest, RemovalIsRefusedWhileTheFolderIsOpen)
{
    // While another session has the folder open, dropDatabase throws with a message counting the
    // sessions. Once it is closed, a drop by the upper-cased name removes the file with its side
    // files, or the database with its group role.
    const QString name = createWith("suppr", {QStringLiteral("IM_Biens")});
    auto user = db().clone(name);
    user->open();
    try {
        admin().dropDatabase(name);
        ADD_FAILURE() << "dropped while open";
    } catch (const DbError &error) {
        // PostgreSQL ends a closed session's backend a moment after the
        // client leaves: the session that laid the folder may still count.
        EXPECT_TRUE(
            error.message().contains(QRegularExpression(QStringLiteral("est ouvert par [12] connexion\\(s\\)"))))
            << error.message().toStdString();
    }
    EXPECT_TRUE(existsOnServer(name));
    user->close();

    admin().dropDatabase(name.toUpper());
    EXPECT_FALSE(existsOnServer(name));
    EXPECT_FALSE(admin().nameInUse(name));
    if (engine() == Engine::SQLite) {
        const QString file = QDir(db().sqliteDirectory()).filePath(name + QStringLiteral(".sqlite"));
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(file + QString::fromLatin1(suffix))) << suffix;
    } else {
        EXPECT_FALSE(roleExists(QStringLiteral("RZ_") + name));
    }
    // A second drop of a name already gone throws instead of passing silently.
    EXPECT_THROW(admin().dropDatabase(name), DbError);
    // A folder with a session left open can still be removed when asked.
    const QString forced = createWith("force", {});
    auto left = db().clone(forced);
    left->open();
    // With CloseSessions, the open session no longer prevents removal.
    admin().dropDatabase(forced, ServerAdmin::DropMode::CloseSessions);
    EXPECT_FALSE(existsOnServer(forced));
}

// A session closed just before a check that nobody else works in the folder
// is not taken for another user's.
TEST_F(ServerAdminTest, ASessionClosingAMomentBeforeIsNotAnotherOne)
{
    // The thread keeps its connection open for 300 ms after signalling. Meanwhile
    // sessionsOnDatabase counts it with this one as 2, but otherSessionsOnDatabase is expected to
    // allow closing sessions a moment to end and reports 0.
    const QString name = database().name();
    // Another session, opened and closed by a thread of its own (a
    // connection serves the thread that opened it only).
    std::promise<void> opened;
    std::thread closing([&] {
        auto second = connectAgain();
        opened.set_value();
        QThread::msleep(300);
        second->close();
    });
    // Waiting on the promise guarantees the counts below are taken while the second connection is
    // open.
    opened.get_future().wait();
    EXPECT_EQ(admin().sessionsOnDatabase(name), 2);
    EXPECT_EQ(admin().otherSessionsOnDatabase(name), 0);
    closing.join();
    // One left open is counted, after the moment it had to go.
    auto third = connectAgain();
    // A session that stays open is still counted as another one once that moment has passed.
    EXPECT_EQ(admin().otherSessionsOnDatabase(name), 1);
}

TEST_F(ServerAdminTest, SessionsOfAFolderAndOfTheProgram)
{
    // Counts ignore the case of the folder name, and the program count covers every folder of the
    // server, so it starts at one or more.
    const QString name = database().name();
    EXPECT_EQ(admin().sessionsOnDatabase(name), 1); // this one
    EXPECT_EQ(admin().sessionsOnDatabase(name.toUpper()), 1);
    const int program = admin().sessionsOfProgram(Connection::programName());
    EXPECT_GE(program, 1);
    {
        auto second = connectAgain();
        EXPECT_EQ(admin().sessionsOnDatabase(name), 2);
        EXPECT_EQ(admin().sessionsOfProgram(Connection::programName()), program + 1);
        if (engine() == Engine::SQLite) {
            // A program that crashed left its lock: not counted.
            leaveStaleLock(
                QDir(SessionRegistry(db().sqliteDirectory()).folder()).filePath(name + QStringLiteral(".1.1.lock")));
            EXPECT_EQ(admin().sessionsOnDatabase(name), 2);
        }
    }
    // A PostgreSQL server process ends a moment after its client closed.
    EXPECT_TRUE(eventually([&] { return admin().sessionsOnDatabase(name) == 1; }));
    EXPECT_TRUE(eventually([&] { return admin().sessionsOfProgram(Connection::programName()) == program; }));
    EXPECT_EQ(admin().sessionsOnDatabase(own("absent")), 0);
    EXPECT_EQ(admin().sessionsOfProgram(QStringLiteral("AutreProgramme")), 0);

    // Counting inside a transaction leaves it usable.
    db().beginTrans();
    // The count runs inside an open transaction, and the following SELECT proves the transaction
    // still accepts statements.
    EXPECT_EQ(admin().sessionsOnDatabase(name), 1);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 1")).toInt(), 1);
    db().endTrans();
}

// ---------------------------------------------------------------- logins

TEST(SqliteLogins, TheFirstAdministratorInitialisesTheServerOnceConfirmed)
{
    // With no master.sqlite in the directory, opening with the login check installed offers to
    // create the first administrator. The callback records each question and returns answer, and
    // the catalogue exists only once the offer is accepted.
    const QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("master.sqlite"));
    QStringList questions;
    bool answer = false;
    Connection connection;
    connection.setEngine(Engine::SQLite);
    connection.setHostName(dir.path());
    connection.setDatabaseName(QString());
    ServerAdmin::installLoginCheck(connection, [&](const QString &question) {
        questions.append(question);
        return answer;
    });

    // Only an administrator's name may initialise it.
    connection.setUserName(QStringLiteral("dupont"));
    // A name that is not an administrator's is refused with a message listing the accepted names,
    // and the callback is never asked.
    connection.setPassword(QStringLiteral("mot-de-passe"));
    try {
        connection.open();
        ADD_FAILURE() << "a user initialised the server";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("sa, QKZ"))) << error.message().toStdString();
    }
    EXPECT_TRUE(questions.isEmpty());

    // Refused without the confirmation: nothing is left behind.
    connection.setUserName(QStringLiteral("SA"));
    // "SA" in capitals is accepted as an administrator's name. Refusing the question leaves the
    // connection closed and writes no catalogue file.
    EXPECT_THROW(connection.open(), DbError);
    EXPECT_FALSE(connection.isConnected());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.constFirst(), QStringLiteral("Le serveur '%1' n'a pas encore d'administrateur. Voulez-vous "
                                                     "créer l'administrateur 'sa' avec le mot de passe saisi?")
                                          .arg(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(catalogue));

    answer = true;
    // Accepting creates the catalogue and opens the connection, and sys_logins stores the
    // administrator as lower-case "sa".
    connection.open();
    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(catalogue));
    EXPECT_EQ(Query::scalar(connection, QStringLiteral("SELECT login FROM sys_logins WHERE is_admin = 1")).toString(),
              QStringLiteral("sa"));
    // The password itself is nowhere in the catalogue.
    QFile file(catalogue);
    connection.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only a derived hash is stored, so the typed password must not appear among the file's bytes.
    EXPECT_FALSE(file.readAll().contains("mot-de-passe"));

    // From now on the login is checked; no second question.
    connection.setUserName(QStringLiteral("sa"));
    connection.open();
    connection.close();
    // A password differing only in case is refused once the administrator exists.
    connection.setPassword(QStringLiteral("Mot-de-passe"));
    EXPECT_THROW(connection.open(), DbError);
    connection.setUserName(QStringLiteral("QKZ")); // an administrator's name, but no login
    connection.setPassword(QStringLiteral("mot-de-passe"));
    EXPECT_THROW(connection.open(), DbError);
    // No second question was asked, so after initialisation only the stored logins decide.
    EXPECT_EQ(questions.size(), 2);
}

TEST(SqliteLogins, AUserOpensItsOwnFolderOnly)
{
    const QTemporaryDir dir;
    Connection server;
    // Creates the two folders through an administration object on the master database before any
    // login exists.
    server.setEngine(Engine::SQLite);
    server.setHostName(dir.path());
    server.setDatabaseName(Connection::MasterDatabase);
    auto admin = ServerAdmin::forConnection(server);
    admin->createDatabase(QStringLiteral("Compta"));
    admin->createDatabase(QStringLiteral("Ventes"));
    // The first administrator, then a user of Compta added as the users
    // module adds one.
    Connection connection;
    connection.setEngine(Engine::SQLite);
    connection.setHostName(dir.path());
    ServerAdmin::installLoginCheck(connection, [](const QString &) { return true; });
    connection.setUserName(QStringLiteral("sa"));
    connection.setPassword(QStringLiteral("admin"));
    connection.setDatabaseName(QStringLiteral("Ventes"));
    // Opening Ventes as the first administrator both creates the catalogue, since the callback
    // accepts, and shows that an administrator may open any folder.
    connection.open(); // initialises, and an administrator opens any folder
    connection.close();
    server.open();
    // Adds a login bound to Compta through the server connection, which is opened only for this
    // step.
    SqliteServerAdmin::addLogin(server, QStringLiteral("U1_COMPTA"), QStringLiteral("secret-u1"),
                                QStringLiteral("Compta"), false);
    server.close();
    connection.setPassword(QStringLiteral("secret-u1"));

    struct Case
    {
        const char *user;
        const char *folder;
        bool accepted;
    };
    // Login and folder names are compared without case. The bound folder and an empty folder name
    // are accepted; another folder and an unknown login are refused.
    const Case cases[] = {
        {"U1_COMPTA", "Compta", true}, {"u1_compta", "COMPTA", true},  {"U1_COMPTA", "Ventes", false},
        {"U1_COMPTA", "", true},       {"U2_COMPTA", "Compta", false},
    };
    for (const Case &c : cases) {
        connection.setUserName(QString::fromUtf8(c.user));
        connection.setDatabaseName(QString::fromUtf8(c.folder));
        bool opened = false;
        try {
            connection.open();
            opened = true;
        } catch (const DbError &) {
        }
        EXPECT_EQ(opened, c.accepted) << c.user << " / " << c.folder;
        // Closed after each case so that the next open starts from a closed connection.
        connection.close();
    }
}

// A wrong password, none, an unknown login: one French message on both
// engines, naming the login as it was sent. A PostgreSQL role keeps the case
// of its name, so "SA" is not "sa" there.
TEST_F(ServerAdminTest, ARefusedLoginIsToldInFrenchAlikeOnBothEngines)
{
    // On SQLite the test directory first needs an administrator, which an accepting callback
    // creates, with a known password. On PostgreSQL the connection keeps the test server's own
    // login and password.
    auto connection = db().clone(database().name());
    QString password = connection->password();
    if (engine() == Engine::SQLite) {
        // The directory of the test server gets its administrator first.
        ServerAdmin::installLoginCheck(*connection, [](const QString &) { return true; });
        connection->setUserName(QStringLiteral("sa"));
        password = QStringLiteral("bon mot de passe");
        connection->setPassword(password);
        connection->open();
        connection->close();
    }
    const QString administrator = connection->userName();
    struct Case
    {
        const char *name;
        QString user;
        QString password;
    };
    // Each case must give the same French message naming the login exactly as sent and leave the
    // connection closed; PostgreSQL adds the upper-cased login as a further refusal.
    std::vector<Case> cases = {
        {"mauvais mot de passe", administrator, password + QStringLiteral("x")},
        {"sans mot de passe", administrator, QString()},
        {"utilisateur inconnu", QStringLiteral("inconnu"), password},
    };
    if (engine() == Engine::PostgreSQL)
        cases.push_back({"autre casse", administrator.toUpper(), password});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connection->setUserName(c.user);
        connection->setPassword(c.password);
        try {
            connection->open();
            ADD_FAILURE() << "accepté";
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Connexion refusée : l'utilisateur '%1' est inconnu ou son mot de "
                                     "passe est incorrect.")
                          .arg(c.user));
        }
        EXPECT_FALSE(connection->isConnected());
    }
}

// What a failed PostgreSQL opening says, in the server's English or French:
// the refusals of a login, and the failures that are something else.
TEST(LoginRefusal, TheServersRefusalsInEitherLanguage)
{
    struct Case
    {
        const char *text;
        bool refusal;
    };
    // Refusals cover a failed password, a missing password, a pg_hba.conf refusal, an unknown role
    // and a role not allowed to log in, in English or French. A missing database, an unreachable
    // socket, an unknown host and a full server are other failures.
    const Case cases[] = {
        {"connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  password authentication failed for "
         "user \"SA\"",
         true},
        {"FATAL:  authentification par mot de passe échouée pour l'utilisateur  « SA »", true},
        {"FATAL:  Peer authentication failed for user \"sa\"", true},
        {"connection to server at \"db\" (10.0.0.2), port 5432 failed: fe_sendauth: no password supplied", true},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"sa\", database \"riza_master\"", true},
        {"FATAL:  aucune entrée dans pg_hba.conf pour l'hôte « 10.0.0.9 », utilisateur « sa »", true},
        {"FATAL:  role \"SA\" does not exist", true},
        {"FATAL:  le rôle « SA » n'existe pas", true},
        {"FATAL:  role \"lecteur\" is not permitted to log in", true},
        {"FATAL:  le rôle « lecteur » n'est pas autorisé à se connecter", true},
        {"FATAL:  database \"COMPTA\" does not exist", false},
        {"FATAL:  la base de données « COMPTA » n'existe pas", false},
        {"connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or directory", false},
        {"could not translate host name \"serveur\" to address: Name or service not known", false},
        {"FATAL:  sorry, too many clients already", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DbError::readsAsLoginRefusal(QString::fromUtf8(c.text)), c.refusal) << c.text;
}

TEST_F(ServerAdminTest, ASessionOnAFolderWorksAsItsGroupRole)
{
    // An empty callback is installed, and the session on the folder runs as the "RZ_" + name role.
    // Tables it creates are owned by that role; the lookup uses the lower-cased 'im_biens' because
    // the unquoted name was folded.
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "no roles on SQLite";
    const QString name = createWith("role", {});
    auto connection = db().clone(name);
    ServerAdmin::installLoginCheck(*connection, {});
    connection->open();
    EXPECT_EQ(Query::scalar(*connection, QStringLiteral("SELECT current_user")).toString(),
              QStringLiteral("RZ_") + name);
    connection->execute(QStringLiteral("CREATE TABLE IM_Biens (Id INT)"));
    EXPECT_EQ(
        Query::scalar(*connection, QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'im_biens'"))
            .toString(),
        QStringLiteral("RZ_") + name);
}

TEST_F(ServerAdminTest, ProgramsStartingTogetherOnANewServerLayItsCatalogueOnce)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the SQLite catalogue is a file created under its own lock";
    // A catalogue of this test's own stands for a server that has none yet.
    const QString catalogue = own("catalogue");
    // Four threads each configure a server connection of their own against a catalogue that does
    // not exist yet and create one folder. All must succeed, and the catalogue must end with
    // exactly four rows in sys_databases.
    const QStringList names{own("ensemble1"), own("ensemble2"), own("ensemble3"), own("ensemble4")};
    m_created += names;
    QStringList failures;
    std::mutex failuresLock;
    std::vector<std::thread> programs;
    for (const QString &name : names) {
        // name is captured by value because the loop variable moves on. The rest is captured by
        // reference, which stays valid because every thread is joined before this scope ends.
        programs.emplace_back([&, name] {
            try {
                Connection server;
                database().configureServer(server);
                server.setDatabaseName(Connection::MasterDatabase);
                server.setCatalogueDatabase(catalogue);
                ServerAdmin::forConnection(server)->createDatabase(name);
            } catch (const std::exception &e) {
                // failures is shared by all threads, so each append happens under the mutex.
                const std::lock_guard<std::mutex> guard(failuresLock);
                failures.append(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        });
    }
    for (std::thread &program : programs)
        program.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    {
        auto dates = db().clone(catalogue);
        dates->open();
        EXPECT_EQ(Query::scalar(*dates, QStringLiteral("SELECT COUNT(*) FROM sys_databases")).toLongLong(),
                  names.size());
    }
    // The catalogue is dropped by hand because it is not in m_created. FORCE ends sessions the
    // threads may have left on it.
    db().execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(FolderName::quoted(catalogue)));
}

} // namespace
