#include "platform/core/MessageBox.h"

#include <QtCore/QDebug>
#include <QtCore/QStringList>

namespace rz {

namespace {

MessageBoxHandler *g_handler = nullptr;

MessageButton fallbackAnswer(const MessageRequest &request)
{
    if (request.defaultButton != MessageButton::None)
        return request.defaultButton;
    for (int bit = 1; bit <= int(MessageButton::Ignore); bit <<= 1)
        if (request.buttons & bit)
            return static_cast<MessageButton>(bit);
    return MessageButton::Ok;
}

} // namespace

MessageButton showMessage(const MessageRequest &request)
{
    if (g_handler)
        return g_handler->show(request);
    qWarning().noquote() << "Message:" << request.text;
    return fallbackAnswer(request);
}

MessageButton showMessage(MessageIcon icon, const QString &text, MessageButtons buttons, MessageButton defaultButton,
                          const QString &caption)
{
    MessageRequest r;
    r.icon = icon;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.caption = caption;
    return showMessage(r);
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler *handler) : m_previous(g_handler)
{
    g_handler = handler;
}

ScopedMessageBoxHandler::~ScopedMessageBoxHandler() { g_handler = m_previous; }

ScriptedMessageBoxes::ScriptedMessageBoxes() : m_previous(g_handler) { g_handler = this; }

ScriptedMessageBoxes::ScriptedMessageBoxes(QList<MessageButton> answers)
    : m_answers(std::move(answers)), m_previous(g_handler)
{
    g_handler = this;
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { g_handler = m_previous; }

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList list;
    for (const MessageRequest &r : m_shown)
        list << r.text;
    return list;
}

MessageButton ScriptedMessageBoxes::show(const MessageRequest &request)
{
    m_shown.append(request);
    if (onShow)
        onShow(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return fallbackAnswer(request);
}

} // namespace rz
