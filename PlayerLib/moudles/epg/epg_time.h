#pragma once
// EPG times: seconds since 1970 in local time (UTC from the broadcast plus the host clock's offset),
// 64-bit throughout, and the EIT's start time and duration fields. Free of state; any thread.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Splits a time stamp into the calendar; returns 0, -1 when an output is NULL.
int EPG_TransTimestampToDateTime(u64 timestamp, int *year, int *month, int *day, int *hour, int *minute, int *second);
// No time zone is applied.
u64 EPG_TransDateTimeToTimeStamp(int year, int month, int day, int hour, int minute, int second);
// The host clock's local time now.
u64 EPG_GetCurrentTimeStamp(void);
// Seconds since 1970 (UTC as broadcast) of the 5-byte EIT start_time; 0 for NULL or a length other
// than 5. The 16-bit MJD counts on after 2038-04-22 (MJD 65535 is followed by 2038-04-23).
u64 EPG_GetTimeStamp(const u8 *startTime, int length);
// Seconds of the 3-byte BCD EIT duration; 0 for NULL or a length other than 3.
u32 EPG_GetBCDTimestamp(const u8 *duration, int length);
// The host clock's local time offset in seconds; returns 0, -1 for NULL.
int EPG_GetLocalTimeOffset(i32 *seconds);

// The seven-day window of the schedule: today's local midnight and midnight + 604800 s, from the
// host clock. Used by the EIT collection, the housekeeping and the basic-info cache.
void EPG_GetTodayWindow(u64 *midnight, u64 *horizon);

#ifdef __cplusplus
}
#endif
