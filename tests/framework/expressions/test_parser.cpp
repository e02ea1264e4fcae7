#include "ValuePrinter.h"
#include "framework/expressions/ZEPHEval.h"
#include "framework/expressions/ZEPHParser.h"
#include "platform/core/FormatSettings.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>

using rz::expr::Argument;
using rz::expr::ItemReference;
using rz::expr::Value;

namespace {

// Writes operator codes readably: "{neg}" for the unary minus and so on.
QString opz(const char *readable)
{
    QString s = QString::fromUtf8(readable);
    const struct
    {
        const char *tag;
        char16_t code;
    } codes[] = {{"{ge}", 1},   {"{le}", 2},   {"{ne}", 3},    {"{or}", 4},    {"{and}", 5},
                 {"{int}", 6},  {"{frac}", 7}, {"{neg}", 9},   {"{plus}", 10}, {"{str}", 11},
                 {"{not}", 12}, {"{mod}", 13}, {"{round}", 14}};
    for (const auto &c : codes)
        s.replace(QString::fromLatin1(c.tag), QString(QChar(c.code)));
    return s;
}

// A parser whose names come from a small map (no compile-time resolver).
struct MapParser
{
    TZEPHParser parser;
    QMap<QString, Value> names;
    MapParser()
    {
        parser.OnGetValue = [this](const QString &s) {
            if (!names.contains(s))
                throw EZEPHParser(QStringLiteral("Variable '%s' non définie!"), {s}, -1);
            return names.value(s);
        };
    }
};

struct Case
{
    const char *source;
    const char *compiled;
    Value expected;
};

} // namespace

TEST(ZEPHParser, CompilesAndEvaluatesTheLanguage)
{
    const Case cases[] = {
        {"1 + 2 * 3", "1 2 3 *+", Value(qint64(7))},
        {"(1 + 2) * 3", "1 2 +3 *", Value(qint64(9))},
        {"2 = 2", "2 2 =", Value(1)},
        // AND binds like *, tighter than the comparisons: 1 = (1 AND 2) = 2.
        {"1 = 1 AND 2 = 2", "1 1 2 {and}=2 =", Value(0)},
        {"(1 = 1) AND (2 = 2)", "1 1 =2 2 ={and}", Value(1)},
        {"10 / 0", "10 0 /", Value(0)},
        {"7 / 2", "7 2 /", Value(3.5)},
        {"INT 2.9999999999999", "2.9999999999999 {int}", Value(3.0)},
        {"INT 2.7", "2.7 {int}", Value(2.0)},
        {"INT(-2.7)", "2.7 {neg}{int}", Value(-2.0)},
        {"FRAC 2.25", "2.25 {frac}", Value(0.25)},
        {"ROUND 2.5", "2.5 {round}", Value(2)},
        {"ROUND 3.5", "3.5 {round}", Value(4)},
        {"-2 * 3", "2 3 *{neg}", Value(qint64(-6))},
        {"NOT 0 = 1", "0 {not}1 =", Value(1)},
        {"'l''an'", "'l''an' ", Value(QStringLiteral("l'an"))},
        {"'a' + 'b'", "'a' 'b' +", Value(QStringLiteral("ab"))},
        {"1,5 + 1.5", "1,5 1.5 +", Value(3.0)},
        {"x; anything", "x ", Value(4)},
        {"", "", Value(0)},
        {"7 MOD 3", "7 3 {mod}", Value(qint64(1))},
        {"5 OR 2", "5 2 {or}", Value(qint64(7))},
        {"STR 12.5", "12.5 {str}", Value(QStringLiteral("12,5"))},
        {"1 <> 2", "1 2 {ne}", Value(1)},
        {"2 >= 2", "2 2 {ge}", Value(1)},
        {"1 <= 0", "1 0 {le}", Value(0)},
        {"1 =< 2", "1 =2 <", Value(0)}, // "=<" is two operators: "=" lacks an operand
        // Prefix operators do not pop the pending operators.
        {"2 * -3", "2 3 {neg}*", Value(qint64(-6))},
        {"0 = 0 * -5", "0 0 5 {neg}*=", Value(1)},
        {"x - -y", "x y {neg}-", Value(qint64(7))},
        {"INT ROUND 2.6", "2.6 {round}{int}", Value(3)},
        {"2 * -3 + 1", "2 3 {neg}*1 +", Value(qint64(-5))},
        {"+2 - +1", "2 {plus}1 {plus}-", Value(qint64(1))},
        {"%-x", "%-x ", Value(QStringLiteral("percent"))},
        {"[My name]", "[My name] ", Value(QStringLiteral("bracketed"))},
        {"NOT [Flag] = 1", "[Flag] {not}1 =", Value(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        MapParser p;
        p.names.insert(QStringLiteral("X"), Value(4));
        p.names.insert(QStringLiteral("Y"), Value(3));
        p.names.insert(QStringLiteral("%-X"), Value(QStringLiteral("percent")));
        p.names.insert(QStringLiteral("My name"), Value(QStringLiteral("bracketed")));
        p.names.insert(QStringLiteral("Flag"), Value(0));
        const QString compiled = p.parser.Str2OPZ(QString::fromUtf8(c.source));
        EXPECT_EQ(compiled, opz(c.compiled));
        if (QByteArray(c.source) == "1 =< 2") {
            EXPECT_THROW(p.parser.CalcOPZ(compiled), EZEPHParser);
            continue;
        }
        EXPECT_EQ(p.parser.CalcOPZ(compiled), c.expected);
    }
}

TEST(ZEPHParser, DecimalSeparatorsReadUnderEitherLocale)
{
    for (const rz::FormatSettings *fs : {&rz::FormatSettings::french(), &rz::FormatSettings::english()}) {
        rz::ScopedFormatSettings scope(*fs);
        TZEPHParser parser;
        EXPECT_EQ(parser.Calc(QStringLiteral("1,5 + 1.5")), Value(3.0));
    }
}

TEST(ZEPHParser, FunctionArgumentsSplitOutsideQuotesAndParentheses)
{
    TZEPHParser parser;
    QStringList seen;
    parser.OnFunction = [&](const QString &name, const Argument &a, const Argument &b, const Argument &c, Value &v) {
        seen << name << a.text << b.text << c.text;
        v = Value(QStringLiteral("done"));
    };
    const QString compiled = parser.Str2OPZ(QStringLiteral("f(1, 'a,b', g(2, 3))"));
    EXPECT_EQ(compiled, QStringLiteral("F(1 ,'a,b' ,G(2 ,3 ,))"));
    EXPECT_EQ(parser.CalcOPZ(compiled), Value(QStringLiteral("done")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("F"), QStringLiteral("1 "), QStringLiteral("'a,b' "),
                                 QStringLiteral("G(2 ,3 ,)")}));
}

TEST(ZEPHParser, ErrorsCarryTheirCodes)
{
    auto codeOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EZEPHParser &e) {
            return e.ErrorIndex();
        }
        return 1;
    };
    TZEPHParser parser;
    // A resolver that knows one function of two arguments.
    const TZEPHFunctionsItem f(QStringLiteral("F"), QStringLiteral("Test"), QStringLiteral("F(<a>, <b>)/Deux"));
    parser.OnCheckItem = [&](const QString &s, ItemReference &pt, int &wait) {
        if (s == u"F") {
            pt = &f;
            wait = f.ParamsCount();
        }
    };
    EXPECT_EQ(codeOf([&] { CheckParentheses(QStringLiteral("(1 + 2")); }), -5);
    EXPECT_EQ(codeOf([&] { CheckParentheses(QStringLiteral("f(')') + (1)")); }), 1);
    EXPECT_EQ(parser.Str2OPZ(QStringLiteral("(1 + 2")), QStringLiteral("1 2 +")); // compiles; the check reports it
    EXPECT_EQ(codeOf([&] { parser.Str2OPZ(QStringLiteral("f(1, 2")); }), -5);
    EXPECT_EQ(codeOf([&] { parser.Str2OPZ(QStringLiteral("f(1)")); }), -6);
    EXPECT_EQ(codeOf([&] { parser.Str2OPZ(QStringLiteral("f(1, 2, 3)")); }), -7);
    EXPECT_EQ(codeOf([&] { parser.Str2OPZ(QStringLiteral("f(1, )")); }), -8);
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHParser>(
        [&] { parser.Str2OPZ(QStringLiteral("f(1)")); },
        QStringLiteral("Nombre de paramètres insuffisant pour la fonction 'F'")));
    TZEPHParser plain;
    // A value the operation cannot convert: an error, never a silent 0.
    EXPECT_EQ(codeOf([&] { plain.Calc(QStringLiteral("'a' * 2")); }), -9);
    EXPECT_EQ(codeOf([&] { plain.Calc(QStringLiteral("'abc' + 1")); }), -9);
    EXPECT_EQ(codeOf([&] { plain.Calc(QStringLiteral("NOT 'abc'")); }), -9);
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHParser>(
        [&] { plain.Calc(QStringLiteral("'a' * 2")); },
        QStringLiteral("Les types des membres de l'expression sont incompatibles entre eux!")));
    // Operators without their operands.
    EXPECT_EQ(codeOf([&] { plain.Calc(QStringLiteral("* 3")); }), -10);
    EXPECT_EQ(codeOf([&] { plain.Calc(QStringLiteral("1 +")); }), -10);
    // A malformed number is the platform's conversion error.
    EXPECT_THROW(plain.Calc(QStringLiteral("1.2.3 + 1")), rz::ConvertError);
    // A text holding a number combines with a number.
    EXPECT_EQ(plain.Calc(QStringLiteral("'2,5' * 2")), Value(5.0));
    EXPECT_THROW(plain.Calc(QStringLiteral("1.2.3")), rz::ConvertError);
    // A name or call whose value cannot be had fails the same way alone as
    // inside an expression.
    TZEPHParser raising;
    raising.OnGetValue = [](const QString &) -> Value {
        throw rz::expr::ValueError(rz::expr::ValueError::CodeIncompatible, QStringLiteral("x"));
    };
    raising.OnFunction = [](const QString &, const Argument &, const Argument &, const Argument &, Value &) {
        throw rz::expr::ValueError(rz::expr::ValueError::CodeUnsupported, QStringLiteral("g"));
    };
    const struct
    {
        const char *text;
        int code;
    } failures[] = {{"x", -9}, {"x + 1", -9}, {"g(1)", -10}, {"1 + g(1)", -10}};
    for (const auto &failure : failures)
        EXPECT_EQ(codeOf([&] { raising.Calc(QString::fromUtf8(failure.text)); }), failure.code) << failure.text;
}

TEST(ZEPHParser, ValueStackIsBoundedWithoutCrashing)
{
    auto nested = [](int operands) {
        QString s = QStringLiteral("1");
        for (int i = 1; i < operands; ++i)
            s = QStringLiteral("1 + (") + s + u')';
        return s;
    };
    TZEPHParser parser;
    EXPECT_EQ(parser.Calc(nested(32)), Value(qint64(32)));
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHParser>([&] { parser.Calc(nested(33)); },
                                                         QStringLiteral("Operande(s) manquant(s)!"),
                                                         [](const EZEPHParser &e) { EXPECT_EQ(e.ErrorIndex(), -10); }))
        << "33 operands on the stack must fail";
}

TEST(ZEPHParser, CompiledTextEvaluatesTheSameEveryTime)
{
    MapParser p;
    const QString compiled = p.parser.Str2OPZ(QStringLiteral("x * 2 + 1"));
    for (int i = 0; i < 3; ++i) {
        p.names.insert(QStringLiteral("X"), Value(i));
        EXPECT_EQ(p.parser.CalcOPZ(compiled), Value(qint64(2 * i + 1)));
    }
}

TEST(ZEPHParser, TextsCompareInFrenchOrder)
{
    const struct
    {
        const char *source;
        int expected;
    } cases[] = {
        {"'é' < 'f'", 1},                       // character codes would say no
        {"'e' < 'é'", 1},     {"'a' < 'B'", 1}, // nor is case the first criterion
        {"'Été' > 'ete'", 1}, {"'a' = 'A'", 0}, // comparison keeps the case
        {"'abc' = 'abc'", 1}, {"'abc' <> 'abd'", 1}, {"'' < 'a'", 1},
    };
    TZEPHParser parser;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(parser.Calc(QString::fromUtf8(c.source)), Value(c.expected));
    }
}

TEST(ZEPHParser, NestedCallsHaveTheirOwnLimit)
{
    auto nested = [](int calls) {
        QString s = QStringLiteral("1");
        for (int i = 0; i < calls; ++i)
            s = QStringLiteral("f(") + s + u')';
        return s;
    };
    TZEPHParser parser;
    parser.OnFunction = [](const QString &, const Argument &, const Argument &, const Argument &, Value &v) {
        v = Value(7);
    };
    EXPECT_EQ(parser.Calc(nested(64)), Value(7));
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHParser>(
        [&] { parser.Str2OPZ(nested(65)); }, QStringLiteral("Trop d'appels de fonctions imbriqués (64 au plus)!"),
        [](const EZEPHParser &e) { EXPECT_EQ(e.ErrorIndex(), -11); }))
        << "65 nested calls must fail";
    // A compiled text nested deeper than compilation produces fails the same
    // way instead of exhausting the machine's stack.
    const int depth = 20000;
    const QString compiled =
        QStringLiteral("F(").repeated(depth) + QStringLiteral("1 ") + QStringLiteral(",,)").repeated(depth);
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHParser>(
        [&] { parser.CalcOPZ(compiled); }, QStringLiteral("Trop d'appels de fonctions imbriqués (64 au plus)!"),
        [](const EZEPHParser &e) { EXPECT_EQ(e.ErrorIndex(), -11); }))
        << "a compiled text nested too deep must fail";
}
