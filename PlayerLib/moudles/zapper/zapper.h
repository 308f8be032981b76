#pragma once
// The "zapper" task switches the receiver to a service of the original service list: it tunes the
// stick only when the service lies on another transport stream or DVB-T2 PLP, reads the PAT for
// the service's PMT PID and then the PMT, raises event 10 and rewrites "configfile.txt". It
// recovers from tuner faults, lost lock answers and a PAT or PMT filter left without its time-out,
// and reports the local time every 30 seconds (event 26) once a service was switched to.
//
// All zapper state lives on its task; every other thread only posts commands.

#include "ks_trace.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAPPER_TRACE_MODULE KS_TRACE_MOD_PLAY

// The command word of the zapper's messages.
typedef enum {
    ZAPPER_CMD_SWITCH_AND_DECODE = 0,  // dvb_service_t
    ZAPPER_CMD_LOCK_RSP = 1,           // the stick's lock answer, from the tuner task
    ZAPPER_CMD_TUNER_STATUS = 2,       // the stick's lock-status answer (tuner_status_t)
    ZAPPER_CMD_TUNER_RESET_RSP = 3,    // the stick's reset answer
    ZAPPER_CMD_FILTER_DATA = 4,        // PAT notice (PMT PID, 2 bytes big-endian) or a PMT section
    ZAPPER_CMD_FILTER_TIMEOUT = 5,     // PID and table id, 2 bytes each, big-endian
    ZAPPER_CMD_CHANNEL_INSTALL = 6,    // the scan starts: forget the services
    ZAPPER_CMD_SWITCH = 7,             // dvb_service_t, switch without decoding
    ZAPPER_CMD_DECODE = 8,
    ZAPPER_CMD_RESET = 9,
    ZAPPER_CMD_FORCE_SWITCH = 10,      // switch to the target again
} ZapperCmd_e;

// The zapper's states.
typedef enum {
    ZAPPER_STATUS_IDLE = 0,
    ZAPPER_STATUS_TUNING = 1,
    ZAPPER_STATUS_WAIT_PAT = 2,
    ZAPPER_STATUS_WAIT_PMT = 3,
} ZapperStatus_e;

// First call: creates the task and the local-time timer (30 s, cyclic, started by the first switch);
// 0, or 1 when no timer was free (the task runs without the local-time report). Later calls trace
// "have run" and return 1.
int ZAPPER_Init(void);
// Command entry: 1 posted, 0 not posted (copy freed), -1 out of memory.
int ZAPPER_SendMsg(u32 cmd, const void *data, u32 length);
// As ZAPPER_SendMsg for the tuner task's answers: a full queue drops the answer (2) instead of
// holding the tuner.
int ZAPPER_PostAnswer(u32 cmd, const void *data, u32 length);
void Zapper_task(void *entry);
// Timer callback: raises event 26 with the local time (u64 seconds since 1970).
void ReceiveGetLocalTimeCallback(u64 user);

#ifdef __cplusplus
}
#endif
