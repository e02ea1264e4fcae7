/*
 * Tests CompositeSharing, which spreads a composite asset's amounts over its components, and
 * CompositeTotals, which keeps the composite's running sums as component rows are added and
 * removed, along with AssetTexts::GetEllapsedYM. The builders composite, split, attached and
 * soldAlone describe a composite and its components. isEligibleAt uses those facts to decide which
 * components may receive an amount on a date. shareDated, shareGroup and shareDisposal divide
 * amounts by value, and where a division happens the last receiver takes the rounding remainder.
 * The check functions and zero-divisor cases expect EVazor_DM errors whose French messages are
 * compared exactly.
 */
#include "assets/engine/AssetTexts.h"
#include "assets/engine/CompositeSharing.h"
#include "assets/engine/EVazor_DM.h"

#include "tests/assets/TestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;
using rz::test::throwsWithMessage;
using Group = CompositeSharing::GroupAmount;

// Same identity as in the plan tests; its code and label appear in the zero-divisor refusals.
const CompositeSharing sharing(CompositeIdentity{QStringLiteral("CPS"), QStringLiteral("Chaîne de production"), 2});

// Turns texts into optional amounts, so a nullptr entry stands for an empty share in the
// expectations.
std::vector<std::optional<Currency>> amounts(std::initializer_list<const char *> texts)
{
    std::vector<std::optional<Currency>> result;
    for (const char *t : texts)
        result.push_back(amount(t));
    return result;
}

// An empty value counts as a zero Currency.
Currency valueOf(const std::optional<Currency> &v)
{
    return v.value_or(Currency());
}

/// A group whose members' ValeurHT are their values.
Group group(const char *v, const char *t, std::initializer_list<const char *> values, const char *compositeHT = "0",
            const char *extra = "0")
{
    // Fields in order: the new amount, the old total, the composite's ValeurHT, the extra base,
    // then the members.
    Group g{C(v), C(t), C(compositeHT), C(extra), {}};
    for (const char *value : values)
        g.Members.push_back({amount(value), valueOf(amount(value))});
    return g;
}

TEST(CompositeSharing, GroupShares)
{
    struct Case
    {
        const char *label;
        Group amount;
        std::vector<std::optional<Currency>> expected;
    };
    // Shares scale by the new amount over the old total: 600 × 1200 / 1000 = 720. When a member
    // was changed, 600 × 1000 / 1100 = 545.45 and the last member takes 1000 − 545.45 = 454.55. An
    // amount equal to the old total keeps even unequal shares, and a new amount of 0 empties every
    // share.
    std::vector<Case> cases = {
        {"1000 raised to 1200 over 600/400", group("1200", "1000", {"600", "400"}), amounts({"720", "480"})},
        {"three thirds re-shared to 100", group("100", "1000", {"333.33", "333.33", "333.34"}),
         amounts({"33.33", "33.33", "33.34"})},
        {"a member changed on its own card", group("1000", "1100", {"600", "500"}), amounts({"545.45", "454.55"})},
        {"V = T leaves a disproportion alone", group("1000", "1000", {"700", "300"}), amounts({"700", "300"})},
        {"a single member takes the whole", group("1500", "1000", {"1000"}), amounts({"1500"})},
        {"a share of 0 is empty", group("0", "1000", {"600", "400"}), amounts({nullptr, nullptr})},
    };
    {
        // An old total of 0: by ValeurHT over the composite's ValeurHT plus
        // the attached components' (the residual value's extra base).
        Group g{C("90"), C("0"), C("600"), C("300"), {}};
        // No member holds a share yet, so the divisor is 600 + 300 = 900 and the first member gets
        // 90 × 400 / 900 = 40.
        g.Members = {{std::nullopt, C("400")}, {std::nullopt, C("200")}, {std::nullopt, C("300")}};
        cases.push_back({"old total of 0, extra base", g, amounts({"40", "20", "30"})});
    }
    for (const Case &c : cases)
        EXPECT_EQ(sharing.shareGroup(c.amount), c.expected) << c.label;
}

TEST(CompositeSharing, ZeroDivisorsAreRefused)
{
    const QString message =
        QStringLiteral("Impossible de répartir le montant 90,00 de l'immobilisation composée [CPS] "
                       "[Chaîne de production] sur ses composants : la base de répartition est nulle");
    // The old total, the composite's ValeurHT and the extra base are all 0, and so are the
    // members' values, so the group has no divisor at all.
    Group g{C("90"), C("0"), C("0"), C("0"), {}};
    g.Members = {{std::nullopt, C("0")}, {std::nullopt, C("0")}};
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { (void)sharing.shareGroup(g); }, message));

    // The disposal version: these fields leave the disposal share without a divisor, and it is
    // refused with the same message.
    CompositeSharing::DisposalAmount noBase{C("90"), C("1000"), C("1000"), C("0"), C("0"), {}};
    noBase.Members = {{C("600"), std::nullopt, std::nullopt}, {C("400"), std::nullopt, std::nullopt}};
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { (void)sharing.shareDisposal(noBase); }, message));
    CompositeSharing::DisposalAmount noValue = noBase;
    // Zeroing the composite's ValeurHT is refused too, even with OldCumValHTCedeInduit set to
    // 1000.
    noValue.CompositeValeurHT = Currency();
    noValue.OldCumValHTCedeInduit = C("1000");
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { (void)sharing.shareDisposal(noValue); }, message));
}

// A composite acquired on 1 January 2020, sold on 30 June 2024 when \a sold.
CompositeFacts composite(bool sold)
{
    CompositeFacts f;
    f.ValeurHT = C("1000");
    f.DateAcquisition = D(2020, 1, 1);
    // Service starts a month after acquisition; the split cases show that the service date, not
    // the acquisition date, makes a component eligible.
    f.DateMiseEnService = D(2020, 2, 1);
    if (sold) {
        // Setting both a disposal type and a disposal date marks the composite as sold in these
        // tests.
        f.Id_TypeCession = 301;
        f.DateCession = D(2024, 6, 30);
    }
    return f;
}

ComponentFacts split(const char *valeurHT)
{
    ComponentFacts c;
    c.Id_TypeRiza = AssetTexts::SplitComponent;
    c.ValeurHT = C(valeurHT);
    return c;
}

ComponentFacts attached(const char *valeurHT, DateTime acquired, DateTime inService = {})
{
    ComponentFacts c;
    c.Id_TypeRiza = AssetTexts::AttachedComponent;
    c.ValeurHT = C(valeurHT);
    c.DateAcquisition = acquired;
    c.DateMiseEnService = inService;
    return c;
}

ComponentFacts soldAlone(ComponentFacts c, DateTime sold)
{
    // Marks a component as disposed of on its own, apart from the composite.
    c.Id_TypeCession = 301;
    c.DateCession = sold;
    return c;
}

TEST(CompositeSharing, Eligibility)
{
    struct Case
    {
        const char *label;
        bool compositeSold;
        ComponentFacts component;
        DateTime date;
        bool eligible;
    };
    // An induced disposal: sold on the composite's own disposal date, with CessionInduite set.
    ComponentFacts induced = soldAlone(split("100"), D(2024, 6, 30));
    induced.CessionInduite = C("0");
    // A split component is eligible from the composite's service date onward. Once the composite
    // is sold, following components stay eligible on its disposal date but not the day after, and
    // an induced one is not eligible after it either. A component sold alone stays eligible up to
    // and including its own disposal date, even when that comes after the composite's. An attached
    // component waits for its own service date.
    const std::vector<Case> cases = {
        {"split, after the composite's service date", false, split("100"), D(2022, 1, 1), true},
        {"split, before the composite's service date", false, split("100"), D(2020, 1, 15), false},
        {"split, on the composite's service date", false, split("100"), D(2020, 2, 1), true},
        {"following, on the composite's disposal", true, split("100"), D(2024, 6, 30), true},
        {"following, after the composite's disposal", true, split("100"), D(2024, 7, 1), false},
        {"induced disposal follows the composite", true, induced, D(2024, 7, 1), false},
        {"sold alone, before its disposal", false, soldAlone(split("100"), D(2023, 3, 1)), D(2023, 3, 1), true},
        {"sold alone, after its disposal", false, soldAlone(split("100"), D(2023, 3, 1)), D(2023, 3, 2), false},
        {"sold alone keeps its own date", true, soldAlone(split("100"), D(2025, 1, 1)), D(2024, 12, 1), true},
        {"attached, its own service date", false, attached("100", D(2021, 1, 1), D(2021, 6, 1)), D(2021, 3, 1), false},
        {"attached, after its own dates", false, attached("100", D(2021, 1, 1), D(2021, 6, 1)), D(2021, 6, 1), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompositeSharing::isEligibleAt(composite(c.compositeSold), c.component, c.date), c.eligible)
            << c.label;
}

TEST(CompositeSharing, CompositeDatesTotalTheOwnParts)
{
    // Each row holds a date, an amount and its induced part. A row whose induced part equals its
    // amount adds nothing, and rows on the same date merge: 100 + (80 − 30) = 150.
    const std::vector<CompositeSharing::DetailRow> rows = {
        {D(2022, 12, 31), C("100"), std::nullopt},
        {D(2021, 12, 31), C("70"), C("70")}, // wholly induced: no date of its own
        {D(2022, 12, 31), C("80"), C("30")},
        {D(2023, 12, 31), C("20"), std::nullopt},
    };
    const auto dates = CompositeSharing::compositeDates(rows);
    // The wholly induced date drops out, leaving two dates in ascending order.
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].Date, D(2022, 12, 31));
    EXPECT_EQ(dates[0].Total, C("150"));
    EXPECT_EQ(dates[1].Date, D(2023, 12, 31));
    EXPECT_EQ(dates[1].Total, C("20"));
}

TEST(CompositeSharing, DatedShares)
{
    using Kind = CompositeSharing::DetailKind;
    struct Case
    {
        const char *label;
        std::vector<ComponentFacts> components;
        std::vector<std::optional<Currency>> expected; // one date
    };
    // One revaluation of 100 on this date is shared in every case; each component's result holds
    // one share per date.
    const DateTime revalued = D(2022, 12, 31);
    // A component sold alone before the date gets nothing, and the remaining one takes all 100. An
    // attached component acquired after the date is skipped, so the remainder of 33.34 goes to the
    // third split component rather than to the final row.
    const std::vector<Case> cases = {
        {"100 over three equal components",
         {split("100"), split("100"), split("100")},
         amounts({"33.33", "33.33", "33.34"})},
        {"one eligible component takes the whole",
         {soldAlone(split("500"), D(2021, 1, 1)), split("500")},
         amounts({nullptr, "100"})},
        {"the last eligible takes the remainder, not the last row",
         {split("100"), split("100"), split("100"), attached("100", D(2023, 1, 1))},
         amounts({"33.33", "33.33", "33.34", nullptr})},
        {"an attached component acquired after the date gets nothing",
         {split("300"), attached("100", D(2023, 1, 1))},
         amounts({"100", nullptr})},
    };
    for (const Case &c : cases) {
        const auto shares =
            sharing.shareDated(Kind::Revaluations, {{revalued, C("100")}}, composite(false), c.components);
        std::vector<std::optional<Currency>> got;
        for (const auto &row : shares)
            got.push_back(row.at(0));
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST(CompositeSharing, DatesWithoutEligibleComponentsAreRefused)
{
    using Kind = CompositeSharing::DetailKind;
    const std::vector<ComponentFacts> components = {split("600"), split("400")};
    // The composite is sold on the first date, when following components are still eligible, so
    // only the two later dates lack a receiver. The message lists just those dates, comma-joined
    // as day/month/year, and the DetailKind chooses the French noun.
    const std::vector<CompositeSharing::DatedTotal> dates = {{D(2024, 6, 30), C("50")},
                                                             {D(2024, 12, 31), C("100")},
                                                             {D(2025, 6, 30), C("10")}};
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { (void)sharing.shareDated(Kind::Revaluations, dates, composite(true), components); },
        QStringLiteral("La(les) revalorisation(s) du 31/12/2024,30/06/2025 ne peuvent être appliquées aux "
                       "composants car ceux ci ont tous été cédés avant cet(ces) date(s)")));
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { (void)sharing.shareDated(Kind::Provisions, dates, composite(true), components); },
        QStringLiteral("La(les) provision(s) du 31/12/2024,30/06/2025 ne peuvent être appliquées aux composants "
                       "car ceux ci ont tous été cédés avant cet(ces) date(s)")));
}

TEST(CompositeSharing, DisposalShares)
{
    using Member = CompositeSharing::DisposalMember;
    struct Case
    {
        const char *label;
        CompositeSharing::DisposalAmount amount;
        std::vector<std::optional<Currency>> expected;
    };
    // A fresh member has no price yet, while a shared member already holds the same price in both
    // optional fields.
    const auto fresh = [](const char *valeurHT) { return Member{C(valeurHT), std::nullopt, std::nullopt}; };
    const auto shared = [](const char *valeurHT, const char *price) { return Member{C(valeurHT), C(price), C(price)}; };
    // 100 over three values of 300 gives 33.33, 33.33 and 33.34. When the new price of 200 differs
    // from the old 100, shares are redone by value: 66.67 twice and 200 − 133.34 = 66.66 last. An
    // equal price keeps 50, 25 and 25 as stored. With 500 of the 1000 gone in components sold
    // alone, 100 is split over the remaining 250 + 250, giving 50 each.
    const std::vector<Case> cases = {
        {"a price shared by value, the last taking the remainder",
         {C("100"), C("900"), C("900"), C("900"), C("0"), {fresh("300"), fresh("300"), fresh("300")}},
         amounts({"33.33", "33.33", "33.34"})},
        {"a price changed on the composite",
         {C("200"),
          C("900"),
          C("900"),
          C("900"),
          C("100"),
          {shared("300", "33.33"), shared("300", "33.33"), shared("300", "33.34")}},
         amounts({"66.67", "66.67", "66.66"})},
        {"unchanged price, nothing shared",
         {C("100"),
          C("900"),
          C("900"),
          C("900"),
          C("100"),
          {shared("300", "50"), shared("300", "25"), shared("300", "25")}},
         amounts({"50", "25", "25"})},
        {"components sold alone leave the rest to the followers",
         {C("100"), C("1000"), C("1000"), C("500"), C("0"), {fresh("250"), fresh("250")}},
         amounts({"50", "50"})},
    };
    for (const Case &c : cases) {
        std::vector<std::optional<Currency>> got;
        for (const Member &m : sharing.shareDisposal(c.amount)) {
            got.push_back(m.Montant);
            // Every share is recorded both as the amount and as its induced part.
            EXPECT_EQ(m.Induit, m.Montant) << c.label;
        }
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST(CompositeSharing, DisposalRefusals)
{
    // Both split components were disposed of on their own, so none is left to follow the
    // composite.
    const std::vector<ComponentFacts> allSoldAlone = {soldAlone(split("600"), D(2023, 1, 1)),
                                                      soldAlone(split("400"), D(2023, 2, 1))};
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { CompositeSharing::checkSplitDisposals(allSoldAlone); },
        QStringLiteral("La cession d'une immobilisation composée ne peut être le résultat de la cession de tout ses "
                       "composants. Veuillez saisir les informations de cession au niveau du composé!")));
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { CompositeSharing::checkDisposalFollowers(composite(true), allSoldAlone); },
        QStringLiteral("Cession impossible - Tous les composants ont été cédés individuellement!")));

    // One component that still follows the composite lifts both refusals.
    const std::vector<ComponentFacts> oneFollows = {allSoldAlone[0], split("400")};
    EXPECT_NO_THROW(CompositeSharing::checkSplitDisposals(oneFollows));
    EXPECT_NO_THROW(CompositeSharing::checkDisposalFollowers(composite(true), oneFollows));
    // Attached components sold alone say nothing about the split ones.
    EXPECT_NO_THROW(CompositeSharing::checkSplitDisposals({soldAlone(attached("100", D(2021, 1, 1)), D(2023, 1, 1))}));
    // A composite without components may be sold.
    EXPECT_NO_THROW(CompositeSharing::checkDisposalFollowers(composite(true), {}));
}

TEST(CompositeSharing, InducedPartsGivenBack)
{
    // The induced part is subtracted, so 70 − 50 = 20; subtracting the whole amount gives an empty
    // value rather than 0, and with no induced part the amount stays whole.
    EXPECT_EQ(CompositeSharing::withoutInducedPart(C("70"), C("50")), amount("20"));
    EXPECT_EQ(CompositeSharing::withoutInducedPart(C("50"), C("50")), std::nullopt);
    EXPECT_EQ(CompositeSharing::withoutInducedPart(C("50"), std::nullopt), amount("50"));
}

CompositeTotals::Row totalsRow(int type, const char *valeurHT)
{
    CompositeTotals::Row r;
    r.Id_TypeRiza = type;
    r.ValeurHT = C(valeurHT);
    // Tax is 20 % of the value, multiplied by 2 and then divided by 10, so 600 gives 120.
    r.MontantTVA = C(valeurHT) * static_cast<std::int64_t>(2) / 10;
    // Every row carries a residual value of 10, so the three rows total 30 and the two split ones
    // 20.
    r.ValeurResiduelle = C("10");
    r.BaseComptable = r.ValeurHT;
    return r;
}

TEST(CompositeTotals, FollowTheRows)
{
    CompositeTotals t;
    CompositeTotals::Row a = totalsRow(AssetTexts::SplitComponent, "600");
    CompositeTotals::Row b = totalsRow(AssetTexts::SplitComponent, "400");
    b.Id_TypeCession = 301; // sold alone
    b.PlusOuMoinsValueCT = C("25");
    CompositeTotals::Row c = totalsRow(AssetTexts::AttachedComponent, "300");
    for (const auto &row : {a, b, c})
        t.add(row, true);
    // CumValeurHT, CumMontantTVA and CumBaseComptable count split components only (600 + 400, 120
    // + 80), and CumNonEclValeurHT takes the attached 300. CumValHTCedeInduit is 600 + 300,
    // leaving out the component sold alone.
    EXPECT_EQ(t.CumValeurHT, C("1000"));
    EXPECT_EQ(t.CumMontantTVA, C("200"));
    EXPECT_EQ(t.CumBaseComptable, C("1000"));
    EXPECT_EQ(t.CumNonEclValeurHT, C("300"));
    EXPECT_EQ(t.CumValHTCedeInduit, C("900"));
    EXPECT_EQ(t.CumValeurResiduelle, C("30"));
    EXPECT_EQ(t.CumVREclat, C("20"));
    EXPECT_EQ(t.VREclat, C("30"));
    // The gain of the component sold alone reaches the short-term total; with no long-term gain,
    // that total stays empty.
    EXPECT_EQ(t.PlusOuMoinsValueCT, amount("25"));
    EXPECT_EQ(t.PlusOuMoinsValueLT, std::nullopt);

    // An edit: the old values out, the new ones in, nothing counted twice.
    CompositeTotals::Row a2 = a;
    a2.ValeurHT = C("700");
    // Removing before adding makes the edit replace 600 with 700: 1000 − 600 + 700 = 1100, and the
    // induced total becomes 700 + 300.
    t.remove(a);
    t.add(a2, false);
    EXPECT_EQ(t.CumValeurHT, C("1100"));
    EXPECT_EQ(t.CumValHTCedeInduit, C("1000"));
    EXPECT_EQ(t.VREclat, C("30"));

    // A row marked deleted only comes out; the gains summing to 0 are empty.
    t.remove(b);
    // Removing b takes out its 400 and its 25 gain, which leaves the short-term total empty rather
    // than 0.
    EXPECT_EQ(t.CumValeurHT, C("700"));
    EXPECT_EQ(t.PlusOuMoinsValueCT, std::nullopt);
}

TEST(AssetTexts, GetEllapsedYM)
{
    // Months are split into years and remaining months, with French singular and plural forms; 0
    // months gives an empty text.
    const std::vector<std::pair<int, QString>> cases = {
        {0, QString()},
        {5, QStringLiteral("5 mois")},
        {12, QStringLiteral("1 an")},
        {18, QStringLiteral("1 an et 6 mois")},
        {24, QStringLiteral("2 ans")},
        {30, QStringLiteral("2 ans et 6 mois")},
    };
    for (const auto &[months, text] : cases)
        EXPECT_EQ(AssetTexts::GetEllapsedYM(months, QString()), text) << months;
    // A non-empty prefix is placed in front of the text unchanged.
    EXPECT_EQ(AssetTexts::GetEllapsedYM(30, QStringLiteral("Durée : ")), QStringLiteral("Durée : 2 ans et 6 mois"));
    EXPECT_EQ(AssetTexts::GetEllapsedYM(5, QStringLiteral("Durée : ")), QStringLiteral("Durée : 5 mois"));
}

} // namespace
