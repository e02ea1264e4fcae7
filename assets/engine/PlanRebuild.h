#pragma once

#include "assets/engine/AppConsts.h"
#include "assets/engine/DerogatoryBalance.h"
#include "assets/engine/DisposalGain.h"
#include "assets/engine/PlanEngine.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <optional>
#include <span>
#include <vector>

class TDotsObject;

namespace rz {

class AnnuityRows;

/// One plan type to rebuild: its rule and formulas, and the date from which
/// its annuities are recomputed (0 for the whole plan).
struct PlanToBuild
{
    TDotType DotType = dtComptable;
    PlanRule Rule;
    PlanFormulas *Formulas = nullptr; ///< not owned
    DateTime BaseDate;
};

/// What a rebuild changed beyond the annuity rows, for the asset module to
/// write on the asset row and act upon.
struct PlanRebuildResult
{
    /// Total of the closed annuities of each rebuilt plan, with what the
    /// closed years carry outside them (ExClosComputedDotCpt, ExClosComputedDotFisc).
    std::optional<Currency> ExClosComputedDotCpt;
    std::optional<Currency> ExClosComputedDotFisc;
    /// The disposal gain, recomputed with the accounting plan (absent when that plan was not rebuilt).
    std::optional<DisposalGain> Gain;
    /// The start from which the derogatory amounts were recomputed.
    DateTime CalcSince;
    /// Id_Annuité of the empty rows at both ends of the plans, to delete.
    std::vector<int> EmptyAnnuities;
    /// A recomputed derogatory amount differs from the stored one: the
    /// depreciation entries must be rebuilt.
    bool DotationEntriesToRebuild = false;
};

/// Rebuilds the plans of one asset over its annuity rows: computes each asked
/// plan with the engine and writes its annuities back, keeps the closed
/// totals and the disposal gain, finds the empty rows at both ends and
/// recomputes the derogatory depreciation. The asset module plugs its
/// annuity dataset in behind AnnuityRows and writes the result on the asset.
class PlanRebuild
{
public:
    /// \a engine must outlive the rebuild (not owned).
    explicit PlanRebuild(const PlanEngine &engine) : m_engine(engine) {}

    /// Rebuilds \a plans (the accounting plan before the tax plan) into \a rows.
    /// \a disposal gives the disposal gain the facts of the asset row; the
    /// disposal type and date, the sums of the revaluations and provisions are
    /// taken from \a asset, and CumsDot from the accounting plan just computed. \a dots is the module's plan object,
    /// cleared by each computation. A failing computation leaves \a rows as
    /// they were before that plan and propagates.
    PlanRebuildResult BuildPlans(AnnuityRows &rows, TDotsObject &dots, const PlanAsset &asset,
                                 const DisposalFacts &disposal, std::span<const PlanToBuild> plans, bool bRetrospective,
                                 bool bInvalideForcedDot) const;

    /// Id_Annuité of the rows carrying no part of either plan, taken from the
    /// start and from the end of \a rows (date order); empty rows between two
    /// annuities stay.
    static std::vector<int> emptyAnnuitiesAtEnds(const AnnuityRows &rows);

    /// Recomputes the derogatory depreciation (DerogatoryBalance) of the rows
    /// ending on or after \a since: AmortDérogatoire, the year's movement of
    /// the provision out of DotationFiscale - DotationComptable, and
    /// SoldeAmortDérogatoire, the provision at the end of the year, never
    /// below zero. The running difference carries on from the rows before
    /// \a since, which are left as they are (the stored balance of the last of
    /// them, the add-backs their own difference leaves), starting from
    /// \a openingBalance (what the closed years carried outside the annuities
    /// left between the two plans). Rows whose id is in \a skipped are left
    /// out. Returns true when a recomputed annual amount differs from the
    /// stored one (a null amount counts as 0).
    static bool recomputeDerogatory(AnnuityRows &rows, DateTime since, const std::vector<int> &skipped = {},
                                    Currency openingBalance = {});
    /// The derogatory provision as the rows ending before \a since leave it
    /// (the stored balance of the last of them, the add-backs their running
    /// difference from \a openingBalance leaves), rows whose id is in
    /// \a skipped left out.
    static DerogatoryBalance derogatoryBefore(const AnnuityRows &rows, DateTime since, Currency openingBalance = {},
                                              const std::vector<int> &skipped = {});

private:
    const PlanEngine &m_engine;
};

} // namespace rz
