#include "assets/engine/DisposalGain.h"

#include <algorithm>

namespace rz {

namespace {

bool isNonZero(const std::optional<Currency> &v)
{
    return v && !v->isZero();
}

bool carriesNoGain(int idTypeCession)
{
    return idTypeCession == 0 || (idTypeCession >= 302 && idTypeCession <= 305);
}

} // namespace

bool DisposalGain::isLongTerm(DateTime dateAcquisition, DateTime dateCession)
{
    // Two calendar years, not a span of more than 24 months: the law counts
    // "moins de deux ans" from date to date. incMonth clips the day to the
    // month's length: 29/02 + 2 years = 28/02.
    const DateTime twoYearsLater = incMonth(dateAcquisition.datePart(), 24);
    return dateCession.datePart() >= twoYearsLater;
}

DisposalGain DisposalGain::compute(const DisposalFacts &f)
{
    if (carriesNoGain(f.Id_TypeCession))
        return DisposalGain();

    const Currency d = f.CumsDot;
    const bool depreciable = !d.isZero() && f.HasAccountingRule && f.DureeVieComptable > 0;
    Currency g = f.Id_TypeCession == 301 ? f.MontantCession - f.TVAReversee - (f.ValeurHT - d) : -(f.ValeurHT - d);
    g = g - f.SumRevaluations + f.SumProvisions;

    const auto split = [](Currency ct, Currency lt) { return DisposalGain{ct, lt}; };
    const bool incomeTaxed = f.TypeImpot == 901 || f.Id_Nature == 104;
    if (!incomeTaxed)
        return split(g, Currency());

    const bool longTerm = isLongTerm(f.DateAcquisition, f.DateCession);
    if (!depreciable)
        return longTerm ? split(Currency(), g) : split(g, Currency());

    // The split is taken on the positive side of the value: the gain up to the
    // depreciation taken is short-term, the rest long-term.
    const std::int64_t s = f.ValeurHT >= Currency() ? 1 : -1;
    const Currency gp = g * s;
    const Currency a = d * s;
    if (gp > Currency() && longTerm)
        return split(std::min(gp, a) * s, std::max(gp - a, Currency()) * s);
    return split(g, Currency());
}

bool DisposalGain::differsFrom(const std::optional<Currency> &storedCT, const std::optional<Currency> &storedLT) const
{
    if (!PlusOuMoinsValueCT && !PlusOuMoinsValueLT)
        return isNonZero(storedCT) || isNonZero(storedLT);
    return PlusOuMoinsValueCT.value_or(Currency()) != storedCT.value_or(Currency()) ||
           PlusOuMoinsValueLT.value_or(Currency()) != storedLT.value_or(Currency());
}

} // namespace rz
