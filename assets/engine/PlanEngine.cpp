/*
 * Computes an asset's depreciation plan for one plan type over the folder's financial years.
 * ComputePlan loads the parameters and the stored annuities, and when closed years are kept it
 * takes an opening from closedYearsOpening. It drops annuities ending before the reference date
 * and finds the first period with findFirstPeriod and periodHolding. Then it walks period by
 * period, filling each annuity with computeParts, until the life's months are used or a disposal
 * stops the plan. The last annuity gets what remains, and the stored annuities beyond it are
 * deleted. The engine keeps only the years and decimals, so one instance serves each asset.
 */
#include "assets/engine/PlanEngine.h"

#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "framework/ZEPHUtils.h"

#include <QtCore/QVarLengthArray>
#include <algorithm>
#include <optional>

namespace rz {

namespace {

// The end date comes first in the arguments, and both dates are included.
Currency sumInPeriod(const std::vector<DatedAmount> &amounts, DateTime end, DateTime start)
{
    // A time of day on the period's last day still falls within the period.
    start = start.datePart();
    // Example: an amount dated 31 Dec at 15:00 counts in a period ending on 31 Dec.
    end = end.datePart();
    Currency sum;
    for (const DatedAmount &a : amounts)
        if (const DateTime day = a.Date.datePart(); start <= day && day <= end)
            sum += a.Montant;
    return sum;
}

double roundMonths(long double months)
{
    return static_cast<double>(fnArrondi(months, 4));
}

} // namespace

Currency PlanAsset::SumRevaluationsInPeriod(DateTime end, DateTime start) const
{
    return sumInPeriod(Revaluations, end, start);
}

Currency PlanAsset::SumProvisionsInPeriod(DateTime end, DateTime start) const
{
    return sumInPeriod(Provisions, end, start);
}

// Every revaluation counts, whatever its date.
Currency PlanAsset::SumRevaluations() const
{
    Currency sum;
    for (const DatedAmount &a : Revaluations)
        sum += a.Montant;
    return sum;
}

Currency PlanAsset::SumProvisions() const
{
    Currency sum;
    for (const DatedAmount &a : Provisions)
        sum += a.Montant;
    return sum;
}

DateTime PlanRule::referenceDate(int idDateRef, DateTime dateAcquisition, DateTime dateMiseEnService)
{
    if (idDateRef == 601)
        return dateAcquisition;
    if (idDateRef == 602)
        return dateMiseEnService;
    throw EVazor_DM(QStringLiteral("La date de référence n'est pas précisée au niveau de la règle de calcul"));
}

// The life for the plan type, in whole months, becomes a double.
PlanRule PlanRule::of(const PlanAsset &asset, TDotType type, int idDateRef, bool proratis)
{
    return PlanRule{double(asset.DureeVie(type)),
                    referenceDate(idDateRef, asset.DateAcquisition, asset.DateMiseEnService), proratis};
}

PlanEngine::PlanEngine(const FinancialYears &years, int decimals) : m_years(years), m_decimals(decimals) {}

void PlanEngine::LoadPlanParams(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule,
                                const PlanFormulas &formulas) const
{
    // Cleared first so nothing from an earlier asset or plan remains in dots.
    dots.Clear();
    // A part is depreciated only when the rule has its formula; computeParts otherwise reverses
    // it.
    dots.SetDOTVOAmortie(formulas.hasFormula(RuleFormula::DotVO));
    dots.SetDOTVRAmortie(formulas.hasFormula(RuleFormula::DotVR));
    dots.SetDOTREVALAmortie(formulas.hasFormula(RuleFormula::DotReval));
    dots.SetDOTPROVAmortie(formulas.hasFormula(RuleFormula::DotProv));
    // The walk compares days: a time of day on a year's last day must not move
    // the reference or the disposal into the next period.
    dots.SetDateRef(rule.DateRef.datePart());
    dots.SetNBJ(asset.Id_TypeAnnee == 202 ? 365 : 360);
    dots.SetIDPlafond(asset.Id_Plafond);
    dots.SetLongevity(rule.Longevity);
    // Any positive disposal type marks the asset as disposed of.
    dots.SetCede(asset.Id_TypeCession > 0);
    dots.SetDateCession(asset.DateCession.datePart());
    dots.SetProratis(rule.Proratis);
}

namespace {

/// The first row of \a rows carrying a part of plan \a type, if any.
std::optional<AnnuityRow> firstAnnuity(TDotType type, const AnnuityRows &rows)
{
    // Rows are scanned in order, and the first one whose plan has a part is returned by copy.
    for (int i = 0; i < rows.rowCount(); ++i)
        if (AnnuityRow row = rows.row(i); row.plan(type).hasPart())
            return row;
    return std::nullopt;
}

} // namespace

Currency PlanEngine::carriedClosedDepreciation(const PlanAsset &asset, TDotType type, const AnnuityRows &rows) const
{
    const std::optional<AnnuityRow> first = firstAnnuity(type, rows);
    // A null row pointer tells the free function that no row carries an annuity of this plan.
    return rz::carriedClosedDepreciation(type, asset.DateAcquisition, m_years.FirstNotClosedEx(),
                                         asset.ExClosStockDot(type), asset.Base(type), first ? &*first : nullptr);
}

PlanOpening PlanEngine::closedYearsOpening(const TDotsObject &dots, const PlanAsset &asset, TDotType type,
                                           const AnnuityRows &rows) const
{
    // Nothing carried gives the default opening, and no months are counted.
    const Currency carried = carriedClosedDepreciation(asset, type, rows);
    if (carried.isZero())
        return PlanOpening();
    // The months a plan computed from the reference date would have counted
    // in the closed years before its first annuity, period by period.
    DateTime before = m_years.FirstNotClosedEx();
    if (const std::optional<AnnuityRow> first = firstAnnuity(type, rows))
        before = std::min(before, first->DebutEx.datePart());
    const DateTime dateRef = dots.DateRef();
    long double months = 0;
    // The scan stops at the first year ending on or after that limit.
    for (int i = 0; i < m_years.count() && m_years.at(i).Fin < before; ++i) {
        const FinancialYear &y = m_years.at(i);
        // Years ending before the reference date add no months.
        if (!(y.Fin < dateRef))
            months += TDotsObject::CalcDurCur(y.Debut, dateRef, y.Fin, dots.NBJ(), dots.Proratis());
    }
    // The months are capped at the life: 72 counted months with a life of 60 give 60.
    return PlanOpening{carried, std::min(roundMonths(months), dots.Longevity())};
}

Currency PlanEngine::evaluateRounded(PlanFormulas &formulas, RuleFormula kind, const PlanFormulaContext &context) const
{
    return formulas.evaluate(kind, context).rounded(m_decimals);
}

// dSince is read and written: it moves past the closed years that a non-retrospective computation
// skips.
PlanPeriod PlanEngine::periodHolding(DateTime &dSince, bool bRetrospective) const
{
    const int count = m_years.count();
    for (int i = 0; i < count; ++i) {
        const FinancialYear &y = m_years.at(i);
        // This also throws when dSince falls in a gap between two years, because the earlier years
        // were skipped.
        if (y.Debut > dSince)
            throw EVazor_DM(QStringLiteral("La date est antérieure au premier exercice"));
        if (dSince > y.Fin)
            continue;
        if (y.Clos && !bRetrospective) {
            // A closed year is kept as it stands: the plan resumes after it.
            dSince = y.Fin + 1;
            continue;
        }
        return m_years.yearPeriod(i);
    }
    // After the last defined year, periods are extended with nextPeriod until one ends on or after
    // dSince.
    PlanPeriod p = m_years.yearPeriod(count - 1);
    do
        p = m_years.nextPeriod(p);
    while (p.Fin < dSince);
    return p;
}

PlanPeriod PlanEngine::findFirstPeriod(TDotsObject &dots, DateTime &dSince, bool bRetrospective) const
{
    // Each retry tests dSince against the earlier tries before searching, so the loop ends either
    // on a period or with the error.
    m_years.checkDefined();
    // Each search depends only on its start date, so a start date seen twice
    // would repeat forever: that happens when stored annuity dates no longer
    // match the financial years.
    QVarLengthArray<DateTime, 8> tried;
    for (;;) {
        if (std::find(tried.begin(), tried.end(), dSince) != tried.end())
            throw EVazor_DM(QStringLiteral("Le plan d'amortissement ne peut pas être calculé : les dates des annuités "
                                           "enregistrées ne correspondent plus aux exercices"));
        tried.push_back(dSince);

        const PlanPeriod period = periodHolding(dSince, bRetrospective);
        // With no stored annuity at dSince, a new one is inserted and becomes the current annuity
        // to fill.
        if (!dots.LocateDot(dSince)) {
            dots.InsertDotObject();
            return period;
        }
        const TDotObject *previous = dots.getDotObject(dots.CurDotIndex() - 1);
        // A stored annuity ending the day before the found period means the plan has no gap there.
        if (!previous || previous->finPer() == period.Debut - 1)
            return period;
        // Recompute from the previous annuity so that no gap remains.
        dSince = previous->debutPer();
    }
}

// The context points at dot, and the formulas read its dates, months and cumulations.
void PlanEngine::computeParts(TDotsObject &dots, TDotObject &dot, const PlanAsset &asset, PlanFormulas &formulas) const
{
    const PlanFormulaContext context{*this, asset, dots, &dot};
    // A part without formula reverses what the earlier annuities depreciated on it.
    dot.SetDotVO(dots.DOTVOAmortie() ? evaluateRounded(formulas, RuleFormula::DotVO, context) : -dot.DotVOAnt());
    dot.SetDotVR(dots.DOTVRAmortie() ? evaluateRounded(formulas, RuleFormula::DotVR, context) : -dot.DotVRAnt());
    dot.SetDotReval(dots.DOTREVALAmortie() ? evaluateRounded(formulas, RuleFormula::DotReval, context)
                                           : -dot.DotRevalAnt());
    dot.SetDotProv(dots.DOTPROVAmortie() ? evaluateRounded(formulas, RuleFormula::DotProv, context)
                                         : -dot.DotProvAnt());
}

void PlanEngine::spreadForcedAmount(TDotObject &dot) const
{
    const Currency edit = dot.EditDot();
    // The total is signed: VO and revaluation add, while VR and provision subtract.
    const Currency t = dot.DotVO() - dot.DotVR() + dot.DotReval() - dot.DotProv();
    const Currency s = dot.DotVOSM() - dot.DotVRSM() + dot.DotRevalSM() - dot.DotProvSM();
    // The ratio is taken in extended precision before the rounding.
    const auto share = [this, edit](Currency part, Currency total) {
        return Currency::fromLongDouble(
            fnArrondi(edit.toLongDouble() / total.toLongDouble() * part.toLongDouble(), m_decimals));
    };
    // Example: edit 900 with computed DotVO 1000 and DotReval 200 gives t 1200, so DotVOSM is 750
    // and DotRevalSM 150.
    if (!t.isZero()) {
        dot.SetDotVOSM(share(dot.DotVO(), t));
        dot.SetDotVRSM(share(dot.DotVR(), t));
        dot.SetDotRevalSM(share(dot.DotReval(), t));
        dot.SetDotProvSM(share(dot.DotProv(), t));
        dot.ApplyRoundedSpaceOnSMDot();
    } else if (!s.isZero() && s != edit) {
        dot.SetDotVOSM(share(dot.DotVOSM(), s));
        dot.SetDotVRSM(share(dot.DotVRSM(), s));
        dot.SetDotRevalSM(share(dot.DotRevalSM(), s));
        dot.SetDotProvSM(share(dot.DotProvSM(), s));
        dot.ApplyRoundedSpaceOnSMDot();
    } else {
        // Without any total to follow, the whole edited amount goes to the VO part.
        dot.SetDotVOSM(edit);
        dot.SetDotVRSM(Currency());
        dot.SetDotRevalSM(Currency());
        dot.SetDotProvSM(Currency());
    }
}

void PlanEngine::ComputePlan(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule, PlanFormulas &formulas,
                             const AnnuityRows &rows, const PlanRequest &request) const
{
    // Started before anything else is evaluated for this plan.
    formulas.beginComputation();
    LoadPlanParams(dots, asset, rule, formulas);
    dots.SetRetrospective(request.Retrospective);
    // Without a retrospective computation the open years continue from what
    // the closed years depreciated, in the annuities or carried by the asset.
    if (!request.Retrospective)
        dots.SetOpening(closedYearsOpening(dots, asset, request.DotType, rows));
    dots.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, request.DotType);
    // Stored right after loading, before any annuity is recomputed.
    dots.StoreCums();

    // A plan that ends within the closed years has nothing left to compute.
    if (const TDotObject *last = dots.LastDot(); last && last->AnClos() && !request.Retrospective)
        return;
    const bool anyPart = dots.DOTVOAmortie() || dots.DOTVRAmortie() || dots.DOTREVALAmortie() || dots.DOTPROVAmortie();
    if (!anyPart && dots.Count() == 0)
        return;

    const DateTime dateRef = dots.DateRef();
    DateTime dSince = request.Since.datePart();
    dots.First();
    // Annuities ending before the reference date are deleted, and the computation then starts at
    // that date.
    while (const TDotObject *d = dots.CurDot()) {
        if (!(d->finPer() < dateRef))
            break;
        dots.DeleteDotObject(dots.CurDotIndex());
        dSince = dateRef;
    }
    // The new first annuity no longer follows the deleted ones, so its cumulations are taken
    // again.
    if (TDotObject *d = dots.CurDot()) {
        d->InitCumulsFromPrevious();
        d->UpdateDureeCumul();
    }
    if (dSince < dateRef)
        dSince = dateRef;

    // findFirstPeriod may move dSince, past closed years or back to a previous annuity's start,
    // before it becomes CalcSince.
    PlanPeriod period = findFirstPeriod(dots, dSince, request.Retrospective);
    dots.SetCalcSince(dSince);
    const int nbj = dots.NBJ();
    const bool proratis = dots.Proratis();
    const double longevity = dots.Longevity();
    double duration = TDotsObject::CalcDurCur(period.Debut, dateRef, period.Fin, nbj, proratis);
    const TDotObject *before = dots.getDotObject(dots.CurDotIndex() - 1);
    // The months already used: the previous annuity's cumulated months, or the opening's months
    // when none comes before.
    double monthsBefore = before ? before->DureeCumul() : dots.Opening().Duree;

    dots.SetVO(dots.DOTVOAmortie()
                   ? evaluateRounded(formulas, RuleFormula::VO, PlanFormulaContext{*this, asset, dots, dots.CurDot()})
                   : Currency());

    const bool cede = dots.Cede();
    const DateTime dateCession = dots.DateCession();
    const DateTime firstNotClosed = m_years.FirstNotClosedEx();
    TDotObject *lastComputed = nullptr;
    bool stopped = false;
    while (monthsBefore < longevity) {
        // A disposal falling in no period (a year missing from the folder) still
        // ends the plan: nothing is depreciated after the asset has left.
        if (cede && period.Debut > dateCession) {
            stopped = true;
            break;
        }
        // Without DotationComp, a disposal year gets no annuity; with it, this annuity is the
        // last.
        const bool cessionInPeriod = cede && period.contains(dateCession);
        if (cessionInPeriod && !asset.DotationComp) {
            stopped = true;
            break;
        }
        // A stored annuity at this position is reused; past the stored ones a new annuity is
        // appended.
        TDotObject *dot = dots.CurDot();
        if (dot)
            dot->InitCumulsFromPrevious();
        else
            dot = dots.InsertDotObject();
        // The first annuity, or the one holding the reference date, starts from the opening book
        // value.
        if (period.contains(dateRef) || dots.CurDotIndex() == 0) {
            dots.SetDateFirstEx(period.Debut);
            dot->SetVNC(dots.OpeningVNC());
        }
        dot->SetdebutPer(period.Debut);
        dot->SetfinPer(period.Fin);
        dot->SetIDEx(period.Id_Exercice);
        dot->SetAnClos(period.Fin < firstNotClosed);
        // The last period of the life is shortened to what remains of it.
        dot->SetDuree(std::min(duration, roundMonths(static_cast<long double>(longevity) - monthsBefore)));
        dot->SetVR(dots.DOTVRAmortie() ? asset.ValeurResiduelle : Currency());
        dot->SetReeval(dots.DOTREVALAmortie() ? asset.SumRevaluationsInPeriod(period.Fin, period.Debut) : Currency());
        dot->SetProvision(dots.DOTPROVAmortie() ? asset.SumProvisionsInPeriod(period.Fin, period.Debut) : Currency());
        // The request can make the recomputed annuities stop being forced.
        if (request.InvalideForcedDot)
            dot->SetForced(false);
        computeParts(dots, *dot, asset, formulas);
        dot->TruncDotObjectToVNC();
        if (dot->Forced())
            spreadForcedAmount(*dot);
        dot->SetComputed(true);
        lastComputed = dot;
        dots.Next();
        if (cessionInPeriod) {
            stopped = true;
            break;
        }
        period = m_years.nextPeriod(period);
        duration = TDotsObject::CalcDurCur(period.Debut, dateRef, period.Fin, nbj, proratis);
        // The next test against the life uses this annuity's cumulated months.
        monthsBefore = dot->DureeCumul();
    }

    // The life is used up: the last annuity takes exactly what remains.
    if (lastComputed && !stopped && !lastComputed->Forced()) {
        TDotObject &d = *lastComputed;
        if (dots.DOTVOAmortie())
            d.SetDotVO(TDotObject::RemainingOf(dots.VO() - d.DotVOAnt(), dots.VO()));
        if (dots.DOTVRAmortie())
            d.SetDotVR(TDotObject::RemainingOf(d.VR() - d.DotVRAnt(), d.VR()));
        if (dots.DOTREVALAmortie())
            d.SetDotReval(
                TDotObject::RemainingOf(d.ReevalAnt() + d.Reeval() - d.DotRevalAnt(), d.ReevalAnt() + d.Reeval()));
        if (dots.DOTPROVAmortie())
            d.SetDotProv(TDotObject::RemainingOf(d.ProvisionAnt() + d.Provision() - d.DotProvAnt(),
                                                 d.ProvisionAnt() + d.Provision()));
    }

    // From the current position on, the annuities were not reached by the walk and are deleted;
    // the index is kept at 0 or more.
    const int from = std::max(dots.CurDotIndex(), 0);
    while (dots.Count() > from)
        dots.DeleteDotObject(from);
}

} // namespace rz
