#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QAction;
class QKeySequence;
class QPushButton;
class QWidget;

namespace rz {

/// A command of a window: its caption, hint (tool tip and status text) and
/// shortcut; active while the focus is anywhere in the window (other MDI
/// windows have their own). The window gets the action.
void setUpWindowCommand(QAction *action, QWidget *window, const QString &caption, const QString &hint,
                        const QKeySequence &keys);

/// Makes \a button (of a Designer form) run \a action and be enabled with
/// it; it takes the action's tool tip and is never the default button.
void bindButtonToAction(QPushButton *button, QAction *action);

/// A button named \a name that runs \a action and is enabled with it.
QPushButton *commandButton(QAction *action, const QString &caption, const QString &name, QWidget *parent);

/// Gives the shortcuts of a window's own commands the keys that its editors
/// would take for themselves (Ctrl+A selects all in a line edit...): watches
/// the application's key events while the window lives.
class WindowShortcutsFirst : public QObject
{
    Q_OBJECT
public:
    /// Becomes a child of \a window.
    explicit WindowShortcutsFirst(QWidget *window);
    ~WindowShortcutsFirst() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

} // namespace rz
