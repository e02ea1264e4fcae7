#pragma once

#include <QtCore/QtGlobal>

#include <chrono>

namespace rz {

/// The time a connection's driver spends running statements and fetching
/// their rows (the statements that Query and Connection::execute send, and
/// each transaction's begin and commit; not the layer's own savepoints), so
/// that a benchmark can weigh the work around the statements against the
/// statements themselves.
struct StatementClock
{
    std::chrono::nanoseconds spent{0};
    quint64 statements = 0; ///< statements run (fetches not counted)
};

/// Adds the time of its scope to a clock; does nothing without one.
/// Does NOT take ownership of the clock.
class StatementTimer
{
public:
    explicit StatementTimer(StatementClock *clock)
        : m_clock(clock), m_start(clock ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point())
    {
    }
    ~StatementTimer()
    {
        if (m_clock) {
            m_clock->spent += std::chrono::steady_clock::now() - m_start;
            m_clock->statements += m_statements;
        }
    }
    /// A fetch of rows adds its time but is no statement of its own.
    void countAsStatement(bool statement) { m_statements = statement ? 1 : 0; }
    /// A batch adds one statement per run.
    void countAsStatements(quint64 count) { m_statements = count; }
    StatementTimer(const StatementTimer &) = delete;
    StatementTimer &operator=(const StatementTimer &) = delete;

private:
    StatementClock *m_clock;
    std::chrono::steady_clock::time_point m_start;
    quint64 m_statements = 1;
};

} // namespace rz
