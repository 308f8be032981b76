#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "ks_task.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "signal_monitor.h"
#include "stick_cmd_channel.h"
#include "stick_test_support.h"
#include "tuner.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;
using std::chrono::milliseconds;

struct Report {
    u8 lock;
    u8 strength;
    u8 quality;
    u32 length;
    void *user;
};

// What the user interface's callback received; it runs on the "tuner" task.
class Reports {
public:
    static void callback(const tuner_status_t *status, u32 length, void *user) {
        auto *self = static_cast<Reports *>(user);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->reports_.push_back({status->lockState, status->strength, status->quality, length, user});
    }
    std::vector<Report> all() {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_;
    }
    size_t count() { return all().size(); }

private:
    std::mutex lock_;
    std::vector<Report> reports_;
};

Bytes answer(u8 lock, u8 strength = 50, u8 quality = 40, size_t size = 16) {
    Bytes a(std::max<size_t>(size, 16), 0);
    a[13] = lock;
    a[14] = strength;
    a[15] = quality;
    a.resize(size);
    return a;
}

void notify(u8 kind, const Bytes &a) { MONITOR_NotifyStatus(kind, a.data(), static_cast<u32>(a.size())); }

// The monitor alone: answers are handed in directly, as the tuner task does.
class SignalMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        KS_OSInitialise();
        ASSERT_EQ(MONITOR_Init(), 0);
        ASSERT_EQ(MONITOR_SetSignNotifyCallback(Reports::callback, &reports_), 0);
    }
    Reports reports_;
};

// The status record is read whole or not at all, whoever reads it (scan, zapper, tuner, monitor).
TEST(TunerStatusRecord, IsReadFromSixteenBytesOrMore) {
    u8 answer[20];
    for (u8 i = 0; i < sizeof answer; ++i) answer[i] = i;
    for (u32 length : {0u, 14u, 15u}) EXPECT_FALSE(zeb::readTunerStatus(answer, length)) << length;
    EXPECT_FALSE(zeb::readTunerStatus(nullptr, 16));
    for (u32 length : {16u, 20u}) {
        const std::optional<tuner_status_t> status = zeb::readTunerStatus(answer, length);
        ASSERT_TRUE(status) << length;
        EXPECT_EQ(status->data[12], 12);
        EXPECT_EQ(status->lockState, 13);
        EXPECT_EQ(status->strength, 14);
        EXPECT_EQ(status->quality, 15);
    }
}

TEST_F(SignalMonitor, FirstUnlockedAnswerAfterALockedPeriodIsNotReported) {
    struct Case {
        const char *what;
        std::vector<u8> locks;
        std::vector<size_t> reported;
    };
    const Case cases[] = {
        {"1, 0, 0, 1", {1, 0, 0, 1}, {0, 2, 3}},
        {"unlocked from the start", {0, 0, 1}, {1, 2}},
        {"a tuner fault counts as locked", {2, 0, 0}, {0, 2}},
        {"every lock resets the debounce", {1, 0, 1, 0, 0}, {0, 2, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MONITOR_Stop(MONITOR_KIND_SIGNAL);  // a stop sets the lock flag back to 1
        MONITOR_Start(MONITOR_KIND_SIGNAL);
        const size_t before = reports_.count();
        for (size_t i = 0; i < c.locks.size(); ++i) notify(MONITOR_KIND_SIGNAL, answer(c.locks[i], static_cast<u8>(i)));
        std::vector<size_t> reported;
        const std::vector<Report> all = reports_.all();
        for (size_t i = before; i < all.size(); ++i) reported.push_back(all[i].strength);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST_F(SignalMonitor, TheLockAnswerSetsTheFlagTheDebounceStartsFrom) {
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    MONITOR_SetSignLockedStatus(0);  // the lock failed
    notify(MONITOR_KIND_SIGNAL, answer(0));
    EXPECT_EQ(reports_.count(), 1u) << "no locked period to debounce";
}

TEST_F(SignalMonitor, ReportsOnlyWholeAnswersOfBothKindsWhileRunning) {
    notify(MONITOR_KIND_SIGNAL, answer(1));
    EXPECT_EQ(reports_.count(), 0u) << "initialised, not started";

    MONITOR_Start(MONITOR_KIND_SIGNAL);
    notify(MONITOR_KIND_SIGNAL, answer(1, 50, 40, 15));
    notify(MONITOR_KIND_BOTH, answer(1));
    EXPECT_EQ(reports_.count(), 0u) << "short answers and kinds other than 0 and 1 are not reported";

    notify(MONITOR_KIND_STREAM, answer(1, 61, 62, 20));
    const std::vector<Report> all = reports_.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].length, 20u);
    EXPECT_EQ(all[0].user, &reports_);
    EXPECT_EQ(all[0].strength, 61);
    EXPECT_EQ(all[0].quality, 62);

    Reports other;
    EXPECT_EQ(MONITOR_SetSignNotifyCallback(nullptr, &other), 0);
    notify(MONITOR_KIND_SIGNAL, answer(1));
    EXPECT_EQ(reports_.count(), 2u) << "a NULL callback leaves the registered one in place";
}

TEST_F(SignalMonitor, StopAndStartByKind) {
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    MONITOR_Stop(MONITOR_KIND_STREAM);  // not running: changes nothing
    notify(MONITOR_KIND_SIGNAL, answer(1));
    EXPECT_EQ(reports_.count(), 1u);

    MONITOR_Stop(MONITOR_KIND_BOTH);
    notify(MONITOR_KIND_SIGNAL, answer(1));
    EXPECT_EQ(reports_.count(), 1u) << "both stopped: nothing is reported";

    MONITOR_Start(MONITOR_KIND_BOTH);
    MONITOR_Stop(MONITOR_KIND_SIGNAL);
    notify(MONITOR_KIND_STREAM, answer(1));
    EXPECT_EQ(reports_.count(), 2u) << "the stream monitor still runs";
    MONITOR_Stop(MONITOR_KIND_STREAM);
    notify(MONITOR_KIND_STREAM, answer(1));
    EXPECT_EQ(reports_.count(), 2u);
}

// --- Over the virtual stick: the polls go out through the tuner task ---

constexpr unsigned kFixtureKhz = 474000;

class SignalMonitorOverStick : public ::testing::Test {
protected:
    void SetUp() override {
        StickEventLog &log = StickEventLog::instance();
        folder_.addMultiplex(kFixtureKhz, 256);
        folder_.configure();
        ASSERT_EQ(Tuner_Init(), 0);
        ASSERT_EQ(UCAM_Initialize(), 0);
        ASSERT_TRUE(log.waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000));
        const TunerBaseParam_t t = tuning(kFixtureKhz);
        ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, &t, sizeof t), 1);
        ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 3000));
        ASSERT_EQ(MONITOR_Init(), 0);
        MONITOR_SetSignNotifyCallback(Reports::callback, &reports_);
        BulkWriteSpy::clear();
    }
    void TearDown() override { UcamTask_Cancel(); }

    static size_t statusPolls() {
        size_t polls = 0;
        for (const BulkWrite &w : BulkWriteSpy::writes()) polls += w.bytes.size() == 22 && w.bytes[15] == SAS_PRIVATE_TAG_GET_SIGNAL_STATUS;
        return polls;
    }
    static void ticks(int count) {
        for (int i = 0; i < count; ++i) TIMER_Tick();
    }

    StickFolder folder_{"[474000]\nstrength = 80\nquality = 70\n"};
    Reports reports_;
};

TEST_F(SignalMonitorOverStick, PollsAtStartAndEverySecondThenReportsWithTheDebounce) {
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    ASSERT_TRUE(eventually([&] { return reports_.count() == 1; }, 1000)) << "the immediate poll";
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    ticks(199);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(statusPolls(), 1u) << "a second start and 995 ms send no poll";

    vstick_set_signal(kFixtureKhz, 0, 0, 0);
    ticks(1);
    ASSERT_TRUE(eventually([] { return statusPolls() == 2; }, 1000));
    std::this_thread::sleep_for(milliseconds(150));
    EXPECT_EQ(reports_.count(), 1u) << "the first unlocked answer is held back";

    ticks(200);
    ASSERT_TRUE(eventually([&] { return reports_.count() == 2; }, 1000));
    vstick_clear_signal(kFixtureKhz);
    ticks(200);
    ASSERT_TRUE(eventually([&] { return reports_.count() == 3; }, 1000));

    const std::vector<Report> all = reports_.all();
    EXPECT_EQ(all[0].lock, 1);
    EXPECT_EQ(all[0].strength, 80);
    EXPECT_EQ(all[0].quality, 70);
    EXPECT_EQ(all[1].lock, 0);
    EXPECT_EQ(all[2].lock, 1);
    EXPECT_EQ(all[2].strength, 80);

    MONITOR_Stop(MONITOR_KIND_BOTH);
    ticks(400);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(statusPolls(), 4u) << "stopped: no more polls";
}

// The application timers' round at which each status poll is asked for. The monitor's timer asks
// from inside the round it expires in, on the timers' thread, so the round read there is exact;
// the poll then goes on to the tuner task as it would without the recorder.
class PollRounds {
public:
    static void install() {
        clear();
        Tuner_SetRequestSink(&PollRounds::sink);
    }
    static void uninstall() { Tuner_SetRequestSink(nullptr); }
    static std::vector<u64> all() {
        std::lock_guard<std::mutex> guard(lock_);
        return rounds_;
    }
    static size_t count() { return all().size(); }

private:
    static void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        rounds_.clear();
    }
    static void sink(u32 cmd, const void *data, u32 length) {
        if (cmd == TUNER_CMD_GET_STATUS) {
            std::lock_guard<std::mutex> guard(lock_);
            rounds_.push_back(TIMER_GetTickCount());
        }
        TUNER_SendMsg(cmd, data, length);
    }
    static inline std::mutex lock_;
    static inline std::vector<u64> rounds_;
};

// Counted in the timers' own 5 ms rounds, which a busy machine makes late but never skips: the
// polls are asked for exactly a second of rounds apart, whenever their answers arrive.
TEST_F(SignalMonitorOverStick, ApplicationTimersDriveTheOneSecondPolls) {
    constexpr u64 kRoundsPerSecond = 200;
    ASSERT_EQ(TIMER_Init(), 0);
    PollRounds::install();
    const u64 begin = TIMER_GetTickCount();
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    ASSERT_TRUE(eventually([] { return PollRounds::count() >= 3; }, 60000)) << "the poll of the second second";
    // A stopped monitor drops late answers: stop once the first three are in.
    ASSERT_TRUE(eventually([&] { return reports_.count() >= 3; }, 30000)) << "the polls are answered";
    MONITOR_Stop(MONITOR_KIND_SIGNAL);
    const std::vector<Report> all = reports_.all();
    const std::vector<u64> polls = PollRounds::all();
    PollRounds::uninstall();
    EXPECT_LE(all.size(), polls.size()) << "no report without a poll";
    for (const Report &r : all) EXPECT_EQ(r.lock, 1);
    // The immediate poll: the timer started just before it, so the first timed one is a second of
    // rounds after the start (the round under way at the start may count) and at most that after
    // the immediate one.
    EXPECT_GE(polls[1] - begin, kRoundsPerSecond - 1);
    EXPECT_LE(polls[1] - polls[0], kRoundsPerSecond);
    for (size_t i = 2; i < polls.size(); ++i) EXPECT_EQ(polls[i] - polls[i - 1], kRoundsPerSecond) << "poll " << i;
}

}  // namespace
