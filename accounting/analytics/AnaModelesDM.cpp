/*
 * Builds the three read-only levels the models window shows: the models, the current model's plans
 * with their rounded total, and the current plan's sections, each an AnalyticTable over the global
 * connection. The plans follow the current model through ANMID, and the sections follow the
 * current plan through ANMID and ANPID, so moving in the models reads both details again. The
 * constructor declares the plans' fields and their calculated warning first. It then opens the
 * masters before their details, and only after that picks the visible columns, because showColumns
 * looks up the fields of an open dataset.
 */
#include "accounting/analytics/AnaModelesDM.h"

#include "accounting/analytics/AnalyticTable.h"
#include "platform/data/DataSet.h"
#include "shell/GlobalDM.h"

using rz::FieldKind;
using rz::FieldType;

// The text the calculated field WarningNonActif takes for a plan whose ANPISACTIF is 0. The window
// shows it in red under the plan box.
const QString TAnaModeles_DM::InactivePlanWarning =
    QStringLiteral("Le plan étant inactif, la répartition ci dessous ne sera pas appliquée aux immobilisations.");

namespace {

// The total of a plan is rounded in the statement on both engines: SQLite
// sums the percentages as floating values, which a cast would not round.
const char *const PlansSql = "SELECT ANMID, ANPID, ANPCODE, ANPINTITULE, ANPISACTIF, ANPISCLASS67, "
                             "ANPSECDEFPRODUIT, ANPSECDEFCHARGE, ROUND(SUM(ANMVALUEPCT), 2) AS TOTALREPART "
                             "FROM IMVkv_ANAMODELELIG WHERE ANMID = :ANMID "
                             "GROUP BY ANMID, ANPID, ANPCODE, ANPINTITULE, ANPISACTIF, ANPISCLASS67, "
                             "ANPSECDEFPRODUIT, ANPSECDEFCHARGE ORDER BY ANPCODE";

// The lines of one plan in one model, bound by both keys of the current plan row. ANMVALUEPCT is
// each section's share, and its sum per plan is the plans' TOTALREPART.
const char *const SectionsSql = "SELECT ANMID, ANPID, ANSID, ANSCODE, ANSINTITULE, ANSTYPE, ANSISACTIVE, "
                                "ANMVALUEPCT FROM IMVkv_ANAMODELELIG WHERE ANMID = :ANMID AND ANPID = :ANPID "
                                "ORDER BY ANSCODE";

} // namespace

TAnaModeles_DM::TAnaModeles_DM(TGlobalDataModule &globals, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("AnaModeles_DM"));
    rz::Connection &connection = globals.SQLConnection();
    // The models are the master of the whole chain, and their query takes no parameter.
    m_main = std::make_unique<rz::AnalyticTable>(connection, QStringLiteral("cldsMain"),
                                                 QStringLiteral("SELECT * FROM IMVkv_ANAMODELEENT ORDER BY ANMCODE"));
    m_plans = std::make_unique<rz::AnalyticTable>(connection, QStringLiteral("cldsPlans"), QString::fromUtf8(PlansSql));
    m_sections =
        std::make_unique<rz::AnalyticTable>(connection, QStringLiteral("cldsSections"), QString::fromUtf8(SectionsSql));
    rz::DataSet &models = cldsMain();
    rz::DataSet &plans = cldsPlans();
    rz::DataSet &sections = cldsSections();

    // The plans' fields are declared: the total is an amount on both engines,
    // whatever type the engine gives the rounded sum.
    plans.addField(QStringLiteral("ANMID"), FieldType::Integer);
    plans.addField(QStringLiteral("ANPID"), FieldType::Integer);
    plans.addField(QStringLiteral("ANPCODE"), FieldType::String, 10);
    plans.addField(QStringLiteral("ANPINTITULE"), FieldType::String, 50);
    plans.addField(QStringLiteral("ANPISACTIF"), FieldType::Integer);
    plans.addField(QStringLiteral("ANPISCLASS67"), FieldType::Integer);
    plans.addField(QStringLiteral("ANPSECDEFPRODUIT"), FieldType::String, 20);
    plans.addField(QStringLiteral("ANPSECDEFCHARGE"), FieldType::String, 20);
    // Shown with two decimals. For example, shares of 33.33 and 66.67 show a total of 100.00.
    plans.addField(QStringLiteral("TOTALREPART"), FieldType::Currency).setDisplayFormat(QStringLiteral("0.00"));
    // Calculated, not read from the query: the dataset asks onCalcFields to fill it for each row,
    // from ANPISACTIF.
    plans.addField(QStringLiteral("WarningNonActif"), FieldType::String, 250, FieldKind::Calculated);
    // Set before open, so the plans query binds :ANMID from the current model row.
    plans.setMaster(&models, QStringLiteral("ANMID"), QStringLiteral("ANMID"));
    plans.onCalcFields = [this](rz::DataSet &ds) { cldsPlansCalcFields(ds); };
    // The composite key "ANMID;ANPID" binds both parameters of SectionsSql from the current plan
    // row.
    sections.setMaster(&plans, QStringLiteral("ANMID;ANPID"), QStringLiteral("ANMID;ANPID"));

    // Masters open first, so each detail finds a current master row to bind its parameters from.
    models.open();
    plans.open();
    sections.open();
    // Called after open: showColumns hides every field and raises on an unknown name, so it needs
    // the fields the opened query gives.
    rz::showColumns(models, {{QStringLiteral("ANMCODE"), QStringLiteral("Code")},
                             {QStringLiteral("ANMINTITULE"), QStringLiteral("Intitulé")}});
    rz::showColumns(plans, {{QStringLiteral("ANPCODE"), QStringLiteral("Plan")},
                            {QStringLiteral("ANPINTITULE"), QStringLiteral("Intitulé")},
                            {QStringLiteral("TOTALREPART"), QStringLiteral("Total répartition")}});
    rz::showColumns(sections, {{QStringLiteral("ANSCODE"), QStringLiteral("Code")},
                               {QStringLiteral("ANSINTITULE"), QStringLiteral("Intitulé")},
                               {QStringLiteral("ANMVALUEPCT"), QStringLiteral("Pourcentage")}});
    // The sections' fields are not declared like the plans' fields, so the percentage format is
    // set on the opened field.
    sections.fieldByName(QStringLiteral("ANMVALUEPCT")).setDisplayFormat(QStringLiteral("0.00"));
}

TAnaModeles_DM::~TAnaModeles_DM() = default;

rz::DataSet &TAnaModeles_DM::cldsMain() const
{
    return m_main->dataSet();
}

rz::DataSet &TAnaModeles_DM::cldsPlans() const
{
    return m_plans->dataSet();
}

rz::DataSet &TAnaModeles_DM::cldsSections() const
{
    return m_sections->dataSet();
}

void TAnaModeles_DM::cldsPlansCalcFields(rz::DataSet &dataSet)
{
    // Any nonzero value counts as active. For example, 1 gives an empty warning and 0 gives
    // InactivePlanWarning.
    const bool active = dataSet.fieldByName(QStringLiteral("ANPISACTIF")).asInteger() != 0;
    dataSet.fieldByName(QStringLiteral("WarningNonActif")).setAsString(active ? QString() : InactivePlanWarning);
}

bool TAnaModeles_DM::SynchroAnaModele(int id)
{
    // Only the models' cursor is moved here. The plans and sections are details, so they are read
    // again for the model found.
    return cldsMain().locate(QStringLiteral("ANMID"), id);
}

void TAnaModeles_DM::RefreshData()
{
    // Only the master is refreshed; the details follow it.
    cldsMain().refresh();
}
