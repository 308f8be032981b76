/*
 * Checks the conversions between Unix seconds, calendar dates and the five-byte EIT start time,
 * then the functions that read the host clock. The pure conversions run on fixed tables and a
 * day-by-day round trip. The clock tests first set the host time through the dt_set calls, which
 * change state shared by the process, so each sets what it needs before reading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dt_clock.h"
#include "epg_time.h"

namespace {

struct Date {
    int year, month, day, hour, minute, second;
    bool operator==(const Date &o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
               second == o.second;
    }
};

// The expectation is non-fatal, so a failed conversion still returns d, with zeros in the fields
// that were not written.
Date split(u64 timestamp) {
    Date d{};
    EXPECT_EQ(EPG_TransTimestampToDateTime(timestamp, &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second), 0);
    return d;
}

TEST(EpgTime, TimestampsSplitIntoTheirDates) {
    const struct {
        u64 timestamp;
        Date date;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {1709164800, {2024, 2, 29, 0, 0, 0}},
        {4102444799, {2099, 12, 31, 23, 59, 59}},
        {2147483648, {2038, 1, 19, 3, 14, 8}},  // past the signed 32-bit range
        {2155593600, {2038, 4, 23, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(split(c.timestamp) == c.date) << c.timestamp;
        const Date &d = c.date;
        EXPECT_EQ(EPG_TransDateTimeToTimeStamp(d.year, d.month, d.day, d.hour, d.minute, d.second), c.timestamp);
    }
    // One variable can serve for every output because only the -1 for the null minute pointer is
    // checked.
    int v = 0;
    EXPECT_EQ(EPG_TransTimestampToDateTime(0, &v, &v, &v, &v, nullptr, &v), -1);
}

TEST(EpgTime, DateToTimestampAndBackForEveryDayFrom1970To2099) {
    const u64 last = EPG_TransDateTimeToTimeStamp(2099, 12, 31, 0, 0, 0);
    for (u64 day = 0; day * 86400 <= last; ++day) {
        // The time of day moves on 4801 seconds per day, modulo 86400: day 1 gives 01:20:01 and
        // day 18 wraps to 00:00:18. 4801 shares no factor with 86400, so no time of day repeats
        // within this range.
        const u64 timestamp = day * 86400 + (day * 4801) % 86400;
        const Date d = split(timestamp);
        // A fatal assertion ends the loop at the first mismatch instead of reporting thousands of
        // days.
        ASSERT_EQ(EPG_TransDateTimeToTimeStamp(d.year, d.month, d.day, d.hour, d.minute, d.second), timestamp);
    }
}

TEST(EpgTime, EitTimeFields) {
    // Two bytes of MJD, then BCD hour, minute and second. 0xC079 is 49273, which is 8686 days
    // after 1970-01-01 (MJD 40587); 8686 * 86400 + 45900 gives 750516300. Any length other than
    // five yields 0.
    const struct {
        std::vector<u8> bytes;
        u64 seconds;
    } starts[] = {
        {{0xC0, 0x79, 0x12, 0x45, 0x00}, 750516300},
        {{0xFF, 0xFF, 0x23, 0x59, 0x59}, 2155593599},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, 2155593600},  // after the 16-bit MJD wraps
        {{0xC0, 0x79, 0x12, 0x45}, 0},
        {{0xC0, 0x79, 0x12, 0x45, 0x00, 0x00}, 0},
    };
    for (const auto &c : starts) {
        EXPECT_EQ(EPG_GetTimeStamp(c.bytes.data(), static_cast<int>(c.bytes.size())), c.seconds);
    }
    EXPECT_EQ(EPG_GetTimeStamp(nullptr, 5), 0u);

    // BCD 01:45:30 is 3600 + 2700 + 30 = 6330 seconds.
    const u8 duration[] = {0x01, 0x45, 0x30};
    EXPECT_EQ(EPG_GetBCDTimestamp(duration, 3), 6330u);
    EXPECT_EQ(EPG_GetBCDTimestamp(duration, 2), 0u);
    EXPECT_EQ(EPG_GetBCDTimestamp(duration, 4), 0u);
    EXPECT_EQ(EPG_GetBCDTimestamp(nullptr, 3), 0u);
}

TEST(EpgTime, CurrentTimeAndOffsetComeFromTheHostClock) {
    const u8 utc[] = {0xC0, 0x79, 0x12, 0x45, 0x00};
    dt_set_utc_time(utc);
    // The offset is set in minutes but read back in seconds, and the current timestamp already
    // includes it.
    dt_set_local_time_offset(-90, 1);
    const u64 now = EPG_GetCurrentTimeStamp();
    EXPECT_GE(now, 750516300u - 5400);
    // Allows the clock to tick once between setting and reading.
    EXPECT_LE(now, 750516300u - 5400 + 1);
    i32 offset = 0;
    EXPECT_EQ(EPG_GetLocalTimeOffset(&offset), 0);
    EXPECT_EQ(offset, -5400);
    EXPECT_EQ(EPG_GetLocalTimeOffset(nullptr), -1);
}

TEST(EpgTime, TodayWindowIsLocalMidnightPlusSevenDays) {
    const KS_WallTime_t noon{2019, 3, 1, 5, 12, 0, 0};
    dt_set_local_time(&noon);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    EXPECT_EQ(midnight, 1551398400u);  // 2019-03-01 00:00
    EXPECT_EQ(horizon, 1551398400u + 604800);

    // 2038-04-22 23:30 UTC is already 2038-04-23 00:30 at +01:00.
    const u8 utc[] = {0xFF, 0xFF, 0x23, 0x30, 0x00};
    // The local day here is the first one past MJD 0xFFFF, so the window must cross the 16-bit
    // wrap.
    dt_set_utc_time(utc);
    dt_set_local_time_offset(60, 1);
    EPG_GetTodayWindow(&midnight, &horizon);
    EXPECT_EQ(midnight, 2155593600u);
    EXPECT_EQ(horizon, 2155593600u + 604800);
    // Passes if the call returns, since both outputs may be null.
    EPG_GetTodayWindow(nullptr, nullptr);
}

}  // namespace
