/*
 * Keeps the current time as a base calendar time plus the monotonic second count at which that
 * base was set, so nothing has to tick. A setter replaces the base, its count and its UTC mark
 * together; a reader copies them under the same mutex and adds the seconds elapsed since. The
 * local time offset is stored apart from the base and added only when local time is read. The
 * announced change of offset is only stored and handed out; reading the clock does not apply it.
 */
#include "dt_clock.h"

#include <mutex>

#include "byte_reader.h"
#include "dvb_time.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;

// Guards the nine fields below, which are always changed and read together. Taken alone.
std::mutex s_semDT;
// Until the first setting the clock reads 1970-01-01 plus the monotonic count, as the base count
// starts at 0.
dt_DateTime_t s_baseDateTime{1970, 1, 1, 0, 0, 0};
u64 s_baseSeconds = 0;  // whole seconds of the monotonic count at the last setting
bool s_baseIsUtc = false;
i16 s_localOffset = 0;  // minutes
i32 s_offsetFlag = 0;
bool s_changeKnown = false;
u64 s_timeOfChange = 0;  // UTC seconds since 1970
i16 s_offsetBefore = 0;  // minutes
i16 s_offsetAfter = 0;   // minutes

// The count is truncated both at setting and at reading: set at 1999 ms and read at 2000 ms, the
// clock has already moved on by 1 s.
u64 wholeSecondsNow() { return KS_GetMsecCount() / 1000; }

constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 60;  // a leap second

// Needed beside the range checks because bcdValue accepts digits above 9: 0x1A would give 20 and
// pass as an hour.
bool isBcd(u8 byte) { return (byte >> 4) <= 9 && (byte & 0x0F) <= 9; }

// The hour, minute and second of a UTC_time (BCD) name a time of day. A broken table's time would
// move the clock by up to days.
bool isTimeOfDay(const u8 *hms) {
    return isBcd(hms[0]) && isBcd(hms[1]) && isBcd(hms[2]) && zeb::dvbtime::bcdValue(hms[0]) <= kLastHour &&
           zeb::dvbtime::bcdValue(hms[1]) <= kLastMinute && zeb::dvbtime::bcdValue(hms[2]) <= kLastSecond;
}

void setBase(const dt_DateTime_t &base, bool isUtc) {
    // Taken before the lock, so time spent waiting for it counts as elapsed.
    const u64 now = wholeSecondsNow();
    std::lock_guard<std::mutex> guard(s_semDT);
    s_baseDateTime = base;
    s_baseSeconds = now;
    s_baseIsUtc = isUtc;
}

// Seconds since 1970 of the clock now; the offset only when asked.
u64 readClock(bool withOffset) {
    dt_DateTime_t base;
    u64 baseSeconds;
    i16 offset;
    u64 now;
    {
        std::lock_guard<std::mutex> guard(s_semDT);
        base = s_baseDateTime;
        baseSeconds = s_baseSeconds;
        offset = s_localOffset;
        // Read under the lock, after the base count: a setter's count is then never later than
        // this one, and the unsigned difference below cannot wrap.
        now = wholeSecondsNow();
    }
    // Base 12:00:00 set at count 100, read at count 130 with offset 60: 12:00:00 + 30 + 3600 gives
    // 13:00:30.
    const int64_t seconds = zeb::dvbtime::secondsFromCalendar(base.year, base.month, base.day, base.hour, base.minute,
                                                              base.second) +
                            static_cast<int64_t>(now - baseSeconds) + (withOffset ? int64_t{offset} * 60 : 0);
    return static_cast<u64>(seconds);
}

}  // namespace

extern "C" {

int dt_set_local_time(const KS_WallTime_t *now) {
    if (!now) return -1;
    setBase(dt_DateTime_t{now->year, now->month, now->day, now->hour, now->minute, now->second}, false);
    return 0;
}

int dt_set_utc_time(const u8 *utcTime) {
    if (!utcTime) return -1;
    // Bytes 2 to 4 are the time; the date in bytes 0 and 1 is not checked.
    if (!isTimeOfDay(utcTime + 2)) {
        diag_printf_error(kTraceModule, "dt_set_utc_time() - time %02X:%02X:%02X is no time of day\r\n", utcTime[2],
                          utcTime[3], utcTime[4]);
        return -1;
    }
    zeb::ByteReader reader(utcTime, 5);
    dt_DateTime_t base;
    dt_TimestampToDateTime(zeb::dvbtime::readUtcTime(reader), &base);
    setBase(base, true);
    return 0;
}

int dt_utc_time_known(void) {
    std::lock_guard<std::mutex> guard(s_semDT);
    return s_baseIsUtc ? 1 : 0;
}

int dt_set_local_time_offset(i16 offsetMinutes, i32 flag) {
    diag_printf_info(kTraceModule, "dt_set_local_time_offset() - entry,local_offset=%d\r\n", offsetMinutes);
    std::lock_guard<std::mutex> guard(s_semDT);
    s_localOffset = offsetMinutes;
    s_offsetFlag = flag;
    // A caller with both values must set the change after the offset, or it is lost here.
    s_changeKnown = false;
    return 0;
}

int dt_set_local_time_change(u64 timeOfChangeUtc, i16 offsetBeforeMinutes, i16 offsetAfterMinutes) {
    std::lock_guard<std::mutex> guard(s_semDT);
    s_changeKnown = true;
    s_timeOfChange = timeOfChangeUtc;
    s_offsetBefore = offsetBeforeMinutes;
    s_offsetAfter = offsetAfterMinutes;
    return 0;
}

int dt_get_local_time_change(u64 *timeOfChangeUtc, i16 *offsetBeforeMinutes, i16 *offsetAfterMinutes) {
    std::lock_guard<std::mutex> guard(s_semDT);
    // The caller's variables stay untouched in this case.
    if (!s_changeKnown) return 0;
    if (timeOfChangeUtc) *timeOfChangeUtc = s_timeOfChange;
    if (offsetBeforeMinutes) *offsetBeforeMinutes = s_offsetBefore;
    if (offsetAfterMinutes) *offsetAfterMinutes = s_offsetAfter;
    return 1;
}

int dt_get_local_time_offset(i16 *offsetMinutes, i32 *flag) {
    std::lock_guard<std::mutex> guard(s_semDT);
    if (offsetMinutes) *offsetMinutes = s_localOffset;
    if (flag) *flag = s_offsetFlag;
    // The result is the offset itself, possibly negative, and no status.
    return s_localOffset;
}

u64 dt_get_local_time(void) { return readClock(true); }

u64 dt_get_current_time(void) { return readClock(false); }

void dt_TimestampToDateTime(u64 seconds, dt_DateTime_t *out) {
    if (!out) return;
    const zeb::dvbtime::CalendarTime t = zeb::dvbtime::calendarFromSeconds(seconds);
    *out = dt_DateTime_t{static_cast<i32>(t.year), t.month, t.day, t.hour, t.minute, t.second};
}

}  // extern "C"
