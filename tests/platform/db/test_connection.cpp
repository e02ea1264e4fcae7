// Connection parameters, hooks, clones, the server catalogue, procedures.
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteCallReader.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace rz;

namespace {

TEST(ConnectionParams, EngineFollowsTheHostUnlessSetExplicitly)
{
    // The temporary directory gives a path that exists on disk for the HostName parameter below,
    // and it is removed when the test ends.
    const QTemporaryDir dir;
    struct Case
    {
        QString host;
        Engine engine;
    };
    // An empty host, a Unix path, a Windows path and a relative path all choose SQLite. A bare
    // server name, a name with a port and an IP address choose PostgreSQL.
    const Case cases[] = {
        {QString(), Engine::SQLite},
        {QStringLiteral("/srv/riza/data"), Engine::SQLite},
        {QStringLiteral("C:\\Riza\\Data"), Engine::SQLite},
        {QStringLiteral("./data"), Engine::SQLite},
        {QStringLiteral("serveur"), Engine::PostgreSQL},
        {QStringLiteral("serveur:5433"), Engine::PostgreSQL},
        {QStringLiteral("192.168.1.10"), Engine::PostgreSQL},
    };
    // The host is streamed with each check, so a failing case names the host string that chose the
    // wrong engine.
    for (const Case &c : cases)
        EXPECT_EQ(engineForHostName(c.host), c.engine) << qPrintable(c.host);

    // The Connection part checks that a directory given as host yields SQLite, and that setEngine
    // then overrides what the host implied.
    Connection connection;
    connection.setParam(QStringLiteral("HostName"), dir.path());
    EXPECT_EQ(connection.engine(), Engine::SQLite);
    connection.setEngine(Engine::PostgreSQL); // a socket directory names a PostgreSQL server
    EXPECT_EQ(connection.engine(), Engine::PostgreSQL);
}

// Parameters are found by name whatever their case: "Database" is set and read back as "database",
// and "USER_NAME" and "PASSWORD" reach userName and password.
TEST(ConnectionParams, TheFourParametersByTheirNames)
{
    Connection connection;
    connection.setParam(QStringLiteral("HostName"), QStringLiteral("h"));
    connection.setParam(QStringLiteral("Database"), QStringLiteral("Compta"));
    connection.setParam(QStringLiteral("USER_NAME"), QStringLiteral("U1_COMPTA"));
    connection.setParam(QStringLiteral("PASSWORD"), QStringLiteral("secret"));
    EXPECT_EQ(connection.hostName(), QStringLiteral("h"));
    EXPECT_EQ(connection.param(QStringLiteral("database")), QStringLiteral("Compta"));
    EXPECT_EQ(connection.userName(), QStringLiteral("U1_COMPTA"));
    EXPECT_EQ(connection.password(), QStringLiteral("secret"));
    // "Compta" is not the master database. A name outside the four, such as "Port", throws an
    // Exception instead of being stored.
    EXPECT_FALSE(connection.isMaster());
    EXPECT_THROW(connection.setParam(QStringLiteral("Port"), QStringLiteral("1")), Exception);
    // An empty or blank database name counts as the master, and so does "master" in either case.
    for (const char *master : {"", "  ", "master", "MASTER"}) {
        connection.setDatabaseName(QString::fromUtf8(master));
        EXPECT_TRUE(connection.isMaster()) << master;
    }
}

// Opening a SQLite folder whose file is absent must throw a DbError that gives the folder name and
// the expected path "<dir>/Absent.sqlite". It must not leave a new empty file behind.
TEST(SqliteServer, AMissingFolderIsRefusedNeverCreated)
{
    const QTemporaryDir dir;
    Connection connection;
    connection.setHostName(dir.path());
    connection.setDatabaseName(QStringLiteral("Absent"));
    ASSERT_TRUE(test::throwsWithMessage<DbError>(
        [&] { connection.open(); },
        QStringLiteral("Le dossier 'Absent' est introuvable (%1/Absent.sqlite)").arg(dir.path())))
        << "opened a missing folder";
    // After the refusal, the connection is still closed and the directory still has no
    // Absent.sqlite.
    EXPECT_FALSE(connection.isConnected());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Absent.sqlite")));
}

// Opening "master" creates master.sqlite in the host directory. A row of its sys_databases table
// maps a folder name to a file path, which may lie in another directory.
TEST(SqliteServer, MasterIsTheCatalogueThatLocatesFolders)
{
    const QTemporaryDir dir;
    const QTemporaryDir elsewhere;
    Connection master;
    master.setHostName(dir.path());
    master.setDatabaseName(QStringLiteral("master"));
    master.open();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/master.sqlite")));
    const QString path = elsewhere.path() + QStringLiteral("/Compta2024.db");
    // The folder is registered as "Compta" and looked up below as "COMPTA", so the lookup must
    // ignore case.
    Query::run(master, QStringLiteral("INSERT INTO sys_databases (name, path, create_date) VALUES (?, ?, ?)"),
               {QStringLiteral("Compta"), path, QVariant::fromValue(DateTime::now())});
    master.close();

    // The clone takes another folder name on the same host, and its file path comes from the
    // catalogue row.
    auto folder = master.clone(QStringLiteral("COMPTA"));
    EXPECT_EQ(folder->sqliteFilePath(), path);
    // The path is resolved even though no file exists there, so opening it fails in the same way
    // as a missing folder.
    EXPECT_THROW(folder->open(), DbError); // registered, but the file is missing
    // A name the catalogue does not hold falls back to "<name>.sqlite" in the host directory.
    auto other = master.clone(QStringLiteral("Autre"));
    EXPECT_EQ(other->sqliteFilePath(), dir.path() + QStringLiteral("/Autre.sqlite"));
}

// Gives the connection tests below the database and engine of test::DatabaseTest.
class ConnectionTest : public test::DatabaseTest
{
};

// The hooks are expected in this order: the login check, then the after-connect hooks once the
// connection is open, then the before-disconnect hooks while it is still open.
TEST_F(ConnectionTest, HooksRunAroundTheSession)
{
    QStringList events;
    auto connection = std::make_unique<Connection>();
    database().configure(*connection);
    connection->setLoginCheck([&](Connection &) { events.append(QStringLiteral("login")); });
    connection->addAfterConnect([&](Connection &c) {
        events.append(QStringLiteral("after"));
        EXPECT_TRUE(c.isConnected());
    });
    connection->addBeforeDisconnect([&](Connection &c) {
        events.append(QStringLiteral("before"));
        EXPECT_TRUE(c.isConnected());
    });
    connection->open();
    connection->close();
    connection->close(); // already closed: no hook
    // Exactly three entries, so each hook ran once and the second close added nothing.
    EXPECT_EQ(events, (QStringList{QStringLiteral("login"), QStringLiteral("after"), QStringLiteral("before")}));
}

// A login check that throws makes open fail: the DbError reaches the caller, and the connection
// does not stay connected.
TEST_F(ConnectionTest, ARefusedLoginLeavesTheConnectionClosed)
{
    auto connection = std::make_unique<Connection>();
    database().configure(*connection);
    connection->setLoginCheck([](Connection &) { throw DbError(QStringLiteral("Connexion refusée")); });
    EXPECT_THROW(connection->open(), DbError);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, CloneReachesTheSameServerWithAnotherDatabase)
{
    // Another database of the same server: a file in the same data directory
    // on SQLite, another database on PostgreSQL.
    std::unique_ptr<test::TestDatabase> second;
    QString name = QStringLiteral("Second");
    // On SQLite an empty Second.sqlite in the data directory is enough for the clone to find a
    // folder. On PostgreSQL a second TestDatabase creates a real database, and the clone uses its
    // generated name.
    if (engine() == Engine::SQLite) {
        QFile file(db().sqliteDirectory() + QStringLiteral("/Second.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        // The unique_ptr keeps the second database alive until the test ends, so it exists for as
        // long as the clone uses it.
        second = std::make_unique<test::TestDatabase>(engine());
        name = second->name();
    }
    auto clone = db().clone(name);
    EXPECT_FALSE(clone->isConnected());
    clone->open();
    // The table is created only through the clone. The two checks after it show that the table is
    // in the other database and not in the fixture's.
    clone->execute(QStringLiteral("CREATE TABLE Seule (Id INTEGER)"));
    EXPECT_TRUE(clone->dialect().tableExists(*clone, QStringLiteral("Seule")));
    EXPECT_FALSE(db().dialect().tableExists(db(), QStringLiteral("Seule")));
    // Both connections return the same names object by address, so names added through one are
    // seen by the other.
    EXPECT_EQ(&clone->names(), &db().names()); // one dictionary of names
}

TEST_F(ConnectionTest, MasterOpensTheServerWithoutAFolder)
{
    // The clone named "MASTER" reaches the server without opening any folder and can still run
    // plain queries.
    auto master = db().clone(QStringLiteral("MASTER"));
    EXPECT_TRUE(master->isMaster());
    master->open(); // PostgreSQL: the catalogue database, or "postgres" until it exists
    EXPECT_TRUE(master->isConnected());
    EXPECT_EQ(Query::scalar(*master, QStringLiteral("SELECT 1")).toInt(), 1);
}

// A report's plan runs as it is planned: compiling it first cost more than
// running it. Both a folder's session and the server's go without.
TEST_F(ConnectionTest, PostgreSQLSessionsRunWithoutJustInTimeCompilation)
{
    // SQLite has no such setting, so the test only runs on PostgreSQL.
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "a PostgreSQL setting";
    auto master = db().clone(QStringLiteral("MASTER"));
    master->open();
    for (Connection *connection : {&db(), master.get()}) {
        // COALESCE gives 'off' when pg_settings has no 'jit' row, so a server without that setting
        // passes as well.
        const QString jit = Query::scalar(*connection, QStringLiteral("SELECT COALESCE((SELECT setting FROM "
                                                                      "pg_settings WHERE name = 'jit'), 'off')"))
                                .toString();
        // The database parameter is streamed so that a failure says which of the two sessions
        // still had it on.
        EXPECT_EQ(jit, QStringLiteral("off")) << connection->param(Connection::DatabaseParam).toStdString();
    }
}

// No SQLite connection of the program lets SQL replace a tokenizer of the
// connection (nor tell where one lies in memory) or load an extension,
// whatever statement runs it.
TEST_F(ConnectionTest, SqliteConnectionsReplaceNoTokenizerAndLoadNoExtension)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "SQLite's own functions";
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A connection made directly with sqliteFile, outside the fixture, must carry the same limits
    // as the fixture's connection.
    auto standalone = Connection::sqliteFile(dir.filePath(QStringLiteral("seul.sqlite")), true);
    standalone->open();
    for (Connection *connection : {&db(), standalone.get()}) {
        // Every failure in the loop is labelled with the file path of the connection being
        // checked.
        SCOPED_TRACE(connection->sqliteFilePath().toStdString());
        // The two-argument form of fts3_tokenizer must fail. throwsAs hands the caught error to
        // the second lambda, which requires the detail "fts3tokenize disabled".
        EXPECT_TRUE(test::throwsAs<DbError>(
            [&] {
                Query::scalar(*connection, QStringLiteral("SELECT fts3_tokenizer('rz_essai', x'0000000000000000')"));
            },
            [](const DbError &e) { EXPECT_EQ(e.detail(), QStringLiteral("fts3tokenize disabled")); }));
        // The one-argument lookup does not fail, but it yields NULL, so the SQL receives no value
        // from it.
        EXPECT_TRUE(Query::scalar(*connection, QStringLiteral("SELECT fts3_tokenizer('simple')")).isNull());
        // load_extension must throw a DbError on both connections.
        EXPECT_THROW(Query::scalar(*connection, QStringLiteral("SELECT load_extension('/tmp/rz_absente')")), DbError);
    }
}

// StoredProc resolves its name through the registry whatever its case, so "im_spincid" becomes
// "IM_spIncID". It has three parameters: RETURN_VALUE first, then ObjectName as input and Ident as
// input-output.
TEST_F(ConnectionTest, StoredProcFollowsTheRegistry)
{
    // The counter table must exist before the procedure runs, because its values are kept in that
    // table.
    db().execute(IdentCounters::createTableSql());
    StoredProc proc(db(), QStringLiteral("im_spincid"));
    EXPECT_EQ(proc.procName(), QStringLiteral("IM_spIncID"));
    ASSERT_EQ(proc.paramCount(), 3);
    EXPECT_EQ(proc.param(0).name, QStringLiteral("RETURN_VALUE"));
    EXPECT_EQ(proc.param(1).direction, ParamDirection::Input);
    EXPECT_EQ(proc.param(2).direction, ParamDirection::InputOutput);
    proc.setParamValue(QStringLiteral("ObjectName"), QStringLiteral("IM_Biens"));
    // Each run raises the counter for "IM_Biens" by one: 1 on the first call, 2 on the second. The
    // output is found both as "Ident" and as "ident".
    proc.execProc();
    EXPECT_EQ(proc.paramValue(QStringLiteral("Ident")).toInt(), 1);
    proc.execProc();
    EXPECT_EQ(proc.paramValue(QStringLiteral("ident")).toInt(), 2);
    // An unknown parameter name and an unknown procedure name each throw a DbError.
    EXPECT_THROW(proc.paramByName(QStringLiteral("Absent")), DbError);
    EXPECT_THROW(StoredProc(db(), QStringLiteral("IM_spAbsente")), DbError);
}

// Fixture for the counter tests. It creates the counter table and registers two table names in the
// name dictionary, so the counters for those names are stored under those spellings.
class IdentCountersTest : public ConnectionTest
{
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // If the base SetUp failed fatally there is no usable database, so SetUp stops before
        // touching it.
        if (HasFatalFailure())
            return;
        db().execute(IdentCounters::createTableSql());
        db().names().add(QStringList{QStringLiteral("IM_Revalorisations"), QStringLiteral("IM_SysReportTree")});
    }

    // Runs IM_spIncID once for the given name and returns the new value of its Ident output.
    int next(const QString &name)
    {
        StoredProc proc(db(), QStringLiteral("IM_spIncID"));
        proc.setParamValue(QStringLiteral("ObjectName"), name);
        proc.execProc();
        return proc.paramValue(QStringLiteral("Ident")).toInt();
    }

    // Lists the counter rows as "name=value", sorted with the French collation so the order is the
    // same on both engines.
    QStringList counterRows()
    {
        Query q(db(), QStringLiteral("SELECT ObjectName, Ident FROM IM_SysCompteurs ORDER BY ")
                          + db().dialect().collateFrench(QStringLiteral("ObjectName")));
        q.exec();
        QStringList rows;
        while (q.next())
            rows.append(q.text(0) + u'=' + q.text(1));
        return rows;
    }
};

TEST_F(IdentCountersTest, OneCounterWhateverTheCaseOfTheName)
{
    // Three spellings of one table name share one counter, which gives 1, then 2, then 3, stored
    // under the dictionary spelling.
    EXPECT_EQ(next(QStringLiteral("im_revalorisations")), 1);
    EXPECT_EQ(next(QStringLiteral("IM_Revalorisations")), 2);
    EXPECT_EQ(next(QStringLiteral("IM_REVALORISATIONS")), 3);
    // A name that extends a registered table name with "_std" counts apart from that table. Its
    // row ends up spelled IM_SysReportTree_STD.
    EXPECT_EQ(next(QStringLiteral("im_sysreporttree_std")), 1);
    EXPECT_EQ(next(QStringLiteral("IM_SysReportTree_STD")), 2);
    // A name the dictionary does not know keeps the spelling it was first stored under.
    EXPECT_EQ(next(QStringLiteral("Compteur_Libre")), 1);
    // The name was first stored as Compteur_Libre and keeps that spelling after COMPTEUR_LIBRE, at
    // value 2.
    EXPECT_EQ(next(QStringLiteral("COMPTEUR_LIBRE")), 2);
    // Exactly three rows, so no spelling created a second counter for the same name.
    EXPECT_EQ(counterRows(), (QStringList{QStringLiteral("Compteur_Libre=2"), QStringLiteral("IM_Revalorisations=3"),
                                          QStringLiteral("IM_SysReportTree_STD=2")}));
}

TEST_F(IdentCountersTest, AFolderWithTwoSpellingsNeverGivesAnIdentifierTwice)
{
    // A folder written before the counters ignored case: two rows for one table.
    Query::run(db(), QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('IM_Revalorisations', 3), "
                                    "('im_revalorisations', 7), ('iM_bIENS', 4), ('IM_SysReportTree', 65536)"));
    // Registering IM_Biens lets the merge below respell 'iM_bIENS' and 'IM_BIENS' to the
    // dictionary form.
    db().names().add(QStringLiteral("IM_Biens"));
    // With rows 3 and 7 under two spellings, the procedure counts on from the larger value: 8,
    // then 9.
    EXPECT_EQ(next(QStringLiteral("IM_Revalorisations")), 8);
    EXPECT_EQ(next(QStringLiteral("im_revalorisations")), 9);

    Query::run(db(), QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('IM_BIENS', 2)"));
    // After the merge there is one row per name, under the dictionary spelling, holding the
    // largest value: for IM_Biens 4 wins over 2, and IM_Revalorisations keeps 9.
    IdentCounters::mergeSpellings(db()); // as an upgrade does
    EXPECT_EQ(counterRows(), (QStringList{QStringLiteral("IM_Biens=4"), QStringLiteral("IM_Revalorisations=9"),
                                          QStringLiteral("IM_SysReportTree=65536")}));
    // The merged counter goes on from 4, so the next identifier is 5.
    EXPECT_EQ(next(QStringLiteral("IM_Biens")), 5);
    IdentCounters::mergeSpellings(db()); // idempotent
    // The second merge changes nothing, and a counter above 65535 still counts on: 65536 gives
    // 65537.
    EXPECT_EQ(next(QStringLiteral("IM_SysReportTree")), 65537);
}

TEST_F(IdentCountersTest, AReservationMovesTheCounterByItsSizeInOneStep)
{
    // A new counter starts with the whole block; the procedure counts on after it.
    EXPECT_EQ(IdentCounters::reserve(db(), QStringLiteral("IM_Revalorisations"), 5), 5);
    EXPECT_EQ(next(QStringLiteral("im_revalorisations")), 6);
    EXPECT_EQ(IdentCounters::reserve(db(), QStringLiteral("IM_REVALORISATIONS"), 3), 9);

    // Two spellings of one key: the block starts above the larger of them.
    Query::run(db(), QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('Compteur_Libre', 3), "
                                    "('COMPTEUR_LIBRE', 7)"));
    // With rows 3 and 7, a block of 4 starts above 7 and returns 7 + 4 = 11. The procedure then
    // gives 12.
    EXPECT_EQ(IdentCounters::reserve(db(), QStringLiteral("compteur_libre"), 4), 11);
    EXPECT_EQ(next(QStringLiteral("Compteur_Libre")), 12);

    // An empty block is a caller's mistake and changes nothing.
    EXPECT_THROW(IdentCounters::reserve(db(), QStringLiteral("IM_Revalorisations"), 0), DbError);
    // After the refused empty block, IM_Revalorisations is still 9. The two Compteur_Libre
    // spellings now form one row, under COMPTEUR_LIBRE at 12.
    EXPECT_EQ(counterRows(),
              (QStringList{QStringLiteral("COMPTEUR_LIBRE=12"), QStringLiteral("IM_Revalorisations=9")}));
}

TEST_F(ConnectionTest, ACachedStatementServesAgainAndAfterAReopen)
{
    auto connection = connectAgain();
    connection->execute(IdentCounters::createTableSql());
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM IM_SysCompteurs WHERE Ident > ?");
    // cachedQuery returns the same Query object for the same SQL text and a different one for
    // different text. The reference taken here keeps serving after the close and open below.
    Query &query = connection->cachedQuery(sql);
    EXPECT_EQ(&connection->cachedQuery(sql), &query);
    EXPECT_NE(&connection->cachedQuery(sql + QStringLiteral(" AND Ident < 100")), &query);
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen);
        if (reopen) {
            connection->close();
            connection->open();
        }
        // Run inside a transaction that commits: the statement read to its end lets it.
        connection->beginTrans();
        Query::run(*connection, QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES (?, 5)"),
                   {reopen ? QStringLiteral("B") : QStringLiteral("A")});
        // The query counts rows whose Ident is above 1. The count is 1 after the first insert and
        // 2 after the second, because the first insert was committed before the reopen.
        query.bind(0, 1);
        query.exec();
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.integer(0), reopen ? 2 : 1);
        // finish ends the cached statement's run before endTrans. The same object then serves
        // again on the next turn of the loop.
        query.finish();
        connection->endTrans();
    }
}

// abortTrans undoes the procedure's increment, so the next run outside any transaction gives 1
// again, not 2.
TEST_F(ConnectionTest, ProceduresRunInTheCallersTransaction)
{
    db().execute(IdentCounters::createTableSql());
    StoredProc proc(db(), QStringLiteral("IM_spIncID"));
    proc.setParamValue(QStringLiteral("ObjectName"), QStringLiteral("IM_Biens"));
    db().beginTrans();
    proc.execProc();
    db().abortTrans();
    proc.execProc();
    EXPECT_EQ(proc.paramValue(QStringLiteral("Ident")).toInt(), 1);
}

TEST_F(ConnectionTest, ScalarFunctionsServeBothEngines)
{
    // test::registryWithDouble supplies RZ_Double. The registry is attached before open, and its
    // functions are created on the open connection.
    auto registry = test::registryWithDouble();
    auto connection = std::make_unique<Connection>();
    database().configure(*connection);
    connection->setProcedures(registry);
    connection->open();
    registry->createFunctions(*connection);
    // The function doubles its argument, so 21 gives 42. A NULL argument gives a NULL result,
    // which reads back as an invalid QVariant.
    EXPECT_EQ(Query::scalar(*connection, QStringLiteral("SELECT RZ_Double(?)"), {21}).toInt(), 42);
    EXPECT_FALSE(Query::scalar(*connection, QStringLiteral("SELECT RZ_Double(NULL)")).isValid());
}

} // namespace

namespace {

// A body that reads tables runs on SQLite inside the statement calling it,
// in the caller's transaction; on PostgreSQL the function's own SQL reads.
TEST_F(ConnectionTest, FunctionBodiesReadTheDatabaseOfTheCall)
{
    // The test only runs on SQLite.
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL runs the function's SQL definition";
    // A reading is an SQL text with its bound values. The argument of RZ_Read picks one reading by
    // its index.
    struct Reading
    {
        QString sql;
        QVariantList values;
    };
    const QString byCode = QStringLiteral("SELECT Libelle, Montant, Quand, Donnees FROM Lignes WHERE Code = ?");
    // By index: 0 finds the row by a code holding a quote, 1 uses a code shaped like SQL that
    // matches nothing, 2 writes, 3 holds two statements, 4 has a placeholder without a value, 5
    // compares a date, and 6 names an unknown column.
    const std::vector<Reading> readings{
        {byCode, {QStringLiteral("O'Brien")}},
        {byCode, {QStringLiteral("x' OR '1'='1")}},
        {QStringLiteral("DELETE FROM Lignes"), {}},
        {QStringLiteral("SELECT 1; DELETE FROM Lignes"), {}},
        {byCode, {}},
        {QStringLiteral("SELECT COUNT(*) FROM Lignes WHERE Quand = ?"),
         {QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 10, 30, 0, 0))}},
        {QStringLiteral("SELECT Absente FROM Lignes"), {}},
    };
    // lastRow keeps the row the body read last, so the test can check every column and not only
    // the first one that is returned.
    std::optional<QVariantList> lastRow;
    // The standard registry is copied, so adding RZ_Read leaves the shared standard registry
    // unchanged.
    auto registry = std::make_shared<ProcedureRegistry>(*ProcedureRegistry::standard());
    registry->addFunction(ScalarFunction{
        QStringLiteral("RZ_Read"), 1,
        [&](const QVariantList &args, const SqliteCallReader &tables) -> QVariant {
            // at() throws for an index past the seven readings instead of reading past the end of
            // the vector.
            const Reading &reading = readings.at(std::size_t(args.at(0).toInt()));
            // firstRow gives no value when nothing matches. The body then returns an invalid
            // QVariant, which the caller reads as NULL.
            lastRow = tables.firstRow(reading.sql, reading.values);
            return lastRow ? lastRow->value(0) : QVariant();
        },
        QString()});
    auto connection = std::make_unique<Connection>();
    database().configure(*connection);
    connection->setProcedures(registry);
    connection->open();
    connection->execute(QStringLiteral("CREATE TABLE Lignes (Code VARCHAR(20), Libelle VARCHAR(50), "
                                       "Montant NUMERIC(13,4), Quand TIMESTAMP(3), Donnees BLOB)"));
    Query::run(*connection, QStringLiteral("INSERT INTO Lignes VALUES (?, ?, ?, ?, ?)"),
               {QStringLiteral("O'Brien"), QStringLiteral("Trouvé"), QVariant::fromValue(Currency::parse(QStringLiteral("12.5"))),
                QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 10, 30, 0, 0)), QByteArray("\x01\x02", 2)});
    // read(n) runs RZ_Read(n) in a SELECT on the test connection and returns its single value.
    const auto read = [&](int reading) {
        return Query::scalar(*connection, QStringLiteral("SELECT RZ_Read(?)"), {reading});
    };

    // A quote is a value: found as it is, and never turned into SQL.
    EXPECT_EQ(read(0).toString(), QStringLiteral("Trouvé"));
    ASSERT_TRUE(lastRow.has_value());
    // All four selected columns come back. The NUMERIC amount is a double 12.5, the TIMESTAMP is
    // its stored text with milliseconds, and the BLOB is its two bytes.
    ASSERT_EQ(lastRow->size(), 4);
    EXPECT_EQ(lastRow->at(1).metaType().id(), QMetaType::Double);
    EXPECT_EQ(lastRow->at(1).toDouble(), 12.5);
    EXPECT_EQ(lastRow->at(2).toString(), QStringLiteral("2024-02-29 10:30:00.000"));
    EXPECT_EQ(lastRow->at(3).toByteArray(), QByteArray("\x01\x02", 2));
    // Reading 1 matches no row, so the call gives NULL and lastRow is empty.
    EXPECT_TRUE(read(1).isNull());
    EXPECT_FALSE(lastRow.has_value());
    EXPECT_EQ(read(5).toInt(), 1); // dates bound in the stored form

    // Writing, a second statement, a missing value, a fault: the call fails.
    for (const int refused : {2, 3, 4, 6})
        EXPECT_THROW(read(refused), DbError) << refused;
    // One row is still there, so the refused DELETEs removed nothing.
    EXPECT_EQ(Query::scalar(*connection, QStringLiteral("SELECT COUNT(*) FROM Lignes")).toInt(), 1);

    // Inside the caller's transaction, and while the calling statement reads
    // the same table row by row.
    connection->beginTrans();
    // This row is not committed yet. Each call finds the first row through the caller's
    // transaction while `each` is stepping through Lignes, and the outer loop sees both rows.
    Query::run(*connection, QStringLiteral("INSERT INTO Lignes (Code, Libelle) VALUES (?, ?)"),
               {QStringLiteral("B"), QStringLiteral("Pas encore validé")});
    Query each(*connection, QStringLiteral("SELECT Code, RZ_Read(0) FROM Lignes ORDER BY Code"));
    each.exec();
    int rows = 0;
    while (each.next()) {
        EXPECT_EQ(each.text(1), QStringLiteral("Trouvé"));
        ++rows;
    }
    each.finish();
    EXPECT_EQ(rows, 2);
    // abortTrans drops the uncommitted row once the statement has been finished.
    connection->abortTrans();
}

} // namespace
