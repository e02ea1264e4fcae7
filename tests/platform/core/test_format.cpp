#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Windows1252.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <limits>

using rz::Currency;
using rz::Format;
using rz::FormatArgs;

TEST(Format, Table)
{
    struct Case
    {
        const char *format;
        FormatArgs args;
        const char *expected;
    };
    const Case cases[] = {
        {"%s-%d", {QStringLiteral("a"), 42}, "a-42"},
        {"%5d|%-5d|%.4d", {42, 42, -42}, "   42|42   |-0042"},
        {"%x %.4x", {255, 10}, "FF 000A"},
        {"%u", {-1}, "4294967295"},
        {"%.2f", {1234.5}, "1234,50"},
        {"%f", {-0.125}, "-0,13"},
        {"%.2f", {1.005}, "1,00"},
        {"%.2f", {1.005L}, "1,01"},
        {"%.0f", {2.5}, "3"},
        {"%n", {1234567.891}, "1 234 567,89"},
        {"%.0n", {-1234.5}, "-1 235"},
        {"%m", {Currency::parse(QStringLiteral("1234,5"))}, "1 234,50 €"},
        {"%m", {-5.0}, "-5,00 €"},
        {"%.2f", {Currency::parse(QStringLiteral("0,285"))}, "0,29"},
        {"%g", {0.1 + 0.2}, "0,3"},
        {"%g", {1e20}, "1E20"},
        {"%g", {0.0001}, "0,0001"},
        {"%g", {0.00001}, "1E-5"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.000123}, "-1,23E-004"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "b a b"},
        {"%*d", {6, 7}, "     7"},
        {"%.3s", {QStringLiteral("abcdef")}, "abc"},
        {"100%%", {}, "100%"},
        {"%s", {QStringLiteral("Libellé")}, "Libellé"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Format, MismatchesRaise)
{
    EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("x")}), rz::ConvertError);
    EXPECT_THROW(Format(QStringLiteral("%s"), {3}), rz::ConvertError);
    EXPECT_THROW(Format(QStringLiteral("%s %s"), {QStringLiteral("x")}), rz::ConvertError);
    EXPECT_THROW(Format(QStringLiteral("%"), {}), rz::ConvertError);
    EXPECT_THROW(Format(QStringLiteral("%k"), {1}), rz::ConvertError);
}

TEST(Format, WidthsAndPrecisionsBeyondTheBoundRaise)
{
    // Up to 100 000 columns a width pads; beyond, written or taken from the
    // arguments, it is a format error (and never wraps to a small width).
    EXPECT_EQ(Format(QStringLiteral("%100000d"), {5}).size(), 100000);
    EXPECT_EQ(Format(QStringLiteral("%*d"), {100000, 5}).size(), 100000);
    EXPECT_EQ(Format(QStringLiteral("%.*d"), {100000, 5}).size(), 100000);
    const struct
    {
        const char *format;
        FormatArgs args;
    } cases[] = {
        {"%100001d", {5}},
        {"%*d", {2147483647, 5}},
        {"%*d", {100001, 5}},
        {"%*d", {4294967296LL + 6, 5}},
        {"%-*s", {std::numeric_limits<long long>::max(), QStringLiteral("a")}},
        {"%.*d", {2147483647, 5}},
        {"%.*s", {4294967296LL + 2, QStringLiteral("abc")}},
        {"%.100001d", {5}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(rz::test::throwsWithMessage<rz::ConvertError>(
            [&] { Format(QString::fromUtf8(c.format), c.args); },
            QStringLiteral("Le format '%1' est incorrect ou incompatible avec l'argument")
                .arg(QString::fromUtf8(c.format))))
            << c.format;
    }
}

TEST(Format, IndexesOutsideTheArgumentsRaise)
{
    // An index taken from an argument may be negative: before the list is as
    // missing as past it, whether the next read is a width or a value.
    const struct
    {
        const char *format;
        FormatArgs args;
    } cases[] = {
        {"%*:*d", {-1}},                  // before the list, read as a width
        {"%*:d", {-1}},                   // before the list, read as the value
        {"%*:d", {1}},                    // just past it
        {"%3:d", {1, 2}},                 // written in the format
        {"%1:*d", {1}},                   // a width past it
        {"%s %s", {QStringLiteral("x")}}, // the list used up
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(rz::test::throwsWithMessage<rz::ConvertError>(
            [&] { Format(QString::fromUtf8(c.format), c.args); },
            QStringLiteral("Aucun argument pour le format '%1'").arg(QString::fromUtf8(c.format))))
            << c.format;
    }
}

TEST(Format, LocaleSwitch)
{
    rz::ScopedFormatSettings english(rz::FormatSettings::english());
    EXPECT_EQ(Format(QStringLiteral("%n"), {1234.5}), QStringLiteral("1,234.50"));
    EXPECT_EQ(rz::FloatToStr(12.5L), QStringLiteral("12.5"));
}

TEST(Format, FloatToStrGeneral)
{
    EXPECT_EQ(rz::FloatToStr(12.5L), QStringLiteral("12,5"));
    EXPECT_EQ(rz::FloatToStr(-0.1L), QStringLiteral("-0,1"));
    EXPECT_EQ(rz::FloatToStr(123456789012345.0L), QStringLiteral("123456789012345"));
    EXPECT_EQ(rz::FloatToStr(1e15L), QStringLiteral("1E15"));
    EXPECT_EQ(rz::FloatToStr(1.0L / 3), QStringLiteral("0,333333333333333"));
    EXPECT_EQ(rz::FloatToStr(0.0L), QStringLiteral("0"));
}

TEST(Windows1252, RoundTripAndUnknownCharacters)
{
    ASSERT_TRUE(rz::windows1252Available());
    const QString text = QStringLiteral("Libellé € œ");
    const QByteArray bytes = rz::toWindows1252(text);
    EXPECT_EQ(bytes, QByteArray("Libell\xe9 \x80 \x9c"));
    EXPECT_EQ(rz::fromWindows1252(bytes), text);
    // A character outside the code page is written "?", a control character as it is.
    EXPECT_EQ(rz::toWindows1252(QString::fromUtf8("a✓b\x1A😀é")), QByteArray("a?b\x1A?\xe9"));
}

TEST(MessageBoxes, ScriptedAnswersAndCollects)
{
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::No});
    EXPECT_EQ(rz::showMessage(rz::MessageIcon::Question, QStringLiteral("Supprimer ?"),
                              rz::MessageButton::Yes | rz::MessageButton::No, rz::MessageButton::Yes),
              rz::MessageButton::No);
    EXPECT_EQ(rz::showMessage(rz::MessageIcon::Question, QStringLiteral("Encore ?"),
                              rz::MessageButton::Yes | rz::MessageButton::No, rz::MessageButton::Yes),
              rz::MessageButton::Yes);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Supprimer ?"), QStringLiteral("Encore ?")}));
}
