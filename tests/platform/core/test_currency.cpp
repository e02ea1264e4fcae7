/*
 * Checks rz::Currency, an amount held as whole ticks of a ten-thousandth, so '12' parses to 120000
 * ticks. Parsing accepts a comma or a dot, grouping spaces, a sign and an exponent, and rounds
 * digits beyond four half to even. Conversion from floats, multiplication and division round the
 * same way whatever the floating rounding mode. Overflow, division by zero and values that are no
 * number raise rz::Exception.
 */
#include "platform/core/Currency.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

using rz::Currency;

TEST(Currency, ExactSumsWhereDoublesDrift)
{
    // A thousand additions of 0,1 land exactly on 100, because the ticks are integers.
    Currency sum;
    const Currency tenCents = Currency::parse(QStringLiteral("0,1"));
    for (int i = 0; i < 1000; ++i)
        sum += tenCents;
    EXPECT_EQ(sum, Currency::fromUnits(100));
    EXPECT_EQ((Currency::parse(QStringLiteral("0.1")) + Currency::parse(QStringLiteral("0.2"))).toString(),
              QStringLiteral("0.3"));
}

TEST(Currency, ParseTable)
{
    struct Case
    {
        const char *text;
        long long ticks;
    };
    const Case cases[] = {
        {"0", 0},           {"12", 120000},          {"-12,5", -125000},     {"1 234,56", 12345600},
        {"1234.5678", 12345678}, {"0,00005", 0},     {"0,00015", 2},         {"0,000051", 1},
        {"+3", 30000},      {"1\u00a0000", 10000000}, {"1e3", 10000000},     {",5", 5000},
    };
    for (const Case &c : cases) {
        Currency v;
        ASSERT_TRUE(Currency::tryParse(QString::fromUtf8(c.text), v)) << c.text;
        EXPECT_EQ(v.ticks(), c.ticks) << c.text;
    }
    // A failed tryParse returns false and leaves the target as it was.
    for (const char *bad : {"", "abc", "1,2,3", "12x", "-", "1e"}) {
        Currency v = Currency::fromUnits(7);
        EXPECT_FALSE(Currency::tryParse(QString::fromUtf8(bad), v)) << bad;
        EXPECT_EQ(v, Currency::fromUnits(7)) << "unchanged on failure";
    }
    EXPECT_THROW(Currency::parse(QStringLiteral("douze")), rz::Exception);
}

TEST(Currency, FloatConversionRoundsToNearestEven)
{
    EXPECT_EQ(Currency::fromDouble(0.1).ticks(), 1000);
    EXPECT_EQ(Currency::fromLongDouble(0.00005L).ticks(), 0);  // tie -> even
    EXPECT_EQ(Currency::fromLongDouble(0.00015L).ticks(), 2);  // tie -> even
    EXPECT_EQ(Currency::fromLongDouble(-2.71828L).ticks(), -27183);
    EXPECT_THROW(Currency::fromLongDouble(1e30L), rz::Exception);
    // Exact halves on both sides of zero, and values that are no number.
    struct Tie
    {
        std::int64_t ticks, expected;
    };
    // For example, 5 ticks x 0.5 is 2.5, which goes to 2, and -3 ticks x 0.5 is -1.5, which goes
    // to -2.
    for (const Tie t : {Tie{5, 2}, Tie{7, 4}, Tie{-1, 0}, Tie{-3, -2}, Tie{-5, -2}, Tie{-7, -4}})
        EXPECT_EQ((Currency::fromTicks(t.ticks) * 0.5L).ticks(), t.expected) << t.ticks;
    EXPECT_THROW(Currency::fromTicks(1) * std::numeric_limits<long double>::quiet_NaN(), rz::Exception);
    EXPECT_THROW(Currency::fromTicks(1) * std::numeric_limits<long double>::infinity(), rz::Exception);
}

TEST(Currency, RoundingIgnoresTheFloatingUnitsMode)
{
    struct Case
    {
        std::int64_t tenths; // of a tick
        std::int64_t ticks;
    };
    const Case cases[] = {{25, 2}, {-25, -2}, {35, 4}, {-35, -4}, {123456, 12346}, {-123454, -12345}};
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        // The mode changes the floating environment for everything after it, so it is put back to
        // nearest after the loop.
        std::fesetround(mode);
        for (const Case &c : cases)
            EXPECT_EQ(Currency::fromTicks(c.tenths) / 10.0L, Currency::fromTicks(c.ticks)) << mode << ' ' << c.tenths;
        EXPECT_EQ(Currency::fromLongDouble(-0.00015L).ticks(), -2) << mode;
    }
    std::fesetround(FE_TONEAREST);
}

TEST(Currency, MultiplyAndDivide)
{
    const Currency c = Currency::parse(QStringLiteral("100"));
    // 100 / 3 is 33.3333, or 333333 ticks, with the remainder under the half dropped.
    EXPECT_EQ(c / 3, Currency::fromTicks(333333));
    EXPECT_EQ(c * 3, Currency::fromUnits(300));
    EXPECT_EQ(c * 0.333333333L, Currency::fromTicks(333333));
    // Multiplying two amounts keeps the result in ticks, so 1,5 x 1,5 gives exactly 2,25.
    EXPECT_EQ(Currency::parse(QStringLiteral("1,5")) * Currency::parse(QStringLiteral("1,5")),
              Currency::parse(QStringLiteral("2,25")));
    EXPECT_EQ(Currency::fromTicks(5) / 2, Currency::fromTicks(2));  // tie -> even
    EXPECT_EQ(Currency::fromTicks(15) / 2, Currency::fromTicks(8));
    EXPECT_THROW(c / 0, rz::Exception);
    EXPECT_THROW(Currency::fromTicks(INT64_MAX) + Currency::fromTicks(1), rz::Exception);
}

TEST(Currency, LongDoubleIsExactForAmounts)
{
    // The nearest extended value, not the nearest double widened.
    EXPECT_EQ(Currency::parse(QStringLiteral("0,285")).toLongDouble(), 0.285L);
    EXPECT_NE(Currency::parse(QStringLiteral("0,285")).toLongDouble(), static_cast<long double>(0.285));
}

TEST(Currency, TextForms)
{
    // toFrench groups thousands with spaces and rounds to the given count, and a value rounding to
    // zero prints without a minus sign. Its second argument turns grouping off, and toString uses
    // a dot and drops trailing zeros.
    EXPECT_EQ(Currency::parse(QStringLiteral("-1234567,891")).toFrench(2), QStringLiteral("-1 234 567,89"));
    EXPECT_EQ(Currency::parse(QStringLiteral("0,005")).toFrench(2), QStringLiteral("0,01"));
    EXPECT_EQ(Currency::parse(QStringLiteral("-0,004")).toFrench(2), QStringLiteral("0,00"));
    EXPECT_EQ(Currency::parse(QStringLiteral("1234,5")).toFrench(0, false), QStringLiteral("1235"));
    EXPECT_EQ(Currency::parse(QStringLiteral("-12,50")).toString(), QStringLiteral("-12.5"));
    EXPECT_EQ(Currency().toString(), QStringLiteral("0"));
}
