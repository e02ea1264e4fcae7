#include "platform/core/FloatFormat.h"

#include "platform/core/DecimalDigits.h"
#include "platform/core/Format.h"

#include <cmath>
#include <vector>

namespace rz {

namespace {

struct Item
{
    enum Kind { IntDigit, DecDigit, Point, Literal, Exponent } kind;
    QString text;      // Literal text; Exponent: "E" or "e"
    bool plus = false; // Exponent: "E+" (sign always shown)
    int expDigits = 0; // Exponent: least number of digits
};

struct Section
{
    std::vector<Item> items;
    int intCount = 0;
    int decCount = 0;
    int mandatoryInt = 0;
    int mandatoryDec = 0;
    bool thousands = false;
    bool scientific = false;
    bool hasDigits() const { return intCount + decCount > 0; }
};

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

Section parseSection(const QString &f)
{
    Section s;
    bool afterPoint = false;
    int firstZeroInt = -1;
    int lastZeroDec = 0;
    qsizetype i = 0;
    const qsizetype n = f.size();
    auto literal = [&s](const QString &text) {
        if (!s.items.empty() && s.items.back().kind == Item::Literal)
            s.items.back().text += text;
        else
            s.items.push_back({Item::Literal, text});
    };
    while (i < n) {
        const QChar c = f[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && f[j] != c)
                ++j;
            literal(f.mid(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!afterPoint) {
                if (c == u'0' && firstZeroInt < 0)
                    firstZeroInt = s.intCount;
                ++s.intCount;
                s.items.push_back({Item::IntDigit, {}});
            } else {
                ++s.decCount;
                if (c == u'0')
                    lastZeroDec = s.decCount;
                s.items.push_back({Item::DecDigit, {}});
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                s.items.push_back({Item::Point, {}});
            }
        } else if (c == u',') {
            s.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && (f[i + 1] == u'+' || f[i + 1] == u'-') && !s.scientific) {
            Item e{Item::Exponent, QString(c)};
            e.plus = f[i + 1] == u'+';
            i += 2;
            while (i < n && f[i] == u'0') {
                ++e.expDigits;
                ++i;
            }
            e.expDigits = std::min(e.expDigits, 4);
            s.scientific = true;
            s.items.push_back(e);
            continue;
        } else {
            literal(QString(c));
        }
        ++i;
    }
    s.mandatoryInt = firstZeroInt < 0 ? 0 : s.intCount - firstZeroInt;
    s.mandatoryDec = lastZeroDec;
    return s;
}

struct Rendered
{
    QString intDigits;
    QString decDigits;
    QString exponent;
    bool zero = false;
};

Rendered render(const Section &s, DecimalDigits d)
{
    Rendered r;
    if (s.scientific) {
        const int total = std::max(1, s.intCount + s.decCount);
        const int intPlaces = std::max(1, s.intCount);
        d.roundToSignificant(total);
        QByteArray digits = d.digits;
        while (digits.size() < total + 1)
            digits.append('0');
        const int exp = d.isZero() ? 0 : d.exponent - intPlaces;
        r.intDigits = QString::fromLatin1(digits.left(intPlaces));
        r.decDigits = QString::fromLatin1(digits.mid(intPlaces, s.decCount));
        r.zero = d.isZero();
        if (r.zero)
            r.intDigits = QString(s.mandatoryInt, u'0');
        const int absExp = std::abs(exp);
        r.exponent = (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(absExp);
        return r;
    }
    d.roundToDecimals(s.decCount);
    r.zero = d.isZero();
    QString intDigits = QString::fromLatin1(d.integerPart());
    if (intDigits == u"0")
        intDigits.clear();
    if (intDigits.size() < s.mandatoryInt)
        intDigits = QString(s.mandatoryInt - intDigits.size(), u'0') + intDigits;
    r.intDigits = intDigits;
    r.decDigits = QString::fromLatin1(d.fractionPart(s.decCount));
    return r;
}

QString compose(const Section &s, Rendered r, bool minus, const FormatSettings &fs)
{
    QString decDigits = r.decDigits;
    while (decDigits.size() > s.mandatoryDec && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    const QString &intDigits = r.intDigits;
    const qsizetype len = intDigits.size();
    const bool thousands = s.thousands && !fs.thousandSeparator.isNull() && !s.scientific;
    QString out;
    if (minus)
        out += u'-';
    auto putInt = [&](qsizetype from, qsizetype to) {
        for (qsizetype idx = from; idx < to; ++idx) {
            out += intDigits[idx];
            const qsizetype remaining = len - 1 - idx;
            if (thousands && remaining > 0 && remaining % 3 == 0)
                out += fs.thousandSeparator;
        }
    };
    const qsizetype extra = len - s.intCount;
    int intIndex = 0;
    int decIndex = 0;
    bool intWritten = s.intCount > 0;
    for (const Item &item : s.items) {
        switch (item.kind) {
        case Item::IntDigit: {
            const qsizetype j = intIndex + extra;
            if (intIndex == 0)
                putInt(0, std::max<qsizetype>(0, j + 1));
            else if (j >= 0)
                putInt(j, j + 1);
            ++intIndex;
            break;
        }
        case Item::Point:
            if (!intWritten) {
                putInt(0, len);
                intWritten = true;
            }
            if (!decDigits.isEmpty())
                out += fs.decimalSeparator;
            break;
        case Item::DecDigit:
            if (!intWritten) {
                putInt(0, len);
                intWritten = true;
            }
            if (decIndex < decDigits.size())
                out += decDigits[decIndex];
            ++decIndex;
            break;
        case Item::Literal:
            out += item.text;
            break;
        case Item::Exponent: {
            QString e = r.exponent;
            const bool negative = e.startsWith(u'-');
            if (negative)
                e.remove(0, 1);
            e = e.rightJustified(item.expDigits, u'0');
            out += item.text;
            out += negative ? QStringLiteral("-") : (item.plus ? QStringLiteral("+") : QString());
            out += e;
            break;
        }
        }
    }
    return out;
}

QString formatDigits(const QString &format, const DecimalDigits &d, const FormatSettings &fs)
{
    const QStringList sections = splitSections(format);
    auto sectionAt = [&](int index) -> QString { return index < sections.size() ? sections[index] : QString(); };
    int index = 0;
    if (d.isZero() && !sectionAt(2).isEmpty())
        index = 2;
    else if (d.negative && !sectionAt(1).isEmpty())
        index = 1;
    Section s = parseSection(sectionAt(index));
    if (!s.hasDigits())
        return compose(s, Rendered{}, false, fs);
    Rendered r = render(s, d);
    if (r.zero && index != 2 && !sectionAt(2).isEmpty()) {
        s = parseSection(sectionAt(2));
        r = render(s, DecimalDigits{});
        if (!s.hasDigits())
            return compose(s, Rendered{}, false, fs);
        return compose(s, r, false, fs);
    }
    const bool minus = d.negative && index == 0 && !r.zero;
    return compose(s, r, minus, fs);
}

} // namespace

QString FormatFloat(const QString &format, long double value, const FormatSettings &settings)
{
    if (format.isEmpty() || !std::isfinite(value) || std::fabs(value) >= 1e18L)
        return FloatToStr(value, settings);
    return formatDigits(format, DecimalDigits::fromFloat(value, 15), settings);
}

QString FormatFloat(const QString &format, long double value)
{
    return FormatFloat(format, value, currentFormatSettings());
}

QString FormatFloat(const QString &format, Currency value, const FormatSettings &settings)
{
    if (format.isEmpty())
        return FloatToStr(value.toLongDouble(), settings);
    return formatDigits(format, DecimalDigits::fromCurrency(value), settings);
}

QString FormatFloat(const QString &format, Currency value)
{
    return FormatFloat(format, value, currentFormatSettings());
}

} // namespace rz
