/*
 * Builds the plans window's module: a read-only plans table over IMVkv_ANAPLANS and a sections
 * table bound to the current plan's ANPID, both on the global connection. The detail is tied to
 * its master before either opens, and the master opens first. Only then are the columns chosen and
 * the sections' active flag shown as Oui or Non.
 */
#include "accounting/analytics/AnaPlansDM.h"

#include "accounting/analytics/AnalyticTable.h"
#include "platform/data/DataSet.h"
#include "shell/GlobalDM.h"

TAnaPlans_DM::TAnaPlans_DM(TGlobalDataModule &globals, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("AnaPlans_DM"));
    rz::Connection &connection = globals.SQLConnection();
    m_main = std::make_unique<rz::AnalyticTable>(connection, QStringLiteral("cldsMain"),
                                                 QStringLiteral("SELECT * FROM IMVkv_ANAPLANS ORDER BY ANPCODE"));
    m_sections = std::make_unique<rz::AnalyticTable>(
        connection, QStringLiteral("cldsSections"),
        QStringLiteral("SELECT * FROM IMVkv_ANASECTIONS WHERE ANPID = :ANPID ORDER BY ANSCODE"));
    rz::DataSet &plans = cldsMain();
    rz::DataSet &sections = cldsSections();
    // Binds :ANPID of the sections query from the current plan row, so moving in the plans reads
    // the sections again.
    sections.setMaster(&plans, QStringLiteral("ANPID"), QStringLiteral("ANPID"));

    plans.open();
    sections.open();
    // Called after open, because showColumns looks the fields up by name and raises on an unknown
    // one.
    rz::showColumns(plans, {{QStringLiteral("ANPCODE"), QStringLiteral("Code")},
                            {QStringLiteral("ANPINTITULE"), QStringLiteral("Intitulé")}});
    rz::showColumns(sections, {{QStringLiteral("ANSCODE"), QStringLiteral("Code")},
                               {QStringLiteral("ANSINTITULE"), QStringLiteral("Intitulé")},
                               {QStringLiteral("ANSISACTIVE"), QStringLiteral("Active")},
                               {QStringLiteral("ANSTYPELIB"), QStringLiteral("Type")}});
    // ANSISACTIVE holds 0 or 1 and is shown centred as Non or Oui.
    rz::showFlagAsYesNo(sections, QStringLiteral("ANSISACTIVE"));
}

TAnaPlans_DM::~TAnaPlans_DM() = default;

rz::DataSet &TAnaPlans_DM::cldsMain() const
{
    return m_main->dataSet();
}

rz::DataSet &TAnaPlans_DM::cldsSections() const
{
    return m_sections->dataSet();
}

void TAnaPlans_DM::RefreshData()
{
    // Only the master is refreshed; the sections follow as its detail.
    cldsMain().refresh();
}
