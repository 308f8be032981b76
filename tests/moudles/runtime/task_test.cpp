/*
 * Checks the message queues, the tasks built on them and the memory wrappers. A test fills a queue
 * with numbered commands, so the numbers that come out show both how many messages survived and in
 * what order. Tasks are addressed by id; where a test needs a full task queue it creates a task
 * that never receives and drains the queue itself. Tasks are left running, so the test that counts
 * table entries needs a fresh process.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ks_task.h"
#include "trace_capture.h"

namespace {

// Every field but the command is zero, so the payload is null and a receiver has nothing to free.
KS_QueueMsg_t message(u32 cmd) {
    KS_QueueMsg_t msg{};
    msg.cmd = cmd;
    return msg;
}

// Empties the queue with a zero time-out, oldest message first, and stops at the first receive
// that finds nothing.
std::vector<u32> drain(KS_Queue_t *queue) {
    std::vector<u32> cmds;
    KS_QueueMsg_t msg{};
    while (KS_ReceiveQueue(queue, &msg, 0) == 1) cmds.push_back(msg.cmd);
    return cmds;
}

// Gives each test a new queue of depth 50 whose full-queue policy is the test parameter.
class Queue : public ::testing::TestWithParam<u32> {
protected:
    void SetUp() override { KS_CreateQueue(&queue_, GetParam(), sizeof(KS_QueueMsg_t), 50, "test"); }
    void TearDown() override { KS_DestroyQueue(&queue_); }
    // Sends the commands 0 to count - 1, so a later drain can check the order as well as the
    // number. Filling past 49 would block for ever under KS_QUEUE_WAIT.
    void fill(u32 count) {
        for (u32 i = 0; i < count; ++i) {
            const KS_QueueMsg_t msg = message(i);
            ASSERT_EQ(KS_SendQueue(&queue_, &msg), 1);
        }
    }
    KS_Queue_t queue_{};
};

TEST_P(Queue, DepthFiftyHoldsFortyNine) {
    // One entry of the depth stays unused, so 50 gives room for 49 messages.
    fill(49);
    KS_QueueMsg_t peek{};
    ASSERT_EQ(KS_GetCurQueueMsg(&queue_, &peek), 1);
    EXPECT_EQ(peek.cmd, 0u) << "peeking leaves the oldest in place";
    // The next send would wait for a receiver, and this thread is the only one there is.
    if (GetParam() == KS_QUEUE_WAIT) return;  // covered by BlockedSenderContinuesAfterOneReceive
    const KS_QueueMsg_t extra = message(99);
    // The two policies differ in what the sender learns: 2 says that the queue was full, 0 only
    // that the message was not sent.
    EXPECT_EQ(KS_SendQueue(&queue_, &extra), GetParam() == KS_QUEUE_RETURN_FULL ? 2 : 0);
    std::vector<u32> expected(49);
    for (u32 i = 0; i < 49; ++i) expected[i] = i;
    EXPECT_EQ(drain(&queue_), expected) << "a refused send leaves the queue unchanged";
}

INSTANTIATE_TEST_SUITE_P(Policies, Queue, ::testing::Values(KS_QUEUE_WAIT, KS_QUEUE_RETURN_FULL, KS_QUEUE_DROP));

TEST(QueueWait, BlockedSenderContinuesAfterOneReceive) {
    KS_Queue_t queue{};
    KS_CreateQueue(&queue, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "test");
    for (u32 i = 0; i < 49; ++i) {
        const KS_QueueMsg_t msg = message(i);
        ASSERT_EQ(KS_SendQueue(&queue, &msg), 1);
    }
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        const KS_QueueMsg_t msg = message(100);
        EXPECT_EQ(KS_SendQueue(&queue, &msg), 1);
        sent = true;
    });
    // Gives the sender time to reach its wait; without it the flag could be false merely because
    // the thread had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(sent.load()) << "the sender waits while the queue is full";

    KS_QueueMsg_t got{};
    ASSERT_EQ(KS_ReceiveQueue(&queue, &got, KS_WAIT_FOREVER), 1);
    EXPECT_EQ(got.cmd, 0u);
    sender.join();
    EXPECT_TRUE(sent.load());

    const std::vector<u32> rest = drain(&queue);
    ASSERT_EQ(rest.size(), 49u);
    // Commands 1 to 48 remain at the indexes 0 to 47, and the late 100 follows at index 48, which
    // makes 49.
    EXPECT_EQ(rest[47], 48u);
    EXPECT_EQ(rest.back(), 100u) << "lands behind the 48 that remained";
    KS_DestroyQueue(&queue);
}

TEST(QueueWait, EveryBlockedSenderContinuesWhenRoomAppears) {
    KS_Queue_t queue{};
    KS_CreateQueue(&queue, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "test");
    for (u32 i = 0; i < 49; ++i) {
        const KS_QueueMsg_t msg = message(i);
        ASSERT_EQ(KS_SendQueue(&queue, &msg), 1);
    }
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    for (u32 i = 0; i < 3; ++i) {
        senders.emplace_back([&, i] {
            const KS_QueueMsg_t msg = message(100 + i);
            EXPECT_EQ(KS_SendQueue(&queue, &msg), 1);
            ++sent;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sent.load(), 0);

    KS_QueueMsg_t got{};
    // Three receives in a row, possibly before any sender has run again, so each of them has to
    // lead to a wake-up of its own.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KS_ReceiveQueue(&queue, &got, 0), 1);
    for (std::thread &sender : senders) sender.join();  // hangs when a sender missed its wake-up
    EXPECT_EQ(sent.load(), 3);
    // 49 - 3 received + 3 sent late.
    EXPECT_EQ(drain(&queue).size(), 49u);
    KS_DestroyQueue(&queue);
}

// A receiver woken by a send must find the queue lock free: blocking on it costs a second sleep
// and wake-up per message, which doubles a round trip's cost on a shared core.
TEST(QueueWakeUp, ReceiverOnTheSendersCoreSleepsOncePerMessage) {
    constexpr int kRoundTrips = 2000;
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    // Both threads must share one core for the measurement. The echo thread is created after the
    // affinity is set and inherits it.
    CPU_SET(sched_getcpu(), &oneCore);
    cpu_set_t previous;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof previous, &previous), 0);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof oneCore, &oneCore), 0);

    KS_Queue_t requests{}, replies{};
    KS_CreateQueue(&requests, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "requests");
    KS_CreateQueue(&replies, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "replies");
    long receiverSleeps = 0;
    std::thread echo([&] {
        KS_QueueMsg_t msg{};
        ASSERT_EQ(KS_ReceiveQueue(&requests, &msg, KS_WAIT_FOREVER), 1);  // the start signal
        rusage before{}, after{};
        // Taken after the start signal, so the wait for that signal is not counted.
        getrusage(RUSAGE_THREAD, &before);
        for (int i = 0; i < kRoundTrips; ++i) {
            ASSERT_EQ(KS_ReceiveQueue(&requests, &msg, KS_WAIT_FOREVER), 1);
            ASSERT_EQ(KS_SendQueue(&replies, &msg), 1);
        }
        getrusage(RUSAGE_THREAD, &after);
        // ru_nvcsw counts the times the thread gave up the core to wait. A second sleep for each
        // message would bring it near 4000, well past the limit of 2000.
        receiverSleeps = after.ru_nvcsw - before.ru_nvcsw;
    });
    KS_QueueMsg_t msg = message(0);
    ASSERT_EQ(KS_SendQueue(&requests, &msg), 1);
    for (int i = 0; i < kRoundTrips; ++i) {
        msg = message(static_cast<u32>(i));
        ASSERT_EQ(KS_SendQueue(&requests, &msg), 1);
        ASSERT_EQ(KS_ReceiveQueue(&replies, &msg, KS_WAIT_FOREVER), 1);
        EXPECT_EQ(msg.cmd, static_cast<u32>(i));
    }
    // The join also orders the echo thread's write of the plain long before the read below.
    echo.join();
    // Puts the old affinity back, or the tests that follow would stay on one core.
    pthread_setaffinity_np(pthread_self(), sizeof previous, &previous);
    KS_DestroyQueue(&requests);
    KS_DestroyQueue(&replies);
    EXPECT_LT(receiverSleeps, kRoundTrips) << "voluntary context switches of the receiver";
}

// A producer faster than its consumer finds the queue full for every message of a burst; one line
// starts the burst and one ends it with the count, instead of one per message.
TEST(QueueFull, ABurstOfRefusedSendsIsTracedOnceWithItsCount) {
    // The waiting policy is left out because its send would block instead of being refused.
    for (const u32 policy : {u32{KS_QUEUE_DROP}, u32{KS_QUEUE_RETURN_FULL}}) {
        SCOPED_TRACE(policy);
        KS_Queue_t queue{};
        KS_CreateQueue(&queue, policy, sizeof(KS_QueueMsg_t), 50, "test");
        // Created after the queue, so that the total of two lines checked below covers the sends
        // and the receive only.
        zeb::test::TraceCapture trace;
        for (u32 i = 0; i < 49; ++i) {
            const KS_QueueMsg_t msg = message(i);
            ASSERT_EQ(KS_SendQueue(&queue, &msg), 1);
        }
        for (u32 i = 0; i < 1000; ++i) {
            const KS_QueueMsg_t msg = message(i);
            EXPECT_NE(KS_SendQueue(&queue, &msg), 1);
        }
        KS_QueueMsg_t got{};
        ASSERT_EQ(KS_ReceiveQueue(&queue, &got, 0), 1);
        const KS_QueueMsg_t after = message(1000);
        // The first send accepted after the burst is what ends it and writes the count; making
        // room alone would not.
        ASSERT_EQ(KS_SendQueue(&queue, &after), 1);
        EXPECT_EQ(trace.count("KS_SendQueue() - queue is full"), 1u);
        EXPECT_EQ(trace.count("KS_SendQueue() - queue was full for 1000 sends"), 1u);
        EXPECT_EQ(trace.texts().size(), 2u);
        KS_DestroyQueue(&queue);
    }
}

TEST(QueueReceive, ZeroTimeoutReturnsAtOnce) {
    KS_Queue_t queue{};
    // A message size and a depth of 0 select the defaults, 32 bytes and 50 entries.
    KS_CreateQueue(&queue, KS_QUEUE_DROP, 0, 0, "test");
    EXPECT_EQ(queue.msgSize, 32u);
    EXPECT_EQ(queue.depth, 50u);
    KS_QueueMsg_t buf{};
    EXPECT_EQ(KS_ReceiveQueue(&queue, &buf, 0), 0);
    // A null buffer is refused in both directions with the same 0 as an empty queue.
    EXPECT_EQ(KS_ReceiveQueue(&queue, nullptr, 0), 0);
    EXPECT_EQ(KS_SendQueue(&queue, nullptr), 0);
    KS_DestroyQueue(&queue);
    EXPECT_EQ(queue.ring, nullptr);
}

// The queue copies by its own message size, 16 bytes here, whatever the size of the caller's
// buffers.
TEST(QueueReceive, ShortFormCopiesOnlySixteenBytes) {
    KS_Queue_t queue{};
    KS_CreateQueue(&queue, KS_QUEUE_DROP, sizeof(KS_QueueShortMsg_t), 50, "short");
    u8 big[24];
    for (int i = 0; i < 24; ++i) big[i] = static_cast<u8>(i + 1);
    ASSERT_EQ(KS_SendQueue(&queue, big), 1);
    u8 out[24];
    // 0xEE does not occur among the values 1 to 24 that are sent, so any byte written past the
    // 16th would be noticed.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(KS_ReceiveQueue(&queue, out, 0), 1);
    EXPECT_EQ(std::memcmp(out, big, 16), 0);
    for (int i = 16; i < 24; ++i) EXPECT_EQ(out[i], 0xEE);
    KS_DestroyQueue(&queue);
}

// A task that echoes every command back to a reply queue, receiving by its own id from the start.
KS_Queue_t *g_replies = nullptr;
// Written by the task before its first receive, so they are set by the time the test has its
// reply.
std::atomic<u32> g_taskSeenId{0};
std::atomic<u32> g_curIdInTask{0};

// The argument is the task's own table entry, from which it takes its id. It answers each command
// with the command plus the first payload byte and then waits for the next.
void echoTask(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    g_taskSeenId = entry->taskId;
    g_curIdInTask = KS_GetCurTaskId();
    for (;;) {
        KS_QueueMsg_t msg{};
        if (KS_ReceiveQueueByTaskid(entry->taskId, &msg, KS_WAIT_FOREVER) != 1) continue;
        if (msg.payload) {
            msg.cmd += static_cast<const u8 *>(msg.payload)[0];
            // The receiver owns the payload. The pointer is cleared before the message is echoed,
            // so the reply does not carry freed memory.
            KS_Free(msg.payload);
            msg.payload = nullptr;
        }
        KS_SendQueue(g_replies, &msg);
    }
}

// Never touches its queue, so what a test sends to it stays there until the test receives it.
void idleTask(void *) {
    for (;;) KS_Sleep(1000);
}

TEST(Task, KnowsItsIdBeforeItsFirstReceiveAndAnswers) {
    KS_OSInitialise();
    KS_Queue_t replies{};
    KS_CreateQueue(&replies, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "replies");
    g_replies = &replies;
    const u32 id = KS_CreateTask("echo", echoTask, 0, 0, 65536, 81, 0, 24, 50, 1, 15);
    ASSERT_NE(id, 0u);
    const u8 seven = 7;
    // The task gets a copy of the byte: 10 + 7 gives the 17 expected below.
    EXPECT_EQ(KS_SendCmd(id, 10, 0, &seven, 1, 8), 1);
    KS_QueueMsg_t reply{};
    ASSERT_EQ(KS_ReceiveQueue(&replies, &reply, 2000), 1);
    EXPECT_EQ(reply.cmd, 17u) << "the payload copy reached the task";
    EXPECT_EQ(g_taskSeenId.load(), id);
    EXPECT_EQ(g_curIdInTask.load(), id);
    EXPECT_EQ(KS_GetCurTaskId(), 0xFFFFu) << "the test's own thread is no task";
    EXPECT_EQ(KS_GetTaskAid(id), 15u);
    // The echo task lives on, but with nothing more sent to it, it stays in its receive and does
    // not use the pointer again.
    g_replies = nullptr;
    KS_DestroyQueue(&replies);
}

TEST(Task, ASendThatMustNotWaitIsRefusedByAFullQueueOfTheWaitingPolicy) {
    KS_OSInitialise();
    const u32 id = KS_CreateTask("idle", idleTask, 0, 0, 65536, 81, KS_QUEUE_WAIT, 24, 50, 1, 15);
    ASSERT_NE(id, 0u);
    const u8 byte = 1;
    // Fills the queue to its 49 messages; the next send would wait under this policy if it were an
    // ordinary one.
    for (int i = 0; i < 49; ++i) ASSERT_EQ(KS_SendCmdNoWait(id, static_cast<u32>(i), 0, &byte, 1, 8), 1);
    EXPECT_EQ(KS_SendCmdNoWait(id, 49, 0, &byte, 1, 8), KS_QUEUE_FULL) << "returns instead of waiting";
    // No such task gives 0, which a caller can tell from KS_QUEUE_FULL.
    EXPECT_EQ(KS_SendCmdNoWait(0, 1, 0, &byte, 1, 8), 0);
    KS_QueueMsg_t msg{};
    ASSERT_EQ(KS_ReceiveQueueByTaskid(id, &msg, 0), 1);
    EXPECT_EQ(msg.cmd, 0u);
    // Each accepted send left a payload copy in the queue; the test receives in the task's place
    // and so has to free them.
    KS_Free(msg.payload);
    EXPECT_EQ(KS_SendCmdNoWait(id, 50, 0, &byte, 1, 8), 1);
    while (KS_ReceiveQueueByTaskid(id, &msg, 0) == 1) KS_Free(msg.payload);
}

TEST(Task, ABoundedSendWaitsForRoomNoLongerThanItsBound) {
    KS_OSInitialise();
    const u32 id = KS_CreateTask("bounded", idleTask, 0, 0, 65536, 81, KS_QUEUE_WAIT, 24, 50, 1, 15);
    ASSERT_NE(id, 0u);
    for (u32 i = 0; i < 49; ++i) {
        const KS_QueueMsg_t msg = message(i);
        ASSERT_EQ(KS_SendQueueByTaskidWithin(id, &msg, 0), 1);
    }
    const KS_QueueMsg_t late = message(100);
    EXPECT_EQ(KS_SendQueueByTaskidWithin(id, &late, 0), KS_QUEUE_FULL) << "0: not at all";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KS_SendQueueByTaskidWithin(id, &late, 200), KS_QUEUE_FULL);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 10 ms below the bound, so that rounding in the wait does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(190)) << "it waits for room first";

    // Room that comes within the bound takes the message.
    std::thread receiver([id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        KS_QueueMsg_t got{};
        EXPECT_EQ(KS_ReceiveQueueByTaskid(id, &got, 0), 1);
    });
    // Room comes after about 50 ms. The bound of ten seconds only has to be long enough for a slow
    // machine.
    EXPECT_EQ(KS_SendQueueByTaskidWithin(id, &late, 10000), 1);
    receiver.join();
    KS_QueueMsg_t msg{};
    u32 last = 0;
    int left = 0;
    while (KS_ReceiveQueueByTaskid(id, &msg, 0) == 1) {
        last = msg.cmd;
        ++left;
    }
    // 49 - 1 received + 1 sent late, with the late command 100 at the end.
    EXPECT_EQ(left, 49);
    EXPECT_EQ(last, 100u);
    EXPECT_EQ(KS_SendQueueByTaskidWithin(0, &late, 10), 0);
}

TEST(Task, SendByIdRefusesUnknownAndZero) {
    const KS_QueueMsg_t msg = message(1);
    EXPECT_EQ(KS_SendQueueByTaskid(0, &msg), 0);
    // Ids are handed out upwards from 0x55AA, so 0x1234 belongs to no task.
    EXPECT_EQ(KS_SendQueueByTaskid(0x1234, &msg), 0);
    EXPECT_EQ(KS_SendCmd(0x1234, 1, 0, "abc", 3, 8), 0) << "the copy is freed (ASan would see a leak)";
    EXPECT_EQ(KS_ReceiveQueueByTaskid(0, nullptr, 0), 0);
    // For an unknown id the 0 does not mean that messages are waiting; an existing task with an
    // empty queue gives 1.
    EXPECT_EQ(KS_IsQueueEmptyByTaskid(0), 0);
}

TEST(Task, LookupByAidComparesOnlyTheLowByte) {
    const u32 a = KS_CreateTask("aid3", idleTask, 0, 0, 0, 0, 0, 24, 50, 1, 0x43);
    const u32 b = KS_CreateTask("aid77", idleTask, 0, 0, 0, 0, 0, 24, 50, 1, 0x4D);
    const u32 c = KS_CreateTask("aid77b", idleTask, 0, 0, 0, 0, 0, 24, 50, 1, 0x4D);
    ASSERT_TRUE(a && b && c);
    // Of 0x14D only the low byte 0x4D is compared. Two tasks have it, and the one created first is
    // found.
    EXPECT_EQ(KS_GetTaskIdByAid(0x100 + 0x4D), b);
    // The low byte is 0, which none of the tasks created here has.
    EXPECT_EQ(KS_GetTaskIdByAid(0x100), 0u);
    EXPECT_EQ(KS_IsQueueEmptyByTaskid(a), 1);
    EXPECT_EQ(KS_FreeTaskId(b), static_cast<int>(b));
    // With the first match freed, the same lookup moves on to the second task; freeing the first
    // again gives -1.
    EXPECT_EQ(KS_GetTaskIdByAid(0x4D), c);
    EXPECT_EQ(KS_FreeTaskId(b), -1);
}

// Creates 64 tasks with the consecutive ids 0x55AA to 0x55E9 and then one more, which must get 0.
// The last accepted task must still answer for its queue afterwards. The result is an exit status,
// so 0 means success.
int fillTheTable() {
    const u32 first = KS_CreateTask("t", idleTask, 0, 0, 0, 0, 0, 24, 2, 1, 1);
    u32 last = first;
    for (int i = 1; i < 64; ++i) last = KS_CreateTask("t", idleTask, 0, 0, 0, 0, 0, 24, 2, 1, 1);
    const u32 refused = KS_CreateTask("t", idleTask, 0, 0, 0, 0, 0, 24, 2, 1, 1);
    const bool ok = first == 0x55AA && last == 0x55AA + 63 && refused == 0 && KS_IsQueueEmptyByTaskid(last) == 1;
    return ok ? 0 : 1;
}

// Runs in a fresh process so the table starts empty.
TEST(TaskDeathTest, SixtyFifthTaskIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(fillTheTable()), ::testing::ExitedWithCode(0), "");
}

TEST(Memory, MallocRefusesNonPositiveSizes) {
    EXPECT_EQ(KS_Malloc(0), nullptr);
    // The size is signed, so a negative one is refused instead of being taken as a huge request.
    EXPECT_EQ(KS_Malloc(-5), nullptr);
    void *p = KS_Malloc(16);
    ASSERT_NE(p, nullptr);
    p = KS_Realloc(p, 64);
    ASSERT_NE(p, nullptr);
    KS_Free(p);
    // Freeing null does nothing, so callers need no check of their own.
    KS_Free(nullptr);
}

}  // namespace
