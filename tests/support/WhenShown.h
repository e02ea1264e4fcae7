#pragma once

#include <QtCore/QItemSelectionModel>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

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

/// Answers a file dialog as a user who types the whole path in its name field
/// and presses its button. Not QFileDialog::selectFile: it leaves the name as
/// it is once the field has the focus, which the dialog gives it when it
/// becomes active, and accept() then has nothing to take. What the dialog
/// offered selected is let go first, as typing in the focused field does.
inline void typeAndAccept(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *files = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (name == nullptr || files == nullptr || files->selectionModel() == nullptr) {
        dialog->reject();
        return;
    }
    files->selectionModel()->clear();
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept"); // what the dialog's own button does
}

} // namespace rz::test
