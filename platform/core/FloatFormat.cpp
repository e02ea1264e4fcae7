#include "platform/core/FloatFormat.h"

#include "platform/core/DecimalDigits.h"
#include "platform/core/Format.h"

#include <QtCore/QVarLengthArray>

#include <array>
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
    QByteArray intDigits; // '0'..'9'
    QByteArray decDigits;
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
        r.intDigits = digits.left(intPlaces);
        r.decDigits = digits.mid(intPlaces, s.decCount);
        r.zero = d.isZero();
        if (r.zero)
            r.intDigits = QByteArray(s.mandatoryInt, '0');
        const int absExp = std::abs(exp);
        r.exponent = (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(absExp);
        return r;
    }
    d.roundToDecimals(s.decCount);
    r.zero = d.isZero();
    r.intDigits = d.integerPart();
    if (r.intDigits == "0")
        r.intDigits.clear();
    if (r.intDigits.size() < s.mandatoryInt)
        r.intDigits.prepend(s.mandatoryInt - r.intDigits.size(), '0');
    r.decDigits = d.fractionPart(s.decCount);
    return r;
}

QString compose(const Section &s, const Rendered &r, bool minus, const FormatSettings &fs)
{
    // Optional decimals ('#') left as zeros at the end are not written.
    qsizetype decCount = r.decDigits.size();
    while (decCount > s.mandatoryDec && r.decDigits[decCount - 1] == '0')
        --decCount;
    const QByteArray &intDigits = r.intDigits;
    const qsizetype len = intDigits.size();
    const bool thousands = s.thousands && !fs.thousandSeparator.isNull() && !s.scientific;
    // Written into a buffer of the stack, made a string once.
    QVarLengthArray<QChar, 64> out;
    const auto put = [&out](const QString &text) { out.append(text.constData(), text.size()); };
    if (minus)
        out.append(u'-');
    auto putInt = [&](qsizetype from, qsizetype to) {
        for (qsizetype idx = from; idx < to; ++idx) {
            out.append(QLatin1Char(intDigits[idx]));
            const qsizetype remaining = len - 1 - idx;
            if (thousands && remaining > 0 && remaining % 3 == 0)
                out.append(fs.thousandSeparator);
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
            if (decCount > 0)
                out.append(fs.decimalSeparator);
            break;
        case Item::DecDigit:
            if (!intWritten) {
                putInt(0, len);
                intWritten = true;
            }
            if (decIndex < decCount)
                out.append(QLatin1Char(r.decDigits[decIndex]));
            ++decIndex;
            break;
        case Item::Literal:
            put(item.text);
            break;
        case Item::Exponent: {
            QString e = r.exponent;
            const bool negative = e.startsWith(u'-');
            if (negative)
                e.remove(0, 1);
            e = e.rightJustified(item.expDigits, u'0');
            put(item.text);
            if (negative || item.plus)
                out.append(negative ? u'-' : u'+');
            put(e);
            break;
        }
        }
    }
    return QString(out.constData(), out.size());
}

/// A format read into its three sections (positive, negative, zero; empty when absent).
struct ParsedFormat
{
    QString format;
    std::array<Section, 3> sections;
    std::array<bool, 3> present{};
};

/// The formats read last: a report or a grid formats thousands of values with a
/// handful of formats, each read once instead of once per value.
const ParsedFormat &parsedFormat(const QString &format)
{
    constexpr size_t Kept = 8;
    thread_local std::vector<ParsedFormat> kept;
    thread_local size_t next = 0;
    for (const ParsedFormat &p : kept) {
        if (p.format == format)
            return p;
    }
    ParsedFormat p;
    p.format = format;
    const QStringList sections = FormatSections(format);
    for (qsizetype i = 0; i < 3 && i < sections.size(); ++i) {
        p.present[size_t(i)] = !sections[i].isEmpty();
        p.sections[size_t(i)] = parseSection(sections[i]);
    }
    if (kept.size() < Kept) {
        kept.push_back(std::move(p));
        return kept.back();
    }
    next = (next + 1) % Kept;
    kept[next] = std::move(p);
    return kept[next];
}

QString formatDigits(const QString &format, DecimalDigits d, const FormatSettings &fs)
{
    const ParsedFormat &parsed = parsedFormat(format);
    int index = 0;
    if (d.isZero() && parsed.present[2])
        index = 2;
    else if (d.negative && parsed.present[1])
        index = 1;
    const Section *s = &parsed.sections[size_t(index)];
    if (!s->hasDigits())
        return compose(*s, Rendered{}, false, fs);
    const bool negative = d.negative;
    Rendered r = render(*s, std::move(d));
    if (r.zero && index != 2 && parsed.present[2]) {
        s = &parsed.sections[2];
        r = render(*s, DecimalDigits{});
        if (!s->hasDigits())
            return compose(*s, Rendered{}, false, fs);
        return compose(*s, r, false, fs);
    }
    const bool minus = negative && index == 0 && !r.zero;
    return compose(*s, r, minus, fs);
}

} // namespace

QStringList FormatSections(const QString &format)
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
