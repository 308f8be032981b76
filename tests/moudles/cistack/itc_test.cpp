// The CI stack's message layer: addressing by aid, receive time-outs, block release, timers and the
// packet trace.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ci_itc.h"
#include "ci_task.h"
#include "ks_task.h"
#include "thread_state.h"
#include "trace_capture.h"
#include "zeb_test.h"

namespace {

using namespace std::chrono_literals;
using zeb::test::CiTask;
using Clock = std::chrono::steady_clock;

// Zeroes every field not given, so that tests can compare whole messages with memcmp. In sndrcver
// the high nibble is the sender and the low nibble the receiver: 0x5E goes from 5 to 14.
xmsg_t makeMsg(u8 type, u8 sndrcver) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = sndrcver;
    return msg;
}

TEST(ItcMessages, SendReachesTheTaskOfTheReceiverNibble) {
    zeb::test::TraceCapture traces;
    CiTask mmi(14);
    CiTask proxy(ITC_AID_RM);
    ASSERT_NE(mmi.taskId(), 0u);

    xmsg_t msg = makeMsg(APP_SS_OPENED, 0x5E);
    msg.m_bd.session.ssnb = 0x1234;
    msg.m_bd.session.status = 7;
    EXPECT_EQ(ITC_SendXmsg(&msg), 1);
    xmsg_t got{};
    ASSERT_TRUE(mmi.next(&got));
    EXPECT_EQ(std::memcmp(&got, &msg, sizeof msg), 0) << "all 32 bytes travel";

    // Receiver nibble 0 is refused as an address and traced, whereas 3 is a possible address that
    // no task has taken. Both give the sender 0.
    const xmsg_t toNobody = makeMsg(APP_SS_OPENED, 0x50);
    EXPECT_EQ(ITC_SendXmsg(&toNobody), 0);
    EXPECT_EQ(traces.count("invalid sndrcver=0x50"), 1u);
    const xmsg_t toNoTask = makeMsg(APP_SS_OPENED, 0x53);
    EXPECT_EQ(ITC_SendXmsg(&toNoTask), 0) << "no task holds aid 3";

    const xmsg_t toProxy = makeMsg(APP_CLOSE_SS_REQ, ITC_SNDRCVER(14, ITC_AID_RM));
    EXPECT_EQ(ITC_SendXmsg(&toProxy), 1);
    ASSERT_TRUE(proxy.next(&got));
    EXPECT_EQ(got.type, APP_CLOSE_SS_REQ);
    EXPECT_FALSE(mmi.next(&got, 50ms)) << "only the addressed task receives";
}

TEST(ItcMessages, ReceiveTimeOutGivesAnEmptyMessage) {
    // The second argument is the task's receive time-out in milliseconds. A time-out counts as a
    // successful receive with result 1, so a receiver has to recognise it by type 0 and not by the
    // result.
    CiTask waitsShort(6, 10);
    xmsg_t got{};
    ASSERT_TRUE(waitsShort.next(&got));
    EXPECT_EQ(waitsShort.results().front(), 1);
    const xmsg_t empty{};
    EXPECT_EQ(std::memcmp(&got, &empty, sizeof got), 0) << "the caller's message is cleared";

    CiTask waitsForever(9, ITC_WAIT_FOREVER);
    // Ten times the time-out of the task above, so a wait that did end would show up in calls().
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(waitsForever.calls(), 0) << "0xFFFF never returns on an empty queue";
    const xmsg_t msg = makeMsg(XMG_EXIT, ITC_SNDRCVER(0, 9));
    ASSERT_EQ(ITC_SendXmsg(&msg), 1);
    ASSERT_TRUE(waitsForever.next(&got));
    EXPECT_EQ(got.type, XMG_EXIT);

    // The 16-bit time-out: 0x10000 + 10 is 10 ms, not for ever.
    CiTask wraps(12, 0x1000A);
    ASSERT_TRUE(wraps.next(&got));
    EXPECT_EQ(got.type, 0);

    // Starts with a type other than 0, so the check below proves that the message is cleared even
    // when the call fails.
    xmsg_t onMainThread = makeMsg(APDU, 0x11);
    EXPECT_EQ(ITC_RecvXmsg(&onMainThread, 10), 0) << "the caller is no KS task";
    EXPECT_EQ(onMainThread.type, 0);
}

TEST(ItcMessages, ABoundedSendGivesUpOnAFullQueue) {
    zeb::test::TraceCapture traces;
    // A task that takes nothing from its queue: the test fills it itself.
    const u32 id = KS_CreateTask("stalled", [](void *) { for (;;) KS_Sleep(1000); }, 0, 0, 0x4000, 81, KS_QUEUE_WAIT,
                                 ITC_XMSG_SIZE, 4, 1, 13);
    ASSERT_NE(id, 0u);
    const xmsg_t msg = makeMsg(APP_SS_OPENED, ITC_SNDRCVER(0, 13));
    // The queue is created with 4 entries and takes three messages before it counts as full. A
    // wait of 0 is enough while there is room, so a failure here would mean less room than the
    // fourth send relies on.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ITC_SendXmsgWithin(&msg, 0), 1);
    const auto start = Clock::now();
    EXPECT_EQ(ITC_SendXmsgWithin(&msg, 100), ITC_SEND_FULL);
    // Allows 10 ms less than the wait asked for, to leave room for coarse timing. The point is
    // that the call waited and did not give up at once.
    EXPECT_GE(Clock::now() - start, 90ms);
    EXPECT_EQ(traces.count("queue still full"), 1u);
    const xmsg_t toNobody = makeMsg(APP_SS_OPENED, 0x50);
    EXPECT_EQ(ITC_SendXmsgWithin(&toNobody, 10), 0);
    KS_FreeTaskId(id);
}

// A task that posts to itself while it handles a message, as the proxy's resources do.
struct SelfPoster {
    // The lock guards handled and finished, which the task writes and the test reads; done is
    // signalled after each message from outside has been dealt with.
    std::mutex lock;
    std::condition_variable done;
    std::vector<int> handled;
    bool finished = false;
};
// The task function ignores its argument and finds the state here, so the pointer has to be set
// before the task is created.
SelfPoster *g_selfPoster = nullptr;

void selfPosterTask(void *) {
    ITC_Init(11);
    // From here on, messages this task sends to its own aid are kept for ITC_TakeOwnPost. Without
    // it the ten sends below would go to a queue whose only reader is the sender, and the task
    // would wait for itself.
    ITC_HoldOwnPosts();
    for (;;) {
        xmsg_t msg{};
        ITC_RecvXmsg(&msg, ITC_WAIT_FOREVER);
        // Each message from outside posts more to the task itself than its queue of 4 holds.
        for (int i = 1; i <= 10; ++i) {
            xmsg_t own = makeMsg(APP_APDU, ITC_SNDRCVER(11, 11));
            // Encodes the message that caused the post: message 1 yields 101 to 110 and message 2
            // yields 201 to 210, so a mix-up shows in the numbers.
            own.m_bd.session.ssnb = static_cast<u16>(msg.m_bd.session.ssnb * 100 + i);
            EXPECT_EQ(ITC_SendXmsg(&own), 1);
        }
        // Starts with the outside message and then drains the held posts until none is left,
        // before the next receive. That is what keeps the posts of message 1 ahead of message 2.
        std::vector<int> order{msg.m_bd.session.ssnb};
        xmsg_t own{};
        while (ITC_TakeOwnPost(&own)) order.push_back(own.m_bd.session.ssnb);
        // Held until the end of the loop body, so the test sees the entries and the finished flag
        // change together.
        std::lock_guard<std::mutex> hold(g_selfPoster->lock);
        g_selfPoster->handled.insert(g_selfPoster->handled.end(), order.begin(), order.end());
        g_selfPoster->finished = msg.m_bd.session.ssnb == 2;
        g_selfPoster->done.notify_all();
    }
}

TEST(ItcMessages, PostsATaskMakesToItselfWhileHoldingThemWaitInOrder) {
    SelfPoster state;
    g_selfPoster = &state;
    const u32 id = KS_CreateTask("selfpost", selfPosterTask, 0, 0, 0x4000, 81, KS_QUEUE_WAIT, ITC_XMSG_SIZE, 4, 1, 11);
    ASSERT_NE(id, 0u);
    // Both messages are sent without waiting for the first to be handled, so message 2 may already
    // be queued while the posts of message 1 are being made.
    for (u16 n : {1, 2}) {
        xmsg_t msg = makeMsg(APP_SS_OPENED, ITC_SNDRCVER(0, 11));
        msg.m_bd.session.ssnb = n;
        ASSERT_EQ(ITC_SendXmsg(&msg), 1);
    }
    std::unique_lock<std::mutex> hold(state.lock);
    // wait_for gives the lock up while it sleeps, which lets the task record its results, and
    // holds it again on return, so state.handled can be read below. The limit turns a hung task
    // into a failed test.
    ASSERT_TRUE(state.done.wait_for(hold, 10s, [&] { return state.finished; })) << "the task waited on itself";
    // 22 entries in all: 1, 101 to 110, 2, 201 to 210.
    std::vector<int> expected;
    for (int n : {1, 2}) {
        expected.push_back(n);
        for (int i = 1; i <= 10; ++i) expected.push_back(n * 100 + i);
    }
    EXPECT_EQ(state.handled, expected);
    xmsg_t none{};
    EXPECT_EQ(ITC_TakeOwnPost(&none), 0) << "another thread holds nothing";
}

TEST(ItcMessages, NamesOfTheTable) {
    // Covers known types from several parts of the table, and gaps and both ends of the 8-bit
    // range, which must give a printable name and not a null pointer. Role names have a fallback
    // of their own: 14 is usable as an aid and still has no name.
    const struct {
        u8 type;
        const char *name;
    } cases[] = {
        {0x45, "APDU"},           {0x01, "PH_INSERT"},           {0x08, "XMG_EXIT"},
        {0x09, "dt_timer"},       {0x36, "sessout_timer"},       {0xA2, "t_poll"},
        {0x96, "close_session_response"}, {0x49, "RM_TC_DELETED"}, {0x1E, "NA_MSG"},
        {0x17, "NA_MSG"},         {0x1F, "NA_MSG"},              {0x4A, "NA_MSG"},
        {0x00, "NA_MSG"},         {0xFF, "NA_MSG"},
    };
    for (const auto &c : cases) EXPECT_STREQ(getxmsgname(c.type), c.name) << std::hex << int(c.type);
    EXPECT_STREQ(ITC_RoleName(5), "RM_TASK");
    EXPECT_STREQ(ITC_RoleName(7), "TIMER_TASK");
    EXPECT_STREQ(ITC_RoleName(14), "UNKN_TASK");
}

// The message type decides which pointer is released: APP_APDU keeps its block in m_app_apdu, the
// other releasing types in pdu. A type that owns no block must be left alone, even if the bytes at
// that place happen to look like a pointer.
TEST(ItcBlocks, FreeXmsgReleasesTheBlockOfItsType) {
    struct Case {
        u8 type;
        bool releases;
        bool inAppApduField;
    };
    const Case cases[] = {
        {LPDU, true, false}, {TPDU, true, false},     {SPDU, true, false},
        {APDU, true, false}, {APP_APDU, true, true}, {RM_OPEN_SS_REQ, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(getxmsgname(c.type));
        xmsg_t msg = makeMsg(c.type, 0x55);
        u8 *block = static_cast<u8 *>(ITC_DynAlloc(16));
        ASSERT_NE(block, nullptr);
        if (c.inAppApduField) {
            msg.m_bd.m_app_apdu.m_pbApdu = block;
            msg.m_bd.m_app_apdu.length = 16;
        } else {
            msg.m_bd.pdu.pdu = block;
            msg.m_bd.pdu.length = 16;
        }
        const xmsg_t before = msg;
        FreeXmsg(&msg);
        // Built from the copy taken before the call, so a cleared length or a changed address
        // would also fail the comparison. The length stays 16 although the block is gone.
        xmsg_t expected = before;
        if (c.releases && c.inAppApduField) expected.m_bd.m_app_apdu.m_pbApdu = nullptr;
        if (c.releases && !c.inAppApduField) expected.m_bd.pdu.pdu = nullptr;
        EXPECT_EQ(std::memcmp(&msg, &expected, sizeof msg), 0) << "only the block pointer is cleared";
        FreeXmsg(&msg);  // a cleared pointer releases nothing (ASan would see a double free)
        // FreeXmsg left this block alone, so it still belongs to the test.
        if (!c.releases) ITC_DynFree(block);
    }
    FreeXmsg(nullptr);
}

TEST(ItcBlocks, AllocatorRefusesZeroAndKeepsContentOnGrowth) {
    EXPECT_EQ(ITC_DynAlloc(0), nullptr);
    auto *block = static_cast<u8 *>(ITC_DynAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "\x9F\x80\x30\x00", 4);
    // After a successful growth only the returned pointer may be used, since the block may have
    // moved; the test therefore frees grown and not block.
    auto *grown = static_cast<u8 *>(ITC_DynReAlloc(block, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "\x9F\x80\x30\x00", 4), 0);
    EXPECT_EQ(ITC_DynFree(grown), 0);
}

// The ids of this process's threads.
std::set<pid_t> threadIds() {
    std::set<pid_t> ids;
    // Linux lists each thread of the process here as a directory named by its decimal thread id.
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(static_cast<pid_t>(std::stol(task.path().filename().string())));
    return ids;
}

// The timer thread, started for one test and stopped at its end.
class ItcTimers : public ::testing::Test {
protected:
    // KS_OsThreadCreate does not give the kernel's thread id that /proc needs, so the id is found
    // by comparing the thread list before and after the start. The first list must be taken before
    // the thread exists. If no new thread shows up, tid_ stays 0.
    void SetUp() override {
        const std::set<pid_t> before = threadIds();
        thread_ = KS_OsThreadCreate(0x4000, itc_timer_thread, nullptr, 1, &threadId_);
        ASSERT_NE(threadId_, 0u);
        for (pid_t id : threadIds()) {
            if (!before.count(id)) tid_ = id;
        }
    }
    void TearDown() override {
        // The thread must be told to end before the join, which would otherwise wait for a loop
        // that does not stop.
        ITC_ExitTimerThread();
        KS_OsThreadJoin(thread_);
    }
    // Whether the thread sleeps through a while without waking.
    bool sleepsThrough() {
        // Counting starts only once the thread is asleep, as its start or the handling of the last
        // timer causes switches of its own. A thread that wakes and sleeps again raises its count
        // of voluntary switches; 300 ms would hold about three ticks of 100 ms.
        if (!zeb::test::waitUntilAsleep(tid_, 60s)) return false;
        const long long before = zeb::test::voluntarySwitches(tid_);
        std::this_thread::sleep_for(300ms);
        return zeb::test::voluntarySwitches(tid_) == before;
    }
    KS_ThreadHandle_t thread_{};
    u32 threadId_ = 0;
    pid_t tid_ = 0;
};

// With no timer armed there is nothing to count: the thread sleeps until one is armed, and again
// once it fired.
TEST_F(ItcTimers, TheThreadSleepsWhileNoTimerIsArmed) {
    ASSERT_NE(tid_, 0);
    EXPECT_TRUE(sleepsThrough()) << "it woke with no timer armed";
    CiTask proxy(ITC_AID_RM);
    ASSERT_EQ(ITC_SetTimerEx(0x34, 200, 5), 0x34);
    xmsg_t got{};
    ASSERT_TRUE(proxy.next(&got, 60s));
    EXPECT_EQ(got.type, APP_TMPEND);
    EXPECT_EQ(got.m_bd.timer.param, 5u);
    EXPECT_TRUE(sleepsThrough()) << "it woke after the only timer fired";
    // Arming again after the idle phase shows that a thread sleeping without a limit is woken by
    // the new timer.
    ASSERT_EQ(ITC_SetTimerEx(0x34, 100, 6), 0x34);
    ASSERT_TRUE(proxy.next(&got, 60s));
    EXPECT_EQ(got.m_bd.timer.param, 6u);
}

TEST_F(ItcTimers, ExpiryReachesTheReceiverOfItsRangeOnce) {
    CiTask proxy(ITC_AID_RM);
    CiTask dateTime(ITC_AID_DT);
    const auto armed = Clock::now();
    // The id alone selects receiver and message type: 0x30 goes to the RM task as APP_TMPEND, 0x28
    // to the date and time task as dt_timer. 250 ms is rounded up to three ticks, and since the
    // first may be nearly over when the timer is armed, only 200 ms are certain.
    EXPECT_EQ(ITC_SetTimerEx(0x30, 250, 7), 0x30);
    EXPECT_EQ(ITC_SetTimer(0x28, 100), 0x28);

    xmsg_t got{};
    ASSERT_TRUE(proxy.next(&got));
    EXPECT_GE(Clock::now() - armed, 200ms) << "three ticks of 100 ms, the first one partial at most";
    EXPECT_EQ(got.type, APP_TMPEND);
    EXPECT_EQ(got.sndrcver, 0x05);
    EXPECT_EQ(got.m_bd.timer.timerId, 0x30);
    EXPECT_EQ(got.m_bd.timer.param, 7u);
    ASSERT_TRUE(dateTime.next(&got));
    EXPECT_EQ(got.type, dt_timer);
    EXPECT_EQ(got.m_bd.timer.param, 0u);

    EXPECT_FALSE(proxy.next(&got, 400ms)) << "a timer fires once until it is armed again";
    EXPECT_EQ(ITC_SetTimerEx(0x30, 100, 8), 0x30) << "a fired timer keeps its id and can be re-armed";
    ASSERT_TRUE(proxy.next(&got));
    EXPECT_EQ(got.m_bd.timer.param, 8u);
}

TEST_F(ItcTimers, RearmingRestartsAndKillingDisarms) {
    CiTask proxy(ITC_AID_RM);
    ASSERT_EQ(ITC_SetTimerEx(0x31, 300, 1), 0x31);
    std::this_thread::sleep_for(200ms);
    // 200 of the 300 ms have passed. If re-arming did not restart the count, the timer would fire
    // about 100 ms from now, and the check for 200 ms would catch it. The new param shows that the
    // old one was replaced.
    const auto rearmed = Clock::now();
    ASSERT_EQ(ITC_SetTimerEx(0x31, 300, 2), 0x31);
    xmsg_t got{};
    ASSERT_TRUE(proxy.next(&got));
    EXPECT_GE(Clock::now() - rearmed, 200ms) << "counted again from 0";
    EXPECT_EQ(got.m_bd.timer.param, 2u);

    ASSERT_EQ(ITC_SetTimerEx(0x32, 100, 3), 0x32);
    EXPECT_EQ(ITC_KillTimer(0x32), 1);
    EXPECT_EQ(ITC_KillTimer(0x33), 1) << "an id not held changes nothing";
    EXPECT_FALSE(proxy.next(&got, 400ms));
}

TEST(ItcTimerTable, RefusesIdsOutsideTheRangesAndMoreThanSixtyFour) {
    zeb::test::TraceCapture traces;
    // 0x27 and 0x90 lie just outside the lowest and the highest range, 0x40 in a gap between
    // ranges.
    EXPECT_EQ(ITC_SetTimerEx(0x40, 100, 0), 0);
    EXPECT_EQ(ITC_SetTimerEx(0x27, 100, 0), 0);
    EXPECT_EQ(ITC_SetTimerEx(0x90, 100, 0), 0);
    EXPECT_EQ(traces.count("not support timerId: 0x40"), 1u);

    // Every id of the five ranges: exactly 64.
    std::vector<u16> ids;
    for (u16 id = 0x28; id <= 0x37; ++id) ids.push_back(id);
    for (u16 id = 0x51; id <= 0x58; ++id) ids.push_back(id);
    for (u16 id = 0x61; id <= 0x68; ++id) ids.push_back(id);
    for (u16 id = 0x70; id <= 0x8F; ++id) ids.push_back(id);
    // 16 + 8 + 8 + 32 = 64, so the table can be filled to its limit using each valid id once.
    ASSERT_EQ(ids.size(), 64u);
    // Without the thread nothing counts down; armed timers just stay held.
    for (u16 id : ids) ASSERT_EQ(ITC_SetTimerEx(id, 60000, 0), id);
    // The limit is checked before the id is looked up, so the timer already held under 0x28 does
    // not help. Killing one makes room again.
    EXPECT_EQ(ITC_SetTimerEx(0x28, 100, 0), 0) << "with 64 held even a re-arm is refused";
    EXPECT_EQ(traces.count("too many timer"), 1u);
    ITC_KillTimer(0x70);
    EXPECT_EQ(ITC_SetTimerEx(0x70, 100, 0), 0x70);
    // The table outlives the test, so timers left here would take up room needed by later tests.
    for (u16 id : ids) ITC_KillTimer(id);
}

// Reads until end of file, which a pipe reports only after its write end is closed; the caller has
// to do that first or the read blocks.
std::string readAll(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

TEST(ItcPacketTrace, WritesHeaderAndSixteenBytesALine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<u8> data(17);
    // The 17th value is 0xF0 + 16 = 0x100, cut to 0x00 by the cast. It is the only byte on the
    // second line of the dump.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(0xF0 + i);
    EXPECT_EQ(ITC_SendXpck(fds[1], 2, 1, data.data(), 17), 1);
    EXPECT_EQ(ITC_SendXpck(fds[1], 9, 7, data.data(), 0), 1);
    ::close(fds[1]);
    // Both packets were written before anything is read, so their text has to fit into the pipe's
    // buffer; much larger data would block the writer.
    const std::string text = readAll(fds[0]);
    ::close(fds[0]);

    std::string firstLine;
    for (int i = 0; i < 16; ++i) {
        char group[8];
        std::snprintf(group, sizeof group, "0x%02x, ", 0xF0 + i);
        firstLine += group;
    }
    const std::string expectedBody = firstLine + "\r\n" + "0x00, \r\n";
    const size_t head = text.find("type:PDU, direction:H->M, time:");
    ASSERT_EQ(head, 0u) << text;
    // The time in the header differs from run to run, so the test searches for the fixed text
    // after it and compares the dump from there.
    const size_t dataTag = text.find(" ms, data[17]:\r\n");
    ASSERT_NE(dataTag, std::string::npos);
    const size_t body = dataTag + std::strlen(" ms, data[17]:\r\n");
    EXPECT_EQ(text.substr(body, expectedBody.size()), expectedBody);
    EXPECT_NE(text.find("type:   , direction:   , time:"), std::string::npos) << "unknown type and direction";
    EXPECT_NE(text.find(" ms, data[0]:\r\n\r\n"), std::string::npos);

    EXPECT_EQ(ITC_SendXpck(-1, 1, 0, data.data(), 4), 0);
    // Descriptor 1 is standard output, so here the size of 1025 bytes is the reason for the
    // refusal, while the call above fails on its descriptor.
    EXPECT_EQ(ITC_SendXpck(1, 1, 0, data.data(), 1025), 0);
}

}  // namespace
