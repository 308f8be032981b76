#pragma once
// The date-time resource (0x00240041): answers a module's date_time_enq with date_time, once or
// every response interval, from the host clock. Its handler runs on the application proxy's task,
// the periodic answers on task "dt".
//
// Lock: g_dtLock guards the session entries and is taken alone.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DT_MAX_SESSIONS 64
#define DT_TIME_BODY_SIZE 7

// Clears the sessions and starts task "dt" (once). Returns 0.
int dt_init(void);
int dt_on_message(const xmsg_t *msg);
// The date_time body: UTC_time (MJD, BCD hour, minute, second) and the local offset in minutes.
// 0, or -1 when the clock cannot be converted.
int format_time_apdu(u8 *out);

#ifdef __cplusplus
}
#endif
