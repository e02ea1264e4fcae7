/*
 * Tests the general helpers through tables of inputs and expected outputs. Rounding with fnArrondi
 * is checked on long doubles and on Currency amounts: halves go away from zero, counts run from -9
 * to 9, and results are compared against a slow decimal-digit reference. The other tests cover
 * month spans between dates, date parsing and formatting by letter masks, text wrapping,
 * elapsed-time text, repeated replacement, character doubling, file-name checks, the
 * not-implemented message box and the choose helpers. Errors are checked by exception type, French
 * message and ErrorIndex.
 */
#include "framework/ZEPHUtils.h"
#include "platform/core/DecimalDigits.h"
#include "platform/core/MessageBox.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <utility>

using rz::Currency;
using rz::DateTime;

namespace rz {
// Amounts read as text in failures.
inline void PrintTo(const Currency &c, std::ostream *os)
{
    *os << c.toString().toStdString();
}
} // namespace rz

TEST(fnArrondi, ExtendedTable)
{
    struct Case
    {
        long double value;
        int decimals;
        long double expected;
    };
    // On long doubles, halves go away from zero and negative counts round to tens or hundreds:
    // 1234.5 at -2 gives 1200, and -0.0049 at 2 gives 0.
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
    // Currency inputs are parsed from French text, so halves such as 1,005 are exact and go up to
    // 1,01. Counts of four or more leave the amount as it is, 999,995 carries to 1000, and -9
    // turns 123 into 0. '0,00005' parses to zero ticks, so both sides of that row are zero.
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
    // The accepted counts run from -9 to 9, the range the other tests walk; 10 and -10 raise
    // EfnArrondi from both overloads.
    for (int decimals : {10, -10}) {
        ASSERT_TRUE(rz::test::throwsWithMessage<EfnArrondi>([&] { fnArrondi(1.0L, decimals); },
                                                            QStringLiteral("Nombre de décimales hors limite!"),
                                                            [](const EfnArrondi &e) { EXPECT_EQ(e.ErrorIndex(), 1); }))
            << decimals;
        EXPECT_THROW(fnArrondi(Currency::fromUnits(1), decimals), EfnArrondi);
    }
}

namespace {

// A double as a formula holds a typed decimal, e.g. decimalDouble(15, -4) is 1.5e-3.
long double decimalDouble(int mantissa, int exponent)
{
    // strtod yields the nearest double, which is then widened, so the value carries the double's
    // error just as a typed decimal does; decimalLong gives the exact target to compare against.
    return static_cast<long double>(
        std::strtod(QStringLiteral("%1e%2").arg(mantissa).arg(exponent).toLatin1().constData(), nullptr));
}

// The long double nearest to mantissa x 10^exponent.
long double decimalLong(int mantissa, int exponent)
{
    return std::strtold(QStringLiteral("%1e%2").arg(mantissa).arg(exponent).toLatin1().constData(), nullptr);
}

} // namespace

TEST(fnArrondi, HalvesGoAwayFromZeroAtEveryCount)
{
    // For each count d the unit is 10^-d; a half of it, and 1.5 and 2.5 units,
    // go up; 1.4999999 units stays at 1.
    const struct
    {
        int mantissa, exponentShift; // value = mantissa x 10^(exponentShift - d)
        int expected;                // in units of 10^-d
    } cases[] = {{5, -1, 1}, {15, -1, 2}, {25, -1, 3}, {14999999, -7, 1}, {4999999, -7, 0}};
    // For example, d = 2 with the row {15, -1, 2} gives 15e-3 held as a double, which must round
    // to the nearest long double to 0.02. The row {4999999, -7, 0} gives 0.004999999, which rounds
    // to zero.
    for (int d = -9; d <= 9; ++d) {
        for (const auto &c : cases) {
            for (int sign : {1, -1}) {
                const long double value = decimalDouble(sign * c.mantissa, c.exponentShift - d);
                EXPECT_EQ(fnArrondi(value, d), decimalLong(sign * c.expected, -d))
                    << sign * c.mantissa << "e" << c.exponentShift - d << " to " << d;
            }
        }
    }
}

TEST(fnArrondi, AmountHalvesGoAwayFromZeroAtEveryCount)
{
    // An amount holds four decimals: beyond them there is nothing to round.
    for (int d = -9; d <= 9; ++d) {
        // The unit is 10^(4 - d) ticks, so d = 2 gives 100 ticks. Halves 1, 3 and 5 then give 50,
        // 150 and 250 ticks, which must become 100, 200 and 300.
        std::int64_t unit = 1; // ticks of 10^-d, for d below 4
        for (int k = d; k < 4; ++k)
            unit *= 10;
        for (int sign : {1, -1}) {
            if (d < 4) {
                for (const auto &[halves, expectedUnits] : {std::pair{1, 1}, {3, 2}, {5, 3}}) {
                    const Currency value = Currency::fromTicks(sign * halves * unit / 2);
                    EXPECT_EQ(fnArrondi(value, d), Currency::fromTicks(sign * expectedUnits * unit))
                        << value.toString().toStdString() << " to " << d;
                    // The float overload agrees when handed the amount's value.
                    EXPECT_EQ(Currency::fromLongDouble(fnArrondi(value.toLongDouble(), d)),
                              Currency::fromTicks(sign * expectedUnits * unit))
                        << value.toString().toStdString() << " to " << d;
                }
                // One tick under the half, such as 49 ticks at d = 2, rounds to zero for either
                // sign.
                const Currency below = Currency::fromTicks(sign * (unit / 2 - 1));
                EXPECT_EQ(fnArrondi(below, d), Currency()) << below.toString().toStdString() << " to " << d;
            } else {
                // From four decimals up an amount has no finer ticks, so fnArrondi returns it
                // unchanged.
                const Currency value = Currency::fromTicks(sign * 12345);
                EXPECT_EQ(fnArrondi(value, d), value);
            }
        }
    }
}

TEST(fnArrondi, DecimalHalvesHeldAsDoubles)
{
    // Typed decimals and products that are exactly a half in decimal, though the
    // double holding them lies just below it; and values truly below the half.
    const volatile double half = 50; // no folding at compile time: the evaluator's arithmetic
    // For example, 1234.57 * 50 / 100 is 617.285 in decimal and must give 617.29. By contrast,
    // 617.2849 and 0.28499999999 lie truly below the half and go down.
    const struct
    {
        double value;
        int decimals;
        long double expected;
    } cases[] = {
        {0.285, 2, 0.29L},
        {-0.285, 2, -0.29L},
        {1.005, 2, 1.01L},
        {1234.57 * half / 100, 2, 617.29L},
        {4.35 * half / 100, 2, 2.18L},
        {-4.35 * half / 100, 2, -2.18L},
        {1.15 * 3, 1, 3.5L},
        {617.2849, 2, 617.28L},
        {0.28499999999, 2, 0.28L},
        {2.675, 2, 2.68L},
        {1234567.125, 2, 1234567.13L},
        {0.00015, 4, 0.0002L},
        {123456789012.345, 2, 123456789012.35L},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fnArrondi(static_cast<long double>(c.value), c.decimals), c.expected)
            << std::setprecision(17) << c.value << " to " << c.decimals;
}

TEST(fnArrondi, FollowsTheDecimalRuleOnManyValues)
{
    // The rule computed the slow way, through the decimal digits every time:
    // 15 significant digits, then half away from zero.
    const auto reference = [](long double value, int decimals) {
        // Keeps 15 significant digits of the value and rounds them to the count. It then rebuilds
        // the number as 0.<digits>e<exponent> and reads it with strtold, so the expected result is
        // the nearest long double to the decimal answer.
        rz::DecimalDigits digits = rz::DecimalDigits::fromFloat(value, 15);
        digits.roundToDecimals(decimals);
        if (digits.isZero())
            return 0.0L;
        const QByteArray text = (digits.negative ? QByteArrayLiteral("-0.") : QByteArrayLiteral("0.")) + digits.digits +
                                'e' + QByteArray::number(digits.exponent);
        return std::strtold(text.constData(), nullptr);
    };
    // A fixed seed, so every run draws the same 20000 cases and a failure can be reproduced.
    std::mt19937_64 random(20240229);
    const volatile double percent = 100;
    for (int i = 0; i < 20000; ++i) {
        // decimals ranges from -9 to 9, and magnitude from -3 to 8.
        const int decimals = static_cast<int>(random() % 19) - 9;
        const int magnitude = static_cast<int>(random() % 12) - 3;
        // Decimals typed with up to 6 places, then some arithmetic on them.
        const double typed = static_cast<double>(static_cast<std::int64_t>(random() % 2000000000) - 1000000000) / 1e6 *
                             std::pow(10.0, magnitude);
        const double rate = static_cast<double>(random() % 1000) / 10;
        // Each typed value also goes through a percentage, a division by 3 and a product, so the
        // results carry double error.
        const double values[] = {typed, typed * rate / percent, typed / 3, typed * 1.15};
        for (const double value : values) {
            // The reference keeps only 15 significant digits, so values whose scaled size reaches
            // 1e14 fall outside the rule being checked.
            if (std::fabs(value) * std::pow(10.0L, decimals) >= 1e14L)
                continue;
            const long double v = value;
            // ASSERT stops at the first mismatch and prints the value with 21 digits.
            ASSERT_EQ(fnArrondi(v, decimals), reference(v, decimals))
                << std::setprecision(21) << v << " to " << decimals;
        }
    }
}

TEST(fnArrondi, LargeValuesKeepTheirDigits)
{
    // Beyond 15 significant digits a float is rounded as it stands.
    EXPECT_EQ(fnArrondi(1234567890123456.0L, 0), 1234567890123456.0L);
    // 123456789012344.5 has 16 significant digits, so its half is taken as it stands and goes away
    // from zero.
    EXPECT_EQ(fnArrondi(123456789012344.5L, 0), 123456789012345.0L);
    EXPECT_EQ(fnArrondi(-123456789012344.5L, 0), -123456789012345.0L);
    EXPECT_EQ(fnArrondi(1e20L, 2), 1e20L);
    // The added 0.49 is below a half, so the result is 1e15.
    EXPECT_EQ(fnArrondi(1e15L + 0.49L, 0), 1e15L);
    EXPECT_EQ(fnArrondi(987654321500000000.0L, -9), 987654322000000000.0L);
    EXPECT_EQ(fnArrondi(0.0L, 9), 0.0L);
    // Rounding a small negative value to nothing must give +0, not -0.
    EXPECT_FALSE(std::signbit(fnArrondi(-0.0001L, 2))) << "no negative zero";
    EXPECT_TRUE(std::isnan(fnArrondi(std::numeric_limits<long double>::quiet_NaN(), 2)));
    EXPECT_EQ(fnArrondi(std::numeric_limits<long double>::infinity(), 2), std::numeric_limits<long double>::infinity());
}

TEST(fnArrondi, AmountsBeyondTheRangeRaiseInsteadOfWrapping)
{
    const Currency max = Currency::fromTicks(std::numeric_limits<std::int64_t>::max()); // 922337203685477,5807
    const Currency min = Currency::fromTicks(std::numeric_limits<std::int64_t>::min()); // -922337203685477,5808
    // Each row rounds past the range. The maximum, 922337203685477.5807, would need
    // 922337203685478 at 0 decimals, .581 at 3 and the next hundred at -2; the minimum goes past
    // its limit away from zero in the same way.
    for (const auto &[value, decimals] : {std::pair{max, 0}, {max, 3}, {max, -2}, {min, 0}, {min, 1}, {min, -1}}) {
        // Captured under other names: Clang 14 lets no lambda capture a structured binding.
        EXPECT_TRUE(rz::test::throwsWithMessage<rz::Exception>(
            [&amount = value, places = decimals] { fnArrondi(amount, places); },
            QStringLiteral("Dépassement de capacité d'un montant")))
            << value.toString().toStdString() << " to " << decimals;
    }
    // Rounding that stays within the range is exact up to the limits.
    EXPECT_EQ(fnArrondi(max, 4), max);
    EXPECT_EQ(fnArrondi(min, 9), min);
    // At -9 the maximum rounds down, because its digits below the billions are under a half.
    EXPECT_EQ(fnArrondi(max, -9), Currency::fromUnits(922337000000000));
    EXPECT_EQ(fnArrondi(min, -9), Currency::fromUnits(-922337000000000));
    // 9223372036854774999 ticks is 922337203685477.4999, just under a half, so it rounds down to
    // the last whole unit inside the range.
    EXPECT_EQ(fnArrondi(Currency::fromTicks(9223372036854774999), 0), Currency::fromUnits(922337203685477));
    EXPECT_EQ(fnArrondi(Currency::fromTicks(-9223372036854774999), 0), Currency::fromUnits(-922337203685477));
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
    // Spans count whole months from start to end inclusive, then convert the leftover days to
    // months at 12 / daysPerYear. For example, 16 days at 360 give 16 x 12 / 360. Reversed dates
    // give the negative span, and with whole set a part month counts as one.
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
    // A span ending on the last day of February is a whole month, while ending on the 28th of a
    // leap-year February counts 28 days instead.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(fnMonthSpan(c.whole, c.start, c.end, c.daysPerYear), c.expected)
            << c.start.toDate().toString(Qt::ISODate).toStdString() << " -> "
            << c.end.toDate().toString(Qt::ISODate).toStdString();
}

TEST(fnMonthSpan, OnlyTheDatePartCounts)
{
    // The start's 23:00 and the end's 01:00 are dropped, so the span is the same twelve months as
    // from midnight to midnight.
    const DateTime start = DateTime::encodeDateTime(2023, 1, 1, 23, 0, 0);
    const DateTime end = DateTime::encodeDateTime(2023, 12, 31, 1, 0, 0);
    EXPECT_DOUBLE_EQ(fnMonthSpan(false, start, end, 360), 12);
}

TEST(fnStrToDateMask, Table)
{
    struct Case
    {
        const char *mask;
        const char *text;
        DateTime expected;
    };
    auto d = [](int y, int m, int day, int h = 0, int mi = 0, int s = 0) {
        return DateTime::encodeDateTime(y, m, day, h, mi, s);
    };
    // J, M and A stand for day, month and year digits read at their positions in the text, and
    // lower-case j and a work too. A two-digit year of 50 falls in the 1900s and 49 in the 2000s,
    // and '999' under three year letters reads as 1999. Mask characters that are not letters need
    // not match the text, and text or mask beyond the other's end is ignored.
    const Case cases[] = {
        {"JJ/MM/AA", "05/03/07", d(2007, 3, 5)},
        {"JJMMAA", "010150", d(1950, 1, 1)},
        {"JJMMAA", "010149", d(2049, 1, 1)},
        {"JJMMAAAA", "01012049", d(2049, 1, 1)},
        {"jjMMaaa", "0101999", d(1999, 1, 1)},
        {"AAAA-MM-JJ hh:mm:ss", "2024-02-29 14:07:09", d(2024, 2, 29, 14, 7, 9)},
        {"JJ/MM/AAAA", "05/03/20", d(2020, 3, 5)}, // letters beyond the text are ignored
        {"JJ.MM.AAAA", "05/03/2007xyz", d(2007, 3, 5)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fnStrToDateMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), c.expected)
            << c.mask << " " << c.text;
}

TEST(fnStrToDateMask, BadTextsRaise)
{
    // A non-digit where the mask wants one raises EfnInvalidDate with ErrorIndex 1. Digits that
    // form no real date raise rz::ConvertError instead, as does a mask without a day, which leaves
    // the day at 0.
    ASSERT_TRUE(rz::test::throwsWithMessage<EfnInvalidDate>(
        [] { fnStrToDateMask(QStringLiteral("JJ/MM/AA"), QStringLiteral("a5/03/07")); },
        QStringLiteral("La chaine 'a5/03/07' fournie en entrée ne correspond pas à une date"),
        [](const EfnInvalidDate &e) { EXPECT_EQ(e.ErrorIndex(), 1); }));
    EXPECT_THROW(fnStrToDateMask(QStringLiteral("JJ/MM/AA"), QStringLiteral("31/02/07")), rz::ConvertError);
    EXPECT_THROW(fnStrToDateMask(QStringLiteral("MM/AA"), QStringLiteral("03/07")), rz::ConvertError); // day 0
}

TEST(fnDateToStrMask, Table)
{
    // Every row formats the same moment. Single letters drop the zero padding, five A still print
    // a four-digit year, and characters that are not mask letters are copied.
    const DateTime date = DateTime::encodeDateTime(2007, 3, 5, 14, 7, 9);
    const struct
    {
        const char *mask;
        const char *expected;
    } cases[] = {
        {"JJ/MM/AAAA", "05/03/2007"}, {"AAMMJJ", "070305"},     {"AAAAA", "2007"},  {"AAAAMMJJhhmm", "200703051407"},
        {"JJ-MM-AAAA", "05-03-2007"}, {"hh:mm:ss", "14:07:09"}, {"J/M/A", "5/3/7"}, {"le JJ", "le 05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fnDateToStrMask(QString::fromUtf8(c.mask), date), QString::fromUtf8(c.expected)) << c.mask;
    EXPECT_EQ(fnDateToYYYYMMDD(date), QStringLiteral("20070305"));
}

namespace {

// Calls fnWrapText until it hands back pos 0, where pos is the cursor into the text that each call
// advances; the 100-line cap ends the loop if pos never returns to 0.
QStringList wrapAll(const QString &text, int width)
{
    QStringList lines;
    int pos = 0;
    QString line;
    do {
        fnWrapText(text, width, pos, line);
        lines << line;
    } while (pos > 0 && lines.size() < 100);
    return lines;
}

} // namespace

TEST(fnWrapText, Table)
{
    // Lines break at the last space that fits, or hard at the width when there is none. CR LF and
    // LF CR each end one line, and a tab counts 8 columns, so 'a' plus a tab fills 9 of 10. An
    // empty text gives one empty line, and width 0 gives one character per line.
    const struct
    {
        QString text;
        int width;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("abc def ghi"), 5, {QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi")}},
        {QStringLiteral("abcdefghij"), 4, {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {QStringLiteral("ab\r\ncd"), 10, {QStringLiteral("ab"), QStringLiteral("cd")}},
        {QStringLiteral("ab\n\rcd"), 10, {QStringLiteral("ab"), QStringLiteral("cd")}},
        {QStringLiteral("a\tbcdefgh"), 10, {QStringLiteral("a"), QStringLiteral("bcdefgh")}}, // a tab counts 8
        {QStringLiteral("court"), 79, {QStringLiteral("court")}},
        {QString(), 79, {QString()}},
        {QStringLiteral("abcde"),
         0,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapAll(c.text, c.width), c.expected) << c.text.toStdString() << " / " << c.width;

    // Widths above 254 raise an rz::Exception.
    int pos = 0;
    QString line;
    ASSERT_TRUE(rz::test::throwsWithMessage<rz::Exception>([&] { fnWrapText(QStringLiteral("x"), 255, pos, line); },
                                                           QStringLiteral("LineWidth > 254")));
}

TEST(fnElapsedTime, Table)
{
    // start and stop are milliseconds, and their distance, either way round, is multiplied by
    // factor. Components are taken from the seconds upward and stop at the first zero, so 3725000
    // gives 1h2mn5s while 3605000, with 0 minutes, shows only 5s.
    const struct
    {
        qint64 start, stop;
        double factor;
        const char *expected;
    } cases[] = {
        {0, 3725000, 1, "Reste: 1h2mn5s"},
        {0, 120000, 1, ""}, // its seconds are zero
        {0, 45000, 1, "Reste: 45s"},
        {0, 90061000, 1, "Reste: 1j1h1mn1s"},
        {0, 3605000, 1, "Reste: 5s"}, // stops at the first zero component
        {5000, 0, 1, "Reste: 5s"},
        {0, 1000, 2.5, "Reste: 2s"},
        {0, 1, 58999.5, "Reste: 59s"}, // halves to even: 59000 ms
        {0, 1, 59999.5, ""},           // 60000 ms
    };
    for (const auto &c : cases)
        EXPECT_EQ(fnElapsedTime(QStringLiteral("Reste:"), c.start, c.stop, c.factor), QString::fromUtf8(c.expected))
            << c.stop << " x " << c.factor;
}

TEST(fnReplaceAll, Table)
{
    // The replacement repeats while the text still holds the pattern, so 'abb' gives 'ab' and then
    // 'a'. An empty pattern changes nothing, and without case sensitivity accented letters match
    // their capitals.
    const struct
    {
        const char *pattern, *text, *replacement;
        bool caseSensitive;
        const char *expected;
    } cases[] = {
        {"ab", "abb", "a", true, "a"}, // a replacement and its neighbour form a new occurrence
        {"a", "AbA", "x", false, "xbx"},
        {"a", "Aba", "x", true, "Abx"},
        {"abc", "ABC", "z", false, "z"},
        {"x", "abc", "y", true, "abc"},
        {"", "abc", "y", true, "abc"},
        {"'", "abc", "''", true, "abc"}, // a looping pair harms no text without the pattern
        {"é", "Été", "e", false, "ete"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fnReplaceAll(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text),
                               QString::fromUtf8(c.replacement), c.caseSensitive),
                  QString::fromUtf8(c.expected))
            << c.pattern << " in " << c.text;
}

TEST(fnReplaceAll, ReplacementHoldingThePatternRaisesInsteadOfLooping)
{
    // A replacement that holds the pattern raises EfnReplaceAll with the program error index once
    // the text holds the pattern. With case sensitivity off, 'bA' holds 'a' and raises as well.
    ASSERT_TRUE(rz::test::throwsWithMessage<EfnReplaceAll>(
        [] { fnReplaceAll(QStringLiteral("'"), QStringLiteral("l'a"), QStringLiteral("''"), true); },
        QStringLiteral("Exception de type EfnReplaceAll: le remplacement de ''' par '''' ne finirait jamais dans "
                       "'fnReplaceAll'"),
        [](const EfnReplaceAll &e) { EXPECT_EQ(e.ErrorIndex(), EZEPHException::ErrorProgIndex); }));
    EXPECT_THROW(fnReplaceAll(QStringLiteral("a"), QStringLiteral("xax"), QStringLiteral("bA"), false), EfnReplaceAll);
}

TEST(fnDoubleChar, Table)
{
    // Each occurrence of the character is doubled, so two quotes become four.
    EXPECT_EQ(fnDoubleChar(QStringLiteral("l'riza"), u'\''), QStringLiteral("l''riza"));
    EXPECT_EQ(fnDoubleChar(QStringLiteral("riza"), u'\''), QStringLiteral("riza"));
    EXPECT_EQ(fnDoubleChar(QStringLiteral("''"), u'\''), QStringLiteral("''''"));
}

TEST(FileNames, Table)
{
    // fnIsValidPath accepts drive, Unix and network paths, but refuses blank text, a colon past
    // the drive, and the characters * ? < > ". fnIsValidFileName also refuses any folder part.
    // fnFileNameWithoutExt keeps what follows the last separator or colon, cut at its first dot,
    // so 'archive.tar.gz' gives 'archive' and '.cache' gives nothing.
    const struct
    {
        const char *text;
        bool validPath, validFileName;
        const char *withoutExt;
    } cases[] = {
        {"C:\\Data", true, false, "Data"},
        {"ab:c", false, false, "c"},
        {"/home/x/y", true, false, "y"},
        {"C:/Data/Riza.exp", true, false, "Riza"},
        {"\\\\serveur\\partage", true, false, "partage"},
        {"Riza.imp", true, true, "Riza"},
        {"archive.tar.gz", true, true, "archive"},
        {"Dossier 2024", true, true, "Dossier 2024"},
        {"   ", false, false, "   "},
        {"", false, false, ""},
        {"a*b", false, false, "a*b"},
        {"a?b", false, false, "a?b"},
        {"a<b>", false, false, "a<b>"},
        {"a\"b", false, false, "a\"b"},
        {".cache", true, true, ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(fnIsValidPath(text), c.validPath) << c.text;
        EXPECT_EQ(fnIsValidFileName(text), c.validFileName) << c.text;
        EXPECT_EQ(fnFileNameWithoutExt(text), QString::fromUtf8(c.withoutExt)) << c.text;
    }
}

TEST(fnNotImplemented, ShowsAnInformationBox)
{
    // ScriptedMessageBoxes records each box instead of showing it, so the test can read their
    // icons, buttons and texts; the second argument is appended after a line break.
    rz::ScriptedMessageBoxes boxes;
    fnNotImplemented(QStringLiteral("Envoyer..."));
    fnNotImplemented(QStringLiteral("Trier"), QStringLiteral("Toutefois..."));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).icon, rz::MessageIcon::Information);
    EXPECT_EQ(boxes.shown().at(0).buttons, int(rz::MessageButton::Ok));
    EXPECT_EQ(boxes.texts(),
              QStringList({QStringLiteral("La fonctionnalité 'Envoyer...' sera implémentée ultérieurement!"),
                           QStringLiteral("La fonctionnalité 'Trier' sera implémentée ultérieurement!\n"
                                          "Toutefois...")}));
}

TEST(fnChoose, PicksTheFirstWhenTrue)
{
    // true picks the first argument and false the second, for each overload.
    EXPECT_EQ(fnChooseStr(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(fnChooseInt(false, 1, 2), 2);
    EXPECT_EQ(fnChooseFloat(true, 1.5, 2.5), 1.5);
}
