#include "framework/ZEPHUtils.h"

#include <cmath>

namespace {

[[noreturn]] void decimalsOutOfRange() { throw EfnArrondi(QStringLiteral("Nombre de décimales hors limite!"), 1); }

} // namespace

long double fnArrondi(long double Value, int Decimals)
{
    if (Decimals < -9 || Decimals > 9)
        decimalsOutOfRange();
    long double factor = 1;
    if (Decimals > 0)
        for (int i = 0; i < Decimals; ++i)
            factor *= 10;
    else
        for (int i = 0; i < -Decimals; ++i)
            factor /= 10;
    const long double r = std::trunc(std::fabs(Value) * factor + 0.5L) / factor;
    return Value >= 0 ? r : -r;
}

rz::Currency fnArrondi(rz::Currency Value, int Decimals)
{
    if (Decimals < -9 || Decimals > 9)
        decimalsOutOfRange();
    if (Decimals >= 4)
        return Value; // an amount holds four decimals: nothing to round
    std::int64_t unit = 1;
    for (int i = Decimals; i < 4; ++i)
        unit *= 10;
    const std::int64_t ticks = Value.ticks();
    const std::uint64_t abs = ticks < 0 ? 0ULL - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const std::uint64_t u = static_cast<std::uint64_t>(unit);
    // Beyond the range of an amount (rounding to 10^9 units): everything rounds to 0.
    const std::uint64_t rounded = (abs / u + (abs % u >= (u + 1) / 2 ? 1 : 0)) * u;
    return rz::Currency::fromTicks(ticks < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded));
}

int fnDaysInMonth(int Year, int Month) { return rz::daysInMonth(Year, Month); }

double fnMonthSpan(bool bWholeMonths, rz::DateTime dtStart, rz::DateTime dtEnd, double DaysPerYear)
{
    const rz::DateTime start = dtStart.datePart();
    const rz::DateTime end = dtEnd.datePart();
    const bool negative = end < start;
    const rz::DateTime later = negative ? start : end;
    const rz::DateTime earlier = negative ? end : start;

    int yL, mL, dL;
    later.decodeDate(yL, mL, dL);
    long r = static_cast<long>(yL) * 12 + mL;
    double d = 0;
    if (!bWholeMonths && dL < fnDaysInMonth(yL, mL)) {
        r -= 1;
        d = dL;
    }
    int yE, mE, dE;
    earlier.decodeDate(yE, mE, dE);
    r -= static_cast<long>(yE) * 12 + mE;
    if (bWholeMonths || dE == 1)
        r += 1;
    else
        d += fnDaysInMonth(yE, mE) - dE + 1;
    const double result = d * 12 / DaysPerYear + static_cast<double>(r);
    return negative ? -result : result;
}
