/*
 * A frame showing one plan dataset through bound controls and a combo of its plan codes, and its
 * sections in a grid. setUp must come first: until then the frame shows nothing and ignores the
 * combo. The combo and the plans' current record follow each other: a user's choice moves the
 * dataset, and a move of the dataset selects the combo row. m_filling stops each side from
 * re-triggering the other. The total label is recomputed through the given callback on each
 * refresh and each move.
 */
#include "assets/card/AnalyticDistributionFrame.h"

#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "ui_AnalyticDistributionFrame.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QHeaderView>

namespace rz {

namespace {

const QString ANPCODE = QStringLiteral("ANPCODE");

} // namespace

AnalyticDistributionFrame::AnalyticDistributionFrame(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::AnalyticDistributionFrame>())
{
    m_ui->setupUi(this);
    // activated is emitted only for a user's choice, not for the programmatic index changes below.
    connect(m_ui->cbPlan, qOverload<int>(&QComboBox::activated), this, &AnalyticDistributionFrame::planChosen);
}

AnalyticDistributionFrame::~AnalyticDistributionFrame() = default;

void AnalyticDistributionFrame::setUp(DataSet &plans, DataSet &sections, const QList<QPair<QString, QString>> &columns,
                                      std::function<bool(const QString &)> usedPlan, std::function<QString()> total)
{
    m_plans = &plans;
    m_sections = &sections;
    m_usedPlan = std::move(usedPlan);
    m_total = std::move(total);
    // Each control is bound to the plans' dataset on the named field.
    const struct
    {
        BoundControl *control;
        const char *field;
    } bindings[] = {
        {m_ui->txPlanIntitule, "ANPINTITULE"},       {m_ui->chkPlanActif, "ANPISACTIF"},
        {m_ui->chkPlanClass67, "ANPISCLASS67"},      {m_ui->txSecDefCharge, "ANPSECDEFCHARGE"},
        {m_ui->txSecDefProduit, "ANPSECDEFPRODUIT"}, {m_ui->txWarningNonActif, "WarningNonActif"},
    };
    for (const auto &b : bindings) {
        b.control->setDataSet(&plans);
        b.control->setDataField(QString::fromUtf8(b.field));
    }
    // The plan's flags are read, never typed here.
    m_ui->chkPlanActif->setEnabled(false);
    m_ui->chkPlanClass67->setEnabled(false);
    // Every section column is hidden, then only the given columns are shown, with their titles.
    for (int i = 0; i < sections.fieldCount(); ++i)
        sections.field(i).setVisible(false);
    for (const auto &[name, title] : columns) {
        Field &field = sections.fieldByName(name);
        field.setDisplayLabel(title);
        field.setVisible(true);
    }
    m_ui->grdSections->setDataSet(&sections);
    m_ui->grdSections->horizontalHeader()->setStretchLastSection(true);
    // A reset of either dataset, or any row change in the sections, rebuilds the combo and the
    // total; a move among plans only reselects.
    connect(&plans, &DataSet::dataReset, this, &AnalyticDistributionFrame::refresh);
    connect(&plans, &DataSet::currentChanged, this, &AnalyticDistributionFrame::followPlans);
    connect(&sections, &DataSet::dataReset, this, &AnalyticDistributionFrame::refresh);
    for (auto signal : {&DataSet::rowChanged, &DataSet::rowInserted, &DataSet::rowRemoved})
        connect(&sections, signal, this, &AnalyticDistributionFrame::refresh);
    refresh();
}

void AnalyticDistributionFrame::setSectionsReadOnly(bool readOnly)
{
    m_ui->grdSections->setReadOnly(readOnly);
}

void AnalyticDistributionFrame::refresh()
{
    fillPlans();
    m_ui->txTotal->setText(m_total ? m_total() : QString());
}

void AnalyticDistributionFrame::fillPlans()
{
    // Without setUp or with inactive plans, the combo is left as it is.
    if (!m_plans || !m_plans->isActive())
        return;
    // The flag stays set until the method returns, so the model and index changes below do not
    // move the plans.
    const QScopedValueRollback<bool> filling(m_filling, true);
    auto *items = new QStandardItemModel(m_ui->cbPlan);
    const int code = m_plans->fieldByName(ANPCODE).index();
    for (int row = 0; row < m_plans->recordCount(); ++row) {
        const QString plan = m_plans->valueAt(row, code).toString();
        // A plan the callback reports as used is shown in bold with a "-> " prefix; for example,
        // used plan "P1" shows as "-> P1".
        const bool used = m_usedPlan && m_usedPlan(plan);
        auto *item = new QStandardItem(used ? QStringLiteral("-> ") + plan : plan);
        if (used) {
            QFont bold = font();
            bold.setBold(true);
            item->setFont(bold);
        }
        items->appendRow(item);
    }
    m_ui->cbPlan->setModel(items);
    // recNo is 1-based while the combo's rows match the dataset rows from 0, hence the minus one;
    // an empty dataset gives -1.
    m_ui->cbPlan->setCurrentIndex(m_plans->isEmpty() ? -1 : m_plans->recNo() - 1);
}

void AnalyticDistributionFrame::planChosen(int index)
{
    // The index is the dataset row, since fillPlans adds one item per row in order; an index
    // outside the rows is ignored.
    if (m_filling || !m_plans || index < 0 || index >= m_plans->recordCount())
        return;
    m_plans->moveTo(index);
}

void AnalyticDistributionFrame::followPlans()
{
    if (m_filling || !m_plans)
        return;
    // Only the selection and the total are updated, without rebuilding the combo.
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_ui->cbPlan->setCurrentIndex(m_plans->isEmpty() ? -1 : m_plans->recNo() - 1);
    m_ui->txTotal->setText(m_total ? m_total() : QString());
}

QGroupBox *AnalyticDistributionFrame::planBox() const
{
    return m_ui->gbPlan;
}

QGroupBox *AnalyticDistributionFrame::sectionsBox() const
{
    return m_ui->gbSections;
}

QComboBox *AnalyticDistributionFrame::planCombo() const
{
    return m_ui->cbPlan;
}

DBGrid *AnalyticDistributionFrame::sectionsGrid() const
{
    return m_ui->grdSections;
}

QLayout *AnalyticDistributionFrame::buttonsLayout() const
{
    return m_ui->layButtons;
}

} // namespace rz
