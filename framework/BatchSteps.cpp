#include "framework/BatchSteps.h"

namespace rz {

BatchSteps::BatchSteps(std::vector<Step> steps, QString closeCaption)
    : m_steps(std::move(steps)), m_closeCaption(std::move(closeCaption))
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

void BatchSteps::stepDone()
{
    if (!finished())
        ++m_current;
}

} // namespace rz
