/*
 * Checks partial plans: the stored accounting plan is cut between two dates, and annuities that a
 * bound falls inside are split into pieces. store computes a linear plan of the given base over 60
 * months from 1 January 2020, that is five annuities of 200 per 1000, and writes it into rows. cut
 * then rebuilds the plan from those rows between since and until, and results land in dots. The
 * tests check the pieces and the partial sums, and that the plan total stays unchanged.
 */
#include "assets/engine/DotsObject.h"
#include "assets/engine/PartialPlan.h"
#include "assets/engine/PlanEngine.h"

#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

/// The stored accounting plan of an asset acquired on 1 January 2020,
/// linear over 5 calendar years, cut at pairs of dates.
class Partial : public ::testing::Test
{
protected:
    // The stored plan must exist in rows before cut, because the partial plan is read back from
    // the stored annuities.
    void store(const char *vo)
    {
        formulas = CallablePlanFormulas::linear(C(vo));
        rule.Longevity = 60;
        rule.DateRef = D(2020, 1, 1);
        TDotsObject computed;
        engine.ComputePlan(computed, asset, rule, formulas, rows, PlanRequest{});
        computed.UpdateDataSet(rows, dtComptable, false);
    }
    void cut(DateTime since, DateTime until)
    {
        // A new PartialPlan is built over the same engine, and so the same years, on every call.
        PartialPlan(engine).BuildPartialPlan(dots, asset, rule, formulas, rows, dtComptable, since, until);
    }
    TDotObject &dot(int index)
    {
        TDotObject *d = dots.getDotObject(index);
        if (!d)
            throw std::out_of_range("no such annuity");
        return *d;
    }

    FinancialYears years{calendarYears(2020, 5)};
    PlanEngine engine{years, 2};
    PlanAsset asset;
    PlanRule rule;
    CallablePlanFormulas formulas;
    AnnuityRowList rows;
    TDotsObject dots;
};

TEST_F(Partial, BoundsOnAnnuityBoundariesSplitNothing)
{
    store("1000");
    struct Case
    {
        DateTime since, until;
        DateTime calcSince, calcUntil;
        const char *sum;
    };
    // Bounds that fall on annuity boundaries leave five annuities. A time of day on the last day
    // counts as that day, and bounds outside the plan are clamped to 2020 to 2024. 2021 and 2022
    // give 2 × 200 = 400, and 2024 alone gives 200.
    const Case cases[] = {
        {D(2021, 1, 1), D(2022, 12, 31), D(2021, 1, 1), D(2022, 12, 31), "400"},
        {D(2021, 1, 1), DateTime::encodeDateTime(2022, 12, 31, 17, 0, 0), D(2021, 1, 1), D(2022, 12, 31), "400"},
        {D(2019, 1, 1), D(2030, 12, 31), D(2020, 1, 1), D(2024, 12, 31), "1000"},
        {D(2024, 1, 1), D(2024, 12, 31), D(2024, 1, 1), D(2024, 12, 31), "200"},
    };
    for (const Case &c : cases) {
        cut(c.since, c.until);
        EXPECT_EQ(dots.Count(), 5);
        EXPECT_EQ(dots.CalcSince(), c.calcSince);
        EXPECT_EQ(dots.CalcUntil(), c.calcUntil);
        EXPECT_EQ(dots.StoredPartialCumsDot(), C(c.sum));
        EXPECT_EQ(dots.StoredPartialCumDotVO(), C(c.sum));
        EXPECT_EQ(dots.CumsDot(), C("1000"));
    }
}

TEST_F(Partial, BoundsInAYearMissingFromTheFolder)
{
    std::vector<FinancialYear> list = calendarYears(2020, 5);
    // The walk then follows 2020, 2022, 2023 and 2024, then a twelve-month period for 2025, still
    // five annuities of 200.
    list.erase(list.begin() + 1); // no 2021: the plan runs 2020, then 2022 to 2025
    years = FinancialYears(list);
    store("1000");
    struct Case
    {
        DateTime since, until;
        const char *sum;
    };
    // A cut that lies wholly in the missing year holds no annuity. March 2021 to 2023 covers 2022
    // and 2023, which is 400. A cut ending in 2021 keeps only 2020. No bound splits anything, so
    // the count stays 5.
    const Case cases[] = {
        {D(2021, 3, 1), D(2021, 9, 30), "0"},
        {D(2021, 3, 1), D(2023, 12, 31), "400"},
        {D(2020, 1, 1), D(2021, 6, 30), "200"},
    };
    for (const Case &c : cases) {
        cut(c.since, c.until);
        EXPECT_EQ(dots.Count(), 5) << c.sum;
        EXPECT_EQ(dots.StoredPartialCumsDot(), C(c.sum)) << c.since.toDate().toString().toStdString();
    }
}

TEST_F(Partial, PeriodInsideOneAnnuityGivesThreePieces)
{
    store("1000");
    // The 2021 annuity of 200 splits into 3, 6 and 3 months, giving 50, 100 and 50. That adds two
    // annuities, and every piece keeps exercice 2.
    cut(D(2021, 4, 1), D(2021, 9, 30));
    ASSERT_EQ(dots.Count(), 7);
    struct Piece
    {
        DateTime debut, fin;
        double months;
        const char *amount;
    };
    const Piece pieces[] = {
        {D(2021, 1, 1), D(2021, 3, 31), 3, "50"},
        {D(2021, 4, 1), D(2021, 9, 30), 6, "100"},
        {D(2021, 10, 1), D(2021, 12, 31), 3, "50"},
    };
    for (int i = 0; i < 3; ++i) {
        const Piece &p = pieces[i];
        const TDotObject &d = dot(i + 1);
        EXPECT_EQ(d.debutPer(), p.debut) << i;
        EXPECT_EQ(d.finPer(), p.fin) << i;
        EXPECT_DOUBLE_EQ(d.Duree(), p.months) << i;
        EXPECT_EQ(d.Dot(), C(p.amount)) << i;
        EXPECT_EQ(d.IDEx(), 2) << i;
    }
    EXPECT_EQ(dots.CalcSince(), D(2021, 4, 1));
    EXPECT_EQ(dots.CalcUntil(), D(2021, 9, 30));
    EXPECT_EQ(dots.StoredPartialCumsDot(), C("100"));
    // The annuities after the pieces carry on from them.
    EXPECT_DOUBLE_EQ(dot(4).DureeCumul(), 36);
    EXPECT_EQ(dot(4).DotVOAnt(), C("400"));
    EXPECT_EQ(dot(4).VNC(), C("600"));
    EXPECT_EQ(dots.CumsDot(), C("1000"));
    // Nothing is written back.
    EXPECT_EQ(rows.rowCount(), 5);
}

TEST_F(Partial, SplittingTheLastAnnuityKeepsThePlanTotal)
{
    store("1000");
    // The 2024 annuity of 200 splits at 30 June into 100 and 100. The partial sum is 4 × 200 + 100
    // = 900.
    cut(D(2020, 1, 1), D(2024, 6, 30));
    ASSERT_EQ(dots.Count(), 6);
    EXPECT_EQ(dot(4).Dot(), C("100"));
    EXPECT_EQ(dot(5).Dot(), C("100"));
    EXPECT_EQ(dots.StoredPartialCumsDot(), C("900"));
    EXPECT_EQ(dots.CumsDot(), C("1000"));

    // A plan that stopped at a disposal: its last annuity is shared, not
    // completed to the whole remaining value.
    rows = AnnuityRowList();
    asset.Id_TypeCession = 301;
    asset.DateCession = D(2022, 6, 15);
    asset.DotationComp = true;
    store("1000");
    // With the disposal in 2022 and DotationComp set, the stored plan is 200 three times, which is
    // 600. The 2022 annuity splits 3/9 into 50 and 150.
    cut(D(2022, 1, 1), D(2022, 3, 31));
    ASSERT_EQ(dots.Count(), 4);
    EXPECT_EQ(dots.StoredPartialCumsDot(), C("50"));
    EXPECT_EQ(dot(3).Dot(), C("150"));
    EXPECT_EQ(dots.CumsDot(), C("600"));
}

TEST_F(Partial, ForcedAnnuityIsSharedByThePieces)
{
    struct Case
    {
        int year;             // index of the forced annuity
        const char *computed; // the first piece's computed part on VO
        DateTime cut;
        const char *first, *second;
    };
    // The base of 6000 gives 1200 a year, and the annuity at index year is forced to 1200. With
    // equal computed parts, the split is even whatever the months. With no computed part, the
    // months decide: 1200 × 3 / 12 = 300 against 900.
    const Case cases[] = {
        {1, "600", D(2021, 6, 30), "600", "600"}, // shared by the computed parts
        {1, "200", D(2021, 3, 31), "600", "600"}, // equal parts over 3 and 9 months
        {1, "0", D(2021, 3, 31), "300", "900"},   // no computed part: shared by the months
        {4, "300", D(2024, 6, 30), "300", "900"}, // the last annuity's second piece computes what remains
    };
    for (const Case &c : cases) {
        rows = AnnuityRowList();
        store("6000");
        AnnuityRow forced = rows.at(c.year);
        forced.plan(dtComptable).Forced = true;
        forced.plan(dtComptable).Dotation = C("1200");
        forced.plan(dtComptable).DotAcquisition = C("1200");
        rows.post(c.year, forced);
        const char *computed = c.computed;
        formulas.setFormula(RuleFormula::DotVO,
                            [computed](const PlanFormulaContext &) { return FormulaValue::fromCurrency(C(computed)); });

        // Cutting from the day after c.cut splits the forced annuity at c.cut, and runs to the end
        // of the plan.
        cut(c.cut + 1, D(2024, 12, 31));
        ASSERT_EQ(dots.Count(), 6) << c.computed;
        TDotObject &first = dot(c.year);
        TDotObject &second = dot(c.year + 1);
        EXPECT_TRUE(first.Forced());
        EXPECT_TRUE(second.Forced());
        EXPECT_EQ(first.DotVOSM(), C(c.first)) << c.computed;
        EXPECT_EQ(second.DotVOSM(), C(c.second)) << c.computed;
        EXPECT_EQ(first.Dot() + second.Dot(), C("1200"));
        EXPECT_EQ(second.DotVOAnt(), C("1200") * c.year + C(c.first));
        // The partial sum holds the second piece plus the (4 − year) full annuities after it, 1200
        // each.
        EXPECT_EQ(dots.StoredPartialCumsDot(), C(c.second) + C("1200") * (4 - c.year));
        EXPECT_EQ(dots.CumsDot(), C("6000"));
    }
}

} // namespace
