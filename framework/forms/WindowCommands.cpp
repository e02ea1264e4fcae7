/*
 * Wires a window's QAction commands: it sets an action's texts and a shortcut scoped to the
 * window, and lets push buttons trigger an action and follow its enabled state.
 * WindowShortcutsFirst, an application-wide event filter, takes ShortcutOverride away from the
 * window's child widgets when the key matches an enabled command.
 */
#include "framework/forms/WindowCommands.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace rz {

void setUpWindowCommand(QAction *action, QWidget *window, const QString &caption, const QString &hint,
                        const QKeySequence &keys)
{
    action->setText(caption);
    // An empty hint leaves the action's existing tool tip and status tip untouched.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcut(keys);
    // The shortcut fires only while the focus is in the window or one of its descendants, and only
    // because the action is added to the window below.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(action);
}

void bindButtonToAction(QPushButton *button, QAction *action)
{
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    // Enter in a dialog therefore never presses this button on its own.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
}

QPushButton *commandButton(QAction *action, const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    bindButtonToAction(button, action);
    return button;
}

WindowShortcutsFirst::WindowShortcutsFirst(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

WindowShortcutsFirst::~WindowShortcutsFirst()
{
    qApp->removeEventFilter(this);
}

bool WindowShortcutsFirst::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only widgets strictly inside the window are concerned; the window itself and other windows
    // keep the normal handling.
    if (!widget || widget == m_window || !m_window->isAncestorOf(widget))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    const QList<QAction *> commands = m_window->actions();
    for (const QAction *action : commands) {
        // Only enabled actions count, and QAction::shortcut is the primary shortcut only. For
        // example, with a command on Ctrl+A, Ctrl+A in a line edit of the window goes to the
        // command instead of selecting all.
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
            // Left unaccepted: the window's command takes the key.
            event->ignore();
            return true;
        }
    }
    return false;
}

} // namespace rz
