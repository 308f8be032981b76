/*
 * Carries PES packets from the demultiplexer to the teletext and subtitle engine, using a fixed
 * table of slots that ties each filter handle to a PID and a kind. ReceivePesCallback finds the
 * slot by handle, reads its kind and posts the packet to the task, which passes it to
 * ST_PesPacketSend. Starts and closes run one after the other under g_openCloseLock and let go of
 * the slot's lock while they call the demultiplexer. PES_Init must come first, since it creates
 * the slot locks and the task.
 */
#include "pes.h"

#include <atomic>
#include <mutex>

#include "ks_trace.h"
#include "st_api.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TUNER;
constexpr u32 kTraceFilterStart = KS_TRACE_MOD_SEARCH;

PES_PesInfo_t g_stPesInfo[PES_MAX_FILTERS];
std::atomic<u32> s_PesTaskid{0};
// Serialises starts and closes: a slot's lock is let go around each demultiplexer call, and a
// start or close of the same PID in that gap left a filter running with no slot to close it.
// Taken before any slot lock; the packet path never takes it.
std::mutex g_openCloseLock;

void resetSlot(PES_PesInfo_t &slot) {
    slot.inUse = 0;
    slot.pid = PES_UNSET_PID;
    slot.filterHandle = FILTER_INVALID_HANDLE;
    slot.callback = nullptr;
}

bool lockSlot(PES_PesInfo_t &slot) { return KS_OsSemWait(&slot.lock, KS_WAIT_FOREVER) == 1; }
void unlockSlot(PES_PesInfo_t &slot) { KS_OsSemRelease(&slot.lock); }

// Walks the slots in order, locking one at a time; returns the first that matches, still locked.
template <typename Match>
PES_PesInfo_t *findAndLock(Match &&match) {
    // A slot whose wait fails is passed over. Whoever receives a slot must unlock it; with a null
    // result no lock is held.
    for (PES_PesInfo_t &slot : g_stPesInfo) {
        if (!lockSlot(slot)) continue;
        if (match(slot)) return &slot;
        unlockSlot(slot);
    }
    return nullptr;
}

PES_PesInfo_t *PES_PesInfoGetAndLockById(u16 pid) {
    diag_printf_info(kTraceModule, "PES_PesInfoGetAndLockById() - table pid is %d.\r\n", pid);
    return findAndLock([pid](const PES_PesInfo_t &s) { return s.inUse && s.pid == pid; });
}

PES_PesInfo_t *PES_PesInfoGetAndLockByHandle(u32 handle) {
    PES_PesInfo_t *slot = findAndLock([handle](const PES_PesInfo_t &s) { return s.inUse && s.filterHandle == handle; });
    if (!slot) diag_printf_error(kTraceModule, "PES_PesInfoGetAndLockByHandle() - error get table info\r\n");
    return slot;
}

PES_PesInfo_t *PES_PesInfoOpenAndLock() {
    PES_PesInfo_t *slot = findAndLock([](const PES_PesInfo_t &s) { return !s.inUse; });
    if (!slot) {
        diag_printf_error(kTraceModule, "PES_PesInfoOpenAndLock() - error open\r\n");
        return nullptr;
    }
    // The slot was found free under the lock that is still held here, so two callers cannot take
    // the same one.
    resetSlot(*slot);
    slot->inUse = 1;
    return slot;
}

void PES_PesInfoSetFilterHandle(PES_PesInfo_t &slot, u32 handle) {
    if (slot.filterHandle != handle) {
        diag_printf_info(kTraceFilterStart, "PES_PesInfoSetFilterHandle()- set handle 0x%x, table 0x%x. \r\n", handle,
                         slot.pid);
    }
    slot.filterHandle = handle;
}

void PES_task(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    diag_printf_notify(kTraceModule, "PES_task start\r\n");
    zeb::serveQueue(entry->taskId, kTraceModule, "PES_task()- recv msg error\r\n", [](const KS_QueueMsg_t &msg) {
        const auto *pes = static_cast<const u8 *>(msg.payload);
        // Byte 3 of a PES packet, after the three-byte start code prefix, is the stream_id. It is
        // read for the trace only, and 0 stands for a missing or shorter payload.
        const u32 streamId = pes && msg.length > 3 ? pes[3] : 0;
        switch (msg.cmd) {
            case PES_TYPE_TELETEXT:
                diag_printf_info(kTraceModule, "PES_task receive teletext pes, stream_id=0x%x\r\n", streamId);
                ST_PesPacketSend(pes, msg.length);
                break;
            case PES_TYPE_SUBTITLE:
                diag_printf_info(kTraceModule, "PES_task receive subtitle pes, stream_id=0x%x\r\n", streamId);
                ST_PesPacketSend(pes, msg.length);
                break;
            default:
                diag_printf_error(kTraceModule, "PES_task()- recv msg type is %d.\r\n", static_cast<int>(msg.cmd));
                break;
        }
    });
}

}  // namespace

extern "C" {

int PES_Init(void) {
    static std::once_flag once;
    bool first = false;
    // Concurrent callers wait here until the first has finished, so a return of 1 also means that
    // the set-up has run to its end.
    std::call_once(once, [&] {
        for (PES_PesInfo_t &slot : g_stPesInfo) {
            KS_OsSemCreate(&slot.lock, "pesInfo", 1);
            resetSlot(slot);
        }
        s_PesTaskid = KS_CreateModuleTask("pes", PES_task, 0x10000, sizeof(KS_QueueMsg_t));
        first = true;
    });
    if (first) return 0;
    diag_printf_error(kTraceModule, "PES_Init() have run\r\n");
    return 1;
}

int PES_StartPesFilter(u16 pid, PesType_e kind) {
    std::lock_guard<std::mutex> serial(g_openCloseLock);
    PES_PesInfo_t *slot = PES_PesInfoGetAndLockById(pid);
    if (slot) {
        // An open PID keeps its slot: the old filter is stopped here and a new one started below
        // from the slot's stored values.
        PES_StopPesFilter(slot);
    } else {
        slot = PES_PesInfoOpenAndLock();
        if (!slot) return 0;
        slot->pid = pid;
        slot->enPestype = kind;
        slot->callback = ReceivePesCallback;
    }
    // Copied while the lock is held, because the slot is unlocked before the demultiplexer is
    // called.
    Filter_PesParam_t param{};
    param.pid = slot->pid;
    param.callback = slot->callback;
    unlockSlot(*slot);

    u32 handle = FILTER_INVALID_HANDLE;
    Filter_StartPesFilter(&param, &handle);

    if (lockSlot(*slot)) {
        // The slot was unlocked during the call, but g_openCloseLock kept it from being closed or
        // reused. Until the handle is stored here, packets of the new filter match no slot and are
        // dropped.
        PES_PesInfoSetFilterHandle(*slot, handle);
        unlockSlot(*slot);
    }
    return 0;
}

int PES_StopPesFilter(PES_PesInfo_t *slot) {
    if (!slot) {
        diag_printf_error(kTraceModule, "PES_StopPesFilter()- invalid parameters. \r\n");
        return -1;
    }
    if (slot->filterHandle == FILTER_INVALID_HANDLE) return 0;
    const u32 handle = slot->filterHandle;
    // Cleared before the lock is let go, so packets still arriving with the old handle no longer
    // find the slot. The lock is taken again before the return, as the callers go on using the
    // slot.
    slot->filterHandle = FILTER_INVALID_HANDLE;
    unlockSlot(*slot);
    Filter_StopPesFilter(handle);
    lockSlot(*slot);
    return 0;
}

int PES_ClosePesFilter(u16 pid) {
    std::lock_guard<std::mutex> serial(g_openCloseLock);
    PES_PesInfo_t *slot = PES_PesInfoGetAndLockById(pid);
    if (!slot) return 0;
    PES_StopPesFilter(slot);
    resetSlot(*slot);
    unlockSlot(*slot);
    return 0;
}

int ReceivePesCallback(u32 handle, const u8 *data, u32 length) {
    if (handle == FILTER_INVALID_HANDLE || !data || length == 0) {
        diag_printf_error(kTraceModule, "ReceivePesCallback()- invalid parameters. \r\n");
        return -1;
    }
    PES_PesInfo_t *slot = PES_PesInfoGetAndLockByHandle(handle);
    if (!slot) return 0;
    // The kind is copied out so that the slot is free again before the packet is queued.
    const u32 kind = slot->enPestype;
    unlockSlot(*slot);
    if (kind == PES_TYPE_SUBTITLE || kind == PES_TYPE_TELETEXT) PES_SendCmd(handle, kind, data, length);
    return 0;
}

int PES_SendCmd(u32 handle, u32 kind, const void *data, u32 length) {
    // The kind travels as the message's command, which is what PES_task switches on.
    const int result = KS_SendCmd(s_PesTaskid.load(), kind, handle, data, length, kTraceModule);
    if (result == -1) diag_printf_error(kTraceModule, "PES_SendCmd()- fail to KS_Malloc( memory. \r\n");
    return result;
}

}  // extern "C"
