#pragma once
// Date and time arithmetic shared by the host clock and the EPG: the DVB UTC_time and duration fields
// (16-bit Modified Julian Date and BCD digits) and the calendar conversions of seconds since 1970.
// Everything is computed in 64 bits, so dates after 2038 stay right.

#include <cstdint>

#include "byte_reader.h"

namespace zeb::dvbtime {

struct CalendarTime {
    int64_t year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// 1970-01-01 in Modified Julian Days.
constexpr int64_t kMjdOf1970 = 40587;
constexpr int64_t kSecondsPerDay = 86400;

// Two BCD digits as high digit × 10 + low digit; a digit above 9 is taken as it is.
inline int bcdValue(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Seconds since 1970 (UTC) of a 5-byte UTC_time: 16-bit MJD, then hour, minute, second in BCD.
// The MJD counts modulo 65536 from 1970-01-01, so the wrap after 2038-04-22 (MJD 65535) continues
// with 2038-04-23 instead of going back to 1858. Reads 5 bytes; 0 when fewer remain.
uint64_t readUtcTime(ByteReader &reader);

// Seconds of a 3-byte BCD duration (hours, minutes, seconds). Reads 3 bytes; 0 when fewer remain.
uint32_t readBcdDuration(ByteReader &reader);

// Proleptic Gregorian calendar date and time to seconds since 1970 (negative before 1970).
int64_t secondsFromCalendar(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);

// Seconds since 1970 to the proleptic Gregorian calendar.
CalendarTime calendarFromSeconds(uint64_t seconds);

}  // namespace zeb::dvbtime
