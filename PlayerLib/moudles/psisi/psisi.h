#pragma once
// PSI/SI tables: 32 table slots, each a PID and table_id with up to eight section filters of the
// demultiplexer and a time-out timer; the task "psisi" that parses the PAT, PMT, SDT, NIT, TDT and
// TOT sections the filters deliver; the current tuning and ids for the other modules; and the walk
// over the PMTs of a PAT for the scan and the version monitor.
//
// Finished tables are reported with a PSISI_TableNotice to whichever client drives the module (the
// PSI/SI task status): the zapper, the scan or the version monitor.
//
// Locks (order): a table slot lock (one slot at a time, never held during a demultiplexer call) may
// be held while taking, one at a time, the current-state lock, the service-list lock, the program
// list lock, the timer lock or a queue. The current-state lock and the PMT-walk lock are otherwise
// taken alone.

#include "filter.h"
#include "ks_trace.h"
#include "ks_types.h"
#include "tuner.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSISI_TRACE_MODULE KS_TRACE_MOD_PSISI
#define PSISI_EPG_TRACE_MODULE KS_TRACE_MOD_EPG

#define PSISI_TABLE_SLOTS 32
#define PSISI_SLOT_FILTERS 8
#define PSISI_PID_UNSET 8191
#define PSISI_NO_PMT_PID 0x1FFF

// PIDs and table ids of the tables the zapper, the scan and the version monitor filter.
#define PSISI_PAT_PID 0x0000
#define PSISI_NIT_PID 0x0010
#define PSISI_SDT_PID 0x0011
#define PSISI_PAT_TABLE 0x00
#define PSISI_PMT_TABLE 0x02
#define PSISI_NIT_ACTUAL_TABLE 0x40
#define PSISI_NIT_OTHER_TABLE 0x41
#define PSISI_SDT_ACTUAL_TABLE 0x42

// Which client drives the module; the parsers act only for the states they serve.
typedef enum {
    PSISI_STATUS_IDLE = 0,
    PSISI_STATUS_ZAPPING = 1,
    PSISI_STATUS_SCANNING = 2,
    PSISI_STATUS_MONITORING = 3
} PsisiTaskStatus_e;

// Command word of the psisi task's messages; the parameter is the delivering filter handle.
typedef enum {
    PSISI_MSG_PAT = 0,
    PSISI_MSG_SDT = 1,
    PSISI_MSG_PMT = 2,
    PSISI_MSG_NIT = 3,
    PSISI_MSG_EIT = 4,
    PSISI_MSG_BAT = 5,
    PSISI_MSG_TDT = 6,
    PSISI_MSG_TOT = 7
} PsisiMsgType_e;

// PSISI_TableNotice is a byte record, big-endian, beginning with the table's PID and table_id:
//   PAT to scan/monitor: PID 0, table 0, version, u16 count, then count entries of u16 program_number
//                        and u16 PMT PID from byte 7, sent as the whole 8006-byte list; a PAT
//                        without programs: 00 00 00 00 version.
//   PAT to zapper:       the current service's PMT PID (0x1FFF when the PAT does not list it).
//   SDT: 00 11 00 42 tsid (scan) or 00 11 00 42 version (monitor).
//   NIT: 00 10 00 table_id (scan) or 00 10 00 table_id version (monitor).
//   PMT: PID 00 02 (scan), PID 00 02 version section (monitor), the section alone (zapper).
//   Time-out: PID and table_id.
#define PSISI_PAT_NOTICE_HEAD 7
#define PSISI_PAT_MAX_PROGRAMS 2000
#define PSISI_PAT_NOTICE_SIZE (PSISI_PAT_NOTICE_HEAD + 4 * PSISI_PAT_MAX_PROGRAMS)
#define PSISI_MAX_WALK_FILTERS 16

// Commands of the receivers of PSI/SI notices.
#define PSISI_SEARCH_CMD_TABLE 5
#define PSISI_SEARCH_CMD_TIMEOUT 6
#define PSISI_SEARCH_CMD_FREQUENCY 10
#define PSISI_MONITOR_CMD_TABLE 4
#define PSISI_MONITOR_CMD_TIMEOUT 5
#define PSISI_ZAPPER_MSG_TABLE 4
#define PSISI_ZAPPER_MSG_TIMEOUT 5

typedef void (*PSISI_DateTimeChangeCallback_t)(void);

// ---- start and messages ----

// First call: resets the slots and the current state and creates the task "psisi"; returns 0.
// Later calls trace "have run" and return 1.
int PSISI_Init(void);
// Posts a copy of the section to the psisi task: 1 posted, 0 queue failure, -1 no memory.
int PSISI_SendCmd(u32 handle, u32 type, const u8 *section, u32 length);
// Empties the psisi queue, freeing each section; returns 0.
int PSISI_FreeQueueBuf(void);
// Keeps the first callback given; it is called after every TOT.
void PSISI_RegisterDateTimeChangeCallback(PSISI_DateTimeChangeCallback_t callback);

// ---- table filters (pairs are (match value, mask) per section byte from byte 0); all return 0 ----

int PSISI_SetPatTableFilter(u16 transportStreamId);
int PSISI_SetPmtTableFilter(u16 pid, u16 programNumber);
int PSISI_SetSdtTableFilter(u16 transportStreamId);
int PSISI_SetNitTableFilter(u16 networkId, u8 tableId);
int PSISI_SetTdtTableFilter(void);
int PSISI_SetTotTableFilter(void);
// Opens the slot of (pid, tableId), or restarts it: its running filters are replaced by one filter
// of these pairs; the slot keeps its bookkeeping and timer. The time-out starts anew.
int PSISI_StartTableFilter(u16 pid, u16 tableId, const u8 *pairs, u8 pairCount);
// The time-out of a table in milliseconds (PAT, NIT 10000; SDT 5000; PMT 2000); 0 for a table without.
u32 PSISI_GetTableTimeoutMs(u16 tableId);
// single != 0: PSISI_StartTableFilter with the first count. Otherwise adds `filters` filters to the
// slot (opened without a time-out when new), filter i taking the next counts[i] pairs.
int PSISI_StartTableFilterEx(u16 pid, u16 tableId, const u8 *pairs, const u8 *counts, u8 filters, u8 single);
int PSISI_CloseTableFilter(u16 pid, u16 tableId);
// 1 while an open table of (pid, tableId) has its time-out still to come, else 0; PSISI_ANY_PID
// matches every PID.
#define PSISI_ANY_PID 0xFFFF
int PSISI_IsTableTimeoutPending(u16 pid, u16 tableId);
// Closes every open slot (the EIT slots too) and forgets the PAT program list.
int PSISI_CloseAllTableFilter(void);

// The EIT slots of the EPG: CRC always checked, never timed out.
int EPG_SetEitTableFilter(u8 tableId, u8 mask);
int EPG_StartTableFilter(u16 pid, u16 tableId, const u8 *pairs, u8 pairCount);
int EPG_CloseTableFilter(u16 pid, u16 tableId);

// ---- callbacks: sections (on "Demux_Task") and time-outs (on "apptimer") ----

int ReceivePsisiCallback(u32 handle, const u8 *section, u32 length);
int ReceiveEpgCallback(u32 handle, const u8 *section, u32 length);
void ReceivePsisiTimeroutCallback(u64 timerId);

// ---- current state: pointer forms return 0, or -1 for NULL ----

int PSISI_SetCurTunerPara(const TunerBaseParam_t *param);  // stored with its PLP word 0
int PSISI_GetCurTunerPara(TunerBaseParam_t *param);
int PSISI_SetCurT2Para(const TunerT2Param_t *param);
int PSISI_GetCurT2Para(TunerT2Param_t *param);
void PSISI_SetCurTsId(u16 transportStreamId);
void PSISI_SetCurOrgNetId(u16 originalNetworkId);
void PSISI_SetCurServiceId(u16 serviceId);
u16 PSISI_GetCurTsId(void);
u16 PSISI_GetCurOrgNetId(void);
u16 PSISI_GetCurServiceId(void);
void PSISI_SetCurSignal(u8 strength, u8 quality);
int PSISI_GetCurSignal(u8 *strength, u8 *quality);
void PSISI_SetPsisiTaskStatus(u8 status);
u8 PSISI_GetPsisiTaskStatus(void);
// A read-modify-write of the status: takes the current-state lock and returns the status; the
// caller then may set it without the lock and must release it, calling nothing else of the module
// in between (the parsers take a slot lock before the current-state lock).
u8 PSISI_GetPsisiTaskStatusAndLock(void);
void PSISI_SetPsisiTaskStatusWithoutLock(u8 status);
void PSISI_PsisiTaskStatusUnlock(void);

// ---- PMT walk for the scan and the monitor ----

// Takes a PAT notice: keeps its program entries and opens the PMTs of the first 16. -1 for NULL or
// a length of 3 or less; a notice not holding all its entries changes nothing; else 0.
int SavePmtPidInfoAndStartPmtFilter(const u8 *notice, u32 length);
// Opens the PMT filter of the next program when one remains.
void StartNextPmtFilter(void);
// 0 while programs remain unopened, then PSISI_IsFinishPmtFilter.
int IsFinishedPmtFilter(void);
// 1 when no open slot collects table_id 2.
int PSISI_IsFinishPmtFilter(void);
void ResetPmtInfo(void);

#ifdef __cplusplus
}
#endif
