/*
 * Checks the conversions between broadcast time fields, seconds since 1970 and calendar dates. A
 * ByteReader over the raw bytes feeds readUtcTime or readBcdDuration, and the seconds from
 * readUtcTime go on to calendarFromSeconds; secondsFromCalendar is the way back. Failure to read
 * is reported by the reader, not by the returned value. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "dvb_time.h"

namespace {

using zeb::ByteReader;
namespace dvbtime = zeb::dvbtime;

struct UtcCase {
    std::vector<uint8_t> bytes;
    // 64 bits are needed: the cases run up to 5662224000, beyond an unsigned 32-bit count.
    uint64_t seconds;
    int year, month, day, hour, minute, second;
};

TEST(DvbTime, UtcTimeFieldsGiveSecondsAndDate) {
    // MJD 40587 (0x9E8B) is day 0, and a smaller MJD counts as 65536 days later. 0x9E8A is 40586,
    // so the day is 40586 + 65536 - 40587 = 65535, and 65535 * 86400 = 5662224000. The 2100-03-01
    // row sits just past a February without a 29th, as 2100 is not a leap year.
    const UtcCase cases[] = {
        {{0xC0, 0x79, 0x12, 0x45, 0x00}, 750516300, 1993, 10, 13, 12, 45, 0},  // the EN 300 468 example
        {{0x9E, 0x8B, 0x00, 0x00, 0x00}, 0, 1970, 1, 1, 0, 0, 0},
        {{0xEB, 0xD1, 0x00, 0x00, 0x00}, 1709164800, 2024, 2, 29, 0, 0, 0},
        // 2^31 - 1 seconds: the last second a signed 32-bit count holds.
        {{0xFF, 0xA2, 0x03, 0x14, 0x07}, 2147483647, 2038, 1, 19, 3, 14, 7},
        {{0xFF, 0xA2, 0x03, 0x14, 0x08}, 2147483648, 2038, 1, 19, 3, 14, 8},
        // The 16-bit MJD wraps after 2038-04-22.
        {{0xFF, 0xFF, 0x23, 0x59, 0x59}, 2155593599, 2038, 4, 22, 23, 59, 59},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, 2155593600, 2038, 4, 23, 0, 0, 0},
        {{0x00, 0x01, 0x12, 0x00, 0x00}, 2155723200, 2038, 4, 24, 12, 0, 0},
        // Below 1970 the count continues after the wrap instead of going back before 1970.
        {{0x9E, 0x8A, 0x00, 0x00, 0x00}, 5662224000, 2149, 6, 6, 0, 0, 0},
        {{0x58, 0x40, 0x00, 0x00, 0x00}, 4107542400, 2100, 3, 1, 0, 0, 0},
    };
    for (const UtcCase &c : cases) {
        ByteReader reader(c.bytes.data(), c.bytes.size());
        const uint64_t seconds = dvbtime::readUtcTime(reader);
        EXPECT_TRUE(reader.ok());
        EXPECT_EQ(seconds, c.seconds) << "MJD " << (c.bytes[0] << 8 | c.bytes[1]);
        // Takes the seconds just read, not the expected ones, so the whole path from bytes to date
        // is covered.
        const dvbtime::CalendarTime t = dvbtime::calendarFromSeconds(seconds);
        EXPECT_EQ(t.year, c.year) << c.seconds;
        EXPECT_EQ(t.month, c.month) << c.seconds;
        EXPECT_EQ(t.day, c.day) << c.seconds;
        EXPECT_EQ(t.hour, c.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.minute) << c.seconds;
        EXPECT_EQ(t.second, c.second) << c.seconds;
    }
}

// Each byte counts as high digit * 10 + low digit, whatever the digits are, so 0xFF is 15 * 10 +
// 15 = 165. Range checks are left to the callers; dt_set_utc_time, for one, refuses such times.
TEST(DvbTime, BcdDigitsAreReadWithoutValidation) {
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t seconds;
    } cases[] = {
        {{0x01, 0x45, 0x30}, 6330},
        {{0x00, 0x00, 0x00}, 0},
        {{0x23, 0x59, 0x59}, 86399},
        {{0x99, 0x99, 0x99}, 99 * 3600 + 99 * 60 + 99},
        {{0xFF, 0xFF, 0xFF}, 165 * 3600 + 165 * 60 + 165},  // digits above 9 count as they are
    };
    for (const auto &c : cases) {
        ByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(dvbtime::readBcdDuration(reader), c.seconds);
    }
}

TEST(DvbTime, ShortFieldsGiveZeroAndTheReaderError) {
    const uint8_t bytes[] = {0xC0, 0x79, 0x12, 0x45, 0x00};
    for (size_t size = 0; size < 5; ++size) {
        ByteReader reader(bytes, size);
        // Even with the two date bytes complete the result is 0, not a partial time. Since 0 is
        // also the valid result for 1970-01-01 00:00:00, only reader.ok() tells the two apart.
        EXPECT_EQ(dvbtime::readUtcTime(reader), 0u) << size;
        EXPECT_FALSE(reader.ok());
    }
    for (size_t size = 0; size < 3; ++size) {
        ByteReader reader(bytes, size);
        EXPECT_EQ(dvbtime::readBcdDuration(reader), 0u) << size;
        EXPECT_FALSE(reader.ok());
    }
}

// Every day from 1970 to the last day a 16-bit MJD reaches, against the C library's UTC calendar.
TEST(DvbTime, CalendarMatchesTheSystemCalendarAndRoundTrips) {
    for (int64_t day = 0; day <= 65535; ++day) {
        // Gives each day another time of day: 7919 shares no factor with 86400, and there are
        // fewer days than seconds in a day. Day 1 gets 02:11:59, and day 11 gets 87109 % 86400 =
        // 709, which is 00:11:49.
        const int64_t seconds = day * 86400 + (day * 7919) % 86400;
        const time_t asTime = static_cast<time_t>(seconds);
        struct tm expected {};
        ASSERT_NE(gmtime_r(&asTime, &expected), nullptr);
        const dvbtime::CalendarTime t = dvbtime::calendarFromSeconds(static_cast<uint64_t>(seconds));
        // ASSERT rather than EXPECT stops at the first wrong day instead of reporting thousands.
        // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
        ASSERT_EQ(t.year, expected.tm_year + 1900) << seconds;
        ASSERT_EQ(t.month, expected.tm_mon + 1) << seconds;
        ASSERT_EQ(t.day, expected.tm_mday) << seconds;
        ASSERT_EQ(t.hour, expected.tm_hour) << seconds;
        ASSERT_EQ(t.minute, expected.tm_min) << seconds;
        ASSERT_EQ(t.second, expected.tm_sec) << seconds;
        ASSERT_EQ(dvbtime::secondsFromCalendar(t.year, t.month, t.day, t.hour, t.minute, t.second), seconds);
    }
}

TEST(DvbTime, CalendarToSecondsKnownDates) {
    EXPECT_EQ(dvbtime::secondsFromCalendar(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(dvbtime::secondsFromCalendar(2000, 1, 1, 0, 0, 0), 946684800);
    // 2000 is a leap year although it is a century, because 400 divides it.
    EXPECT_EQ(dvbtime::secondsFromCalendar(2000, 2, 29, 0, 0, 0), 951782400);
    EXPECT_EQ(dvbtime::secondsFromCalendar(2099, 12, 31, 23, 59, 59), 4102444799);
    // The result is signed: a date before 1970 gives a negative count and does not wrap as the MJD
    // does.
    EXPECT_EQ(dvbtime::secondsFromCalendar(1969, 12, 31, 23, 59, 59), -1);
}

}  // namespace
