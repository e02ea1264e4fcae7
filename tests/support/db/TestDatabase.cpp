#include "tests/support/db/TestDatabase.h"

#include "platform/core/Exception.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <atomic>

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
        // An empty file is an empty SQLite database.
        QFile file(m_directory->path() + u'/' + m_name + QStringLiteral(".sqlite"));
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Fichier de base impossible: %1").arg(file.errorString()));
        return;
    }
    if (qEnvironmentVariable("RIZA_TEST_PG_HOST").isEmpty())
        throw Exception(QStringLiteral("RIZA_TEST_PG_HOST n'est pas défini: démarrez le serveur de test "
                                       "(source scripts/pg-cluster.sh start)"));
    auto server = serverConnection();
    server->open();
    // The name is made here of [a-z0-9_] only; no value of any user reaches this text.
    server->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 STRATEGY FILE_COPY ENCODING 'UTF8' "
                                   "LOCALE_PROVIDER icu "
                                   "ICU_LOCALE 'fr-FR' LOCALE 'C.UTF-8'")
                        .arg(m_name));
}

TestDatabase::~TestDatabase()
{
    if (m_engine != Engine::PostgreSQL)
        return;
    try {
        auto server = serverConnection();
        server->open();
        server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const Exception &e) {
        ADD_FAILURE() << "Suppression de la base de test impossible: " << e.what();
    }
}

std::unique_ptr<Connection> TestDatabase::serverConnection() const
{
    auto connection = std::make_unique<Connection>();
    connection->setEngine(Engine::PostgreSQL);
    connection->setHostName(qEnvironmentVariable("RIZA_TEST_PG_HOST"));
    connection->setUserName(qEnvironmentVariable("RIZA_TEST_PG_USER", QStringLiteral("postgres")));
    connection->setPassword(qEnvironmentVariable("RIZA_TEST_PG_PASSWORD"));
    connection->setDatabaseName(QStringLiteral("postgres"));
    return connection;
}

void TestDatabase::configure(Connection &connection) const
{
    connection.setEngine(m_engine);
    if (m_engine == Engine::SQLite) {
        connection.setHostName(m_directory->path());
    } else {
        connection.setHostName(qEnvironmentVariable("RIZA_TEST_PG_HOST"));
        connection.setUserName(qEnvironmentVariable("RIZA_TEST_PG_USER", QStringLiteral("postgres")));
        connection.setPassword(qEnvironmentVariable("RIZA_TEST_PG_PASSWORD"));
    }
    connection.setDatabaseName(m_name);
}

std::unique_ptr<Connection> TestDatabase::connect() const
{
    auto connection = std::make_unique<Connection>();
    configure(*connection);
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

void DatabaseTest::TearDown()
{
    m_connection.reset();
    m_database.reset();
}

} // namespace rz::test
