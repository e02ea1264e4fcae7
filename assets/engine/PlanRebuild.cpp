/*
 * Rebuilds an asset's depreciation plans over its annuity rows, then recomputes the derogatory
 * depreciation, which is the running gap between the tax charge and the accounting charge.
 * BuildPlans runs each requested plan through the engine and writes its annuities back into the
 * rows. It records the closed totals, the start of the recomputation and, for the accounting plan,
 * the disposal gain. It then gathers the empty rows at both ends and passes them to
 * recomputeDerogatory, which resumes the balance where derogatoryBefore finds the untouched
 * earlier rows leave it.
 */
#include "assets/engine/PlanRebuild.h"

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/DerogatoryBalance.h"
#include "assets/engine/DotsObject.h"

#include <algorithm>

namespace rz {

namespace {

bool isEmpty(const AnnuityRow &row)
{
    return !row.plan(dtComptable).hasPart() && !row.plan(dtFiscale).hasPart();
}

// A null amount counts as zero, so a row missing one plan's charge still gives a difference.
Currency valueOf(const std::optional<Currency> &v)
{
    return v.value_or(Currency());
}

/// The tax charge's excess over the accounting charge in the row's period.
Currency yearDifference(const AnnuityRow &row)
{
    return valueOf(row.plan(dtFiscale).Dotation) - valueOf(row.plan(dtComptable).Dotation);
}

} // namespace

// The first loop stops at the first row that carries a part. The second walks back from the end
// but never below that point, so when every row is empty each id is collected once. Example: rows
// empty, A, empty, B, empty give the ids of rows 0 and 4, and row 2 stays.
std::vector<int> PlanRebuild::emptyAnnuitiesAtEnds(const AnnuityRows &rows)
{
    const int count = rows.rowCount();
    std::vector<int> ids;
    int first = 0;
    while (first < count && isEmpty(rows.row(first)))
        ids.push_back(rows.row(first++).Id_Annuite);
    for (int last = count - 1; last >= first && isEmpty(rows.row(last)); --last)
        ids.push_back(rows.row(last).Id_Annuite);
    return ids;
}

DerogatoryBalance PlanRebuild::derogatoryBefore(const AnnuityRows &rows, DateTime since, Currency openingBalance,
                                                const std::vector<int> &skipped)
{
    since = since.datePart();
    DerogatoryBalance running(openingBalance);
    Currency difference = openingBalance;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const AnnuityRow row = rows.row(i);
        // Only date parts are compared, so a row ending on the day of since belongs to the
        // recomputed rows, not to these.
        if (!(row.FinEx.datePart() < since) ||
            std::find(skipped.begin(), skipped.end(), row.Id_Annuite) != skipped.end())
            continue;
        // Kept as it is: its stored balance is where the later rows start from.
        difference += yearDifference(row);
        // Each qualifying row replaces the running balance, so the last one in row order decides
        // the result. When no row qualifies, the opening balance comes back as it was given.
        running = DerogatoryBalance::resumedAt(valueOf(row.SoldeAmortDerogatoire), difference);
    }
    return running;
}

bool PlanRebuild::recomputeDerogatory(AnnuityRows &rows, DateTime since, const std::vector<int> &skipped,
                                      Currency openingBalance)
{
    since = since.datePart();
    bool differs = false;
    DerogatoryBalance running = derogatoryBefore(rows, since, openingBalance, skipped);
    for (int i = 0; i < rows.rowCount(); ++i) {
        AnnuityRow row = rows.row(i);
        if (row.FinEx.datePart() < since || std::find(skipped.begin(), skipped.end(), row.Id_Annuite) != skipped.end())
            continue;
        // add moves the running provision by the year's difference and returns the year's amount.
        // differs compares it with a null stored amount read as 0.
        const Currency amount = running.add(yearDifference(row));
        if (amount != valueOf(row.AmortDerogatoire))
            differs = true;
        const Currency balance = running.balance();
        // This test compares the stored optionals, so a null stored amount or balance is still
        // written even when the new value is zero.
        if (row.AmortDerogatoire == amount && row.SoldeAmortDerogatoire == balance)
            continue;
        row.AmortDerogatoire = amount;
        row.SoldeAmortDerogatoire = balance;
        rows.post(i, row);
    }
    return differs;
}

PlanRebuildResult PlanRebuild::BuildPlans(AnnuityRows &rows, TDotsObject &dots, const PlanAsset &asset,
                                          const DisposalFacts &disposal, std::span<const PlanToBuild> plans,
                                          bool bRetrospective, bool bInvalideForcedDot) const
{
    PlanRebuildResult result;
    std::vector<const PlanToBuild *> ordered;
    for (const PlanToBuild &p : plans)
        ordered.push_back(&p);
    // A stable sort by DotType keeps the caller's order among plans of the same type.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PlanToBuild *a, const PlanToBuild *b) { return a->DotType < b->DotType; });

    bool accountingBuilt = false;
    for (const PlanToBuild *p : ordered) {
        // Each plan is computed into dots and written back into rows before the next plan is
        // computed.
        m_engine.ComputePlan(dots, asset, p->Rule, *p->Formulas, rows,
                             PlanRequest{p->DotType, bRetrospective, p->BaseDate, bInvalideForcedDot});
        dots.UpdateDataSet(rows, p->DotType, false);
        if (p->DotType == dtComptable) {
            accountingBuilt = true;
            result.CalcSince = dots.CalcSince();
            result.ExClosComputedDotCpt = dots.CumsClosedDot();
            DisposalFacts facts = disposal;
            facts.Id_TypeCession = asset.Id_TypeCession;
            facts.DateCession = asset.DateCession;
            facts.SumRevaluations = asset.SumRevaluations();
            facts.SumProvisions = asset.SumProvisions();
            facts.CumsDot = dots.CumsDot();
            result.Gain = DisposalGain::compute(facts);
        } else {
            // Rebuilt alone, the tax plan recomputes the derogatory amounts of every row.
            result.CalcSince = accountingBuilt ? std::min(result.CalcSince, dots.CalcSince()) : DateTime();
            result.ExClosComputedDotFisc = dots.CumsClosedDot();
        }
    }
    // With no plan nothing was written, so the rows are not examined and the result keeps its
    // defaults.
    if (ordered.empty())
        return result;

    result.EmptyAnnuities = emptyAnnuitiesAtEnds(rows);
    // The opening balance is the tax plan's closed carry minus the accounting plan's. The empty
    // end rows are left out of the recomputation.
    const Currency carried = m_engine.carriedClosedDepreciation(asset, dtFiscale, rows) -
                             m_engine.carriedClosedDepreciation(asset, dtComptable, rows);
    result.DotationEntriesToRebuild = recomputeDerogatory(rows, result.CalcSince, result.EmptyAnnuities, carried);
    return result;
}

} // namespace rz
