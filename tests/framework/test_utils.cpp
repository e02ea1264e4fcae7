#include "framework/ZEPHUtils.h"

#include <gtest/gtest.h>

using rz::Currency;
using rz::DateTime;

TEST(fnArrondi, ExtendedTable)
{
    struct Case
    {
        long double value;
        int decimals;
        long double expected;
    };
    const Case cases[] = {
        {2.5L, 0, 3},        {-2.5L, 0, -3},     {0.125L, 2, 0.13L}, {1234.5L, 0, 1235},
        {1234.5L, -2, 1200}, {1234.0L, -1, 1230}, {1235.0L, -1, 1240}, {0.285L, 2, 0.29L},
        {-0.0049L, 2, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fnArrondi(c.value, c.decimals), c.expected) << static_cast<double>(c.value) << " / " << c.decimals;
}

TEST(fnArrondi, CurrencyIsExact)
{
    struct Case
    {
        const char *value;
        int decimals;
        const char *expected;
    };
    const Case cases[] = {
        {"0,285", 2, "0,29"},  {"1,005", 2, "1,01"}, {"-1,005", 2, "-1,01"}, {"2,5", 0, "3"},
        {"-2,5", 0, "-3"},     {"1234", -1, "1230"}, {"1235", -1, "1240"},   {"1234,5678", 4, "1234,5678"},
        {"1234,5678", 9, "1234,5678"}, {"0,00005", 4, "0,00005"}, {"999,995", 2, "1000"}, {"123", -9, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fnArrondi(Currency::parse(QString::fromUtf8(c.value)), c.decimals),
                  Currency::parse(QString::fromUtf8(c.expected)))
            << c.value << " / " << c.decimals;
}

TEST(fnArrondi, DecimalsOutOfRangeRaise)
{
    for (int decimals : {10, -10}) {
        try {
            fnArrondi(1.0L, decimals);
            FAIL() << decimals;
        } catch (const EfnArrondi &e) {
            EXPECT_EQ(e.ErrorIndex(), 1);
            EXPECT_EQ(e.message(), QStringLiteral("Nombre de décimales hors limite!"));
        }
        EXPECT_THROW(fnArrondi(Currency::fromUnits(1), decimals), EfnArrondi);
    }
}

TEST(fnMonthSpan, Table)
{
    struct Case
    {
        bool whole;
        DateTime start, end;
        double daysPerYear;
        double expected;
    };
    auto d = [](int y, int m, int day) { return DateTime::encodeDate(y, m, day); };
    const Case cases[] = {
        {false, d(2023, 1, 1), d(2023, 12, 31), 360, 12},
        {false, d(2023, 1, 16), d(2023, 12, 31), 360, 11 + 16.0 * 12 / 360},
        {false, d(2023, 1, 1), d(2023, 1, 15), 360, 15.0 * 12 / 360},
        {false, d(2023, 12, 31), d(2023, 1, 1), 360, -12},
        {false, d(2023, 1, 15), d(2023, 1, 1), 360, -15.0 * 12 / 360},
        {true, d(2023, 3, 5), d(2023, 3, 20), 360, 1},
        {true, d(2023, 1, 16), d(2023, 12, 10), 360, 12},
        {false, d(2023, 7, 1), d(2026, 6, 30), 365, 36},
        {false, d(2024, 2, 1), d(2024, 2, 29), 360, 1},   // 29 February is the month's end in 2024
        {false, d(2023, 2, 1), d(2023, 2, 28), 360, 1},
        {false, d(2024, 2, 1), d(2024, 2, 28), 360, 28.0 * 12 / 360},
        {false, d(2023, 7, 1), d(2024, 6, 30), 365.25, 12},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(fnMonthSpan(c.whole, c.start, c.end, c.daysPerYear), c.expected)
            << c.start.toDate().toString(Qt::ISODate).toStdString() << " -> "
            << c.end.toDate().toString(Qt::ISODate).toStdString();
}

TEST(fnMonthSpan, OnlyTheDatePartCounts)
{
    const DateTime start = DateTime::encodeDateTime(2023, 1, 1, 23, 0, 0);
    const DateTime end = DateTime::encodeDateTime(2023, 12, 31, 1, 0, 0);
    EXPECT_DOUBLE_EQ(fnMonthSpan(false, start, end, 360), 12);
}
