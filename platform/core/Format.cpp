#include "platform/core/Format.h"

#include "platform/core/DecimalDigits.h"
#include "platform/core/Exception.h"

#include <cmath>

namespace rz {

namespace {

[[noreturn]] void invalidFormat(const QString &format)
{
    throw ConvertError(QStringLiteral("Le format '%1' est incorrect ou incompatible avec l'argument").arg(format));
}

[[noreturn]] void missingArgument(const QString &format)
{
    throw ConvertError(QStringLiteral("Aucun argument pour le format '%1'").arg(format));
}

QString withThousands(const QByteArray &intDigits, QChar separator)
{
    QString s = QString::fromLatin1(intDigits);
    if (separator.isNull())
        return s;
    for (qsizetype pos = s.size() - 3; pos > 0; pos -= 3)
        s.insert(pos, separator);
    return s;
}

// Fixed notation of already rounded digits.
QString fixedText(const DecimalDigits &d, int decimals, bool thousands, const FormatSettings &fs)
{
    QString s = thousands ? withThousands(d.integerPart(), fs.thousandSeparator)
                          : QString::fromLatin1(d.integerPart());
    if (decimals > 0)
        s += fs.decimalSeparator + QString::fromLatin1(d.fractionPart(decimals));
    return s;
}

// Scientific notation "d.dddE+ddd" with \a precision significant digits and
// at least \a expDigits exponent digits.
QString exponentText(DecimalDigits d, int precision, int expDigits, bool keepZeros, const FormatSettings &fs)
{
    d.roundToSignificant(precision);
    QByteArray digits = d.digits;
    if (digits.isEmpty())
        digits = "0";
    if (keepZeros)
        while (digits.size() < precision)
            digits.append('0');
    QString s = QChar(QLatin1Char(digits[0]));
    if (digits.size() > 1)
        s += fs.decimalSeparator + QString::fromLatin1(digits.mid(1));
    const int exp = d.isZero() ? 0 : d.exponent - 1;
    s += u'E';
    s += exp < 0 ? u'-' : u'+';
    s += QString::number(std::abs(exp)).rightJustified(expDigits, u'0');
    return s;
}

QString generalText(DecimalDigits d, int precision, const FormatSettings &fs)
{
    d.roundToSignificant(precision);
    if (d.isZero())
        return QStringLiteral("0");
    if (d.exponent > precision || d.exponent < -3) {
        QString s = QChar(QLatin1Char(d.digits[0]));
        if (d.digits.size() > 1)
            s += fs.decimalSeparator + QString::fromLatin1(d.digits.mid(1));
        const int exp = d.exponent - 1;
        s += u'E';
        if (exp < 0)
            s += u'-';
        s += QString::number(std::abs(exp));
        return s;
    }
    const int decimals = std::max<int>(0, static_cast<int>(d.digits.size()) - d.exponent);
    return fixedText(d, decimals, false, fs);
}

QString moneyText(const QString &number, bool negative, const FormatSettings &fs)
{
    const QString &c = fs.currencyString;
    if (!negative) {
        switch (fs.currencyFormat) {
        case 0: return c + number;
        case 1: return number + c;
        case 2: return c + u' ' + number;
        default: return number + u' ' + c;
        }
    }
    switch (fs.negCurrFormat) {
    case 0: return u'(' + c + number + u')';
    case 1: return u'-' + c + number;
    case 2: return c + u'-' + number;
    case 3: return c + number + u'-';
    case 4: return u'(' + number + c + u')';
    case 5: return u'-' + number + c;
    case 6: return number + u'-' + c;
    case 7: return number + c + u'-';
    case 8: return u'-' + number + u' ' + c;
    case 9: return u'-' + c + u' ' + number;
    case 10: return number + u' ' + c + u'-';
    case 11: return c + u' ' + number + u'-';
    case 12: return c + u' ' + u'-' + number;
    case 13: return number + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + number + u')';
    default: return u'(' + number + u' ' + c + u')';
    }
}

DecimalDigits digitsOf(const FormatArg &arg, const QString &format)
{
    switch (arg.kind()) {
    case FormatArg::Kind::Float: return DecimalDigits::fromFloat(arg.floating(), 18);
    case FormatArg::Kind::Money: return DecimalDigits::fromCurrency(arg.money());
    default: invalidFormat(format);
    }
}

QString formatOne(QChar type, const FormatArg &arg, int precision, const QString &format, const FormatSettings &fs)
{
    switch (type.toLower().unicode()) {
    case u'd': {
        if (arg.kind() != FormatArg::Kind::Integer && arg.kind() != FormatArg::Kind::Unsigned)
            invalidFormat(format);
        const bool negative = arg.kind() == FormatArg::Kind::Integer && arg.integer() < 0;
        const unsigned long long abs = arg.kind() == FormatArg::Kind::Unsigned ? arg.unsignedInteger()
                                       : negative ? 0ULL - static_cast<unsigned long long>(arg.integer())
                                                  : static_cast<unsigned long long>(arg.integer());
        QString s = QString::number(abs);
        if (precision > s.size())
            s = s.rightJustified(precision, u'0');
        return negative ? u'-' + s : s;
    }
    case u'u': {
        if (arg.kind() != FormatArg::Kind::Integer && arg.kind() != FormatArg::Kind::Unsigned)
            invalidFormat(format);
        // A negative integer reads as its 32-bit unsigned pattern: the system's %u takes 32-bit integers.
        const unsigned long long v = arg.kind() == FormatArg::Kind::Unsigned
                                         ? arg.unsignedInteger()
                                         : (arg.integer() < 0 ? static_cast<unsigned long long>(
                                                                    static_cast<std::uint32_t>(arg.integer()))
                                                              : static_cast<unsigned long long>(arg.integer()));
        QString s = QString::number(v);
        return precision > s.size() ? s.rightJustified(precision, u'0') : s;
    }
    case u'x': {
        unsigned long long v;
        if (arg.kind() == FormatArg::Kind::Integer)
            v = arg.integer() < 0 && arg.integer() >= INT32_MIN
                    ? static_cast<unsigned long long>(static_cast<std::uint32_t>(arg.integer()))
                    : static_cast<unsigned long long>(arg.integer());
        else if (arg.kind() == FormatArg::Kind::Unsigned)
            v = arg.unsignedInteger();
        else
            invalidFormat(format);
        QString s = QString::number(v, 16).toUpper();
        return precision > s.size() ? s.rightJustified(precision, u'0') : s;
    }
    case u'p': {
        if (arg.kind() != FormatArg::Kind::Pointer)
            invalidFormat(format);
        return QString::number(arg.unsignedInteger(), 16).toUpper().rightJustified(16, u'0');
    }
    case u's': {
        if (arg.kind() != FormatArg::Kind::Text)
            invalidFormat(format);
        return precision >= 0 && precision < arg.text().size() ? arg.text().left(precision) : arg.text();
    }
    case u'e': {
        DecimalDigits d = digitsOf(arg, format);
        const int p = precision < 0 ? 15 : std::clamp(precision, 1, 18);
        const QString s = exponentText(d, p, 3, true, fs);
        return d.negative ? u'-' + s : s;
    }
    case u'f':
    case u'n':
    case u'm': {
        DecimalDigits d = digitsOf(arg, format);
        const int defaultDecimals = type.toLower() == u'm' ? fs.currencyDecimals : 2;
        const int decimals = precision < 0 ? defaultDecimals : std::min(precision, 18);
        d.roundToDecimals(decimals);
        const bool negative = d.negative && !d.isZero();
        if (d.exponent > 18) // beyond the significant digits: the general form says it best
            return (negative ? QStringLiteral("-") : QString()) + exponentText(d, 15, 3, false, fs);
        const QString number = fixedText(d, decimals, type.toLower() != u'f', fs);
        if (type.toLower() == u'm')
            return moneyText(number, negative, fs);
        return negative ? u'-' + number : number;
    }
    case u'g': {
        const int p = precision < 0 ? 15 : std::clamp(precision, 1, 18);
        DecimalDigits d = arg.kind() == FormatArg::Kind::Float ? DecimalDigits::fromFloat(arg.floating(), p)
                                                               : digitsOf(arg, format);
        const QString s = generalText(d, p, fs);
        return d.negative && s != u"0" ? u'-' + s : s;
    }
    default:
        invalidFormat(format);
    }
}

} // namespace

QString Format(const QString &format, const FormatArgs &args, const FormatSettings &fs)
{
    QString out;
    out.reserve(format.size() + 16 * args.size());
    qsizetype next = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format[i];
        if (ch != u'%') {
            out += ch;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            invalidFormat(format);
        if (format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // An index comes from the format or from an argument ("%*:"), so it may
        // point before the list as well as past it.
        auto nextArgument = [&]() -> const FormatArg & {
            if (next < 0 || next >= args.size())
                missingArgument(format);
            return args[next++];
        };
        auto readNumber = [&](int &value) -> bool {
            if (i < n && format[i] == u'*') {
                ++i;
                const FormatArg &a = nextArgument();
                if (a.kind() != FormatArg::Kind::Integer || a.integer() > FormatMaxWidth)
                    invalidFormat(format);
                // A negative width or precision is as good as none.
                value = a.integer() < 0 ? -1 : static_cast<int>(a.integer());
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format[i].isDigit()) {
                value = value * 10 + format[i].digitValue();
                if (value > FormatMaxWidth)
                    invalidFormat(format);
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        bool hasNumber = readNumber(number);
        if (hasNumber && i < n && format[i] == u':') {
            next = number;
            ++i;
            hasNumber = false;
        }
        bool leftAlign = false;
        if (i < n && format[i] == u'-') {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (!hasNumber) {
            if (readNumber(number))
                width = number;
        } else {
            width = number;
        }
        int precision = -1;
        if (i < n && format[i] == u'.') {
            ++i;
            readNumber(precision);
        }
        if (i >= n)
            invalidFormat(format);
        const QChar type = format[i++];
        QString text = formatOne(type, nextArgument(), precision, format, fs);
        if (width > text.size())
            text = leftAlign ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
        out += text;
    }
    return out;
}

QString Format(const QString &format, const FormatArgs &args)
{
    return Format(format, args, currentFormatSettings());
}

QString FloatToStrGeneral(long double value, int precision, const FormatSettings &settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, 18);
    const DecimalDigits d = DecimalDigits::fromFloat(value, precision);
    const QString s = generalText(d, precision, settings);
    return d.negative && s != u"0" ? u'-' + s : s;
}

QString FloatToStr(long double value, const FormatSettings &settings)
{
    return FloatToStrGeneral(value, 15, settings);
}

QString FloatToStr(long double value) { return FloatToStr(value, currentFormatSettings()); }

} // namespace rz
