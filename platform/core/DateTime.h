#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>
#include <compare>

namespace rz {

/// A date and time as a day serial: whole days since 30/12/1899 plus the
/// fraction of the day. The serial 0 means "no date" wherever the program
/// stores a reference date. Before the epoch the integer part counts back and
/// the fraction still counts forward within that day (-1.25 is 29/12/1899 06:00).
///
/// A serial holds any double, but only the years 1 to 9999 are dates: reading
/// the parts of any other serial (an infinity, not a number, 1E300 computed by
/// a formula) raises rz::ConvertError "'<serial>' n'est pas une date et heure
/// correcte".
class DateTime
{
public:
    /// Julian day number of 30/12/1899.
    static constexpr qint64 EpochJulianDay = 2415019;

    constexpr DateTime() = default;
    static constexpr DateTime fromSerial(double serial)
    {
        DateTime d;
        d.m_serial = serial;
        return d;
    }

    /// Raise rz::ConvertError on an impossible combination (month 13, 30 February...).
    static DateTime encodeDate(int year, int month, int day);
    static DateTime encodeTime(int hour, int minute, int second, int msec = 0);
    static DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
    static bool tryEncodeDate(int year, int month, int day, DateTime &out);
    static bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime &out);
    /// The day \a date at the time of day \a time (a serial from 0 to 1):
    /// before the epoch the time still counts forward from the start of the day.
    static constexpr DateTime combine(DateTime date, DateTime time)
    {
        return fromSerial(date.m_serial >= 0 ? date.m_serial + time.m_serial : date.m_serial - time.m_serial);
    }

    /// An invalid QDate / QDateTime gives the null date (serial 0).
    static DateTime fromDate(const QDate &date);
    static DateTime fromDateTime(const QDateTime &dateTime);
    static DateTime fromTime(const QTime &time);
    static DateTime today();
    static DateTime now();

    constexpr double serial() const { return m_serial; }
    constexpr bool isNull() const { return m_serial == 0; }
    /// True for a serial within the years 1 to 9999.
    bool isInRange() const;
    /// Raises rz::ConvertError for a serial outside them.
    void checkInRange() const;

    /// The date part, or an invalid QDate for the null date.
    QDate toDate() const;
    /// Local date and time, or an invalid QDateTime for the null date.
    QDateTime toDateTime() const;
    QTime toTime() const;

    void decodeDate(int &year, int &month, int &day) const;
    void decodeTime(int &hour, int &minute, int &second, int &msec) const;
    int year() const;
    int month() const;
    int day() const;
    /// 0 for Sunday to 6 for Saturday.
    int dayOfWeek() const;

    DateTime datePart() const;
    DateTime timePart() const;

    constexpr auto operator<=>(const DateTime &) const = default;
    constexpr DateTime operator+(double days) const { return fromSerial(m_serial + days); }
    constexpr DateTime operator-(double days) const { return fromSerial(m_serial - days); }
    constexpr double operator-(DateTime other) const { return m_serial - other.m_serial; }

private:
    // The only two ways from the serial to integers: both check the range
    // first, since converting a double beyond an integer's range is undefined.
    qint64 dayNumber() const;
    int msecOfDay() const;

    double m_serial = 0;
};

/// True for Gregorian leap years.
bool isLeapYear(int year);
/// 28 to 31; 0 for a month outside 1..12.
int daysInMonth(int year, int month);
/// The same day \a months later (or earlier), clipped to the last day of the
/// target month; the time of day is kept.
DateTime incMonth(DateTime date, int months);

/// One moment for all the rows an operation stamps (a save, a plan
/// rebuild): while a Hold is open, now() gives the time taken when the
/// outermost one began. Reading the clock in local time consults the time
/// zone each time; an operation stamping dozens of rows reads it once.
/// Without a Hold, now() is DateTime::now().
class StampClock
{
public:
    DateTime now() const { return m_holds > 0 ? m_moment : DateTime::now(); }

    /// Holds the clock's moment for its scope; the outermost takes it.
    class Hold
    {
    public:
        explicit Hold(StampClock &clock) : m_clock(clock)
        {
            if (m_clock.m_holds++ == 0)
                m_clock.m_moment = DateTime::now();
        }
        ~Hold() { --m_clock.m_holds; }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        StampClock &m_clock;
    };

private:
    int m_holds = 0;
    DateTime m_moment;
};

} // namespace rz
