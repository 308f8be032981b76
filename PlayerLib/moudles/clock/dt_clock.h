#pragma once
// The host clock: the middleware's one notion of the current date and time. Set from the wall clock
// at start, then from every TDT and TOT; between settings it runs on the monotonic millisecond count
// in whole seconds. Readers get local seconds since 1970 (UTC plus the TOT's offset).
//
// Every function may be called from any thread.

#include "ks_os.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    i32 year;  // four digits
    i32 month; // 1..12
    i32 day;   // 1..31
    i32 hour;
    i32 minute;
    i32 second;
} dt_DateTime_t;

// Base = the wall-clock date and time (the weekday is not used); returns 0, -1 for NULL.
int dt_set_local_time(const KS_WallTime_t *now);

// Base = the 5-byte DVB UTC_time of a TDT or TOT (16-bit MJD, hour, minute, second in BCD);
// returns 0, -1 for NULL or when hour, minute or second is not a time of day (the clock then stays as
// it was). Exactly 5 bytes are read.
int dt_set_utc_time(const u8 *utcTime);

// 1 once a TDT or TOT has set the clock (it holds UTC), 0 while it holds the wall clock's local time.
int dt_utc_time_known(void);

// Stores the local time offset in minutes and the flag (1 = an offset was received) and forgets any
// change of offset; returns 0.
int dt_set_local_time_offset(i16 offsetMinutes, i32 flag);

// The change of offset the TOT names with the offset, announced or passed: before timeOfChangeUtc
// (seconds since 1970) offsetBeforeMinutes holds, from then on offsetAfterMinutes; returns 0.
int dt_set_local_time_change(u64 timeOfChangeUtc, i16 offsetBeforeMinutes, i16 offsetAfterMinutes);

// 1 when a change is known, with its time and offsets copied into the non-NULL arguments; 0 otherwise.
int dt_get_local_time_change(u64 *timeOfChangeUtc, i16 *offsetBeforeMinutes, i16 *offsetAfterMinutes);

// Returns the offset; copies offset and flag into the non-NULL arguments.
int dt_get_local_time_offset(i16 *offsetMinutes, i32 *flag);

// Local seconds since 1970: base + whole seconds elapsed since the setting + offset.
u64 dt_get_local_time(void);

// The same without the offset (UTC once a time table has set the clock).
u64 dt_get_current_time(void);

// Seconds since 1970 to the calendar; nothing happens for NULL.
void dt_TimestampToDateTime(u64 seconds, dt_DateTime_t *out);

#ifdef __cplusplus
}

static_assert(sizeof(dt_DateTime_t) == 24, "dt_DateTime_t is six 32-bit fields");
static_assert(offsetof(dt_DateTime_t, hour) == 12 && offsetof(dt_DateTime_t, second) == 20, "dt_DateTime_t layout");
#endif
