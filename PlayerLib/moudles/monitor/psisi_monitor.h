#pragma once
// The PSI/SI version monitor, task "Monitorpsisi": while a service plays it watches the NIT, SDT,
// PAT and the service's PMT with section filters that pass only versions other than those seen. A
// new PMT version of the service goes to the play task at once; any other change rescans the
// multiplex's tables into the monitor service list, and when that differs from the service list
// the user interface is asked (event 23) whether to take it over; its answer (command 6) merges the
// list or drops it, reported by event 24.
//
// All state belongs to the task; other modules only post commands.

#include "channel.h"
#include "ks_trace.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MONITOR_PSISI_TRACE_MODULE KS_TRACE_MOD_PSISI_MONITOR

typedef enum {
    MONITOR_PSISI_DISABLED = 0,
    MONITOR_PSISI_ENABLED = 1,  // idle
    MONITOR_PSISI_STOPPED = 2,
    MONITOR_PSISI_RUNNING = 3,
} MonitorPsisiStatus_e;

typedef enum {
    MONITORPsisiEnable = 0,
    MONITORPsisiDisable = 1,
    MONITORPsisiStart = 2,                // MonitorService_t
    MONITORPsisiStop = 3,
    MONITORPsisiReceive = 4,              // section notice of the PSI/SI module
    MONITORPsisiReceiveTimeout = 5,       // time-out notice: PID, table_id
    MONITORPsisiUpdateConfirm = 6,        // 1 byte: non-zero takes the monitor list over
    MONITORPsisiSaveListName = 7,
} MonitorPsisiCmd_e;

// The start record, built by the zapper.
typedef struct {
    u16 pmtPid;
    u8 pmtVersion;  // the PMT's version_number, 0xFF when the sender has none
    u8 plpId;       // DVB-T2 (0 when the tuner type is not 3)
    u8 profile;
    u8 reserved[3];
    dvb_service_t service;
} MonitorService_t;

#define MONITOR_PSISI_NO_VERSION 0xFF

// When disabled: enabled and all versions not seen. First call creates the task and returns 0;
// later calls trace "have run" and return 1.
int MONITOR_Psisi_Init(void);
// -1 when the task does not run; otherwise 1 posted, 0 not queued, -1 no memory.
int MONITOR_PsisiSendCmd(u32 cmd, const void *data, u32 length);
u8 MONITOR_PsisiGetUpdateFlag(void);
void MONITOR_PsisiSetUpdateFlag(u8 flag);
void MONITOR_PsisiTask(void *entry);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(MonitorService_t) == 32 && offsetof(MonitorService_t, service) == 8,
              "MonitorService_t is 32 bytes");
#endif
