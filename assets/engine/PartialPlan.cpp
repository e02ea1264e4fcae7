/*
 * Cuts a stored depreciation plan at two days for the reports and the interim depreciation.
 * BuildPartialPlan loads the plan's parameters, opening and stored annuities through the
 * PlanEngine, then walks the annuities, recording the bounds reached and calling SplitPeriod on
 * each annuity that holds either bound. SplitPeriod inserts a first piece ahead of the current
 * annuity, recomputes both pieces with the engine's computeParts, and for a forced annuity lets
 * shareForcedParts divide the entered amounts. The Parts table lets every loop treat the four
 * parts alike through member pointers.
 */
#include "assets/engine/PartialPlan.h"

#include "assets/engine/DotsObject.h"
#include "assets/engine/PlanEngine.h"
#include "framework/ZEPHUtils.h"

#include <algorithm>

namespace rz {

namespace {

/// The getter and setter of one part, computed and forced.
struct PartAccess
{
    Currency (TDotObject::*computed)() const;
    void (TDotObject::*setComputed)(Currency);
    Currency (TDotObject::*forced)() const;
    void (TDotObject::*setForced)(Currency);
};

// The order VO, VR, Reval, Prov matches storedParts in SplitPeriod, which is walked in step with
// this table.
constexpr PartAccess Parts[] = {
    {&TDotObject::DotVO, &TDotObject::SetDotVO, &TDotObject::DotVOSM, &TDotObject::SetDotVOSM},
    {&TDotObject::DotVR, &TDotObject::SetDotVR, &TDotObject::DotVRSM, &TDotObject::SetDotVRSM},
    {&TDotObject::DotReval, &TDotObject::SetDotReval, &TDotObject::DotRevalSM, &TDotObject::SetDotRevalSM},
    {&TDotObject::DotProv, &TDotObject::SetDotProv, &TDotObject::DotProvSM, &TDotObject::SetDotProvSM},
};

} // namespace

void PartialPlan::BuildPartialPlan(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule,
                                   PlanFormulas &formulas, const AnnuityRows &rows, TDotType dotType, DateTime dSince,
                                   DateTime dUntil) const
{
    // Annuity dates are compared as days, so the bounds drop their time of day before any
    // comparison.
    dSince = dSince.datePart();
    dUntil = dUntil.datePart();
    // LoadPlanParams clears dots, so the opening and the loaded rows must come after it.
    m_engine.LoadPlanParams(dots, asset, rule, formulas);
    dots.SetOpening(m_engine.closedYearsOpening(dots, asset, dotType, rows));
    dots.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, dotType);
    // VO is evaluated against the first annuity; without a VO formula it stays zero.
    dots.SetVO(dots.DOTVOAmortie()
                   ? m_engine.evaluateRounded(formulas, RuleFormula::VO,
                                              PlanFormulaContext{m_engine, asset, dots, dots.getDotObject(0)})
                   : Currency());

    bool splitBefore = false;
    // After a split the current annuity is the second piece, so Next moves past both pieces and no
    // piece is visited twice.
    for (dots.First(); TDotObject *a = dots.CurDot(); dots.Next()) {
        // A bound falling between two annuities (a year missing from the
        // folder) leaves out the annuities beyond it.
        if (dots.CalcSince().isNull())
            dots.SetCalcSince(std::max(a->debutPer(), dSince));
        // The loop stops raising CalcUntil once it has reached dUntil, so it ends at the end of
        // the last annuity starting on or before dUntil, unless a bound set below replaces it.
        if (dots.CalcUntil() < dUntil && a->debutPer() <= dUntil)
            dots.SetCalcUntil(a->finPer());

        bool splitHere = false;
        // Example: for an annuity from 1 Jan to 31 Dec and dSince 1 Apr, the cut falls after 31
        // Mar, and the piece from 1 Apr to 31 Dec becomes current.
        if (a->debutPer() < dSince && dSince <= a->finPer()) {
            SplitPeriod(dots, asset, formulas, dSince - 1);
            dots.SetCalcSince(dSince);
            splitHere = true;
        } else if (dSince == a->debutPer()) {
            dots.SetCalcSince(dSince);
        }
        // Read again because SplitPeriod made the second piece current.
        TDotObject *current = dots.CurDot();
        // The test is strict, so an annuity ending exactly on dUntil is not split. An annuity
        // holding both bounds is cut twice: with bounds 1 Apr and 30 Sep, Jan–Dec becomes Jan–Mar,
        // Apr–Sep and Oct–Dec.
        if (current->debutPer() <= dUntil && dUntil < current->finPer()) {
            SplitPeriod(dots, asset, formulas, dUntil);
            dots.SetCalcUntil(dUntil);
            splitHere = true;
        } else if (dUntil == current->finPer()) {
            dots.SetCalcUntil(dUntil);
        }
        current = dots.CurDot();
        // Split pieces set their cumulations inside SplitPeriod; only the unsplit annuities after
        // a split are brought up to date here.
        if (splitBefore && !splitHere) {
            // Its carry-forward follows the pieces of the earlier annuities.
            current->InitCumulsFromPrevious();
            current->UpdateDureeCumul();
        }
        splitBefore = splitBefore || splitHere;
    }
    dots.StorePartialCums();
}

void PartialPlan::SplitPeriod(TDotsObject &dots, const PlanAsset &asset, PlanFormulas &formulas, DateTime x) const
{
    TDotObject *q = dots.CurDot();
    const bool forced = q->Forced();
    const bool isLast = q == dots.LastDot();
    const double duree = q->Duree();
    // Captured before any change, as the last annuity's pieces must share these stored amounts.
    const Currency storedParts[] = {q->DotVO(), q->DotVR(), q->DotReval(), q->DotProv()};
    const DateTime start = q->debutPer();

    // The new object becomes the current annuity ahead of q and is the first piece; dots.Next
    // below returns to q.
    TDotObject *n = dots.InsertDotObject();
    n->SetdebutPer(start);
    n->SetfinPer(x);
    n->SetIDEx(q->IDEx());
    // The piece cannot count more months than the annuity (a life ending
    // within it) nor fewer than none (a reference date after the piece).
    n->SetDuree(std::clamp(TDotsObject::CalcDurCur(start, dots.DateRef(), x, dots.NBJ(), dots.Proratis()), 0.0,
                           std::max(duree, 0.0)));
    // Only a piece at the very start of the plan takes the opening book value.
    if (dots.CurDotIndex() == 0)
        n->SetVNC(dots.OpeningVNC());
    n->SetVR(q->VR());
    // Only the amounts dated within the first piece's days, from start to x, count.
    n->SetReeval(dots.DOTREVALAmortie() ? asset.SumRevaluationsInPeriod(x, start) : Currency());
    n->SetProvision(dots.DOTPROVAmortie() ? asset.SumProvisionsInPeriod(x, start) : Currency());
    n->SetAnClos(q->AnClos());
    // Computed unforced so the formulas give the piece its own parts; the entered amounts are
    // restored just after.
    n->SetForced(false);
    m_engine.computeParts(dots, *n, asset, formulas);
    n->TruncDotObjectToVNC();
    // The first piece holds a copy of the whole entered amounts until shareForcedParts divides
    // them.
    if (forced)
        for (const PartAccess &p : Parts)
            (n->*p.setForced)((q->*p.forced)());

    dots.Next(); // the second piece
    q->SetdebutPer(x + 1);
    q->SetReeval(dots.DOTREVALAmortie() ? asset.SumRevaluationsInPeriod(q->finPer(), x + 1) : Currency());
    q->SetProvision(dots.DOTPROVAmortie() ? asset.SumProvisionsInPeriod(q->finPer(), x + 1) : Currency());
    q->SetForced(false);
    // q now follows the first piece, so its carry-forward starts from it.
    q->InitCumulsFromPrevious();
    // The second piece counts what remains of the annuity's months: 12 months with a first piece
    // of 3 leave 9.
    q->SetDuree(static_cast<double>(fnArrondi(static_cast<long double>(duree) - n->Duree(), 4)));

    if (isLast && !forced) {
        // The pieces share the stored annuity exactly: the plan's total is
        // unchanged, also when the plan stopped before the end of the life.
        const Currency *stored = storedParts;
        // Example: a stored DotVO of 1200 with 300 computed for the first piece leaves 900 to the
        // second.
        for (const PartAccess &p : Parts)
            (q->*p.setComputed)(*stored++ - (n->*p.computed)());
    } else if (isLast) {
        // A forced last annuity's second piece takes, per part, what remains of its base after the
        // earlier annuities.
        q->SetDotVO(dots.VO() - q->DotVOAnt());
        q->SetDotVR(q->VR() - q->DotVRAnt());
        q->SetDotReval(q->ReevalAnt() + q->Reeval() - q->DotRevalAnt());
        q->SetDotProv(q->ProvisionAnt() + q->Provision() - q->DotProvAnt());
    } else {
        // Not the last annuity: the second piece is computed by the formulas like any annuity.
        m_engine.computeParts(dots, *q, asset, formulas);
        q->TruncDotObjectToVNC();
    }

    if (forced)
        shareForcedParts(*n, *q);
}

// Example: 1000 entered with computed parts 300 and 900 gives 250 and 750; with both computed at 0
// and months 3 and 9, also 250 and 750. With no months at all the first piece gets 0.
void PartialPlan::shareForcedParts(TDotObject &first, TDotObject &second) const
{
    // Each entered part is shared in proportion of the computed parts of the
    // pieces, or of their months when both computed parts are 0.
    const long double months = static_cast<long double>(first.Duree()) + second.Duree();
    for (const PartAccess &p : Parts) {
        const Currency entered = (first.*p.forced)();
        const Currency sum = (second.*p.computed)() + (first.*p.computed)();
        long double share = 0;
        if (!sum.isZero())
            share = entered.toLongDouble() * (first.*p.computed)().toLongDouble() / sum.toLongDouble();
        else if (months != 0)
            share = entered.toLongDouble() * first.Duree() / months;
        // The second piece takes the entered amount less the rounded share, so the two still add
        // up to what was entered.
        const Currency rounded = Currency::fromLongDouble(fnArrondi(share, m_engine.decimals()));
        (first.*p.setForced)(rounded);
        (second.*p.setForced)((second.*p.forced)() - rounded);
    }
    // Each piece's edited total is set to its own total, now made of the shared forced parts.
    first.SetForced(true);
    first.SetEditDot(first.Dot());
    second.SetForced(true);
    second.SetEditDot(second.Dot());
    // The first piece's amounts changed, so the second's carry-forward is taken again.
    second.InitCumulsFromPrevious();
}

} // namespace rz
