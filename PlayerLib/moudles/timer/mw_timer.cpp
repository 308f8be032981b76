#include "mw_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
    u8 cyclic;
    u8 open;
    u8 running;
};

using SteadyClock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(TIMER_TICK_MS);
constexpr u64 kNoExpiry = std::numeric_limits<u64>::max();
// A wait only bounds the task's sleep; any wake works the rounds out again.
constexpr u64 kLongestIdleWaitMs = 3600000;

// While no running timer expires on the next round the task does not wake every 5 ms: it waits
// until the round before the first expiry (for good when nothing runs), and the rounds it slept
// through are counted by the time that passed. A start or a new setting wakes it to work the
// rounds out again.
struct IdleWait {
    bool active = false;
    bool wakePosted = false;
    SteadyClock::time_point since{};  // rounds before this moment are counted
    u64 roundsLeft = 0;               // may still be counted without passing an expiry
};

// Guarded by g_timerLock, which is taken alone and never held while a callback runs.
TIMER_AppTimer_t g_timers[TIMER_COUNT];
std::atomic<u64> g_tickCount{0};
IdleWait g_idle;
KS_Sem_t g_timerLock = 0;
// Released to end the task's idle wait early.
KS_Sem_t g_idleWake = 0;
std::once_flag g_lockOnce;

// Serialises TIMER_Init's first-call check; never held together with g_timerLock.
std::mutex g_initMutex;
bool g_started = false;

// Created on first use, so no operation ever runs before it.
KS_Sem_t *timerLock() {
    std::call_once(g_lockOnce, [] {
        KS_OsSemCreate(&g_timerLock, "timerLock", 1);
        KS_OsSemCreate(&g_idleWake, "timerIdleWake", 0);
    });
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

// Rounds until the first running timer expires; kNoExpiry when none runs. The caller holds the lock.
u64 roundsToFirstExpiryLocked() {
    u64 rounds = kNoExpiry;
    for (const TIMER_AppTimer_t &timer : g_timers) {
        if (!timer.open || !timer.running) continue;
        const u64 left = timer.elapsedMs >= timer.timeoutMs ? 0 : timer.timeoutMs - timer.elapsedMs;
        rounds = std::min<u64>(rounds, std::max<u64>(1, (left + TIMER_TICK_MS - 1) / TIMER_TICK_MS));
    }
    return rounds;
}

// Rounds of the idle wait that have passed and are not counted yet. The caller holds the lock.
u64 idleRoundsDueLocked(SteadyClock::time_point now) {
    if (!g_idle.active || now <= g_idle.since) return 0;
    return std::min<u64>(static_cast<u64>((now - g_idle.since) / kTick), g_idle.roundsLeft);
}

// Counts the rounds slept through so far: the tick count and every running timer advance as the
// 5 ms rounds would have advanced them. The caller holds the lock.
void countIdleRoundsLocked() {
    const u64 rounds = idleRoundsDueLocked(SteadyClock::now());
    if (rounds == 0) return;
    for (TIMER_AppTimer_t &timer : g_timers) {
        if (timer.open && timer.running) timer.elapsedMs += rounds * TIMER_TICK_MS;
    }
    g_tickCount.fetch_add(rounds);
    g_idle.since += rounds * kTick;
    g_idle.roundsLeft -= rounds;
}

// Before a change that may bring an expiry nearer: counts what was slept through and has the task
// work the rounds out again. The caller holds the lock.
void interruptIdleLocked() {
    if (!g_idle.active) return;
    countIdleRoundsLocked();
    g_idle.roundsLeft = 0;
    if (!g_idle.wakePosted) {
        g_idle.wakePosted = true;
        KS_OsSemRelease(&g_idleWake);
    }
}

// How long the task may wait before its next round: 0 when a timer expires on it, else the time
// to the round before the first expiry (KS_WAIT_FOREVER when none runs), the wait then begun.
u32 beginIdleWait() {
    TimerTableLock lock;
    const u64 rounds = roundsToFirstExpiryLocked();
    if (rounds <= 1) return 0;
    g_idle.active = true;
    g_idle.wakePosted = false;
    g_idle.since = SteadyClock::now();
    g_idle.roundsLeft = rounds == kNoExpiry ? kNoExpiry : rounds - 1;
    if (rounds == kNoExpiry) return KS_WAIT_FOREVER;
    return static_cast<u32>(std::min<u64>(g_idle.roundsLeft * TIMER_TICK_MS, kLongestIdleWaitMs));
}

void endIdleWait() {
    TimerTableLock lock;
    countIdleRoundsLocked();
    g_idle.active = false;
    // A wake posted as the wait timed out would end the next wait at once.
    while (KS_OsSemWait(&g_idleWake, 0) == 1) {
    }
}

void appTimerTask(void *) {
    for (;;) {
        const u32 waitMs = beginIdleWait();
        if (waitMs == 0) {
            KS_Sleep(TIMER_TICK_MS);
            TIMER_Tick();
            continue;
        }
        KS_OsSemWait(&g_idleWake, waitMs);
        endIdleWait();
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
            if (timer->running) interruptIdleLocked();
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
            interruptIdleLocked();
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

u64 TIMER_GetTickCount(void) {
    TimerTableLock lock;
    return g_tickCount.load() + idleRoundsDueLocked(SteadyClock::now());
}

void TIMER_Tick(void) {
    // One lock for the round, released only around a callback: while timers are due the task runs
    // 200 rounds a second, mostly over closed or stopped timers.
    KS_Sem_t *lock = timerLock();
    KS_OsSemWait(lock, KS_WAIT_FOREVER);
    // A round made by another caller during the task's idle wait moves the expiries nearer.
    interruptIdleLocked();
    g_tickCount.fetch_add(1);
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
