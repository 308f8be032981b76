#include "mw_timer.h"

#include <atomic>
#include <mutex>

#include "ks_lock.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_MONITOR;
constexpr u32 kStartTraceModule = KS_TRACE_MOD_STICK;  // a failed start traces there

struct TIMER_AppTimer_t {
    u64 timeoutMs;  // 0 = not set
    u64 elapsedMs;
    TIMER_Callback_t callback;
    u64 user;
    u8 cyclic;
    u8 open;
    u8 running;
};

// Guarded by g_timerLock, which is taken alone and never held while a callback runs.
TIMER_AppTimer_t g_timers[TIMER_COUNT];
std::atomic<u64> g_tickCount{0};
KS_Sem_t g_timerLock = 0;
std::once_flag g_lockOnce;

// Serialises TIMER_Init's first-call check; never held together with g_timerLock.
std::mutex g_initMutex;
bool g_started = false;

// Created on first use, so no operation ever runs before it.
KS_Sem_t *timerLock() {
    std::call_once(g_lockOnce, [] { KS_OsSemCreate(&g_timerLock, "timerLock", 1); });
    return &g_timerLock;
}

struct TimerTableLock : zeb::SemLock {
    TimerTableLock() : zeb::SemLock(timerLock()) {}
};

// The open timer of that id, or NULL; the caller holds the lock.
TIMER_AppTimer_t *openTimer(u32 id) {
    if (id >= TIMER_COUNT || !g_timers[id].open) return nullptr;
    return &g_timers[id];
}

void appTimerTask(void *) {
    for (;;) {
        KS_Sleep(TIMER_TICK_MS);
        TIMER_Tick();
    }
}

}  // namespace

extern "C" {

int TIMER_Init(void) {
    timerLock();
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_started) {
        diag_printf_error(kTraceModule, "TIMER_Init() have run\r\n");
        return 1;
    }
    g_started = true;
    KS_CreateTask("apptimer", appTimerTask, 0, 0, 65536, 81, KS_QUEUE_WAIT, 0, 0, 1, 15);
    return 0;
}

u32 TIMER_OpenAppTimer(void) {
    {
        TimerTableLock lock;
        for (u32 id = 0; id < TIMER_COUNT; ++id) {
            if (g_timers[id].open) continue;
            g_timers[id] = TIMER_AppTimer_t{};
            g_timers[id].open = 1;
            return id;
        }
    }
    diag_printf_error(kTraceModule, "TIMER_OpenAppTimer() - failed,  refId=%d.\r\n", TIMER_INVALID_ID);
    return TIMER_INVALID_ID;
}

int TIMER_SetTimerParameter(u32 id, u64 timeoutMs, TIMER_Callback_t callback, u8 cyclic, u64 user) {
    {
        TimerTableLock lock;
        if (TIMER_AppTimer_t *timer = openTimer(id)) {
            timer->timeoutMs = timeoutMs;
            timer->callback = callback;
            timer->cyclic = cyclic;
            timer->user = user;
            return 0;
        }
    }
    diag_printf_error(kTraceModule, "TIMER_SetTimerParameter() - Timer not exist, refId=%d.\r\n", static_cast<int>(id));
    return -1;
}

void TIMER_StartAppTimer(u32 id) {
    {
        TimerTableLock lock;
        TIMER_AppTimer_t *timer = openTimer(id);
        if (timer && timer->timeoutMs != 0) {
            timer->running = 1;
            timer->elapsedMs = 0;
            return;
        }
    }
    diag_printf_error(kStartTraceModule, "TIMER_StartAppTimer() -  failed, refId=%d.\r\n", static_cast<int>(id));
}

void TIMER_StopAppTimer(u32 id) {
    {
        TimerTableLock lock;
        TIMER_AppTimer_t *timer = openTimer(id);
        if (timer && timer->running) {
            timer->running = 0;
            timer->elapsedMs = 0;
            return;
        }
    }
    diag_printf_error(kTraceModule, "TIMER_StopAppTimer() - failed, refId=%d.\r\n", static_cast<int>(id));
}

int TIMER_IsAppTimerRunning(u32 id) {
    TimerTableLock lock;
    const TIMER_AppTimer_t *timer = openTimer(id);
    return timer && timer->running ? 1 : 0;
}

void TIMER_CloseAppTimer(u32 id) {
    {
        TimerTableLock lock;
        if (TIMER_AppTimer_t *timer = openTimer(id)) {
            *timer = TIMER_AppTimer_t{};
            return;
        }
    }
    diag_printf_error(kTraceModule, "TIMER_CloseAppTimer() - failed, refId=%d.\r\n", static_cast<int>(id));
}

void TIMER_CloseAllAppTimer(void) {
    TimerTableLock lock;
    for (TIMER_AppTimer_t &timer : g_timers) timer = TIMER_AppTimer_t{};
}

u64 TIMER_GetTickCount(void) { return g_tickCount.load(); }

void TIMER_Tick(void) {
    g_tickCount.fetch_add(1);
    // One lock for the round, released only around a callback: the task runs 200 rounds a second,
    // mostly over closed or stopped timers.
    KS_Sem_t *lock = timerLock();
    KS_OsSemWait(lock, KS_WAIT_FOREVER);
    for (u32 id = 0; id < TIMER_COUNT; ++id) {
        TIMER_AppTimer_t &timer = g_timers[id];
        if (!timer.open || !timer.running) continue;
        timer.elapsedMs += TIMER_TICK_MS;
        if (timer.elapsedMs < timer.timeoutMs) continue;
        timer.elapsedMs = 0;
        if (timer.cyclic != 1) timer.running = 0;
        // Taken under the lock: a close racing this expiry must not hand a cleared or reused
        // slot's values to the call.
        const TIMER_Callback_t callback = timer.callback;
        const u64 user = timer.user;
        if (!callback) continue;
        KS_OsSemRelease(lock);
        callback(user);
        KS_OsSemWait(lock, KS_WAIT_FOREVER);
    }
    KS_OsSemRelease(lock);
}

}  // extern "C"
