#pragma once

#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rz::test {

class TestDatabase;
/// Fills a database made once per test program: the database (to configure
/// other connections to it) and an open connection to it.
using MakeContent = std::function<void(const TestDatabase &database, Connection &connection)>;

/// The engine of this run: RIZA_TEST_ENGINE=sqlite (default) or pg.
Engine testEngine();

/// The standard procedures and one scalar function of the folder's kind,
/// RZ_Double(x) = 2 x (NULL for NULL): registered on each SQLite connection
/// opened with it, created on PostgreSQL by its createFunctions().
std::shared_ptr<ProcedureRegistry> registryWithDouble();

/// A uniquely named, empty database that lives as long as the object, created
/// and removed by the server administration as a folder's database is.
/// SQLite: a file registered in the catalogue of a temporary data directory.
/// PostgreSQL: a database on the server that RIZA_TEST_PG_HOST (socket
/// directory or host[:port]) names, reached as its administrator
/// RIZA_TEST_PG_USER with the password RIZA_TEST_PG_PASSWORD, with the French
/// ICU collation and its owner role, dropped (with its sessions) at the end.
/// Raises rz::Exception with a clear message when the server cannot be
/// reached: a PostgreSQL run must fail, not skip.
class TestDatabase
{
public:
    explicit TestDatabase(Engine engine);
    /// A copy of \a source under a name of its own: on PostgreSQL a database
    /// made from it as a template (no session may be open on the source),
    /// what the source's group role owned in it going to the copy's; on
    /// SQLite a copy of its file.
    static std::unique_ptr<TestDatabase> copyOf(const TestDatabase &source);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Engine engine() const { return m_engine; }
    const QString &name() const { return m_name; }

    /// Sets the parameters of \a connection for this database (not opened).
    void configure(Connection &connection) const;
    /// The same for the server without a database (the host, and on
    /// PostgreSQL the administrator's login); the database is left as it is.
    void configureServer(Connection &connection) const;
    /// The administrator login of the test server (PostgreSQL).
    static QString testAdministrator();
    /// A new connection to this database, open; on a copy, with the
    /// spellings of the names that the source's content was made with.
    std::unique_ptr<Connection> connect() const;

private:
    struct CopyOf
    {
        const TestDatabase &source;
    };
    explicit TestDatabase(CopyOf copy);
    void copyServerDatabase(const TestDatabase &source);
    friend const TestDatabase &programDatabase(const QString &key, const MakeContent &lay);

    std::unique_ptr<Connection> serverConnection() const;

    Engine m_engine;
    QString m_name;
    std::unique_ptr<QTemporaryDir> m_directory; // SQLite only
    std::shared_ptr<const NameDictionary> m_names; // of the content, when made by programDatabase()
};

/// A database that \a lay fills once per test program (on the engine of the
/// run) under \a key, dropped when the program
/// ends; the tests take copies of it (DatabaseTest::SetUpOnCopy). A failure of
/// \a lay (an rz::Exception) is kept and raised again at each call.
const TestDatabase &programDatabase(const QString &key, const MakeContent &lay);

/// Fixture: a fresh database and an open connection to it for each test.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    /// SetUp() on a copy of the program's database \a key (programDatabase())
    /// instead of an empty one: each test starts from the same content without
    /// making it again. A failure to make or copy it fails the test.
    void SetUpOnCopy(const QString &key, const MakeContent &lay);

    Connection &db() { return *m_connection; }
    Engine engine() const { return m_database->engine(); }
    TestDatabase &database() { return *m_database; }
    /// A second, independent connection to the same database.
    std::unique_ptr<Connection> connectAgain() const { return m_database->connect(); }

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_connection;
};

} // namespace rz::test
