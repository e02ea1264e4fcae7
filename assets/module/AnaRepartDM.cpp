/*
 * Edits the history of an asset's analytic distribution: its effect dates, the analytic plans used
 * at each date, and the sections and percentages under each plan. Three master-detail datasets
 * (dates, then plans of the current date, then sections of the current plan) are read from
 * IM_AnaParamRepart. One provider writes them back through beforeUpdateRecord, which runs its own
 * statement for each change. Scroll and post hooks keep the read-only plan list and the date's
 * plan rows aligned, guarded by flags against re-entry, and FusedPlans holds the codes of plans
 * that have sections. SynchroAnaRepartDate must open the data before Refresh, AddRepartDate or
 * ApplyUpdates, and ApplyUpdates sends the entries to accounting before committing.
 */
#include "assets/module/AnaRepartDM.h"

#include "assets/engine/AssetColumns.h"
#include "assets/module/VazorAnaDM.h"
#include "assets/module/VazorDM.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Format.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"
#include "shell/ModuleSave.h"

#include <QtCore/QScopedValueRollback>

using rz::ChangeRecord;
using rz::Currency;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using rz::FieldType;
using rz::UpdateKind;

namespace {

const QString PlansSql = QStringLiteral("SELECT * FROM IMVkv_ANAPLANS ORDER BY ANPCODE");
const QString SectionsSql = QStringLiteral("SELECT * FROM IMVkv_ANASECTIONS ORDER BY ANSCODE");

// One row per historical date; Repartie: the date has rows on sections that exist.
const QString DatesSql =
    QStringLiteral("SELECT Id_Bien, Historique, DateEffet, "
                   "CASE WHEN COUNT(IMVkv_ANASECTIONS.ANSID) > 0 THEN 1 ELSE 0 END AS Repartie "
                   "FROM IM_AnaParamRepart LEFT OUTER JOIN IMVkv_ANASECTIONS "
                   "ON IM_AnaParamRepart.Id_Section = IMVkv_ANASECTIONS.ANSID "
                   "WHERE Id_Bien = :Id_Bien AND Historique = :Historique AND DateEffet < :DateAppli "
                   "GROUP BY Id_Bien, Historique, DateEffet ORDER BY DateEffet");

// The plans of a date; a marker row (no section) counts under the first plan.
const QString PlansOfDateSql = QStringLiteral(
    "SELECT Id_Bien, Historique, DateEffet, COALESCE(IMVkv_ANASECTIONS.ANPID, FirstPlan.ANPID) AS Id_Plan "
    "FROM IM_AnaParamRepart "
    "CROSS JOIN (SELECT ANPID FROM IMVkv_ANAPLANS ORDER BY ANPCODE LIMIT 1) FirstPlan "
    "LEFT OUTER JOIN IMVkv_ANASECTIONS ON IM_AnaParamRepart.Id_Section = IMVkv_ANASECTIONS.ANSID "
    "WHERE Id_Bien = :Id_Bien AND DateEffet = :DateEffet AND Historique = :Historique "
    "GROUP BY Id_Bien, Historique, DateEffet, COALESCE(IMVkv_ANASECTIONS.ANPID, FirstPlan.ANPID)");

// Percentages are read as points (a stored 0.2550 is read as 25.50), and beforeUpdateRecord
// divides them by 100 again on writing.
const QString SectionsOfPlanSql = QStringLiteral(
    "SELECT Id_Bien, Historique, DateEffet, ANPID, Id_AnaParamRepart, Id_Section, "
    "100 * AnEPourcent AS AnEPourcent "
    "FROM IM_AnaParamRepart LEFT OUTER JOIN IMVkv_ANASECTIONS "
    "ON IM_AnaParamRepart.Id_Section = IMVkv_ANASECTIONS.ANSID "
    "WHERE Id_Bien = :Id_Bien AND DateEffet = :DateEffet AND Historique = :Historique AND ANPID = :Id_Plan "
    "ORDER BY Id_AnaParamRepart");

// DateKey identifies a date row and ties the plans to it. PlanKey adds the plan, and the sections
// match it on ANPID instead of Id_Plan.
const QString DateKey = QStringLiteral("Id_Bien;Historique;DateEffet");
const QString PlanKey = QStringLiteral("Id_Bien;Historique;DateEffet;Id_Plan");

const QString &IdBien = rz::col::Id_Bien;
const QString &Historique = rz::col::Historique;
const QString &DateEffet = rz::col::DateEffet;
const QString Repartie = QStringLiteral("Repartie");
const QString IdPlan = QStringLiteral("Id_Plan");
const QString ANPID = QStringLiteral("ANPID");
const QString ANPCODE = QStringLiteral("ANPCODE");
const QString ANSID = QStringLiteral("ANSID");
const QString &IdAnaParamRepart = rz::col::Id_AnaParamRepart;
const QString IdSection = QStringLiteral("Id_Section");
const QString AnEPourcent = QStringLiteral("AnEPourcent");

// The parameters are asset, date and history flag, in the same order as the date list built in
// beforeUpdateRecord.
const QString DeleteDate =
    QStringLiteral("DELETE FROM IM_AnaParamRepart WHERE Id_Bien = ? AND DateEffet = ? AND Historique = ?");
// The parameters are id, asset, history, date, section and share, so callers reorder the date list
// as date[0], date[2], date[1].
const QString InsertRow = QStringLiteral("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, "
                                         "DateEffet, Id_Section, AnEPourcent) VALUES (?, ?, ?, ?, ?, ?)");

// The folder's order of posting the entries again after a change of history.
constexpr TEcrType PostingOrder[] = {etAchat, etReval, etProvision, etCession, etPartDot, etDotation};

// An invalid or null value is false, and any nonzero integer is true.
bool flag(const QVariant &value)
{
    return value.isValid() && value.toLongLong() != 0;
}

// Reads the change's value by the field's index in the dataset the change comes from.
QVariant valueOf(const ChangeRecord &change, const QString &field)
{
    return change.value(change.dataSet().fieldByName(field).index());
}

} // namespace

TAnaRepart_DM::TAnaRepart_DM(TVazor_DM &vazor) : m_vazor(vazor)
{
    declareQuery(cldsAnaPlans, "cldsAnaPlans", PlansSql);
    rz::addInactivePlanWarning(cldsAnaPlans);
    declareQuery(cldsAnaSections, "cldsAnaSections", SectionsSql);
    // The plan and section lists are reference lists: read-only and opened once, here.
    for (DataSet *list : {&cldsAnaPlans, &cldsAnaSections}) {
        list->setReadOnly(true);
        list->open();
    }
    // The sections offered are those of the plan shown, while the list is filtered.
    cldsAnaSections.setFilter([this](DataSet &d) {
        // With no plan at all, every section passes the filter.
        return cldsAnaPlans.isEmpty() || d.fieldByName(ANPID).value() == cldsAnaPlans.fieldByName(ANPID).value();
    });

    declareQuery(cldsAnaRepartDate, "cldsAnaRepartDate", DatesSql).setKeyFields(DateKey);
    cldsAnaRepartDate.addField(IdBien, FieldType::Integer);
    cldsAnaRepartDate.addField(Historique, FieldType::Integer);
    cldsAnaRepartDate.addField(DateEffet, FieldType::DateTime).setDisplayLabel(QStringLiteral("Date effet"));
    cldsAnaRepartDate.addField(Repartie, FieldType::Integer);
    // Dates are browsed in DateEffet order through this index.
    cldsAnaRepartDate.addIndex(rz::IndexDef{QStringLiteral("IdxDate"), DateEffet, {}, {}, true});
    cldsAnaRepartDate.setIndexName(QStringLiteral("IdxDate"));

    declareQuery(cldsAnaRepartPlans, "cldsAnaRepartPlans", PlansOfDateSql).setKeyFields(PlanKey);
    cldsAnaRepartPlans.addField(IdBien, FieldType::Integer);
    cldsAnaRepartPlans.addField(Historique, FieldType::Integer);
    cldsAnaRepartPlans.addField(DateEffet, FieldType::DateTime);
    cldsAnaRepartPlans.addField(IdPlan, FieldType::Integer);
    cldsAnaRepartPlans.setMaster(&cldsAnaRepartDate, DateKey, DateKey);

    declareQuery(cldsAnaRepartSections, "cldsAnaRepartSections", SectionsOfPlanSql).setKeyFields(IdAnaParamRepart);
    DataSet &sections = cldsAnaRepartSections;
    sections.addField(IdBien, FieldType::Integer);
    sections.addField(Historique, FieldType::Integer);
    sections.addField(DateEffet, FieldType::DateTime);
    sections.addField(ANPID, FieldType::Integer);
    sections.addField(IdAnaParamRepart, FieldType::Integer);
    sections.addField(IdSection, FieldType::Integer).setDisplayLabel(QStringLiteral("Section"));
    Field &percent = sections.addField(AnEPourcent, FieldType::Currency);
    percent.setDisplayLabel(QStringLiteral("Pourcentage"));
    percent.setDisplayFormat(QStringLiteral("#0.00%"));
    sections.addField(QStringLiteral("CodeSection"), FieldType::String, 20, rz::FieldKind::Calculated)
        .setDisplayLabel(QStringLiteral("Code section"));
    sections.addField(QStringLiteral("LibSection"), FieldType::String, 50, rz::FieldKind::Calculated)
        .setDisplayLabel(QStringLiteral("Intitulé section"));
    // Sections follow the current plan row: its Id_Plan is matched against each section's ANPID.
    sections.setMaster(&cldsAnaRepartPlans, PlanKey, QStringLiteral("Id_Bien;Historique;DateEffet;ANPID"));
    for (const QString &hidden : {IdBien, Historique, DateEffet, ANPID, IdAnaParamRepart})
        sections.fieldByName(hidden).setVisible(false);

    // All three datasets map to the same table. beforeUpdateRecord runs the real statements.
    m_provider = std::make_unique<rz::Provider>(m_vazor.globalData().SQLConnection(), cldsAnaRepartDate,
                                                QStringLiteral("IM_AnaParamRepart"));
    m_provider->addDetail(cldsAnaRepartPlans, QStringLiteral("IM_AnaParamRepart"), DateKey, DateKey);
    m_provider->addDetail(cldsAnaRepartSections, QStringLiteral("IM_AnaParamRepart"), PlanKey,
                          QStringLiteral("Id_Bien;Historique;DateEffet;ANPID"), &cldsAnaRepartPlans);
    m_provider->setMasterDeletesDetails(true);
    m_provider->beforeUpdateRecord = [this](ChangeRecord &change, UpdateKind kind, bool &applied) {
        beforeUpdateRecord(change, kind, applied);
    };
    m_provider->onUpdateError = [this](rz::UpdateError &error) { updateError(error); };
    installHooks();
}

// Releasing the provider first means it never refers to a dataset that is being torn down. The
// details then drop their masters before the members are destroyed.
TAnaRepart_DM::~TAnaRepart_DM()
{
    // The provider names the datasets, the details their masters: they go first.
    m_provider.reset();
    cldsAnaRepartSections.clearMaster();
    cldsAnaRepartPlans.clearMaster();
}

rz::QueryRowSource &TAnaRepart_DM::declareQuery(DataSet &dataSet, const char *objectName, const QString &sql)
{
    return rz::readThrough(m_vazor.globalData().SQLConnection(), dataSet, QString::fromUtf8(objectName), sql,
                           m_queries);
}

void TAnaRepart_DM::installHooks()
{
    DataSet &dates = cldsAnaRepartDate;
    // A date comes only through AddRepartDate.
    dates.beforeInsert = [this](DataSet &) {
        // Without the flag that AddRepartDate raises, any insert on the dates, such as one from a
        // grid, is aborted.
        if (!FbCanInsertRepartDate)
            throw rz::Abort();
    };
    // Moving to another date reloads its plans and sections, so the used plan codes are gathered
    // again.
    dates.afterScroll = [this](DataSet &) { rebuildUsedPlans(); };
    dates.afterPost = [this](DataSet &d) {
        // A distributed date without a plan row gets the one of the plan shown.
        if (flag(d.fieldByName(Repartie).value()) && cldsAnaRepartPlans.isEmpty() && !cldsAnaPlans.isEmpty())
            SynchroAnaPlan(cldsAnaPlans.fieldByName(ANPID).asInteger());
    };

    // Choosing a plan in the list adds it to the current distributed date, unless the date already
    // has it.
    cldsAnaPlans.afterScroll = [this](DataSet &d) {
        if (!d.isEmpty())
            SynchroAnaPlan(d.fieldByName(ANPID).asInteger());
    };
    // Moving among the date's plans brings the plan list to the same plan, and an unknown plan is
    // refused.
    cldsAnaRepartPlans.afterScroll = [this](DataSet &d) {
        if (!d.isEmpty())
            SynchroAnaRepartPlan(d.fieldByName(IdPlan).asInteger());
    };

    DataSet &sections = cldsAnaRepartSections;
    sections.onCalcFields = [this](DataSet &d) {
        const QVariant id = d.fieldByName(IdSection).value();
        d.fieldByName(QStringLiteral("CodeSection"))
            .setValue(cldsAnaSections.lookup(ANSID, {id}, QStringLiteral("ANSCODE")));
        d.fieldByName(QStringLiteral("LibSection"))
            .setValue(cldsAnaSections.lookup(ANSID, {id}, QStringLiteral("ANSINTITULE")));
    };
    // The total of the rows already present is taken before the new row exists, and beforePost
    // uses it for an insert. An empty set gives zero.
    sections.beforeInsert = [this](DataSet &d) {
        const QVariant total = d.isEmpty() ? QVariant() : d.aggregate(rz::AggregateKind::Sum, AnEPourcent);
        FdBufferTotPct = total.isValid() ? total.value<Currency>() : Currency();
    };
    sections.afterInsert = [this](DataSet &d) {
        // The new row gets its key from the stored procedure at once. Clearing the modified mark
        // keeps an untouched appended row from counting in HasPendingChanges.
        d.fieldByName(IdAnaParamRepart).setAsInteger(nextId());
        d.setModified(false);
    };
    sections.beforePost = [this](DataSet &d) {
        const Field &percent = d.fieldByName(AnEPourcent);
        // An edit counts every other row of the plan, and an insert counts the total taken before
        // it. A null percentage counts as zero.
        const Currency others = d.state() == rz::DataSetState::Insert ? FdBufferTotPct : planTotalWithoutCurrent();
        const QString refusal = rz::distributionRowRefusal(
            !d.fieldByName(IdSection).isNull(), percent.isNull() ? Currency() : percent.asCurrency(), others);
        // A non-empty refusal message aborts the post and keeps the row in edit.
        if (!refusal.isEmpty())
            throw EAnaRepart_DM(refusal);
    };
    sections.afterPost = [this](DataSet &) {
        // Once a section row is posted, the plan shown counts as used.
        FusedPlans.add(
            cldsAnaPlans.lookup(ANPID, {cldsAnaRepartPlans.fieldByName(IdPlan).value()}, ANPCODE).toString());
    };
    sections.afterDelete = [this](DataSet &d) {
        // Only the deletion of the plan's last section makes the plan unused again.
        if (d.isEmpty())
            FusedPlans.drop(
                cldsAnaPlans.lookup(ANPID, {cldsAnaRepartPlans.fieldByName(IdPlan).value()}, ANPCODE).toString());
    };
}

int TAnaRepart_DM::nextId()
{
    // The stored procedure is created on first use and reused for each later id.
    if (!m_incId)
        m_incId = std::make_unique<rz::StoredProc>(m_vazor.globalData().SQLConnection(), QStringLiteral("IM_spIncID"));
    return GetNextID(m_incId.get(), QStringLiteral("IM_AnaParamRepart"));
}

Currency TAnaRepart_DM::planTotalWithoutCurrent() const
{
    const DataSet &d = cldsAnaRepartSections;
    const int percent = d.fieldByName(AnEPourcent).index();
    // recNo counts from 1, so the current row's index is one less. Example: with percentages 40,
    // 30 and 20 and the second row current, the total is 60.
    const int current = d.recNo() - 1;
    Currency total;
    for (int i = 0; i < d.recordCount(); ++i) {
        const QVariant v = d.valueAt(i, percent);
        if (i != current && v.isValid())
            total += v.value<Currency>();
    }
    return total;
}

// ---------------------------------------------------------------- opening and synchronising

void TAnaRepart_DM::SynchroAnaRepartDate(int iIDBien, DateTime aUpBoundDate, DateTime aDateApply)
{
    // The arguments are kept so that Refresh can reopen with the same asset and bounds. Only
    // history rows (Historique 1) dated before aDateApply are read.
    FiIdBien = iIDBien;
    FKVupdUpBoundDate = aUpBoundDate;
    FdDateApply = aDateApply;
    DataSet &dates = cldsAnaRepartDate;
    dates.close();
    dates.setParam(IdBien, iIDBien);
    dates.setParam(Historique, 1);
    dates.setParam(QStringLiteral("DateAppli"), QVariant::fromValue(aDateApply));
    dates.open();
    // The details open after their master, so they start on the first date's plans and sections.
    cldsAnaRepartPlans.open();
    cldsAnaRepartSections.open();
    rebuildUsedPlans();
}

void TAnaRepart_DM::Refresh()
{
    // Pending changes are dropped before the reopen.
    CancelUpdates();
    SynchroAnaRepartDate(FiIdBien, FKVupdUpBoundDate, FdDateApply);
}

void TAnaRepart_DM::SynchroAnaPlan(int iIDPlan)
{
    // Nothing happens while the date's plans are being walked or are driving the plan list, or
    // when the current date is missing or not distributed.
    if (FbInSynchroAnaRepartPlan || m_rebuildingUsedPlans || !cldsAnaRepartDate.isActive() ||
        cldsAnaRepartDate.isEmpty() || !flag(cldsAnaRepartDate.fieldByName(Repartie).value()))
        return;
    // The flag keeps the date's plan hooks from reacting to the moves that the locate and append
    // below cause.
    const QScopedValueRollback<bool> guard(FbInSynchroAnaPlan, true);
    DataSet &plans = cldsAnaRepartPlans;
    if (plans.locate(IdPlan, iIDPlan))
        return;
    plans.append();
    plans.fieldByName(IdPlan).setAsInteger(iIDPlan);
    plans.post();
}

void TAnaRepart_DM::SynchroAnaRepartPlan(int iIDPlan)
{
    if (FbInSynchroAnaPlan || m_rebuildingUsedPlans)
        return;
    const QScopedValueRollback<bool> guard(FbInSynchroAnaRepartPlan, true);
    // Positioning the plan list fires its scroll hook, which the flag set above turns away.
    if (cldsAnaPlans.locate(ANPID, iIDPlan))
        return;
    // The first plan of an empty accounting holds the marker of a date with no section.
    if (iIDPlan == 0 && cldsAnaRepartSections.isEmpty())
        return;
    throw EAnaRepart_DM(QStringLiteral("Le plan référencé par la répartition n'existe pas!"));
}

void TAnaRepart_DM::rebuildUsedPlans()
{
    // The codes are gathered again from scratch. A date with no plan rows leaves the set empty.
    FusedPlans.clear();
    DataSet &plans = cldsAnaRepartPlans;
    if (!plans.isActive() || plans.isEmpty())
        return;
    // The flag lasts to the end, so neither the walk nor the final locate of the plan list starts
    // a synchronisation.
    const QScopedValueRollback<bool> guard(m_rebuildingUsedPlans, true);
    {
        const rz::ControlsDisabler quiet(plans, true);
        for (plans.first(); !plans.eof(); plans.next()) {
            // As a detail, the sections dataset follows each plan row in turn, so it holds that
            // plan's sections here.
            if (!cldsAnaRepartSections.isEmpty())
                FusedPlans.add(cldsAnaPlans.lookup(ANPID, {plans.fieldByName(IdPlan).value()}, ANPCODE).toString());
        }
    }
    // After the walk the date's plans stand on their last row, and the plan list is brought to
    // that plan.
    if (!cldsAnaPlans.isEmpty())
        cldsAnaPlans.locate(ANPID, plans.fieldByName(IdPlan).value());
}

bool TAnaRepart_DM::IsUsedPlan(const QString &sCodePlan) const
{
    return FusedPlans.contains(sCodePlan);
}

void TAnaRepart_DM::AddRepartDate(DateTime date)
{
    DataSet &dates = cldsAnaRepartDate;
    // A pending edit on the dates is finished before the new row is appended.
    dates.checkBrowseMode();
    // The flag is lowered again when this call returns, even on failure.
    const QScopedValueRollback<bool> allowed(FbCanInsertRepartDate, true);
    dates.append();
    try {
        dates.fieldByName(DateEffet).setAsDateTime(date);
        dates.fieldByName(Historique).setAsInteger(1);
        dates.fieldByName(IdBien).setAsInteger(FiIdBien);
        dates.fieldByName(Repartie).setAsInteger(1);
        dates.post();
    } catch (...) {
        // A failing field or post removes the half-built row before the error propagates.
        dates.cancel();
        throw;
    }
}

bool TAnaRepart_DM::HasPendingChanges() const
{
    if (!cldsAnaRepartDate.isActive())
        return false;
    for (const DataSet *d : {&cldsAnaRepartSections, &cldsAnaRepartPlans, &cldsAnaRepartDate}) {
        const rz::DataSetState state = d->state();
        // An edited or inserted row counts only once a field has changed. Otherwise only the
        // cached updates count.
        if ((state == rz::DataSetState::Edit || state == rz::DataSetState::Insert) && d->isModified())
            return true;
    }
    return cldsAnaRepartDate.hasPendingChanges();
}

void TAnaRepart_DM::CancelUpdates()
{
    // Details are cancelled before their masters, and each one drops its current edit before its
    // cached updates.
    for (DataSet *d : {&cldsAnaRepartSections, &cldsAnaRepartPlans, &cldsAnaRepartDate}) {
        if (d->isActive()) {
            d->cancel();
            d->cancelUpdates();
        }
    }
    rebuildUsedPlans();
}

// ---------------------------------------------------------------- saving

bool TAnaRepart_DM::ApplyUpdates()
{
    // Open edits are posted, details first, so they join the cached updates that are saved.
    for (DataSet *d : {&cldsAnaRepartSections, &cldsAnaRepartPlans, &cldsAnaRepartDate}) {
        if (d->isActive())
            d->checkBrowseMode();
    }
    // With nothing cached, the save succeeds without opening a transaction.
    if (!cldsAnaRepartDate.isActive() || !cldsAnaRepartDate.hasPendingChanges())
        return true;
    rz::ModuleSave save(m_vazor.globalData(), FDbxErrors,
                        QStringLiteral("Impossible d'enregistrer l'historique des répartitions."));
    // The write counts as done only when the provider's apply returns zero.
    save.write = [this](rz::ApplyTransaction &transaction) { return transaction.apply(*m_provider, -1) == 0; };
    save.beforeCommit = [this] { postToAccounting(); };
    // Database errors keep their own index, and other exceptions of this framework are filed under
    // 0. Any other exception type escapes this handler.
    save.collectFailure = [this](const std::exception_ptr &failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EZEPHException &e) {
            FDbxErrors.AddError(e.ErrorIndex(), e.message(), e.message());
        } catch (const rz::Exception &e) {
            FDbxErrors.AddError(0, e.message(), e.message());
        }
    };
    return save.run();
}

void TAnaRepart_DM::postToAccounting()
{
    // Without integration with accounting there is nothing to send.
    if (!m_vazor.globalData().KVIntegrated())
        return;
    // The asset's distribution already in accounting is purged, then each entry type is sent again
    // in the folder's order, each result checked by CheckKVUpdateEcr.
    m_vazor.PurgeAnaRepart(FiIdBien);
    // The entries are sent again whatever their state, and a refusal of the
    // accounting undoes the whole save.
    for (TEcrType et : PostingOrder)
        m_vazor.CheckKVUpdateEcr(et, m_vazor.KVUpdateEcr(FiIdBien, et, FKVupdUpBoundDate, true));
}

bool TAnaRepart_DM::dateIsDistributed(const ChangeRecord &change) const
{
    // The date row is looked up by its DateEffet in the dates dataset. An invalid result counts as
    // not distributed.
    const QVariant distributed = cldsAnaRepartDate.lookup(DateEffet, {valueOf(change, DateEffet)}, Repartie);
    return flag(distributed);
}

void TAnaRepart_DM::checkStillThere(const ChangeRecord &change)
{
    rz::Connection &connection = m_vazor.globalData().SQLConnection();
    QStringList failures;
    const QVariant bien = valueOf(change, IdBien);
    if (rz::Query::scalar(connection, QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = ?"), {bien})
            .toLongLong() == 0)
        failures << QStringLiteral("L'immobilisation a été supprimée par un autre utilisateur!");
    const QVariant section = valueOf(change, IdSection);
    if (rz::Query::scalar(connection, QStringLiteral("SELECT COUNT(*) FROM ANASECTIONS WHERE ANSID = ?"), {section})
            .toLongLong() == 0)
        failures << rz::Format(
            QStringLiteral("La section d'identifiant [%d] a été supprimée par un autre utilisateur!"),
            {section.toInt()});
    if (!failures.isEmpty())
        throw EAnaRepart_DM(failures.join(u'\n'));
}

void TAnaRepart_DM::beforeUpdateRecord(ChangeRecord &change, UpdateKind kind, bool &applied)
{
    // Every row is written by its own statement, values bound.
    applied = true;
    rz::Connection &connection = m_vazor.globalData().SQLConnection();
    const DataSet &dataSet = change.dataSet();
    // The date's identity, in the order of the WHERE clauses: asset, date, history flag.
    const QVariantList date{valueOf(change, IdBien), valueOf(change, DateEffet), valueOf(change, Historique)};
    // Example: a date switched to not distributed loses every row and gets a single marker row
    // with no section and no share. A distributed date loses only its marker, and its section rows
    // come from the section changes.
    if (&dataSet == &cldsAnaRepartDate) {
        if (kind == UpdateKind::Delete || !flag(valueOf(change, Repartie))) {
            // A date deleted, or no longer distributed, loses all its rows.
            rz::Query::run(connection, DeleteDate, date);
        } else {
            rz::Query::run(connection, DeleteDate + QStringLiteral(" AND Id_Section IS NULL"), date);
        }
        if (kind != UpdateKind::Delete && !flag(valueOf(change, Repartie)))
            rz::Query::run(connection, InsertRow, {nextId(), date[0], date[2], date[1], QVariant(), QVariant()});
        return;
    }
    // The rows of a date no longer distributed went with its own statement.
    if (kind != UpdateKind::Delete && !dateIsDistributed(change))
        return;
    // Plan rows are not stored themselves: a plan exists only through its sections. Deleting one
    // removes the date's rows whose section belongs to that plan, while inserting or editing one
    // writes nothing.
    if (&dataSet == &cldsAnaRepartPlans) {
        if (kind == UpdateKind::Delete)
            rz::Query::run(connection,
                           DeleteDate + QStringLiteral(" AND Id_Section IN (SELECT ANSID FROM IMVkv_ANASECTIONS "
                                                       "WHERE ANPID = ?)"),
                           date + QVariantList{valueOf(change, IdPlan)});
        return;
    }
    const QVariant id = valueOf(change, IdAnaParamRepart);
    if (kind == UpdateKind::Delete) {
        rz::Query::run(connection, QStringLiteral("DELETE FROM IM_AnaParamRepart WHERE Id_AnaParamRepart = ?"), {id});
        return;
    }
    checkStillThere(change);
    // The share is stored as a fraction, exact to its four decimals.
    const Currency share = valueOf(change, AnEPourcent).value<Currency>() / 100;
    const QVariant section = valueOf(change, IdSection);
    // When an update reaches no row, the row is inserted under the same id.
    if (kind == UpdateKind::Modify &&
        rz::Query::run(connection,
                       QStringLiteral("UPDATE IM_AnaParamRepart SET Id_Section = ?, AnEPourcent = ? "
                                      "WHERE Id_AnaParamRepart = ?"),
                       {section, QVariant::fromValue(share), id}) > 0)
        return;
    rz::Query::run(connection, InsertRow, {id, date[0], date[2], date[1], section, QVariant::fromValue(share)});
}

void TAnaRepart_DM::updateError(rz::UpdateError &error)
{
    // A row another user changed or removed meanwhile is read again afterwards.
    if (error.kind != UpdateKind::Insert && error.error.errorCode() == rz::DataSetError::RecordNotFound) {
        // The row is skipped, not counted as an error, and a refresh is requested instead.
        error.response = rz::ResolverResponse::Ignore;
        FDbxErrors.SetRefreshNeeded(true);
        return;
    }
    FDbxErrors.AddError(error.error.errorCode(), error.error.message(), error.error.message());
}
