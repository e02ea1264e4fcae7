#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <vector>

namespace rz {

/// The steps of a batch wizard whose "Terminer" button runs one step after
/// another (verify, act, close) instead of one run: the button's caption
/// follows the step to come, a step may ask a confirmation first, a step's
/// outcome may forbid the next one, and the last step closes the dialog.
/// Holds no widget: the frame reads it to set its buttons, and a step's
/// transitions run headless through run().
class BatchSteps
{
public:
    struct Step
    {
        QString caption;      ///< the caption of "Terminer" while this step is next
        QString confirmation; ///< asked (Yes/No) before the step runs; empty: none
    };

    /// What a step's failure leaves, and whether the selection pages stay open.
    enum class Mode {
        /// Each click moves on, whatever the step's outcome (a failed
        /// verification forbids the act through forbidNext(); a failed act
        /// leaves only the closing click); the way back closes with the
        /// first step.
        OneWay,
        /// A step that failed (raised, or called failed()) stays the step to
        /// come, so that the user may correct and click again; the way back
        /// stays open between two steps, and coming back to the steps starts
        /// them over (restart()).
        Retry,
    };

    /// \a steps: the working steps in order; \a closeCaption: the caption of
    /// the last click, which closes the dialog.
    BatchSteps(std::vector<Step> steps, QString closeCaption, Mode mode = Mode::OneWay);

    Mode mode() const { return m_mode; }
    /// The number of the step to come, from 0; stepCount() once every working
    /// step ran (the next click closes).
    int current() const { return m_current; }
    int stepCount() const { return int(m_steps.size()); }
    /// Every working step ran: the next click closes the dialog.
    bool finished() const { return m_current >= stepCount(); }
    /// The caption of "Terminer" now.
    QString caption() const;
    /// The confirmation the step to come asks; empty when none.
    QString confirmation() const;
    /// Whether "Terminer" may be clicked: false while a step runs and once a
    /// step forbade the next.
    bool enabled() const { return m_enabled && !m_busy; }
    /// Whether the way back to the selection pages is open: one way, only
    /// before the first step ran; retrying, whenever no step runs.
    bool backAllowed() const { return m_mode == Mode::Retry ? !m_busy : m_current == 0; }
    /// A step is running.
    bool busy() const { return m_busy; }

    /// Sets the confirmation \a step asks (a text naming the user's choice).
    void setConfirmation(int step, const QString &text) { m_steps.at(std::size_t(step)).confirmation = text; }

    /// One click of "Terminer" on a working step: nothing while a step runs,
    /// once every step ran or while the step is forbidden. Otherwise \a step
    /// runs busy (busyChanged told before and after, also when it raises),
    /// then the next step becomes current, unless the step failed in the
    /// retry mode. Answers what \a step raised, for the caller to show; null
    /// when it returned.
    std::exception_ptr run(const std::function<void()> &step);
    /// Told when a step starts (true) and ends (false).
    std::function<void(bool busy)> busyChanged;

    /// The running step failed without raising (a verification that found
    /// faults): in the retry mode it stays the step to come.
    void failed() { m_failed = true; }
    /// The step to come ran (whatever its outcome): the next becomes current.
    void stepDone();
    /// The last step ran and forbade the next (a verification that found
    /// closing impossible): "Terminer" stays disabled.
    void forbidNext() { m_enabled = false; }
    /// Ends at once (a step that failed so that no later one makes sense):
    /// the next click closes.
    void finish()
    {
        m_current = stepCount();
        m_enabled = true;
    }
    /// Back to the first step (the choices may have changed: a verification
    /// must come again before the act). Nothing while a step runs.
    void restart();

private:
    std::vector<Step> m_steps;
    QString m_closeCaption;
    Mode m_mode;
    int m_current = 0;
    bool m_enabled = true;
    bool m_busy = false;
    bool m_failed = false;
};

} // namespace rz
