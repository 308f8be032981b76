/*
 * Sets the host clock through its C functions and reads it back as UTC, local time and calendar
 * date. The clock is one state for the whole process, so a time, offset or pending change set by
 * one test is still there for the next, and the tests here begin by setting what they rely on. The
 * time setters fix the base from which the clock then runs on, while the offset setter moves local
 * time only. Reads therefore allow for a tick after the setting, and the last test sets and reads
 * from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dt_clock.h"

namespace {

const u8 kSpecExample[5] = {0xC0, 0x79, 0x12, 0x45, 0x00};  // 1993-10-13 12:45:00 UTC
// The date bytes 0xC079 are MJD 49273, which is 8686 days after 1970-01-01 (MJD 40587). 8686 *
// 86400 + 12 * 3600 + 45 * 60 = 750516300.
constexpr u64 kSpecExampleSeconds = 750516300;

// The clock moves in whole seconds of the monotonic count, so a read right after a setting may
// already be one second later.
void expectJustAfter(u64 actual, u64 expected) {
    EXPECT_GE(actual, expected);
    EXPECT_LE(actual, expected + 1);
}

TEST(HostClock, TimeTableSetsUtcAndTheOffsetMakesLocalTime) {
    const struct {
        i16 offsetMinutes;
        i64 shiftSeconds;
    } cases[] = {{60, 3600}, {-90, -5400}, {0, 0}, {780, 46800}};
    // Each offset replaces the one before instead of adding to it: after 60 and -90, the 0 case
    // has to read plain UTC again.
    for (const auto &c : cases) {
        ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
        ASSERT_EQ(dt_set_local_time_offset(c.offsetMinutes, 1), 0);
        // The sum is unsigned, so a negative shift wraps modulo 2^64 and still comes out right:
        // 750516300 - 5400 = 750510900.
        expectJustAfter(dt_get_local_time(), static_cast<u64>(kSpecExampleSeconds + c.shiftSeconds));
        expectJustAfter(dt_get_current_time(), kSpecExampleSeconds);
    }
}

TEST(HostClock, TimeTableBaseIsTheBroadcastDate) {
    ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
    dt_DateTime_t base{};
    dt_TimestampToDateTime(dt_get_current_time(), &base);
    EXPECT_EQ(base.year, 1993);
    EXPECT_EQ(base.month, 10);
    EXPECT_EQ(base.day, 13);
    EXPECT_EQ(base.hour, 12);
    // The second is left out on purpose, since the clock may have ticked from 0 to 1 by now.
    EXPECT_EQ(base.minute, 45);
}

TEST(HostClock, WallClockStartReadsLocalTimeUntilATimeTableArrives) {
    // 1551441600 is 12:00:00 on that day, so the hour is the 12; the 5 before it is the weekday, a
    // Friday.
    const KS_WallTime_t start{2019, 3, 1, 5, 12, 0, 0};
    ASSERT_EQ(dt_set_local_time(&start), 0);
    expectJustAfter(dt_get_local_time(), 1551441600);
    // Both start at -1 so that the zeros checked below must have been written by the call. If the
    // first test ran in the same process, its offset of 780 was still set, and only
    // dt_set_local_time can have dropped it.
    i32 flag = -1;
    i16 offset = -1;
    EXPECT_EQ(dt_get_local_time_offset(&offset, &flag), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(flag, 0) << "no offset has been received yet";
}

TEST(HostClock, OffsetSurvivesLaterTimeTables) {
    ASSERT_EQ(dt_set_local_time_offset(-90, 1), 0);
    // The order matters: the offset comes first, and the time table after it must replace the UTC
    // base without resetting the offset.
    ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
    i16 offset = 0;
    i32 flag = 0;
    // The return value is the offset in minutes, not a status, so -90 is no error here. Both
    // output pointers may be null.
    EXPECT_EQ(dt_get_local_time_offset(&offset, &flag), -90);
    EXPECT_EQ(offset, -90);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(dt_get_local_time_offset(nullptr, nullptr), -90);
    expectJustAfter(dt_get_local_time(), kSpecExampleSeconds - 5400);
}

TEST(HostClock, AChangeOfOffsetLastsUntilTheNextOffset) {
    ASSERT_EQ(dt_set_local_time_offset(60, 1), 0);
    EXPECT_EQ(dt_get_local_time_change(nullptr, nullptr, nullptr), 0);
    // 1711846800 is 2024-03-31 01:00:00 UTC, when the offset goes from 60 to 120 minutes.
    ASSERT_EQ(dt_set_local_time_change(1711846800, 60, 120), 0);
    u64 change = 0;
    i16 before = 0, after = 0;
    EXPECT_EQ(dt_get_local_time_change(&change, &before, &after), 1);
    EXPECT_EQ(change, 1711846800u);
    EXPECT_EQ(before, 60);
    EXPECT_EQ(after, 120);
    EXPECT_EQ(dt_get_local_time_offset(nullptr, nullptr), 60) << "the current offset stays";
    // The same offset as before is set again, so it is the call itself, not a new value, that
    // drops the pending change.
    ASSERT_EQ(dt_set_local_time_offset(60, 1), 0);
    EXPECT_EQ(dt_get_local_time_change(&change, &before, &after), 0) << "a TOT without a change forgets the old one";
}

TEST(HostClock, RunsOnInWholeSecondsBetweenSettings) {
    ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
    // 2.1 seconds cross two or three whole-second marks: from 0.50 to 2.60 the clock moves by 2,
    // from 0.95 to 3.05 by 3. An oversleep of up to 0.9 seconds stays within the bounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const u64 now = dt_get_current_time();
    EXPECT_GE(now, kSpecExampleSeconds + 2);
    EXPECT_LE(now, kSpecExampleSeconds + 3);
}

TEST(HostClock, MissingArgumentsChangeNothing) {
    ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
    EXPECT_EQ(dt_set_utc_time(nullptr), -1);
    EXPECT_EQ(dt_set_local_time(nullptr), -1);
    dt_TimestampToDateTime(0, nullptr);
    expectJustAfter(dt_get_current_time(), kSpecExampleSeconds);
}

// A time whose hour, minute or second is not a time of day (a BCD digit above 9, an hour past 23, a
// minute past 59, a second past the leap second) leaves the clock where it was; the last second of a
// day and a leap second are times.
TEST(HostClock, ATimeOfDayOutOfRangeLeavesTheClock) {
    // Three rows need a check of the digits, not just of the value: 0x1A would count as hour 20,
    // 0x0F as minute 15 and 0x3A as second 40, all within range. 23:59:60 gives the same count as
    // the following midnight, 750556800.
    const struct {
        u8 hour, minute, second;
        bool accepted;
        u64 seconds;
    } cases[] = {
        {0x24, 0x00, 0x00, false, 0},
        {0x25, 0x30, 0x00, false, 0},
        {0x99, 0x99, 0x99, false, 0},
        {0xFF, 0xFF, 0xFF, false, 0},
        {0x1A, 0x00, 0x00, false, 0},
        {0x12, 0x60, 0x00, false, 0},
        {0x12, 0x0F, 0x00, false, 0},
        {0x12, 0x00, 0x61, false, 0},
        {0x12, 0x00, 0x3A, false, 0},
        {0x23, 0x59, 0x59, true, 750556799},
        {0x23, 0x59, 0x60, true, 750556800},
        {0x00, 0x00, 0x00, true, 750470400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int{c.hour} << ":" << int{c.minute} << ":" << int{c.second});
        // Starts every case from the same known time, so a refused setting shows as that time
        // still running.
        ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
        const u8 time[5] = {kSpecExample[0], kSpecExample[1], c.hour, c.minute, c.second};
        EXPECT_EQ(dt_set_utc_time(time), c.accepted ? 0 : -1);
        expectJustAfter(dt_get_current_time(), c.accepted ? c.seconds : kSpecExampleSeconds);
    }
}

// Readers never see the base of one setting mixed with the elapsed count of another.
TEST(HostClock, ConcurrentSettersAndReadersSeeWholeSettings) {
    const u8 wrapBefore[5] = {0xFF, 0xFF, 0x23, 0x59, 0x00};  // 2038-04-22 23:59:00
    constexpr u64 kWrapBefore = 2155593540;
    // Gives the clock one of the two accepted times before a reader starts, so the first read
    // cannot count as a stray.
    ASSERT_EQ(dt_set_utc_time(kSpecExample), 0);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; i < 20000; ++i) {
            dt_set_utc_time(i % 2 ? wrapBefore : kSpecExample);
            dt_set_local_time_offset(static_cast<i16>(i % 2 ? 60 : 0), 1);
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> strays{0};
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const u64 now = dt_get_current_time();
                const bool near = (now >= kSpecExampleSeconds && now <= kSpecExampleSeconds + 5) ||
                                  (now >= kWrapBefore && now <= kWrapBefore + 5);
                if (!near) ++strays;
            }
        });
    }
    // The setter must be joined first: the readers loop until its last step sets stop.
    setter.join();
    for (auto &t : readers) t.join();
    EXPECT_EQ(strays.load(), 0);
}

}  // namespace
