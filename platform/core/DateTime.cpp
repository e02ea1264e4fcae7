#include "platform/core/DateTime.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <cmath>
#include <cstdint>

namespace rz {

namespace {

constexpr int MsecPerDay = 86400000;

QString encodeDateError() { return QStringLiteral("Argument incorrect pour l'encodage de la date"); }
QString encodeTimeError() { return QStringLiteral("Argument incorrect pour l'encodage de l'heure"); }

// Days between 01/03/0000 of the proleptic Gregorian calendar (counted with a
// year 0) and a date, and back: 400-year eras of 146097 days, years starting
// in March so that the leap day ends them.
constexpr qint64 daysFromCivil(int year, int month, int day)
{
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = y / 400; // y >= 0 for the years 1 to 9999
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

constexpr void civilFromDays(qint64 days, int &year, int &month, int &day)
{
    // Within the years 1 to 9999 the count is positive and small: unsigned
    // 32-bit arithmetic, the cheapest the divisions get.
    const auto n = static_cast<std::uint32_t>(days);
    const std::uint32_t era = n / 146097;
    const std::uint32_t dayOfEra = n - era * 146097;
    const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
}

// The serial 0 (30/12/1899) in that count, and the days of the years 1 to 9999.
constexpr qint64 DaysFromCivilEpoch = daysFromCivil(1899, 12, 30);
constexpr qint64 FirstStoredDay = daysFromCivil(1, 1, 1) - DaysFromCivilEpoch;
constexpr qint64 LastStoredDay = daysFromCivil(9999, 12, 31) - DaysFromCivilEpoch;

} // namespace

bool isLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool DateTime::tryEncodeDate(int year, int month, int day, DateTime &out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    out = fromSerial(static_cast<double>(daysFromCivil(year, month, day) - DaysFromCivilEpoch));
    return true;
}

bool DateTime::tryEncodeTime(int hour, int minute, int second, int msec, DateTime &out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    out = fromSerial((((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MsecPerDay);
    return true;
}

DateTime DateTime::encodeDate(int year, int month, int day)
{
    DateTime d;
    if (!tryEncodeDate(year, month, day, d))
        throw ConvertError(encodeDateError());
    return d;
}

DateTime DateTime::encodeTime(int hour, int minute, int second, int msec)
{
    DateTime t;
    if (!tryEncodeTime(hour, minute, second, msec, t))
        throw ConvertError(encodeTimeError());
    return t;
}

DateTime DateTime::encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return combine(encodeDate(year, month, day), encodeTime(hour, minute, second, msec));
}

DateTime DateTime::fromDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return fromSerial(static_cast<double>(date.toJulianDay() - EpochJulianDay));
}

DateTime DateTime::fromTime(const QTime &time)
{
    if (!time.isValid())
        return {};
    return fromSerial(static_cast<double>(time.msecsSinceStartOfDay()) / MsecPerDay);
}

DateTime DateTime::fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return combine(fromDate(dateTime.date()), fromTime(dateTime.time()));
}

DateTime DateTime::today() { return fromDate(QDate::currentDate()); }
DateTime DateTime::now() { return fromDateTime(QDateTime::currentDateTime()); }

bool DateTime::isInRange() const
{
    // Written so that a serial that is not a number fails too. Before the
    // epoch the day is the integer part, so the first day runs down to
    // (but not including) the serial before it.
    return m_serial > static_cast<double>(FirstStoredDay - 1) && m_serial < static_cast<double>(LastStoredDay + 1);
}

void DateTime::checkInRange() const
{
    if (!isInRange())
        throw ConvertError(QStringLiteral("'%1' n'est pas une date et heure correcte").arg(FloatToStr(m_serial)));
}

qint64 DateTime::dayNumber() const
{
    checkInRange();
    return static_cast<qint64>(std::trunc(m_serial));
}

int DateTime::msecOfDay() const
{
    checkInRange();
    const double frac = std::fabs(m_serial - std::trunc(m_serial));
    int ms = static_cast<int>(std::llround(frac * MsecPerDay));
    return ms >= MsecPerDay ? MsecPerDay - 1 : ms;
}

QDate DateTime::toDate() const
{
    if (isNull())
        return {};
    return QDate::fromJulianDay(dayNumber() + EpochJulianDay);
}

QTime DateTime::toTime() const { return QTime::fromMSecsSinceStartOfDay(msecOfDay()); }

QDateTime DateTime::toDateTime() const
{
    if (isNull())
        return {};
    return QDateTime(QDate::fromJulianDay(dayNumber() + EpochJulianDay), toTime());
}

void DateTime::decodeDate(int &year, int &month, int &day) const
{
    // Plans decode the same few dates over and over: integer arithmetic alone
    // splits a day of the years 1 to 9999, the only ones dayNumber() lets by.
    civilFromDays(dayNumber() + DaysFromCivilEpoch, year, month, day);
}

void DateTime::decodeTime(int &hour, int &minute, int &second, int &msec) const
{
    const int ms = msecOfDay();
    hour = ms / 3600000;
    minute = ms / 60000 % 60;
    second = ms / 1000 % 60;
    msec = ms % 1000;
}

int DateTime::year() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return y;
}

int DateTime::month() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return m;
}

int DateTime::day() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return d;
}

int DateTime::dayOfWeek() const
{
    // 30/12/1899 was a Saturday; before it the day still is the integer part.
    return static_cast<int>(((dayNumber() + 6) % 7 + 7) % 7);
}

DateTime DateTime::datePart() const { return fromSerial(std::trunc(m_serial)); }
DateTime DateTime::timePart() const { return fromSerial(std::fabs(m_serial - std::trunc(m_serial))); }

DateTime incMonth(DateTime date, int months)
{
    int y, m, d;
    date.decodeDate(y, m, d);
    int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    d = std::min(d, daysInMonth(y, m));
    return DateTime::combine(DateTime::encodeDate(y, m, d), date.timePart());
}

} // namespace rz
