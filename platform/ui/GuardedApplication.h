#pragma once

#include <QtWidgets/QApplication>

namespace rz {

/// The program's application object. It plays the application's default
/// handler for any exception that a handler let through: the error is shown
/// (the silent abort is not) and the event counts as not handled, so that no
/// exception travels on into Qt's event loop. Handlers should still catch
/// their own errors (rz::guarded); this is the last line.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace rz
