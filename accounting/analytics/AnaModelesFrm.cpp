/*
 * Wires the models window to its module: grids for the models and the sections, bound controls for
 * the current model and plan, and a combo box in place of a plans grid. The box is rebuilt from
 * the plans dataset on each reset (another model), and its selection follows the current plan.
 * Choosing an item locates the plan by its code, which moves the dataset and comes back to
 * showPlan through currentChanged. Signal blockers keep the box quiet while it is filled or
 * repositioned from code.
 */
#include "accounting/analytics/AnaModelesFrm.h"

#include "accounting/analytics/AnaModelesDM.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "ui_AnaModelesFrm.h"

namespace {
// The plan box lists plans by this column and finds them by it, so an item's text is a plan's
// ANPCODE.
const QString PlanCode = QStringLiteral("ANPCODE");
}

TAnaModeles_Frm::TAnaModeles_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::AnalyticsWindow(parent), m_ui(std::make_unique<Ui::TAnaModeles_Frm>())
{
    m_ui->setupUi(this);
    // Created after the controls: freed before them, it leaves none bound to a dataset that is gone.
    m_module = new TAnaModeles_DM(globals, this);
    rz::DataSet &models = m_module->cldsMain();
    rz::DataSet &plans = m_module->cldsPlans();
    setUpGrid(m_ui->dbgMain, models, QStringLiteral("ANMINTITULE"));
    setUpGrid(m_ui->dbgSections, m_module->cldsSections(), QStringLiteral("ANSINTITULE"));
    // Each control is bound to the dataset of its level: the model's code and name to the models,
    // the rest to the plans. So the plan fields change when the box picks another plan.
    const std::tuple<rz::BoundControl *, rz::DataSet *, const char *> bindings[] = {
        {m_ui->edCode, &models, "ANMCODE"},
        {m_ui->edIntitule, &models, "ANMINTITULE"},
        {m_ui->edPlanIntitule, &plans, "ANPINTITULE"},
        {m_ui->cbActif, &plans, "ANPISACTIF"},
        {m_ui->cbClass67, &plans, "ANPISCLASS67"},
        {m_ui->edSecCharge, &plans, "ANPSECDEFCHARGE"},
        {m_ui->edSecProduit, &plans, "ANPSECDEFPRODUIT"},
        {m_ui->edTotal, &plans, "TOTALREPART"},
    };
    for (const auto &[control, dataSet, field] : bindings) {
        control->setDataSet(dataSet);
        control->setDataField(QString::fromUtf8(field));
    }
    // The inactive-plan warning is drawn in red.
    QPalette warning = m_ui->lbWarningNonActif->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    m_ui->lbWarningNonActif->setPalette(warning);

    // A reset means the plans were read for another model, so the box's items are rebuilt.
    connect(&plans, &rz::DataSet::dataReset, this, [this] { fillPlans(); });
    // Keeps the box and the warning on the current plan, whatever moved the plans' cursor.
    connect(&plans, &rz::DataSet::currentChanged, this, [this] { showPlan(); });
    connect(m_ui->cbPlan, &QComboBox::activated, this, rz::guarded([this](int index) { cbPlanActivated(index); }));
    setUpCommands(m_ui->bbFermer, m_ui->bbAide, models);
    // The module opened the plans before these signals were connected, so the box is filled once
    // by hand.
    fillPlans();
}

TAnaModeles_Frm::~TAnaModeles_Frm() = default;

void TAnaModeles_Frm::fillPlans()
{
    const rz::DataSet &plans = m_module->cldsPlans();
    const int code = plans.fieldByName(PlanCode).index();
    QStringList codes;
    // Codes are read by row index without moving the cursor, so the current plan stays where it
    // is.
    for (int row = 0; row < plans.recordCount(); ++row)
        codes << plans.valueAt(row, code).toString();
    // Blocked while cleared and refilled; showPlan then sets the index once the items are in
    // place.
    const QSignalBlocker quiet(m_ui->cbPlan);
    m_ui->cbPlan->clear();
    m_ui->cbPlan->addItems(codes);
    showPlan();
}

void TAnaModeles_Frm::showPlan()
{
    const rz::DataSet &plans = m_module->cldsPlans();
    const QSignalBlocker quiet(m_ui->cbPlan);
    // recNo counts from 1 and the items are in row order: the plan at recNo 3 is item 2. With no
    // plans, no item is selected.
    m_ui->cbPlan->setCurrentIndex(plans.isEmpty() ? -1 : plans.recNo() - 1);
    // An empty plans list also clears the warning, since no row gives one.
    m_ui->lbWarningNonActif->setText(plans.isEmpty() ? QString()
                                                     : plans.fieldByName(QStringLiteral("WarningNonActif")).asString());
}

void TAnaModeles_Frm::cbPlanActivated(int index)
{
    // Index -1 means no item. The item's text is a plan code, so the plan is found by its ANPCODE.
    if (index >= 0)
        m_module->cldsPlans().locate(PlanCode, m_ui->cbPlan->itemText(index));
}
