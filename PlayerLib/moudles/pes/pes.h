#pragma once
// PES filter service: up to eight PIDs whose complete PES packets the teletext and subtitle engine
// receives. The packets arrive on "Demux_Task" and are copied to the task "pes", which hands them on
// one at a time.
//
// Locks: one per slot, taken one at a time and never held during a demultiplexer call, so a slot
// lock and the filter-table lock are never held together.

#include "filter.h"
#include "ks_task.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PES_MAX_FILTERS 8
#define PES_UNSET_PID 8191

typedef enum {
    PES_TYPE_SUBTITLE = 1,
    PES_TYPE_TELETEXT = 2,
} PesType_e;

typedef struct {
    KS_Sem_t lock;
    u8 inUse;
    u16 pid;
    u32 enPestype;  // PesType_e
    u32 filterHandle;
    Filter_NotifyCallback_t callback;
} PES_PesInfo_t;

// Creates the slot locks and the task "pes". Returns 0; 1 when it already ran.
int PES_Init(void);
// Opens the PES filter of the PID, or restarts it when the PID is open. Returns 0, also when all
// slots are in use (nothing is opened then).
int PES_StartPesFilter(u16 pid, PesType_e kind);
// Stops the PID's filter and frees its slot. Returns 0, also for a PID without slot.
int PES_ClosePesFilter(u16 pid);
// Stops the demultiplexer filter of a slot locked by the caller and keeps the slot. 0; -1 for NULL.
int PES_StopPesFilter(PES_PesInfo_t *slot);
// The demultiplexer callback of every slot: posts a copy of the packet to "pes".
int ReceivePesCallback(u32 handle, const u8 *data, u32 length);
// Posts a copy of a PES packet to "pes": 1 posted, 0 not queued, -1 no memory.
int PES_SendCmd(u32 handle, u32 kind, const void *data, u32 length);

#ifdef __cplusplus
}
#endif
