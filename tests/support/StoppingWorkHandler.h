#pragma once

#include "platform/core/StoppableWork.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace rz::test {

/// Stands for the program's progress window while it is installed: each
/// serve of a StoppableWork serves the events at once (no delay, no window),
/// and the work is asked to stop \a stopAfterMs milliseconds after it began,
/// from a timer, as "Annuler" would (never when negative). \a onServe runs
/// at each serve, before the events.
class StoppingWorkHandler : public StoppableWorkHandler
{
public:
    explicit StoppingWorkHandler(int stopAfterMs = 300) : m_stopAfterMs(stopAfterMs), m_installed(this) {}

    void begin(StoppableWork &work) override
    {
        ++works;
        m_context = std::make_unique<QObject>();
        if (m_stopAfterMs >= 0)
            QTimer::singleShot(m_stopAfterMs, m_context.get(), [&work] { work.requestStop(); });
    }
    void serve(StoppableWork &) override
    {
        ++serves;
        if (onServe)
            onServe();
        QCoreApplication::processEvents();
    }
    // A timer that did not fire goes with its context: it must not reach a
    // work that has ended.
    void end(StoppableWork &) override { m_context.reset(); }

    int works = 0;  ///< works begun
    int serves = 0; ///< serves asked
    std::function<void()> onServe;

private:
    int m_stopAfterMs;
    std::unique_ptr<QObject> m_context; // of the stop's timer, while a work runs
    ScopedStoppableWorkHandler m_installed;
};

} // namespace rz::test
