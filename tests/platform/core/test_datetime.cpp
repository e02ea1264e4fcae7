#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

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
    // Years 1 to 9999 and the days just outside them, against QDate's own calendar.
    const qint64 first = QDate(1, 1, 1).toJulianDay() - DateTime::EpochJulianDay;
    const qint64 last = QDate(9999, 12, 31).toJulianDay() - DateTime::EpochJulianDay;
    for (qint64 serial = first - 2; serial <= last + 2; ++serial) {
        const QDate expected = QDate::fromJulianDay(serial + DateTime::EpochJulianDay);
        int y, m, d;
        DateTime::fromSerial(static_cast<double>(serial) + (serial < 0 ? -0.75 : 0.75)).decodeDate(y, m, d);
        ASSERT_EQ(QDate(y, m, d), expected) << serial;
        if (serial >= first && serial <= last) {
            ASSERT_EQ(DateTime::encodeDate(y, m, d).serial(), static_cast<double>(serial)) << serial;
        }
    }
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
