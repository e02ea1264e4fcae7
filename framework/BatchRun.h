#pragma once

#include "platform/core/LogSink.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>

namespace rz {

/// Milliseconds on a clock that never goes back (the system's steady clock,
/// or a test's own).
using MonotonicClock = std::function<qint64()>;
/// The system's steady clock.
MonotonicClock steadyClock();

/// What a batch run shows while it works: its wizard's progress bar and
/// remaining-time label. Runs without a window have none.
class BatchProgress
{
public:
    virtual ~BatchProgress() = default;
    /// The bar shown with its maximum, the label emptied and shown.
    virtual void begin(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setRemainingTime(const QString &text) = 0;
    /// The bar and the label hidden.
    virtual void end() = 0;
    /// Serves the window's pending events (the Stop button, repaints).
    virtual void processEvents() = 0;
};

/// One batch run over a selection of records: its log lines, its progress
/// with the remaining-time estimate, the stop between two records, and the
/// ending of a run that did not complete. The wizard's data module drives it.
class BatchRun
{
public:
    static const QString StoppedText;   ///< "Traitement interrompu par l'utilisateur!"
    static const QString BrokenText;    ///< "Le traitement n'est pas arrivé à terme!"
    static const QString RemainingText; ///< "Temps restant estimé:"
    /// Width of the title lines.
    static constexpr int TitleWidth = 79;

    /// \a log and \a progress are not owned; \a progress may be null. An
    /// empty \a clock is the steady clock.
    explicit BatchRun(LogSink &log, BatchProgress *progress = nullptr, MonotonicClock clock = {});

    LogSink &log() const { return m_log; }
    /// An empty \a clock is the steady clock.
    void setClock(MonotonicClock clock) { m_clock = clock ? std::move(clock) : steadyClock(); }
    const MonotonicClock &clock() const { return m_clock; }
    /// A header line as it is, any other after three blanks.
    void addLog(const QString &text, bool header = false) { m_log.addLog(text, header); }

    /// Whether forEach() estimates the remaining time (some wizards show none).
    void setEstimatesRemainingTime(bool estimates) { m_estimates = estimates; }

    /// Asks the run to stop before its next record.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    /// Each run starts with no stop asked.
    void clearStop() { m_stopRequested = false; }

    /// The opening lines: \a title cut into header lines of TitleWidth
    /// columns, "Opération réalisée le <today> par <user>", an empty line.
    void writeOpening(const QString &title, const QString &userName, const QDate &today);
    /// "%-20s %-40s": the code on 20 columns, a blank, the first 40
    /// characters of the label on 40 columns.
    static QString recordLine(const QString &code, const QString &label);
    /// The record's line followed by \a status, then each of \a errors as a
    /// detail line "  -" and the error.
    void writeRecord(const QString &code, const QString &label, const QString &status, const QStringList &errors = {});

    /// Processes the records 0 to \a count - 1 with \a process, the bar going
    /// to \a maximum: before each record its number n (from 1) becomes the
    /// bar's position, the remaining time is estimated at n = 1, 11, 21...
    /// (unless the run estimates none),
    /// the window serves its events and a stop asked ends the loop before the
    /// record. False when stopped. The bar and label are hidden on every exit.
    bool forEach(int maximum, int count, const std::function<void(int index)> &process);

    /// Ends a run that did not complete: the message of \a cause (when there
    /// is one) as a detail line, an empty line and the upper-cased ending.
    /// Returns the ending (StoppedText when a stop was asked, else
    /// BrokenText) for the module's exception.
    QString endIncomplete(std::exception_ptr cause = nullptr);

    /// The text an exception shows.
    static QString messageOf(std::exception_ptr error);

private:
    LogSink &m_log;
    BatchProgress *m_progress;
    MonotonicClock m_clock;
    bool m_stopRequested = false;
    bool m_inEvents = false;
    bool m_estimates = true;
};

} // namespace rz
