#include "framework/forms/BatchWizard.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/LogPanel.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowPlacement.h"

#include "ui_BatchLogPage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace rz {

// ---------------------------------------------------------------- the log page

BatchLogPage::BatchLogPage(QWidget *parent) : WizardPage(parent), m_ui(std::make_unique<Ui::BatchLogPage>())
{
    m_ui->setupUi(this);
    m_ui->sbPrintLog->setDefaultAction(m_ui->aPrintLog);
}

BatchLogPage::~BatchLogPage() = default;

void BatchLogPage::setTitleText(const QString &title)
{
    m_ui->lTitle->setText(title);
}

LogPanel &BatchLogPage::logPanel() const
{
    return *m_ui->edLog;
}

QProgressBar &BatchLogPage::progressBar() const
{
    return *m_ui->JvProgressBar;
}

QLabel &BatchLogPage::remainingTimeLabel() const
{
    return *m_ui->lbRemainingTime;
}

QAction &BatchLogPage::printAction() const
{
    return *m_ui->aPrintLog;
}

namespace {

/// The log page's bar and label.
class PageProgress : public BatchProgress
{
public:
    PageProgress(BatchLogPage &page, bool remainingTime) : m_page(page), m_remainingTime(remainingTime) {}

    void begin(int maximum) override
    {
        QProgressBar &bar = m_page.progressBar();
        bar.setRange(0, qMax(maximum, 1));
        bar.setValue(0);
        bar.show();
        m_page.remainingTimeLabel().clear();
        m_page.remainingTimeLabel().setVisible(m_remainingTime);
    }
    void setPosition(int position) override { m_page.progressBar().setValue(position); }
    void setRemainingTime(const QString &text) override { m_page.remainingTimeLabel().setText(text); }
    void end() override
    {
        m_page.progressBar().hide();
        m_page.remainingTimeLabel().hide();
    }
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    BatchLogPage &m_page;
    bool m_remainingTime;
};

} // namespace

// ---------------------------------------------------------------- the wizard

BatchWizard::BatchWizard(Identity identity, QWidget *parent) : QWizard(parent), m_identity(std::move(identity))
{
    setWindowTitle(m_identity.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWizardStyle(QWizard::ClassicStyle);
    // Room for a log line (code, label and status in a fixed-pitch font).
    setMinimumSize(760, 480);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::NoBackButtonOnLastPage, false);
    setButtonText(QWizard::BackButton, QStringLiteral("< &Précédent"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Terminer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    setButtonText(QWizard::HelpButton, QStringLiteral("&Aide"));
    setHelpContext(this, m_identity.helpContext);
    button(QWizard::HelpButton)->setEnabled(m_identity.helpContext != 0 && HelpFile::available());

    // "Annuler" has its own handler: on the log page it stops rather than closes.
    QAbstractButton *cancel = button(QWizard::CancelButton);
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QAbstractButton::clicked, this, guarded([this] { JvWizardCancelButtonClick(); }));
    connect(this, &QWizard::helpRequested, this, guarded([this] { JvWizardHelpButtonClick(); }));

    m_logPage = new BatchLogPage(this);
    m_progress = std::make_unique<PageProgress>(*m_logPage, m_identity.remainingTime);
    m_run = std::make_unique<BatchRun>(m_logPage->logPanel(), m_progress.get());
    m_run->setEstimatesRemainingTime(m_identity.remainingTime);
    connect(&m_logPage->printAction(), &QAction::triggered, this, guarded([this] { aPrintLogExecute(); }));
    if (m_identity.firstLastButtons) {
        setButtonText(QWizard::CustomButton1, QStringLiteral("Début"));
        setButtonText(QWizard::CustomButton2, QStringLiteral("Fin"));
        connect(this, &QWizard::customButtonClicked, this, guarded([this](int which) {
                    if (which == QWizard::CustomButton1)
                        firstPage();
                    else if (which == QWizard::CustomButton2)
                        lastPage();
                }));
    }
    connect(this, &QWizard::currentIdChanged, this, [this] { SetPageButtons(); });
}

BatchWizard::~BatchWizard()
{
    // The log page (a child) goes after the run that writes into it.
    m_run.reset();
}

void BatchWizard::addLogPage()
{
    m_logPageId = addPage(m_logPage);
}

void BatchWizard::setSteps(BatchSteps steps)
{
    m_steps.emplace(std::move(steps));
    setButtonText(QWizard::FinishButton, m_steps->caption());
}

void BatchWizard::restartSteps()
{
    if (!m_steps || m_steps->busy())
        return;
    m_steps->restart();
    FbProcessDone = false;
    if (currentId() == m_logPageId)
        SetPageButtons();
    setButtonText(QWizard::FinishButton, m_steps->caption());
}

void BatchWizard::firstPage()
{
    while (currentId() != startId() && visitedIds().size() > 1)
        back();
}

void BatchWizard::lastPage()
{
    // Each page's own leaving rule runs: a page that refuses stops the walk.
    while (currentId() != m_logPageId) {
        const int before = currentId();
        next();
        if (currentId() == before)
            break;
    }
}

void BatchWizard::initializePage(int id)
{
    QWizard::initializePage(id);
    // Retrying steps always follow the choices just made.
    if (id == m_logPageId && retrying())
        restartSteps();
}

void BatchWizard::SetPageButtons()
{
    if (currentId() == m_logPageId) {
        if (retrying())
            SetStepButtons();
        return;
    }
    if (!m_identity.firstLastButtons && !retrying())
        return;
    QList<QWizard::WizardButton> layout{QWizard::HelpButton, QWizard::Stretch};
    if (m_identity.firstLastButtons)
        layout << QWizard::CustomButton1;
    layout << QWizard::BackButton << QWizard::NextButton;
    if (m_identity.firstLastButtons)
        layout << QWizard::CustomButton2;
    layout << QWizard::CancelButton;
    setButtonLayout(layout);
    if (m_identity.firstLastButtons)
        button(QWizard::CustomButton1)->setEnabled(currentId() != startId());
}

void BatchWizard::setClock(MonotonicClock clock)
{
    m_run->setClock(std::move(clock));
}

int BatchWizard::JvWizardSelectNextPage(int, int to)
{
    return to;
}

int BatchWizard::nextId() const
{
    return m_redirect >= 0 && currentId() == m_redirectFrom ? m_redirect : QWizard::nextId();
}

bool BatchWizard::validateCurrentPage()
{
    const int from = currentId();
    if (from == m_logPageId)
        return true;
    m_redirect = -1;
    const int to = JvWizardSelectNextPage(from, QWizard::nextId());
    if (to < 0)
        return false;
    if (visitedIds().contains(to)) {
        // An earlier page: the wizard steps back to it once this click is over.
        QTimer::singleShot(0, this, [this, to] {
            while (currentId() != to && visitedIds().contains(to))
                back();
        });
        return false;
    }
    m_redirect = to;
    m_redirectFrom = from;
    return true;
}

void BatchWizard::accept()
{
    if (currentId() != m_logPageId || FbDisableProcess)
        return;
    if (FbProcessDone) {
        QWizard::accept();
        return;
    }
    if (m_steps)
        RunStep();
    else
        JvWizardFinishButtonClick();
}

void BatchWizard::RunStep()
{
    if (!m_steps->enabled())
        return;
    if (const QString question = m_steps->confirmation(); !question.isEmpty())
        if (showMessage(MessageIcon::Question, question, MessageButton::Yes | MessageButton::No, MessageButton::No) !=
            MessageButton::Yes)
            return;
    FbDisableProcess = true;
    SetRunningButtons();
    std::exception_ptr failure;
    {
        const WaitCursor hourglass;
        failure = m_steps->run([this] { process(); });
    }
    FbDisableProcess = false;
    if (m_steps->finished()) {
        FbProcessDone = true;
        SetDoneButtons();
    } else {
        SetStepButtons();
    }
    if (failure)
        handleException(failure);
}

void BatchWizard::SetStepButtons()
{
    if (retrying()) {
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
        button(QWizard::BackButton)->setEnabled(m_steps->backAllowed());
        button(QWizard::FinishButton)->setEnabled(m_steps->enabled() || m_steps->finished());
    } else {
        setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::FinishButton, QWizard::CancelButton});
        button(QWizard::FinishButton)->setEnabled(m_steps->enabled());
    }
    setButtonText(QWizard::FinishButton, m_steps->caption());
}

void BatchWizard::JvWizardFinishButtonClick()
{
    FbDisableProcess = true;
    SetRunningButtons();
    std::exception_ptr failure;
    try {
        process();
    } catch (...) {
        failure = std::current_exception();
    }
    FbDisableProcess = false;
    FbProcessDone = true;
    SetDoneButtons();
    if (failure)
        handleException(failure);
}

void BatchWizard::SetRunningButtons()
{
    if (retrying()) {
        SetStepButtons();
        button(QWizard::BackButton)->setEnabled(false);
        button(QWizard::FinishButton)->setEnabled(false);
        return;
    }
    if (m_identity.canStop)
        setButtonText(QWizard::CancelButton, QStringLiteral("Arrêter"));
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::FinishButton, QWizard::CancelButton});
}

void BatchWizard::SetDoneButtons()
{
    if (retrying()) {
        SetStepButtons();
        return;
    }
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::FinishButton});
    setButtonText(QWizard::FinishButton, m_steps ? m_steps->caption() : QStringLiteral("Fermer"));
    button(QWizard::FinishButton)->setEnabled(true);
}

void BatchWizard::JvWizardCancelButtonClick()
{
    if (currentId() == m_logPageId && m_identity.canStop && (FbDisableProcess || !m_identity.idleCancelCloses)) {
        m_run->requestStop();
        return;
    }
    reject();
}

void BatchWizard::reject()
{
    if (FbDisableProcess) {
        if (m_identity.canStop)
            m_run->requestStop();
        return;
    }
    QWizard::reject();
}

void BatchWizard::done(int result)
{
    // The dialog never hides under a run.
    if (FbDisableProcess)
        return;
    SavePlacement();
    QWizard::done(result);
}

void BatchWizard::JvWizardHelpButtonClick()
{
    if (m_identity.helpContext != 0)
        HelpFile::showContext(m_identity.helpContext);
}

void BatchWizard::aPrintLogExecute()
{
    m_logPage->logPanel().printLogWithDialog(m_identity.printJobName);
}

void BatchWizard::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        RestorePlacement();
    }
    QWizard::showEvent(event);
}

void BatchWizard::RestorePlacement()
{
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    if (options && options->AppStorage() && !m_identity.placementPath.isEmpty())
        if (const std::optional<QPoint> position = readWindowPosition(*options->AppStorage(), m_identity.placementPath))
            move(*position);
    FitFormToDesktop(this, false);
}

void BatchWizard::SavePlacement() const
{
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    if (m_placed && options && options->AppStorage() && !m_identity.placementPath.isEmpty())
        writeWindowPosition(*options->AppStorage(), m_identity.placementPath, pos());
}

} // namespace rz
