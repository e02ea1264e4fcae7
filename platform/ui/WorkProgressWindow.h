#pragma once

#include "platform/core/StoppableWork.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>

class QProgressDialog;

namespace rz {

/// The program's way of showing a StoppableWork: once the work has lasted
/// the delay (half a second), a modal progress window with the work's text
/// and "Annuler"; from then on the user's events are served every few
/// hundredths of a second while the work runs. The window is modal to the
/// whole program, so that the user can do nothing but stop the work.
/// "Annuler", Escape or closing the window ask the work to stop; the events
/// are no longer served after that, until the work ends and the window goes.
/// The program installs one at start-up (ScopedStoppableWorkHandler).
class WorkProgressWindow : public StoppableWorkHandler
{
public:
    static constexpr int DefaultDelayMs = 500;
    /// How often the events are served while the window shows.
    static constexpr int ServeIntervalMs = 40;

    explicit WorkProgressWindow(int delayMs = DefaultDelayMs);
    ~WorkProgressWindow() override;
    WorkProgressWindow(const WorkProgressWindow &) = delete;
    WorkProgressWindow &operator=(const WorkProgressWindow &) = delete;

    void begin(StoppableWork &work) override;
    void serve(StoppableWork &work) override;
    void textChanged(StoppableWork &work) override;
    void end(StoppableWork &work) override;

    /// The window while it shows, else null (object name "workProgress").
    QProgressDialog *window() const;

private:
    void show(StoppableWork &work);
    void close();

    int m_delayMs;
    QElapsedTimer m_clock;   // since the work began
    qint64 m_lastServed = 0; // milliseconds of m_clock
    QPointer<QProgressDialog> m_window;
    bool m_arrowCursor = false; // an arrow over the caller's hourglass while the window shows
};

} // namespace rz
