/*
 * Converts between second counts, calendar fields and raw EIT time bytes for C callers, leaving
 * the arithmetic and decoding to the dvbtime helpers. Pointers and field lengths are checked
 * before anything is decoded. The day window chains both calendar conversions on the host clock's
 * time.
 */
#include "epg_time.h"

#include "byte_reader.h"
#include "dt_clock.h"
#include "dvb_time.h"

namespace dvbtime = zeb::dvbtime;

namespace {
constexpr u64 kWindowSeconds = 7 * 86400;
}

extern "C" {

int EPG_TransTimestampToDateTime(u64 timestamp, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    // All six pointers are tested before the first write, so a failed call leaves the outputs
    // untouched.
    if (!year || !month || !day || !hour || !minute || !second) return -1;
    const dvbtime::CalendarTime t = dvbtime::calendarFromSeconds(timestamp);
    *year = static_cast<int>(t.year);
    *month = t.month;
    *day = t.day;
    *hour = t.hour;
    *minute = t.minute;
    *second = t.second;
    return 0;
}

u64 EPG_TransDateTimeToTimeStamp(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<u64>(dvbtime::secondsFromCalendar(year, month, day, hour, minute, second));
}

u64 EPG_GetCurrentTimeStamp(void) { return dt_get_local_time(); }

u64 EPG_GetTimeStamp(const u8 *startTime, int length) {
    if (!startTime || length != 5) return 0;
    zeb::ByteReader reader(startTime, 5);
    return dvbtime::readUtcTime(reader);
}

u32 EPG_GetBCDTimestamp(const u8 *duration, int length) {
    if (!duration || length != 3) return 0;
    zeb::ByteReader reader(duration, 3);
    return dvbtime::readBcdDuration(reader);
}

int EPG_GetLocalTimeOffset(i32 *seconds) {
    if (!seconds) return -1;
    i16 minutes = 0;
    // The clock counts in minutes: an offset of 120 becomes 7200 seconds.
    dt_get_local_time_offset(&minutes, nullptr);
    *seconds = i32{minutes} * 60;
    return 0;
}

void EPG_GetTodayWindow(u64 *midnight, u64 *horizon) {
    const dvbtime::CalendarTime today = dvbtime::calendarFromSeconds(dt_get_local_time());
    // Rebuilding the stamp from the date alone drops the time of day: 122400 (1970-01-02 10:00)
    // gives a start of 86400 and a horizon of 691200.
    const u64 start = static_cast<u64>(dvbtime::secondsFromCalendar(today.year, today.month, today.day, 0, 0, 0));
    if (midnight) *midnight = start;
    if (horizon) *horizon = start + kWindowSeconds;
}

}  // extern "C"
