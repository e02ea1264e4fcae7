#include "platform/core/DecimalDigits.h"

#include <cmath>
#include <cstdio>

namespace rz {

namespace {

void trim(DecimalDigits &d)
{
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead;
    if (lead > 0) {
        d.digits.remove(0, lead);
        d.exponent -= static_cast<int>(lead);
    }
    while (!d.digits.isEmpty() && d.digits.endsWith('0'))
        d.digits.chop(1);
    if (d.digits.isEmpty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// Keeps the first \a keep digits, rounding half away from zero on the next one.
void roundAt(DecimalDigits &d, qsizetype keep)
{
    if (keep >= d.digits.size())
        return;
    if (keep < 0) {
        d.digits.clear();
        trim(d);
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            d.digits[i] = static_cast<char>(d.digits[i] + 1);
        } else {
            d.digits.prepend('1');
            d.exponent += 1;
        }
    }
    trim(d);
}

} // namespace

DecimalDigits DecimalDigits::fromFloat(long double value, int precision)
{
    DecimalDigits d;
    if (value == 0 || !std::isfinite(value))
        return d;
    precision = std::clamp(precision, 1, 18);
    char buf[64];
    // "%.*Le" rounds correctly to nearest on the binary value.
    std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, value);
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    QByteArray digits;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
    }
    const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    d.digits = digits;
    d.exponent = exp10 + 1;
    trim(d);
    return d;
}

DecimalDigits DecimalDigits::fromInteger(qint64 value)
{
    DecimalDigits d;
    if (value == 0)
        return d;
    d.negative = value < 0;
    const unsigned long long abs = d.negative ? 0ULL - static_cast<unsigned long long>(value)
                                              : static_cast<unsigned long long>(value);
    d.digits = QByteArray::number(abs);
    d.exponent = static_cast<int>(d.digits.size());
    trim(d);
    return d;
}

DecimalDigits DecimalDigits::fromCurrency(Currency value)
{
    DecimalDigits d = fromInteger(value.ticks());
    if (!d.isZero())
        d.exponent -= 4;
    return d;
}

void DecimalDigits::roundToDecimals(int decimals)
{
    if (isZero())
        return;
    roundAt(*this, static_cast<qsizetype>(exponent) + decimals);
}

void DecimalDigits::roundToSignificant(int count)
{
    if (isZero())
        return;
    roundAt(*this, count);
}

QByteArray DecimalDigits::integerPart() const
{
    if (exponent <= 0)
        return QByteArrayLiteral("0");
    QByteArray r = digits.left(exponent);
    while (r.size() < exponent)
        r.append('0');
    return r;
}

QByteArray DecimalDigits::fractionPart(int decimals) const
{
    QByteArray r;
    r.reserve(decimals);
    for (int k = 0; k < decimals; ++k) {
        const qsizetype idx = static_cast<qsizetype>(exponent) + k;
        r.append(idx >= 0 && idx < digits.size() ? digits[idx] : '0');
    }
    return r;
}

} // namespace rz
