/*
 * Exercises the application timers in two ways. Most tests call TIMER_Tick themselves and so count
 * time-outs in exact ticks without a clock; the AppTimerTask tests let the task behind TIMER_Init
 * make the rounds and compare tick counts. Callbacks run on whichever thread makes the round, so
 * they report through atomics, a promise or a locked list. The timer table and g_calls are
 * process-wide, and tests such as the first expect no calls so far and no open timer, so they need
 * a state that no earlier test has touched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "mw_timer.h"
#include "thread_state.h"
#include "trace_capture.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_calls{0};
std::atomic<u64> g_lastUser{0};

// The user value is stored before the count goes up, so a thread that sees the new count also sees
// that call's value or a later one.
void count(u64 user) {
    g_lastUser = user;
    ++g_calls;
}

// Each tick is one round of TIMER_TICK_MS; a 1000 ms timer coming due on the 200th makes that 5
// ms.
void ticks(int n) {
    for (int i = 0; i < n; ++i) TIMER_Tick();
}

// Opens a timer, sets it to call `count` and starts it.
u32 started(u64 timeoutMs, u8 cyclic, u64 user = 0) {
    const u32 id = TIMER_OpenAppTimer();
    EXPECT_LT(id, static_cast<u32>(TIMER_COUNT));
    EXPECT_EQ(TIMER_SetTimerParameter(id, timeoutMs, count, cyclic, user), 0);
    TIMER_StartAppTimer(id);
    return id;
}

TEST(AppTimer, CyclicSecondTimerFiresEveryTwoHundredTicksUntilStopped) {
    const u32 id = started(1000, 1, 0xC0FFEE);
    ticks(199);
    EXPECT_EQ(g_calls, 0);
    ticks(1);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastUser, 0xC0FFEEu);
    ticks(199);
    EXPECT_EQ(g_calls, 1);
    ticks(1);
    EXPECT_EQ(g_calls, 2);
    TIMER_StopAppTimer(id);
    ticks(400);
    EXPECT_EQ(g_calls, 2);
}

class OneShot : public ::testing::TestWithParam<int> {};

TEST_P(OneShot, FiresOnceStaysOpenAndRestartsFromZero) {
    zeb::test::TraceCapture trace;
    const u32 id = started(20, static_cast<u8>(GetParam()));
    ticks(4);
    EXPECT_EQ(g_calls, 1);
    ticks(100);
    EXPECT_EQ(g_calls, 1) << "cyclic " << GetParam() << " stops after expiry";
    // The refused stop shows that expiry itself ended the run, while the timer stays open with its
    // parameters, so a start alone brings it back.
    TIMER_StopAppTimer(id);
    EXPECT_EQ(trace.count("TIMER_StopAppTimer() - failed"), 1u) << "no longer running";
    TIMER_StartAppTimer(id);
    ticks(3);
    EXPECT_EQ(g_calls, 1);
    ticks(1);
    EXPECT_EQ(g_calls, 2) << "still open: starts again from 0";
}

// 2 and 255 are non-zero yet must still act as one shot, so a plain truth test of the cyclic value
// would fail here.
INSTANTIATE_TEST_SUITE_P(CyclicValues, OneShot, ::testing::Values(0, 2, 255));

TEST(AppTimer, StartingARunningTimerResetsItsElapsedTime) {
    const u32 id = started(100, 1);
    ticks(15);
    TIMER_StartAppTimer(id);
    // 100 ms is 20 ticks: without the reset this would reach 30 and fire. After it, 15 + 5 make
    // the 20.
    ticks(15);
    EXPECT_EQ(g_calls, 0);
    ticks(5);
    EXPECT_EQ(g_calls, 1);
}

TEST(AppTimer, TimeOutsBelowATickExpireOnTheNextTick) {
    // 3 ms is less than one tick and is taken as one, so three ticks give three calls.
    started(3, 1);
    ticks(3);
    EXPECT_EQ(g_calls, 3);
}

TEST(AppTimer, WithoutTimeOutOrWhenNotOpenNothingStarts) {
    zeb::test::TraceCapture trace;
    const u32 id = TIMER_OpenAppTimer();
    ASSERT_EQ(TIMER_SetTimerParameter(id, 0, count, 1, 0), 0);
    TIMER_StartAppTimer(id);
    TIMER_StartAppTimer(id + 1);
    ticks(10);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(trace.count("TIMER_StartAppTimer() -  failed, refId="), 2u);
}

TEST(AppTimer, ThirtyThirdOpenFailsAndAClosedIdIsReused) {
    zeb::test::TraceCapture trace;
    for (u32 expected = 0; expected < TIMER_COUNT; ++expected) ASSERT_EQ(TIMER_OpenAppTimer(), expected);
    EXPECT_EQ(TIMER_OpenAppTimer(), static_cast<u32>(TIMER_INVALID_ID));
    EXPECT_EQ(trace.count("TIMER_OpenAppTimer() - failed,  refId=255.\r\n"), 1u);
    TIMER_CloseAppTimer(7);
    EXPECT_EQ(TIMER_OpenAppTimer(), 7u);
    TIMER_CloseAllAppTimer();
    EXPECT_EQ(TIMER_OpenAppTimer(), 0u);
}

TEST(AppTimer, IdsThatAreNotOpenAreRefusedByEveryOperation) {
    zeb::test::TraceCapture trace;
    // 3 is in range but not open, TIMER_COUNT is the first id past the range, and the others lie
    // beyond it.
    const u32 ids[] = {3, TIMER_COUNT, TIMER_INVALID_ID, 0xFFFFFFFFu};
    for (u32 id : ids) {
        SCOPED_TRACE(id);
        trace.clear();
        EXPECT_EQ(TIMER_SetTimerParameter(id, 1000, count, 1, 0), -1);
        TIMER_StartAppTimer(id);
        TIMER_StopAppTimer(id);
        TIMER_CloseAppTimer(id);
        EXPECT_EQ(trace.count("TIMER_SetTimerParameter() - Timer not exist"), 1u);
        EXPECT_EQ(trace.count("TIMER_StartAppTimer() -  failed"), 1u);
        EXPECT_EQ(trace.count("TIMER_StopAppTimer() - failed"), 1u);
        EXPECT_EQ(trace.count("TIMER_CloseAppTimer() - failed"), 1u);
    }
    EXPECT_EQ(TIMER_OpenAppTimer(), 0u) << "the refused close of 3 opened nothing";
    ticks(300);
    EXPECT_EQ(g_calls, 0);
}

TEST(AppTimer, ExpiryWithoutCallbackKeepsCounting) {
    const u32 id = TIMER_OpenAppTimer();
    ASSERT_EQ(TIMER_SetTimerParameter(id, 10, nullptr, 1, 0), 0);
    TIMER_StartAppTimer(id);
    ticks(4);
    // The timer has expired twice with no callback and is still running. Setting one now needs no
    // new start: 10 ms is 2 ticks, so it is called once.
    ASSERT_EQ(TIMER_SetTimerParameter(id, 10, count, 1, 0), 0);
    ticks(2);
    EXPECT_EQ(g_calls, 1);
}

// A callback may use the timers, its own included, because the lock is not held during the call.
u32 g_selfId = TIMER_INVALID_ID;
// The user value carries the id of the timer to start; the callback's own id has to come from
// g_selfId.
void closeSelfAndStartNext(u64 next) {
    TIMER_CloseAppTimer(g_selfId);
    TIMER_StartAppTimer(static_cast<u32>(next));
    ++g_calls;
}

TEST(AppTimer, CallbackMayCloseItselfAndStartAnother) {
    g_selfId = TIMER_OpenAppTimer();
    const u32 next = TIMER_OpenAppTimer();
    ASSERT_EQ(TIMER_SetTimerParameter(next, 10, count, 0, 99), 0);
    ASSERT_EQ(TIMER_SetTimerParameter(g_selfId, 5, closeSelfAndStartNext, 1, next), 0);
    TIMER_StartAppTimer(g_selfId);
    ticks(1);
    EXPECT_EQ(g_calls, 1);
    ticks(2);
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_lastUser, 99u);
    EXPECT_EQ(TIMER_OpenAppTimer(), g_selfId) << "the cyclic timer closed itself";
}

// A close that races an expiry: the call already on its way may still happen, later ones never do.
TEST(AppTimerRace, ClosedTimerNeverFiresAgain) {
    for (int round = 0; round < 100; ++round) {
        const u32 id = started(5, 1);
        std::atomic<bool> stop{false};
        std::thread ticker([&] {
            while (!stop) TIMER_Tick();
        });
        while (g_calls == 0) std::this_thread::yield();
        TIMER_CloseAppTimer(id);
        // Read only after the close has returned. With one ticking thread at most one call can
        // still be on its way, hence the + 1 below.
        const int atClose = g_calls;
        stop = true;
        ticker.join();
        EXPECT_LE(g_calls, atClose + 1);
        const int afterRace = g_calls;
        ticks(50);
        ASSERT_EQ(g_calls, afterRace) << "round " << round;
        // The wait for the first call needs the count at 0 before the next round starts its timer.
        g_calls = 0;
    }
}

// Two owners take turns on one slot; every call must get the user value of the callback it calls.
std::atomic<int> g_mismatches{0};
std::atomic<int> g_pairedCalls{0};
void ownerA(u64 user) {
    if (user != 0xA) ++g_mismatches;
    ++g_pairedCalls;
}
void ownerB(u64 user) {
    if (user != 0xB) ++g_mismatches;
    ++g_pairedCalls;
}

TEST(AppTimerRace, ReusedSlotNeverMixesCallbackAndUserValue) {
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) TIMER_Tick();
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Runs until there were 3000 turns and 200 calls, so that enough calls fell into a turn, but
    // gives up after 10 s.
    for (int i = 0; (i < 3000 || g_pairedCalls < 200) && std::chrono::steady_clock::now() < deadline; ++i) {
        const u32 id = TIMER_OpenAppTimer();
        // Both owners must get the same slot, or their parameters could not be mixed up.
        ASSERT_EQ(id, 0u);
        if (i % 2) {
            TIMER_SetTimerParameter(id, 5, ownerA, 1, 0xA);
        } else {
            TIMER_SetTimerParameter(id, 5, ownerB, 1, 0xB);
        }
        TIMER_StartAppTimer(id);
        std::this_thread::yield();
        TIMER_CloseAppTimer(id);
    }
    stop = true;
    ticker.join();
    EXPECT_GE(g_pairedCalls, 200);
    EXPECT_EQ(g_mismatches, 0);
}

std::promise<void> g_fired;
void fire(u64) { g_fired.set_value(); }

TEST(AppTimerTask, RunsTimersAndStartsOnce) {
    zeb::test::TraceCapture trace;
    ASSERT_EQ(TIMER_Init(), 0);
    const u32 id = TIMER_OpenAppTimer();
    // Cyclic 0 is needed: a second call of fire would make set_value throw.
    ASSERT_EQ(TIMER_SetTimerParameter(id, 20, fire, 0, 0), 0);
    TIMER_StartAppTimer(id);
    EXPECT_EQ(g_fired.get_future().wait_for(5s), std::future_status::ready);
    // A further call only reports 1 and creates no second task, so freshTask can call it every
    // time.
    EXPECT_EQ(TIMER_Init(), 1);
    EXPECT_EQ(trace.count("TIMER_Init() have run\r\n"), 1u);
    EXPECT_EQ(trace.count("KS_CreateTask() - name=apptimer"), 1u);
}

// The task between expiries: it sleeps instead of making empty rounds, yet every timer still
// expires on the round its time-out gives, counted from the round it started on.
struct Firing {
    u64 user;
    u64 tick;             // the tick count at the call
    long long switches;   // the task thread's sleeps so far
};
// Never destroyed: the task may still be in a call when the process exits.
std::mutex &g_firingsLock = *new std::mutex;
std::condition_variable &g_firingCame = *new std::condition_variable;
std::vector<Firing> &g_firings = *new std::vector<Firing>;
std::atomic<pid_t> g_taskThread{0};

void recordFiring(u64 user) {
    g_taskThread = zeb::test::currentThreadId();
    // Measured before taking the lock, so a wait for g_firingsLock does not count as a sleep in
    // this record.
    const Firing firing{user, TIMER_GetTickCount(), zeb::test::voluntarySwitches(zeb::test::currentThreadId())};
    std::lock_guard<std::mutex> lock(g_firingsLock);
    g_firings.push_back(firing);
    g_firingCame.notify_all();
}

// The task running, no timer open, no firing recorded.
void freshTask() {
    TIMER_Init();
    // Closing comes before clearing; the other way round, a running timer could add a firing to
    // the cleared list.
    TIMER_CloseAllAppTimer();
    std::lock_guard<std::mutex> lock(g_firingsLock);
    g_firings.clear();
}

// Waits for the n-th firing of the timer with that user value.
Firing nthFiring(u64 user, size_t n) {
    // Each wake-up scans the list again, counting only this timer's firings, with n starting at 1.
    // After 60 s it fails the test and returns a zeroed Firing.
    std::unique_lock<std::mutex> lock(g_firingsLock);
    Firing found{};
    const bool came = g_firingCame.wait_for(lock, 60s, [&] {
        size_t seen = 0;
        for (const Firing &f : g_firings) {
            if (f.user == user && ++seen == n) {
                found = f;
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(came) << "firing " << n << " of timer " << user;
    return found;
}

// The tick counts just before and just after a call: the round it acted on lies between.
struct TickSpan {
    u64 before;
    u64 after;
};
template <typename F>
TickSpan around(F f) {
    // Rounds may pass while f runs, so an expiry is expected within a range: counts of 100 and 101
    // around the start of a 1000 ms timer allow 300 to 301.
    TickSpan span{TIMER_GetTickCount(), 0};
    f();
    span.after = TIMER_GetTickCount();
    return span;
}

// A second timer started, or the first one's time-out changed, some time into the first one's wait.
struct Schedule {
    const char *name;
    u64 firstMs;
    int laterAfterMs;
    u64 secondMs;      // the second timer's time-out; 0: none
    u64 firstResetMs;  // the first timer's new time-out; 0: unchanged
};

void PrintTo(const Schedule &s, std::ostream *os) { *os << s.name; }

class AppTimerTaskRounds : public ::testing::TestWithParam<Schedule> {};

TEST_P(AppTimerTaskRounds, EachTimerExpiresOnTheRoundItsTimeOutGives) {
    const Schedule &s = GetParam();
    freshTask();
    constexpr u64 kFirst = 1, kSecond = 2;
    const u32 first = TIMER_OpenAppTimer();
    ASSERT_EQ(TIMER_SetTimerParameter(first, s.firstMs, recordFiring, 1, kFirst), 0);
    const TickSpan firstStart = around([&] { TIMER_StartAppTimer(first); });
    std::this_thread::sleep_for(std::chrono::milliseconds(s.laterAfterMs));
    u64 firstMs = s.firstMs;
    TickSpan later{};
    if (s.secondMs) {
        const u32 second = TIMER_OpenAppTimer();
        ASSERT_EQ(TIMER_SetTimerParameter(second, s.secondMs, recordFiring, 0, kSecond), 0);
        // With 20 ms started 300 ms into a 1000 ms wait, the task has to cut its longer sleep
        // short.
        later = around([&] { TIMER_StartAppTimer(second); });
        const Firing fired = nthFiring(kSecond, 1);
        EXPECT_GE(fired.tick, later.before + s.secondMs / TIMER_TICK_MS) << "no rounds from before its start";
        EXPECT_LE(fired.tick, later.after + s.secondMs / TIMER_TICK_MS);
    }
    if (s.firstResetMs) {
        later = around([&] { TIMER_SetTimerParameter(first, s.firstResetMs, recordFiring, 1, kFirst); });
        firstMs = s.firstResetMs;
    }
    // A new time-out still counts from the first start. 2000 ms changed to 1000 after 300 ms is
    // due 200 rounds from that start, not 260; changed to 100 ms it is due at 20, already passed
    // by about 40, so it fires on the round after the change.
    const u64 rounds = firstMs / TIMER_TICK_MS;
    // An expiry already passed by the new time-out comes on the next round.
    const u64 earliest = std::max(firstStart.before + rounds, s.firstResetMs ? later.before + 1 : 0);
    const u64 latest = std::max(firstStart.after + rounds, s.firstResetMs ? later.after + 1 : 0);
    const Firing one = nthFiring(kFirst, 1);
    EXPECT_GE(one.tick, earliest);
    EXPECT_LE(one.tick, latest);
    const Firing two = nthFiring(kFirst, 2);
    EXPECT_EQ(two.tick, one.tick + rounds) << "cyclic: the next expiry is a whole time-out later";
    // Making every round the task would sleep once a round; it sleeps a few times a period.
    const long long allowed = static_cast<long long>(std::max<u64>(rounds / 4, 10));
    // 200 rounds allow fewer than 50 sleeps; 20 rounds would give 5, which is raised to 10.
    EXPECT_LT(two.switches - one.switches, allowed) << "the task woke for empty rounds";
    TIMER_CloseAllAppTimer();
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, AppTimerTaskRounds,
    ::testing::Values(Schedule{"Alone", 1000, 0, 0, 0}, Schedule{"ShortOneStartedMidway", 1000, 300, 20, 0},
                      Schedule{"TimeOutShortenedMidway", 2000, 300, 0, 1000},
                      Schedule{"TimeOutShortenedBelowWhatPassed", 2000, 300, 0, 100}),
    [](const ::testing::TestParamInfo<Schedule> &info) { return std::string(info.param.name); });

TEST(AppTimerTask, WithNothingRunningItSleepsAndTheCountFollowsTheClock) {
    freshTask();
    const u32 id = TIMER_OpenAppTimer();
    ASSERT_EQ(TIMER_SetTimerParameter(id, 5, recordFiring, 0, 7), 0);
    TIMER_StartAppTimer(id);
    nthFiring(7, 1);
    const pid_t task = g_taskThread;
    // The task may still be on its way from the callback back to sleep, and that switch would
    // spoil the count.
    ASSERT_TRUE(zeb::test::waitUntilAsleep(task, 60s));
    using Clock = std::chrono::steady_clock;
    const long long switchesBefore = zeb::test::voluntarySwitches(task);
    // Clock reads on both sides of each tick read give a shorter and a longer span. 300 ms is 60
    // rounds, so the count must grow by at least 59 and, when the outer span is just over 300 ms,
    // by at most 61.
    const Clock::time_point outerBegin = Clock::now();
    const u64 begin = TIMER_GetTickCount();
    const Clock::time_point innerBegin = Clock::now();
    std::this_thread::sleep_for(300ms);
    const Clock::time_point innerEnd = Clock::now();
    const u64 end = TIMER_GetTickCount();
    const Clock::time_point outerEnd = Clock::now();
    const long long switchesAfter = zeb::test::voluntarySwitches(task);
    const auto rounds = [](Clock::duration d) { return static_cast<u64>(d / std::chrono::milliseconds(TIMER_TICK_MS)); };
    EXPECT_GE(end - begin + 1, rounds(innerEnd - innerBegin));
    EXPECT_LE(end - begin, rounds(outerEnd - outerBegin) + 1);
    // The count moved on while the task slept, so reading it neither needs nor causes a round.
    EXPECT_EQ(switchesAfter, switchesBefore) << "the task woke with no timer running";
}

}  // namespace
