#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <optional>
#include <vector>

namespace rz {

/// The composite a sharing works for: its identity names it in the messages,
/// and its amounts are rounded at the folder's number of decimals.
struct CompositeIdentity
{
    QString Code;
    QString Intitule;
    int Decimals = 2; ///< the folder's decimals (nbDecDossier)
};

/// A composite's own values that its components follow.
struct CompositeFacts
{
    Currency ValeurHT;
    DateTime DateAcquisition;
    DateTime DateMiseEnService;
    int Id_TypeCession = 0; ///< 0: not disposed of
    DateTime DateCession;

    bool isDisposed() const { return Id_TypeCession != 0; }
};

/// What the sharing rules read of one component row.
struct ComponentFacts
{
    int Id_TypeRiza = 0; ///< 1003 attached, 1004 issued from a split
    Currency ValeurHT;
    DateTime DateAcquisition;
    DateTime DateMiseEnService;
    int Id_TypeCession = 0;
    DateTime DateCession;
    std::optional<Currency> CessionInduite; ///< empty: disposed of on its own (when Id_TypeCession is set)

    /// The component follows the composite's disposal: it has no disposal of
    /// its own, or the one it has came from the composite.
    bool followsDisposal() const { return CessionInduite.has_value() || Id_TypeCession == 0; }
    bool isSplit() const;
};

/// The sharing of a composite's amounts over its components: each amount is
/// shared in proportion, the last member of its group taking what rounding
/// leaves. Every result is rounded by fnArrondi at the composite's decimals.
/// A sharing whose divisor is 0 has no result: it raises EVazor_DM naming the
/// composite and the amount, and nothing is shared.
class CompositeSharing
{
public:
    explicit CompositeSharing(CompositeIdentity composite) : m_composite(std::move(composite)) {}

    const CompositeIdentity &composite() const { return m_composite; }

    /// One member of a group: its value of the field being shared (empty is
    /// 0) and its ValeurHT as it stands when the field is shared.
    struct GroupMember
    {
        std::optional<Currency> Value;
        Currency ValeurHT;
    };
    /// An amount shared over a group of components.
    struct GroupAmount
    {
        Currency CompositeValue;    ///< V: the composite's value of the field
        Currency OldTotal;          ///< T: the group's total before the propagation
        Currency CompositeValeurHT; ///< the composite's ValeurHT
        Currency ExtraBase;         ///< E: added to the composite's ValeurHT when T is 0
        std::vector<GroupMember> Members;
    };
    /// The members' new values, in order: unchanged when V = T; otherwise
    /// each member but the last takes V / T x its value (by ValeurHT /
    /// (composite ValeurHT + E) when T is 0), and the last takes what is left
    /// of V. A result of 0 is empty.
    std::vector<std::optional<Currency>> shareGroup(const GroupAmount &amount) const;

    /// True when \a component receives a revaluation or provision of the
    /// composite dated \a date: still in service then (through the
    /// composite's disposal or its own), and in service from the later of
    /// the acquisition and service dates (the composite's for a split
    /// component, its own for an attached one).
    static bool isEligibleAt(const CompositeFacts &composite, const ComponentFacts &component, DateTime date);

    /// The kinds of dated details that the composite shares down.
    enum DetailKind { Revaluations = 0, Provisions = 1 };
    /// A date of the composite's revaluations or provisions, with the total of
    /// its own parts at that date.
    struct DatedTotal
    {
        DateTime Date;
        Currency Total;
    };
    /// One revaluation or provision row of the composite.
    struct DetailRow
    {
        DateTime Date;
        Currency Montant;
        std::optional<Currency> MontantInduit;
    };
    /// The dates of the composite's own parts (Montant - MontantInduit not 0),
    /// each once (compared as date and time) with the total of those parts, in
    /// the order the rows give them.
    static std::vector<DatedTotal> compositeDates(const std::vector<DetailRow> &rows);
    /// The share of each date's total for each component (indexed
    /// [component][date]; empty where the component is not eligible): by
    /// ValeurHT over the date's base (the ValeurHT of its eligible
    /// components), the last eligible component of the date taking what is
    /// left. A date without an eligible component raises EVazor_DM with the
    /// system's message of \a kind, naming every such date.
    std::vector<std::vector<std::optional<Currency>>> shareDated(DetailKind kind, const std::vector<DatedTotal> &dates,
                                                                 const CompositeFacts &composite,
                                                                 const std::vector<ComponentFacts> &components) const;

    /// A component's share of the composite's disposal (type 301): the price
    /// (or the reversed VAT) in proportion to the ValeurHT of the components
    /// that follow the disposal.
    struct DisposalMember
    {
        Currency ValeurHT;
        std::optional<Currency> Montant; ///< MontantCession (TVAReversée)
        std::optional<Currency> Induit;  ///< CessionInduite (TVAReversInduite)
    };
    struct DisposalAmount
    {
        Currency CompositeValue;             ///< the composite's MontantCession (TVAReversée)
        Currency CompositeValeurHT;          ///< the composite's ValeurHT
        Currency OldCumValeurHT;             ///< CumValeurHT before the propagation
        Currency OldCumValHTCedeInduit;      ///< CumValHTCedeInduit before the propagation
        Currency OldCum;                     ///< CumCession (CumTVAReversee) before the propagation
        std::vector<DisposalMember> Members; ///< the components that follow, in order
    };
    /// The following components' new values, each with Induit = Montant; the
    /// members unchanged when no member lacks the amount that the composite
    /// has and the composite's value equals the old total.
    std::vector<DisposalMember> shareDisposal(const DisposalAmount &amount) const;

    /// A revaluation or provision that loses the part induced by the family:
    /// its own part, or nothing when that is 0 (the row goes).
    static std::optional<Currency> withoutInducedPart(Currency montant, const std::optional<Currency> &induit);

    /// Refuses a family whose split components are all disposed of on their
    /// own: the composite's disposal is typed on the composite.
    static void checkSplitDisposals(const std::vector<ComponentFacts> &components);
    /// Refuses a disposed composite none of whose components follows its disposal.
    static void checkDisposalFollowers(const CompositeFacts &composite, const std::vector<ComponentFacts> &components);

    /// fnArrondi(\a value x \a numerator / \a denominator) at the composite's
    /// decimals; a zero \a denominator raises EVazor_DM naming the composite and \a value.
    Currency proportion(Currency value, Currency numerator, Currency denominator) const;
    /// fnArrondi(\a value x \a ratio) at the composite's decimals.
    Currency share(Currency value, long double ratio) const;
    /// The refusal of a sharing of \a value over a base of 0.
    [[noreturn]] void refuseZeroBase(Currency value) const;

private:
    CompositeIdentity m_composite;
};

/// A composite's totals, kept from its components' rows: each row is added
/// when it comes in and taken out (with the values it had) before it changes.
struct CompositeTotals
{
    /// What the totals read of one component row.
    struct Row
    {
        int Id_TypeRiza = 0;
        std::optional<Currency> ValeurHT, MontantTVA, ValeurResiduelle, BaseTaxeProf, BaseComptable, BaseFiscale;
        int Id_TypeCession = 0;
        std::optional<Currency> CessionInduite, TVAReversInduite;
        std::optional<Currency> PlusOuMoinsValueCT, PlusOuMoinsValueLT;
        std::optional<Currency> ExClosComputedDotCpt, ExClosComputedDotFisc;

        bool followsDisposal() const { return CessionInduite.has_value() || Id_TypeCession == 0; }
    };

    Currency CumValeurHT, CumMontantTVA, CumValeurResiduelle, CumVREclat, CumBaseTaxeProf, CumBaseComptable,
        CumBaseFiscale, CumCession, CumTVAReversee, CumValHTCedeInduit, CumNonEclValeurHT;
    Currency VREclat;
    std::optional<Currency> PlusOuMoinsValueCT, PlusOuMoinsValueLT;
    Currency ExClosComputedDotCpt, ExClosComputedDotFisc;

    /// Adds \a row (while loading, its residual value also goes to VREclat).
    void add(const Row &row, bool loading);
    /// Takes \a row out, with the values it had.
    void remove(const Row &row);

private:
    void apply(const Row &row, int sign);
    /// The gains are empty, not 0, when they sum to 0.
    void tidyGains();
};

} // namespace rz
