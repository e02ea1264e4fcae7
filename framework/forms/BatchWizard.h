#pragma once

#include "framework/BatchRun.h"
#include "framework/BatchSteps.h"
#include "platform/ui/WizardPage.h"

#include <QtWidgets/QWizard>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace Ui {
class BatchLogPage;
}

namespace rz {

class LogPanel;

/// The last page of a batch wizard: its title band (lTitle), the processing
/// log (lbLog, edLog, sbPrintLog with aPrintLog), the progress bar
/// (JvProgressBar) and the remaining-time label (lbRemainingTime), both
/// hidden until a run starts.
class BatchLogPage : public WizardPage
{
    Q_OBJECT
public:
    explicit BatchLogPage(QWidget *parent = nullptr);
    ~BatchLogPage() override;

    void setTitleText(const QString &title);
    LogPanel &logPanel() const;
    QProgressBar &progressBar() const;
    QLabel &remainingTimeLabel() const;
    QAction &printAction() const;

private:
    std::unique_ptr<Ui::BatchLogPage> m_ui;
};

/// The shape every batch wizard shares: selection pages, then the log page
/// where the first "Terminer" starts the run. During the run "Annuler" reads
/// "Arrêter" and asks the run to stop between two records, and the dialog
/// cannot be closed; afterwards only "Fermer" and "Aide" remain, and
/// "Fermer" closes the dialog. The log prints as one job; the dialog keeps
/// its position under its placement path in the application's settings.
class BatchWizard : public QWizard
{
    Q_OBJECT
public:
    /// What tells one batch wizard from another.
    struct Identity
    {
        QString caption;       ///< the window's caption
        int helpContext = 0;   ///< 0: no help topic
        QString printJobName;  ///< the print job of the log
        QString placementPath; ///< "X_Frm\", under the application's settings
        bool remainingTime = true; ///< the log page shows the remaining-time estimate
        bool canStop = true;       ///< "Annuler" asks a run to stop (else a run goes to its end)
        bool idleCancelCloses = false; ///< "Annuler" on the log page closes the dialog while no run is in progress
        /// The selection pages show "Début" and "Fin" around "< Précédent"
        /// and "Suivant >": back to the first page, forward page after page
        /// to the log page (stopping where a page refuses to be left).
        bool firstLastButtons = false;
    };

    BatchWizard(Identity identity, QWidget *parent = nullptr);
    ~BatchWizard() override;

    const Identity &identity() const { return m_identity; }
    /// The log page, added after the selection pages by addLogPage().
    BatchLogPage &logPage() const { return *m_logPage; }
    int logPageId() const { return m_logPageId; }
    /// The run the data module works through (log, progress, stop).
    BatchRun &run() { return *m_run; }

    /// A run is in progress.
    bool processRunning() const { return FbDisableProcess; }
    /// The run is over: the next "Terminer" ("Fermer") closes the dialog.
    bool processDone() const { return FbProcessDone; }

    /// The step mode: "Terminer" runs \a steps one click after another
    /// (process() each time, steps().current() telling which), asking each
    /// step's confirmation first; after the last "Terminer" reads the closing
    /// caption. One way: "< Précédent" is gone once the first ran. Retrying:
    /// the log page shows only "< Précédent", "Terminer" and "Annuler", all
    /// but "Annuler" disabled while a step runs (and keeping its caption);
    /// each entry to the log page starts the steps over. Set once, in the
    /// form's constructor.
    void setSteps(BatchSteps steps);
    /// The steps; nullptr outside the step mode.
    BatchSteps *steps() { return m_steps ? &*m_steps : nullptr; }
    /// Step mode: back to the first step (the choices changed), the buttons
    /// set for it.
    void restartSteps();

    /// "Début": back to the first page.
    void firstPage();
    /// "Fin": forward page after page to the log page, stopping at a page
    /// that refuses to be left.
    void lastPage();

    /// The clock of the remaining-time estimate (tests give their own).
    void setClock(MonotonicClock clock);

    /// Leaving a selection page: \a from the page left, \a to the page next
    /// in order (or the one nextId() gives). Answers the page to go to: \a to,
    /// another later page, an earlier page (the wizard goes back to it), or -1
    /// to stay (after telling the user why). Default: \a to.
    virtual int JvWizardSelectNextPage(int from, int to);

    int nextId() const override;
    bool validateCurrentPage() override;
    void initializePage(int id) override;

public slots:
    /// "Terminer" on the log page: the first starts the run, once the run is
    /// over the next closes the dialog; nothing during a run.
    void accept() override;
    /// The close box and Escape: a stop during a run, otherwise closing.
    void reject() override;
    void done(int result) override;

protected:
    /// Adds a selection page laid out by the Designer form \a ui.
    template <typename Form> void addFormPage(Form &ui)
    {
        auto *page = new WizardPage(this);
        ui.setupUi(page);
        addPage(page);
    }
    /// Adds the log page after the pages already there; call once, at the
    /// end of the form's construction.
    void addLogPage();
    /// The data module's processing, writing into run(). What it raises is
    /// shown once the dialog is in its done state.
    virtual void process() = 0;
    /// "Annuler" on the log page: asks the run to stop, the dialog staying
    /// open whether or not a run is in progress (unless idleCancelCloses:
    /// then it closes while no run is in progress); without stop, it closes
    /// the dialog when no run is in progress. Elsewhere it closes the dialog.
    virtual void JvWizardCancelButtonClick();
    void JvWizardFinishButtonClick();
    void JvWizardHelpButtonClick();
    void aPrintLogExecute();

    void showEvent(QShowEvent *event) override;

private:
    void SetRunningButtons();
    void SetDoneButtons();
    /// Step mode: one click of "Terminer".
    void RunStep();
    void SetStepButtons();
    /// The buttons of the page now shown, when they differ from the
    /// wizard's own (first and last page buttons, the retrying steps).
    void SetPageButtons();
    bool retrying() const { return m_steps && m_steps->mode() == BatchSteps::Mode::Retry; }
    void RestorePlacement();
    void SavePlacement() const;

    Identity m_identity;
    BatchLogPage *m_logPage = nullptr; // owned by the wizard
    int m_logPageId = -1;
    std::unique_ptr<BatchProgress> m_progress;
    std::unique_ptr<BatchRun> m_run;
    std::optional<BatchSteps> m_steps;
    int m_redirect = -1;     // the page the hook chose...
    int m_redirectFrom = -1; // ...on leaving this one
    bool m_placed = false;
    bool FbDisableProcess = false;
    bool FbProcessDone = false;
};

} // namespace rz
