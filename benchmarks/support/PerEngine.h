#pragma once

// For benchmarks only: a benchmark's fixtures, one per engine, and the
// engines a run measures.

#include "platform/db/Connection.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace rz::bench {

/// The fixtures of a benchmark, one per engine, each made by \a make at its
/// first use. A benchmark keeps them in a function-local static and calls
/// clear() at the end of main(), while the application object still exists:
/// fixtures hold connections and Qt objects.
template <typename Fixture> class PerEngine
{
public:
    using Make = std::function<void(Fixture &, Engine)>;

    explicit PerEngine(Make make) : m_make(std::move(make)) {}

    /// The fixture of \a engine, made at its first use. One whose making
    /// failed is not kept: the next use tries again.
    Fixture &of(Engine engine)
    {
        const auto found = m_fixtures.find(engine);
        if (found != m_fixtures.end())
            return found->second;
        Fixture &fixture = m_fixtures[engine];
        try {
            m_make(fixture, engine);
        } catch (...) {
            m_fixtures.erase(engine);
            throw;
        }
        return fixture;
    }
    /// Frees every fixture.
    void clear() { m_fixtures.clear(); }

private:
    Make m_make;
    std::map<Engine, Fixture> m_fixtures;
};

/// A scratch database on one engine and a connection to it, the connection
/// closed before the database goes.
struct ScratchDatabase
{
    std::unique_ptr<test::TestDatabase> database;
    std::unique_ptr<Connection> connection;

    void create(Engine engine)
    {
        database = std::make_unique<test::TestDatabase>(engine);
        connection = database->connect();
    }
};

/// Registers a benchmark set per engine: \a registerFor gets the engine and
/// the prefix of its benchmarks' names ("sqlite", "pg"). RIZA_TEST_ENGINE
/// (sqlite or pg) picks one; unset, SQLite, and PostgreSQL when a test server
/// is given (RIZA_TEST_PG_HOST).
inline void registerPerEngine(const std::function<void(Engine, const char *)> &registerFor)
{
    const QString only = qEnvironmentVariable("RIZA_TEST_ENGINE");
    if (only.isEmpty() || only == u"sqlite")
        registerFor(Engine::SQLite, "sqlite");
    if (only == u"pg" || (only.isEmpty() && !qEnvironmentVariableIsEmpty("RIZA_TEST_PG_HOST")))
        registerFor(Engine::PostgreSQL, "pg");
}

} // namespace rz::bench
