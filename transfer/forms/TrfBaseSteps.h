#pragma once

#include <QtCore/QString>

#include <functional>

/// The steps of the transfer wizard's last page, without widgets: the
/// Finish button verifies (0, "Vérifier"), then transfers (1, "Tranférer"),
/// then closes (2, "Fermer"). A step runs busy; the button is ignored while
/// it runs, and "Annuler" then records a stop request instead of closing.
/// A failed step stays where it was; its error is shown.
class TTrfBaseSteps
{
public:
    /// The verification, true when the transfer may follow.
    std::function<bool()> verify;
    /// The transfer; raises on failure.
    std::function<void()> transfer;
    /// Closes the window.
    std::function<void()> close;
    /// Records a stop request in the data module.
    std::function<void()> requestStop;
    /// Shows the buttons for busy or idle.
    std::function<void(bool busy)> busyChanged;
    /// Shows the error of a failed step.
    std::function<void(const QString &message)> showError;

    int FiStep = 0;
    bool FbBusy = false;

    /// The Finish button's caption for the next step.
    QString finishCaption() const;
    /// Entering the last page, or leaving the folders' page forward: a
    /// transfer must follow a verification made after the last change.
    void reset() { FiStep = 0; }
    void Page6FinishButtonClick();
    /// "Annuler": closes when idle, asks to stop while busy.
    void cancel();
    void SetBusy(bool b);
};
