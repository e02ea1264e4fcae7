/*
 * Splits amounts of a composite asset over its components and keeps the composite's running totals
 * of them. CompositeSharing rounds every share to the composite's decimals. It raises EVazor_DM,
 * naming the composite, whenever a base it must divide by is 0. Its group, dated and disposal
 * sharing each give the last receiving member the remainder, so the parts add up to the composite
 * amount. The eligibility and disposal checks decide which components may receive a dated amount
 * or follow a disposal. CompositeTotals adds or removes one component row at a time, routing it by
 * component kind and disposal link into the cumulated fields.
 */
#include "assets/engine/CompositeSharing.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/EVazor_DM.h"
#include "framework/ZEPHUtils.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"

#include <algorithm>

namespace rz {

namespace {

Currency valueOf(const std::optional<Currency> &v)
{
    return v.value_or(Currency());
}

std::optional<Currency> emptyWhenZero(Currency v)
{
    if (v.isZero())
        return std::nullopt;
    return v;
}

} // namespace

bool ComponentFacts::isSplit() const
{
    return Id_TypeRiza == AssetTexts::SplitComponent;
}

// ---------------------------------------------------------------------------
// CompositeSharing

Currency CompositeSharing::share(Currency value, long double ratio) const
{
    // The share is value times ratio, rounded to the composite's number of decimals.
    return Currency::fromLongDouble(fnArrondi(value.toLongDouble() * ratio, m_composite.Decimals));
}

void CompositeSharing::refuseZeroBase(Currency value) const
{
    // Always throws; proportion and the sharing methods rely on it not returning.
    throw EVazor_DM(Format(QStringLiteral("Impossible de répartir le montant %s de l'immobilisation composée [%s] [%s] "
                                          "sur ses composants : la base de répartition est nulle"),
                           {value.toFrench(m_composite.Decimals), m_composite.Code, m_composite.Intitule}));
}

// Divides before multiplying and rounds once at the end. Example: value 1000, numerator 300 and
// denominator 1200 give 250.
Currency CompositeSharing::proportion(Currency value, Currency numerator, Currency denominator) const
{
    if (denominator.isZero())
        refuseZeroBase(value);
    return Currency::fromLongDouble(
        fnArrondi(value.toLongDouble() / denominator.toLongDouble() * numerator.toLongDouble(), m_composite.Decimals));
}

std::vector<std::optional<Currency>> CompositeSharing::shareGroup(const GroupAmount &amount) const
{
    std::vector<std::optional<Currency>> result;
    result.reserve(amount.Members.size());
    // Each member starts with its current value. These values are returned unchanged when the
    // composite total has not moved or when there is no member.
    for (const GroupMember &m : amount.Members)
        result.push_back(m.Value);
    if (amount.CompositeValue == amount.OldTotal || amount.Members.empty())
        return result;
    Currency given;
    const std::size_t last = amount.Members.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        const GroupMember &m = amount.Members[i];
        // Shares follow the members' old values while their total is non-zero; otherwise they
        // follow HT values over the composite HT plus ExtraBase. Example: composite 900 with old
        // values 200 and 400 (total 600) gives 300 to the first member and the remaining 600 to
        // the last.
        const Currency v =
            !amount.OldTotal.isZero()
                ? proportion(amount.CompositeValue, valueOf(m.Value), amount.OldTotal)
                : proportion(amount.CompositeValue, m.ValeurHT, amount.CompositeValeurHT + amount.ExtraBase);
        given += v;
        // A zero share is stored as empty, but it still counts in the amount already given.
        result[i] = emptyWhenZero(v);
    }
    result[last] = emptyWhenZero(amount.CompositeValue - given);
    return result;
}

bool CompositeSharing::isEligibleAt(const CompositeFacts &composite, const ComponentFacts &component, DateTime date)
{
    // A component that follows the composite's disposal stays eligible up to the composite's
    // disposal date; any other component stays eligible up to its own disposal date. In both cases
    // the day itself is included.
    if (component.followsDisposal()) {
        if (composite.isDisposed() && date > composite.DateCession)
            return false;
    } else if (date > component.DateCession) {
        return false;
    }
    // A split component enters service with the composite, at the later of its acquisition and
    // in-service dates; other components use their own dates.
    const DateTime inService = component.isSplit() ? std::max(composite.DateAcquisition, composite.DateMiseEnService)
                                                   : std::max(component.DateAcquisition, component.DateMiseEnService);
    return date >= inService;
}

std::vector<CompositeSharing::DatedTotal> CompositeSharing::compositeDates(const std::vector<DetailRow> &rows)
{
    // Totals keep the order in which each date first appears.
    std::vector<DatedTotal> dates;
    for (const DetailRow &row : rows) {
        // Only the part not induced from components is shared. A row whose own part is 0 is
        // skipped, so a date appears only if some row on that date has an own part.
        const Currency own = row.Montant - valueOf(row.MontantInduit);
        if (own.isZero())
            continue;
        auto it = std::find_if(dates.begin(), dates.end(), [&](const DatedTotal &d) { return d.Date == row.Date; });
        if (it == dates.end())
            dates.push_back({row.Date, own});
        else
            it->Total += own;
    }
    return dates;
}

std::vector<std::vector<std::optional<Currency>>>
CompositeSharing::shareDated(DetailKind kind, const std::vector<DatedTotal> &dates, const CompositeFacts &composite,
                             const std::vector<ComponentFacts> &components) const
{
    std::vector<std::vector<bool>> eligible(components.size(), std::vector<bool>(dates.size()));
    std::vector<Currency> bases(dates.size());
    std::vector<int> lastEligible(dates.size(), -1);
    // For each date, the base is the HT total of the eligible components, and the last eligible
    // component in list order is noted so it can take the remainder.
    for (std::size_t c = 0; c < components.size(); ++c)
        for (std::size_t d = 0; d < dates.size(); ++d)
            if (isEligibleAt(composite, components[c], dates[d].Date)) {
                eligible[c][d] = true;
                bases[d] += components[c].ValeurHT;
                lastEligible[d] = static_cast<int>(c);
            }

    // Every date without a base is gathered first, so one error lists them all, comma-separated,
    // before anything is shared.
    QStringList refused;
    for (std::size_t d = 0; d < dates.size(); ++d)
        if (bases[d].isZero())
            refused << DateTimeToStr(dates[d].Date);
    if (!refused.isEmpty()) {
        const QString message =
            kind == Revaluations
                ? QStringLiteral("La(les) revalorisation(s) du %s ne peuvent être appliquées aux composants car ceux "
                                 "ci ont tous été cédés avant cet(ces) date(s)")
                : QStringLiteral("La(les) provision(s) du %s ne peuvent être appliquées aux composants car ceux ci "
                                 "ont tous été cédés avant cet(ces) date(s)");
        throw EVazor_DM(Format(message, {refused.join(u',')}));
    }

    std::vector<std::vector<std::optional<Currency>>> shares(components.size(),
                                                             std::vector<std::optional<Currency>>(dates.size()));
    std::vector<Currency> given(dates.size());
    for (std::size_t c = 0; c < components.size(); ++c)
        for (std::size_t d = 0; d < dates.size(); ++d) {
            // A component that is not eligible on a date keeps an empty share for it.
            if (!eligible[c][d])
                continue;
            // The last eligible component gets the date's total minus what the earlier components
            // received.
            const Currency v = lastEligible[d] == static_cast<int>(c)
                                   ? dates[d].Total - given[d]
                                   : proportion(dates[d].Total, components[c].ValeurHT, bases[d]);
            given[d] += v;
            shares[c][d] = v;
        }
    return shares;
}

std::vector<CompositeSharing::DisposalMember> CompositeSharing::shareDisposal(const DisposalAmount &amount) const
{
    std::vector<DisposalMember> result = amount.Members;
    const bool someLack =
        !amount.CompositeValue.isZero() &&
        std::any_of(result.begin(), result.end(), [](const DisposalMember &m) { return valueOf(m.Montant).isZero(); });
    // The members come back unchanged when there is none, or when the composite value equals
    // OldCum and no member lacks an amount while that value is non-zero.
    if (result.empty() || (!someLack && amount.CompositeValue == amount.OldCum))
        return result;
    // The running total of the induced parts, as the rows already shared leave it.
    Currency cum;
    // cum starts as the sum of every induced part. Each new share then replaces its member's
    // induced part in cum, so before member i it holds the earlier new shares plus the induced
    // parts of the rest.
    for (const DisposalMember &m : result)
        cum += valueOf(m.Induit);
    const std::size_t last = result.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        DisposalMember &m = result[i];
        Currency v;
        if (i == last) {
            // The last member keeps its own amount and adds the composite value minus cum, which
            // absorbs the rounding of the earlier shares.
            v = valueOf(m.Montant) + amount.CompositeValue - cum;
        } else {
            // Both divisors are checked before the ratio is formed; refuseZeroBase throws.
            if (amount.CompositeValeurHT.isZero() || amount.OldCumValHTCedeInduit.isZero())
                refuseZeroBase(amount.CompositeValue);
            // The member's HT share of the composite, scaled by OldCumValeurHT over
            // OldCumValHTCedeInduit.
            const long double ratio =
                m.ValeurHT.toLongDouble() / amount.CompositeValeurHT.toLongDouble() *
                (amount.OldCumValeurHT.toLongDouble() / amount.OldCumValHTCedeInduit.toLongDouble());
            v = share(amount.CompositeValue, ratio);
        }
        cum += v - valueOf(m.Induit);
        m.Montant = v;
        // The amount and the induced part become the same value.
        m.Induit = v;
    }
    return result;
}

std::optional<Currency> CompositeSharing::withoutInducedPart(Currency montant, const std::optional<Currency> &induit)
{
    // Empty when the whole amount is induced.
    return emptyWhenZero(montant - valueOf(induit));
}

void CompositeSharing::checkSplitDisposals(const std::vector<ComponentFacts> &components)
{
    // Returns as soon as a split component follows the composite's disposal. It throws only when
    // split components exist and none of them does, and does nothing when there is no split
    // component.
    bool anySplit = false;
    for (const ComponentFacts &c : components) {
        if (!c.isSplit())
            continue;
        anySplit = true;
        if (c.followsDisposal())
            return;
    }
    if (anySplit)
        throw EVazor_DM(QStringLiteral(
            "La cession d'une immobilisation composée ne peut être le résultat de la cession de tout ses composants. "
            "Veuillez saisir les informations de cession au niveau du composé!"));
}

void CompositeSharing::checkDisposalFollowers(const CompositeFacts &composite,
                                              const std::vector<ComponentFacts> &components)
{
    // Only a disposed composite with components is checked; at least one of its components must
    // follow its disposal.
    if (!composite.isDisposed() || components.empty())
        return;
    if (std::none_of(components.begin(), components.end(), [](const ComponentFacts &c) { return c.followsDisposal(); }))
        throw EVazor_DM(QStringLiteral("Cession impossible - Tous les composants ont été cédés individuellement!"));
}

// ---------------------------------------------------------------------------
// CompositeTotals

void CompositeTotals::add(const Row &row, bool loading)
{
    // Only while loading does the row's residual value also go to VREclat; remove never takes it
    // back.
    if (loading)
        VREclat += valueOf(row.ValeurResiduelle);
    apply(row, 1);
}

void CompositeTotals::remove(const Row &row)
{
    apply(row, -1);
}

void CompositeTotals::apply(const Row &row, int sign)
{
    // A negative sign subtracts exactly what add put in, so removing a row undoes its effect on
    // every total that apply touches.
    const auto signed_ = [sign](const std::optional<Currency> &v) { return sign > 0 ? valueOf(v) : -valueOf(v); };
    // Attached components count only in the non-split HT total, and split components feed the
    // split totals; every type reaches the totals below.
    if (row.Id_TypeRiza == AssetTexts::AttachedComponent) {
        CumNonEclValeurHT += signed_(row.ValeurHT);
    } else if (row.Id_TypeRiza == AssetTexts::SplitComponent) {
        CumValeurHT += signed_(row.ValeurHT);
        CumMontantTVA += signed_(row.MontantTVA);
        CumVREclat += signed_(row.ValeurResiduelle);
        CumBaseTaxeProf += signed_(row.BaseTaxeProf);
        CumBaseComptable += signed_(row.BaseComptable);
        CumBaseFiscale += signed_(row.BaseFiscale);
    }
    CumValeurResiduelle += signed_(row.ValeurResiduelle);
    // Rows that follow the composite's disposal add their HT, induced disposal price and induced
    // VAT reversal to the disposal totals.
    if (row.followsDisposal()) {
        CumValHTCedeInduit += signed_(row.ValeurHT);
        CumCession += signed_(row.CessionInduite);
        CumTVAReversee += signed_(row.TVAReversInduite);
    }
    // The gains are optional; an empty gain is read as 0 before the row's value is added.
    PlusOuMoinsValueCT = valueOf(PlusOuMoinsValueCT) + signed_(row.PlusOuMoinsValueCT);
    PlusOuMoinsValueLT = valueOf(PlusOuMoinsValueLT) + signed_(row.PlusOuMoinsValueLT);
    ExClosComputedDotCpt += signed_(row.ExClosComputedDotCpt);
    ExClosComputedDotFisc += signed_(row.ExClosComputedDotFisc);
    tidyGains();
}

void CompositeTotals::tidyGains()
{
    // A gain that nets to 0 becomes empty again.
    PlusOuMoinsValueCT = emptyWhenZero(valueOf(PlusOuMoinsValueCT));
    PlusOuMoinsValueLT = emptyWhenZero(valueOf(PlusOuMoinsValueLT));
}

} // namespace rz
