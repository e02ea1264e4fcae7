#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace rz::test {

/// True when the session of \a watched waits for a lock another session
/// holds: on PostgreSQL its backend \a backend waits on a lock (seen from
/// \a observer, outside any transaction); on SQLite its busy handler has run.
inline bool waitsForALock(Connection &observer, const Connection &watched, qint64 backend)
{
    if (observer.engine() == Engine::PostgreSQL)
        return Query::scalar(observer,
                             QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND "
                                            "wait_event_type = 'Lock'"),
                             {backend})
                   .toInt() > 0;
    return watched.lockWaits() > 0;
}

/// A session of the test's own thread that another user's thread watches:
/// whether it waits for a lock that other user holds.
class WatchedSession
{
public:
    explicit WatchedSession(Connection &connection)
        : m_connection(connection),
          m_backend(connection.engine() == Engine::PostgreSQL
                        ? Query::scalar(connection, QStringLiteral("SELECT pg_backend_pid()")).toLongLong()
                        : 0)
    {
    }

    /// From the watching thread, \a observer its own connection outside any
    /// transaction: true once the session waits for a lock; false when
    /// \a timeout went by first.
    bool waitUntilBlocked(Connection &observer, std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!waitsForALock(observer, m_connection, m_backend)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    const Connection &m_connection;
    qint64 m_backend;
};

/// Waits until \a flag is set by another thread; false after \a timeout.
inline bool waitFor(const std::atomic<bool> &flag, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!flag) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// A second user: its own connection, in its own thread (a connection belongs
/// to the thread that opens it). No exception leaves the thread: a failure is
/// kept for the test to report. The connection lives until join(), so that
/// the test can look at it while the other user works.
class OtherUser
{
public:
    OtherUser(const TestDatabase &database, std::function<void(Connection &)> work)
    {
        m_thread = std::thread([this, &database, work = std::move(work)] {
            std::unique_ptr<Connection> connection;
            try {
                connection = database.connect();
                if (connection->engine() == Engine::PostgreSQL)
                    m_backend = Query::scalar(*connection, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                m_connection = connection.get();
                m_ready = true;
                work(*connection);
            } catch (const std::exception &e) {
                m_failure = QString::fromUtf8(e.what());
            } catch (...) {
                m_failure = QStringLiteral("exception inconnue");
            }
            m_ready = true;
            m_done = true;
            m_mayClose.get_future().wait();
        });
    }
    ~OtherUser() { join(); }

    // True once the other user waits for a lock held by another session: on
    // PostgreSQL its backend waits on a lock (seen from \a observer, outside
    // any transaction); on SQLite its busy handler has run. False when it
    // ended first, or after 30 s.
    bool waitUntilBlocked(Connection &observer)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !m_done) {
            if (m_ready && m_connection && waitsForALock(observer, *m_connection.load(), m_backend.load()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits for the work to end and closes the connection; the failure, if any.
    QString join()
    {
        if (m_thread.joinable()) {
            m_mayClose.set_value();
            m_thread.join();
        }
        return m_failure;
    }

private:
    std::thread m_thread;
    std::promise<void> m_mayClose;
    std::atomic<Connection *> m_connection{nullptr};
    std::atomic<qint64> m_backend{0};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_done{false};
    QString m_failure; // written by the thread before m_done
};

} // namespace rz::test
