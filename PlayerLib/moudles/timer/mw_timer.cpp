#include "mw_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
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
    u64 skipTicks;  // ticks of the task's current sleep that had passed before the start
    u8 cyclic;
    u8 open;
    u8 running;
};

// Guarded by g_timerLock, which is taken alone and never held while a callback runs.
TIMER_AppTimer_t g_timers[TIMER_COUNT];
std::atomic<u64> g_tickCount{0};
KS_Sem_t g_timerLock = 0;
std::once_flag g_lockOnce;

// The task sleeps until the nearest expiry, not tick by tick, so an idle program does not wake 200
// times a second. Its current sleep: begun at g_sleepStart for g_sleepTicks ticks (kNoExpiry: until a
// timer starts). Both under g_timerLock; g_sleeping is false while no task sleeps (tests step alone).
constexpr u64 kNoExpiry = std::numeric_limits<u64>::max();
using Clock = std::chrono::steady_clock;
Clock::time_point g_sleepStart;
u64 g_sleepTicks = 0;
bool g_sleeping = false;

// Wakes the sleeping task when a timer starts or changes; its own lock, never held with g_timerLock.
std::mutex g_wakeLock;
// Never destroyed: a task still waits on it when the program exits.
std::condition_variable &g_wake = *new std::condition_variable;
bool g_changed = false;  // under g_wakeLock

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

void wakeTask() {
    {
        std::lock_guard<std::mutex> lock(g_wakeLock);
        g_changed = true;
    }
    g_wake.notify_one();
}

// Ticks of the current sleep that have passed, never more than it was planned for: a starved task
// falls behind the steady clock as one that ticked every 5 ms would. The caller holds the lock.
u64 ticksSlept() {
    if (!g_sleeping) return 0;
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_sleepStart).count();
    return std::min<u64>(g_sleepTicks, static_cast<u64>(slept) / TIMER_TICK_MS);
}

// Ticks until the nearest running timer expires, kNoExpiry when none runs; the caller holds the lock.
u64 ticksToNearestExpiry() {
    u64 nearest = kNoExpiry;
    for (const TIMER_AppTimer_t &timer : g_timers) {
        if (!timer.open || !timer.running) continue;
        const u64 left = timer.timeoutMs > timer.elapsedMs ? timer.timeoutMs - timer.elapsedMs : 0;
        nearest = std::min(nearest, timer.skipTicks + std::max<u64>(1, (left + TIMER_TICK_MS - 1) / TIMER_TICK_MS));
    }
    return nearest;
}

// Counts `ticks` rounds at once on every running timer and calls each expired one's callback once.
void advance(u64 ticks) {
    g_tickCount.fetch_add(ticks);
    for (u32 id = 0; id < TIMER_COUNT; ++id) {
        TIMER_Callback_t callback = nullptr;
        u64 user = 0;
        {
            TimerTableLock lock;
            TIMER_AppTimer_t &timer = g_timers[id];
            if (!timer.open || !timer.running) continue;
            const u64 skipped = std::min(ticks, timer.skipTicks);
            timer.skipTicks -= skipped;
            timer.elapsedMs += (ticks - skipped) * TIMER_TICK_MS;
            if (timer.elapsedMs < timer.timeoutMs) continue;
            timer.elapsedMs = 0;
            if (timer.cyclic != 1) timer.running = 0;
            // Taken under the lock: a close racing this expiry must not hand a cleared or reused
            // slot's values to the call.
            callback = timer.callback;
            user = timer.user;
        }
        if (callback) callback(user);
    }
}

void appTimerTask(void *) {
    for (;;) {
        u64 planned;
        {
            TimerTableLock lock;
            planned = ticksToNearestExpiry();
            g_sleepStart = Clock::now();
            g_sleepTicks = planned;
            g_sleeping = true;
        }
        {
            std::unique_lock<std::mutex> lock(g_wakeLock);
            const auto changed = [] { return g_changed; };
            if (planned == kNoExpiry)
                g_wake.wait(lock, changed);
            else
                g_wake.wait_for(lock, std::chrono::milliseconds(planned * TIMER_TICK_MS), changed);
            g_changed = false;
        }
        u64 ticks;
        {
            TimerTableLock lock;
            ticks = ticksSlept();
            g_sleeping = false;
        }
        if (ticks > 0) advance(ticks);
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
    bool set = false;
    {
        TimerTableLock lock;
        if (TIMER_AppTimer_t *timer = openTimer(id)) {
            timer->timeoutMs = timeoutMs;
            timer->callback = callback;
            timer->cyclic = cyclic;
            timer->user = user;
            set = true;
        }
    }
    if (set) {
        wakeTask();  // a running timer's new time-out may be nearer than the task's sleep
        return 0;
    }
    diag_printf_error(kTraceModule, "TIMER_SetTimerParameter() - Timer not exist, refId=%d.\r\n", static_cast<int>(id));
    return -1;
}

void TIMER_StartAppTimer(u32 id) {
    bool started = false;
    {
        TimerTableLock lock;
        TIMER_AppTimer_t *timer = openTimer(id);
        if (timer && timer->timeoutMs != 0) {
            timer->running = 1;
            timer->elapsedMs = 0;
            timer->skipTicks = ticksSlept();
            started = true;
        }
    }
    if (started) {
        wakeTask();
        return;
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

u64 TIMER_GetTickCount(void) {
    TimerTableLock lock;
    return g_tickCount.load() + ticksSlept();
}

void TIMER_Tick(void) { advance(1); }

}  // extern "C"
