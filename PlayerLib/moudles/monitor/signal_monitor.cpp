/*
 * Polls the tuner with two application timers, one for its status and one for its lock status, and
 * passes the answers to one registered callback. A timer tick only posts a command to the tuner;
 * answers enter through MONITOR_NotifyStatus, which drops them unless the overall status is
 * running. MONITOR_Init has to open the timers first, because MONITOR_Start and MONITOR_Stop do
 * nothing before it. Those two keep a state per monitor and derive the overall one, while a shared
 * lock flag holds back single unlocked answers.
 */
#include "signal_monitor.h"

#include <atomic>
#include <mutex>

#include "ks_trace.h"
#include "mw_timer.h"
#include "tuner.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_MONITOR;
constexpr u32 kNoTimer = 255;
constexpr u64 kPollMs = 1000;
constexpr u8 kStopped = MONITOR_STATUS_STOPPED;
constexpr u8 kRunning = MONITOR_STATUS_RUNNING;

// Serialises starts and stops, which come from several tasks. Taken before the timer lock;
// the notify path does not take it.
std::mutex g_monitorLock;
// After a start or stop this is running as long as one monitor runs, and stopped only when both
// are stopped. MONITOR_NotifyStatus reads it without g_monitorLock, hence the atomic.
std::atomic<u8> g_bMonitorStatus{MONITOR_STATUS_NONE};
std::atomic<u8> g_signalStatus{kStopped};
std::atomic<u8> g_tsStatus{kStopped};
// Non-zero means that the next unlocked answer is swallowed. It starts at 1, so even the very
// first answer is held back when it is unlocked.
std::atomic<u8> g_lockFlag{1};
std::atomic<u32> g_dwSignStatusTimerId{kNoTimer};
std::atomic<u32> g_dwTSStatusTimerId{kNoTimer};

// Guards the callback and its user pointer as one pair. Taken alone; released before the call.
std::mutex g_callbackLock;
MONITOR_SignNotifyCallback_t g_SignNotifyCallback = nullptr;
void *g_SignNotifyCallbackUserData = nullptr;

// False only before MONITOR_Init has finished, when there may be no timers to start or stop.
bool controllable() {
    const u8 status = g_bMonitorStatus.load();
    return status == MONITOR_STATUS_INITIALISED || status == kStopped || status == kRunning;
}

// On failure returns -1 and leaves timerId as it was; otherwise returns what
// TIMER_SetTimerParameter reports.
int openPollTimer(std::atomic<u32> &timerId, void (*callback)(u64), const char *opener) {
    const u32 id = TIMER_OpenAppTimer();
    if (id == kNoTimer) {
        diag_printf_error(kTraceModule, "%s() - fail to open a timer\r\n", opener);
        return -1;
    }
    timerId = id;
    return TIMER_SetTimerParameter(id, kPollMs, callback, 1, 0);
}

void startSignal() {
    g_signalStatus = kRunning;
    TIMER_StartAppTimer(g_dwSignStatusTimerId.load());
    Tuner_SendCmd(TUNER_CMD_GET_STATUS, nullptr, 0);
}

void startStream() {
    g_tsStatus = kRunning;
    TIMER_StartAppTimer(g_dwTSStatusTimerId.load());
    Tuner_SendCmd(TUNER_CMD_GET_LOCK_STATUS, nullptr, 0);
}

}  // namespace

extern "C" {

int MONITOR_Init(void) {
    std::lock_guard<std::mutex> guard(g_monitorLock);
    // A repeated call must not open the timers again: that would overwrite the stored ids and
    // leave the first pair out of reach.
    if (g_bMonitorStatus.load() != MONITOR_STATUS_NONE) return 0;
    MONITOR_OpenSignStatusMonitor();
    MONITOR_OpenTSStatusMonitor();
    g_bMonitorStatus = MONITOR_STATUS_INITIALISED;
    return 0;
}

int MONITOR_OpenSignStatusMonitor(void) {
    return openPollTimer(g_dwSignStatusTimerId, SignTimerCallback, "MONITOR_OpenSignStatusMonitor");
}

int MONITOR_OpenTSStatusMonitor(void) {
    return openPollTimer(g_dwTSStatusTimerId, TSTimerCallback, "MONITOR_OpenTSStatusMonitor");
}

void SignTimerCallback(u64) { Tuner_SendCmd(TUNER_CMD_GET_STATUS, nullptr, 0); }

void TSTimerCallback(u64) { Tuner_SendCmd(TUNER_CMD_GET_LOCK_STATUS, nullptr, 0); }

void MONITOR_Start(u8 kind) {
    std::lock_guard<std::mutex> guard(g_monitorLock);
    if (!controllable()) return;
    const bool signalStopped = g_signalStatus.load() == kStopped;
    const bool streamStopped = g_tsStatus.load() == kStopped;
    switch (kind) {
    case MONITOR_KIND_SIGNAL:
        if (signalStopped) startSignal();
        break;
    case MONITOR_KIND_STREAM:
        if (streamStopped) startStream();
        break;
    case MONITOR_KIND_BOTH:
        // If either monitor is stopped, both are started, so one that already runs gets its timer
        // started again and sends an extra query.
        if (signalStopped || streamStopped) {
            startSignal();
            startStream();
        }
        break;
    default: break;
    }
    if (g_signalStatus.load() == kRunning || g_tsStatus.load() == kRunning) g_bMonitorStatus = kRunning;
}

void MONITOR_Stop(u8 kind) {
    std::lock_guard<std::mutex> guard(g_monitorLock);
    if (!controllable()) return;
    const bool signalRuns = g_signalStatus.load() == kRunning;
    const bool streamRuns = g_tsStatus.load() == kRunning;
    switch (kind) {
    case MONITOR_KIND_SIGNAL:
        if (signalRuns) {
            g_signalStatus = kStopped;
            // Re-arms the debounce, so that after the next start a first unlocked answer is held
            // back again.
            g_lockFlag = 1;
            TIMER_StopAppTimer(g_dwSignStatusTimerId.load());
        }
        break;
    case MONITOR_KIND_STREAM:
        if (streamRuns) {
            g_tsStatus = kStopped;
            TIMER_StopAppTimer(g_dwTSStatusTimerId.load());
        }
        break;
    case MONITOR_KIND_BOTH:
        if (signalRuns || streamRuns) {
            g_lockFlag = 1;
            TIMER_StopAppTimer(g_dwSignStatusTimerId.load());
            TIMER_StopAppTimer(g_dwTSStatusTimerId.load());
            g_signalStatus = kStopped;
            g_tsStatus = kStopped;
        }
        break;
    default: break;
    }
    if (g_signalStatus.load() == kStopped && g_tsStatus.load() == kStopped) g_bMonitorStatus = kStopped;
}

// Switches the timer alone. The monitor states stay as they are, so answers are still let through
// or dropped by the status that MONITOR_Start and MONITOR_Stop set.
void MONITOR_StartSignStatusMonitor(void) { TIMER_StartAppTimer(g_dwSignStatusTimerId.load()); }

void MONITOR_StopSignStatusMonitor(void) {
    g_lockFlag = 1;
    TIMER_StopAppTimer(g_dwSignStatusTimerId.load());
}

void MONITOR_StartTSStatusMonitor(void) { TIMER_StartAppTimer(g_dwTSStatusTimerId.load()); }

void MONITOR_StopTSStatusMonitor(void) { TIMER_StopAppTimer(g_dwTSStatusTimerId.load()); }

int MONITOR_SetSignNotifyCallback(MONITOR_SignNotifyCallback_t callback, void *user) {
    if (!callback) return 0;
    std::lock_guard<std::mutex> guard(g_callbackLock);
    g_SignNotifyCallback = callback;
    g_SignNotifyCallbackUserData = user;
    return 0;
}

// Non-zero makes MONITOR_NotifyStatus hold back the next unlocked answer; zero lets it through.
int MONITOR_SetSignLockedStatus(u8 locked) {
    g_lockFlag = locked;
    return 0;
}

void MONITOR_NotifyStatus(u8 kind, const u8 *answer, u32 length) {
    const std::optional<tuner_status_t> status = zeb::readTunerStatus(answer, length);
    if (!status || kind > MONITOR_KIND_STREAM || g_bMonitorStatus.load() != kRunning) return;
    MONITOR_SignNotifyCallback_t callback;
    void *user;
    {
        std::lock_guard<std::mutex> guard(g_callbackLock);
        callback = g_SignNotifyCallback;
        user = g_SignNotifyCallbackUserData;
    }
    if (!callback) return;
    // With the flag at 1 and lock states 1, 0, 0, 1, 0 arriving, the callback sees 1, 0, 1: the
    // first 0 clears the flag and is dropped, the second passes, the next 1 sets the flag again
    // and the last 0 is dropped. Both kinds of answer share this flag.
    if (status->lockState == 0 && g_lockFlag.load() != 0) {
        // The first unlocked answer after a locked period is not reported: one bad poll is not a
        // lost signal.
        g_lockFlag = 0;
        return;
    }
    if (status->lockState != 0) g_lockFlag = status->lockState;
    // The callback gets the answer as it came (the record and whatever follows it).
    callback(reinterpret_cast<const tuner_status_t *>(answer), length, user);
}

}  // extern "C"
