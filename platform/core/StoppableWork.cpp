#include "platform/core/StoppableWork.h"

#include <QtCore/QScopedValueRollback>

namespace rz {

namespace {

StoppableWorkHandler *g_handler = nullptr;
StoppableWork *g_current = nullptr; // the outermost work running; not owned

} // namespace

ScopedStoppableWorkHandler::ScopedStoppableWorkHandler(StoppableWorkHandler *handler) : m_previous(g_handler)
{
    g_handler = handler;
}

ScopedStoppableWorkHandler::~ScopedStoppableWorkHandler()
{
    g_handler = m_previous;
}

StoppableWork::StoppableWork(const QString &text) : m_text(text), m_outer(g_current)
{
    if (m_outer)
        return;
    g_current = this;
    m_handler = g_handler;
    if (m_handler)
        m_handler->begin(*this);
}

StoppableWork::~StoppableWork()
{
    if (m_outer)
        return;
    g_current = nullptr;
    if (m_handler)
        m_handler->end(*this);
}

StoppableWork *StoppableWork::current()
{
    return g_current;
}

bool StoppableWork::serve()
{
    StoppableWork *work = g_current;
    if (!work)
        return false;
    // An event served may lead to code that serves again: the handler is
    // already at work.
    if (work->m_handler && !work->m_serving) {
        const QScopedValueRollback<bool> serving(work->m_serving, true);
        work->m_handler->serve(*work);
    }
    return work->m_stopRequested;
}

void StoppableWork::setText(const QString &text)
{
    StoppableWork &work = root();
    if (work.m_text == text)
        return;
    work.m_text = text;
    if (work.m_handler)
        work.m_handler->textChanged(work);
}

} // namespace rz
