// The "Search" task: automatic and manual scans, their progress reports, and the channel-list
// directory where the list is saved and from where it is loaded.

#include "search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "channel.h"
#include "epg.h"
#include "ks_deadline.h"
#include "ks_lock.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "play.h"
#include "psisi.h"
#include "psisi_monitor.h"
#include "search_plan.h"
#include "psisi_notice.h"
#include "signal_monitor.h"
#include "tuner.h"
#include "zapper.h"

namespace zeb::search {
namespace {

constexpr u32 kCmdTrace = SEARCH_CMD_TRACE_MODULE;
// A lost lock answer must not leave the scan waiting forever: after this long, on the clock and on
// the application timer's ticks, it counts as failed.
constexpr u64 kLockAnswerTimeoutMs = 6000;
// Once overdue on the clock, how often the timer's ticks are looked at again.
constexpr u64 kLockWaitRecheckMs = 100;
constexpr u8 kNoPlp = 0xFF;
constexpr u8 kMaxPercent = 100;
constexpr u8 kStepCeiling = 97;
constexpr u8 kManualPatStep = 20;
constexpr u8 kManualPatCeiling = 80;


enum State : u8 {
    kIdle = 0,
    kAutoLocking = 1,
    kManualLocking = 2,
    kAutoLocked = 3,
    kManualT2Locked = 4,
    kManualRunning = 5,
    kWaitPat = 6,
    kWaitSdt = 7,
    kWaitNit = 9,
    kReadPmts = 10,
};

std::mutex g_initLock;  // taken alone
std::atomic<u32> s_SearchTaskid{0};
bool s_bIsSearchTaskRun = false;  // under g_initLock

// The channel-list directory, guarded by g_directorySem (taken alone; the list file is read and
// written while it is held).
KS_Sem_t g_directorySem = 0;
std::string g_directory;
bool g_directorySet = false;

struct DirectoryLock : SemLock {
    DirectoryLock() : SemLock(&g_directorySem) {}
};

// The services of one finished step, from the original list.
struct StepRecords {
    u32 tvCount = 0;
    u32 radioCount = 0;
    std::vector<service_info_t> tv;
    std::vector<service_info_t> radio;
};


TunerT2Param_t sideRecord(u8 plpId, u8 profile) { return TunerT2Param_t{plpId, profile, 0}; }

// The PLP id and profile carried in a tuning's PLP word (its bytes 10 and 11).
TunerT2Param_t sideRecordOfWord(u32 plpWord) {
    return sideRecord(static_cast<u8>(plpWord >> 16), static_cast<u8>(plpWord >> 24));
}

// Copies text up to its first NUL or length; "" when it could not be copied.
std::string directoryText(const void *data, u32 length) {
    const char *text = static_cast<const char *>(data);
    return std::string(text, strnlen(text, length));
}

void saveListUnderLock() {
    DirectoryLock lock;
    if (!g_directorySet) return;
    CHANNEL_SaveAllServiceInfoToFile(g_directory.c_str(), static_cast<u16>(std::min<size_t>(g_directory.size(), 0xFFFF)));
}

void reloadListUnderLock() {
    DirectoryLock lock;
    if (!g_directorySet) return;
    CHANNEL_GetAllServiceInfoFromFile(g_directory.c_str(), static_cast<u16>(std::min<size_t>(g_directory.size(), 0xFFFF)));
}

// SetChannelListDirectory
void SetChannelListDirectory(const std::string &text) {
    DirectoryLock lock;
    try {
        g_directory = text;
        g_directorySet = true;
    } catch (const std::bad_alloc &) {
        g_directory.clear();
        g_directorySet = false;
    }
}

StepRecords stepRecords(const TunerBaseParam_t &tuning) {
    StepRecords r;
    r.tvCount = CHANNEL_GetTVServiceCountByTunerParam(&tuning, SERVICE_LIST_ORIGINAL);
    r.radioCount = CHANNEL_GetAudioServiceCountByTunerParam(&tuning, SERVICE_LIST_ORIGINAL);
    try {
        r.tv.resize(r.tvCount);
        r.radio.resize(r.radioCount);
    } catch (const std::bad_alloc &) {
        // The report goes out without names; the counts stay.
        r.tv.clear();
        r.radio.clear();
        return r;
    }
    if (!r.tv.empty()) {
        CHANNEL_GetTVServiceInfoByTunerParam(r.tv.data(), static_cast<u32>(r.tv.size()), &tuning, SERVICE_LIST_ORIGINAL);
    }
    if (!r.radio.empty()) {
        CHANNEL_GetAudioServiceInfoByTunerParam(r.radio.data(), static_cast<u32>(r.radio.size()), &tuning,
                                                SERVICE_LIST_ORIGINAL);
    }
    return r;
}

// Counts without names (the records of a frequency whose names are not reported).
StepRecords countsOnly(const StepRecords &r) {
    StepRecords out;
    out.tvCount = r.tvCount;
    out.radioCount = r.radioCount;
    return out;
}

u16 clampCount(u32 count) { return static_cast<u16>(std::min<u32>(count, 0xFFFF)); }

void copyNames(const std::vector<service_info_t> &records, char (*names)[SEARCH_NAME_SIZE]) {
    const size_t n = std::min<size_t>(records.size(), SEARCH_MAX_NAMES);
    for (size_t i = 0; i < n; ++i) std::memcpy(names[i], records[i].m_pbServiceName, SEARCH_NAME_SIZE);
}

void sendEnd() { EVENT_SendEvent(EVENT_SEARCH_END, nullptr, 0); }

class Scan {
public:
    void handle(const KS_QueueMsg_t &msg);
    // Milliseconds the task may wait for its next message.
    u32 receiveTimeout() const { return std::min(lockWait_.remainingMs(), tableWait_.remainingMs()); }
    void onReceiveTimeout();

private:
    // How a frequency of the automatic scan ended: it decides the percent step.
    enum class Ending { LockFailure, Normal, Abnormal };

    // ---- reports and steps ----
    void ProcessSearchResult(const StepRecords &records, u8 percent, u32 frequency);
    void ProcessSearchLastResult(const StepRecords &records);
    // The lock-failure path and the normal end each alternate 2 and 3 on their own; the abnormal
    // end adds 2.
    void percentStep(Ending ending) {
        if (rate_ > kStepCeiling) return;
        if (ending == Ending::Abnormal) {
            rate_ = static_cast<u8>(rate_ + 2);
            return;
        }
        u8 &bit = ending == Ending::Normal ? normalEndBit_ : lockFailureBit_;
        rate_ = static_cast<u8>(rate_ + 2 + bit);
        bit ^= 1;
    }
    // A next frequency or PLP that cannot be tuned ends the scan; an automatic scan keeps what it
    // found so far.
    void endScanEarly(bool automatic, const char *trace);
    void ResetToInitStatus();
    void psiPhaseStart();
    // Posts a lock request and starts waiting for its answer.
    void tune(const TunerBaseParam_t &tuning) {
        Tuner_SendCmd(TUNER_CMD_LOCK, &tuning, sizeof tuning);
        armLockWait();
    }
    void armLockWait() {
        lockWait_.arm(kLockAnswerTimeoutMs);
        lockWaitTick_ = TIMER_GetTickCount() + kLockAnswerTimeoutMs / TIMER_TICK_MS;
    }
    // The wait also counts the timer's ticks: on a starved machine they fall behind the clock as the
    // stick's answer does, so a late answer is not taken for a lost one.
    bool lockWaitOver() {
        if (!lockWait_.expired()) return false;
        const u64 tick = TIMER_GetTickCount();
        if (tick >= lockWaitTick_) return true;
        lockWait_.arm(std::min<u64>((lockWaitTick_ - tick) * TIMER_TICK_MS, kLockWaitRecheckMs));
        return false;
    }
    bool sentNextPlp(const TunerBaseParam_t &tuning) {
        if (plan_.SendNextT2TuneParam(tuning) != 0) return false;
        armLockWait();
        return true;
    }
    void nextFrequency(const TunerBaseParam_t &finished, Ending ending);
    void markPlp(const TunerBaseParam_t &tuning, u8 status);
    bool isT2(const TunerBaseParam_t &t) const { return t.m_bTunerType == TUNER_TYPE_DVBT2; }

    // ---- commands ----
    void ProcessManualLockCmd(const u8 *data, u32 length);
    void ProcessManualStartCmd();
    void ProcessAutoLockCmd();
    void ProcessLockRspCmd(const u8 *data, u32 length);
    void lockFailed(const TunerBaseParam_t &current);
    void locked(TunerBaseParam_t current, const u8 *data, u32 length);
    void lockedT2(TunerBaseParam_t current, const u8 *data, u32 length);
    void lockedPlain(TunerBaseParam_t current);
    void ProcessLockTunerStatusCmd(const u8 *data, u32 length);
    void relock();
    void abortTables();
    void ProcessReceivePSICmd(const u8 *data, u32 length);
    void ProcessReceivePSITimeoutCmd(const u8 *data, u32 length);
    bool nextTable(u16 pid, u16 tableId, u16 patTsid);
    void tablesFailed(u16 pid, u16 tableId);
    void ProcessAutoTuneResult();
    void ProcessManualTuneResult();
    void ProcessAutoTuneAbnormalResult();
    void ProcessManualTuneAbnormalResult();
    void abnormalEnd();
    void ProcessResetCmd();
    void ProcessManualCancelCmd();
    void ProcessExitCmd();
    void ProcessUpdateTuneParamCmd(const u8 *data, u32 length);
    void ProcessAutoCancelCmd();
    void ProcessContinueCmd();
    void ProcessSaveChannelListCmd(const u8 *data, u32 length);
    void ProcessLoadChannelListCmd(const u8 *data, u32 length);
    // A table that never comes, not even as a time-out notice, must not hold the scan: a stage whose
    // table has no PSI/SI time-out to come waits no longer than that table's time-out, so a frequency
    // waits no longer than its lock time-out and its tables' time-outs (on the timer's ticks).
    void followTableWait(u8 stateBefore, u32 cmd);
    bool stageOverdue() const;
    void dispatch(const KS_QueueMsg_t &msg);
    void tableWaitExpired();

    void enter(const char *handler, const KS_QueueMsg_t &msg) const {
        diag_printf_call(kTraceModule, "%s()- enter  pbMsg = %p, dwMsgLen = %d\r\n", handler, msg.payload,
                         static_cast<int>(msg.length));
        diag_printf_call(kTraceModule, "%s()- current task status is %d.\r\n", handler, state_);
    }

    u8 state_ = kIdle;          // g_bSearchStatus
    u8 preState_ = kIdle;       // g_bPreSearchStatus
    u8 manualLocked_ = 0;       // g_bIsManualLocked
    u8 rate_ = 0;               // g_bSearchRate
    u8 preRate_ = 0;            // g_bPreSearchRate
    bool unlockLatch_ = false;
    u8 lockFailureBit_ = 0;
    u8 normalEndBit_ = 0;
    Deadline lockWait_;         // a lock answer is awaited
    u64 lockWaitTick_ = 0;      // and the timer tick its wait ends at
    Deadline tableWait_;        // the table of the current stage is awaited
    u64 stageSinceTick_ = 0;    // the timer tick the stage (or the PMT walk's step) began at
    TuningPlan plan_;
};

// ---- reports ----

void Scan::ProcessSearchResult(const StepRecords &records, u8 percent, u32 frequency) {
    auto info = std::make_unique<SearchProgressInfo_t>();
    std::memset(info.get(), 0, sizeof *info);
    info->m_bPercent = percent;
    info->m_dwFrqn = frequency;
    info->m_wTvCount = clampCount(records.tvCount);
    info->m_wRadioCount = clampCount(records.radioCount);
    copyNames(records.tv, info->m_pbTvNames);
    copyNames(records.radio, info->m_pbRadioNames);
    EVENT_SendEvent(EVENT_SEARCH_PROGRESS, info.get(), sizeof *info);
}

void Scan::ProcessSearchLastResult(const StepRecords &records) {
    saveListUnderLock();
    rate_ = kMaxPercent;
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    ProcessSearchResult(records, kMaxPercent, 0);
}

void Scan::endScanEarly(bool automatic, const char *trace) {
    diag_printf_error(kTraceModule, "%s", trace);
    if (automatic) saveListUnderLock();
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    lockWait_.clear();
    sendEnd();
}

void Scan::ResetToInitStatus() {
    PSISI_CloseAllTableFilter();
    plan_.FreeTunerParameterList();
    ResetPmtInfo();
    rate_ = 0;
    manualLocked_ = 0;
}

void Scan::psiPhaseStart() {
    state_ = kWaitNit;
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    PSISI_SetNitTableFilter(0, PSISI_NIT_ACTUAL_TABLE);
}

void Scan::markPlp(const TunerBaseParam_t &tuning, u8 status) {
    TunerT2Param_t side{};
    PSISI_GetCurT2Para(&side);
    plan_.UpdateT2ParamToList(tuning, side, status);
}

// The end of a frequency of the automatic scan once its PLPs are done: the final report after the
// last table frequency, else the next frequency with a progress report.
void Scan::nextFrequency(const TunerBaseParam_t &finished, Ending ending) {
    state_ = kAutoLocking;
    const StepRecords records = stepRecords(finished);
    if (IsFinishTuner()) {
        ProcessSearchLastResult(records);
        if (ending != Ending::LockFailure && records.tvCount == 0 && records.radioCount == 0) {
            MONITOR_Stop(MONITOR_KIND_SIGNAL);
        }
        return;
    }
    if (SendNextTunerParam() != 0) {
        endScanEarly(true, "ProcessAutoTuneResult()- failed to send next tuner parameter. \r\n");
        return;
    }
    armLockWait();
    percentStep(ending);
    ProcessSearchResult(records, rate_, finished.m_dwFrqn);
}

// ---- automatic scan ----

void Scan::ProcessAutoLockCmd() {
    MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0);
    MONITOR_Stop(MONITOR_KIND_BOTH);
    PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
    EPG_SendDBManageCmd(EPG_MANAGE_WIPE, nullptr, 0);
    ResetToInitStatus();
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    state_ = kAutoLocking;
    preState_ = kAutoLocking;
    TunerT2Param_t side{};
    const DefaultTuneTable &table = DefaultTuneParams();
    const auto first = std::find_if(table.begin(), table.end(), [](const TunerBaseParam_t &t) { return t.m_dwFrqn != 0; });
    if (first == table.end()) {
        diag_printf_error(kTraceModule, "ProcessAutoLockCmd()- failed to get tuner parameters. \r\n");
        return;
    }
    const TunerBaseParam_t entry = *first;
    if (isT2(entry)) side = sideRecordOfWord(entry.m_dwPlpWord);
    PSISI_SetCurT2Para(&side);
    PSISI_SetCurTunerPara(&entry);
    tune(entry);
    rate_ = 0;
    StepRecords none;
    ProcessSearchResult(none, 0, entry.m_dwFrqn);
    ZAPPER_SendMsg(ZAPPER_CMD_CHANNEL_INSTALL, nullptr, 0);
}

// ---- lock answers ----

void Scan::ProcessLockRspCmd(const u8 *data, u32 length) {
    lockWait_.clear();
    if (!data || length < kLockAnswerResultSize) {
        diag_printf_error(kTraceModule, "ProcessLockRspCmd()- invalid parameters. \r\n");
        return;
    }
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessLockRspCmd()- failed to get current tuner parameters.\r\n")) return;
    ByteReader in(data, length);
    if (in.u32() != 0) {
        lockFailed(current);
    } else {
        locked(current, data, length);
    }
}

void Scan::lockFailed(const TunerBaseParam_t &current) {
    TunerParamNode failed;
    failed.tuning = current;
    switch (state_) {
    case kAutoLocking:
    case kAutoLocked:
        if (isT2(current)) {
            markPlp(current, kPlpFailed);
            if (!plan_.IsFinishT2Tune(current) && state_ == kAutoLocked) {
                if (!sentNextPlp(current)) endScanEarly(true, "ProcessLockRspCmd()- failed to send next tuner parameter. \r\n");
                return;
            }
        } else {
            plan_.UpdateTunerParamToList(failed);
        }
        nextFrequency(current, Ending::LockFailure);
        break;
    case kManualLocking:
        preState_ = kManualLocking;
        manualLocked_ = 0;
        state_ = kIdle;
        MONITOR_Start(MONITOR_KIND_SIGNAL);
        break;
    case kManualT2Locked:
    case kManualRunning:
        if (!isT2(current)) {
            plan_.UpdateTunerParamToList(failed);
            sendEnd();
            PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
            state_ = kIdle;
            MONITOR_Start(MONITOR_KIND_SIGNAL);
            break;
        }
        markPlp(current, kPlpFailed);
        if (!plan_.IsFinishT2Tune(current)) {
            if (!sentNextPlp(current)) endScanEarly(false, "ProcessLockRspCmd()- failed to send next tuner parameter. \r\n");
        } else if (state_ == kManualRunning) {
            // IsT2TuneFailed: the frequency counts only when one of its PLPs was read.
            const StepRecords records = plan_.AnyPlpRead(current) ? countsOnly(stepRecords(current)) : StepRecords{};
            ProcessSearchLastResult(records);
        }
        break;
    default:
        break;
    }
}

void Scan::locked(TunerBaseParam_t current, const u8 *data, u32 length) {
    manualLocked_ = 1;
    if (length >= kLockAnswerT2Head) {
        lockedT2(current, data, length);
    } else if (length == kLockAnswerResultSize) {
        lockedPlain(current);
    }
}

void Scan::lockedT2(TunerBaseParam_t current, const u8 *data, u32 length) {
    const bool manual = state_ == kManualLocking || (state_ == kIdle && preState_ == kManualLocking);
    if (state_ != kAutoLocking && !manual) return;
    if (manual) {
        if (current.m_bTunerType != TUNER_TYPE_DVBT2 && current.m_bTunerType != TUNER_TYPE_TERRESTRIAL) return;
        state_ = kManualLocking;
    }
    current.m_bTunerType = TUNER_TYPE_DVBT2;
    PSISI_SetCurTunerPara(&current);
    TunerParamNode record;
    if (!GetTunerPara(data, length, record)) return;
    if (record.tuning.m_dwFrqn != current.m_dwFrqn || record.tuning.m_bBandwidth != current.m_bBandwidth) {
        diag_printf_error(kTraceModule, "ProcessLockRspCmd()- invalid T2 parameter. \r\n");
        // The answer of an earlier request: the tuner, locked by it, drops the one still awaited.
        armLockWait();
        return;
    }
    record.tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    record.lockFlag = 1;
    if (plan_.UpdateTunerParamToList(record) != 0) return;
    const TunerT2Param_t none = sideRecord(kNoPlp, kNoPlp);
    PSISI_SetCurT2Para(&none);
    state_ = state_ == kAutoLocking ? kAutoLocked : kManualT2Locked;
    if (!sentNextPlp(current)) endScanEarly(state_ == kAutoLocked, "ProcessLockRspCmd()- failed to send next tuner parameter. \r\n");
}

void Scan::lockedPlain(TunerBaseParam_t current) {
    if (state_ == kIdle) {
        if (preState_ != kManualLocking) return;
        state_ = kManualLocking;
    }
    if (state_ == kAutoLocking) {
        // A frequency that answers without DVB-T2 information is scanned as a plain terrestrial one.
        if (isT2(current)) {
            current.m_bTunerType = TUNER_TYPE_TERRESTRIAL;
            PSISI_SetCurTunerPara(&current);
        }
        state_ = kAutoLocked;
    }
    if (state_ == kManualLocking && isT2(current)) {
        current.m_bTunerType = TUNER_TYPE_TERRESTRIAL;
        PSISI_SetCurTunerPara(&current);
    }
    TunerParamNode record;
    record.tuning = current;
    record.lockFlag = 1;
    switch (state_) {
    case kAutoLocked:
        if (plan_.UpdateTunerParamToList(record) != 0) return;
        MONITOR_Start(MONITOR_KIND_SIGNAL);
        preState_ = kAutoLocked;
        psiPhaseStart();
        break;
    case kManualLocking:
    case kManualT2Locked:
    case kManualRunning:
        if (plan_.UpdateTunerParamToList(record) != 0) return;
        MONITOR_Start(MONITOR_KIND_SIGNAL);
        if (state_ == kManualRunning) {
            preState_ = kManualRunning;
            psiPhaseStart();
        }
        break;
    default:
        break;
    }
}

// ---- status reports ----

void Scan::ProcessLockTunerStatusCmd(const u8 *data, u32 length) {
    const std::optional<tuner_status_t> status = zeb::readTunerStatus(data, length);
    if (!status) return;
    if (status->lockState != 0) {
        unlockLatch_ = false;
        manualLocked_ = 1;
        relock();
    } else if (!unlockLatch_) {
        unlockLatch_ = true;
        if (manualLocked_ == 1) relock();
        else abortTables();
    } else {
        manualLocked_ = 0;
        abortTables();
    }
}

void Scan::relock() {
    if (state_ != kIdle || preState_ != kManualLocking) return;
    TunerBaseParam_t current{};
    if (PSISI_GetCurTunerPara(&current) != 0) return;
    if (isT2(current)) {
        TunerT2Param_t side{};
        PSISI_GetCurT2Para(&side);
        if (side.m_bPlpId == kNoPlp || side.m_bProfileType == kNoPlp) current.m_dwPlpWord = (current.m_dwPlpWord & 0xFFFF) | 0xFFFF0000u;
    }
    tune(current);
    state_ = kManualLocking;
}

void Scan::abortTables() {
    switch (state_) {
    case kWaitPat: PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE); break;
    case kWaitSdt: PSISI_CloseTableFilter(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE); break;
    case kWaitNit: PSISI_CloseTableFilter(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE); break;
    case kReadPmts: break;
    default: return;
    }
    state_ = preState_;
    abnormalEnd();
}

// ---- tables ----

void Scan::ProcessReceivePSICmd(const u8 *data, u32 length) {
    const std::optional<zeb::psisi::NoticeHead> head = zeb::psisi::readNoticeHead(data, length);
    if (!head) {
        diag_printf_error(kTraceModule, "ProcessReceivePSICmd()- invalid parameters. \r\n");
        return;
    }
    diag_printf_bytes_speclev(kTraceModule, KS_TRACE_ERROR, data, std::min<u32>(length, 10), "ProcessReceivePSICmd()- ");
    const u16 pid = head->pid;
    const u16 tableId = head->tableId;
    // The NIT actual names the services whose EIT the guide collects.
    const bool nitActual = state_ == kWaitNit && tableId == PSISI_NIT_ACTUAL_TABLE;
    if (nextTable(pid, tableId, zeb::psisi::readScanSdtTsid(data, length).value_or(0))) {
        if (nitActual) EPG_StartAllEitTableFilter();
        return;
    }
    if (state_ == kWaitPat && tableId == PSISI_PAT_TABLE) {
        if (!zeb::psisi::patNoticeHasPrograms(length)) {
            tablesFailed(pid, tableId);  // a PAT without programs
            return;
        }
        PSISI_CloseTableFilter(pid, PSISI_PAT_TABLE);
        state_ = kReadPmts;
        SavePmtPidInfoAndStartPmtFilter(data, length);
        if (preState_ == kManualRunning && rate_ < kManualPatCeiling) {
            rate_ = static_cast<u8>(rate_ + kManualPatStep);
            ProcessSearchResult(StepRecords{}, rate_, 0);
        }
    } else if (state_ == kReadPmts && tableId == PSISI_PMT_TABLE) {
        PSISI_CloseTableFilter(pid, PSISI_PMT_TABLE);
        if (!IsFinishedPmtFilter()) {
            StartNextPmtFilter();
            return;
        }
        TunerBaseParam_t current{};
        if (PSISI_GetCurTunerPara(&current) == 0 && isT2(current)) markPlp(current, kPlpRead);
        state_ = preState_;
        if (state_ == kAutoLocked) ProcessAutoTuneResult();
        else if (state_ == kManualRunning) ProcessManualTuneResult();
    }
}

void Scan::ProcessReceivePSITimeoutCmd(const u8 *data, u32 length) {
    const std::optional<zeb::psisi::NoticeHead> head = zeb::psisi::readNoticeHead(data, length);
    if (!head) {
        diag_printf_error(kTraceModule, "ProcessReceivePSITimeoutCmd()- invalid parameters. \r\n");
        return;
    }
    const u16 pid = head->pid;
    const u16 tableId = head->tableId;
    if (nextTable(pid, tableId, 0)) return;
    if ((state_ == kWaitPat && tableId == PSISI_PAT_TABLE) ||
               (state_ == kReadPmts && tableId == PSISI_PMT_TABLE)) {
        tablesFailed(pid, tableId);
    }
}

// The NIT, SDT and PAT steps in their order, whether their table came or timed out: the table is
// closed and the next one opened (the PAT of the SDT's transport stream, 0 for any). False for a
// table that is not the one waited for.
bool Scan::nextTable(u16 pid, u16 tableId, u16 patTsid) {
    if (state_ == kWaitNit && tableId == PSISI_NIT_ACTUAL_TABLE) {
        PSISI_CloseTableFilter(pid, tableId);
        state_ = kWaitSdt;
        PSISI_SetSdtTableFilter(0);
    } else if (state_ == kWaitNit && tableId == PSISI_NIT_OTHER_TABLE) {
        PSISI_CloseTableFilter(pid, tableId);
        PSISI_SetNitTableFilter(0, PSISI_NIT_ACTUAL_TABLE);
    } else if (state_ == kWaitSdt && tableId == PSISI_SDT_ACTUAL_TABLE) {
        PSISI_CloseTableFilter(pid, tableId);
        state_ = kWaitPat;
        PSISI_SetPatTableFilter(patTsid);
    } else {
        return false;
    }
    return true;
}

// A PAT or PMT that did not come: the next PMT while the walk goes on, else the abnormal end.
void Scan::tablesFailed(u16 pid, u16 tableId) {
    PSISI_CloseTableFilter(pid, tableId);
    if (tableId == PSISI_PMT_TABLE && !IsFinishedPmtFilter()) {
        StartNextPmtFilter();
        return;
    }
    state_ = preState_;
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessReceivePSITimeoutCmd()- failed to get current tuner parameters.\r\n")) return;
    abnormalEnd();
}

void Scan::abnormalEnd() {
    if (state_ == kAutoLocked) ProcessAutoTuneAbnormalResult();
    else if (state_ == kManualRunning) ProcessManualTuneAbnormalResult();
}

void Scan::ProcessAutoTuneResult() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessAutoTuneResult()- failed to get current tuner parameters.\r\n")) return;
    if (isT2(current) && !plan_.IsFinishT2Tune(current)) {
        if (!sentNextPlp(current)) endScanEarly(true, "ProcessAutoTuneResult()- failed to send next tuner parameter. \r\n");
        return;
    }
    nextFrequency(current, Ending::Normal);
}

void Scan::ProcessManualTuneResult() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessManualTuneResult()- failed to get current tuner parameters.\r\n")) return;
    if (isT2(current) && !plan_.IsFinishT2Tune(current)) {
        if (!sentNextPlp(current)) endScanEarly(false, "ProcessManualTuneResult()- failed to send next tuner parameter. \r\n");
        return;
    }
    ProcessSearchLastResult(countsOnly(stepRecords(current)));
}

void Scan::ProcessAutoTuneAbnormalResult() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessAutoTuneAbnormalResult()- failed to get current tuner parameters.\r\n")) return;
    if (isT2(current)) {
        markPlp(current, kPlpFailed);
        if (!plan_.IsFinishT2Tune(current)) {
            if (!sentNextPlp(current)) {
                endScanEarly(true, "ProcessAutoTuneAbnormalResult()- failed to send next tuner parameter. \r\n");
            }
            return;
        }
    }
    nextFrequency(current, Ending::Abnormal);
}

void Scan::ProcessManualTuneAbnormalResult() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessManualTuneAbnormalResult()- failed to get current tuner parameters.\r\n")) return;
    if (!isT2(current)) {
        CHANNEL_SetOrgServiceInvalidByTunerParam(&current);
        ProcessSearchLastResult(StepRecords{});
        return;
    }
    markPlp(current, kPlpFailed);
    TunerT2Param_t side{};
    PSISI_GetCurT2Para(&side);
    CHANNEL_FreeOriginalServiceInfoListByTunerAndT2Param(&current, side.m_bPlpId, side.m_bProfileType);
    if (plan_.IsFinishT2Tune(current)) {
        ProcessSearchLastResult(countsOnly(stepRecords(current)));
    } else if (!sentNextPlp(current)) {
        endScanEarly(false, "ProcessManualTuneAbnormalResult()- failed to send next tuner parameter. \r\n");
    }
}

// ---- manual scan ----

void Scan::ProcessManualLockCmd(const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "ProcessManualLockCmd()- invalid parameters. \r\n");
        return;
    }
    if (length < 14) {
        diag_printf_error(kTraceModule, "ProcessManualLockCmd()- invalid parameters, data lenth is %d. \r\n",
                          static_cast<int>(length));
        return;
    }
    manualLocked_ = 0;
    MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0);
    MONITOR_Stop(MONITOR_KIND_BOTH);
    PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
    // The tuner is the scan's now: the zapper must not try its service again in between.
    ZAPPER_SendMsg(ZAPPER_CMD_CHANNEL_INSTALL, nullptr, 0);
    TunerBaseParam_t tuning{};
    std::memcpy(&tuning, data, 14);
    TunerT2Param_t side{};
    if (isT2(tuning)) side = sideRecordOfWord(tuning.m_dwPlpWord);
    PSISI_SetCurT2Para(&side);
    PSISI_SetCurTunerPara(&tuning);
    state_ = kManualLocking;
    preState_ = kManualLocking;
    tune(tuning);
}

void Scan::ProcessManualStartCmd() {
    if (state_ != kIdle && state_ != kManualLocking && state_ != kManualT2Locked) return;
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessLockRspCmd()- failed to get current tuner parameters.\r\n")) {
        ProcessSearchLastResult(StepRecords{});
        return;
    }
    // Nothing is scanned without a lock, so the frequency's services stay as they are.
    if (manualLocked_ == 0) {
        ProcessSearchLastResult(StepRecords{});
        return;
    }
    // The table reading makes the services still broadcast valid again.
    CHANNEL_SetOrgServiceInvalidByTunerParam(&current);
    if (state_ == kIdle) {
        MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0);
        MONITOR_Stop(MONITOR_KIND_SIGNAL);
        PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
        state_ = kManualLocking;
    }
    const bool firstPlp = state_ == kManualLocking;
    state_ = kManualRunning;
    PSISI_CloseAllTableFilter();
    if (firstPlp) {
        const TunerT2Param_t none = sideRecord(kNoPlp, kNoPlp);
        PSISI_SetCurT2Para(&none);
    }
    preState_ = kManualRunning;
    rate_ = 0;
    ProcessSearchResult(StepRecords{}, 0, 0);
    ZAPPER_SendMsg(ZAPPER_CMD_CHANNEL_INSTALL, nullptr, 0);
    if (!isT2(current)) {
        psiPhaseStart();
        return;
    }
    const int sent = firstPlp ? plan_.SendNextT2TuneParam(current) : plan_.SendT2TuneParam(current);
    if (sent != 0) {
        diag_printf_error(kTraceModule, "ProcessManualStartCmd()- failed to send next tuner parameter. \r\n");
        ProcessSearchLastResult(StepRecords{});
        return;
    }
    armLockWait();
}

void Scan::ProcessManualCancelCmd() {
    lockWait_.clear();
    PSISI_CloseAllTableFilter();
    ResetPmtInfo();
    rate_ = 0;
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR);
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    reloadListUnderLock();
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    preState_ = kIdle;
    MONITOR_Start(MONITOR_KIND_SIGNAL);
}

void Scan::ProcessExitCmd() {
    lockWait_.clear();
    ResetToInitStatus();
    if (state_ != kIdle) PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    preState_ = kIdle;
    reloadListUnderLock();
    MONITOR_Stop(MONITOR_KIND_SIGNAL);
}

// ---- automatic cancel and continue ----

void Scan::ProcessAutoCancelCmd() {
    lockWait_.clear();
    TunerBaseParam_t current{};
    if (readCurrentTuning(current, "ProcessContinueCmd()- failed to get tuner parameters. \r\n")) {
        current.m_bTunerType = TUNER_TYPE_DVBT2;
        const TunerT2Param_t side = sideRecordOfWord(current.m_dwPlpWord);
        PSISI_SetCurT2Para(&side);
        PSISI_SetCurTunerPara(&current);
        PSISI_CloseAllTableFilter();
        plan_.FreeTunerParameterList();
        ResetPmtInfo();
        preRate_ = rate_;
    }
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    reloadListUnderLock();
    MONITOR_Start(MONITOR_KIND_SIGNAL);
}

void Scan::ProcessContinueCmd() {
    PSISI_CloseAllTableFilter();
    state_ = kAutoLocking;
    preState_ = kAutoLocking;
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "ProcessContinueCmd()- failed to get tuner parameters. \r\n")) return;
    // The stored tuning has lost its PLP word, so a DVB-T2 tuning is asked again without a PLP: the
    // stick then lists the frequency's PLPs and the walk starts over, as on the first visit.
    TunerT2Param_t side{};
    if (isT2(current)) {
        side = sideRecord(kNoPlp, kNoPlp);
        current.m_dwPlpWord = TUNER_PLP_NONE;
    }
    PSISI_SetCurT2Para(&side);
    PSISI_SetCurTunerPara(&current);
    tune(current);
    rate_ = preRate_;
    StepRecords totals;
    totals.tvCount = CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL);
    totals.radioCount = CHANNEL_GetAudioServiceCount(SERVICE_LIST_ORIGINAL);
    ProcessSearchResult(totals, rate_, current.m_dwFrqn);
    ZAPPER_SendMsg(ZAPPER_CMD_CHANNEL_INSTALL, nullptr, 0);
}

// ---- other commands ----

void Scan::ProcessResetCmd() {
    lockWait_.clear();
    const bool running = state_ != kIdle;
    ResetToInitStatus();
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    state_ = kIdle;
    preState_ = kIdle;
    // A scan ended by the stick's removal reports its end like any other.
    if (running) sendEnd();
}

void Scan::ProcessUpdateTuneParamCmd(const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "ProcessUpdateTuneParamCmd()- invalid parameters. \r\n");
        return;
    }
    if (state_ < kWaitPat || state_ > kReadPmts) return;
    for (u32 at = 0; at + sizeof(TunerBaseParam_t) <= length; at += sizeof(TunerBaseParam_t)) {
        TunerParamNode announced;
        std::memcpy(&announced.tuning, data + at, sizeof announced.tuning);
        plan_.UpdateTunerParamToList(announced);
    }
}

void Scan::ProcessSaveChannelListCmd(const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "ProcessSaveChannelListCmd()- invalid parameters. \r\n");
        return;
    }
    const std::string directory = directoryText(data, length);
    if (directory.empty() ||
        CHANNEL_SaveAllServiceInfoToFile(directory.c_str(), static_cast<u16>(std::min<size_t>(directory.size(), 0xFFFF))) != 0) {
        diag_printf_error(kTraceModule, "ProcessSaveChannelListCmd()- fail to save channel list. \r\n");
        return;
    }
    SetChannelListDirectory(directory);
    MONITOR_PsisiSendCmd(MONITORPsisiSaveListName, directory.c_str(), static_cast<u32>(directory.size()));
}

void Scan::ProcessLoadChannelListCmd(const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "ProcessLoadChannelListCmd()- invalid parameters. \r\n");
        return;
    }
    const std::string directory = directoryText(data, length);
    SetChannelListDirectory(directory);
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR);
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    int loaded = -1;
    {
        DirectoryLock lock;
        if (!directory.empty()) {
            loaded = CHANNEL_GetAllServiceInfoFromFile(directory.c_str(),
                                                       static_cast<u16>(std::min<size_t>(directory.size(), 0xFFFF)));
        }
    }
    // A damaged file still loads every record that could be read.
    if (loaded == 0 || loaded == CHANNEL_FILE_DAMAGED) EVENT_SendEvent(EVENT_CHANNEL_LIST_LOADED, nullptr, 0);
    MONITOR_PsisiSendCmd(MONITORPsisiSaveListName, directory.c_str(), static_cast<u32>(directory.size()));
}

// ---- dispatch ----

void Scan::handle(const KS_QueueMsg_t &msg) {
    const u8 stateBefore = state_;
    dispatch(msg);
    followTableWait(stateBefore, msg.cmd);
}

void Scan::dispatch(const KS_QueueMsg_t &msg) {
    const auto *data = static_cast<const u8 *>(msg.payload);
    const u32 length = msg.payload ? msg.length : 0;
    switch (msg.cmd) {
    case SEARCH_CMD_MANUAL_LOCK: enter("ProcessManualLockCmd", msg); ProcessManualLockCmd(data, length); break;
    case SEARCH_CMD_MANUAL_START: enter("ProcessManualStartCmd", msg); ProcessManualStartCmd(); break;
    case SEARCH_CMD_AUTO_LOCK: enter("ProcessAutoLockCmd", msg); ProcessAutoLockCmd(); break;
    case SEARCH_CMD_LOCK_RSP: enter("ProcessLockRspCmd", msg); ProcessLockRspCmd(data, length); break;
    case SEARCH_CMD_LOCK_STATUS: enter("ProcessLockTunerStatusCmd", msg); ProcessLockTunerStatusCmd(data, length); break;
    case SEARCH_CMD_PSI: enter("ProcessReceivePSICmd", msg); ProcessReceivePSICmd(data, length); break;
    case SEARCH_CMD_PSI_TIMEOUT: enter("ProcessReceivePSITimeoutCmd", msg); ProcessReceivePSITimeoutCmd(data, length); break;
    case SEARCH_CMD_RESET: enter("ProcessResetCmd", msg); ProcessResetCmd(); break;
    case SEARCH_CMD_MANUAL_CANCEL: enter("ProcessCancelCmd", msg); ProcessManualCancelCmd(); break;
    case SEARCH_CMD_EXIT: enter("ProcessExitCmd", msg); ProcessExitCmd(); break;
    case SEARCH_CMD_UPDATE_TUNE_PARAM: enter("ProcessUpdateTuneParamCmd", msg); ProcessUpdateTuneParamCmd(data, length); break;
    case SEARCH_CMD_AUTO_CANCEL: enter("ProcessCancelCmd", msg); ProcessAutoCancelCmd(); break;
    case SEARCH_CMD_CONTINUE: enter("ProcessContinueCmd", msg); ProcessContinueCmd(); break;
    case SEARCH_CMD_SAVE_CHANNEL_LIST: enter("ProcessSaveChannelListCmd", msg); ProcessSaveChannelListCmd(data, length); break;
    case SEARCH_CMD_LOAD_CHANNEL_LIST: enter("ProcessLoadChannelListCmd", msg); ProcessLoadChannelListCmd(data, length); break;
    default: diag_printf_error(kTraceModule, "Search_task()- recv msg command is %d.\r\n", static_cast<int>(msg.cmd)); break;
    }
}

// The table a stage of the PSI phase waits for; 0xFF for a state that waits for none.
u8 stageTable(u8 state) {
    switch (state) {
    case kWaitNit: return PSISI_NIT_ACTUAL_TABLE;
    case kWaitSdt: return PSISI_SDT_ACTUAL_TABLE;
    case kWaitPat: return PSISI_PAT_TABLE;
    case kReadPmts: return PSISI_PMT_TABLE;
    default: return 0xFF;
    }
}

void Scan::followTableWait(u8 stateBefore, u32 cmd) {
    const u8 table = stageTable(state_);
    if (table == 0xFF) {
        tableWait_.clear();
        return;
    }
    const bool pmtWalkMoved = state_ == kReadPmts && (cmd == SEARCH_CMD_PSI || cmd == SEARCH_CMD_PSI_TIMEOUT);
    if (state_ != stateBefore || pmtWalkMoved || !tableWait_.armed()) {
        tableWait_.arm(PSISI_GetTableTimeoutMs(table));
        stageSinceTick_ = TIMER_GetTickCount();
    }
}

// Each section of the stage's table restarts its PSI/SI time-out: sections that keep coming while
// the table never completes (one of them always lost or broken) would hold the scan for good. A
// stage lasting several of its time-outs on the timer's ticks has had its chance.
bool Scan::stageOverdue() const {
    constexpr u64 kTimeoutsPerStage = 3;
    const u64 ms = (TIMER_GetTickCount() - stageSinceTick_) * TIMER_TICK_MS;
    return ms >= kTimeoutsPerStage * PSISI_GetTableTimeoutMs(stageTable(state_));
}

// As the stage's time-out notice; the PMT walk, whose open PMTs the scan does not know, ends as a
// lost signal ends it.
void Scan::tableWaitExpired() {
    diag_printf_error(kTraceModule, "ProcessReceivePSITimeoutCmd()- no table in time, state %d.\r\n", state_);
    const u16 pid = state_ == kWaitNit ? PSISI_NIT_PID : state_ == kWaitSdt ? PSISI_SDT_PID : PSISI_PAT_PID;
    const std::vector<u8> notice = zeb::psisi::writeHeadNotice(pid, stageTable(state_));
    if (state_ == kReadPmts) abortTables();
    else ProcessReceivePSITimeoutCmd(notice.data(), static_cast<u32>(notice.size()));
}

// The stage's table still has its PSI/SI time-out to come. That time-out counts the application
// timer's 5 ms ticks, which fall behind the clock on a busy machine: the scan's own wait must not
// end the table before it.
bool stageTimeoutPending(u8 state) {
    switch (state) {
    case kWaitNit:
        return PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE) ||
               PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_OTHER_TABLE);
    case kWaitSdt: return PSISI_IsTableTimeoutPending(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE);
    case kWaitPat: return PSISI_IsTableTimeoutPending(PSISI_PAT_PID, PSISI_PAT_TABLE);
    case kReadPmts: return PSISI_IsTableTimeoutPending(PSISI_ANY_PID, PSISI_PMT_TABLE);
    default: return false;
    }
}

void Scan::onReceiveTimeout() {
    if (tableWait_.expired()) {
        const u8 before = state_;
        if (stageTimeoutPending(state_) && !stageOverdue()) {
            tableWait_.arm(PSISI_GetTableTimeoutMs(stageTable(state_)));
        } else {
            if (stageTable(state_) != 0xFF) tableWaitExpired();
            followTableWait(before, SEARCH_CMD_PSI_TIMEOUT);
        }
    }
    if (!lockWaitOver()) return;
    if (state_ < kAutoLocking || state_ > kManualRunning) return;
    diag_printf_error(kTraceModule, "ProcessLockRspCmd()- no lock answer, taken as failed.\r\n");
    const u8 failed[kLockAnswerResultSize] = {0, 0, 0, 1};
    ProcessLockRspCmd(failed, sizeof failed);
}

}  // namespace
}  // namespace zeb::search

using namespace zeb::search;

extern "C" {

int SEARCH_Init(void) {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (s_bIsSearchTaskRun) {
        diag_printf_error(kTraceModule, "SEARCH_Init() have run\r\n");
        return 1;
    }
    InitDefaultTuneParam();
    KS_OsSemCreate(&g_directorySem, "searchDirectory", 1);
    s_SearchTaskid = KS_CreateModuleTask("Search", Search_task, 65536, sizeof(KS_QueueMsg_t));
    s_bIsSearchTaskRun = true;
    return 0;
}

int SEARCH_SendCmd(u32 cmd, const void *data, u32 length) {
    const int result = KS_SendCmd(s_SearchTaskid.load(), cmd, 0, data, length, kCmdTrace);
    if (result == -1) diag_printf_error(kCmdTrace, "SEARCH_SendCmd()- fail to KS_Malloc( memory. \r\n");
    return result;
}

int SEARCH_GetChannelListDirectory(char *buffer, u32 *length) {
    if (!buffer || !length) return -1;
    DirectoryLock lock;
    if (!g_directorySet || g_directory.size() + 1 > *length) return -1;
    std::memcpy(buffer, g_directory.c_str(), g_directory.size() + 1);
    *length = static_cast<u32>(g_directory.size());
    return 0;
}

void Search_task(void *raw) {
    const auto *entry = static_cast<const KS_TaskEntry_t *>(raw);
    // Built on the task so its state lives exactly as long as the task.
    auto scan = std::make_unique<Scan>();
    zeb::serveQueue(
        entry->taskId, [&] { return scan->receiveTimeout(); }, [&](const KS_QueueMsg_t &msg) { scan->handle(msg); },
        [&] {
            if (scan->receiveTimeout() == KS_WAIT_FOREVER) diag_printf_error(kTraceModule, "Search_task()- recv msg error\r\n");
            else scan->onReceiveTimeout();
        });
}

}  // extern "C"
