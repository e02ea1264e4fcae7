/*
 * While the scope lives, statements on the connection check the current StoppableWork for a stop.
 * SQLite gets a progress handler every SqliteProgressSteps steps, other engines a poll on the
 * PostgreSQL session. The poll serves StoppableWork with the connection marked busy, then answers
 * whether a stop is requested; a true answer interrupts the statement. Only a scope that finds no
 * other scope on the connection installs a hook, and its destructor removes it.
 */
#include "platform/db/CancellableScope.h"

#include "platform/core/StoppableWork.h"
#include "platform/db/Connection.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/SqliteExtensions.h"

#include <QtCore/QScopedValueRollback>

#include <sqlite3.h>

namespace rz {

CancellableScope::CancellableScope(Connection &connection) : m_connection(connection)
{
    StoppableWork *work = StoppableWork::current();
    // With no current work, an outer scope already installed, or no connection, m_work stays null
    // and the destructor does nothing.
    if (!work || connection.m_cancellable || !connection.isConnected())
        return;
    if (connection.engine() == Engine::SQLite) {
        sqlite3 *handle = sqliteHandle(connection.sqlDatabase());
        if (!handle)
            return;
        sqlite3_progress_handler(handle, SqliteProgressSteps, &CancellableScope::sqliteProgress, this);
    } else {
        PostgresSession *session = connection.postgresSession();
        if (!session)
            return;
        session->setPoll([this] { return poll(); });
    }
    // Set only once a hook is in place, so the destructor undoes just what was installed.
    m_work = work;
    connection.m_cancellable = this;
}

CancellableScope::~CancellableScope()
{
    if (!m_work)
        return;
    m_connection.m_cancellable = nullptr;
    if (!m_connection.isConnected())
        return;
    if (m_connection.engine() == Engine::SQLite) {
        if (sqlite3 *handle = sqliteHandle(m_connection.sqlDatabase()))
            sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    } else if (m_connection.m_pgSession) {
        m_connection.m_pgSession->setPoll({});
    }
}

bool CancellableScope::stopRequested() const
{
    return m_work && m_work->stopRequested();
}

bool CancellableScope::poll()
{
    // Once a stop is requested, nothing more is served; the statement is interrupted.
    if (!m_work->stopRequested()) {
        const QScopedValueRollback<bool> busy(m_connection.m_busy, true);
        try {
            StoppableWork::serve();
        } catch (...) {
            // Nothing may cross the engine's wait: a user who cannot be
            // served has the statement stopped.
            m_work->requestStop();
        }
    }
    return m_work->stopRequested();
}

int CancellableScope::sqliteProgress(void *scope)
{
    // Non-zero interrupts the statement: its step fails with SQLITE_INTERRUPT.
    return static_cast<CancellableScope *>(scope)->poll() ? 1 : 0;
}

} // namespace rz
