/*
 * Checks how the folder's financial years answer questions about dates: the open years,
 * twelve-month periods after the last defined year, walking from one period to the next, and the
 * bounds of the year that holds a date. yearsOutOfOrder builds calendar years in reverse order, so
 * every test also relies on the list sorting them by date.
 */
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/FinancialYears.h"

#include "tests/assets/TestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Year i gets id i + 1 and the calendar year first + i. It is closed when i < closed, so the
// earliest years are the closed ones.
FinancialYears yearsOutOfOrder(int first, int count, int closed)
{
    std::vector<FinancialYear> years;
    for (int i = count - 1; i >= 0; --i) // given out of order: the list sorts them
        years.push_back(FinancialYear{i + 1, D(first + i, 1, 1), D(first + i, 12, 31), i < closed});
    return FinancialYears(years);
}

TEST(FinancialYears, BoundsOfTheOpenYears)
{
    struct Case
    {
        int closed;
        rz::DateTime firstNotClosed, lastNotClosed;
    };
    // When all three years are closed, the first open date is the day after the last year, and the
    // last open date is an empty DateTime.
    const Case cases[] = {
        {0, D(2020, 1, 1), D(2022, 12, 31)},
        {1, D(2021, 1, 1), D(2022, 12, 31)},
        {3, D(2023, 1, 1), rz::DateTime()},
    };
    for (const Case &c : cases) {
        const FinancialYears years = yearsOutOfOrder(2020, 3, c.closed);
        EXPECT_EQ(years.FirstNotClosedEx(), c.firstNotClosed) << c.closed;
        EXPECT_EQ(years.LastNotClosedEx(), c.lastNotClosed) << c.closed;
    }
}

TEST(FinancialYears, TwelveMonthPeriodsKeepTheEndOfFebruary)
{
    struct Case
    {
        rz::DateTime previous, next;
    };
    // A period ending on the last day of February ends on the last day of February the next year:
    // 28 in 2023, 29 in 2024, 28 again in 2025. Other month-end days stay the same day.
    const Case cases[] = {
        {D(2022, 2, 28), D(2023, 2, 28)},   {D(2023, 2, 28), D(2024, 2, 29)}, {D(2024, 2, 29), D(2025, 2, 28)},
        {D(2022, 12, 31), D(2023, 12, 31)}, {D(2023, 6, 30), D(2024, 6, 30)}, {D(2023, 3, 31), D(2024, 3, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FinancialYears::nextPeriodEnd(c.previous), c.next) << c.previous.toDate().toString().toStdString();
}

TEST(FinancialYears, WalkGoesThroughTheYearsThenTwelveMonthPeriods)
{
    const FinancialYears years = yearsOutOfOrder(2020, 2, 0);
    PlanPeriod p = years.yearPeriod(0);
    p = years.nextPeriod(p);
    EXPECT_EQ(p.Id_Exercice, 2);
    EXPECT_EQ(p.Debut, D(2021, 1, 1));
    // Past the two defined years, the walk gives a twelve-month period with exercice id 0 and year
    // index −1.
    p = years.nextPeriod(p);
    EXPECT_EQ(p.Id_Exercice, 0);
    EXPECT_EQ(p.YearIndex, -1);
    EXPECT_EQ(p.Debut, D(2022, 1, 1));
    EXPECT_EQ(p.Fin, D(2022, 12, 31));
}

TEST(FinancialYears, ExerciceBounds)
{
    const FinancialYears years = yearsOutOfOrder(2020, 2, 1);
    struct Case
    {
        rz::DateTime x;
        bool inYears;
        rz::DateTime start, end;
    };
    // The 0.75 of a day on 31 December 2021 still falls in 2021. Dates past the last year return
    // false, but still get calendar-year bounds.
    const Case cases[] = {
        {D(2020, 1, 1), true, D(2020, 1, 1), D(2020, 12, 31)},
        {D(2021, 12, 31) + 0.75, true, D(2021, 1, 1), D(2021, 12, 31)},
        {D(2022, 1, 1), false, D(2022, 1, 1), D(2022, 12, 31)},
        {D(2025, 7, 14), false, D(2025, 1, 1), D(2025, 12, 31)},
    };
    for (const Case &c : cases) {
        rz::DateTime start, end;
        EXPECT_EQ(years.GetExerciceBounds(c.x, start, end), c.inYears);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

// A date before the first year raises its own message, and so does a folder with no years at all.
TEST(FinancialYears, ExerciceBoundsErrors)
{
    rz::DateTime start, end;
    ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [&] { yearsOutOfOrder(2020, 2, 0).GetExerciceBounds(D(2019, 12, 31), start, end); },
        QStringLiteral("La date est antérieure au premier exercice")));
    ASSERT_TRUE(
        rz::test::throwsWithMessage<EVazor_DM>([&] { FinancialYears().GetExerciceBounds(D(2019, 12, 31), start, end); },
                                               QStringLiteral("Aucun exercice n'est défini")));
}

} // namespace
