#pragma once

#include "assets/engine/AppConsts.h"
#include "platform/core/DateTime.h"

class TDotsObject;
class TDotObject;

namespace rz {

class AnnuityRows;
class PlanEngine;
class PlanFormulas;
struct PlanAsset;
struct PlanRule;

/// The stored plan of an asset cut at a pair of dates, for the reports and the
/// interim depreciation: the annuities holding either bound are split in two,
/// each piece recomputed with the rule's formulas, and the parts of the
/// annuities lying within the bounds are summed. Nothing is written back: the
/// result lives in the plan object until its next computation.
class PartialPlan
{
public:
    /// \a engine must outlive this object (not owned).
    explicit PartialPlan(const PlanEngine &engine) : m_engine(engine) {}

    /// Loads the stored plan of \a dotType from \a rows into \a dots and cuts it
    /// at \a dSince and \a dUntil (days; a time of day is ignored). Afterwards
    /// CalcSince and CalcUntil of \a dots hold the bounds used, and its stored
    /// partial cumulations the parts summed over the annuities within them.
    void BuildPartialPlan(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule, PlanFormulas &formulas,
                          const AnnuityRows &rows, TDotType dotType, DateTime dSince, DateTime dUntil) const;

private:
    /// Cuts the current annuity after the day \a x; its second piece is current afterwards.
    void SplitPeriod(TDotsObject &dots, const PlanAsset &asset, PlanFormulas &formulas, DateTime x) const;
    void shareForcedParts(TDotObject &first, TDotObject &second) const;

    const PlanEngine &m_engine;
};

} // namespace rz
