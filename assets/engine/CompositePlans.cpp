/*
 * Builds composite depreciation plans in two directions. aggregate drops unwanted member
 * annuities, sorts them by start day, then walks periods from the first start to the last: it sums
 * the component amounts of each period per side and carries a net book value in an
 * AggregationSide, while a DerogatoryBalance accumulates the tax-minus-accounting difference.
 * shareCompositePlan goes the other way: through CompositeSharing it splits each amount of the
 * composite's plan over the components by ratios of their bases, the last component taking the
 * rounding remainders. It then rebuilds each component's depreciation, net book values and
 * derogatory balance row by row.
 */
#include "assets/engine/CompositePlans.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/DerogatoryBalance.h"
#include "framework/ZEPHUtils.h"

#include <algorithm>
#include <array>
#include <set>

namespace rz {

namespace {

using Amount = std::optional<Currency> AnnuityPlanColumns::*;

/// The sixteen amounts of an annuity that add up period by period: eight per side.
constexpr Amount SummedAmounts[] = {
    &AnnuityPlanColumns::DotAcquisition, &AnnuityPlanColumns::DotValResid, &AnnuityPlanColumns::DotReeval,
    &AnnuityPlanColumns::DotProv,        &AnnuityPlanColumns::Dotation,    &AnnuityPlanColumns::ValRes,
    &AnnuityPlanColumns::Reeval,         &AnnuityPlanColumns::Prov,
};

// Reads an empty amount as zero, so sums and differences need no check for empty values.
Currency valueOf(const std::optional<Currency> &v)
{
    return v.value_or(Currency());
}

// Turns a zero amount into empty; any other value, empty included, is returned as it is.
std::optional<Currency> emptyWhenZero(const std::optional<Currency> &v)
{
    if (v && v->isZero())
        return std::nullopt;
    return v;
}

/// The running values of one side (accounting or tax) of an aggregation.
struct AggregationSide
{
    // Months summed over every period met so far on this side, copied into each row's CumulDuree.
    double CumulDuree = 0;
    Currency Running;     ///< the net book value carried from period to period
    Currency Disposed;    ///< closing values of the components disposed of in the period
    std::set<int> Opened; ///< components whose opening value is already counted
};

// Closes one period on one side. The period's duration joins the cumulated one, the running value
// opens the period, and the closing value is opening minus depreciation plus revaluation minus
// provision. Values disposed of in the period leave the running total only after closing, so they
// count in this closing value but not in the next opening. Example: running 1000, Dotation 200,
// Reeval 50, Prov 0, Disposed 300 gives VNCFin 850 and a next opening of 550.
void closeSide(AnnuityPlanColumns &plan, AggregationSide &side)
{
    side.CumulDuree += plan.Duree.value_or(0);
    plan.CumulDuree = side.CumulDuree;
    plan.VNCDebut = side.Running;
    plan.VNCFin = side.Running - valueOf(plan.Dotation) + valueOf(plan.Reeval) - valueOf(plan.Prov);
    side.Running = *plan.VNCFin - side.Disposed;
    side.Disposed = Currency();
}

// Applied to every output row once its period is built, so that amounts summed to 0 show as empty;
// a side with no duration keeps no net book values and no cumulated duration either.
void tidySide(AnnuityPlanColumns &plan)
{
    for (Amount a : SummedAmounts)
        plan.*a = emptyWhenZero(plan.*a);
    if (plan.Duree.value_or(0) == 0) {
        plan.VNCDebut.reset();
        plan.VNCFin.reset();
        plan.CumulDuree.reset();
    }
}

// Tax depreciation minus accounting depreciation of the row; it is positive when the tax plan
// depreciates more.
Currency yearDifference(const AnnuityRow &row)
{
    return valueOf(row.plan(dtFiscale).Dotation) - valueOf(row.plan(dtComptable).Dotation);
}

/// The row's derogatory movement and the provision after it.
void addDerogatory(AnnuityRow &row, DerogatoryBalance &derogatory)
{
    // The balance carries from one call to the next, so rows must be fed in period order.
    row.AmortDerogatoire = derogatory.add(yearDifference(row));
    row.SoldeAmortDerogatoire = derogatory.balance();
}

} // namespace

std::vector<AnnuityRow> CompositePlans::aggregate(std::vector<MemberAnnuity> annuities, bool onlySplit,
                                                  const FinancialYears &years, double daysPerYear)
{
    // Removes deleted annuities, and with onlySplit every annuity that is not of a split
    // component, before any period is built.
    std::erase_if(annuities, [onlySplit](const MemberAnnuity &a) {
        return a.Deleted || (onlySplit && a.Id_TypeRiza != AssetTexts::SplitComponent);
    });
    // Orders by start day, ignoring the time of day, then by member id on equal days; the sort is
    // stable, so equal keys keep their input order.
    std::stable_sort(annuities.begin(), annuities.end(), [](const MemberAnnuity &a, const MemberAnnuity &b) {
        const DateTime da = a.Row.DebutEx.datePart(), db = b.Row.DebutEx.datePart();
        return da != db ? da < db : a.Id_Bien < b.Id_Bien;
    });
    std::vector<AnnuityRow> result;
    if (annuities.empty())
        return result;

    // One side per TDotType, indexed by the type value itself.
    AggregationSide sides[2];
    DerogatoryBalance derogatory;
    // Index of the first annuity not yet placed in a period. Because the list is sorted, each
    // period takes a contiguous run, and each annuity is counted once.
    std::size_t next = 0;
    const DateTime last = annuities.back().Row.DebutEx.datePart();
    // The loop stops once a period would start after the last annuity start, so the final period
    // is the one that contains it.
    for (DateTime c = annuities.front().Row.DebutEx.datePart(); c <= last;) {
        AnnuityRow out;
        out.DebutEx = c;
        // Default bounds when no financial year starts on c: the end comes from nextPeriodEnd
        // applied to the day before c.
        out.FinEx = FinancialYears::nextPeriodEnd(c - 1);
        // A financial year starting exactly on c replaces the default bounds and gives the row its
        // year id.
        for (int i = 0; i < years.count(); ++i)
            if (years.at(i).Debut == c) {
                out.DebutEx = years.at(i).Debut;
                out.FinEx = years.at(i).Fin;
                out.Id_Exercice = years.at(i).Id_Exercice;
                break;
            }
        // The component annuities of the period: those starting within it, so
        // that one starting off the composite's periods is counted all the same.
        std::size_t end = next;
        while (end < annuities.size() && annuities[end].Row.DebutEx.datePart() <= out.FinEx)
            ++end;

        // No annuity starts in this period. Both sides get the period's length in months, rounded
        // to four decimals, and carry the running value unchanged as both opening and closing
        // value. The derogatory balance is repeated without a movement.
        if (end == next) {
            const double months =
                static_cast<double>(fnArrondi(fnMonthSpan(false, out.DebutEx, out.FinEx, daysPerYear), 4));
            for (TDotType type : {dtComptable, dtFiscale}) {
                AnnuityPlanColumns &plan = out.plan(type);
                AggregationSide &side = sides[type];
                plan.Duree = months;
                side.CumulDuree += months;
                plan.CumulDuree = side.CumulDuree;
                plan.VNCDebut = side.Running;
                plan.VNCFin = side.Running;
            }
            out.SoldeAmortDerogatoire = derogatory.balance();
        } else {
            for (std::size_t i = next; i < end; ++i) {
                const MemberAnnuity &member = annuities[i];
                for (TDotType type : {dtComptable, dtFiscale}) {
                    const AnnuityPlanColumns &in = member.Row.plan(type);
                    AnnuityPlanColumns &plan = out.plan(type);
                    AggregationSide &side = sides[type];
                    // Sums each amount member by member. Empty amounts count as 0, so the output
                    // holds 0 rather than empty until tidySide runs.
                    for (Amount a : SummedAmounts)
                        plan.*a = valueOf(plan.*a) + valueOf(in.*a);
                    // The period is forced if the annuity of any member in it is forced.
                    plan.Forced = plan.Forced || in.Forced;
                    // The period lasts as long as the longest member annuity in it.
                    plan.Duree = std::max(plan.Duree.value_or(0), in.Duree.value_or(0));
                    // A component's opening net book value joins the running value only the first
                    // time that component is met on this side; its later annuities are already
                    // inside the carried value.
                    if (side.Opened.insert(member.Id_Bien).second)
                        side.Running += valueOf(in.VNCDebut);
                    // The closing value of a member disposed of in this period is set aside; it
                    // leaves the running value when closeSide ends the period.
                    if (member.AnCession)
                        side.Disposed += valueOf(in.VNCFin);
                }
            }
            for (TDotType type : {dtComptable, dtFiscale})
                closeSide(out.plan(type), sides[type]);
            addDerogatory(out, derogatory);
        }
        for (TDotType type : {dtComptable, dtFiscale})
            tidySide(out.plan(type));
        // The next period starts the day after this one ends, and it reads annuities from end
        // onward.
        next = end;
        c = out.FinEx + 1;
        result.push_back(out);
    }
    return result;
}

std::vector<std::vector<AnnuityRow>> CompositePlans::shareCompositePlan(const std::vector<AnnuityRow> &plan,
                                                                        const Bases &composite,
                                                                        const std::vector<Bases> &components,
                                                                        DateTime dateCession,
                                                                        const CompositeSharing &sharing)
{
    // One list per component, in the order of components; these lists stay empty when there is no
    // plan or no component.
    std::vector<std::vector<AnnuityRow>> result(components.size());
    if (plan.empty() || components.empty())
        return result;
    // refuseZeroBase throws, so the HT ratio below never divides by a zero composite value.
    if (composite.ValeurHT.isZero())
        sharing.refuseZeroBase(components.front().ValeurHT);

    // The four ratios of each component: HT, accounting base, tax base, residual value.
    enum Ratio { HT, Accounting, Tax, Residual };
    // A base ratio falls back to the component's HT ratio when the composite's base is 0, so an
    // amount on that base is still shared.
    const auto ratioOf = [](Currency part, Currency whole, long double fallback) {
        return whole.isZero() ? fallback : part.toLongDouble() / whole.toLongDouble();
    };
    std::vector<std::array<long double, 4>> ratios;
    for (const Bases &b : components) {
        const long double ht = b.ValeurHT.toLongDouble() / composite.ValeurHT.toLongDouble();
        ratios.push_back({ht, ratioOf(b.BaseComptable, composite.BaseComptable, ht),
                          ratioOf(b.BaseFiscale, composite.BaseFiscale, ht),
                          ratioOf(b.ValeurResiduelle, composite.ValeurResiduelle, ht)});
    }
    // One amount of the composite shared over every component, the last taking the remainder.
    const auto shareAmount = [&](const std::optional<Currency> &value, Ratio ratio) {
        std::vector<std::optional<Currency>> parts(components.size());
        // An empty composite amount gives every component an empty part.
        if (!value)
            return parts;
        // Each part but the last is the rounded share for its ratio, and the last is the composite
        // amount minus those parts, so the parts add up exactly. Example: 100.00 over three
        // components with ratio 1/3 gives 33.33, 33.33 and 33.34.
        Currency given;
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            parts[i] = sharing.share(*value, ratios[i][ratio]);
            given += *parts[i];
        }
        parts.back() = *value - given;
        return parts;
    };
    struct SharedAmount
    {
        TDotType Type;
        Amount Field;
        Ratio By;
    };
    // Which amount of which side is shared by which ratio. Acquisition depreciation goes by that
    // side's base; residual-value depreciation and residual value go by the residual ratio;
    // revaluations and provisions go by HT.
    const SharedAmount sharedAmounts[] = {
        {dtComptable, &AnnuityPlanColumns::DotAcquisition, Accounting},
        {dtFiscale, &AnnuityPlanColumns::DotAcquisition, Tax},
        {dtComptable, &AnnuityPlanColumns::DotValResid, Residual},
        {dtFiscale, &AnnuityPlanColumns::DotValResid, Residual},
        {dtComptable, &AnnuityPlanColumns::ValRes, Residual},
        {dtFiscale, &AnnuityPlanColumns::ValRes, Residual},
        {dtComptable, &AnnuityPlanColumns::DotReeval, HT},
        {dtComptable, &AnnuityPlanColumns::DotProv, HT},
        {dtComptable, &AnnuityPlanColumns::Reeval, HT},
        {dtComptable, &AnnuityPlanColumns::Prov, HT},
        {dtFiscale, &AnnuityPlanColumns::DotReeval, HT},
        {dtFiscale, &AnnuityPlanColumns::DotProv, HT},
        {dtFiscale, &AnnuityPlanColumns::Reeval, HT},
        {dtFiscale, &AnnuityPlanColumns::Prov, HT},
    };

    for (auto &rows : result)
        rows.resize(plan.size());
    // Dates, year id, forced flag and durations are copied to every component unchanged; only
    // amounts are shared.
    for (std::size_t a = 0; a < plan.size(); ++a) {
        const AnnuityRow &source = plan[a];
        for (std::size_t c = 0; c < components.size(); ++c) {
            AnnuityRow &row = result[c][a];
            row.Id_Exercice = source.Id_Exercice;
            row.DebutEx = source.DebutEx;
            row.FinEx = source.FinEx;
            for (TDotType type : {dtComptable, dtFiscale}) {
                row.plan(type).Forced = source.plan(type).Forced;
                row.plan(type).Duree = source.plan(type).Duree;
                row.plan(type).CumulDuree = source.plan(type).CumulDuree;
            }
        }
        for (const SharedAmount &s : sharedAmounts) {
            const auto parts = shareAmount(source.plan(s.Type).*s.Field, s.By);
            for (std::size_t c = 0; c < components.size(); ++c)
                result[c][a].plan(s.Type).*s.Field = parts[c];
        }
        // Only the first period's opening net book value is shared, by the side's base ratio;
        // later openings come from the chaining below. An empty composite opening becomes 0.
        if (a == 0)
            for (TDotType type : {dtComptable, dtFiscale}) {
                const auto parts = shareAmount(source.plan(type).VNCDebut, type == dtComptable ? Accounting : Tax);
                for (std::size_t c = 0; c < components.size(); ++c)
                    result[c][a].plan(type).VNCDebut = parts[c].value_or(Currency());
            }
    }

    // Each component's plan is rebuilt from its own shared parts, so that its depreciation and net
    // book values agree with those parts after rounding.
    for (std::vector<AnnuityRow> &rows : result) {
        Currency running[2];
        for (std::size_t a = 0; a < rows.size(); ++a) {
            AnnuityRow &row = rows[a];
            for (TDotType type : {dtComptable, dtFiscale}) {
                AnnuityPlanColumns &p = row.plan(type);
                // Depreciation is recomputed from its four parts rather than shared directly.
                p.Dotation =
                    valueOf(p.DotAcquisition) - valueOf(p.DotValResid) + valueOf(p.DotReeval) - valueOf(p.DotProv);
                if (a == 0)
                    running[type] = valueOf(p.VNCDebut);
                else
                    p.VNCDebut = running[type];
                // The closing value becomes the next row's opening on the same side.
                p.VNCFin = valueOf(p.Reeval) + running[type] - *p.Dotation - valueOf(p.Prov);
                running[type] = *p.VNCFin;
            }
        }
        AnnuityRow &lastRow = rows.back();
        // Unless the composite is disposed of on or before the end of the last period, the last
        // annuity takes what stays above the residual value. Example: a closing value of 120 with
        // ValRes 100 gives a rest of 20, so VNCFin becomes 100 and both Dotation and
        // DotAcquisition grow by 20.
        if (dateCession.isNull() || dateCession > lastRow.FinEx) {
            // What is left above the residual-value depreciation goes in the last annuity.
            for (TDotType type : {dtComptable, dtFiscale}) {
                AnnuityPlanColumns &p = lastRow.plan(type);
                const Currency rest = *p.VNCFin - valueOf(p.ValRes);
                p.VNCFin = *p.VNCFin - rest;
                p.Dotation = *p.Dotation + rest;
                p.DotAcquisition = valueOf(p.DotAcquisition) + rest;
            }
        }
        // Each component's derogatory movements and balance start from zero and follow its own
        // rebuilt rows.
        DerogatoryBalance derogatory;
        for (AnnuityRow &row : rows)
            addDerogatory(row, derogatory);
    }
    return result;
}

} // namespace rz
