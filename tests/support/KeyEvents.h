#pragma once

// Keys sent to a widget as a user would press them (key events, not
// setText), so that the widget's own key handling runs.

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

namespace rz::test {

/// Types \a text into \a widget, one key press per character; any character
/// goes through, accented ones included.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

/// Presses \a key on \a widget, with \a modifiers held.
inline void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace rz::test
