/*
 * Runs the closing of a year as a two-step wizard: the first page lists the years the data module
 * offers, and it counts as complete only while one is chosen. Leaving that page puts the chosen
 * year's text into the log page's title and into the confirmation of step 1. process then runs
 * step 0, which verifies through CheckEcrStatus, and later step 1, which closes through
 * CloseExercice; both get the year's id and the last-closed flag. If the verification finds
 * closing impossible or throws, step 1 is forbidden.
 */
#include "assets/batch/ClosExercFrm.h"

#include "platform/core/MessageBox.h"
#include "shell/GlobalDM.h"

#include "ui_ClosExercFrm.h"

TClosExerc_Frm::TClosExerc_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Clôture de l'exercice courant"), HelpContext,
                       QStringLiteral("Divavuzoduduviz : Clôture de l'exercice"), QStringLiteral("TClosExerc_Frm\\"),
                       false, false},
                      parent),
      m_globalData(globalData), FDataModule(std::make_unique<TClosExerc_DM>(globalData)),
      m_ui(std::make_unique<Ui::ClosExerc_Frm>())
{
    setObjectName(QStringLiteral("ClosExerc_Frm"));
    m_page = new rz::WizardPage(this);
    m_ui->setupUi(m_page);
    // Next only while a year is chosen.
    m_page->setCompleteCheck([this] { return m_ui->edExercice->currentIndex() >= 0; });
    addPage(m_page);
    addLogPage();
    setSteps(
        rz::BatchSteps({{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Clôturer"), {}}}, QStringLiteral("Fermer")));
    connect(m_ui->edExercice, &QComboBox::currentIndexChanged, this, [this] { edExerciceChange(); });
    FormCreate();
}

TClosExerc_Frm::~TClosExerc_Frm() = default;

void TClosExerc_Frm::FormCreate()
{
    for (const TClosExerc_DM::Choice &choice : FDataModule->FillExercices())
        m_ui->edExercice->addItem(choice.text, choice.id);
    // The user's word is asked only in an independent folder without a closed year.
    m_lastClosShown = FDataModule->NoExClosed() && !m_globalData.KVIntegrated();
    m_ui->cbLastClos->setVisible(m_lastClosShown);
    if (m_ui->edExercice->count() == 0)
        m_ui->lbSavewarning->setText(QStringLiteral("IL N'Y A AUCUN EXERCICE A CLOTURER!!"));
    // Selects the first year when there is one, else -1, so that the completeness check fails on
    // an empty list.
    m_ui->edExercice->setCurrentIndex(m_ui->edExercice->count() > 0 ? 0 : -1);
    // Rechecks the page once, whether or not the calls above emitted currentIndexChanged.
    edExerciceChange();
}

void TClosExerc_Frm::edExerciceChange()
{
    m_page->recheck();
}

int TClosExerc_Frm::JvWizardSelectNextPage(int from, int to)
{
    // Only leaving the start page sets the texts; every other move passes through unchanged.
    if (from != startId())
        return to;
    if (m_ui->edExercice->currentIndex() < 0)
        return -1;
    const QString text = m_ui->edExercice->currentText();
    logPage().setTitleText(QStringLiteral("Clôturer l'exercice %1").arg(text));
    // Index 1 is "Clôturer" in the order given to setSteps, so only the closing step asks for
    // confirmation.
    steps()->setConfirmation(1, QStringLiteral("Confirmez-vous la clôture de l'exercice %1 ?").arg(text));
    return to;
}

void TClosExerc_Frm::process()
{
    const int id = m_ui->edExercice->currentData().toInt();
    // A hidden checkbox is ignored whatever its checked state.
    const bool lastClosed = m_lastClosShown && m_ui->cbLastClos->isChecked();
    // Step 0 verifies and returns; any later step closes.
    if (steps()->current() == 0) {
        try {
            if (FDataModule->CheckEcrStatus(run(), id, lastClosed) == TClosExerc_DM::ClosingImpossible)
                steps()->forbidNext();
        } catch (...) {
            // A verification that failed proves nothing: closing stays impossible.
            steps()->forbidNext();
            // Rethrown after forbidding, so the run still reports why the verification failed.
            throw;
        }
        return;
    }
    FDataModule->CloseExercice(run(), id, lastClosed);
}
