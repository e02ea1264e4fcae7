#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace rz::test {

/// Runs \a act on the modal dialog of type D once it shows: polled, since the
/// command that opens it may run the event loop before the dialog exists.
template <typename D, typename Act> void whenShown(Act act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace rz::test
