#include "platform/core/Currency.h"

#include "platform/core/Exception.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace rz {

namespace {

// Ties to even whatever the caller left in the FPU control word.
long double roundHalfEven(long double v)
{
    const long double fl = std::floor(v);
    const long double diff = v - fl;
    if (diff > 0.5L)
        return fl + 1;
    if (diff < 0.5L)
        return fl;
    if (diff != 0.5L)
        return fl + 1; // not a number: left for the caller to refuse
    // A half is only left below 2^63, where fl is an exact 64-bit integer.
    return (static_cast<std::int64_t>(fl) & 1) == 0 ? fl : fl + 1;
}

std::int64_t checkedTicks(long double ticks)
{
    // 2^63 is exactly representable; anything at or beyond it overflows.
    constexpr long double limit = 9223372036854775808.0L;
    if (!(ticks < limit && ticks >= -limit))
        throw Exception(QStringLiteral("Dépassement de capacité d'un montant"));
    return static_cast<std::int64_t>(ticks);
}

// The nearest tick count, ties to even, as roundHalfEven then checkedTicks
// give it. Amounts are converted at every period of every plan: within
// +-2^62 and in the default rounding mode the unit's own rounding gives the
// same integer without switching its control word.
std::int64_t roundedTicks(long double ticks)
{
    constexpr long double fast = 4611686018427387904.0L; // 2^62
    if (ticks > -fast && ticks < fast && std::fegetround() == FE_TONEAREST)
        return std::llrint(ticks);
    return checkedTicks(roundHalfEven(ticks));
}

std::int64_t roundDiv(__int128 num, __int128 den)
{
    if (den == 0)
        throw Exception(QStringLiteral("Division par zéro"));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    // r has the sign of num; compare 2|r| with den, ties to even.
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += (num < 0 ? -1 : 1);
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        throw Exception(QStringLiteral("Dépassement de capacité d'un montant"));
    return static_cast<std::int64_t>(q);
}

std::int64_t checkedAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw Exception(QStringLiteral("Dépassement de capacité d'un montant"));
    return r;
}

std::int64_t checkedSub(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        throw Exception(QStringLiteral("Dépassement de capacité d'un montant"));
    return r;
}

} // namespace

Currency Currency::fromLongDouble(long double value)
{
    if (std::isnan(value))
        throw Exception(QStringLiteral("Montant invalide"));
    return fromTicks(roundedTicks(value * Scale));
}

Currency Currency::operator+(Currency o) const { return fromTicks(checkedAdd(m_ticks, o.m_ticks)); }
Currency Currency::operator-(Currency o) const { return fromTicks(checkedSub(m_ticks, o.m_ticks)); }

Currency Currency::operator*(std::int64_t factor) const
{
    std::int64_t r;
    if (__builtin_mul_overflow(m_ticks, factor, &r))
        throw Exception(QStringLiteral("Dépassement de capacité d'un montant"));
    return fromTicks(r);
}

Currency Currency::operator*(long double factor) const
{
    return fromTicks(roundedTicks(static_cast<long double>(m_ticks) * factor));
}

Currency Currency::operator*(Currency o) const
{
    return fromTicks(roundDiv(static_cast<__int128>(m_ticks) * o.m_ticks, Scale));
}

Currency Currency::operator/(std::int64_t divisor) const { return fromTicks(roundDiv(m_ticks, divisor)); }

Currency Currency::operator/(long double divisor) const
{
    if (divisor == 0)
        throw Exception(QStringLiteral("Division par zéro"));
    return fromTicks(roundedTicks(static_cast<long double>(m_ticks) / divisor));
}

bool Currency::tryParse(const QString &input, Currency &out)
{
    QString text;
    text.reserve(input.size());
    for (QChar ch : input) {
        if (ch == u' ' || ch == QChar(0x00A0) || ch == QChar(0x202F))
            continue;
        text.append(ch);
    }
    if (text.isEmpty())
        return false;

    qsizetype i = 0;
    bool negative = false;
    if (text[i] == u'-' || text[i] == u'+') {
        negative = text[i] == u'-';
        ++i;
    }
    __int128 whole = 0;
    __int128 frac = 0;
    int fracDigits = 0;
    bool anyDigit = false;
    bool roundUp = false;
    bool tie = false;
    bool afterTieNonZero = false;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        whole = whole * 10 + text[i].digitValue();
        anyDigit = true;
        if (whole > (static_cast<__int128>(1) << 80))
            return false;
    }
    if (i < text.size() && (text[i] == u',' || text[i] == u'.')) {
        ++i;
        for (; i < text.size() && text[i].isDigit(); ++i) {
            const int d = text[i].digitValue();
            anyDigit = true;
            if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d > 5;
                tie = d == 5;
                ++fracDigits;
            } else if (d != 0) {
                afterTieNonZero = true;
            }
        }
    }
    if (!anyDigit)
        return false;
    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // Rare in amounts; go through long double, which is exact enough here.
        bool ok = false;
        const QString expText = text.mid(i + 1);
        exponent = expText.toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return false;
        i = text.size();
    }
    if (i != text.size())
        return false;

    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    __int128 ticks = whole * Scale + frac;
    if (roundUp || (tie && (afterTieNonZero || ticks % 2 != 0)))
        ++ticks;
    if (exponent != 0) {
        long double v = static_cast<long double>(ticks);
        v *= std::pow(10.0L, exponent);
        ticks = static_cast<__int128>(roundHalfEven(v));
    }
    if (negative)
        ticks = -ticks;
    if (ticks > std::numeric_limits<std::int64_t>::max() || ticks < std::numeric_limits<std::int64_t>::min())
        return false;
    out = fromTicks(static_cast<std::int64_t>(ticks));
    return true;
}

Currency Currency::parse(const QString &text)
{
    Currency c;
    if (!tryParse(text, c))
        throw Exception(QStringLiteral("'%1' n'est pas un montant valide").arg(text));
    return c;
}

QString Currency::toString() const
{
    const bool negative = m_ticks < 0;
    const unsigned long long abs = negative ? 0ULL - static_cast<unsigned long long>(m_ticks)
                                            : static_cast<unsigned long long>(m_ticks);
    QString s = QString::number(abs / Scale);
    unsigned long long frac = abs % Scale;
    if (frac != 0) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return negative ? u'-' + s : s;
}

QString Currency::toFrench(int decimals, bool thousands) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    // Half away from zero, as amounts are shown once rounded with fnArrondi.
    const bool negative = m_ticks < 0;
    unsigned long long abs = negative ? 0ULL - static_cast<unsigned long long>(m_ticks)
                                      : static_cast<unsigned long long>(m_ticks);
    abs = (abs + static_cast<unsigned long long>(unit) / 2) / static_cast<unsigned long long>(unit);
    unsigned long long pow10 = 1;
    for (int k = 0; k < decimals; ++k)
        pow10 *= 10;
    QString intPart = QString::number(abs / pow10);
    if (thousands) {
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, u' ');
    }
    QString s = intPart;
    if (decimals > 0)
        s += u',' + QString::number(abs % pow10).rightJustified(decimals, u'0');
    return (negative && abs != 0) ? u'-' + s : s;
}

} // namespace rz
