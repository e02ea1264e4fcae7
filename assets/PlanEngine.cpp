#include "assets/PlanEngine.h"

#include "assets/DotsObject.h"
#include "assets/EVazor_DM.h"
#include "framework/ZEPHUtils.h"

#include <QtCore/QVarLengthArray>
#include <algorithm>

namespace {

rz::Currency sumInPeriod(const std::vector<DatedAmount> &amounts, rz::DateTime end, rz::DateTime start)
{
    rz::Currency sum;
    for (const DatedAmount &a : amounts)
        if (start <= a.Date && a.Date <= end)
            sum += a.Montant;
    return sum;
}

double roundMonths(long double months)
{
    return static_cast<double>(fnArrondi(months, 4));
}

} // namespace

rz::Currency PlanAsset::SumRevaluationsInPeriod(rz::DateTime end, rz::DateTime start) const
{
    return sumInPeriod(Revaluations, end, start);
}

rz::Currency PlanAsset::SumProvisionsInPeriod(rz::DateTime end, rz::DateTime start) const
{
    return sumInPeriod(Provisions, end, start);
}

rz::DateTime PlanRule::referenceDate(int idDateRef, rz::DateTime dateAcquisition, rz::DateTime dateMiseEnService)
{
    if (idDateRef == 601)
        return dateAcquisition;
    if (idDateRef == 602)
        return dateMiseEnService;
    throw EVazor_DM(QStringLiteral("La date de référence n'est pas précisée au niveau de la règle de calcul"));
}

PlanEngine::PlanEngine(const FinancialYears &years, int decimals) : m_years(years), m_decimals(decimals) {}

void PlanEngine::LoadPlanParams(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule,
                                const IPlanFormulas &formulas) const
{
    dots.Clear();
    dots.setDOTVOAmortie(formulas.hasFormula(TPlanFormula::DotVO));
    dots.setDOTVRAmortie(formulas.hasFormula(TPlanFormula::DotVR));
    dots.setDOTREVALAmortie(formulas.hasFormula(TPlanFormula::DotReval));
    dots.setDOTPROVAmortie(formulas.hasFormula(TPlanFormula::DotProv));
    dots.setDateRef(rule.DateRef);
    dots.setNBJ(asset.Id_TypeAnnee == 202 ? 365 : 360);
    dots.setIDPlafond(asset.Id_Plafond);
    dots.setLongevity(rule.Longevity);
    dots.setCede(asset.Id_TypeCession > 0);
    dots.setDateCession(asset.DateCession);
    dots.setProratis(rule.Proratis);
}

rz::Currency PlanEngine::evaluateRounded(IPlanFormulas &formulas, TPlanFormula kind,
                                         const PlanFormulaContext &context) const
{
    return formulas.evaluate(kind, context).rounded(m_decimals);
}

PlanPeriod PlanEngine::PeriodHolding(rz::DateTime &dSince, bool bRetrospective) const
{
    const int count = m_years.count();
    for (int i = 0; i < count; ++i) {
        const FinancialYear &y = m_years.at(i);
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
    PlanPeriod p = m_years.yearPeriod(count - 1);
    do
        p = m_years.nextPeriod(p);
    while (p.Fin < dSince);
    return p;
}

PlanPeriod PlanEngine::FindFirstPeriod(TDotsObject &dots, rz::DateTime &dSince, bool bRetrospective) const
{
    m_years.checkDefined();
    // Each search depends only on its start date, so a start date seen twice
    // would repeat forever: that happens when stored annuity dates no longer
    // match the financial years.
    QVarLengthArray<rz::DateTime, 8> tried;
    for (;;) {
        if (std::find(tried.begin(), tried.end(), dSince) != tried.end())
            throw EVazor_DM(QStringLiteral("Le plan d'amortissement ne peut pas être calculé : les dates des annuités "
                                           "enregistrées ne correspondent plus aux exercices"));
        tried.push_back(dSince);

        const PlanPeriod period = PeriodHolding(dSince, bRetrospective);
        if (!dots.LocateDot(dSince)) {
            dots.InsertDotObject();
            return period;
        }
        const TDotObject *previous = dots.getDotObject(dots.CurDotIndex() - 1);
        if (!previous || previous->finPer() == period.Debut - 1)
            return period;
        // Recompute from the previous annuity so that no gap remains.
        dSince = previous->debutPer();
    }
}

void PlanEngine::ComputeParts(TDotsObject &dots, TDotObject &dot, const PlanAsset &asset, IPlanFormulas &formulas) const
{
    const PlanFormulaContext context{*this, asset, dots, &dot};
    // A part without formula reverses what the earlier annuities depreciated on it.
    dot.setDotVO(dots.DOTVOAmortie() ? evaluateRounded(formulas, TPlanFormula::DotVO, context) : -dot.DotVOAnt());
    dot.setDotVR(dots.DOTVRAmortie() ? evaluateRounded(formulas, TPlanFormula::DotVR, context) : -dot.DotVRAnt());
    dot.setDotReval(dots.DOTREVALAmortie() ? evaluateRounded(formulas, TPlanFormula::DotReval, context)
                                           : -dot.DotRevalAnt());
    dot.setDotProv(dots.DOTPROVAmortie() ? evaluateRounded(formulas, TPlanFormula::DotProv, context)
                                         : -dot.DotProvAnt());
}

void PlanEngine::SpreadForcedAmount(TDotObject &dot) const
{
    const rz::Currency edit = dot.EditDot();
    const rz::Currency t = dot.DotVO() - dot.DotVR() + dot.DotReval() - dot.DotProv();
    const rz::Currency s = dot.DotVOSM() - dot.DotVRSM() + dot.DotRevalSM() - dot.DotProvSM();
    // The ratio is taken in extended precision before the rounding.
    const auto share = [this, edit](rz::Currency part, rz::Currency total) {
        return rz::Currency::fromLongDouble(
            fnArrondi(edit.toLongDouble() / total.toLongDouble() * part.toLongDouble(), m_decimals));
    };
    if (!t.isZero()) {
        dot.setDotVOSM(share(dot.DotVO(), t));
        dot.setDotVRSM(share(dot.DotVR(), t));
        dot.setDotRevalSM(share(dot.DotReval(), t));
        dot.setDotProvSM(share(dot.DotProv(), t));
        dot.ApplyRoundedSpaceOnSMDot();
    } else if (!s.isZero() && s != edit) {
        dot.setDotVOSM(share(dot.DotVOSM(), s));
        dot.setDotVRSM(share(dot.DotVRSM(), s));
        dot.setDotRevalSM(share(dot.DotRevalSM(), s));
        dot.setDotProvSM(share(dot.DotProvSM(), s));
        dot.ApplyRoundedSpaceOnSMDot();
    } else {
        dot.setDotVOSM(edit);
        dot.setDotVRSM(rz::Currency());
        dot.setDotRevalSM(rz::Currency());
        dot.setDotProvSM(rz::Currency());
    }
}

void PlanEngine::ComputePlan(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule, IPlanFormulas &formulas,
                             const IAnnuityRows &rows, const PlanRequest &request) const
{
    LoadPlanParams(dots, asset, rule, formulas);
    dots.setRetrospective(request.Retrospective);
    dots.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, request.DotType);
    dots.StoreCums();

    // A plan that ends within the closed years has nothing left to compute.
    if (const TDotObject *last = dots.LastDot(); last && last->AnClos() && !request.Retrospective)
        return;
    const bool anyPart = dots.DOTVOAmortie() || dots.DOTVRAmortie() || dots.DOTREVALAmortie() || dots.DOTPROVAmortie();
    if (!anyPart && dots.Count() == 0)
        return;

    const rz::DateTime dateRef = dots.DateRef();
    rz::DateTime dSince = request.Since;
    dots.First();
    while (const TDotObject *d = dots.CurDot()) {
        if (!(d->finPer() < dateRef))
            break;
        dots.DeleteDotObject(dots.CurDotIndex());
        dSince = dateRef;
    }
    if (TDotObject *d = dots.CurDot()) {
        d->InitCumulsFromPrevious();
        d->UpdateDureeCumul();
    }
    if (dSince < dateRef)
        dSince = dateRef;

    PlanPeriod period = FindFirstPeriod(dots, dSince, request.Retrospective);
    dots.setCalcSince(dSince);
    const int nbj = dots.NBJ();
    const bool proratis = dots.Proratis();
    const double longevity = dots.Longevity();
    double duration = TDotsObject::CalcDurCur(period.Debut, dateRef, period.Fin, nbj, proratis);
    const TDotObject *before = dots.getDotObject(dots.CurDotIndex() - 1);
    double monthsBefore = before ? before->DureeCumul() : 0;

    dots.setVO(dots.DOTVOAmortie()
                   ? evaluateRounded(formulas, TPlanFormula::VO, PlanFormulaContext{*this, asset, dots, dots.CurDot()})
                   : rz::Currency());

    const bool cede = dots.Cede();
    const rz::DateTime dateCession = dots.DateCession();
    const rz::DateTime firstNotClosed = m_years.FirstNotClosedEx();
    TDotObject *lastComputed = nullptr;
    bool stopped = false;
    if (!(cede && period.Debut > dateCession)) {
        while (monthsBefore < longevity) {
            const bool cessionInPeriod = cede && period.contains(dateCession);
            if (cessionInPeriod && !asset.DotationComp) {
                stopped = true;
                break;
            }
            TDotObject *dot = dots.CurDot();
            if (dot)
                dot->InitCumulsFromPrevious();
            else
                dot = dots.InsertDotObject();
            if (period.contains(dateRef) || dots.CurDotIndex() == 0) {
                dots.setDateFirstEx(period.Debut);
                dot->setVNC(dots.VO());
            }
            dot->setdebutPer(period.Debut);
            dot->setfinPer(period.Fin);
            dot->setIDEx(period.Id_Exercice);
            dot->setAnClos(period.Fin < firstNotClosed);
            // The last period of the life is shortened to what remains of it.
            dot->setDuree(std::min(duration, roundMonths(static_cast<long double>(longevity) - monthsBefore)));
            dot->setVR(dots.DOTVRAmortie() ? asset.ValeurResiduelle : rz::Currency());
            dot->setReeval(dots.DOTREVALAmortie() ? asset.SumRevaluationsInPeriod(period.Fin, period.Debut)
                                                  : rz::Currency());
            dot->setProvision(dots.DOTPROVAmortie() ? asset.SumProvisionsInPeriod(period.Fin, period.Debut)
                                                    : rz::Currency());
            if (request.InvalideForcedDot)
                dot->setForced(false);
            ComputeParts(dots, *dot, asset, formulas);
            dot->TruncDotObjectToVNC();
            if (dot->Forced())
                SpreadForcedAmount(*dot);
            dot->setComputed(true);
            lastComputed = dot;
            dots.Next();
            if (cessionInPeriod) {
                stopped = true;
                break;
            }
            period = m_years.nextPeriod(period);
            duration = TDotsObject::CalcDurCur(period.Debut, dateRef, period.Fin, nbj, proratis);
            monthsBefore = dot->DureeCumul();
        }
    }

    // The life is used up: the last annuity takes exactly what remains.
    if (lastComputed && !stopped && !lastComputed->Forced()) {
        TDotObject &d = *lastComputed;
        if (dots.DOTVOAmortie())
            d.setDotVO(dots.VO() - d.DotVOAnt());
        if (dots.DOTVRAmortie())
            d.setDotVR(d.VR() - d.DotVRAnt());
        if (dots.DOTREVALAmortie())
            d.setDotReval(d.ReevalAnt() + d.Reeval() - d.DotRevalAnt());
        if (dots.DOTPROVAmortie())
            d.setDotProv(d.ProvisionAnt() + d.Provision() - d.DotProvAnt());
    }

    const int from = std::max(dots.CurDotIndex(), 0);
    while (dots.Count() > from)
        dots.DeleteDotObject(from);
}
