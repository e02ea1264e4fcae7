#include "framework/expressions/ZEPHBuiltins.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/MaskText.h"

#include <climits>
#include <cmath>

namespace {

QString systemVarsCategory()
{
    return QStringLiteral("Variables système");
}

// A number read from a value: numbers as they are (a date-time as its day
// number), a text parsed with the decimal separator in force; a Boolean's
// text is a word, so it fails like any other text that is not a number.
long double numberOf(const ZEPHValue &v)
{
    switch (v.kind()) {
    case ZEPHValue::Kind::Integer:
        return static_cast<long double>(v.integerValue());
    case ZEPHValue::Kind::Currency:
        return v.currencyValue().toLongDouble();
    case ZEPHValue::Kind::Float:
    case ZEPHValue::Kind::DateTime:
        return v.floatValue();
    default:
        break;
    }
    double d = 0;
    const QString text = v.toString();
    if (!ZEPHTextToFloat(text, d))
        throw rz::ConvertError(QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(text));
    return d;
}

// An integer read from the text form of a value.
int integerOf(const ZEPHValue &v)
{
    if (v.kind() == ZEPHValue::Kind::Integer && v.integerValue() >= INT_MIN && v.integerValue() <= INT_MAX)
        return static_cast<int>(v.integerValue());
    const QString text = v.toString();
    bool ok = false;
    const int i = text.trimmed().toInt(&ok);
    if (!ok)
        throw rz::ConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
    return i;
}

rz::DateTime dateOf(const ZEPHValue &v)
{
    return v.toDateTime();
}

} // namespace

TZEPHVarItemDate::TZEPHVarItemDate()
    : TZEPHVarsItem(QStringLiteral("DATE"), systemVarsCategory(), QStringLiteral("Date du jour"))
{
}

TZEPHVarItemTime::TZEPHVarItemTime()
    : TZEPHVarsItem(QStringLiteral("TIME"), systemVarsCategory(), QStringLiteral("Heure courante"))
{
}

TZEPHVarItemTRUE::TZEPHVarItemTRUE()
    : TZEPHVarsItem(QStringLiteral("TRUE"), systemVarsCategory(), QStringLiteral("Vrai"))
{
}

TZEPHVarItemFALSE::TZEPHVarItemFALSE()
    : TZEPHVarsItem(QStringLiteral("FALSE"), systemVarsCategory(), QStringLiteral("Faux"))
{
}

TZEPHFunctionDAYOF::TZEPHFunctionDAYOF()
    : TZEPHFunctionsItem(QStringLiteral("DAYOF"), QStringLiteral("Date et heure"),
                         QStringLiteral("DAYOF(<Date>)/Retourne le jour (1..31) de <Date>."))
{
}

TZEPHFunctionFORMATDATETIME::TZEPHFunctionFORMATDATETIME()
    : TZEPHFunctionsItem(
          QStringLiteral("FORMATDATETIME"), QStringLiteral("Chaînes"),
          QStringLiteral(
              "FORMATDATETIME(<Fmt>, <DateTime>)/Convertit la valeur <DateTime> en une chaîne avec le format <Fmt>."))
{
}

TZEPHFunctionFORMATFLOAT::TZEPHFunctionFORMATFLOAT()
    : TZEPHFunctionsItem(
          QStringLiteral("FORMATFLOAT"), QStringLiteral("Chaînes"),
          QStringLiteral(
              "FORMATFLOAT(<Fmt>, <Numeric>)/Convertit une valeur <Numeric> en une chaîne avec le format <Fmt>."))
{
}

TZEPHFunctionFORMATTEXT::TZEPHFunctionFORMATTEXT()
    : TZEPHFunctionsItem(
          QStringLiteral("FORMATTEXT"), QStringLiteral("Chaînes"),
          QStringLiteral("FORMATTEXT(<Mask>, <String>)/Applies <Mask> to given <String> and returns formatted string."))
{
}

TZEPHFunctionLENGTH::TZEPHFunctionLENGTH()
    : TZEPHFunctionsItem(QStringLiteral("LENGTH"), QStringLiteral("Chaînes"),
                         QStringLiteral("LENGTH(<String>)/Retourne la longueur de la chaîne <String>."))
{
}

TZEPHFunctionLOWERCASE::TZEPHFunctionLOWERCASE()
    : TZEPHFunctionsItem(QStringLiteral("LOWERCASE"), QStringLiteral("Chaînes"),
                         QStringLiteral("LOWERCASE(<String>)/Convertit la chaîne <String> en minuscule."))
{
}

TZEPHFunctionMONTHOF::TZEPHFunctionMONTHOF()
    : TZEPHFunctionsItem(QStringLiteral("MONTHOF"), QStringLiteral("Date et heure"),
                         QStringLiteral("MONTHOF(<Date>)/Retourne le mois (1..12) de la date <Date>."))
{
}

TZEPHFunctionNAMECASE::TZEPHFunctionNAMECASE()
    : TZEPHFunctionsItem(
          QStringLiteral("NAMECASE"), QStringLiteral("Chaînes"),
          QStringLiteral(
              "NAMECASE(<String>)/Convertit la chaîne <String> en minuscule avec le premier caratère en majuscule."))
{
}

TZEPHFunctionSTRTODATE::TZEPHFunctionSTRTODATE()
    : TZEPHFunctionsItem(QStringLiteral("STRTODATE"), QStringLiteral("Date et heure"),
                         QStringLiteral("STRTODATE(<String>)/Convertit la chaîne <String> en date."))
{
}

TZEPHFunctionSTRTOTIME::TZEPHFunctionSTRTOTIME()
    : TZEPHFunctionsItem(QStringLiteral("STRTOTIME"), QStringLiteral("Date et heure"),
                         QStringLiteral("STRTOTIME(<String>)/Convertit la chaîne <String> en heure."))
{
}

TZEPHFunctionTRIM::TZEPHFunctionTRIM()
    : TZEPHFunctionsItem(QStringLiteral("TRIM"), QStringLiteral("Chaînes"),
                         QStringLiteral("TRIM(<String>)/Retourne <String> sans les espaces de début et fin"))
{
}

TZEPHFunctionUPPERCASE::TZEPHFunctionUPPERCASE()
    : TZEPHFunctionsItem(QStringLiteral("UPPERCASE"), QStringLiteral("Chaînes"),
                         QStringLiteral("UPPERCASE(<String>)/Convertit <String> en majuscules."))
{
}

TZEPHFunctionYEAROF::TZEPHFunctionYEAROF()
    : TZEPHFunctionsItem(QStringLiteral("YEAROF"), QStringLiteral("Date et heure"),
                         QStringLiteral("YEAROF(<Date>)/Retourne l'année de <Date>."))
{
}

TZEPHFunctionMAXNUM::TZEPHFunctionMAXNUM()
    : TZEPHFunctionsItem(QStringLiteral("MAXNUM"), QStringLiteral("Mathématique"),
                         QStringLiteral("MAXNUM(<Value1>, <Value2>)/etourne le maximum des valeurs données."))
{
}

TZEPHFunctionMINNUM::TZEPHFunctionMINNUM()
    : TZEPHFunctionsItem(QStringLiteral("MINNUM"), QStringLiteral("Mathématique"),
                         QStringLiteral("MINNUM(<Value1>, <Value2>)/Retourne le minimum des valeurs données."))
{
}

TZEPHFunctionPOS::TZEPHFunctionPOS()
    : TZEPHFunctionsItem(
          QStringLiteral("POS"), QStringLiteral("Chaînes"),
          QStringLiteral(
              "POS(<SubString>, <String>)/Retourne la position de la sous-chaîne dans la chaîne de caractère donnée."))
{
}

TZEPHFunctionDATE::TZEPHFunctionDATE()
    : TZEPHFunctionsItem(QStringLiteral("DATE"), QStringLiteral("Date et heure"),
                         QStringLiteral("DATE/Retourne la date du jour."))
{
}

TZEPHFunctionTIME::TZEPHFunctionTIME()
    : TZEPHFunctionsItem(QStringLiteral("TIME"), QStringLiteral("Date et heure"),
                         QStringLiteral("TIME/Retourne l'heure courante."))
{
}

TZEPHFunctionWIDEDATE::TZEPHFunctionWIDEDATE()
    : TZEPHFunctionsItem(QStringLiteral("WIDEDATE"), QStringLiteral("Date et heure"),
                         QStringLiteral("WIDEDATE(<DateTime>)/Convertit la date <DateTime> en une date longue"))
{
}

TZEPHFunctionARR::TZEPHFunctionARR()
    : TZEPHFunctionsItem(QStringLiteral("ARR"), QStringLiteral("Mathématique"),
                         QStringLiteral("ARR(<Value1>, <Value2>)/Arrondi la valeur <Value1> à <Value2> décimales. Si "
                                        "<Value2> est négatif l'arrondi se fera à l'unité correspondante (ex : aux "
                                        "dizaines si <Value2> = -1, aux centaines si <Value2> = -2)"))
{
}

TZEPHFunctionIF::TZEPHFunctionIF()
    : TZEPHFunctionsItem(
          QStringLiteral("IF"), QStringLiteral("Autre"),
          QStringLiteral("IF(<Expression>, <Value1>, <Value2>)/Retourne <Value1>, si l'expression <Expression> est "
                         "vrai; sinon retourne <Value2>. La valeur retournée n'est pas obligatoirement une chaîne."))
{
}

TZEPHFunctionCOPY::TZEPHFunctionCOPY()
    : TZEPHFunctionsItem(QStringLiteral("COPY"), QStringLiteral("Chaînes"),
                         QStringLiteral("COPY(<String>, <From>, <Count>)/Retourne une portion de <String> de <Count> "
                                        "caratère depuis le caractère <From>."))
{
}

TZEPHFunctionMOD::TZEPHFunctionMOD()
    : TZEPHFunctionsItem(
          QStringLiteral("MOD"), QStringLiteral("Mathématique"),
          QStringLiteral("<Value1> MOD <Value2>/Retourne le reste de la division de <Value1> by <Value2> (modulo)."))
{
}

TZEPHFunctionSTR::TZEPHFunctionSTR()
    : TZEPHFunctionsItem(QStringLiteral("STR"), QStringLiteral("Chaînes"),
                         QStringLiteral("STR(<Value>)/Convertit le nombre <Valeur> en chaîne."))
{
}

TZEPHFunctionNOT::TZEPHFunctionNOT()
    : TZEPHFunctionsItem(QStringLiteral("NOT"), QStringLiteral("Logique"), QStringLiteral("NOT <Value>/Logique 'NON'."))
{
}

TZEPHFunctionAND::TZEPHFunctionAND()
    : TZEPHFunctionsItem(QStringLiteral("AND"), QStringLiteral("Logique"),
                         QStringLiteral("<Value1> AND <Value2>/Logique 'ET'."))
{
}

TZEPHFunctionOR::TZEPHFunctionOR()
    : TZEPHFunctionsItem(QStringLiteral("OR"), QStringLiteral("Logique"),
                         QStringLiteral("<Value1> OR <Value2>/Logique 'OU'."))
{
}

TZEPHFunctionROUND::TZEPHFunctionROUND()
    : TZEPHFunctionsItem(QStringLiteral("ROUND"), QStringLiteral("Mathématique"),
                         QStringLiteral("ROUND(<Value>)/etourne un entier arrondi de la valeur <Value>."))
{
}

TZEPHFunctionFRAC::TZEPHFunctionFRAC()
    : TZEPHFunctionsItem(QStringLiteral("FRAC"), QStringLiteral("Mathématique"),
                         QStringLiteral("FRAC(<Value>)/Retourne la partie décimale de <Value>."))
{
}

TZEPHFunctionINT::TZEPHFunctionINT()
    : TZEPHFunctionsItem(QStringLiteral("INT"), QStringLiteral("Mathématique"),
                         QStringLiteral("INT(<Value>)/Retourne la partie entière de <Value>."))
{
}

TZEPHFunctionTRUE::TZEPHFunctionTRUE()
    : TZEPHFunctionsItem(QStringLiteral("TRUE"), QStringLiteral("Logique"), QStringLiteral("TRUE/Logique 'VRAI'."))
{
}

TZEPHFunctionFALSE::TZEPHFunctionFALSE()
    : TZEPHFunctionsItem(QStringLiteral("FALSE"), QStringLiteral("Logique"), QStringLiteral("FALSE/Logique 'FAUX'."))
{
}

TZEPHFunctionABS::TZEPHFunctionABS()
    : TZEPHFunctionsItem(QStringLiteral("ABS"), QStringLiteral("Mathématique"),
                         QStringLiteral("ABS(<Value>)/Retourne la valeur absolue de <Value>"))
{
}

TZEPHFunctionSIGN::TZEPHFunctionSIGN()
    : TZEPHFunctionsItem(
          QStringLiteral("SIGN"), QStringLiteral("Mathématique"),
          QStringLiteral(
              "SIGN(<Value>)/Retourne 0 si <Value> = 0, -1 si <Value> est négatif, +1 si <Value> est positif"))
{
}

void TZEPHVarItemDate::GetValue(ZEPHValue &Result) const
{
    Result = ZEPHValue(rz::DateTime::today());
}

void TZEPHVarItemTime::GetValue(ZEPHValue &Result) const
{
    Result = ZEPHValue(rz::DateTime::now().timePart());
}

void TZEPHVarItemTRUE::GetValue(ZEPHValue &Result) const
{
    Result = ZEPHValue(true);
}

void TZEPHVarItemFALSE::GetValue(ZEPHValue &Result) const
{
    Result = ZEPHValue(false);
}

void TZEPHFunctionDAYOF::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(dateOf(Eval(p1)).day());
}

void TZEPHFunctionMONTHOF::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(dateOf(Eval(p1)).month());
}

void TZEPHFunctionYEAROF::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(dateOf(Eval(p1)).year());
}

void TZEPHFunctionFORMATDATETIME::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &,
                                           ZEPHValue &Result) const
{
    const QString format = Eval(p1).toString();
    Result = ZEPHValue(rz::FormatDateTime(format, dateOf(Eval(p2))));
}

void TZEPHFunctionFORMATFLOAT::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const QString format = Eval(p1).toString();
    const ZEPHValue v = Eval(p2);
    if (v.kind() == ZEPHValue::Kind::Currency)
        Result = ZEPHValue(rz::FormatFloat(format, v.currencyValue()));
    else
        Result = ZEPHValue(rz::FormatFloat(format, static_cast<long double>(v.toFloat())));
}

void TZEPHFunctionFORMATTEXT::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const QString mask = Eval(p1).toString();
    Result = ZEPHValue(rz::FormatMaskText(mask + QStringLiteral(";0; "), Eval(p2).toString()));
}

void TZEPHFunctionLENGTH::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(static_cast<qint64>(Eval(p1).toString().size()));
}

void TZEPHFunctionLOWERCASE::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(Eval(p1).toString().toLower());
}

void TZEPHFunctionUPPERCASE::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(Eval(p1).toString().toUpper());
}

void TZEPHFunctionNAMECASE::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    QString s = Eval(p1).toString().toLower();
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    Result = ZEPHValue(s);
}

void TZEPHFunctionSTRTODATE::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(rz::StrToDate(Eval(p1).toString()));
}

void TZEPHFunctionSTRTOTIME::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(rz::StrToTime(Eval(p1).toString()));
}

void TZEPHFunctionTRIM::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    const QString s = Eval(p1).toString();
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s[from].unicode() <= u' ')
        ++from;
    while (to > from && s[to - 1].unicode() <= u' ')
        --to;
    Result = ZEPHValue(s.mid(from, to - from));
}

void TZEPHFunctionMAXNUM::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const ZEPHValue a = Eval(p1);
    const ZEPHValue b = Eval(p2);
    Result = ZEPHValue::compare(a, b) > 0 ? a : b;
}

void TZEPHFunctionMINNUM::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const ZEPHValue a = Eval(p1);
    const ZEPHValue b = Eval(p2);
    Result = ZEPHValue::compare(a, b) < 0 ? a : b;
}

void TZEPHFunctionPOS::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const QString sub = Eval(p1).toString();
    const QString s = Eval(p2).toString();
    Result = ZEPHValue(sub.isEmpty() ? qint64(0) : static_cast<qint64>(s.indexOf(sub) + 1));
}

void TZEPHFunctionWIDEDATE::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    Result = ZEPHValue(rz::FormatDateTime(QStringLiteral("dddd dd mmmm yyyy"), dateOf(Eval(p1))));
}

void TZEPHFunctionARR::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &, ZEPHValue &Result) const
{
    const ZEPHValue v = Eval(p1);
    const qint64 decimals = Eval(p2).toInteger();
    const int n = decimals < -100 ? -100 : (decimals > 100 ? 100 : static_cast<int>(decimals));
    // An amount is rounded exactly, never through a float.
    if (v.kind() == ZEPHValue::Kind::Currency)
        Result = ZEPHValue(fnArrondi(v.currencyValue(), n));
    else
        Result = ZEPHValue(static_cast<double>(fnArrondi(static_cast<long double>(v.toFloat()), n)));
}

void TZEPHFunctionIF::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &p3, ZEPHValue &Result) const
{
    // Only the chosen branch is evaluated.
    const long double condition = numberOf(Eval(p1));
    Result = std::trunc(condition) != 0 ? Eval(p2) : Eval(p3);
}

void TZEPHFunctionCOPY::GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &p3, ZEPHValue &Result) const
{
    const QString s = Eval(p1).toString();
    int from = integerOf(Eval(p2));
    const int count = integerOf(Eval(p3));
    if (from < 1)
        from = 1;
    if (count <= 0 || from > s.size()) {
        Result = ZEPHValue(QString());
        return;
    }
    Result = ZEPHValue(s.mid(from - 1, count));
}

void TZEPHFunctionABS::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    const ZEPHValue v = Eval(p1);
    if (v.kind() == ZEPHValue::Kind::Currency) {
        const rz::Currency c = v.currencyValue();
        Result = ZEPHValue(c < rz::Currency() ? -c : c);
        return;
    }
    Result = ZEPHValue(static_cast<double>(std::fabs(numberOf(v))));
}

void TZEPHFunctionSIGN::GetValue(const ZEPHArg &p1, const ZEPHArg &, const ZEPHArg &, ZEPHValue &Result) const
{
    const long double x = numberOf(Eval(p1));
    Result = ZEPHValue(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void RegisterZEPHSystemVars(TZEPHVarsList &list)
{
    list.Add(std::make_unique<TZEPHVarItemDate>());
    list.Add(std::make_unique<TZEPHVarItemTime>());
    list.Add(std::make_unique<TZEPHVarItemTRUE>());
    list.Add(std::make_unique<TZEPHVarItemFALSE>());
}

void RegisterZEPHBuiltinFunctions(TZEPHFunctionsList &list)
{
    list.Add(std::make_unique<TZEPHFunctionDAYOF>());
    list.Add(std::make_unique<TZEPHFunctionFORMATDATETIME>());
    list.Add(std::make_unique<TZEPHFunctionFORMATFLOAT>());
    list.Add(std::make_unique<TZEPHFunctionFORMATTEXT>());
    list.Add(std::make_unique<TZEPHFunctionLENGTH>());
    list.Add(std::make_unique<TZEPHFunctionLOWERCASE>());
    list.Add(std::make_unique<TZEPHFunctionMONTHOF>());
    list.Add(std::make_unique<TZEPHFunctionNAMECASE>());
    list.Add(std::make_unique<TZEPHFunctionSTRTODATE>());
    list.Add(std::make_unique<TZEPHFunctionSTRTOTIME>());
    list.Add(std::make_unique<TZEPHFunctionTRIM>());
    list.Add(std::make_unique<TZEPHFunctionUPPERCASE>());
    list.Add(std::make_unique<TZEPHFunctionYEAROF>());
    list.Add(std::make_unique<TZEPHFunctionMAXNUM>());
    list.Add(std::make_unique<TZEPHFunctionMINNUM>());
    list.Add(std::make_unique<TZEPHFunctionPOS>());
    list.Add(std::make_unique<TZEPHFunctionDATE>());
    list.Add(std::make_unique<TZEPHFunctionTIME>());
    list.Add(std::make_unique<TZEPHFunctionWIDEDATE>());
    list.Add(std::make_unique<TZEPHFunctionARR>());
    list.Add(std::make_unique<TZEPHFunctionIF>());
    list.Add(std::make_unique<TZEPHFunctionCOPY>());
    list.Add(std::make_unique<TZEPHFunctionMOD>());
    list.Add(std::make_unique<TZEPHFunctionSTR>());
    list.Add(std::make_unique<TZEPHFunctionNOT>());
    list.Add(std::make_unique<TZEPHFunctionAND>());
    list.Add(std::make_unique<TZEPHFunctionOR>());
    list.Add(std::make_unique<TZEPHFunctionROUND>());
    list.Add(std::make_unique<TZEPHFunctionFRAC>());
    list.Add(std::make_unique<TZEPHFunctionINT>());
    list.Add(std::make_unique<TZEPHFunctionTRUE>());
    list.Add(std::make_unique<TZEPHFunctionFALSE>());
    list.Add(std::make_unique<TZEPHFunctionABS>());
    list.Add(std::make_unique<TZEPHFunctionSIGN>());
}
