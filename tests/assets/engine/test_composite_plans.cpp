/*
 * Tests CompositePlans in both directions: aggregate folds members' yearly annuities into one
 * composite plan per financial year, and shareCompositePlan splits a composite plan back over its
 * components by their bases. Two builders supply the data: annuity gives member rows whose
 * accounting and tax sides match, and compositePlan gives straight-line composite plans.
 * expectPlan compares the accounting columns and both sides' cumulative durations row by row. The
 * refusal test depends on the sharing identity defined at file scope, whose code and label appear
 * in the expected message.
 */
#include "assets/engine/AssetTexts.h"
#include "assets/engine/CompositePlans.h"
#include "assets/engine/EVazor_DM.h"

#include "tests/assets/TestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

/// A component's annuity of the calendar year \a year, the same on both
/// sides: opening value, depreciation, closing value, 12 months.
MemberAnnuity annuity(int idBien, int year, const char *opening, const char *dotation, bool disposed = false)
{
    // Both sides get the same figures, so aggregated results can be checked on the accounting side
    // alone; the tax side differs only where a test overrides it.
    MemberAnnuity a;
    a.Id_Bien = idBien;
    a.Id_TypeRiza = AssetTexts::SplitComponent;
    a.AnCession = disposed;
    a.Row.DebutEx = D(year, 1, 1);
    a.Row.FinEx = D(year, 12, 31);
    for (TDotType type : {dtComptable, dtFiscale}) {
        AnnuityPlanColumns &p = a.Row.plan(type);
        p.Duree = 12;
        p.VNCDebut = C(opening);
        p.DotAcquisition = C(dotation);
        p.Dotation = C(dotation);
        // The closing value is derived, so annuity(1, 2020, "1000", "100") runs from 1000 to 900
        // on each side.
        p.VNCFin = C(opening) - C(dotation);
    }
    return a;
}

// One expected aggregated row: debut identifies the period, and cumul is checked against the
// cumulative duration of both sides.
struct Expected
{
    DateTime debut;
    const char *vncDebut, *dotation, *vncFin; // accounting side; nullptr: empty
    double cumul;
};

// Compares an aggregated plan with its expectation row by row and tags every failure with the case
// label and row index.
void expectPlan(const std::vector<AnnuityRow> &plan, const std::vector<Expected> &expected, const char *label)
{
    // ASSERT returns from this helper on a size mismatch, so the loop never indexes past either
    // vector, while the calling loop goes on to its next case.
    ASSERT_EQ(plan.size(), expected.size()) << label;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const AnnuityPlanColumns &p = plan[i].plan(dtComptable);
        EXPECT_EQ(plan[i].DebutEx, expected[i].debut) << label << " #" << i;
        EXPECT_EQ(p.VNCDebut, amount(expected[i].vncDebut)) << label << " #" << i;
        EXPECT_EQ(p.Dotation, amount(expected[i].dotation)) << label << " #" << i;
        EXPECT_EQ(p.VNCFin, amount(expected[i].vncFin)) << label << " #" << i;
        // An empty CumulDuree reads as 0 here, so an expected cumul of 0 also accepts an empty
        // one.
        EXPECT_DOUBLE_EQ(plan[i].plan(dtComptable).CumulDuree.value_or(0), expected[i].cumul) << label << " #" << i;
        EXPECT_DOUBLE_EQ(plan[i].plan(dtFiscale).CumulDuree.value_or(0), expected[i].cumul) << label << " #" << i;
    }
}

TEST(CompositePlans, Aggregation)
{
    // Five calendar years from 2020, yet the expected plans end at the last year holding data, so
    // trailing years without annuities produce no rows.
    const FinancialYears years(calendarYears(2020, 5));
    struct Case
    {
        const char *label;
        std::vector<MemberAnnuity> annuities;
        bool onlySplit;
        std::vector<Expected> expected;
    };
    // An attached component running from 300 to 270, used to tell the split-only aggregation apart
    // from the whole one.
    MemberAnnuity attachedRow = annuity(3, 2020, "300", "30");
    attachedRow.Id_TypeRiza = AssetTexts::AttachedComponent;
    // A deleted row worth 500 that must reach neither total.
    MemberAnnuity deletedRow = annuity(4, 2020, "500", "50");
    deletedRow.Deleted = true;
    // The gap-year inputs arrive out of order but come back by year; 2021 has no annuity, so it
    // carries 900 with an empty depreciation and 24 months, and 2022 opens at 900 + 500 = 1400. In
    // the disposal case 2021 opens at 1080 − 540 − 360 = 180, because the closing values of both
    // disposed components leave the total.
    const std::vector<Case> cases = {
        {"a gap year holds durations and running values",
         {annuity(2, 2022, "500", "50"), annuity(1, 2020, "1000", "100")},
         false,
         {{D(2020, 1, 1), "1000", "100", "900", 12},
          {D(2021, 1, 1), "900", nullptr, "900", 24},
          {D(2022, 1, 1), "1400", "50", "1350", 36}}},
        {"opening values count once per component",
         {annuity(1, 2020, "600", "60"), annuity(2, 2020, "400", "40"), annuity(1, 2021, "540", "60"),
          annuity(2, 2021, "360", "40")},
         false,
         {{D(2020, 1, 1), "1000", "100", "900", 12}, {D(2021, 1, 1), "900", "100", "800", 24}}},
        {"two disposals in a year take both closing values out",
         {annuity(1, 2020, "600", "60", true), annuity(2, 2020, "400", "40", true), annuity(3, 2020, "200", "20"),
          annuity(3, 2021, "180", "20")},
         false,
         {{D(2020, 1, 1), "1200", "120", "1080", 12}, {D(2021, 1, 1), "180", "20", "160", 24}}},
        {"only split components, deleted rows passed over",
         {annuity(1, 2020, "600", "60"), attachedRow, deletedRow},
         true,
         {{D(2020, 1, 1), "600", "60", "540", 12}}},
        {"attached components counted in the whole aggregation",
         {annuity(1, 2020, "600", "60"), attachedRow},
         false,
         {{D(2020, 1, 1), "900", "90", "810", 12}}},
    };
    // onlySplit limits the totals to split components, so the attached row is dropped in one case
    // and counted in the other.
    for (const Case &c : cases)
        expectPlan(CompositePlans::aggregate(c.annuities, c.onlySplit, years, 360), c.expected, c.label);
}

TEST(CompositePlans, AggregatedRowsCarryTheDerogatoryBalance)
{
    MemberAnnuity a = annuity(1, 2020, "1000", "100");
    // The tax side depreciates 150 against the accounting side's 100, so the first year's
    // derogatory amount is 150 − 100 = 50.
    a.Row.plan(dtFiscale).Dotation = C("150");
    MemberAnnuity b = annuity(1, 2021, "900", "100");
    b.Row.plan(dtFiscale).Dotation = C("120");
    const auto plan = CompositePlans::aggregate({a, b}, false, FinancialYears(calendarYears(2020, 2)), 360);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].AmortDerogatoire, amount("50"));
    EXPECT_EQ(plan[1].AmortDerogatoire, amount("20"));
    // The balance accumulates over the years: 50 + 20 = 70.
    EXPECT_EQ(plan[1].SoldeAmortDerogatoire, amount("70"));
    // Rows inside the financial years carry the year's identifier, which is 1 for the first year.
    EXPECT_EQ(plan[0].Id_Exercice, 1);
}

TEST(CompositePlans, ZeroAmountsAndDurationsAreEmpty)
{
    MemberAnnuity a = annuity(1, 2020, "0", "0");
    // Only the accounting side loses its duration; with zero amounts and no duration, every
    // accounting column comes back empty rather than 0.
    a.Row.plan(dtComptable).Duree = 0;
    const auto plan = CompositePlans::aggregate({a}, false, FinancialYears(calendarYears(2020, 1)), 360);
    ASSERT_EQ(plan.size(), 1u);
    const AnnuityPlanColumns &cpt = plan[0].plan(dtComptable);
    EXPECT_EQ(cpt.Dotation, std::nullopt);
    EXPECT_EQ(cpt.DotAcquisition, std::nullopt);
    EXPECT_EQ(cpt.VNCDebut, std::nullopt);
    EXPECT_EQ(cpt.VNCFin, std::nullopt);
    EXPECT_EQ(cpt.CumulDuree, std::nullopt);
    // The tax side has a duration: its net book values stay.
    EXPECT_EQ(plan[0].plan(dtFiscale).VNCDebut, amount("0"));
}

TEST(CompositePlans, PeriodsOffTheFinancialYearsRunTwelveMonths)
{
    // Beyond the folder's years: 12 months from the start, an end on
    // 28 February of a leap year moved to the 29th.
    struct Case
    {
        DateTime start, end;
    };
    const std::vector<Case> cases = {
        {D(2023, 3, 1), D(2024, 2, 29)},
        {D(2024, 3, 1), D(2025, 2, 28)},
        {D(2023, 7, 15), D(2024, 7, 14)},
    };
    for (const Case &c : cases) {
        MemberAnnuity a = annuity(1, 2020, "100", "10");
        a.Row.DebutEx = c.start;
        // The only financial year is 2020, so each moved start falls outside it and the end comes
        // from the start alone: a start of 15 July ends on 14 July of the next year, and a start
        // of 1 March ends on the last day of the next February, the 29th in a leap year.
        const auto plan = CompositePlans::aggregate({a}, false, FinancialYears(calendarYears(2020, 1)), 365);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].DebutEx, c.start);
        EXPECT_EQ(plan[0].FinEx, c.end);
        // A period outside the folder's years has no year identifier.
        EXPECT_EQ(plan[0].Id_Exercice, std::nullopt);
    }
}

/// A composite plan of \a count calendar years from 2020 depreciating \a each a year on the accounting side.
std::vector<AnnuityRow> compositePlan(int count, const char *opening, const char *each)
{
    // Straight-line plan: each year removes each from the running value, so compositePlan(2,
    // "300", "100") goes 300, 200, 100 and does not reach 0 by itself.
    std::vector<AnnuityRow> plan;
    Currency running = C(opening);
    for (int i = 0; i < count; ++i) {
        AnnuityRow r;
        r.DebutEx = D(2020 + i, 1, 1);
        r.FinEx = D(2020 + i, 12, 31);
        r.Id_Exercice = i + 1;
        AnnuityPlanColumns &p = r.plan(dtComptable);
        p.Duree = 12;
        // Cumulative months: 12, 24, 36 and so on.
        p.CumulDuree = 12.0 * (i + 1);
        p.VNCDebut = running;
        p.DotAcquisition = C(each);
        p.Dotation = C(each);
        running -= C(each);
        p.VNCFin = running;
        plan.push_back(r);
    }
    return plan;
}

// Identity used in the zero-base refusal, where its code and label appear in brackets.
const CompositeSharing sharing(CompositeIdentity{QStringLiteral("CPS"), QStringLiteral("Chaîne de production"), 2});

TEST(CompositePlans, ShareIntoThirds)
{
    using Bases = CompositePlans::Bases;
    // Every composite base is 300 and each component's is 100, so each component takes a third.
    const Bases composite{C("300"), C("300"), C("300"), Currency()};
    const Bases third{C("100"), C("100"), C("100"), Currency()};
    const auto shares = CompositePlans::shareCompositePlan(compositePlan(2, "300", "100"), composite,
                                                           {third, third, third}, DateTime(), sharing);
    ASSERT_EQ(shares.size(), 3u);
    // 100 / 3 rounds to 33.33 for the first two components, and the last takes the remainder 100 −
    // 66.66 = 33.34.
    const char *firstYear[] = {"33.33", "33.33", "33.34"};
    for (std::size_t c = 0; c < 3; ++c) {
        ASSERT_EQ(shares[c].size(), 2u);
        const AnnuityPlanColumns &y1 = shares[c][0].plan(dtComptable);
        EXPECT_EQ(y1.DotAcquisition, amount(firstYear[c])) << c;
        EXPECT_EQ(y1.VNCDebut, amount("100")) << c;
        EXPECT_EQ(shares[c][1].Id_Exercice, 2);
        EXPECT_DOUBLE_EQ(shares[c][1].plan(dtComptable).CumulDuree.value_or(0), 24);
        // What is left above the residual value moves into the last annuity.
        const AnnuityPlanColumns &y2 = shares[c][1].plan(dtComptable);
        EXPECT_EQ(y2.VNCFin, amount("0")) << c;
        // The plan leaves 100 of 300 undepreciated, yet each component's two depreciations total
        // its whole 100: year 2 takes what year 1 left, for example 66.66 for the last component,
        // and ends at 0.
        EXPECT_EQ(*y1.Dotation + *y2.Dotation, C("100")) << c;
        EXPECT_EQ(y2.DotAcquisition, y2.Dotation) << c;
        // The last year's derogatory balance is the running sum of both years' derogatory amounts.
        EXPECT_EQ(shares[c][1].SoldeAmortDerogatoire, *shares[c][0].AmortDerogatoire + *shares[c][1].AmortDerogatoire)
            << c;
    }
}

TEST(CompositePlans, SingleComponentTakesTheWholePlan)
{
    using Bases = CompositePlans::Bases;
    const Bases composite{C("300"), C("300"), C("300"), Currency()};
    const auto plan = compositePlan(3, "300", "100");
    // The lone component's bases of 120, 120 and 0 differ from the composite's 300, yet it
    // receives each annuity unchanged, so no ratio applies to a single component.
    const auto shares = CompositePlans::shareCompositePlan(plan, composite, {{C("120"), C("120"), C("0"), Currency()}},
                                                           DateTime(), sharing);
    ASSERT_EQ(shares.size(), 1u);
    for (std::size_t a = 0; a < plan.size(); ++a) {
        EXPECT_EQ(shares[0][a].plan(dtComptable).DotAcquisition, plan[a].plan(dtComptable).DotAcquisition) << a;
        EXPECT_EQ(shares[0][a].plan(dtComptable).VNCFin, plan[a].plan(dtComptable).VNCFin) << a;
    }
}

TEST(CompositePlans, DisposedCompositeKeepsItsLastValue)
{
    // Disposed of on or before the end of the last annuity, the composite
    // keeps what is left; disposed of later, the last annuity takes it.
    using Bases = CompositePlans::Bases;
    const Bases composite{C("300"), C("300"), C("300"), Currency()};
    const struct
    {
        DateTime disposal;
        const char *vncFin, *dotation;
    } cases[] = {
        {D(2021, 6, 30), "100", "100"},
        {D(2021, 12, 31), "100", "100"}, // the last annuity's end
        {D(2022, 1, 1), "0", "200"},
    };
    // With no disposal, as in ShareIntoThirds, the last annuity is pushed down to 0. A disposal up
    // to the last annuity's end leaves the plan's 100 in place. A disposal after it makes the last
    // depreciation 100 + 100 = 200.
    for (const auto &c : cases) {
        const auto shares =
            CompositePlans::shareCompositePlan(compositePlan(2, "300", "100"), composite,
                                               {{C("300"), C("300"), C("300"), Currency()}}, c.disposal, sharing);
        EXPECT_EQ(shares[0][1].plan(dtComptable).VNCFin, amount(c.vncFin)) << testing::PrintToString(c.disposal);
        EXPECT_EQ(shares[0][1].plan(dtComptable).Dotation, amount(c.dotation)) << testing::PrintToString(c.disposal);
    }
}

TEST(CompositePlans, ShareCarriesTheProvisions)
{
    // A provision's parts go by the HT ratio, the acquisition's by the
    // accounting base's: the first component holds a third of the value and
    // half of the base.
    using Bases = CompositePlans::Bases;
    std::vector<AnnuityRow> plan = compositePlan(2, "300", "100");
    AnnuityPlanColumns &first = plan[0].plan(dtComptable);
    // The first year gets a provision of 60 with 30 charged and a depreciation of 100 − 30 = 70,
    // so it closes at 300 − 70 − 60 = 170.
    first.DotProv = C("30");
    first.Prov = C("60");
    first.Dotation = C("70");
    first.VNCFin = C("170");
    const Bases composite{C("300"), C("300"), C("300"), Currency()};
    const auto shares = CompositePlans::shareCompositePlan(
        plan, composite, {{C("100"), C("150"), C("150"), Currency()}, {C("200"), C("150"), C("150"), Currency()}},
        DateTime(), sharing);
    const struct
    {
        const char *acquisition, *dotProv, *prov, *dotation, *vncDebut, *vncFin;
    } expected[] = {
        {"50", "10", "20", "40", "150", "90"},
        {"50", "20", "40", "30", "150", "80"},
    };
    // Traced for the first component: half of 100 gives an acquisition share of 50, and a third of
    // 30 and of 60 gives 10 and 20. Depreciation is 50 − 10 = 40, the opening value is half of
    // 300, or 150, and the closing value is 150 − 40 − 20 = 90.
    for (std::size_t c = 0; c < 2; ++c) {
        const AnnuityPlanColumns &p = shares[c][0].plan(dtComptable);
        EXPECT_EQ(p.DotAcquisition, amount(expected[c].acquisition)) << c;
        EXPECT_EQ(p.DotProv, amount(expected[c].dotProv)) << c;
        EXPECT_EQ(p.Prov, amount(expected[c].prov)) << c;
        EXPECT_EQ(p.Dotation, amount(expected[c].dotation)) << c;
        EXPECT_EQ(p.VNCDebut, amount(expected[c].vncDebut)) << c;
        EXPECT_EQ(p.VNCFin, amount(expected[c].vncFin)) << c;
        // Each component's second year opens where its first closed, so the shares stay chained
        // across years.
        EXPECT_EQ(shares[c][1].plan(dtComptable).VNCDebut, amount(expected[c].vncFin)) << c;
    }
}

TEST(CompositePlans, ZeroCompositeValueIsRefused)
{
    using Bases = CompositePlans::Bases;
    // Bases{} leaves every composite base at 0, so there is nothing to divide by; the message
    // quotes the component's 120 in French number format along with the sharing identity.
    EXPECT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [&] {
            (void)CompositePlans::shareCompositePlan(compositePlan(1, "300", "100"), Bases{},
                                                     {{C("120"), C("120"), C("0"), Currency()}}, DateTime(), sharing);
        },
        QStringLiteral("Impossible de répartir le montant 120,00 de l'immobilisation composée [CPS] "
                       "[Chaîne de production] sur ses composants : la base de répartition est nulle")));
}

} // namespace
