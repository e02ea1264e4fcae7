#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QtCore/QString>

namespace rz {

/// Date-time to text with the system's format strings (letters in any case):
///   d dd ddd dddd ddddd dddddd   day, two digits, short name, long name, short date, long date
///   m mm mmm mmmm                month, two digits, short name, long name
///                                (m/mm just after an h or hh token mean minutes)
///   yy yyyy                      year on two or four digits
///   h hh  n nn  s ss  z zzz      hour, minute, second, millisecond
///   t tt  c                      short time, long time, short date + long time (time left out at midnight)
///   am/pm a/p ampm               12-hour clock and its marker
///   / :                          date and time separators of the settings
///   '...' "..."                  literal text
/// Any other character is copied. An empty format means "c".
QString FormatDateTime(const QString &format, DateTime value, const FormatSettings &settings);
QString FormatDateTime(const QString &format, DateTime value);

/// "c": the short date, then the long time unless it is midnight; the time
/// alone when the date part is 0.
QString DateTimeToStr(DateTime value, const FormatSettings &settings);
QString DateTimeToStr(DateTime value);
QString DateToStr(DateTime value);
QString TimeToStr(DateTime value);

/// A date typed in the order of the short date format (day, month, year for
/// French), with the date separator; the year may be left out (this year) or
/// given on two digits (within 50 years of this one). Eight digits alone are
/// the date without its separators ("01032025", the year on four digits):
/// every date entry of the program reads dates through here.
bool TryStrToDate(const QString &text, DateTime &out, const FormatSettings &settings);
bool TryStrToDate(const QString &text, DateTime &out);
/// "hh:nn", "hh:nn:ss", "hh:nn:ss.zzz", optionally followed by am/pm.
bool TryStrToTime(const QString &text, DateTime &out, const FormatSettings &settings);
bool TryStrToTime(const QString &text, DateTime &out);
/// A date, a time, or a date followed by a blank and a time.
bool TryStrToDateTime(const QString &text, DateTime &out);

/// As the Try routines, raising rz::ConvertError "'x' n'est pas une date correcte"
/// or "'x' n'est pas une heure correcte".
DateTime StrToDate(const QString &text);
DateTime StrToTime(const QString &text);

} // namespace rz
