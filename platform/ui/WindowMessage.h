#pragma once

#include <QtCore/QEvent>
#include <QtCore/QtGlobal>

#include <exception>

class QObject;

namespace rz {

/// The program's own window messages.
enum : quint16 {
    UM_OPTIONS_CHANGED = 2030, ///< the application options changed: re-apply them
    UM_RECORD_CHANGED = 2031,  ///< a data module asks its window to refresh caption and display
    UM_SHOW_FORM = 2033,       ///< show a record: WParam identifier, LParam action
    UM_LOOKUP_CHANGED = 2034,  ///< a reference table changed (WParam its code, 0 all)
    UM_LIST_REFRESH = 2037,    ///< the list windows refresh their rows
};

/// A window message delivered as a Qt event: a number, two arguments and a
/// result the receiver may set (a non-zero result stops a broadcast).
class WindowMessage : public QEvent
{
public:
    WindowMessage(quint16 msg, qint32 wParam, qint32 lParam);
    ~WindowMessage() override;

    /// The event type registered for window messages.
    static QEvent::Type eventType();
    /// The message carried by \a event, or null when it is not one.
    static WindowMessage *from(QEvent *event);

    quint16 msg() const { return m_msg; }
    qint32 wParam() const { return m_wParam; }
    qint32 lParam() const { return m_lParam; }
    qintptr result() const { return m_result; }
    void setResult(qintptr result) { m_result = result; }
    /// What the receiver's handler raised, kept for a sender that asks for
    /// it (the request to show a record); null when it ended normally.
    std::exception_ptr failure() const { return m_failure; }
    void setFailure(std::exception_ptr failure) { m_failure = std::move(failure); }

private:
    quint16 m_msg;
    qint32 m_wParam;
    qint32 m_lParam;
    qintptr m_result = 0;
    std::exception_ptr m_failure;
};

/// Delivers a message synchronously to \a receiver and returns its result
/// (0 when \a receiver is null or does not answer).
qintptr sendWindowMessage(QObject *receiver, quint16 msg, qint32 wParam = 0, qint32 lParam = 0);
/// As sendWindowMessage, for a request whose failure the sender must know:
/// what the receiver's handler raised and kept in the message (failure())
/// is raised again here.
qintptr requestWindowMessage(QObject *receiver, quint16 msg, qint32 wParam = 0, qint32 lParam = 0);

} // namespace rz
