// The CI resources' pieces that need no proxy task: the date_time body and what happens to an
// APDU that cannot be posted.

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <vector>

#include "ci_dt.h"
#include "ci_hc.h"
#include "ci_proxy.h"
#include "dt_clock.h"
#include "ks_task.h"

namespace {

using Bytes = std::vector<u8>;

struct TimeCase {
    const char *what;
    Bytes utc;  // set as the clock
    i16 offset;
    Bytes body;  // the date_time body expected
};

TEST(DateTimeBody, IsTheClocksUtcTimeAndOffset) {
    const TimeCase cases[] = {
        {"EN 300 468's example with +60", {0xC0, 0x79, 0x12, 0x45, 0x00}, 60, {0xC0, 0x79, 0x12, 0x45, 0x00, 0x00, 0x3C}},
        {"the last day of the 16-bit MJD", {0xFF, 0xFF, 0x23, 0x59, 0x59}, 0, {0xFF, 0xFF, 0x23, 0x59, 0x59, 0x00, 0x00}},
        {"the day after wraps to 0", {0x00, 0x00, 0x00, 0x00, 0x00}, -90, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xA6}},
        {"a leap day, 2024-02-29", {0xEB, 0xD1, 0x08, 0x30, 0x15}, 120, {0xEB, 0xD1, 0x08, 0x30, 0x15, 0x00, 0x78}},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // 0x0000 after 0xFFFF is the day after 2038-04-22; the clock keeps full dates.
        if (c.utc[0] == 0 && c.utc[1] == 0) {
            const u8 last[5] = {0xFF, 0xFF, 0x23, 0x59, 0x59};
            dt_set_utc_time(last);
            KS_Sleep(1100);
        } else {
            dt_set_utc_time(c.utc.data());
        }
        dt_set_local_time_offset(c.offset, 1);
        Bytes body(DT_TIME_BODY_SIZE);
        ASSERT_EQ(format_time_apdu(body.data()), 0);
        if (c.utc[0] == 0 && c.utc[1] == 0) body[4] = 0;  // a second or two ran on
        EXPECT_EQ(body, c.body);
    }
    EXPECT_EQ(format_time_apdu(nullptr), -1);
}

// Seconds since 1970 of a date_time body's UTC_time, and its offset in minutes.
struct BodyTime {
    long long utc;
    int offset;
};

BodyTime readBody(const Bytes &body) {
    const auto bcd = [](u8 b) { return (b >> 4) * 10 + (b & 0x0F); };
    const long long mjd = (body[0] << 8) | body[1];
    constexpr long long kMjdOf1970 = 40587;
    return {(mjd - kMjdOf1970) * 86400 + bcd(body[2]) * 3600 + bcd(body[3]) * 60 + bcd(body[4]),
            static_cast<i16>((body[5] << 8) | body[6])};
}

// At start the clock holds the wall clock's local time; a module asking then must still get UTC.
TEST(DateTimeBody, BeforeATimeTableIsTheHostsUtcAndOffset) {
    const char *zone = "ZEB-1";  // one hour east of Greenwich, no summer time
    setenv("TZ", zone, 1);
    tzset();
    KS_WallTime_t now{};
    KS_OsWallTimeGet(&now);
    dt_set_local_time(&now);
    dt_set_local_time_offset(0, 0);
    Bytes body(DT_TIME_BODY_SIZE);
    const long long before = time(nullptr);
    ASSERT_EQ(format_time_apdu(body.data()), 0);
    const long long after = time(nullptr);
    BodyTime got = readBody(body);
    EXPECT_GE(got.utc, before);
    EXPECT_LE(got.utc, after);
    EXPECT_EQ(got.offset, 60);

    // A TDT without a TOT: the broadcast's UTC with the host's offset.
    const u8 tdt[5] = {0xC0, 0x79, 0x12, 0x45, 0x00};
    dt_set_utc_time(tdt);
    ASSERT_EQ(format_time_apdu(body.data()), 0);
    got = readBody(body);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Bytes(tdt, tdt + 4));
    EXPECT_EQ(got.offset, 60);
    unsetenv("TZ");
    tzset();
}

// No proxy runs: the block is released (the leak check of the sanitizer build sees it).
TEST(SendToProxy, AFailedPostReleasesTheBlock) {
    const Bytes body(300, 0x55);
    EXPECT_EQ(send_app_apdu_to_proxy(1, 0x9F8441, body.data(), static_cast<u32>(body.size())), 0);
    EXPECT_EQ(send_app_apdu_to_proxy(1, 0x9F8010, nullptr, 0), 0);
}

// Without task "hc" the copy cannot be posted and is released; an APDU claiming more than the
// message holds is not copied at all.
TEST(HostControlApdu, IsCopiedOnlyWithinTheMessage) {
    const Bytes whole{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D, 0x66};
    HcAPDURecv(0, 1, whole.data(), static_cast<u32>(whole.size()));
    const Bytes cut(whole.begin(), whole.begin() + 6);
    HcAPDURecv(0, 1, cut.data(), static_cast<u32>(cut.size()));
    HcAPDURecv(0, 1, nullptr, 0);
}

}  // namespace
