#pragma once

#include "platform/core/Currency.h"
#include "platform/core/FormatSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// Number to text with the system's picture formats:
///   0        a digit, always shown
///   #        a digit, shown only when significant
///   .        place of the decimal separator of the settings (the first one)
///   ,        thousands separators of the settings in the integer part
///   E+ E- e+ e-  scientific notation; the zeros after it give the least
///            number of exponent digits ("E+" always shows the sign)
///   '...' "..."  literal text; any other character is copied
///   ;        separates the sections for positive; negative; zero values
///            (an empty or missing negative section uses the first with a
///            minus sign; a value that rounds to zero takes the zero section)
/// Rounding is half away from zero on the value's decimal digits (15
/// significant digits for a float, the exact digits for an amount). An empty
/// format gives FloatToStr; a float of 1E18 or more falls back to it as well.
QString FormatFloat(const QString &format, long double value, const FormatSettings &settings);
QString FormatFloat(const QString &format, long double value);
QString FormatFloat(const QString &format, Currency value, const FormatSettings &settings);
QString FormatFloat(const QString &format, Currency value);

/// The sections of a format: its text cut at each ";" outside quotes.
QStringList FormatSections(const QString &format);

} // namespace rz
