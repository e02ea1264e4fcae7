/*
 * Runs the intermediate depreciation entries as a wizard. Page 1 offers two choices: fork 0
 * generates the entries at a typed date, and fork 1 deletes the entries of a date picked from the
 * module's list. A posting checkbox is shown only in an integrated folder. Leaving page 1 runs
 * CheckPage1, which passes the date and the flags to the data module and builds the title that
 * both the module and the log page use. process runs Compute on that stored state.
 */
#include "assets/batch/GenEcrDotIntFrm.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/GlobalDM.h"

#include "ui_GenEcrDotIntFrm.h"

#include <QtWidgets/QButtonGroup>

TGenEcrDotInt_Frm::TGenEcrDotInt_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Ecritures de dotation intermédiaire"), HelpContext,
                       QStringLiteral("Divavuzoduduviz : Dotation intermédiaire"),
                       QStringLiteral("TGenEcrDotInt_Frm\\")},
                      parent),
      FDataModule(std::make_unique<TGenEcrDotInt_DM>(globalData)), m_ui(std::make_unique<Ui::GenEcrDotInt_Frm>())
{
    setObjectName(QStringLiteral("GenEcrDotInt_Frm"));
    auto *page = new rz::WizardPage(this);
    m_ui->setupUi(page);
    addPage(page);
    addLogPage();
    // The radio buttons get ids 0 and 1 so that Fork can read the checked id.
    m_forks = new QButtonGroup(this);
    m_forks->addButton(m_ui->rbForks0, 0);
    m_forks->addButton(m_ui->rbForks1, 1);
    connect(m_forks, &QButtonGroup::idClicked, this, [this] { rbForksClick(); });
    FormCreate(globalData.KVIntegrated());
}

TGenEcrDotInt_Frm::~TGenEcrDotInt_Frm() = default;

void TGenEcrDotInt_Frm::FormCreate(bool integrated)
{
    for (const TGenEcrDotInt_DM::DateChoice &choice : FDataModule->FillDateEcr())
        m_ui->edDateEcr->addItem(choice.text, QVariant::fromValue(choice.date));
    m_ui->edDateEcr->setCurrentIndex(m_ui->edDateEcr->count() > 0 ? 0 : -1);
    m_ui->edComptabilisation->setChecked(integrated);
    m_ui->edComptabilisation->setVisible(integrated);
    m_ui->rbForks0->setChecked(true);
    // Called directly because setChecked from code emits no idClicked, and the enabled states must
    // match the initial fork.
    rbForksClick();
}

int TGenEcrDotInt_Frm::Fork() const
{
    // checkedId gives -1 when no button is checked; qMax turns that into 0, which is generation.
    return qMax(0, m_forks->checkedId());
}

void TGenEcrDotInt_Frm::rbForksClick()
{
    // Deleting enables only the list of dates; generating enables the typed date and the posting
    // checkbox.
    const bool deleting = Fork() == 1;
    m_ui->edDateEcr->setEnabled(deleting);
    m_ui->edDate->setEnabled(!deleting);
    m_ui->edComptabilisation->setEnabled(!deleting);
    if (deleting) {
        // In delete mode the box is forced on and disabled; switching back to generation
        // re-enables it but leaves it checked.
        m_ui->edComptabilisation->setChecked(true);
        m_ui->edComptabilisation->setText(QStringLiteral("Comptabilisation immédiate\n(Lors d'une suppression la "
                                                         "comptabilisation est toujours effectuée immédiatement)"));
    } else {
        m_ui->edComptabilisation->setText(QStringLiteral("Comptabilisation immédiate"));
    }
}

void TGenEcrDotInt_Frm::CheckPage1()
{
    const bool post = m_ui->edComptabilisation->isChecked();
    QString title;
    if (Fork() == 0) {
        const QString text = m_ui->edDate->text().trimmed();
        rz::DateTime date;
        // An empty text leaves the date null, and setDateEffet then raises its own message; a
        // malformed text raises here with the expected format.
        if (!text.isEmpty() && !rz::TryStrToDate(text, date))
            throw EGenEcrDotInt_DM(
                QStringLiteral("La date '%1' n'est pas une date valide : saisissez-la sous la forme jj/mm/aaaa.")
                    .arg(text));
        FDataModule->setDateEffet(false, post, date);
        title = QStringLiteral("Calcul d'une écriture de dotation intermédiaire au  '%1'").arg(rz::DateToStr(date));
    } else {
        // The date comes from the item's data, not from its displayed text.
        const rz::DateTime date = m_ui->edDateEcr->currentData().value<rz::DateTime>();
        FDataModule->setDateEffet(true, post, date);
        title = QStringLiteral("Suppression de l'écriture de dotation intermédiaire du '%1'")
                    .arg(m_ui->edDateEcr->currentText());
    }
    if (post)
        title += QStringLiteral(" - Comptabilisation immédiate");
    // Compute writes the module's title into the run's opening, so it has to be set here, before
    // the run.
    FDataModule->SetTitle(title);
    logPage().setTitleText(title);
}

int TGenEcrDotInt_Frm::JvWizardSelectNextPage(int from, int to)
{
    if (from != startId())
        return to;
    // An empty list is refused here with a message, before setDateEffet would receive a null date.
    if (Fork() == 1 && m_ui->edDateEcr->currentIndex() < 0) {
        rz::showMessage(rz::MessageIcon::Information,
                        QStringLiteral("Aucune date d'écriture de dotation intermédiaire ne peut être supprimée."));
        return -1;
    }
    // If CheckPage1 raised, runGuarded returns false and the page is kept with -1.
    return rz::runGuarded([this] { CheckPage1(); }) ? to : -1;
}

void TGenEcrDotInt_Frm::process()
{
    FDataModule->Compute(run());
}
