#include "platform/ui/WorkProgressWindow.h"

#include "platform/ui/ExceptionGuard.h"

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>

namespace rz {

WorkProgressWindow::WorkProgressWindow(int delayMs) : m_delayMs(delayMs) {}

WorkProgressWindow::~WorkProgressWindow()
{
    close();
}

QProgressDialog *WorkProgressWindow::window() const
{
    return m_window;
}

void WorkProgressWindow::begin(StoppableWork &)
{
    close();
    m_clock.start();
    m_lastServed = 0;
}

void WorkProgressWindow::serve(StoppableWork &work)
{
    // Once the stop is asked, the window is gone and nothing may start meanwhile.
    if (work.stopRequested() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const qint64 now = m_clock.elapsed();
    if (!m_window) {
        // A short work keeps the program as it is, the user waiting without a window.
        if (now < m_delayMs)
            return;
        show(work);
    } else if (now - m_lastServed < ServeIntervalMs) {
        return;
    }
    m_lastServed = now;
    QCoreApplication::processEvents();
}

void WorkProgressWindow::textChanged(StoppableWork &work)
{
    if (m_window)
        m_window->setLabelText(work.text());
}

void WorkProgressWindow::end(StoppableWork &)
{
    close();
}

void WorkProgressWindow::show(StoppableWork &work)
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    auto *window = new QProgressDialog(work.text(), QStringLiteral("Annuler"), 0, 0, parent);
    window->setObjectName(QStringLiteral("workProgress"));
    window->setWindowTitle(applicationTitle());
    window->setWindowModality(Qt::ApplicationModal);
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumWidth(360);
    // The button, Escape and the window's closing all cancel the dialog.
    QObject::connect(window, &QProgressDialog::canceled, window, [&work] { work.requestStop(); });
    m_window = window;
    window->show();
    // The caller's hourglass gives way to an arrow that can reach "Annuler".
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_arrowCursor = true;
}

void WorkProgressWindow::close()
{
    if (m_arrowCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_arrowCursor = false;
    }
    delete m_window.data();
    m_window = nullptr;
}

} // namespace rz
