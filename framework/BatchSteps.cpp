#include "framework/BatchSteps.h"

namespace rz {

BatchSteps::BatchSteps(std::vector<Step> steps, QString closeCaption, Mode mode)
    : m_steps(std::move(steps)), m_closeCaption(std::move(closeCaption)), m_mode(mode)
{
}

QString BatchSteps::caption() const
{
    return finished() ? m_closeCaption : m_steps[std::size_t(m_current)].caption;
}

QString BatchSteps::confirmation() const
{
    return finished() ? QString() : m_steps[std::size_t(m_current)].confirmation;
}

std::exception_ptr BatchSteps::run(const std::function<void()> &step)
{
    if (m_busy || finished() || !m_enabled)
        return nullptr;
    m_busy = true;
    m_failed = false;
    if (busyChanged)
        busyChanged(true);
    std::exception_ptr failure;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
        m_failed = true;
    }
    m_busy = false;
    if (!(m_failed && m_mode == Mode::Retry))
        stepDone();
    if (busyChanged)
        busyChanged(false);
    return failure;
}

void BatchSteps::stepDone()
{
    if (!finished())
        ++m_current;
}

void BatchSteps::restart()
{
    if (m_busy)
        return;
    m_current = 0;
    m_enabled = true;
}

} // namespace rz
