#include "platform/core/DateTime.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using rz::DateTime;

TEST(DateTime, SerialEpochAndConversions)
{
    EXPECT_EQ(DateTime::encodeDate(1899, 12, 30).serial(), 0);
    EXPECT_EQ(DateTime::encodeDate(1900, 1, 1).serial(), 2);
    EXPECT_EQ(DateTime::encodeDate(2004, 12, 31).serial(), 38352);
    EXPECT_EQ(DateTime::fromDate(QDate(2024, 2, 29)).toDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(DateTime().isNull());
    EXPECT_FALSE(DateTime().toDate().isValid());
    EXPECT_TRUE(DateTime::fromDate(QDate()).isNull());

    const DateTime dt = DateTime::encodeDateTime(2020, 6, 15, 13, 45, 30, 123);
    EXPECT_EQ(dt.toDateTime(), QDateTime(QDate(2020, 6, 15), QTime(13, 45, 30, 123)));
    EXPECT_EQ(DateTime::fromDateTime(dt.toDateTime()), dt);
    int h, m, s, ms;
    dt.decodeTime(h, m, s, ms);
    EXPECT_EQ((QList<int>{h, m, s, ms}), (QList<int>{13, 45, 30, 123}));
    EXPECT_EQ(dt.datePart(), DateTime::encodeDate(2020, 6, 15));
}

TEST(DateTime, EveryStoredDayMatchesTheCalendar)
{
    // Years 1 to 9999 against QDate's own calendar; the days just outside
    // them are no dates.
    const qint64 first = QDate(1, 1, 1).toJulianDay() - DateTime::EpochJulianDay;
    const qint64 last = QDate(9999, 12, 31).toJulianDay() - DateTime::EpochJulianDay;
    for (qint64 serial = first - 2; serial <= last + 2; ++serial) {
        const QDate expected = QDate::fromJulianDay(serial + DateTime::EpochJulianDay);
        const DateTime date = DateTime::fromSerial(static_cast<double>(serial) + (serial < 0 ? -0.75 : 0.75));
        int y, m, d;
        if (serial < first || serial > last) {
            ASSERT_FALSE(date.isInRange()) << serial;
            ASSERT_THROW(date.decodeDate(y, m, d), rz::ConvertError) << serial;
            continue;
        }
        ASSERT_TRUE(date.isInRange()) << serial;
        date.decodeDate(y, m, d);
        ASSERT_EQ(QDate(y, m, d), expected) << serial;
        ASSERT_EQ(DateTime::encodeDate(y, m, d).serial(), static_cast<double>(serial)) << serial;
        ASSERT_EQ(date.dayOfWeek(), expected.dayOfWeek() % 7) << serial;
    }
}

TEST(DateTime, ASerialOutsideTheYearsOneTo9999IsNoDate)
{
    // Beyond them no integer conversion is tried: each way to the parts of
    // the serial raises the conversion error.
    const double outside[] = {
        1e300,
        -1e300,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        2958466.0,  // 01/01/10000
        -693594.0,  // 31/12/0000
        -693594.25, // 31/12/0000 06:00
        9.3e18,     // just beyond a 64-bit integer
    };
    const std::function<void(DateTime)> readers[] = {
        [](DateTime d) {
            int y, m, day;
            d.decodeDate(y, m, day);
        },
        [](DateTime d) {
            int h, m, s, ms;
            d.decodeTime(h, m, s, ms);
        },
        [](DateTime d) { (void)d.year(); },
        [](DateTime d) { (void)d.dayOfWeek(); },
        [](DateTime d) { (void)d.toDate(); },
        [](DateTime d) { (void)d.toTime(); },
        [](DateTime d) { (void)d.toDateTime(); },
        [](DateTime d) { (void)rz::incMonth(d, 1); },
        [](DateTime d) { (void)rz::FormatDateTime(QStringLiteral("yyyy"), d); },
        [](DateTime d) { (void)rz::DateTimeToStr(d); },
    };
    for (const double serial : outside) {
        const DateTime date = DateTime::fromSerial(serial);
        EXPECT_FALSE(date.isInRange()) << serial;
        for (qsizetype i = 0; i < qsizetype(std::size(readers)); ++i) {
            EXPECT_TRUE(rz::test::throwsWithMessage<rz::ConvertError>(
                [&] { readers[i](date); },
                QStringLiteral("'%1' n'est pas une date et heure correcte").arg(rz::FloatToStr(serial))))
                << serial << " reader " << i;
        }
    }
    // The first and last moments of the range are dates.
    EXPECT_EQ(DateTime::fromSerial(-693593.999).toDate(), QDate(1, 1, 1));
    EXPECT_EQ(DateTime::fromSerial(2958465.999).toDate(), QDate(9999, 12, 31));
    EXPECT_EQ(rz::FormatDateTime(QStringLiteral("yyyy"), DateTime::fromSerial(2958465.5)), QStringLiteral("9999"));
}

TEST(DateTime, BeforeTheEpochTheDayOfWeekIsThatOfTheIntegerPart)
{
    // 29/12/1899 06:00 is the serial -1.25: a Friday, as 29/12/1899 is.
    EXPECT_EQ(DateTime::fromSerial(-1.25).dayOfWeek(), 5);
    EXPECT_EQ(rz::FormatDateTime(QStringLiteral("dddd dd/mm/yyyy hh:nn"), DateTime::fromSerial(-1.25)),
              QStringLiteral("vendredi 29/12/1899 06:00"));
}

TEST(DateTime, BeforeTheEpochTheTimeCountsForward)
{
    const DateTime dt = DateTime::fromSerial(-1.25);
    EXPECT_EQ(dt.toDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DateTime::encodeDateTime(1899, 12, 29, 6, 0, 0).serial(), -1.25);
}

TEST(DateTime, ImpossibleDatesRaise)
{
    struct Case
    {
        int y, m, d;
    };
    for (const Case c : {Case{2023, 2, 29}, Case{2024, 13, 1}, Case{2024, 4, 31}, Case{2024, 1, 0}, Case{0, 1, 1}}) {
        EXPECT_THROW(DateTime::encodeDate(c.y, c.m, c.d), rz::ConvertError) << c.y << '-' << c.m << '-' << c.d;
    }
    EXPECT_THROW(DateTime::encodeTime(24, 0, 0), rz::ConvertError);
    EXPECT_NO_THROW(DateTime::encodeDate(2024, 2, 29));
}

TEST(DateTime, IncMonthClipsToTheMonthEnd)
{
    EXPECT_EQ(rz::incMonth(DateTime::encodeDate(2023, 1, 31), 1), DateTime::encodeDate(2023, 2, 28));
    EXPECT_EQ(rz::incMonth(DateTime::encodeDate(2024, 2, 29), 12), DateTime::encodeDate(2025, 2, 28));
    EXPECT_EQ(rz::incMonth(DateTime::encodeDate(2024, 3, 15), -3), DateTime::encodeDate(2023, 12, 15));
    EXPECT_EQ(rz::daysInMonth(2000, 2), 29);
    EXPECT_EQ(rz::daysInMonth(1900, 2), 28);
    EXPECT_EQ(rz::daysInMonth(2024, 13), 0);
}
