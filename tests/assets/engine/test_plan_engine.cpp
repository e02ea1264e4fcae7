/*
 * Checks the depreciation plan engine on one asset: linear and prorated plans, reusing the stored
 * annuities, the accounting and tax plans sharing rows, closed years, disposals, forced amounts,
 * provisions and revaluations, rounding, and its errors. The fixture sets a rule through setAsset,
 * computes into dots from the stored rows, and can write the result back with computeAndStore, as
 * a save does. Tests that rely on stored annuities must call computeAndStore before changing the
 * rule or the rows, because compute reads rows and leaves them as they were.
 */
#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/PlanEngine.h"

#include "tests/assets/TestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

/// One asset, the folder's years and the stored annuities of its plan.
class Plan : public ::testing::Test
{
protected:
    // Replaces the years in place, so the engine built on them sees the new list at its next
    // computation.
    void setYears(std::vector<FinancialYear> list) { years = FinancialYears(std::move(list)); }
    void setAsset(const char *vo, int months, rz::DateTime acquired, bool proratis)
    {
        // A linear plan of the given base. Later tests replace single formulas of it with lambdas.
        formulas = CallablePlanFormulas::linear(C(vo));
        rule.Longevity = months;
        rule.DateRef = acquired;
        rule.Proratis = proratis;
    }
    void compute(PlanRequest request = {}) { engine.ComputePlan(dots, asset, rule, formulas, rows, request); }
    /// Computes and writes the plan back, as a save does.
    void computeAndStore(PlanRequest request = {})
    {
        compute(request);
        // Only the columns of the requested plan type are written back.
        dots.UpdateDataSet(rows, request.DotType, false);
    }
    TDotObject &dot(int index)
    {
        // An index past the plan throws out_of_range, so a wrong count fails the test instead of
        // reading a null annuity.
        TDotObject *d = dots.getDotObject(index);
        if (!d)
            throw std::out_of_range("no such annuity");
        return *d;
    }
    rz::Currency total() const { return dots.CumsDot(); }

    FinancialYears years{calendarYears(2020, 5)};
    PlanEngine engine{years, 2};
    PlanAsset asset;
    PlanRule rule;
    CallablePlanFormulas formulas;
    AnnuityRowList rows;
    TDotsObject dots;
};

TEST_F(Plan, LinearFromFirstJulyProratedAndNot)
{
    struct Case
    {
        bool proratis;
        std::vector<double> months;
        std::vector<const char *> amounts;
    };
    // 1000 over 36 months from 1 July. Prorated, that is 6, 12, 12 and 6 months. Not prorated, it
    // is three full years: 333.33, then 666.67 × 12 / 24 = 333.335, rounded to 333.34, then the
    // remaining 333.33.
    const Case cases[] = {
        {true, {6, 12, 12, 6}, {"166.67", "333.33", "333.33", "166.67"}},
        {false, {12, 12, 12}, {"333.33", "333.34", "333.33"}}, // 666.67 x 12 / 24 lands on a half
    };
    for (const Case &c : cases) {
        setAsset("1000", 36, D(2020, 7, 1), c.proratis);
        compute();
        ASSERT_EQ(dots.Count(), static_cast<int>(c.months.size())) << c.proratis;
        for (int i = 0; i < dots.Count(); ++i) {
            EXPECT_DOUBLE_EQ(dot(i).Duree(), c.months[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(dot(i).DotVO(), C(c.amounts[static_cast<std::size_t>(i)])) << i;
            // Periods begin on each financial year's first day, even when the first year is
            // prorated. The prorata shows only in Duree.
            EXPECT_EQ(dot(i).debutPer(), D(2020 + i, 1, 1));
            EXPECT_EQ(dot(i).IDEx(), i + 1);
            EXPECT_TRUE(dot(i).Computed());
            EXPECT_FALSE(dot(i).AnClos());
        }
        TDotObject &last = dot(dots.Count() - 1);
        // The last annuity always takes what remains of the base, so the plan ends with a net
        // value of zero.
        EXPECT_EQ(last.DotVO(), dots.VO() - last.DotVOAnt());
        EXPECT_EQ(total(), C("1000"));
        EXPECT_EQ(last.VNF(), rz::Currency());
        EXPECT_DOUBLE_EQ(last.DureeCumul(), 36);
        EXPECT_EQ(dot(0).VNC(), C("1000"));
        EXPECT_EQ(dots.DateFirstEx(), D(2020, 1, 1));
    }
}

TEST_F(Plan, RecomputingReusesTheStoredAnnuities)
{
    setAsset("1000", 36, D(2020, 7, 1), true);
    computeAndStore();
    ASSERT_EQ(rows.rowCount(), 4);
    // A shorter life: the same rows are reused, the last one cleared.
    rule.Longevity = 24;
    computeAndStore();
    ASSERT_EQ(dots.Count(), 3);
    EXPECT_EQ(dot(0).IDAn(), rows.at(0).Id_Annuite);
    EXPECT_EQ(dot(2).DotVO(), C("250"));
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_FALSE(rows.at(3).plan(dtComptable).hasPart());
    EXPECT_FALSE(rows.at(3).plan(dtComptable).Duree.has_value());
}

TEST_F(Plan, BothPlansShareTheRows)
{
    setAsset("1000", 36, D(2020, 1, 1), false);
    computeAndStore();
    rule.Longevity = 24;
    // The tax plan over 24 months writes 500 twice into the same rows as the accounting plan's
    // three annuities. No row is added.
    computeAndStore(PlanRequest{dtFiscale, false, rz::DateTime(), false});
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.at(0).plan(dtComptable).DotAcquisition, C("333.33"));
    EXPECT_EQ(rows.at(0).plan(dtFiscale).DotAcquisition, C("500"));
    EXPECT_EQ(rows.at(2).plan(dtComptable).Dotation, C("333.33"));
    EXPECT_FALSE(rows.at(2).plan(dtFiscale).hasPart());

    // Each plan loads its own columns back.
    compute(PlanRequest{dtFiscale, false, rz::DateTime(), false});
    EXPECT_EQ(dots.Count(), 2);
    EXPECT_EQ(dots.DeletedAnCount(), 1); // the third row holds no tax annuity
}

TEST_F(Plan, PeriodsBeyondTheYearsCrossALeapYear)
{
    // One defined year, March to February. Every later period is twelve months with exercice id 0,
    // and 4800 / 48 × 12 = 1200 each.
    setYears({FinancialYear{9, D(2021, 3, 1), D(2022, 2, 28), false}});
    setAsset("4800", 48, D(2021, 3, 1), false);
    compute();
    ASSERT_EQ(dots.Count(), 4);
    const rz::DateTime ends[] = {D(2022, 2, 28), D(2023, 2, 28), D(2024, 2, 29), D(2025, 2, 28)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dot(i).finPer(), ends[i]) << i;
        EXPECT_EQ(dot(i).IDEx(), i == 0 ? 9 : 0);
        EXPECT_DOUBLE_EQ(dot(i).Duree(), 12);
        EXPECT_EQ(dot(i).DotVO(), C("1200"));
    }
    EXPECT_EQ(dot(2).debutPer(), D(2023, 3, 1));
}

TEST_F(Plan, ClosedFirstYearIsKept)
{
    setAsset("1000", 36, D(2020, 7, 1), true);
    computeAndStore();
    // The first year is closed with an amount of its own.
    setYears(calendarYears(2020, 5, 1));
    AnnuityRow first = rows.at(0);
    first.AnClos = true;
    first.plan(dtComptable).DotAcquisition = C("200");
    rows.post(0, first);

    compute();
    ASSERT_EQ(dots.Count(), 4);
    EXPECT_FALSE(dot(0).Computed());
    EXPECT_TRUE(dot(0).AnClos());
    EXPECT_EQ(dot(0).DotVO(), C("200"));
    EXPECT_EQ(dots.CalcSince(), D(2021, 1, 1));
    // 800 remains over 30 months: 800 × 12 / 30 = 320 twice, then 160 for the last six months.
    const char *amounts[] = {"200", "320", "320", "160"};
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(dot(i).Computed());
        EXPECT_FALSE(dot(i).AnClos());
        EXPECT_EQ(dot(i).DotVO(), C(amounts[i])) << i;
    }
    EXPECT_EQ(dot(1).VNC(), C("800"));
    EXPECT_EQ(total(), C("1000"));

    // Recomputed retrospectively, the closed year is computed too and stays closed.
    compute(PlanRequest{dtComptable, true, rz::DateTime(), false});
    EXPECT_TRUE(dot(0).Computed());
    EXPECT_TRUE(dot(0).AnClos());
    EXPECT_EQ(dot(0).DotVO(), C("166.67"));
    EXPECT_FALSE(dot(1).AnClos());
}

TEST_F(Plan, PlanEndingInClosedYearsIsNotRecomputed)
{
    setAsset("1000", 12, D(2020, 1, 1), false);
    computeAndStore();
    setYears(calendarYears(2020, 5, 2));
    AnnuityRow first = rows.at(0);
    first.AnClos = true;
    rows.post(0, first);
    rule.Longevity = 36;
    // Every stored annuity lies in closed years, so the plan is kept as stored even though the
    // life is now 36 months.
    compute();
    ASSERT_EQ(dots.Count(), 1);
    EXPECT_FALSE(dot(0).Computed());
}

TEST_F(Plan, DisposalInTheThirdYear)
{
    struct Case
    {
        bool dotationComp;
        int annuities;
    };
    // 200 a year. Without DotationComp, the disposal year gets no annuity. With it, the disposal
    // year is computed like any other.
    for (const Case &c : {Case{false, 2}, Case{true, 3}}) {
        rows = AnnuityRowList();
        asset = PlanAsset();
        setAsset("1000", 60, D(2020, 1, 1), false);
        computeAndStore();
        ASSERT_EQ(rows.rowCount(), 5);

        asset.Id_TypeCession = 1;
        asset.DateCession = D(2022, 6, 15);
        asset.DotationComp = c.dotationComp;
        compute();
        ASSERT_EQ(dots.Count(), c.annuities) << c.dotationComp;
        EXPECT_EQ(dot(1).DotVO(), C("200"));
        if (c.dotationComp) {
            EXPECT_EQ(dot(2).DotVO(), C("200")); // computed, not completed to the 600 that remain
        }
        EXPECT_EQ(dots.DeletedAnCount(), 5 - c.annuities);
    }
}

TEST_F(Plan, DisposalInAYearMissingFromTheFolderEndsThePlan)
{
    // 2021 is not defined: the disposal falls between two periods of the walk.
    std::vector<FinancialYear> list = calendarYears(2020, 5);
    // Removing 2021 puts the disposal between 2020 and the next period of the walk, so only 2020,
    // at 200, is computed.
    list.erase(list.begin() + 1);
    setYears(list);
    for (const bool dotationComp : {false, true}) {
        asset = PlanAsset();
        asset.Id_TypeCession = 301;
        asset.DateCession = D(2021, 6, 15);
        asset.DotationComp = dotationComp;
        setAsset("1000", 60, D(2020, 1, 1), false);
        compute();
        ASSERT_EQ(dots.Count(), 1) << dotationComp;
        EXPECT_EQ(dot(0).finPer(), D(2020, 12, 31));
        EXPECT_EQ(total(), C("200"));
    }
}

TEST_F(Plan, TimeOfDayOnAYearsLastDayIsTheSameDay)
{
    const rz::DateTime lateOn2021End = rz::DateTime::encodeDateTime(2021, 12, 31, 17, 45, 0);
    // The disposal day: the year that holds it is the last one computed, or the
    // last one before it without the disposal-year annuity.
    struct Case
    {
        bool dotationComp;
        int annuities;
        const char *total;
    };
    // A disposal at 17:45 on 31 December 2021 falls in 2021. That gives 200 + 200 with
    // DotationComp, and only 2020 without it.
    for (const Case &c : {Case{true, 2, "400"}, Case{false, 1, "200"}}) {
        asset = PlanAsset();
        asset.Id_TypeCession = 301;
        asset.DateCession = lateOn2021End;
        asset.DotationComp = c.dotationComp;
        setAsset("1000", 60, D(2020, 1, 1), false);
        compute();
        ASSERT_EQ(dots.Count(), c.annuities) << c.dotationComp;
        EXPECT_EQ(total(), C(c.total)) << c.dotationComp;
    }

    // A reference date late on a year's last day starts the plan in that year.
    asset = PlanAsset();
    setAsset("1000", 12, rz::DateTime::encodeDateTime(2020, 12, 31, 10, 0, 0), true);
    compute();
    ASSERT_GE(dots.Count(), 1);
    EXPECT_EQ(dot(0).debutPer(), D(2020, 1, 1));
    // The first period still starts on 1 January 2020, but the computation starts on the reference
    // day without its time.
    EXPECT_EQ(dots.CalcSince(), D(2020, 12, 31));
    EXPECT_EQ(total(), C("1000"));

    // A start of computation with a time of day, and a revaluation dated late on the last day.
    setAsset("1000", 24, D(2020, 1, 1), false);
    asset.Revaluations = {DatedAmount{lateOn2021End, C("50")}};
    // The revaluation formula depreciates the whole revalued net value and the revaluation of the
    // period, so the revaluation is written off in its own year.
    formulas.setFormula(RuleFormula::DotReval, [](const PlanFormulaContext &ctx) {
        return FormulaValue::fromCurrency(ctx.dot->GetVNCReval() + ctx.dot->Reeval());
    });
    computeAndStore();
    // A start of computation at 9:00 counts from the day itself. The revaluation at 17:45 on the
    // last day of 2021 still lands in annuity 1.
    compute(PlanRequest{dtComptable, false, rz::DateTime::encodeDateTime(2021, 1, 1, 9, 0, 0), false});
    EXPECT_EQ(dots.CalcSince(), D(2021, 1, 1));
    EXPECT_EQ(dot(1).Reeval(), C("50"));
    EXPECT_EQ(dot(1).DotReval(), C("50"));

    // Financial years read with a time of day.
    setYears({FinancialYear{1, rz::DateTime::encodeDateTime(2020, 1, 1, 8, 0, 0), lateOn2021End, false}});
    // The years are stored by date alone, so the end at 17:45 reads as the day.
    EXPECT_EQ(years.at(0).Fin, D(2021, 12, 31));
}

TEST_F(Plan, DisposalBeforeTheComputedPeriodComputesNothing)
{
    setAsset("1000", 60, D(2020, 1, 1), false);
    computeAndStore();
    asset.Id_TypeCession = 1;
    asset.DateCession = D(2021, 6, 15);
    // The two stored annuities before the start of computation stay as they are, the disposal
    // year's among them. The three after it are deleted, and none is computed.
    compute(PlanRequest{dtComptable, false, D(2022, 1, 1), false});
    EXPECT_EQ(dots.Count(), 2);
    EXPECT_EQ(dots.DeletedAnCount(), 3);
}

TEST_F(Plan, LifeOfZeroMonthsComputesNothing)
{
    setAsset("1000", 36, D(2020, 1, 1), false);
    computeAndStore();
    rule.Longevity = 0;
    compute();
    // A life of 0 computes no annuity, and every stored row counts as deleted.
    EXPECT_EQ(dots.Count(), 0);
    EXPECT_EQ(dots.DeletedAnCount(), 3);
}

TEST_F(Plan, PartWithoutFormulaReversesWhatWasDepreciated)
{
    // Only 2020 is closed. The stored closed row holds 100 of provisions and 300 depreciated on a
    // base of 900.
    setYears(calendarYears(2020, 5, 1));
    setAsset("900", 36, D(2020, 1, 1), false);
    // The closed year depreciated 100 of provisions.
    AnnuityRow closed;
    closed.Id_Annuite = 1;
    closed.DebutEx = D(2020, 1, 1);
    closed.FinEx = D(2020, 12, 31);
    closed.Id_Exercice = 1;
    closed.AnClos = true;
    AnnuityPlanColumns &c = closed.plan(dtComptable);
    c.Duree = 12;
    c.VNCDebut = C("900");
    c.Prov = C("100");
    c.DotAcquisition = C("300");
    c.DotProv = C("100");
    AnnuityRow open = closed;
    open.Id_Annuite = 2;
    open.DebutEx = D(2021, 1, 1);
    open.FinEx = D(2021, 12, 31);
    open.Id_Exercice = 2;
    open.AnClos = false;
    open.plan(dtComptable).Prov.reset();
    open.plan(dtComptable).DotProv.reset();
    rows = AnnuityRowList({closed, open});

    compute();
    ASSERT_EQ(dots.Count(), 3);
    // The linear formulas hold no provision formula, so 2021 writes back the 100 depreciated in
    // 2020 and 2022 has nothing left. The 600 left is spread over 24 months, 300 a year.
    EXPECT_EQ(dot(1).DotProv(), C("-100"));
    EXPECT_EQ(dot(2).DotProv(), rz::Currency());
    EXPECT_EQ(dot(1).DotVO(), C("300"));
    EXPECT_EQ(dot(2).DotVO(), C("300"));
}

TEST_F(Plan, ForcedAmountIsSpreadOverTheComputedParts)
{
    struct Case
    {
        const char *vo, *reval;
        const char *forcedVO, *forcedReval;
    };
    // The forced 1000 is shared in proportion to the computed parts. 800 and 200 already make
    // 1000. 900 and 300 become 1000 × 900 / 1200 = 750 and 250. With no computed part, all of it
    // goes to the base.
    const Case cases[] = {{"800", "200", "800", "200"}, {"900", "300", "750", "250"}, {"0", "0", "1000", "0"}};
    for (const Case &k : cases) {
        setAsset("5000", 12, D(2020, 1, 1), false);
        formulas.setFormula(RuleFormula::DotVO,
                            [&k](const PlanFormulaContext &) { return FormulaValue::fromCurrency(C(k.vo)); });
        formulas.setFormula(RuleFormula::DotReval,
                            [&k](const PlanFormulaContext &) { return FormulaValue::fromCurrency(C(k.reval)); });
        asset.Revaluations = {DatedAmount{D(2020, 3, 1), C("1000")}};
        AnnuityRow forced;
        forced.Id_Annuite = 1;
        forced.DebutEx = D(2020, 1, 1);
        forced.FinEx = D(2020, 12, 31);
        forced.AnClos = false;
        AnnuityPlanColumns &c = forced.plan(dtComptable);
        c.Forced = true;
        c.Duree = 12;
        c.Dotation = C("1000");
        c.DotAcquisition = C("1000");
        rows = AnnuityRowList({forced});

        compute();
        ASSERT_EQ(dots.Count(), 1);
        EXPECT_TRUE(dot(0).Forced());
        EXPECT_EQ(dot(0).DotVOSM(), C(k.forcedVO)) << k.vo;
        EXPECT_EQ(dot(0).DotRevalSM(), C(k.forcedReval)) << k.vo;
        EXPECT_EQ(dot(0).Dot(), C("1000"));
        EXPECT_EQ(dot(0).DotVO(), C(k.vo)); // a forced last annuity does not take the remainder

        // A request that drops forced amounts makes the only annuity an ordinary last one, so it
        // takes all 5000 of the base and the 1000 revaluation.
        compute(PlanRequest{dtComptable, false, rz::DateTime(), true});
        EXPECT_FALSE(dot(0).Forced());
        EXPECT_EQ(dot(0).Dot(), C("5000") + C("1000"));
    }
}

TEST_F(Plan, HalfOfTheLastDecimalRoundsAwayFromZero)
{
    setAsset("1000.01", 12, D(2020, 1, 1), false);
    rule.Longevity = 24;
    formulas.setFormula(RuleFormula::DotVO, [](const PlanFormulaContext &ctx) {
        // 1000.01 × 6 / 12 is 500.005, which rounds up to 500.01. The last annuity takes the 500
        // that remain.
        return FormulaValue::fromCurrency(ctx.plan.VO() * 6 / 12); // 500.005 exactly
    });
    compute();
    ASSERT_EQ(dots.Count(), 2);
    EXPECT_EQ(dot(0).DotVO(), C("500.01"));
    EXPECT_EQ(dot(1).DotVO(), C("500"));

    // A number travels as a float: 1.115 and 2.675 lie just below the half in
    // binary, and are still the halves they are in decimal.
    struct Case
    {
        FormulaValue value;
        int decimals;
        const char *expected;
    };
    // Negative halves round away from zero, −2.5 to −3. A negative decimal count rounds to tens,
    // 1234.5 to 1230.
    const Case cases[] = {
        {FormulaValue::fromCurrency(C("1.115")), 2, "1.12"},   {FormulaValue::fromNumber(1.115), 2, "1.12"},
        {FormulaValue::fromCurrency(C("-2.5")), 0, "-3"},      {FormulaValue::fromNumber(2.675), 2, "2.68"},
        {FormulaValue::fromCurrency(C("1234.5")), -1, "1230"}, {FormulaValue::fromNumber(0.125L), 2, "0.13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.rounded(c.decimals), C(c.expected)) << c.expected;
}

TEST_F(Plan, ProvisionsAndRevaluationsOfThePeriod)
{
    asset.Revaluations = {DatedAmount{D(2020, 12, 31), C("100")}, DatedAmount{D(2021, 1, 1), C("40")},
                          DatedAmount{D(2021, 6, 1), C("2")}};
    // The end date comes first. Both bounds count, so 2021 sums 40 + 2 = 42, and the 100 of 31
    // December falls in 2020.
    EXPECT_EQ(asset.SumRevaluationsInPeriod(D(2021, 12, 31), D(2021, 1, 1)), C("42"));
    EXPECT_EQ(asset.SumRevaluationsInPeriod(D(2020, 12, 31), D(2020, 1, 1)), C("100"));
    EXPECT_EQ(asset.SumProvisionsInPeriod(D(2020, 12, 31), D(2020, 1, 1)), rz::Currency());
    EXPECT_EQ(asset.SumRevaluations(), C("142"));
    EXPECT_EQ(asset.SumProvisions(), rz::Currency());

    // Depreciated only when their formula exists.
    setAsset("1000", 24, D(2020, 1, 1), false);
    compute();
    // Without a revaluation formula, the period's revaluation is not picked up at all.
    EXPECT_EQ(dot(1).Reeval(), rz::Currency());
    formulas.setFormula(RuleFormula::DotReval, [](const PlanFormulaContext &ctx) {
        return FormulaValue::fromCurrency(ctx.dot->GetVNCReval() + ctx.dot->Reeval());
    });
    compute();
    EXPECT_EQ(dot(1).Reeval(), C("42"));
    EXPECT_EQ(dot(1).DotReval(), C("42"));
    EXPECT_EQ(dot(1).VNF(), rz::Currency());
}

TEST_F(Plan, GapBeforeTheStartIsRepairedFromThePreviousAnnuity)
{
    setAsset("1000", 60, D(2020, 1, 1), false);
    computeAndStore();
    AnnuityRow second = rows.at(1);
    second.FinEx = D(2021, 11, 30);
    rows.post(1, second);
    // The stored 2021 row ends on 30 November, leaving a gap before 2022. The computation then
    // starts at 2021, which is recomputed to end on 31 December, and 2020 is kept as stored.
    compute(PlanRequest{dtComptable, false, D(2022, 1, 1), false});
    EXPECT_EQ(dots.CalcSince(), D(2021, 1, 1));
    EXPECT_FALSE(dot(0).Computed());
    EXPECT_TRUE(dot(1).Computed());
    EXPECT_EQ(dot(1).finPer(), D(2021, 12, 31));
}

TEST_F(Plan, StoredDatesOutOfStepWithClosedYearsRaiseInsteadOfLooping)
{
    setYears(calendarYears(2020, 3, 1));
    setAsset("1000", 36, D(2020, 1, 1), false);
    AnnuityRow a;
    a.Id_Annuite = 1;
    a.DebutEx = D(2020, 1, 1);
    a.FinEx = D(2020, 11, 30);
    a.AnClos = true;
    a.plan(dtComptable).Duree = 11;
    a.plan(dtComptable).DotAcquisition = C("300");
    AnnuityRow b = a;
    b.Id_Annuite = 2;
    b.DebutEx = D(2020, 12, 1);
    b.FinEx = D(2021, 11, 30);
    b.AnClos = false;
    rows = AnnuityRowList({a, b});
    // The closed annuity ends on 30 November while the closed year ends on 31 December. The engine
    // reports the mismatch as an error.
    ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [&] { compute(); }, QStringLiteral("Le plan d'amortissement ne peut pas être calculé : les dates "
                                           "des annuités enregistrées ne correspondent plus aux exercices")));
}

TEST_F(Plan, Errors)
{
    struct Case
    {
        std::vector<FinancialYear> years;
        rz::DateTime acquired;
        const char *message;
    };
    // An empty folder, and a reference date before the first year, each raise their own message.
    const Case cases[] = {
        {{}, D(2020, 1, 1), "Aucun exercice n'est défini"},
        {calendarYears(2020, 3), D(2019, 12, 31), "La date est antérieure au premier exercice"},
    };
    for (const Case &c : cases) {
        setYears(c.years);
        setAsset("1000", 36, c.acquired, false);
        ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
            [&] { compute(); }, QString::fromUtf8(c.message),
            [](const EVazor_DM &e) { EXPECT_STREQ(e.ClassName(), "EVazor_DM"); }))
            << c.message;
    }
    ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [] { PlanRule::referenceDate(603, D(2020, 1, 1), D(2020, 2, 1)); },
        QStringLiteral("La date de référence n'est pas précisée au niveau de la règle de calcul")));
    // The test expects 603 to raise and 602 to return the third date passed.
    EXPECT_EQ(PlanRule::referenceDate(602, D(2020, 1, 1), D(2020, 2, 1)), D(2020, 2, 1));
}

TEST_F(Plan, DaysPerYearFollowTheYearType)
{
    setAsset("1000", 36, D(2020, 7, 15), true);
    compute();
    // The default year type counts 360 days. Year type 202 counts 365, which changes the prorated
    // first duration but not the plan total.
    EXPECT_EQ(dots.NBJ(), 360);
    EXPECT_DOUBLE_EQ(dot(0).Duree(), 5.5667);
    asset.Id_TypeAnnee = 202;
    compute();
    EXPECT_EQ(dots.NBJ(), 365);
    EXPECT_DOUBLE_EQ(dot(0).Duree(), 5.5589);
    EXPECT_EQ(total(), C("1000"));
}

TEST_F(Plan, AnnuitiesAfterAnOverlargeForcedOneNeverGoBelowZero)
{
    // 2500 a year over four years; the second year forced at 9000 takes
    // 1500 more than remains: the later years get nothing, not a negative amount.
    setAsset("10000", 48, D(2020, 1, 1), false);
    AnnuityRow forced;
    forced.Id_Annuite = 2;
    forced.DebutEx = D(2021, 1, 1);
    forced.FinEx = D(2021, 12, 31);
    forced.AnClos = false;
    AnnuityPlanColumns &c = forced.plan(dtComptable);
    c.Forced = true;
    c.Duree = 12;
    c.Dotation = C("9000");
    c.DotAcquisition = C("9000");
    AnnuityRow first = forced;
    first.Id_Annuite = 1;
    first.DebutEx = D(2020, 1, 1);
    first.FinEx = D(2020, 12, 31);
    first.plan(dtComptable) = AnnuityPlanColumns{};
    first.plan(dtComptable).Duree = 12;
    first.plan(dtComptable).DotAcquisition = C("2500");
    rows = AnnuityRowList({first, forced});

    compute();
    ASSERT_EQ(dots.Count(), 4);
    const char *const expected[] = {"2500", "9000", "0", "0"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dot(i).Dot(), C(expected[i])) << i;
    EXPECT_EQ(total(), C("11500"));
    // The plan total is 2500 + 9000 = 11500. The net value ends at −1500 instead of being brought
    // back to zero.
    EXPECT_EQ(dot(3).VNF(), C("-1500"));
}

} // namespace
