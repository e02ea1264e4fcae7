#pragma once

#include "assets/module/VazorAnaDM.h"
#include "framework/ZEPHException.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"

#include <memory>
#include <vector>

class TVazor_DM;

/// Errors of the history of an asset's analytic distributions.
ZEPH_DECLARE_EXCEPTION(EAnaRepart_DM, EZEPHException);

namespace rz {
class Provider;
class QueryRowSource;
class StoredProc;
struct UpdateError;
} // namespace rz

/// The dated history of the analytic distributions of one asset, edited in
/// three nested levels (the dates, the plans of a date, the sections of a
/// plan) and saved together: each changed row by its own statement, then the
/// asset's entries sent to the accounting again, in one transaction.
class TAnaRepart_DM
{
public:
    /// \a vazor is the asset's module: its connection, its years and its
    /// posting to the accounting (not owned, must outlive this one).
    explicit TAnaRepart_DM(TVazor_DM &vazor);
    ~TAnaRepart_DM();
    TAnaRepart_DM(const TAnaRepart_DM &) = delete;
    TAnaRepart_DM &operator=(const TAnaRepart_DM &) = delete;

    /// Opens the historical dates of the asset \a iIDBien before \a aDateApply;
    /// the entries are sent again up to \a aUpBoundDate.
    void SynchroAnaRepartDate(int iIDBien, rz::DateTime aUpBoundDate, rz::DateTime aDateApply);
    /// The plan level of the current date follows the plan \a iIDPlan of the
    /// list: its row is located, or inserted.
    void SynchroAnaPlan(int iIDPlan);
    /// The plan list follows the plan \a iIDPlan of the current date.
    void SynchroAnaRepartPlan(int iIDPlan);
    bool IsUsedPlan(const QString &sCodePlan) const;
    /// Inserts the date row \a date (the only way a date is added).
    void AddRepartDate(rz::DateTime date);
    /// Writes every pending change; false when something failed (Errors()
    /// then says what, nothing is kept and the changes stay pending).
    bool ApplyUpdates();
    bool HasPendingChanges() const;
    /// Every pending change undone.
    void CancelUpdates();
    /// The latest date a new historical distribution may take.
    rz::DateTime MaxDate() const { return FdDateApply; }
    const TZEPHDBXErrors &Errors() const { return FDbxErrors; }
    /// A failed save asked for the dates to be read again.
    bool RefreshNeeded() const { return FDbxErrors.RefreshNeeded(); }
    /// Reads the dates again (pending changes are dropped).
    void Refresh();

    rz::DataSet cldsAnaPlans;          ///< IMVkv_ANAPLANS with WarningNonActif
    rz::DataSet cldsAnaSections;       ///< IMVkv_ANASECTIONS
    rz::DataSet cldsAnaRepartDate;     ///< the historical dates
    rz::DataSet cldsAnaRepartPlans;    ///< the plans of the current date
    rz::DataSet cldsAnaRepartSections; ///< the sections of the current plan

private:
    rz::QueryRowSource &declareQuery(rz::DataSet &dataSet, const char *objectName, const QString &sql);
    void installHooks();
    void rebuildUsedPlans();
    rz::Currency planTotalWithoutCurrent() const;
    int nextId();
    bool dateIsDistributed(const rz::ChangeRecord &change) const;
    void checkStillThere(const rz::ChangeRecord &change);
    void beforeUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind, bool &applied);
    void updateError(rz::UpdateError &error);
    void postToAccounting();

    TVazor_DM &m_vazor;
    std::vector<std::unique_ptr<rz::QueryRowSource>> m_queries;
    std::unique_ptr<rz::Provider> m_provider;
    std::unique_ptr<rz::StoredProc> m_incId;
    rz::UsedPlans FusedPlans;
    int FiIdBien = 0;
    rz::DateTime FKVupdUpBoundDate;
    rz::DateTime FdDateApply;
    bool FbCanInsertRepartDate = false;
    bool FbInSynchroAnaPlan = false;
    bool FbInSynchroAnaRepartPlan = false;
    bool m_rebuildingUsedPlans = false;
    rz::Currency FdBufferTotPct;
    TZEPHDBXErrors FDbxErrors;
};
