#include "tests/support/db/TestDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/ServerAdmin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <atomic>
#include <map>

namespace rz::test {

Engine testEngine()
{
    const QString engine = qEnvironmentVariable("RIZA_TEST_ENGINE").trimmed().toLower();
    if (engine.isEmpty() || engine == u"sqlite")
        return Engine::SQLite;
    if (engine == u"pg" || engine == u"postgresql")
        return Engine::PostgreSQL;
    throw Exception(QStringLiteral("RIZA_TEST_ENGINE inconnu: '%1' (sqlite ou pg)").arg(engine));
}

std::shared_ptr<ProcedureRegistry> registryWithDouble()
{
    auto registry = std::make_shared<ProcedureRegistry>(*ProcedureRegistry::standard());
    registry->addFunction(ScalarFunction{
        QStringLiteral("RZ_Double"), 1,
        [](const QVariantList &args) { return args[0].isNull() ? QVariant() : QVariant(args[0].toLongLong() * 2); },
        QStringLiteral("CREATE OR REPLACE FUNCTION RZ_Double(x integer) RETURNS integer LANGUAGE sql IMMUTABLE "
                       "AS $$ SELECT x * 2 $$")});
    return registry;
}

namespace {

QString uniqueName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("rz_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

TestDatabase::TestDatabase(Engine engine) : m_engine(engine), m_name(uniqueName())
{
    if (m_engine == Engine::SQLite) {
        m_directory = std::make_unique<QTemporaryDir>();
        if (!m_directory->isValid())
            throw Exception(QStringLiteral("Répertoire temporaire impossible: %1").arg(m_directory->errorString()));
    } else if (qEnvironmentVariable("RIZA_TEST_PG_HOST").isEmpty()) {
        throw Exception(QStringLiteral("RIZA_TEST_PG_HOST n'est pas défini: démarrez le serveur de test "
                                       "(source scripts/pg-cluster.sh start)"));
    }
    // The database is created as the program creates a folder's.
    auto server = serverConnection();
    ServerAdmin::forConnection(*server)->createDatabase(m_name);
    if (m_engine == Engine::PostgreSQL) {
        // The tests work as the administrator, not under the folder's group
        // role as the program's sessions do: what they create belongs to the
        // administrator, and is open to the group role (to read) as it is in
        // a folder, where the group role owns it. No other login reads it.
        auto folder = connect();
        folder->execute(QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO %1")
                            .arg(Dialect::quoteCatalogueName(PostgresServerAdmin::groupRole(m_name))));
    }
}

TestDatabase::~TestDatabase()
{
    try {
        // A test may leave a session open on it: closed with it.
        auto server = serverConnection();
        ServerAdmin::forConnection(*server)->dropDatabase(m_name, ServerAdmin::DropMode::CloseSessions);
    } catch (const Exception &e) {
        ADD_FAILURE() << "Suppression de la base de test impossible: " << e.what();
    }
}

std::unique_ptr<TestDatabase> TestDatabase::copyOf(const TestDatabase &source)
{
    std::unique_ptr<TestDatabase> copy(new TestDatabase(CopyOf{source}));
    copy->m_names = source.m_names;
    return copy;
}

TestDatabase::TestDatabase(CopyOf copy) : m_engine(copy.source.engine()), m_name(uniqueName())
{
    if (m_engine == Engine::PostgreSQL) {
        try {
            copyServerDatabase(copy.source);
        } catch (...) {
            // The destructor does not run: nothing of the copy stays.
            try {
                auto server = serverConnection();
                server->open();
                server->execute(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::quoteCatalogueName(m_name)));
                server->execute(QStringLiteral("DROP ROLE IF EXISTS %1")
                                    .arg(Dialect::quoteCatalogueName(PostgresServerAdmin::groupRole(m_name))));
            } catch (...) {
                // The first failure is the one to report.
            }
            throw;
        }
        return;
    }
    // Created and registered as an empty one, then given the source's file
    // (nobody has either open: the source's log, if one is left, goes too).
    m_directory = std::make_unique<QTemporaryDir>();
    if (!m_directory->isValid())
        throw Exception(QStringLiteral("Répertoire temporaire impossible: %1").arg(m_directory->errorString()));
    auto server = serverConnection();
    ServerAdmin::forConnection(*server)->createDatabase(m_name);
    Connection from;
    copy.source.configure(from);
    Connection to;
    configure(to);
    const QString fromFile = from.sqliteFilePath();
    const QString toFile = to.sqliteFilePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(toFile + suffix);
        if (QFile::exists(fromFile + suffix) && !QFile::copy(fromFile + suffix, toFile + suffix))
            throw Exception(QStringLiteral("Copie de la base de test impossible: %1").arg(toFile + suffix));
    }
}

void TestDatabase::copyServerDatabase(const TestDatabase &source)
{
    if (qEnvironmentVariable("RIZA_TEST_PG_HOST").isEmpty())
        throw Exception(QStringLiteral("RIZA_TEST_PG_HOST n'est pas défini: démarrez le serveur de test "
                                       "(source scripts/pg-cluster.sh start)"));
    // Laid as the server administration lays a folder's database (its group
    // role owning it, no access for PUBLIC), from the source as a template
    // rather than from an empty one; the catalogue keeps no creation date.
    const QString name = Dialect::quoteCatalogueName(m_name);
    const QString role = Dialect::quoteCatalogueName(PostgresServerAdmin::groupRole(m_name));
    {
        auto server = serverConnection();
        server->open();
        server->execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        server->execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role));
        server->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER %3")
                            .arg(name, Dialect::quoteCatalogueName(source.name()), role));
        server->execute(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(name));
    }
    // What the source's group role owned in it is this folder's.
    auto copy = connect();
    copy->execute(QStringLiteral("REASSIGN OWNED BY %1 TO %2")
                      .arg(Dialect::quoteCatalogueName(PostgresServerAdmin::groupRole(source.name())), role));
    // And what the administrator made in it is open to it, as it was to the
    // source's (the grants stay with the role they name).
    copy->execute(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1; ALTER DEFAULT PRIVILEGES "
                                 "GRANT SELECT ON TABLES TO %1")
                      .arg(role));
}

std::unique_ptr<Connection> TestDatabase::serverConnection() const
{
    auto connection = std::make_unique<Connection>();
    configureServer(*connection);
    connection->setDatabaseName(Connection::MasterDatabase);
    return connection;
}

void TestDatabase::configureServer(Connection &connection) const
{
    connection.setEngine(m_engine);
    if (m_engine == Engine::SQLite) {
        connection.setHostName(m_directory->path());
    } else {
        connection.setHostName(qEnvironmentVariable("RIZA_TEST_PG_HOST"));
        connection.setUserName(testAdministrator());
        connection.setPassword(qEnvironmentVariable("RIZA_TEST_PG_PASSWORD"));
    }
}

void TestDatabase::configure(Connection &connection) const
{
    configureServer(connection);
    connection.setDatabaseName(m_name);
}

QString TestDatabase::testAdministrator()
{
    return qEnvironmentVariable("RIZA_TEST_PG_USER", QStringLiteral("sa"));
}

std::unique_ptr<Connection> TestDatabase::connect() const
{
    auto connection = std::make_unique<Connection>();
    configure(*connection);
    if (m_names)
        connection->setNames(std::make_shared<NameDictionary>(*m_names));
    connection->open();
    return connection;
}

void DatabaseTest::SetUp()
{
    try {
        m_database = std::make_unique<TestDatabase>(testEngine());
        m_connection = m_database->connect();
    } catch (const Exception &e) {
        m_connection.reset();
        m_database.reset();
        FAIL() << "Base de test indisponible: " << e.what();
    }
}

namespace {

/// The databases made once per program, dropped after the last test (the
/// server is still there; static destruction comes too late for it).
class ProgramDatabases : public ::testing::Environment
{
public:
    struct Made
    {
        std::unique_ptr<TestDatabase> database;
        QString failure;
    };

    static ProgramDatabases &instance()
    {
        static ProgramDatabases *const databases = [] {
            auto *made = new ProgramDatabases;
            ::testing::AddGlobalTestEnvironment(made); // owned by GoogleTest
            return made;
        }();
        return *databases;
    }

    std::map<QString, Made> made;

    void TearDown() override { made.clear(); }
};

// Registered before the tests run, so that its TearDown comes after them.
[[maybe_unused]] const ProgramDatabases &registered = ProgramDatabases::instance();

} // namespace

const TestDatabase &programDatabase(const QString &key, const MakeContent &lay)
{
    auto &made = ProgramDatabases::instance().made;
    auto found = made.find(key);
    if (found == made.end()) {
        ProgramDatabases::Made entry;
        try {
            auto database = std::make_unique<TestDatabase>(testEngine());
            {
                // The names as the laying registered them: a test's connection
                // knows them as the one that laid its folder did.
                auto connection = database->connect();
                lay(*database, *connection);
                database->m_names = std::make_shared<const NameDictionary>(connection->names());
            }
            if (database->engine() == Engine::PostgreSQL) {
                // Its group role then owns no database: the copies take what
                // it owns inside theirs (REASSIGN OWNED) and leave this one be.
                auto server = database->connect();
                server->execute(QStringLiteral("ALTER DATABASE %1 OWNER TO CURRENT_USER")
                                    .arg(Dialect::quoteCatalogueName(database->name())));
            }
            entry.database = std::move(database);
        } catch (const Exception &e) {
            entry.failure = e.message();
        }
        found = made.emplace(key, std::move(entry)).first;
    }
    if (!found->second.database)
        throw Exception(
            QStringLiteral("Base '%1' de ce programme de test impossible: %2").arg(key, found->second.failure));
    return *found->second.database;
}

void DatabaseTest::SetUpOnCopy(const QString &key, const MakeContent &lay)
{
    try {
        m_database = TestDatabase::copyOf(programDatabase(key, lay));
        m_connection = m_database->connect();
    } catch (const Exception &e) {
        m_connection.reset();
        m_database.reset();
        FAIL() << "Base de test indisponible: " << e.what();
    }
}

void DatabaseTest::TearDown()
{
    m_connection.reset();
    m_database.reset();
}

} // namespace rz::test
