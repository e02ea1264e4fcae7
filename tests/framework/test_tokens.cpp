/*
 * Checks TDispatchTokens, which cuts a source string into fields at a separator character, can
 * honour a frame (quote) character, and reads fields back as text, integers, doubles or booleans.
 * Each test builds tokens from a source, a separator and a frame. It then compares the fields, the
 * values read, the errors raised with their ErrorIndex and French messages, or the source rebuilt
 * after Drop. Numeric reads and finds run under French format settings, where a comma is the
 * decimal mark.
 */
#include "framework/ZEPHTokens.h"
#include "platform/core/FormatSettings.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Collects every field in index order through getStringToken, so an empty source yields an empty
// list and each table row can compare a whole cut at once.
QStringList fieldsOf(const TDispatchTokens &tokens)
{
    QStringList fields;
    for (int i = 0; i < tokens.Count(); ++i)
        fields << tokens.getStringToken(i);
    return fields;
}

// The expected fields of a table row, written as plain literals.
QStringList texts(const std::vector<const char *> &items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// A default QChar passed as the frame argument for the unframed rows; Quote is the frame in every
// other row.
const QChar NoFrame;
const QChar Quote(u'"');

} // namespace

TEST(TDispatchTokens, CuttingTable)
{
    // The rows fix the cutting rules. A trailing separator adds an empty last field, a leading one
    // adds an empty first field, and an empty source gives no field at all. With a frame, spaces
    // before a field and after a closing frame are dropped, while spaces after unframed text stay:
    // '  a  ,b' gives 'a  ' and 'b'.
    const struct
    {
        QString source;
        QChar sep, frame;
        std::vector<const char *> expected;
    } cases[] = {
        {QStringLiteral("a,b,,c"), u',', NoFrame, {"a", "b", "", "c"}},
        {QStringLiteral("a,b,"), u',', NoFrame, {"a", "b", ""}},
        {QStringLiteral(",a"), u',', NoFrame, {"", "a"}},
        {QStringLiteral(" a , b"), u',', NoFrame, {" a ", " b"}}, // nothing trimmed without a frame
        {QString(), u',', NoFrame, {}},
        {QStringLiteral("5.1.0"), u'.', NoFrame, {"5", "1", "0"}},
        {QStringLiteral("\"a b\" ; \"c;d\" ; e"), u';', Quote, {"a b", "c;d", "e"}},
        {QStringLiteral("\"a\"\"b\",c"), u',', Quote, {"a\"\"b", "c"}}, // a doubled frame stays doubled
        {QStringLiteral("\"abc,def"), u',', Quote, {"abc,def"}},        // an unclosed frame runs to the end
        {QStringLiteral("  a  ,b"), u',', Quote, {"a  ", "b"}},
        {QStringLiteral("\"\",x"), u',', Quote, {"", "x"}},
        {QStringLiteral("a,\"b\"x,c"), u',', Quote, {"a", "b\"x", "c"}},
        {QStringLiteral("a\"b,c"), u',', Quote, {"a\"b", "c"}}, // a frame inside a started field is plain
        {QStringLiteral("a,"), u',', Quote, {"a", ""}},
        {QStringLiteral("\" x \"  "), u',', Quote, {" x "}},
    };
    for (const auto &c : cases) {
        const TDispatchTokens tokens(c.source, c.sep, c.frame);
        EXPECT_EQ(fieldsOf(tokens), texts(c.expected)) << c.source.toStdString();
    }
}

// A NUL of the source is a character of its field like any other, framed
// or not: nothing after it is lost.
TEST(TDispatchTokens, ANulStaysInItsField)
{
    // A QString of one NUL character, joined to literals by concatenation so that it sits inside
    // each source and expected field.
    const QString nul(1, QChar(u'\0'));
    const struct
    {
        QString source;
        QChar frame;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("a") + nul + QStringLiteral("b;c"),
         NoFrame,
         {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"a") + nul + QStringLiteral("b\";c"),
         Quote,
         {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a") + nul + QStringLiteral("b;c"),
         Quote,
         {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("c")}},
        {nul + QStringLiteral(";\" x \"  "), Quote, {nul, QStringLiteral(" x ")}},
    };
    for (const auto &c : cases) {
        // The separator is ';' in every row and only the frame varies, so the same NUL text is
        // checked unframed, framed, and under a frame in a field that starts plain.
        const TDispatchTokens tokens(c.source, u';', c.frame);
        EXPECT_EQ(fieldsOf(tokens), c.expected) << c.source.toStdString();
    }
}

TEST(TDispatchTokens, GettersAndErrorsTable)
{
    // French settings hold for the whole test, so '1,5' reads as the double 1.5 while '1.5' fails
    // conversion; that is why the double row uses ';' as its separator.
    const rz::ScopedFormatSettings french(rz::FormatSettings::french());
    const struct
    {
        QString source;
        QChar sep, frame;
        // Runs against the row's tokens. The rows that test constructor errors ignore them and
        // build their own TDispatchTokens inside, since the table's tokens must construct without
        // error.
        std::function<void(TDispatchTokens &)> read;
        // The expected ErrorIndex of the EDispatchTokens raised. In these rows it is 1 for an
        // index out of range, 2 for a failed conversion, 3 for a separator equal to the frame and
        // 4 for a space as frame.
        int errorIndex; // 0: no error expected
        QString message;
    } cases[] = {
        {QStringLiteral("5.1.0"), u'.', NoFrame, [](TDispatchTokens &t) { EXPECT_EQ(t.getIntegerToken(1), 1); }, 0, {}},
        {QStringLiteral("1,5;-2"),
         u';',
         NoFrame,
         [](TDispatchTokens &t) {
             EXPECT_EQ(t.getDoubleToken(0), 1.5);
             EXPECT_EQ(t.getDoubleToken(1), -2.0);
         },
         0,
         {}},
        {QStringLiteral("2,0"),
         u',',
         NoFrame,
         [](TDispatchTokens &t) {
             // With ',' as separator the fields are '2' and '0': a non-zero integer reads as true
             // and zero reads as false.
             EXPECT_TRUE(t.getBoolToken(0));
             EXPECT_FALSE(t.getBoolToken(1));
         },
         0,
         {}},
        {QString(), u',', NoFrame, [](TDispatchTokens &t) { t.getStringToken(0); }, 1,
         QStringLiteral("Index 0 hors limite")},
        {QStringLiteral("a,b"), u',', NoFrame, [](TDispatchTokens &t) { t.getpcToken(2); }, 1,
         QStringLiteral("Index 2 hors limite")},
        {QStringLiteral("x"), u',', NoFrame, [](TDispatchTokens &t) { t.getIntegerToken(0); }, 2,
         QStringLiteral("Conversion de 'x' en integer illicite!")},
        {QStringLiteral("1.5"), u',', NoFrame, [](TDispatchTokens &t) { t.getDoubleToken(0); }, 2,
         QStringLiteral("Conversion de '1.5' en double illicite!")},
        {QStringLiteral("x"), u',', NoFrame, [](TDispatchTokens &t) { t.getBoolToken(0); }, 2,
         QStringLiteral("Conversion de 'x' en boolean illicite!")},
        {QStringLiteral("a"), u',', NoFrame,
         [](TDispatchTokens &) { TDispatchTokens(QStringLiteral("a"), u';', u';'); }, 3,
         QStringLiteral(
             "Les caractères de séparation des champs et d'encadrement des chaines ne peuvent être identiques")},
        {QStringLiteral("a"), u',', NoFrame,
         [](TDispatchTokens &) { TDispatchTokens(QStringLiteral("a"), u';', u' '); }, 4,
         QStringLiteral("L'espace ne peut être utilisé comme caractère d'encadrement des chaines")},
        {QStringLiteral("a"), u',', Quote, [](TDispatchTokens &t) { t.SetSepChar(u'"'); }, 3,
         QStringLiteral(
             "Les caractères de séparation des champs et d'encadrement des chaines ne peuvent être identiques")},
    };
    for (const auto &c : cases) {
        TDispatchTokens tokens(c.source, c.sep, c.frame);
        // Rows without an error run their reader directly, so the reader's own EXPECTs check the
        // values.
        if (c.errorIndex == 0) {
            c.read(tokens);
            continue;
        }
        // Checks that the reader throws EDispatchTokens with exactly the row's message, then that
        // its ErrorIndex matches the row.
        EXPECT_TRUE(rz::test::throwsWithMessage<EDispatchTokens>(
            [&] { c.read(tokens); }, c.message,
            [&](const EDispatchTokens &e) { EXPECT_EQ(e.ErrorIndex(), c.errorIndex) << c.message.toStdString(); }));
    }
}

TEST(TDispatchTokens, FindTable)
{
    const rz::ScopedFormatSettings french(rz::FormatSettings::french());
    // The separator is ';' because the last field holds the French decimal comma; by index the
    // fields are a, B, c, 05, 1, 0, x and 1,5.
    const TDispatchTokens tokens(QStringLiteral("a;B;c;05;1;0;x;1,5"), u';');
    // Text finds are case sensitive unless the third argument is false. Each find starts at the
    // given index and returns -1 when nothing matches from there on.
    EXPECT_EQ(tokens.Find(QStringLiteral("b"), 0), -1);
    EXPECT_EQ(tokens.Find("b", 0, false), 1);
    EXPECT_EQ(tokens.Find("a", 1), -1);
    EXPECT_EQ(tokens.Find("c", 10), -1); // past the last field: no error
    EXPECT_EQ(tokens.Find(5, 0), -1);    // the text "05" is not "5"
    EXPECT_EQ(tokens.Find(1, 0), 4);
    // Boolean finds pass over fields such as 'a' without error. The first hit for true is '05' at
    // index 3, and for false it is '0' at index 5, since '1' at index 4 reads as true.
    EXPECT_EQ(tokens.Find(true, 0), 3); // "05" reads as a non-zero integer
    EXPECT_EQ(tokens.Find(false, 0), 5);
    // The double 1.5 matches the field '1,5' through the French settings.
    EXPECT_EQ(tokens.Find(1.5, 0), 7);
}

TEST(TDispatchTokens, DropTable)
{
    // pos is where the search for value starts. After a drop, 'after' is SourceString rebuilt from
    // the remaining fields joined by ',', with frames removed; a failed drop leaves it unchanged.
    const struct
    {
        QString source;
        QChar frame;
        QString value;
        int pos;
        bool dropped;
        QString after;
    } cases[] = {
        {QStringLiteral("a,b,c"), NoFrame, QStringLiteral("b"), 0, true, QStringLiteral("a,c")},
        {QStringLiteral("a,b,c"), NoFrame, QStringLiteral("z"), 0, false, QStringLiteral("a,b,c")},
        {QStringLiteral("a,b,c,d"), NoFrame, QStringLiteral("c"), 1, true,
         QStringLiteral("b,d")}, // fields before pos go
        {QStringLiteral("x"), NoFrame, QStringLiteral("x"), 0, true, QString()},
        {QStringLiteral("\"a,b\",c"), Quote, QStringLiteral("c"), 0, true, QStringLiteral("a,b")}, // frames not kept
    };
    for (const auto &c : cases) {
        TDispatchTokens tokens(c.source, u',', c.frame);
        EXPECT_EQ(tokens.Drop(c.value, c.pos), c.dropped) << c.source.toStdString();
        EXPECT_EQ(tokens.SourceString(), c.after) << c.source.toStdString();
    }
    // The integer overload drops the field '7'; Count falls with it and the source is rebuilt from
    // the two fields left.
    TDispatchTokens ids(QStringLiteral("12,7,1"), u',');
    EXPECT_TRUE(ids.Drop(7, 0));
    EXPECT_EQ(ids.Count(), 2);
    EXPECT_EQ(ids.SourceString(), QStringLiteral("12,1"));
}
