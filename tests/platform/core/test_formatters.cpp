#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/MaskText.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

using rz::Currency;
using rz::DateTime;

TEST(FormatFloat, PictureFormats)
{
    const struct
    {
        const char *format;
        long double value;
        const char *expected;
    } cases[] = {
        {"#,##0.00", 1234.5, "1 234,50"},
        {"#,##0", 1234567, "1 234 567"},
        {"0.00", 1.005, "1,01"}, // rounded on the 15 significant digits shown elsewhere
        {"0.00", -0.125, "-0,13"},
        {"#.##", 5, "5"},
        {"#.##", 0.5, ",5"},
        {".00", 12.5, "12,50"},
        {"000", 7, "007"},
        {"0", -0.4, "0"},
        {"0", -2.5, "-3"},
        {"0.00;(0.00)", -12.345, "(12,35)"},
        {"0.00;", -1.5, "-1,50"},
        {"0.00;;'zéro'", 0, "zéro"},
        {"0.00;;'zéro'", 0.001, "zéro"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.###E-0", 0.00012345, "1,235E-4"},
        {"0E+0", 0, "0E+0"},
        {"\"Total : \"0.00", 5, "Total : 5,00"},
        {"", 1.5, "1,5"},
        {"0.00", 1e20, "1E20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(rz::FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected));
    }
}

TEST(FormatFloat, AmountsUseTheirExactDigits)
{
    EXPECT_EQ(rz::FormatFloat(QStringLiteral("0.00"), Currency::parse(QStringLiteral("0,285"))),
              QStringLiteral("0,29"));
    EXPECT_EQ(rz::FormatFloat(QStringLiteral("#,##0.00 €"), Currency::parse(QStringLiteral("-1234,5"))),
              QStringLiteral("-1 234,50 €"));
    rz::ScopedFormatSettings english(rz::FormatSettings::english());
    EXPECT_EQ(rz::FormatFloat(QStringLiteral("#,##0.00"), 1234.5L), QStringLiteral("1,234.50"));
}

TEST(FormatDateTime, FrenchNamesAndSpecifiers)
{
    const DateTime friday = DateTime::encodeDateTime(2004, 12, 31, 14, 5, 9, 7);
    const struct
    {
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd/mm/yyyy", "31/12/2004"},
        {"d/m/yy", "31/12/04"},
        {"dddd d mmmm yyyy", "vendredi 31 décembre 2004"},
        {"ddd dd mmm", "ven. 31 déc."},
        {"hh:mm:ss", "14:05:09"},
        {"hh:nn:ss.zzz", "14:05:09.007"},
        {"h:nn am/pm", "2:05 pm"},
        {"\"le\" dd", "le 31"},
        {"'à' hh'h'nn", "à 14h05"},
        {"c", "31/12/2004 14:05:09"},
        {"", "31/12/2004 14:05:09"},
        {"ddddd", "31/12/2004"},
        {"dddddd", "vendredi 31 décembre 2004"},
        {"t", "14:05"},
        {"tt", "14:05:09"},
        {"yyyy-mm-dd", "2004-12-31"},
        {"MM/YYYY", "12/2004"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(rz::FormatDateTime(QString::fromUtf8(c.format), friday), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(rz::DateTimeToStr(DateTime::encodeDate(2004, 8, 1)), QStringLiteral("01/08/2004"));
    EXPECT_EQ(rz::DateTimeToStr(DateTime::encodeTime(9, 5, 0)), QStringLiteral("09:05:00"));
}

TEST(StrToDateTime, ReadsTheLocaleOrder)
{
    EXPECT_EQ(rz::StrToDate(QStringLiteral("31/12/2004")), DateTime::encodeDate(2004, 12, 31));
    EXPECT_EQ(rz::StrToDate(QStringLiteral(" 1/2/04 ")), DateTime::encodeDate(2004, 2, 1));
    EXPECT_EQ(rz::StrToDate(QStringLiteral("31/12")), DateTime::encodeDate(QDate::currentDate().year(), 12, 31));
    // Eight digits alone: the date typed without its separators.
    EXPECT_EQ(rz::StrToDate(QStringLiteral("01032025")), DateTime::encodeDate(2025, 3, 1));
    EXPECT_EQ(rz::StrToDate(QStringLiteral(" 29022024 ")), DateTime::encodeDate(2024, 2, 29));
    for (const char *bad : {"31/02/2004", "x", "", "12/2004/1/1", "1.2.2004", "31022023", "0103202", "010320255"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(rz::StrToDate(QString::fromUtf8(bad)), rz::ConvertError);
    }
    EXPECT_TRUE(rz::test::throwsWithMessage<rz::ConvertError>([] { rz::StrToDate(QStringLiteral("x")); },
                                                              QStringLiteral("'x' n'est pas une date correcte")));
    EXPECT_EQ(rz::StrToTime(QStringLiteral("10:30")), DateTime::encodeTime(10, 30, 0));
    EXPECT_EQ(rz::StrToTime(QStringLiteral("10:30:15")), DateTime::encodeTime(10, 30, 15));
    EXPECT_EQ(rz::StrToTime(QStringLiteral("2:05 pm")), DateTime::encodeTime(14, 5, 0));
    EXPECT_THROW(rz::StrToTime(QStringLiteral("25:00")), rz::ConvertError);
    EXPECT_THROW(rz::StrToTime(QStringLiteral("10h30")), rz::ConvertError);

    rz::ScopedFormatSettings english(rz::FormatSettings::english());
    EXPECT_EQ(rz::StrToDate(QStringLiteral("12/31/2004")), DateTime::encodeDate(2004, 12, 31));
    EXPECT_EQ(rz::StrToDate(QStringLiteral("12312004")), DateTime::encodeDate(2004, 12, 31));
}

TEST(FormatMaskText, InsertsLiteralsAndBlanks)
{
    EXPECT_EQ(rz::FormatMaskText(QStringLiteral("00/00/0000;0; "), QStringLiteral("31122004")),
              QStringLiteral("31/12/2004"));
    EXPECT_EQ(rz::FormatMaskText(QStringLiteral(">LL-000;0;_"), QStringLiteral("ab12")), QStringLiteral("AB-12_"));
    EXPECT_EQ(rz::FormatMaskText(QStringLiteral("!(999) 000-0000;1;_"), QStringLiteral("(555) 123-4567")),
              QStringLiteral("(555) 123-4567"));
    EXPECT_EQ(rz::FormatMaskText(QStringLiteral("\\A 00;0; "), QStringLiteral("7")), QStringLiteral("A 7 "));
}
