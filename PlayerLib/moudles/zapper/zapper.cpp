// The "zapper" task: service switches, tuner recovery and the local-time report.

#include "zapper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "byte_reader.h"
#include "channel.h"
#include "demux.h"
#include "dt_clock.h"
#include "epg.h"
#include "ks_deadline.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "play.h"
#include "psisi.h"
#include "psisi_monitor.h"
#include "psisi_notice.h"
#include "signal_monitor.h"
#include "st_api.h"
#include "tuner.h"

namespace zeb::zapper {
namespace {

constexpr u32 kTrace = ZAPPER_TRACE_MODULE;
constexpr u32 kTaskPauseMs = 10;
constexpr u64 kLocalTimePeriodMs = 30000;

// A lock answer that never comes counts as a failed lock.
constexpr u64 kLockAnswerTimeoutMs = 6000;
// Longer than the tuner's own wait for a reset answer, so the tuner takes a new reset by then.
constexpr u64 kResetAnswerTimeoutMs = 5000;
// A failed lock is tried again after these pauses, doubling up to the last.
constexpr u64 kLockRetryFirstMs = 1000;
constexpr u64 kLockRetryMaxMs = 8000;
// Resets follow each other after these pauses (the first at once), doubling up to the last,
// until a lock succeeds.
constexpr u64 kResetRetryFirstMs = 500;
constexpr u64 kResetRetryMaxMs = 16000;
// While the PAT or PMT is waited for, its filter is looked at this often: a filter that lost its
// time-out (closed or replaced by the version monitor still setting its own as the switch began)
// would otherwise be waited on for good.
constexpr u64 kTableCheckMs = 1000;

constexpr u16 kNoPmtPid = PSISI_NO_PMT_PID;
constexpr u32 kLockFailed = 1;
constexpr u32 kTunerFault = 2;
constexpr u32 kServiceKeySize = sizeof(dvb_service_t);
constexpr dvb_service_t kNoService{};  // the target and current keys once forgotten

std::mutex g_initLock;  // taken alone
std::atomic<u32> s_ZapperTaskid{0};
bool s_bIsZapperTaskRun = false;  // under g_initLock
std::atomic<u32> g_dwTdtTimerId{TIMER_INVALID_ID};

u32 resultOf(const u8 *data, u32 length) { return ByteReader(data, length).u32(); }

// Pauses that double from `first` up to `max`; the first pause of a run may be 0.
class Backoff {
public:
    Backoff(u64 first, u64 max, bool immediateFirst) : first_(first), max_(max), immediateFirst_(immediateFirst) {}
    u64 next() {
        u64 pause = 0;
        if (!immediateFirst_ || taken_ > 0) {
            const u32 doublings = immediateFirst_ ? taken_ - 1 : taken_;
            pause = first_;
            for (u32 i = 0; i < doublings && pause < max_; ++i) pause *= 2;
            pause = std::min(pause, max_);
        }
        ++taken_;
        return pause;
    }
    void reset() { taken_ = 0; }

private:
    u64 first_;
    u64 max_;
    bool immediateFirst_;
    u32 taken_ = 0;
};

class Zapper {
public:
    // False for a message the zapper did not ask for and dropped, which needs no pause after it.
    bool handle(const KS_QueueMsg_t &msg);
    u32 receiveTimeout() const { return std::min(deadline_.remainingMs(), tableCheck_.remainingMs()); }
    // The stick streams the new tuning from its lock answer on, and what comes before the PAT
    // filter is lost: the task's pause must not hold back the answer it waits for.
    bool awaitsLockAnswer() const { return waiting_ == Wait::LockAnswer; }
    void onReceiveTimeout();

private:
    // What the task waits for besides its queue.
    enum class Wait { None, LockAnswer, ResetAnswer, LockRetry, ResetRetry };

    // True when the service was found (and decoding may start).
    bool ProcessSwithCmd(const u8 *data, u32 length, bool force);
    void ProcessLockStatusCmd(const u8 *data, u32 length);
    void ProcessTunerStatusCmd(const u8 *data, u32 length);
    void ProcessZapperTunerResetRspCmd(const u8 *data, u32 length);
    void ProcessFilterDataCmd(const u8 *data, u32 length);
    void ProcessFilterTimeoutCmd(const u8 *data, u32 length);
    void tableTimedOut(u16 pid, u16 tableId);
    // PSISI_SetPatTableFilter and PSISI_SetPmtTableFilter, with the look at the filter's time-out.
    void filterPat(u16 transportStreamId);
    void filterPmt(u16 pid, u16 serviceId);
    void checkTableFilter();
    void ProcessChannelInstall();
    void ProcessResetCmd();
    void ProcessChannelDecode();

    bool switchTo(const dvb_service_t &key, bool force);
    void pmtArrived(const u8 *section, u32 length);
    // Starts the version monitor on a service (its side record only for DVB-T2), so that a changed
    // multiplex is noticed also when the service or its PMT was not found.
    void startVersionMonitor(u16 pmtPid, u8 version, const TunerT2Param_t *side, const dvb_service_t &service);
    bool sameStream(const service_info_t &service, bool force) const;
    // SendTuneCmdToLock and SendDefaultTuneCmdToLock: store the record as the current tuning and
    // ask for it.
    void SendTuneCmdToLock(const service_info_t &service);
    void SendDefaultTuneCmdToLock(const service_info_t &service);
    void sendLock(const TunerBaseParam_t &tuning, const TunerT2Param_t &side);
    // Re-tunes the target with its own record; false when it is not in the list.
    bool retuneTarget(const char *handler);
    void lockFailed();
    void resetTuner();
    void resetFailed();
    void wait(Wait what, u64 ms) {
        waiting_ = what;
        deadline_.arm(ms);
    }
    void stopWaiting() {
        waiting_ = Wait::None;
        deadline_.clear();
    }
    void forgetServices();
    // Ends a switch under way without starting its service; the keys stay.
    void abandonSwitch();
    TunerT2Param_t sideRecordOf(const service_info_t &service) const {
        return TunerT2Param_t{service.m_bPlpId, service.m_bProfileType, 0};
    }

    void enter(const char *handler, const KS_QueueMsg_t &msg) const {
        diag_printf_call(kTrace, "%s()- enter  pbMsg = %p, dwMsgLen = %d\r\n", handler, msg.payload,
                         static_cast<int>(msg.length));
        diag_printf_call(kTrace, "%s()- current task status is %d.\r\n", handler, g_ZapperStatus);
    }

    u8 g_ZapperStatus = ZAPPER_STATUS_IDLE;
    dvb_service_t g_stTmpService{};  // the target: the service last switched to
    dvb_service_t g_stCurService{};  // the service whose PMT arrived last
    u8 g_isLockDefaultTuner = 0;
    u8 s_bLastLockState = 0;
    u16 s_wCurPmtPid = kNoPmtPid;
    TunerT2Param_t targetSide_{};  // the DVB-T2 side record of the target

    TunerBaseParam_t lastTuning_{};  // the last lock request, asked again by a retry
    TunerT2Param_t lastSide_{};
    Wait waiting_ = Wait::None;
    Deadline deadline_;
    Deadline tableCheck_;  // while the PAT or PMT is waited for
    Backoff lockRetry_{kLockRetryFirstMs, kLockRetryMaxMs, false};
    Backoff resetRetry_{kResetRetryFirstMs, kResetRetryMaxMs, true};
};

// ---- tuning ----

void Zapper::sendLock(const TunerBaseParam_t &tuning, const TunerT2Param_t &side) {
    PSISI_SetCurTunerPara(&tuning);
    PSISI_SetCurT2Para(&side);
    lastTuning_ = tuning;
    lastSide_ = side;
    Tuner_SendCmd(TUNER_CMD_LOCK, &tuning, sizeof tuning);
    wait(Wait::LockAnswer, kLockAnswerTimeoutMs);
}

void Zapper::SendTuneCmdToLock(const service_info_t &service) {
    const dvb_service_t &key = service.m_stService;
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = key.m_dwFrqn;
    tuning.m_bTunerType = key.m_bTunerType;
    tuning.m_bBandwidth = key.m_bBandwidth;
    TunerBaseParam_t current{};
    if (PSISI_GetCurTunerPara(&current) == 0 && current.m_bTunerType == key.m_bTunerType && current.m_dwFrqn == key.m_dwFrqn) {
        tuning.m_dwSecondParam = current.m_dwSecondParam;
        tuning.m_bBandwidth = current.m_bBandwidth;
    }
    tuning.m_dwPlpWord = static_cast<u32>(service.m_bPlpId) << 16 | static_cast<u32>(service.m_bProfileType) << 24;
    sendLock(tuning, sideRecordOf(service));
}

void Zapper::SendDefaultTuneCmdToLock(const service_info_t &service) {
    diag_printf_notify(kTrace, "SendDefaultTuneCmdToLock()\r\n");
    const dvb_service_t &key = service.m_stService;
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = key.m_dwFrqn;
    tuning.m_bTunerType = key.m_bTunerType;
    tuning.m_dwPlpWord = TUNER_PLP_NONE;
    TunerBaseParam_t current{};
    if (PSISI_GetCurTunerPara(&current) == 0 && current.m_bTunerType == key.m_bTunerType && current.m_dwFrqn == key.m_dwFrqn) {
        tuning.m_dwSecondParam = current.m_dwSecondParam;
        tuning.m_bBandwidth = current.m_bBandwidth;
        tuning.m_dwPlpWord = (current.m_dwPlpWord & 0xFFFFu) | TUNER_PLP_NONE;
    }
    sendLock(tuning, sideRecordOf(service));
}

bool Zapper::retuneTarget(const char *handler) {
    service_info_t target{};
    if (CHANNEL_ServiceInfoGet(&g_stTmpService, &target, SERVICE_LIST_ORIGINAL) != 0) {
        diag_printf_error(kTrace, "%s()- failed to get service. \r\n", handler);
        return false;
    }
    SendTuneCmdToLock(target);
    return true;
}

// The lock-failure path, for a failed answer and for one that never came: ask again later.
void Zapper::lockFailed() {
    diag_printf_error(kTrace, "ProcessLockStatusCmd()- lock fail.\r\n");
    wait(Wait::LockRetry, lockRetry_.next());
}

void Zapper::resetTuner() {
    Tuner_SendCmd(TUNER_CMD_RESET, nullptr, 0);
    wait(Wait::ResetAnswer, kResetAnswerTimeoutMs);
}

// A fault, a failed reset or a reset answer that never came: the next reset after a pause that
// grows until a lock succeeds.
void Zapper::resetFailed() {
    const u64 pause = resetRetry_.next();
    if (pause == 0) resetTuner();
    else wait(Wait::ResetRetry, pause);
}

void Zapper::forgetServices() {
    g_ZapperStatus = ZAPPER_STATUS_IDLE;
    tableCheck_.clear();
    g_stTmpService = dvb_service_t{};
    g_stCurService = dvb_service_t{};
    stopWaiting();
    lockRetry_.reset();
    resetRetry_.reset();
}

// The end of a switch lets the PSI/SI module go only while the switch still drives it: a scan that
// took it meanwhile (started right behind the switch's decoder start) keeps it, or its tables would
// go to the version monitor the switch starts next and the scan would wait for them for good.
void releasePsisiModule() {
    if (PSISI_GetPsisiTaskStatusAndLock() == PSISI_STATUS_ZAPPING) PSISI_SetPsisiTaskStatusWithoutLock(PSISI_STATUS_IDLE);
    PSISI_PsisiTaskStatusUnlock();
}

// A switch left under way would start its service behind the one asked for next, which may not be
// in the list: the viewer would get the earlier service under the later one's name.
void Zapper::abandonSwitch() {
    if (g_ZapperStatus == ZAPPER_STATUS_IDLE) return;
    if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PAT) PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE);
    if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PMT) PSISI_CloseTableFilter(s_wCurPmtPid, PSISI_PMT_TABLE);
    g_ZapperStatus = ZAPPER_STATUS_IDLE;
    s_wCurPmtPid = kNoPmtPid;
    tableCheck_.clear();
    stopWaiting();
    releasePsisiModule();
}

// ---- switch ----

bool Zapper::sameStream(const service_info_t &service, bool force) const {
    if (!CHANNEL_IsServiceInSameTs(&service, &g_stCurService)) return false;
    if (force) return true;
    if (!CHANNEL_IsServiceInSameTs(&service, &g_stTmpService)) return false;
    if (service.m_stService.m_bTunerType != TUNER_TYPE_DVBT2) return true;
    service_info_t previous{};
    if (CHANNEL_ServiceInfoGet(&g_stTmpService, &previous, SERVICE_LIST_ORIGINAL) != 0) {
        diag_printf_error(kTrace, "ProcessSwithCmd()- failed to get previous service. \r\n");
        previous = service_info_t{};
    }
    return previous.m_bPlpId == service.m_bPlpId && previous.m_bProfileType == service.m_bProfileType;
}

bool Zapper::ProcessSwithCmd(const u8 *data, u32 length, bool force) {
    if (!data || length < kServiceKeySize) {
        diag_printf_error(kTrace, "ProcessSwithCmd()- invalid parameters. \r\n");
        return false;
    }
    dvb_service_t key{};
    std::memcpy(&key, data, sizeof key);
    return switchTo(key, force);
}

bool Zapper::switchTo(const dvb_service_t &key, bool force) {
    MONITOR_Stop(MONITOR_KIND_BOTH);
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    service_info_t service{};
    if (CHANNEL_ServiceInfoGet(&key, &service, SERVICE_LIST_ORIGINAL) != 0) {
        diag_printf_error(kTrace, "ProcessSwithCmd()- failed to get service. \r\n");
        PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
        abandonSwitch();
        EVENT_SendEvent(EVENT_SERVICE_NOT_IN_LIST, nullptr, 0);
        startVersionMonitor(kNoPmtPid, MONITOR_PSISI_NO_VERSION, nullptr, key);
        return false;
    }
    diag_printf_notify(kTrace, "ProcessSwithCmd()- swtich to service 0x%x. \r\n", service.m_stService.m_dwServiceId);
    if (!force) ST_ObjectClose();
    const u32 timer = g_dwTdtTimerId.load();
    if (timer != TIMER_INVALID_ID) TIMER_StartAppTimer(timer);
    MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0);
    PSISI_CloseAllTableFilter();
    PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
    PSISI_FreeQueueBuf();
    g_ZapperStatus = ZAPPER_STATUS_TUNING;
    tableCheck_.clear();
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_ZAPPING);
    stopWaiting();
    lockRetry_.reset();
    resetRetry_.reset();

    const dvb_service_t &target = service.m_stService;
    targetSide_ = sideRecordOf(service);
    if (sameStream(service, force)) {
        diag_printf_notify(kTrace, "%s() - same ts frequency,%d\n", "ProcessSwithCmd", static_cast<int>(target.m_dwFrqn));
        g_ZapperStatus = ZAPPER_STATUS_WAIT_PAT;
        g_stTmpService = target;
        PSISI_SetCurTsId(target.m_dwTsId);
        PSISI_SetCurServiceId(target.m_dwServiceId);
        filterPat(target.m_dwTsId);
        EPG_StartAllEitTableFilter();
    } else {
        diag_printf_notify(kTrace, "%s() - different ts frequency,%d\n", "ProcessSwithCmd", static_cast<int>(target.m_dwFrqn));
        SendTuneCmdToLock(service);
        g_stTmpService = target;
        PSISI_SetCurTsId(target.m_dwTsId);
        PSISI_SetCurServiceId(target.m_dwServiceId);
    }
    return true;
}

// ---- tuner answers ----

void Zapper::ProcessLockStatusCmd(const u8 *data, u32 length) {
    if (g_ZapperStatus != ZAPPER_STATUS_TUNING) return;
    if (!data || length < 4) {
        diag_printf_error(kTrace, "ProcessLockStatusCmd()- invalid parameters.\r\n");
        return;
    }
    stopWaiting();
    const u32 result = resultOf(data, length);
    if (result == kLockFailed) {
        lockFailed();
        return;
    }
    if (result == kTunerFault) {
        diag_printf_error(kTrace, "%s()- I2C error,reset tuner. %d\r\n", "ProcessLockStatusCmd", __LINE__);
        resetFailed();
        return;
    }
    if (g_isLockDefaultTuner == 1) {
        if (retuneTarget("ProcessLockStatusCmd")) g_isLockDefaultTuner = 0;
        return;
    }
    diag_printf_notify(kTrace, "%s()- lock success, filter PAT. %d\r\n", "ProcessLockStatusCmd", __LINE__);
    lockRetry_.reset();
    resetRetry_.reset();
    ClearUsbCacheFifo();
    g_ZapperStatus = ZAPPER_STATUS_WAIT_PAT;
    filterPat(g_stTmpService.m_dwTsId);
    EPG_StartAllEitTableFilter();
}

void Zapper::ProcessTunerStatusCmd(const u8 *data, u32 length) {
    const std::optional<tuner_status_t> status = zeb::readTunerStatus(data, length);
    if (!status) return;
    const u8 lock = status->lockState;
    if (s_bLastLockState == 1 && lock == 1) {
        diag_printf_call(kTrace, "ProcessTunerStatusCmd()- No need to lock. \r\n");
    } else if (lock == kTunerFault) {
        resetFailed();
    } else {
        retuneTarget("ProcessTunerStatusCmd");
        g_ZapperStatus = ZAPPER_STATUS_TUNING;
    }
    s_bLastLockState = lock;
}

void Zapper::ProcessZapperTunerResetRspCmd(const u8 *data, u32 length) {
    if (!data || length < 4) {
        diag_printf_error(kTrace, "ProcessZapperTunerResetRspCmd()- invalid parameters.\r\n");
        return;
    }
    if (waiting_ == Wait::ResetAnswer) stopWaiting();
    // The answer to a reset asked before the services were forgotten: the scan drives the tuner
    // now, and another reset would refuse its locks.
    if (std::memcmp(&g_stTmpService, &kNoService, sizeof kNoService) == 0) {
        diag_printf_error(kTrace, "ProcessZapperTunerResetRspCmd()- no service to recover.\r\n");
        return;
    }
    if (resultOf(data, length) != 0) {
        resetFailed();
        return;
    }
    service_info_t target{};
    if (CHANNEL_ServiceInfoGet(&g_stTmpService, &target, SERVICE_LIST_ORIGINAL) != 0) {
        diag_printf_error(kTrace, "ProcessZapperTunerResetRspCmd()- failed to get service. \r\n");
        return;
    }
    SendDefaultTuneCmdToLock(target);
    g_isLockDefaultTuner = 1;
    g_ZapperStatus = ZAPPER_STATUS_TUNING;
}

// ---- tables ----

void Zapper::ProcessFilterDataCmd(const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTrace, "ProcessFilterDataCmd()- invalid parameters.\r\n");
        return;
    }
    // The PAT result is exactly the 2-byte PMT PID: a PMT section of an earlier switch still in the
    // queue must not be read as one.
    const std::optional<u16> patPmtPid = zeb::psisi::readZapperPatNotice(data, length);
    if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PAT && patPmtPid) {
        PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE);
        s_wCurPmtPid = *patPmtPid;
        if (s_wCurPmtPid == kNoPmtPid) {
            releasePsisiModule();
            g_ZapperStatus = ZAPPER_STATUS_IDLE;
            startVersionMonitor(kNoPmtPid, MONITOR_PSISI_NO_VERSION, &targetSide_, g_stTmpService);
            return;
        }
        diag_printf_notify(kTrace, "%s() - PAT received,%d\n", "ProcessFilterDataCmd", s_wCurPmtPid);
        g_ZapperStatus = ZAPPER_STATUS_WAIT_PMT;
        filterPmt(s_wCurPmtPid, g_stTmpService.m_dwServiceId);
    } else if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PMT && data[0] == PSISI_PMT_TABLE) {
        diag_printf_notify(kTrace, "%s() - PMT received,%d\n", "ProcessFilterDataCmd", s_wCurPmtPid);
        zeb::ByteReader section(data, length);
        section.skip(3);
        const u16 programNumber = section.u16();  // the PMT section's table_id_extension
        // A PMT sent ahead (current_next_indicator 0) does not apply yet: the current one is waited for.
        const bool current = (section.u8() & 0x01) != 0;
        if (section.ok() && current && programNumber == g_stTmpService.m_dwServiceId) pmtArrived(data, length);
    }
}

void Zapper::pmtArrived(const u8 *section, u32 length) {
    diag_printf_notify(kTrace, "ProcessFilterDataCmd()- swtich to service 0x%x. \r\n", g_stTmpService.m_dwServiceId);
    PSISI_CloseTableFilter(s_wCurPmtPid, PSISI_PMT_TABLE);
    // The play task keys the CA PMT's list management on these ids: they name the new service
    // before it gets the PMT, or a service id shared with the last multiplex would be an update.
    PSISI_SetCurOrgNetId(g_stTmpService.m_dwNetId);
    PSISI_SetCurTsId(g_stTmpService.m_dwTsId);
    PLAY_SendMsg(PLAY_CMD_PMT, section, length);
    releasePsisiModule();
    g_stCurService = g_stTmpService;
    EVENT_SendEvent(EVENT_CUR_SERVICE, &g_stCurService, sizeof g_stCurService);
    CHANNEL_SaveLastWatchedServiceToFile(&g_stCurService);
    g_ZapperStatus = ZAPPER_STATUS_IDLE;
    const u8 version = length > 5 ? static_cast<u8>((section[5] >> 1) & 0x1F) : MONITOR_PSISI_NO_VERSION;
    startVersionMonitor(s_wCurPmtPid, version, &targetSide_, g_stCurService);
    s_wCurPmtPid = kNoPmtPid;
}

void Zapper::startVersionMonitor(u16 pmtPid, u8 version, const TunerT2Param_t *side, const dvb_service_t &service) {
    MonitorService_t record{};
    record.pmtPid = pmtPid;
    record.pmtVersion = version;
    if (side && service.m_bTunerType == TUNER_TYPE_DVBT2) {
        record.plpId = side->m_bPlpId;
        record.profile = side->m_bProfileType;
    }
    record.service = service;
    MONITOR_PsisiSendCmd(MONITORPsisiStart, &record, sizeof record);
}

void Zapper::ProcessFilterTimeoutCmd(const u8 *data, u32 length) {
    const std::optional<zeb::psisi::NoticeHead> head = zeb::psisi::readNoticeHead(data, length);
    if (!head) {
        diag_printf_error(kTrace, "ProcessFilterTimeoutCmd()- invalid parameters.\r\n");
        return;
    }
    tableTimedOut(head->pid, head->tableId);
}

void Zapper::tableTimedOut(u16 pid, u16 tableId) {
    if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PMT && tableId == PSISI_PMT_TABLE) {
        diag_printf_error(kTrace, "%s() - PMT received timeout,%d\n", "ProcessFilterTimeoutCmd", pid);
        // Ending the switch here would leave the service silent for good: the version monitor
        // starts nothing for a PMT it never knew. The PAT is read again instead (the PMT PID may
        // have moved), and a PAT without the service still ends the switch.
        PSISI_CloseTableFilter(pid, PSISI_PMT_TABLE);
        g_ZapperStatus = ZAPPER_STATUS_WAIT_PAT;
        filterPat(g_stTmpService.m_dwTsId);
    } else if (g_ZapperStatus == ZAPPER_STATUS_WAIT_PAT) {
        diag_printf_error(kTrace, "%s() - PAT received timeout,%d\n", "ProcessFilterTimeoutCmd", pid);
        if (pid == PSISI_PAT_PID && tableId == PSISI_PAT_TABLE) filterPat(0);
    }
}

void Zapper::filterPat(u16 transportStreamId) {
    PSISI_SetPatTableFilter(transportStreamId);
    tableCheck_.arm(kTableCheckMs);
}

void Zapper::filterPmt(u16 pid, u16 serviceId) {
    PSISI_SetPmtTableFilter(pid, serviceId);
    tableCheck_.arm(kTableCheckMs);
}

// A table waited for whose filter has no time-out to come is taken as timed out, which sets its
// filter again; a time-out notice still on its way then only sets it once more.
void Zapper::checkTableFilter() {
    const bool pat = g_ZapperStatus == ZAPPER_STATUS_WAIT_PAT;
    if (!pat && g_ZapperStatus != ZAPPER_STATUS_WAIT_PMT) return;
    const u16 pid = pat ? PSISI_PAT_PID : s_wCurPmtPid;
    const u16 tableId = pat ? PSISI_PAT_TABLE : PSISI_PMT_TABLE;
    if (PSISI_IsTableTimeoutPending(pid, tableId) == 1) {
        tableCheck_.arm(kTableCheckMs);
        return;
    }
    diag_printf_error(kTrace, "ProcessFilterTimeoutCmd() - no time-out for pid 0x%x, table 0x%x\r\n", pid, tableId);
    tableTimedOut(pid, tableId);
}

// ---- the rest ----

void Zapper::ProcessChannelInstall() { forgetServices(); }

void Zapper::ProcessResetCmd() {
    forgetServices();
    PLAY_SendMsg(PLAY_CMD_DECODE_STOP, nullptr, 0);
}

void Zapper::ProcessChannelDecode() { PLAY_SendMsg(PLAY_CMD_DECODE_START, nullptr, 0); }

bool Zapper::handle(const KS_QueueMsg_t &msg) {
    const auto *data = static_cast<const u8 *>(msg.payload);
    const u32 length = msg.payload ? msg.length : 0;
    // The tuner posts every lock answer here, the scan's too: those not waited for are dropped.
    if (msg.cmd == ZAPPER_CMD_LOCK_RSP && g_ZapperStatus != ZAPPER_STATUS_TUNING) return false;
    switch (msg.cmd) {
    case ZAPPER_CMD_SWITCH_AND_DECODE:
        enter("ProcessSwithCmd", msg);
        if (ProcessSwithCmd(data, length, false)) ProcessChannelDecode();
        break;
    case ZAPPER_CMD_LOCK_RSP: enter("ProcessLockStatusCmd", msg); ProcessLockStatusCmd(data, length); break;
    case ZAPPER_CMD_TUNER_STATUS: enter("ProcessTunerStatusCmd", msg); ProcessTunerStatusCmd(data, length); break;
    case ZAPPER_CMD_TUNER_RESET_RSP:
        enter("ProcessZapperTunerResetRspCmd", msg);
        ProcessZapperTunerResetRspCmd(data, length);
        break;
    case ZAPPER_CMD_FILTER_DATA: enter("ProcessFilterDataCmd", msg); ProcessFilterDataCmd(data, length); break;
    case ZAPPER_CMD_FILTER_TIMEOUT: enter("ProcessFilterTimeoutCmd", msg); ProcessFilterTimeoutCmd(data, length); break;
    case ZAPPER_CMD_CHANNEL_INSTALL: enter("ProcessChannelInstall", msg); ProcessChannelInstall(); break;
    case ZAPPER_CMD_SWITCH: enter("ProcessSwithCmd", msg); ProcessSwithCmd(data, length, false); break;
    case ZAPPER_CMD_DECODE: enter("ProcessChannelDecode", msg); ProcessChannelDecode(); break;
    case ZAPPER_CMD_RESET: enter("ProcessResetCmd", msg); ProcessResetCmd(); break;
    case ZAPPER_CMD_FORCE_SWITCH: {
        enter("ProcessForceSwithCmd", msg);
        const dvb_service_t target = g_stTmpService;
        switchTo(target, true);
        ProcessChannelDecode();
        break;
    }
    default: diag_printf_error(kTrace, "Zapper_task recv msg command is %d.\r\n", static_cast<int>(msg.cmd)); break;
    }
    diag_printf_call(kTrace, "Zapper_task()- return, status is %d.\r\n", g_ZapperStatus);
    return true;
}

void Zapper::onReceiveTimeout() {
    if (tableCheck_.expired()) checkTableFilter();
    if (!deadline_.expired()) return;
    const Wait expired = waiting_;
    waiting_ = Wait::None;
    switch (expired) {
    case Wait::LockAnswer:
        if (g_ZapperStatus != ZAPPER_STATUS_TUNING) return;
        diag_printf_error(kTrace, "ProcessLockStatusCmd()- no lock answer.\r\n");
        lockFailed();
        break;
    case Wait::LockRetry:
        if (g_ZapperStatus != ZAPPER_STATUS_TUNING) return;
        sendLock(lastTuning_, lastSide_);
        break;
    case Wait::ResetAnswer:
        diag_printf_error(kTrace, "ProcessZapperTunerResetRspCmd()- no reset answer.\r\n");
        resetFailed();
        break;
    case Wait::ResetRetry: resetTuner(); break;
    case Wait::None: break;
    }
}

}  // namespace
}  // namespace zeb::zapper

using namespace zeb::zapper;

extern "C" {

int ZAPPER_Init(void) {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (s_bIsZapperTaskRun) {
        diag_printf_error(kTrace, "ZAPPER_Init() have run\r\n");
        return 1;
    }
    s_ZapperTaskid = KS_CreateModuleTask("zapper", Zapper_task, 65536, sizeof(KS_QueueMsg_t));
    s_bIsZapperTaskRun = true;
    const u32 timer = TIMER_OpenAppTimer();
    if (timer == TIMER_INVALID_ID) {
        diag_printf_error(kTrace, "ZAPPER_Init()- fail to open the local time timer.\r\n");
        return 1;
    }
    TIMER_SetTimerParameter(timer, kLocalTimePeriodMs, ReceiveGetLocalTimeCallback, 1, 0);
    g_dwTdtTimerId = timer;
    return 0;
}

int ZAPPER_SendMsg(u32 cmd, const void *data, u32 length) {
    const int result = KS_SendCmd(s_ZapperTaskid.load(), cmd, 0, data, length, kTrace);
    if (result == -1) diag_printf_error(kTrace, "ZAPPER_SendMsg()- fail to KS_Malloc memory. \r\n");
    return result;
}

int ZAPPER_PostAnswer(u32 cmd, const void *data, u32 length) {
    const int result = KS_SendCmdNoWait(s_ZapperTaskid.load(), cmd, 0, data, length, kTrace);
    if (result == -1) diag_printf_error(kTrace, "ZAPPER_SendMsg()- fail to KS_Malloc memory. \r\n");
    return result;
}

void Zapper_task(void *raw) {
    const auto *entry = static_cast<const KS_TaskEntry_t *>(raw);
    auto zapper = std::make_unique<Zapper>();
    zeb::serveQueue(
        entry->taskId, [&] { return zapper->receiveTimeout(); },
        [&](const KS_QueueMsg_t &msg) {
            // An answer the zapper did not ask for costs no pause, nor does a lock request.
            if (zapper->handle(msg) && !zapper->awaitsLockAnswer()) KS_OsThreadSleep(kTaskPauseMs);
        },
        [&] {
            if (zapper->receiveTimeout() == KS_WAIT_FOREVER) diag_printf_error(kTrace, "Zapper_task recv msg error\r\n");
            else zapper->onReceiveTimeout();
        });
}

void ReceiveGetLocalTimeCallback(u64) {
    const u64 now = dt_get_local_time();
    EVENT_SendEvent(EVENT_CURRENT_TIME, &now, sizeof now);
}

}  // extern "C"
