/*
 * Exercises the OS layer with real threads and real time: semaphores, the tick count and thread
 * creation. The semaphore tests use short sleeps to let another thread reach its wait, and their
 * time limits leave room for a loaded machine. Thread ids come from one counter for the whole
 * process, so the test of the first id runs in a process of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <vector>

#include "ks_os.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(OsSemaphore, ZeroTimeoutOnlyTries) {
    KS_Sem_t sem = 0;
    KS_OsSemCreate(&sem, "t", 0);
    ASSERT_NE(sem, 0u);
    const auto start = Clock::now();
    EXPECT_EQ(KS_OsSemWait(&sem, 0), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(KS_OsSemRelease(&sem), 0);
    EXPECT_EQ(KS_OsSemWait(&sem, 0), 1);
    EXPECT_EQ(KS_OsSemWait(&sem, 0), 0) << "the count went back to 0";
    KS_OsSemDestroy(&sem);
}

TEST(OsSemaphore, TimedWaitLastsItsTimeOut) {
    KS_Sem_t sem = 0;
    KS_OsSemCreate(&sem, "t", 0);
    const auto start = Clock::now();
    // More than one second, so both the whole second and the remaining 500 ms have to count.
    EXPECT_EQ(KS_OsSemWait(&sem, 1500), 0);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    KS_OsSemDestroy(&sem);
}

TEST(OsSemaphore, WakesWaitersFirstInFirstOut) {
    KS_Sem_t sem = 0;
    KS_OsSemCreate(&sem, "t", 0);
    std::vector<int> order;
    std::mutex orderLock;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            ASSERT_EQ(KS_OsSemWait(&sem, KS_WAIT_FOREVER), 1);
            std::lock_guard<std::mutex> g(orderLock);
            order.push_back(i);
        });
        // Each waiter is queued before the next one starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (int i = 0; i < 4; ++i) {
        KS_OsSemRelease(&sem);
        // The pause lets the woken thread record its index before the next release, so the list
        // shows the order of waking.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto &t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    KS_OsSemDestroy(&sem);
}

TEST(OsSemaphore, DestroyReleasesWaitersAndRefusesTheOldName) {
    KS_Sem_t sem = 0;
    KS_OsSemCreate(&sem, "t", 0);
    // Destroying sets sem to 0; the copy keeps the old name for the waiter and for the calls after
    // the slot is reused.
    KS_Sem_t copy = sem;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = KS_OsSemWait(&copy, KS_WAIT_FOREVER); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    KS_OsSemDestroy(&sem);
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sem, 0u);
    KS_Sem_t reused = 0;
    KS_OsSemCreate(&reused, "t", 1);
    EXPECT_NE(reused, copy) << "a reused slot gets a new name";
    EXPECT_EQ(KS_OsSemRelease(&copy), -1);
    EXPECT_EQ(KS_OsSemWait(&copy, 0), 0);
    KS_OsSemDestroy(&reused);
}

TEST(OsClock, TickCountStartsAtZeroAndGrows) {
    EXPECT_EQ(KS_OsTickCountGet(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Only a lower bound, since a sleep may last longer than asked.
    EXPECT_GE(KS_OsTickCountGet(), 20u);
}

struct StackProbe {
    std::atomic<size_t> bytes{0};
    std::atomic<bool> argWasNull{false};
};

// Records the stack size of the thread it runs on. The probe pointer is static because a high
// thread gets no argument, so a thread with the argument must have run first.
void probeStack(void *arg) {
    static StackProbe *probe;
    if (arg) probe = static_cast<StackProbe *>(arg);
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    probe->argWasNull = arg == nullptr;
    probe->bytes = size;
}

TEST(OsThread, StackIsWordsTimesFourAndHighThreadsKeepTheDefault) {
    StackProbe probe;
    u32 id = 0;
    KS_ThreadHandle_t handle = KS_OsThreadCreate(409600, probeStack, &probe, 1, &id);
    ASSERT_NE(id, 0u);
    KS_OsThreadJoin(handle);
    // The size is given in words of four bytes: 409600 * 4 = 1638400.
    EXPECT_EQ(probe.bytes.load(), 1638400u);

    u32 highId = 0;
    handle = KS_OsHighThreadCreate(409600, probeStack, &probe, 1, &highId);
    KS_OsThreadJoin(handle);
    EXPECT_TRUE(probe.argWasNull.load()) << "high threads run with a NULL argument";
    EXPECT_NE(probe.bytes.load(), 1638400u);
    // Both kinds of thread draw their ids from the same counter.
    EXPECT_EQ(highId, id + 1);
}

void noop(void *) {}

int firstTwoIds() {
    u32 first = 0, second = 0;
    KS_ThreadHandle_t a = KS_OsThreadCreate(0, noop, nullptr, 1, &first);
    KS_ThreadHandle_t b = KS_OsThreadCreate(0, noop, nullptr, 1, &second);
    KS_OsThreadJoin(a);
    KS_OsThreadJoin(b);
    return first == 0x55AA && second == 0x55AB ? 0 : 1;
}

// Runs in a fresh process, where no thread was created through the OS layer yet.
TEST(OsThreadDeathTest, FirstIdIsCounterStartAndIdsAreConsecutive) {
    // This style runs the test binary again for the child, so no earlier test has moved the
    // counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(firstTwoIds()), ::testing::ExitedWithCode(0), "");
}

TEST(OsThread, MissingFunctionIsReportedNotStarted) {
    // Starts at 123 so that the 0 below shows that the failed call wrote it.
    u32 id = 123;
    EXPECT_EQ(KS_OsThreadCreate(0, nullptr, nullptr, 1, &id), KS_ThreadHandle_t{});
    EXPECT_EQ(id, 0u);
}

}  // namespace
