#include "platform/ui/WindowMessage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>

namespace rz {

WindowMessage::WindowMessage(quint16 msg, qint32 wParam, qint32 lParam)
    : QEvent(eventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam)
{
}

WindowMessage::~WindowMessage() = default;

QEvent::Type WindowMessage::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessage *WindowMessage::from(QEvent *event)
{
    if (event && event->type() == eventType())
        return static_cast<WindowMessage *>(event);
    return nullptr;
}

qintptr sendWindowMessage(QObject *receiver, quint16 msg, qint32 wParam, qint32 lParam)
{
    if (!receiver)
        return 0;
    WindowMessage message(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &message);
    return message.result();
}

qintptr requestWindowMessage(QObject *receiver, quint16 msg, qint32 wParam, qint32 lParam)
{
    if (!receiver)
        return 0;
    WindowMessage message(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &message);
    if (message.failure())
        std::rethrow_exception(message.failure());
    return message.result();
}

} // namespace rz
