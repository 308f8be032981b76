// The table slots, their section filters and time-outs, the routing of sections to the psisi task
// and the EIT collection, the task itself, the current-state store and the PMT walk.

#include <algorithm>
#include <atomic>
#include <vector>

#include "ks_task.h"
#include "ks_trace.h"
#include "mw_timer.h"
#include "psisi_internal.h"
#include "psisi_notice.h"
#include "psisi_outbox.h"

namespace zeb::psisi {

namespace {

constexpr u32 kEpgTrace = PSISI_EPG_TRACE_MODULE;
constexpr u32 kNoHandle = FILTER_INVALID_HANDLE;

std::array<TableSlot, PSISI_TABLE_SLOTS> g_stTableInfo;

// Current state, guarded by g_stPsisiCurInfoSem (see psisi.h for the order).
std::mutex g_stPsisiCurInfoSem;
TunerBaseParam_t g_stBaseTunerParam{};
TunerT2Param_t g_stT2Param{};
u16 g_dwCurTsId = 0;
u16 g_dwOrgNetId = 0;
u16 g_dwCurServiceId = 0;
u8 g_bSgnlStrength = 0;
u8 g_bSgnlQuality = 0;
u8 g_bPsisiTaskStatus = PSISI_STATUS_IDLE;

// The PMT walk of the scan and the monitor, guarded by g_pmtWalkLock, which is taken alone.
std::mutex g_pmtWalkLock;
// 4-byte entries: program_number, PMT PID, big-endian. Those from dwLastPmtFilterNo on are still to
// be started, in order, except that one whose PID is being read waits for it.
std::vector<u8> pbPmtPidInfo;
u16 dwMaxPmtPidCnt = 0;
u16 dwLastPmtFilterNo = 0;

std::atomic<PSISI_DateTimeChangeCallback_t> g_datetimechangeCb{nullptr};

// Serialises PSISI_Init's first-call check; taken alone.
std::mutex g_initMutex;
bool g_started = false;
std::atomic<u32> g_taskId{0};

void resetSlot(TableSlot &slot) {
    slot.inUse = false;
    slot.timer = kNoTimer;
    slot.pid = PSISI_PID_UNSET;
    slot.handles.fill(kNoHandle);
    slot.callback = nullptr;
    slot.tableId = 0;
    // Nothing collected: the first section of the slot starts a new collection, so nothing of a
    // table left unfinished by an earlier slot (the PAT's program list) is taken into it.
    slot.version = kVersionDone;
    slot.lastSection = 0;
    slot.sectionFlags.fill(0);
}

// The first open slot that matches, locked; the slots are locked one after another.
template <typename Match>
std::optional<LockedSlot> lockFirst(Match match) {
    for (TableSlot &slot : g_stTableInfo) {
        std::unique_lock<std::mutex> guard(slot.lock);
        if (slot.inUse && match(slot)) return LockedSlot{slot, std::move(guard)};
    }
    return std::nullopt;
}

std::optional<LockedSlot> lockByTable(u16 pid, u16 tableId) {
    return lockFirst([&](const TableSlot &slot) { return slot.pid == pid && slot.tableId == tableId; });
}

// Opens the first free slot, with a timer when the table has a time-out.
std::optional<LockedSlot> PSISI_TableOpenAndLock(u16 pid, u16 tableId, Filter_NotifyCallback_t callback,
                                                 bool withTimer) {
    for (TableSlot &slot : g_stTableInfo) {
        std::unique_lock<std::mutex> guard(slot.lock);
        if (slot.inUse) continue;
        u8 timer = kNoTimer;
        if (withTimer) {
            const u32 id = TIMER_OpenAppTimer();
            if (id == TIMER_INVALID_ID) {
                diag_printf_error(kTrace, "PSISI_TableOpenAndLock() - faile to open timer .\r\n");
                return std::nullopt;
            }
            timer = static_cast<u8>(id);
        }
        resetSlot(slot);
        slot.inUse = true;
        slot.timer = timer;
        slot.pid = pid;
        slot.tableId = tableId;
        slot.callback = callback;
        return LockedSlot{slot, std::move(guard)};
    }
    diag_printf_error(kTrace, "PSISI_TableOpenAndLock() - error open\r\n");
    return std::nullopt;
}

// Stops the section filters of a locked slot. The demultiplexer is called without the slot lock.
void PSISI_StopTableFilter(LockedSlot &locked) {
    std::array<u32, PSISI_SLOT_FILTERS> handles = locked.slot.handles;
    locked.slot.handles.fill(kNoHandle);
    locked.guard.unlock();
    for (const u32 handle : handles) {
        if (handle != kNoHandle) Filter_StopSectionFilter(handle);
    }
    locked.guard.lock();
}

// How a section filter start for a locked slot ended.
enum class FilterStart { Added, Refused, SlotGone };

std::atomic<FilterRefusal> g_filterRefusal{nullptr};

// Starts one section filter for a locked slot and keeps its handle. The slot lock is released
// during the demultiplexer call; when the slot was closed (or reused) meanwhile, or all eight
// handle places are taken, the new filter is stopped again.
FilterStart addSectionFilter(LockedSlot &locked, const u8 *pairs, u8 pairCount, bool crcCheck) {
    TableSlot &slot = locked.slot;
    const u16 pid = slot.pid;
    const u16 tableId = slot.tableId;
    const Filter_SectionParam_t param{pid, pairCount, static_cast<u8>(crcCheck ? 1 : 0), pairs, slot.callback};
    const FilterRefusal refusal = g_filterRefusal.load();
    locked.guard.unlock();
    u32 handle = kNoHandle;
    if (!refusal || !refusal(pid, tableId)) Filter_StartSectionFilter(&param, &handle);
    locked.guard.lock();
    const bool same = slot.inUse && slot.pid == pid && slot.tableId == tableId;
    u32 *place = std::find(slot.handles.begin(), slot.handles.end(), kNoHandle);
    if (handle == kNoHandle) return same ? FilterStart::Refused : FilterStart::SlotGone;
    if (same && place != slot.handles.end()) {
        *place = handle;
        return FilterStart::Added;
    }
    diag_printf_error(kTrace, "PSISI_SetTableFilter()- no place for filter 0x%x. \r\n", handle);
    locked.guard.unlock();
    Filter_StopSectionFilter(handle);
    locked.guard.lock();
    return same ? FilterStart::Refused : FilterStart::SlotGone;
}

u64 timeoutOf(u16 tableId) {
    switch (tableId) {
    case kPatTable: case kNitActualTable: return 10000;
    case kSdtActualTable: case kEitPfActualTable: return 5000;
    case kPmtTable: case kBatTable: return 2000;
    default: return 0;
    }
}

// The TDT alone carries no CRC_32.
bool crcCheckOf(u16 tableId) { return tableId != kTdtTable; }

// The open slot of (pid, tableId), or a new one; `opened` tells which.
std::optional<LockedSlot> lockOrOpen(u16 pid, u16 tableId, Filter_NotifyCallback_t callback, bool withTimer,
                                     bool &opened) {
    opened = false;
    if (std::optional<LockedSlot> found = lockByTable(pid, tableId)) return found;
    opened = true;
    return PSISI_TableOpenAndLock(pid, tableId, callback, withTimer);
}

int startTableFilter(u16 pid, u16 tableId, const u8 *pairs, u8 pairCount, Filter_NotifyCallback_t callback,
                     bool crcCheck, u64 timeoutMs) {
    // A slot closed or reused by another caller while its filter was being started (the version
    // monitor letting go of the NIT as the scan takes it) is opened again.
    constexpr int kAttempts = 3;
    // A table whose filter could not be set times out at once, so no one waits for it in vain.
    constexpr u64 kAtOnceMs = 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool opened = false;
        std::optional<LockedSlot> locked = lockOrOpen(pid, tableId, callback, timeoutMs != 0, opened);
        if (!locked) return 0;
        if (!opened) PSISI_StopTableFilter(*locked);
        if (locked->slot.timer != kNoTimer) {
            TIMER_SetTimerParameter(locked->slot.timer, timeoutMs, ReceivePsisiTimeroutCallback, 0, locked->slot.timer);
        }
        if (!pairs || !pairCount) {
            diag_printf_error(kTrace, "PSISI_SetTableFilter()- invalid parameters. \r\n");
            locked->slot.restartTimer();
            return 0;
        }
        const FilterStart result = addSectionFilter(*locked, pairs, pairCount, crcCheck);
        if (result == FilterStart::SlotGone) continue;
        if (result == FilterStart::Refused && locked->slot.timer != kNoTimer) {
            diag_printf_error(kTrace, "PSISI_SetTableFilter()- filter of 0x%x, 0x%x refused, timed out. \r\n", pid, tableId);
            TIMER_SetTimerParameter(locked->slot.timer, kAtOnceMs, ReceivePsisiTimeroutCallback, 0, locked->slot.timer);
        }
        locked->slot.restartTimer();
        return 0;
    }
    diag_printf_error(kTrace, "PSISI_SetTableFilter()- slot of 0x%x, 0x%x closed while opening. \r\n", pid, tableId);
    return 0;
}

void closeSlot(LockedSlot &locked) {
    const u16 pid = locked.slot.pid;
    const u16 tableId = locked.slot.tableId;
    PSISI_StopTableFilter(locked);
    // Closed, or closed and reused, by another caller while the filters were stopped.
    if (!locked.slot.inUse || locked.slot.pid != pid || locked.slot.tableId != tableId) return;
    if (locked.slot.timer != kNoTimer) TIMER_CloseAppTimer(locked.slot.timer);
    resetSlot(locked.slot);
}

int closeTableFilter(u16 pid, u16 tableId) {
    diag_printf_call(kTrace, "PSISI_CloseTableFilter()- enter.\r\n");
    if (std::optional<LockedSlot> locked = lockByTable(pid, tableId)) closeSlot(*locked);
    diag_printf_call(kTrace, "PSISI_CloseTableFilter()- return.\r\n");
    return 0;
}

// Two-byte filter pairs: table_id, then the 16-bit table_id_extension at bytes 3 and 4 when given.
int startWithExtension(u16 pid, u8 tableId, u16 extension) {
    const u8 pairs[10] = {tableId, 0xFF, 0, 0, 0, 0, static_cast<u8>(extension >> 8), 0xFF, static_cast<u8>(extension), 0xFF};
    return PSISI_StartTableFilter(pid, tableId, pairs, extension ? 5 : 1);
}

// Slot PID and table_id of a delivering handle; false for a handle no slot holds.
bool tableOfHandle(u32 handle, u16 &pid, u16 &tableId) {
    std::optional<LockedSlot> locked = lockSlotByHandle(handle);
    if (!locked) return false;
    pid = locked->slot.pid;
    tableId = locked->slot.tableId;
    return true;
}

int psisiTypeOf(u16 pid, u16 tableId, u8 sectionTable) {
    if (pid == kPatPid && sectionTable == kPatTable) return PSISI_MSG_PAT;
    if (tableId == kPmtTable && sectionTable == kPmtTable) return PSISI_MSG_PMT;
    if (tableId == kSdtActualTable && sectionTable == kSdtActualTable) return PSISI_MSG_SDT;
    if (pid == kNitPid && sectionTable == kNitActualTable) return PSISI_MSG_NIT;
    if (tableId == kBatTable && sectionTable == kBatTable) return PSISI_MSG_BAT;
    if (pid == kTimePid && sectionTable == kTotTable) return PSISI_MSG_TOT;
    if (pid == kTimePid && sectionTable == kTdtTable) return PSISI_MSG_TDT;
    if (pid == kEitPid && sectionTable == kEitPfActualTable) return PSISI_MSG_EIT;
    return -1;
}

// The EIT collection's table types: 1 p/f actual, 2 p/f other, 3 schedule actual, 4 schedule other.
int epgTypeOf(u16 tableId) {
    if (tableId == 0x4E) return 1;
    if (tableId == 0x4F) return 2;
    if (tableId >= 0x50 && tableId <= 0x5F) return 3;
    if (tableId >= 0x60 && tableId <= 0x6F) return 4;
    return -1;
}

void dispatch(const KS_QueueMsg_t &msg) {
    const u8 *section = static_cast<const u8 *>(msg.payload);
    const HeldPosts held;  // sent once the parser has let go of its table
    switch (msg.cmd) {
    case PSISI_MSG_PAT: ProcessPatTable(msg.param, section, msg.length); break;
    case PSISI_MSG_SDT: ProcessSdtTable(msg.param, section, msg.length); break;
    case PSISI_MSG_PMT: ProcessPmtTable(msg.param, section, msg.length); break;
    case PSISI_MSG_NIT: ProcessNitTable(msg.param, section, msg.length); break;
    case PSISI_MSG_TDT: ProcessTdtTable(section, msg.length); break;
    case PSISI_MSG_TOT: ProcessTotTable(section, msg.length); break;
    case PSISI_MSG_EIT:
        diag_printf_call(kTrace, "ProcessEitTable()- enter.\r\n");
        diag_printf_call(kTrace, "ProcessEitTable()- return.\r\n");
        break;
    case PSISI_MSG_BAT:
        diag_printf_call(kTrace, "ProcessBatTable()- enter.\r\n");
        diag_printf_call(kTrace, "ProcessBatTable()- return.\r\n");
        break;
    default:
        diag_printf_error(kTrace, "PSISI_task()- recv msg type is %d.\r\n", static_cast<int>(msg.cmd));
        break;
    }
}

void PSISI_task(void *arg) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(arg)->taskId;
    diag_printf_notify(kTrace, "PSISI_task start\r\n");
    zeb::serveQueue(taskId, kTrace, "PSISI_task()- recv msg error\r\n", dispatch);
}

template <typename T>
int copyUnderLock(T *out, const T &from, const char *invalidText) {
    if (!out) {
        diag_printf_error(kTrace, "%s", invalidText);
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    *out = from;
    return 0;
}

template <typename T>
int storeUnderLock(T &to, const T *in, const char *invalidText) {
    if (!in) {
        diag_printf_error(kTrace, "%s", invalidText);
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    to = *in;
    return 0;
}

}  // namespace

TableSlot::TableSlot() { handles.fill(kNoHandle); }

void setFilterRefusal(FilterRefusal refusal) { g_filterRefusal = refusal; }

bool TableSlot::takeSection(u8 sectionVersion, bool currentNext, u8 sectionNumber, u8 lastSectionNumber,
                            bool &newVersion) {
    // A section of the next table, sent ahead, is not yet applicable: it neither counts nor
    // restarts the collection of the current one.
    newVersion = false;
    if (!currentNext) return false;
    newVersion = sectionVersion != version;
    if (newVersion) {
        version = sectionVersion;
        sectionFlags.fill(0);
    }
    lastSection = lastSectionNumber;
    const u8 bit = static_cast<u8>(1u << (sectionNumber % 8));
    if (sectionFlags[sectionNumber / 8] & bit) return false;
    sectionFlags[sectionNumber / 8] |= bit;
    return true;
}

bool TableSlot::complete() const {
    for (unsigned n = 0; n <= lastSection; ++n) {
        if (!(sectionFlags[n / 8] & (1u << (n % 8)))) return false;
    }
    return true;
}

void TableSlot::restartTimer() const {
    if (timer != kNoTimer) TIMER_StartAppTimer(timer);
}

std::optional<LockedSlot> lockSlotByHandle(u32 handle) {
    if (handle == kNoHandle) return std::nullopt;
    return lockFirst([&](const TableSlot &slot) {
        return std::find(slot.handles.begin(), slot.handles.end(), handle) != slot.handles.end();
    });
}

void notifyDateTimeChange() {
    if (PSISI_DateTimeChangeCallback_t callback = g_datetimechangeCb.load()) callback();
}

}  // namespace zeb::psisi

using namespace zeb::psisi;

extern "C" {

int PSISI_Init(void) {
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_started) {
        diag_printf_error(kTrace, "PSISI_Init() have run\r\n");
        return 1;
    }
    g_started = true;
    for (TableSlot &slot : g_stTableInfo) {
        std::lock_guard<std::mutex> slotGuard(slot.lock);
        resetSlot(slot);
    }
    {
        std::lock_guard<std::mutex> stateGuard(g_stPsisiCurInfoSem);
        g_stBaseTunerParam = TunerBaseParam_t{};
        g_stT2Param = TunerT2Param_t{};
    }
    g_taskId = KS_CreateModuleTask("psisi", PSISI_task, 0x40000, sizeof(KS_QueueMsg_t));
    return 0;
}

int PSISI_SendCmd(u32 handle, u32 type, const u8 *section, u32 length) {
    const int result = KS_SendCmd(g_taskId, type, handle, section, length, kTrace);
    if (result < 0) diag_printf_error(kTrace, "PSISI_SendCmd()- fail to KS_Malloc( memory. \r\n");
    return result;
}

int PSISI_FreeQueueBuf(void) {
    const u32 taskId = g_taskId;
    KS_QueueMsg_t msg{};
    while (!KS_IsQueueEmptyByTaskid(taskId) && KS_GetAndFreeCurQueueBufByTaskid(taskId, &msg) == KS_QUEUE_SENT) {
        diag_printf_error(kTrace, "PSISI_FreeQueueBuf() - free queue\r\n");
        KS_Free(msg.payload);
    }
    return 0;
}

void PSISI_RegisterDateTimeChangeCallback(PSISI_DateTimeChangeCallback_t callback) {
    PSISI_DateTimeChangeCallback_t none = nullptr;
    g_datetimechangeCb.compare_exchange_strong(none, callback);
}

int PSISI_SetPatTableFilter(u16 transportStreamId) { return startWithExtension(kPatPid, kPatTable, transportStreamId); }

int PSISI_SetPmtTableFilter(u16 pid, u16 programNumber) {
    const u8 pairs[10] = {kPmtTable, 0xFF, 0, 0, 0, 0, static_cast<u8>(programNumber >> 8), 0xFF, static_cast<u8>(programNumber), 0xFF};
    return PSISI_StartTableFilter(pid, kPmtTable, pairs, 5);
}

int PSISI_SetSdtTableFilter(u16 transportStreamId) {
    setSdtMissing(false);
    return startWithExtension(kSdtPid, kSdtActualTable, transportStreamId);
}

int PSISI_SetNitTableFilter(u16 networkId, u8 tableId) { return startWithExtension(kNitPid, tableId, networkId); }

int PSISI_SetTdtTableFilter(void) { return startWithExtension(kTimePid, kTdtTable, 0); }

int PSISI_SetTotTableFilter(void) { return startWithExtension(kTimePid, kTotTable, 0); }

u32 PSISI_GetTableTimeoutMs(u16 tableId) { return static_cast<u32>(timeoutOf(tableId)); }

int PSISI_StartTableFilter(u16 pid, u16 tableId, const u8 *pairs, u8 pairCount) {
    return startTableFilter(pid, tableId, pairs, pairCount, ReceivePsisiCallback, crcCheckOf(tableId), timeoutOf(tableId));
}

int PSISI_StartTableFilterEx(u16 pid, u16 tableId, const u8 *pairs, const u8 *counts, u8 filters, u8 single) {
    if (!pairs || !counts || !filters) {
        diag_printf_error(kTrace, "PSISI_SetTableFilter()- invalid parameters. \r\n");
        return 0;
    }
    if (single) return PSISI_StartTableFilter(pid, tableId, pairs, counts[0]);
    bool opened = false;
    std::optional<LockedSlot> locked = lockOrOpen(pid, tableId, ReceivePsisiCallback, false, opened);
    if (!locked) return 0;
    const u8 *next = pairs;
    for (u8 i = 0; i < filters; ++i) {
        if (counts[i] && addSectionFilter(*locked, next, counts[i], crcCheckOf(tableId)) == FilterStart::SlotGone) break;
        next += 2 * counts[i];
    }
    return 0;
}

int PSISI_CloseTableFilter(u16 pid, u16 tableId) { return closeTableFilter(pid, tableId); }

int PSISI_IsTableTimeoutPending(u16 pid, u16 tableId) {
    const bool pending = lockFirst([&](const TableSlot &slot) {
                             return slot.tableId == tableId && (pid == PSISI_ANY_PID || slot.pid == pid) &&
                                    slot.timer != kNoTimer && TIMER_IsAppTimerRunning(slot.timer);
                         }).has_value();
    return pending ? 1 : 0;
}

int PSISI_CloseAllTableFilter(void) {
    for (TableSlot &slot : g_stTableInfo) {
        LockedSlot locked{slot, std::unique_lock<std::mutex>(slot.lock)};
        if (slot.inUse) closeSlot(locked);
    }
    resetProgramList();
    return 0;
}

int EPG_SetEitTableFilter(u8 tableId, u8 mask) {
    const u8 pairs[2] = {tableId, mask};
    return EPG_StartTableFilter(kEitPid, tableId, pairs, 1);
}

int EPG_StartTableFilter(u16 pid, u16 tableId, const u8 *pairs, u8 pairCount) {
    return startTableFilter(pid, tableId, pairs, pairCount, ReceiveEpgCallback, true, 0);
}

int EPG_CloseTableFilter(u16 pid, u16 tableId) { return closeTableFilter(pid, tableId); }

int ReceivePsisiCallback(u32 handle, const u8 *section, u32 length) {
    if (handle == FILTER_INVALID_HANDLE || !section || !length) {
        diag_printf_error(kTrace, "ReceivePsisiCallback()- invalid parameters. \r\n");
        return -1;
    }
    u16 pid = 0;
    u16 tableId = 0;
    if (!tableOfHandle(handle, pid, tableId)) return 0;
    const int type = psisiTypeOf(pid, tableId, section[0]);
    if (type >= 0) PSISI_SendCmd(handle, static_cast<u32>(type), section, length);
    return 0;
}

int ReceiveEpgCallback(u32 handle, const u8 *section, u32 length) {
    if (handle == FILTER_INVALID_HANDLE || !section || !length) {
        diag_printf_error(kEpgTrace, "ReceiveEpgCallback()- invalid parameters. \r\n");
        return -1;
    }
    u16 pid = 0;
    u16 tableId = 0;
    if (!tableOfHandle(handle, pid, tableId) || pid != kEitPid) return 0;
    const int type = epgTypeOf(tableId);
    if (type < 0) return 0;
    post(Receiver::Epg, static_cast<u32>(type), handle, section, length);
    return 0;
}

void ReceivePsisiTimeroutCallback(u64 timerId) {
    u16 pid = 0xFFFF;
    u16 tableId = 0xFFFF;
    if (std::optional<LockedSlot> locked =
            lockFirst([&](const TableSlot &slot) { return slot.timer != kNoTimer && slot.timer == timerId; })) {
        pid = locked->slot.pid;
        tableId = locked->slot.tableId;
    }
    diag_printf_error(kTrace, "%s() - received timeout, 0x%x, 0x%x,line %d\n", "ReceivePsisiTimeroutCallback", pid, tableId,
                      726);
    if (pid == kSdtPid && tableId == kSdtActualTable && PSISI_GetPsisiTaskStatus() == PSISI_STATUS_SCANNING) {
        // No SDT names this multiplex's network: the last one's would go into its services' keys.
        PSISI_SetCurOrgNetId(0);
        setSdtMissing(true);
    }
    const std::vector<u8> notice = writeHeadNotice(pid, tableId);
    const u32 size = static_cast<u32>(notice.size());
    post(Receiver::Scan, PSISI_SEARCH_CMD_TIMEOUT, 0, notice.data(), size);
    if (tableId == kPatTable || tableId == kPmtTable) post(Receiver::Zapper, PSISI_ZAPPER_MSG_TIMEOUT, 0, notice.data(), size);
    // The version monitor goes on without any table that did not come, not only without a PMT.
    if (PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING) {
        post(Receiver::Monitor, PSISI_MONITOR_CMD_TIMEOUT, 0, notice.data(), size);
    }
}

int PSISI_SetCurTunerPara(const TunerBaseParam_t *param) {
    if (!param) {
        diag_printf_error(kTrace, "PSISI_SetCurTunerPara()- invalid parameters. \r\n");
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_stBaseTunerParam = *param;
    g_stBaseTunerParam.m_dwPlpWord = 0;
    return 0;
}

int PSISI_GetCurTunerPara(TunerBaseParam_t *param) {
    return copyUnderLock(param, g_stBaseTunerParam, "PSISI_GetCurTunerPara()- invalid parameters. \r\n");
}

int PSISI_SetCurT2Para(const TunerT2Param_t *param) {
    return storeUnderLock(g_stT2Param, param, "PSISI_SetCurT2Para()- invalid parameters. \r\n");
}

int PSISI_GetCurT2Para(TunerT2Param_t *param) {
    return copyUnderLock(param, g_stT2Param, "PSISI_GetCurT2Para()- invalid parameters. \r\n");
}

void PSISI_SetCurTsId(u16 transportStreamId) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_dwCurTsId = transportStreamId;
}

void PSISI_SetCurOrgNetId(u16 originalNetworkId) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_dwOrgNetId = originalNetworkId;
}

void PSISI_SetCurServiceId(u16 serviceId) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_dwCurServiceId = serviceId;
}

u16 PSISI_GetCurTsId(void) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    return g_dwCurTsId;
}

u16 PSISI_GetCurOrgNetId(void) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    return g_dwOrgNetId;
}

u16 PSISI_GetCurServiceId(void) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    return g_dwCurServiceId;
}

void PSISI_SetCurSignal(u8 strength, u8 quality) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_bSgnlStrength = strength;
    g_bSgnlQuality = quality;
}

int PSISI_GetCurSignal(u8 *strength, u8 *quality) {
    if (!strength || !quality) {
        diag_printf_error(kTrace, "PSISI_GetCurSignal()- invalid parameters. \r\n");
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    *strength = g_bSgnlStrength;
    *quality = g_bSgnlQuality;
    return 0;
}

void PSISI_SetPsisiTaskStatus(u8 status) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    g_bPsisiTaskStatus = status;
}

u8 PSISI_GetPsisiTaskStatus(void) {
    std::lock_guard<std::mutex> guard(g_stPsisiCurInfoSem);
    return g_bPsisiTaskStatus;
}

u8 PSISI_GetPsisiTaskStatusAndLock(void) {
    g_stPsisiCurInfoSem.lock();
    return g_bPsisiTaskStatus;
}

void PSISI_SetPsisiTaskStatusWithoutLock(u8 status) { g_bPsisiTaskStatus = status; }

void PSISI_PsisiTaskStatusUnlock(void) { g_stPsisiCurInfoSem.unlock(); }

int SavePmtPidInfoAndStartPmtFilter(const u8 *notice, u32 length) {
    if (!notice || length <= 3) {
        diag_printf_error(kTrace, "SavePmtPidInfo()- invalid parameters. \r\n");
        return -1;
    }
    // Nothing to walk without a program count or with a list that runs past the notice.
    const std::optional<std::vector<PatNoticeProgram>> programs = readPatNoticePrograms(notice, length);
    if (!programs) return 0;
    const u16 count = static_cast<u16>(programs->size());
    {
        std::lock_guard<std::mutex> guard(g_pmtWalkLock);
        pbPmtPidInfo.assign(notice + PSISI_PAT_NOTICE_HEAD, notice + PSISI_PAT_NOTICE_HEAD + 4u * count);
        dwMaxPmtPidCnt = count;
        dwLastPmtFilterNo = 0;
    }
    for (u16 i = 0; i < std::min<u16>(count, PSISI_MAX_WALK_FILTERS); ++i) StartNextPmtFilter();
    return 0;
}

// Several programs may send their PMTs on one PID, and a PID's PMT slot serves one program at a
// time: the next program on a PID being read waits until that slot closes, which starts the walk
// again.
void StartNextPmtFilter(void) {
    std::vector<u8> waiting;
    {
        std::lock_guard<std::mutex> guard(g_pmtWalkLock);
        if (dwLastPmtFilterNo >= dwMaxPmtPidCnt) return;
        waiting.assign(pbPmtPidInfo.begin() + 4 * dwLastPmtFilterNo, pbPmtPidInfo.end());
    }
    for (size_t at = 0; at + 4 <= waiting.size(); at += 4) {
        const u8 *entry = waiting.data() + at;
        const u16 programNumber = static_cast<u16>(entry[0] << 8 | entry[1]);
        const u16 pid = static_cast<u16>(entry[2] << 8 | entry[3]);
        if (lockByTable(pid, kPmtTable)) continue;
        {
            std::lock_guard<std::mutex> guard(g_pmtWalkLock);
            const auto next = pbPmtPidInfo.begin() + 4 * dwLastPmtFilterNo;
            // The walk was started anew meanwhile: its own start opened its filters.
            if (dwLastPmtFilterNo >= dwMaxPmtPidCnt || static_cast<size_t>(pbPmtPidInfo.end() - next) != waiting.size() ||
                !std::equal(waiting.begin(), waiting.end(), next)) {
                return;
            }
            const auto chosen = next + static_cast<std::ptrdiff_t>(at);
            std::rotate(next, chosen, chosen + 4);
            ++dwLastPmtFilterNo;
        }
        PSISI_SetPmtTableFilter(pid, programNumber);
        return;
    }
}

int IsFinishedPmtFilter(void) {
    {
        std::lock_guard<std::mutex> guard(g_pmtWalkLock);
        if (dwLastPmtFilterNo < dwMaxPmtPidCnt) return 0;
    }
    return PSISI_IsFinishPmtFilter();
}

int PSISI_IsFinishPmtFilter(void) {
    return lockFirst([](const TableSlot &slot) { return slot.tableId == kPmtTable; }) ? 0 : 1;
}

void ResetPmtInfo(void) {
    std::lock_guard<std::mutex> guard(g_pmtWalkLock);
    pbPmtPidInfo.clear();
    pbPmtPidInfo.shrink_to_fit();
    dwMaxPmtPidCnt = 0;
    dwLastPmtFilterNo = 0;
}

}  // extern "C"
