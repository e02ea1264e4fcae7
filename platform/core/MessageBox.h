#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

namespace rz {

/// The buttons of the program's message boxes (captions "OK", "Annuler",
/// "Oui", "Non", "Abandonner", "Réessayer", "Ignorer").
enum class MessageButton { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64 };
using MessageButtons = int; ///< an OR of MessageButton values

inline MessageButtons operator|(MessageButton a, MessageButton b) { return int(a) | int(b); }

enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageRequest
{
    MessageIcon icon = MessageIcon::Information;
    QString caption; ///< empty: the application title
    QString text;
    MessageButtons buttons = int(MessageButton::Ok);
    MessageButton defaultButton = MessageButton::None;
};

/// Shows the boxes: the program installs one on real dialogs, tests and batch
/// runs install one that answers from a script or collects the texts.
class MessageBoxHandler
{
public:
    virtual ~MessageBoxHandler() = default;
    virtual MessageButton show(const MessageRequest &request) = 0;
};

/// Asks the installed handler. Without one (a headless run that set none), the
/// box is reported on the debug output and answered with its default button,
/// or its first button when it has none.
MessageButton showMessage(const MessageRequest &request);
MessageButton showMessage(MessageIcon icon, const QString &text, MessageButtons buttons = int(MessageButton::Ok),
                          MessageButton defaultButton = MessageButton::None, const QString &caption = {});

/// Installs a handler for its lifetime (does NOT take ownership); the previous one comes back after.
class ScopedMessageBoxHandler
{
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler *handler);
    ~ScopedMessageBoxHandler();
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler &) = delete;
    ScopedMessageBoxHandler &operator=(const ScopedMessageBoxHandler &) = delete;

private:
    MessageBoxHandler *m_previous;
};

/// A handler that records every box and answers from a queue of answers
/// (the default button once the queue is empty). Installs itself while alive.
class ScriptedMessageBoxes : public MessageBoxHandler
{
public:
    ScriptedMessageBoxes();
    explicit ScriptedMessageBoxes(QList<MessageButton> answers);
    ~ScriptedMessageBoxes() override;

    void answer(MessageButton button) { m_answers.append(button); }
    const QList<MessageRequest> &shown() const { return m_shown; }
    QStringList texts() const;
    /// Called for each box before it is answered (a test may change state there).
    std::function<void(const MessageRequest &)> onShow;

    MessageButton show(const MessageRequest &request) override;

private:
    QList<MessageButton> m_answers;
    QList<MessageRequest> m_shown;
    MessageBoxHandler *m_previous;
};

} // namespace rz
