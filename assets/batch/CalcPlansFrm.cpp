/*
 * Builds the wizard that picks which assets get their depreciation plans recomputed, then hands
 * the run to TCalcPlans_DM. The constructor installs the designed first page and the log page,
 * ties the four radio buttons to the Fork values through a QButtonGroup and fills the three lists.
 * Leaving the first page checks that the enabled list has an entry and composes the run's title
 * from the fork, that entry and the two options. process() later turns the same fork and the
 * entry's stored identifier into the selection queries and computes.
 */
#include "assets/batch/CalcPlansFrm.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/GlobalDM.h"

#include "ui_CalcPlansFrm.h"

#include <QtWidgets/QButtonGroup>

namespace {

/// Fills \a combo with \a choices, none selected.
void fill(QComboBox &combo, const QList<TCalcPlans_DM::Choice> &choices)
{
    combo.clear();
    for (const TCalcPlans_DM::Choice &choice : choices)
        combo.addItem(choice.text, choice.id);
    // With no entry selected, JvWizardSelectNextPage refuses to leave the first page until the
    // user picks one.
    combo.setCurrentIndex(-1);
}

} // namespace

TCalcPlans_Frm::TCalcPlans_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Recalculer les plans d'amortissement"), HelpContext,
                       QStringLiteral("Divavuzoduduviz : Recalcul des plans d'amortissement"),
                       QStringLiteral("TCalcPlans_Frm\\")},
                      parent),
      FDataModule(std::make_unique<TCalcPlans_DM>(globalData)), m_ui(std::make_unique<Ui::CalcPlans_Frm>())
{
    setObjectName(QStringLiteral("CalcPlans_Frm"));
    auto *page = new rz::WizardPage(this);
    m_ui->setupUi(page);
    addPage(page);
    addLogPage();
    // Each button's id is its Fork value, so checkedId() can be read directly as a
    // TCalcPlans_DM::Fork.
    m_forks = new QButtonGroup(this);
    m_forks->addButton(m_ui->rbForks0, TCalcPlans_DM::AllAssets);
    m_forks->addButton(m_ui->rbForks1, TCalcPlans_DM::ByRule);
    m_forks->addButton(m_ui->rbForks2, TCalcPlans_DM::ByCeiling);
    m_forks->addButton(m_ui->rbForks3, TCalcPlans_DM::ByYear);
    // idClicked is emitted only for clicks, not for setChecked(), which is why FormCreate calls
    // rbForksClick() itself.
    connect(m_forks, &QButtonGroup::idClicked, this, [this] { rbForksClick(); });
    // Runs after the group is built, because rbForksClick() reads m_forks.
    FormCreate();
}

TCalcPlans_Frm::~TCalcPlans_Frm() = default;

void TCalcPlans_Frm::FormCreate()
{
    fill(*m_ui->edRules, FDataModule->FillRules());
    fill(*m_ui->edPlafond, FDataModule->FillPlafonds());
    fill(*m_ui->edExercice, FDataModule->FillExercices());
    m_ui->rbForks0->setChecked(true);
    rbForksClick();
}

int TCalcPlans_Frm::Fork() const
{
    // checkedId() is -1 while no button is checked; qMax turns that into AllAssets (0), for which
    // ForkList() returns nullptr.
    return qMax(0, m_forks->checkedId());
}

QComboBox *TCalcPlans_Frm::ForkList() const
{
    switch (Fork()) {
    case TCalcPlans_DM::ByRule:
        return m_ui->edRules;
    case TCalcPlans_DM::ByCeiling:
        return m_ui->edPlafond;
    case TCalcPlans_DM::ByYear:
        return m_ui->edExercice;
    default:
        return nullptr;
    }
}

void TCalcPlans_Frm::rbForksClick()
{
    m_ui->edRules->setEnabled(Fork() == TCalcPlans_DM::ByRule);
    m_ui->edPlafond->setEnabled(Fork() == TCalcPlans_DM::ByCeiling);
    m_ui->edExercice->setEnabled(Fork() == TCalcPlans_DM::ByYear);
}

int TCalcPlans_Frm::JvWizardSelectNextPage(int from, int to)
{
    // Only leaving the start page is checked; every other move passes unchanged.
    if (from != startId())
        return to;
    const QComboBox *list = ForkList();
    // Returning -1 keeps the wizard on the page. AllAssets has no list, so it never stops here.
    if (list && list->currentIndex() < 0) {
        rz::showMessage(rz::MessageIcon::Information, QStringLiteral("Veuillez choisir un élément dans la liste."));
        return -1;
    }
    QString title;
    switch (Fork()) {
    case TCalcPlans_DM::ByRule:
        title = QStringLiteral("Recalcul des plans pour les immobilisations concernées par la règle de calcul '%1'");
        break;
    case TCalcPlans_DM::ByCeiling:
        title = QStringLiteral("Recalcul des plans pour les immobilisations concernées par le plafond '%1'");
        break;
    case TCalcPlans_DM::ByYear:
        title = QStringLiteral("Recalcul des plans pour les immobilisations ayant une dotation pour l'exercice '%1'");
        break;
    default:
        title = QStringLiteral("Recalcul des plans pour toutes les immobilisations");
        break;
    }
    // Only the forks with a list have a %1 to fill; the AllAssets title is used as it stands.
    if (list)
        title = title.arg(list->currentText());
    title += m_ui->edCalcForced->isChecked() ? QStringLiteral(" - Saisies manuelles recalculées")
                                             : QStringLiteral(" - Saisies manuelles NON recalculées");
    if (m_ui->edRetroForced->isChecked())
        title += QStringLiteral(" - Calcul rétrospectif forcé");
    // The same text goes to the data module, which writes it as the run's first log lines.
    FDataModule->SetTitle(title);
    logPage().setTitleText(title);
    return to;
}

void TCalcPlans_Frm::process()
{
    const QComboBox *list = ForkList();
    // 0 for AllAssets, where ForkSelection ignores the identifier.
    const int id = list ? list->currentData().toInt() : 0;
    // bAllBiens is true only for AllAssets, the one fork that also switches the folder's number of
    // decimals.
    FDataModule->Compute(run(), Fork() == TCalcPlans_DM::AllAssets, m_ui->edCalcForced->isChecked(),
                         m_ui->edRetroForced->isChecked(),
                         TCalcPlans_DM::ForkSelection(TCalcPlans_DM::Fork(Fork()), id));
}
