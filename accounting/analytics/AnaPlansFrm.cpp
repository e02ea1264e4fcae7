/*
 * Lays out the plans window: grids over the plans and their sections, the current plan's fields
 * bound to controls, and the commands wired with the plans as the refresh master. It has no
 * handlers of its own, because every control follows the plans dataset's cursor.
 */
#include "accounting/analytics/AnaPlansFrm.h"

#include "accounting/analytics/AnaPlansDM.h"
#include "platform/data/DataSet.h"
#include "ui_AnaPlansFrm.h"

TAnaPlans_Frm::TAnaPlans_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::AnalyticsWindow(parent), m_ui(std::make_unique<Ui::TAnaPlans_Frm>())
{
    m_ui->setupUi(this);
    // Created after the controls: freed before them, it leaves none bound to a dataset that is gone.
    m_module = new TAnaPlans_DM(globals, this);
    rz::DataSet &plans = m_module->cldsMain();
    setUpGrid(m_ui->dbgMain, plans, QStringLiteral("ANPINTITULE"));
    setUpGrid(m_ui->dbgSections, m_module->cldsSections(), QStringLiteral("ANSINTITULE"));
    // All bound to the plans dataset, so they show the row the plans grid points to.
    const std::pair<rz::BoundControl *, const char *> bindings[] = {
        {m_ui->edCode, "ANPCODE"},
        {m_ui->edIntitule, "ANPINTITULE"},
        {m_ui->cbActif, "ANPISACTIF"},
        {m_ui->cbClass67, "ANPISCLASS67"},
        {m_ui->edSecCharge, "ANPSECDEFCHARGE"},
        {m_ui->edSecProduit, "ANPSECDEFPRODUIT"},
    };
    for (const auto &[control, field] : bindings) {
        control->setDataSet(&plans);
        control->setDataField(QString::fromUtf8(field));
    }
    // The plans are the refresh master: F5 reads them again, and the sections follow as their
    // detail.
    setUpCommands(m_ui->bbFermer, m_ui->bbAide, plans);
}

TAnaPlans_Frm::~TAnaPlans_Frm() = default;
