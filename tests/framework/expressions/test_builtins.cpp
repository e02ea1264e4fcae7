#include "ValuePrinter.h"
#include "framework/ZEPHUtils.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/core/Exception.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

using rz::expr::Value;

namespace {

Value text(const char *s)
{
    return Value(QString::fromUtf8(s));
}

Value evaluate(const char *source)
{
    TZEPHEval eval;
    eval.SetSourceString(QString::fromUtf8(source));
    return eval.Value();
}

} // namespace

TEST(BuiltinFunctions, Table)
{
    const struct
    {
        const char *source;
        Value expected;
    } cases[] = {
        {"DAYOF(STRTODATE('31/12/2004'))", Value(31)},
        {"MONTHOF(STRTODATE('31/12/2004'))", Value(12)},
        {"YEAROF(STRTODATE('31/12/2004'))", Value(2004)},
        {"FORMATDATETIME('dddd d mmmm yyyy', STRTODATE('31/12/2004'))", text("vendredi 31 décembre 2004")},
        {"FORMATDATETIME('dd/mm/yy hh:nn', STRTODATE('01/02/2004') + STRTOTIME('9:05'))", text("01/02/04 09:05")},
        {"WIDEDATE(STRTODATE('1/8/2004'))", text("dimanche 01 août 2004")},
        {"FORMATFLOAT('#,##0.00', 1234.5)", text("1 234,50")},
        {"FORMATTEXT('00/00/0000', '31122004')", text("31/12/2004")},
        {"LENGTH('abc')", Value(qint64(3))},
        {"LOWERCASE('ÉTÉ')", text("été")},
        {"UPPERCASE('été')", text("ÉTÉ")},
        {"NAMECASE('aBC dEF')", text("Abc def")},
        {"NAMECASE('')", text("")},
        {"TRIM('  a b  ')", text("a b")},
        {"POS('b', 'abc')", Value(qint64(2))},
        {"POS('x', 'abc')", Value(qint64(0))},
        {"COPY('abcdef', 2, 3)", text("bcd")},
        {"COPY('abc', 3, 10)", text("c")},
        {"MAXNUM(3, 2)", Value(qint64(3))},
        {"MAXNUM(2, 2.0)", Value(2.0)},
        {"MINNUM(2.0, 2)", Value(qint64(2))},
        {"MINNUM('b', 'a')", text("a")},
        {"MAXNUM('é', 'f')", text("f")}, // French order, not character codes
        {"MINNUM('é', 'f')", text("é")},
        {"IF(1 = 1, 'oui', 'non')", text("oui")},
        {"IF(0, STRTODATE('x'), 2)", Value(qint64(2))},
        {"IF(0.5, 1, 2)", Value(qint64(2))},
        {"IF(-1, 1, 2)", Value(qint64(1))},
        {"ARR(2.5, 0)", Value(3.0)},
        {"ARR(-2.5, 0)", Value(-3.0)},
        {"ARR(1234, -1)", Value(1230.0)},
        {"ARR(1234.5678, 2)", Value(1234.57)},
        {"ROUND 2.5", Value(2)},
        {"ROUND(2.5)", Value(2)},
        {"SIGN(-0.001)", Value(-1)},
        {"SIGN(0)", Value(0)},
        {"SIGN('3,5')", Value(1)},
        {"ABS(-3)", Value(3.0)},
        {"STR(1 / 3)", text("0,333333333333333")},
        {"TRUE", Value(true)},
        {"DATE - DATE", Value(0.0)},
        {"INT(TIME)", Value(0.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(evaluate(c.source), c.expected);
    }
}

TEST(BuiltinFunctions, ConversionErrorsPassThrough)
{
    EXPECT_THROW(evaluate("STRTODATE('x')"), rz::ConvertError);
    EXPECT_THROW(evaluate("STRTOTIME('25:00')"), rz::ConvertError);
    EXPECT_THROW(evaluate("IF(TRUE, 1, 2)"), rz::ConvertError); // a Boolean's text is a word
    EXPECT_THROW(evaluate("COPY('abc', 1.5, 1)"), rz::ConvertError);
    EXPECT_THROW(evaluate("ABS('abc')"), rz::ConvertError);
    EXPECT_THROW(evaluate("ARR(1, 10)"), EfnArrondi);
}

TEST(BuiltinFunctions, ANumberBeyondTheDatesIsNoDate)
{
    // The years 1 to 9999 are the dates; any other number raises the
    // conversion error, whatever reads its parts.
    const struct
    {
        const char *source;
        const char *message;
    } cases[] = {
        {"FORMATDATETIME('yyyy', 1E300)", "'1E300' n'est pas une date et heure correcte"},
        {"FORMATDATETIME('hh:nn', -1E300)", "'-1E300' n'est pas une date et heure correcte"},
        {"YEAROF(2958466)", "'2958466' n'est pas une date et heure correcte"},
        {"DAYOF(-693594)", "'-693594' n'est pas une date et heure correcte"},
        {"WIDEDATE(1E20)", "'1E20' n'est pas une date et heure correcte"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(
            rz::test::throwsWithMessage<rz::ConvertError>([&] { evaluate(c.source); }, QString::fromUtf8(c.message)))
            << c.source;
    }
    EXPECT_EQ(evaluate("YEAROF(2958465.99)"), Value(9999));
    EXPECT_EQ(evaluate("YEAROF(-693593.5)"), Value(1));
}

TEST(BuiltinFunctions, RegisteredInOrderWithTheirDescriptions)
{
    TZEPHEval eval;
    eval.EnsureRegistered();
    const TZEPHFunctionsList &funcs = eval.Funcs();
    ASSERT_EQ(funcs.Count(), 34);
    EXPECT_EQ(funcs.Item(0)->FuncName(), QStringLiteral("DAYOF"));
    EXPECT_EQ(funcs.Item(33)->FuncName(), QStringLiteral("SIGN"));
    const TZEPHFunctionsItem *maxnum = funcs.FindFunction(QStringLiteral("maxnum"));
    ASSERT_NE(maxnum, nullptr);
    EXPECT_EQ(maxnum->Description(),
              QStringLiteral("MAXNUM(<Value1>, <Value2>)/etourne le maximum des valeurs données."));
    EXPECT_EQ(maxnum->Category(), QStringLiteral("Mathématique"));
    EXPECT_EQ(maxnum->ParamsCount(), 2);
    EXPECT_EQ(funcs.FindFunction(QStringLiteral("COPY"))->ParamsCount(), 3);
    EXPECT_EQ(funcs.FindFunction(QStringLiteral("DATE"))->ParamsCount(), 0);
    EXPECT_EQ(funcs.FindFunction(QStringLiteral("MOD"))->ParamsCount(), 0);
    EXPECT_EQ(funcs.GetFuncsCategoryList(true),
              (QStringList{QStringLiteral("Autre"), QStringLiteral("Chaînes"), QStringLiteral("Date et heure"),
                           QStringLiteral("Logique"), QStringLiteral("Mathématique")}));
    EXPECT_EQ(eval.Vars().Count(), 4);
    EXPECT_EQ(eval.Vars().Item(1)->Description(), QStringLiteral("Heure courante"));
    EXPECT_EQ(eval.Vars().Item(0)->Category(), QStringLiteral("Variables système"));
}
