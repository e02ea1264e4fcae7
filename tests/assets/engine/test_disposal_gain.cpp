#include "assets/engine/DisposalGain.h"
#include "framework/ZEPHUtils.h"

#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

/// An asset of 10000 acquired on 15 January 2020, depreciated by 7000 under an
/// accounting rule over 5 years, in a folder taxed on income.
DisposalFacts soldAsset(const char *price, DateTime sold)
{
    DisposalFacts f;
    f.Id_TypeCession = 301;
    f.MontantCession = C(price);
    f.ValeurHT = C("10000");
    f.CumsDot = C("7000");
    f.HasAccountingRule = true;
    f.DureeVieComptable = 60;
    f.TypeImpot = 901;
    f.DateAcquisition = D(2020, 1, 15);
    f.DateCession = sold;
    return f;
}

TEST(DisposalGain, WorkedExamples)
{
    const DateTime after30Months = D(2022, 7, 15);
    const DateTime after20Months = D(2021, 9, 15);
    struct Case
    {
        const char *label;
        DisposalFacts facts;
        const char *ct, *lt; // nullptr: null column
    };
    std::vector<Case> cases = {
        {"gain within the depreciation", soldAsset("6000", after30Months), "3000", "0"},
        {"gain beyond the depreciation", soldAsset("12000", after30Months), "7000", "2000"},
        {"held under two years", soldAsset("12000", after20Months), "9000", "0"},
        {"loss after two years", soldAsset("2000", after30Months), "-1000", "0"},
    };
    {
        DisposalFacts f = soldAsset("12000", after30Months);
        f.TypeImpot = 902;
        cases.push_back({"corporate tax", f, "9000", "0"});
        f.Id_Nature = 104;
        cases.push_back({"corporate tax, nature 104", f, "7000", "2000"});
    }
    {
        DisposalFacts f = soldAsset("12000", after30Months);
        f.TVAReversee = C("500");
        cases.push_back({"VAT reversed", f, "7000", "1500"});
    }
    {
        // A land plot: no accounting rule, no depreciation.
        DisposalFacts f = soldAsset("15000", D(2023, 2, 1));
        f.HasAccountingRule = false;
        f.DureeVieComptable = 0;
        f.CumsDot = Currency();
        cases.push_back({"land plot after 3 years", f, "0", "5000"});
        f.DateCession = D(2021, 2, 1);
        cases.push_back({"land plot after 1 year", f, "5000", "0"});
    }
    {
        DisposalFacts f = soldAsset("6000", after30Months);
        f.SumProvisions = C("500");
        cases.push_back({"provision", f, "3500", "0"});
        f.SumRevaluations = C("1200");
        cases.push_back({"provision and revaluation", f, "2300", "0"});
    }
    {
        DisposalFacts f = soldAsset("0", after30Months);
        f.Id_TypeCession = 306;
        cases.push_back({"type 306", f, "-3000", "0"});
        for (int type : {0, 302, 303, 304, 305}) {
            f.Id_TypeCession = type;
            cases.push_back({"no gain", f, nullptr, nullptr});
        }
    }
    {
        // A negative value: the split is taken on the positive side.
        DisposalFacts f = soldAsset("-12000", after30Months);
        f.ValeurHT = C("-10000");
        f.CumsDot = C("-7000");
        cases.push_back({"negative value", f, "-7000", "-2000"});
    }
    {
        DisposalFacts f = soldAsset("12000.37", after30Months);
        f.CumsDot = C("7000.12");
        cases.push_back({"to the cent", f, "7000.12", "2000.37"});
    }
    for (const Case &c : cases) {
        const DisposalGain g = DisposalGain::compute(c.facts);
        EXPECT_EQ(g.PlusOuMoinsValueCT, amount(c.ct)) << c.label << " " << c.facts.Id_TypeCession;
        EXPECT_EQ(g.PlusOuMoinsValueLT, amount(c.lt)) << c.label << " " << c.facts.Id_TypeCession;
    }
}

TEST(DisposalGain, LongTermFromTheSecondAnniversary)
{
    struct Case
    {
        DateTime acquired, sold;
        bool longTerm;
    };
    const Case cases[] = {
        {D(2020, 3, 15), D(2022, 3, 14), false},
        {D(2020, 3, 15), D(2022, 3, 13), false}, // two days before: still short-term
        {D(2020, 3, 15), D(2022, 3, 15), true},
        {D(2020, 3, 15), DateTime::encodeDateTime(2022, 3, 15, 8, 0, 0), true},
        {DateTime::encodeDateTime(2020, 3, 15, 18, 0, 0), D(2022, 3, 15), true},
        {DateTime::encodeDateTime(2020, 3, 15, 18, 0, 0), DateTime::encodeDateTime(2022, 3, 14, 23, 59, 0), false},
        // Two years after 29 February is the last day of February.
        {D(2020, 2, 29), D(2022, 2, 27), false},
        {D(2020, 2, 29), D(2022, 2, 28), true},
        {D(2021, 2, 28), D(2023, 2, 28), true},
        {D(2021, 2, 28), D(2023, 2, 27), false},
        {D(2022, 2, 28), D(2024, 2, 28), true},
        {D(2020, 12, 31), D(2022, 12, 30), false},
        {D(2020, 12, 31), D(2022, 12, 31), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DisposalGain::isLongTerm(c.acquired, c.sold), c.longTerm)
            << c.acquired.toDateTime().toString().toStdString() << " -> "
            << c.sold.toDateTime().toString().toStdString();
        // The same boundary splits the gain.
        DisposalFacts f = soldAsset("12000", c.sold);
        f.DateAcquisition = c.acquired;
        EXPECT_EQ(DisposalGain::compute(f).PlusOuMoinsValueLT, C(c.longTerm ? "2000" : "0"));
    }
}

// The holding period runs from date to date, as the law words it: the gain on
// goods "acquis depuis moins de deux ans" is short-term (CGI art. 39
// duodecies). Sold on the day before its second anniversary, an asset was
// held less than two years although its month span (partial months counted
// in days over 365.25) is above 24 months: the calendar rule departs from a
// month-span test on purpose.
TEST(DisposalGain, TheCalendarRuleDepartsFromAMonthSpanOnPurpose)
{
    const DateTime acquired = D(2020, 3, 15);
    const DateTime dayBefore = D(2022, 3, 14);
    EXPECT_GT(fnMonthSpan(false, acquired, dayBefore, 365.25), 24);
    DisposalFacts f = soldAsset("12000", dayBefore);
    f.DateAcquisition = acquired;
    EXPECT_EQ(DisposalGain::compute(f), (DisposalGain{C("9000"), C("0")}));
}

TEST(DisposalGain, StoredColumnsAreRewrittenOnlyWhenTheyChange)
{
    const std::optional<Currency> none;
    const DisposalGain noGain;
    const DisposalGain gain{C("3000"), C("0")};
    struct Case
    {
        const DisposalGain &result;
        std::optional<Currency> ct, lt;
        bool differs;
    };
    const Case cases[] = {
        {noGain, none, none, false},
        {noGain, C("0"), C("0"), false},
        {noGain, C("12"), none, true},
        {noGain, none, C("-1"), true},
        {gain, C("3000"), none, false},
        {gain, C("3000"), C("0"), false},
        {gain, C("2999.99"), C("0"), true},
        {gain, none, none, true},
        {DisposalGain{C("0"), C("0")}, none, none, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result.differsFrom(cases[i].ct, cases[i].lt), cases[i].differs) << i;
}

} // namespace
