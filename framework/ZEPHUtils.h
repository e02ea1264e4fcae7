#pragma once

#include "framework/ZEPHException.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>

ZEPH_DECLARE_EXCEPTION(EfnArrondi, EZEPHException);
ZEPH_DECLARE_EXCEPTION(EfnInvalidDate, EZEPHException);

/// Rounds half away from zero to \a Decimals decimals (-9..9; a negative count
/// rounds to tens, hundreds...), in extended precision. Any other count raises
/// EfnArrondi "Nombre de décimales hors limite!" (index 1).
long double fnArrondi(long double Value, int Decimals);
/// The same rounding on an amount, exact: never goes through a float.
rz::Currency fnArrondi(rz::Currency Value, int Decimals);

/// Months from \a dtStart to \a dtEnd, both months counted; a partial first or
/// last month counts its days x 12 / DaysPerYear (unless bWholeMonths). Only
/// the date parts count; negative when dtEnd is before dtStart.
double fnMonthSpan(bool bWholeMonths, rz::DateTime dtStart, rz::DateTime dtEnd, double DaysPerYear);

/// 28 to 31; 0 for month 0 or above 12.
int fnDaysInMonth(int Year, int Month);
