/*
 * Sends a window message synchronously through the open forms and their controls, and queues such
 * broadcasts while a transaction or a run is open. Broadcaster holds one message and sends it as
 * an event, either to one widget or to the controls under a widget, and reports a non-zero result
 * so the walk can stop. fnBroadcastMessage takes the registry's forms and walks them with a
 * Broadcaster. DeferredBroadcasts is one shared queue: its broadcast either calls
 * fnBroadcastMessage at once or stores the message. The stored messages are sent on commit or when
 * the last RunHold ends, and pending ones are dropped on rollback.
 */
#include "framework/forms/ZEPHBroadcast.h"

#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

namespace {

class Broadcaster
{
public:
    Broadcaster(quint16 msg, qint32 wParam, qint32 lParam) : m_msg(msg), m_wParam(wParam), m_lParam(lParam) {}

    /// True when the receiver set a non-zero result.
    bool deliver(QWidget *receiver) const
    {
        rz::WindowMessage message(m_msg, m_wParam, m_lParam);
        QCoreApplication::sendEvent(receiver, &message);
        return message.result() != 0;
    }

    /// The controls of \a parent, depth first; true when one set a result.
    bool deliverToControls(QWidget *parent) const
    {
        // The children are copied into guarded pointers before any delivery, because a receiver
        // may destroy or reparent them while the list is walked.
        QList<QPointer<QWidget>> children;
        for (QObject *child : parent->children())
            if (child->isWidgetType())
                children << static_cast<QWidget *>(child);
        for (const QPointer<QWidget> &child : children) {
            if (!child || !isControl(child))
                continue;
            if (deliver(child))
                return true;
            // Checked again because the child's own delivery may have destroyed it. A child's
            // controls are reached before its next sibling.
            if (child && deliverToControls(child))
                return true;
        }
        return false;
    }

private:
    // MDI sub-windows, separate windows and registered forms are forms of
    // their own: they get the message in their turn, not as controls.
    static bool isControl(QWidget *w)
    {
        return !w->isWindow() && !qobject_cast<QMdiSubWindow *>(w) && !rz::FormRegistry::instance().contains(w);
    }

    quint16 m_msg;
    qint32 m_wParam;
    qint32 m_lParam;
};

} // namespace

void fnBroadcastMessage(quint16 Msg, qint32 WParam, qint32 LParam)
{
    const rz::FormRegistry &registry = rz::FormRegistry::instance();
    const Broadcaster broadcaster(Msg, WParam, LParam);

    const QPointer<QWidget> main = registry.mainForm();
    // The forms are copied as guarded pointers first, so a form closed by an earlier receiver
    // reads as null here.
    QList<QPointer<QWidget>> others;
    for (QWidget *form : registry.forms())
        if (form != main)
            others << form;

    if (main) {
        if (broadcaster.deliver(main))
            return;
        if (main && broadcaster.deliverToControls(main))
            return;
    }
    // Walks from the end: forms [A, main, B] give others [A, B], so the order is main, B, then A.
    for (qsizetype i = others.size() - 1; i >= 0; --i) {
        const QPointer<QWidget> &form = others.at(i);
        if (!form)
            continue;
        if (broadcaster.deliver(form))
            continue; // a form's answer only spares its own controls
        if (form && broadcaster.deliverToControls(form))
            return;
    }
}

namespace rz {

DeferredBroadcasts &DeferredBroadcasts::instance()
{
    static DeferredBroadcasts queue;
    return queue;
}

void DeferredBroadcasts::broadcast(quint16 msg, qint32 wParam, qint32 lParam)
{
    const Message m{msg, wParam, lParam};
    // With no transaction and no hold the message is broadcast at once and nothing is stored.
    if (!m_inTransaction && m_holds == 0) {
        fnBroadcastMessage(msg, wParam, lParam);
        return;
    }
    // An open transaction takes precedence, so its messages can still be dropped by a rollback.
    // Otherwise an active hold keeps them.
    QList<Message> &queue = m_inTransaction ? m_pending : m_held;
    // Messages are equal when msg, wParam and lParam all match, so a repeat such as (5, 1, 0) is
    // stored once.
    if (!queue.contains(m))
        queue.append(m);
}

void DeferredBroadcasts::send(const QList<Message> &messages)
{
    for (const Message &m : messages)
        fnBroadcastMessage(m.msg, m.wParam, m.lParam);
}

DeferredBroadcasts::RunHold::RunHold()
{
    ++instance().m_holds;
}

DeferredBroadcasts::RunHold::~RunHold()
{
    DeferredBroadcasts &queue = instance();
    // Only the outermost hold sends anything. The held list is emptied before sending, so
    // broadcasts started by receivers are not mixed into it.
    if (--queue.m_holds == 0)
        queue.send(std::exchange(queue.m_held, {}));
}

void DeferredBroadcasts::transactionStarted()
{
    m_inTransaction = true;
}

void DeferredBroadcasts::transactionCommitted()
{
    m_inTransaction = false;
    // Take the queue first: a receiver may start another transaction and queue again.
    const QList<Message> pending = std::exchange(m_pending, {});
    if (m_holds == 0) {
        send(pending);
        return;
    }
    // Under a hold, the committed messages join the held list, still without duplicates.
    for (const Message &m : pending)
        if (!m_held.contains(m))
            m_held.append(m);
}

void DeferredBroadcasts::transactionRolledBack()
{
    m_inTransaction = false;
    // Only the transaction's own messages are dropped; what earlier commits added to the held list
    // stays.
    m_pending.clear();
}

} // namespace rz

void fnBroadcastMessageAfterCommit(quint16 Msg, qint32 WParam, qint32 LParam)
{
    rz::DeferredBroadcasts::instance().broadcast(Msg, WParam, LParam);
}
