#pragma once

#include <QtCore/QList>
#include <QtCore/QtGlobal>

/// Delivers a window message synchronously: to the main form, then its
/// controls depth first (not entering the MDI children), then to every other
/// open form from the last of the form list (least recently activated) to the
/// first, each followed by its controls. A receiver that sets a non-zero
/// result ends the broadcast, except a form other than the main form, whose
/// non-zero result only skips its own controls. Receivers destroyed during
/// the broadcast are skipped.
void fnBroadcastMessage(quint16 Msg, qint32 WParam, qint32 LParam);

namespace rz {

/// Broadcasts held back until the current transaction commits, so that
/// windows never refresh from data that may still be rolled back. The owner
/// of the transaction tells the queue when one starts and how it ends;
/// outside a transaction a broadcast goes at once.
class DeferredBroadcasts
{
public:
    static DeferredBroadcasts &instance();

    /// Broadcasts now, or after the commit when a transaction is open. The
    /// same message with the same arguments is queued once.
    void broadcast(quint16 msg, qint32 wParam, qint32 lParam);

    void transactionStarted();
    /// Sends the queued messages in the order they were asked for.
    void transactionCommitted();
    /// Drops them: what they announced did not happen.
    void transactionRolledBack();

    bool inTransaction() const { return m_inTransaction; }
    qsizetype pendingCount() const { return m_pending.size(); }

    /// Holds what committed transactions announce until the last hold
    /// ends, then sends each message once: a batch run that commits every
    /// record refreshes the windows once, at its end. What a rolled-back
    /// transaction announced is still dropped.
    class RunHold
    {
    public:
        RunHold();
        ~RunHold();
        RunHold(const RunHold &) = delete;
        RunHold &operator=(const RunHold &) = delete;
    };
    qsizetype heldCount() const { return m_held.size(); }

private:
    DeferredBroadcasts() = default;
    struct Message
    {
        quint16 msg;
        qint32 wParam;
        qint32 lParam;
        bool operator==(const Message &) const = default;
    };
    void send(const QList<Message> &messages);

    QList<Message> m_pending;
    QList<Message> m_held; // committed while a run holds them
    int m_holds = 0;
    bool m_inTransaction = false;
};

} // namespace rz

/// Shorthand: rz::DeferredBroadcasts::instance().broadcast(...).
void fnBroadcastMessageAfterCommit(quint16 Msg, qint32 WParam, qint32 LParam);
