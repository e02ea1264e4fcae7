#pragma once

#include <QtCore/QString>

#include <vector>

namespace rz {

/// The steps of a batch wizard whose "Terminer" button runs one step after
/// another (verify, act, close) instead of one run: the button's caption
/// follows the step to come, a step may ask a confirmation first, a step's
/// outcome may forbid the next one, and the last step closes the dialog.
/// Holds no widget: the frame reads it to set its buttons.
class BatchSteps
{
public:
    struct Step
    {
        QString caption;      ///< the caption of "Terminer" while this step is next
        QString confirmation; ///< asked (Yes/No) before the step runs; empty: none
    };

    /// \a steps: the working steps in order; \a closeCaption: the caption of
    /// the last click, which closes the dialog.
    BatchSteps(std::vector<Step> steps, QString closeCaption);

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
    /// Whether "Terminer" may be clicked: false once a step forbade the next.
    bool enabled() const { return m_enabled; }
    /// Whether the way back to the selection pages is open: only before the
    /// first step ran.
    bool backAllowed() const { return m_current == 0; }

    /// Sets the confirmation \a step asks (a text naming the user's choice).
    void setConfirmation(int step, const QString &text) { m_steps.at(std::size_t(step)).confirmation = text; }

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

private:
    std::vector<Step> m_steps;
    QString m_closeCaption;
    int m_current = 0;
    bool m_enabled = true;
};

} // namespace rz
