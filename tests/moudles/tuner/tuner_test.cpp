#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "demux.h"
#include "filter_test_support.h"
#include "ks_task.h"
#include "mw_event.h"
#include "stick_cmd_channel.h"
#include "stick_test_support.h"
#include "thread_state.h"
#include "tuner.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;
using std::chrono::milliseconds;

// One step of a script: a command (answers go in through Tuner_SASNotifyRsp, as the reader hands
// them over) and the state the tuner is in afterwards.
struct Step {
    const char *what;
    int command;    // a TunerCmd_e, or -1 for an answer
    u16 answerTag;  // for answers
    Bytes payload;
    u8 state;
};

// The tuner task's thread: the one Tuner_Init starts.
pid_t g_tunerThread = 0;

void run(const std::vector<Step> &script) {
    for (const Step &step : script) {
        SCOPED_TRACE(step.what);
        if (step.command >= 0) {
            ASSERT_EQ(TUNER_SendMsg(static_cast<u32>(step.command), step.payload.data(), static_cast<u32>(step.payload.size())), 1);
        } else {
            ASSERT_EQ(Tuner_SASNotifyRsp(step.answerTag, step.payload.data(), static_cast<u32>(step.payload.size())), 0);
        }
        // Handled once the task waits on its queue again, however long a busy machine takes.
        ASSERT_TRUE(waitUntilAsleep(g_tunerThread, std::chrono::seconds(60)));
        EXPECT_EQ(Tuner_GetStatus(), step.state);
    }
}

Bytes record(unsigned khz) {
    const TunerBaseParam_t t = tuning(khz);
    const auto *p = reinterpret_cast<const u8 *>(&t);
    return Bytes(p, p + sizeof t);
}

const Bytes kResultOk = {0, 0, 0, 0};
const Bytes kResultNotLocked = {0, 0, 0, 1};
const Bytes kResultFive = {0, 0, 0, 5};

// Without a stick the requests fail to leave, but the state machine runs as with one.
class TunerStates : public ::testing::Test {
protected:
    void SetUp() override {
        KS_OSInitialise();
        const std::set<pid_t> before = threadIds();
        ASSERT_EQ(Tuner_Init(), 0);
        for (pid_t id : threadIds())
            if (!before.count(id)) g_tunerThread = id;
        ASSERT_NE(g_tunerThread, 0);
    }
};

TEST_F(TunerStates, LockResetAndAnswersMoveTheStateAsTheStickAnswers) {
    run({
        {"lock", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_LOCKING},
        {"a lock while locking replaces the request", TUNER_CMD_LOCK, 0, record(482000), TUNER_STATUS_LOCKING},
        {"lock answer: not locked", -1, SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, kResultNotLocked, TUNER_STATUS_IDLE},
        {"lock answer in idle: locked", -1, SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, kResultOk, TUNER_STATUS_LOCKED},
        {"a second lock answer is ignored", -1, SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, kResultNotLocked, TUNER_STATUS_LOCKED},
        {"reset", TUNER_CMD_RESET, 0, {}, TUNER_STATUS_RESETTING},
        {"lock refused while resetting", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_RESETTING},
        {"short reset answer ignored", -1, SAS_PRIVATE_TAG_REPLY_TUNER_RESET, {0, 0}, TUNER_STATUS_RESETTING},
        {"failed reset returns to the state before", -1, SAS_PRIVATE_TAG_REPLY_TUNER_RESET, kResultFive, TUNER_STATUS_LOCKED},
        {"reset again", TUNER_CMD_RESET, 0, {}, TUNER_STATUS_RESETTING},
        {"successful reset leaves the tuner idle", -1, SAS_PRIVATE_TAG_REPLY_TUNER_RESET, kResultOk, TUNER_STATUS_IDLE},
        {"a lock record that is not 16 bytes is refused", TUNER_CMD_LOCK, 0, Bytes(15, 0), TUNER_STATUS_IDLE},
        {"stick removed", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_LOCKING},
        {"stick removed leaves it idle", TUNER_CMD_DONGLE_OUT, 0, {}, TUNER_STATUS_IDLE},
    });
}

TEST_F(TunerStates, StandbyAndResume) {
    run({
        {"lock", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_LOCKING},
        {"locked", -1, SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, kResultOk, TUNER_STATUS_LOCKED},
        {"standby", TUNER_CMD_STANDBY, 0, {}, TUNER_STATUS_STANDBY},
        {"lock refused in standby", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_STANDBY},
        {"failed standby answer keeps standby", -1, SAS_PRIVATE_TAG_REPLY_STANDBY, kResultNotLocked, TUNER_STATUS_STANDBY},
        {"standby answer 0 returns to the state before", -1, SAS_PRIVATE_TAG_REPLY_STANDBY, kResultOk, TUNER_STATUS_LOCKED},
        {"standby again", TUNER_CMD_STANDBY, 0, {}, TUNER_STATUS_STANDBY},
        {"resume needs a payload", TUNER_CMD_RESUME, 0, {}, TUNER_STATUS_STANDBY},
        {"resume", TUNER_CMD_RESUME, 0, {1}, TUNER_STATUS_STANDBY},
        {"resume answer 0 keeps standby", -1, SAS_PRIVATE_TAG_REPLY_RESUME, kResultOk, TUNER_STATUS_STANDBY},
        {"resume answer not 0 leaves it idle", -1, SAS_PRIVATE_TAG_REPLY_RESUME, kResultNotLocked, TUNER_STATUS_IDLE},
    });
}

TEST_F(TunerStates, OnlyAnswerTagsAreAcceptedAndInitRunsOnce) {
    EXPECT_EQ(Tuner_SASNotifyRsp(12, kResultOk.data(), 4), -1);
    EXPECT_EQ(Tuner_SASNotifyRsp(SAS_PRIVATE_TAG_REPLY_STICK_INFO, kResultOk.data(), 4), -1);
    EXPECT_EQ(Tuner_Init(), 1);
}

TEST_F(TunerStates, LostResetAnswerTimesOutSoLocksAreAcceptedAgain) {
    run({{"reset", TUNER_CMD_RESET, 0, {}, TUNER_STATUS_RESETTING}});
    std::this_thread::sleep_for(milliseconds(2000));
    EXPECT_EQ(Tuner_GetStatus(), TUNER_STATUS_RESETTING) << "an answer may still be on its way";
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 3000));
    run({{"lock accepted", TUNER_CMD_LOCK, 0, record(474000), TUNER_STATUS_LOCKING}});
}

// --- Over the virtual stick with the link's threads ---

class TunerOverStick : public ::testing::Test {
protected:
    void SetUp() override {
        StickEventLog &log = StickEventLog::instance();
        folder_.addMultiplex(474000, 256);
        folder_.addMultiplex(482000, 256);
        folder_.configure();
        ASSERT_EQ(Tuner_Init(), 0);
        ASSERT_EQ(UCAM_Initialize(), 0);
        ASSERT_TRUE(log.waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000));
        BulkWriteSpy::clear();
    }
    void TearDown() override { UcamTask_Cancel(); }

    // Where the private messages with this tag start in the frames written.
    static std::vector<size_t> framesAt(const Bytes &sent, u16 tag) {
        std::vector<size_t> found;
        for (size_t at = 0; at + 18 <= sent.size(); ++at)
            if (sent[at] == 0x2F && sent[at + 1] == 0x63 && sent[at + 2] == 0xFE && sent[at + 14] == (tag >> 8) &&
                sent[at + 15] == (tag & 0xFF))
                found.push_back(at);
        return found;
    }
    static size_t framesWithTag(u16 tag) { return framesAt(commandBytes(BulkWriteSpy::writes()), tag).size(); }
    // The frequencies (Hz) the lock requests written carry.
    static std::vector<u32> lockFrequencies() {
        const Bytes sent = commandBytes(BulkWriteSpy::writes());
        std::vector<u32> hz;
        for (size_t at : framesAt(sent, SAS_PRIVATE_TAG_TUNER_LOCK))
            if (at + 22 <= sent.size()) hz.push_back(asnReadInt32(&sent[at + 18]));
        return hz;
    }

    StickFolder folder_{"lock_delay_ms = 400\n[482000]\nlock = 0\n"};
};

TEST_F(TunerOverStick, LockCommandTunesAndTheStateFollowsTheAnswer) {
    const Bytes locked = record(474000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, locked.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKING; }, 5000));

    // While the answer is out, the polls do not reach the stick.
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_GET_STATUS, nullptr, 0), 1);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(framesWithTag(SAS_PRIVATE_TAG_GET_SIGNAL_STATUS), 0u);

    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 3000));
    unsigned khz = 0;
    int plp = 0;
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 474000u);
    EXPECT_EQ(plp, -1);

    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_GET_STATUS, nullptr, 0), 1);
    EXPECT_TRUE(eventually([] { return framesWithTag(SAS_PRIVATE_TAG_GET_SIGNAL_STATUS) == 1; }, 1000));

    const Bytes unlocked = record(482000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, unlocked.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 3000))
        << "a frequency without lock leaves the tuner idle";

    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_RESET, nullptr, 0), 1);
    EXPECT_TRUE(eventually([] { return framesWithTag(SAS_PRIVATE_TAG_TUNER_RESET) == 1; }, 1000));
    EXPECT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 1000)) << "the stick answered the reset";
    vstick_violations_t v{};
    vstick_get_violations(&v);
    EXPECT_EQ(v.bad_marker + v.length_mismatch + v.malformed, 0u);
}

// The stick takes the frequency in Hz as a 32-bit number: a record beyond that (a delivery
// descriptor's frequency read from a broadcast) would tune somewhere else, 5 GHz to 705.03 MHz.
TEST_F(TunerOverStick, AFrequencyTheLockRequestCannotCarryIsRefused) {
    for (unsigned khz : {5000000u, 4294968u}) {
        const Bytes beyond = record(khz);
        ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, beyond.data(), 16), 1);
    }
    const Bytes locked = record(474000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, locked.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 5000));
    EXPECT_EQ(lockFrequencies(), std::vector<u32>{474000000u});
}

// A lock request that replaces one still out: the stick answers both in order, and its answers
// name no request. Only the answer to the newest one counts, and what the stick streams before
// that answer is not the new tuning's.
TEST_F(TunerOverStick, OnlyTheAnswerToTheNewestLockRequestCounts) {
    DemuxInit();
    DemuxStart();
    demuxtest::Deliveries::clear();
    const u32 pat = demuxtest::openSectionFilter(0x0000, {{0x00, 0xFF}}, true);
    ASSERT_NE(pat, FILTER_INVALID_HANDLE);
    const auto postPat = [](u16 tsid) {
        zeb::test::TsWriter ts;
        ts.sections(0x0000, {zeb::test::psiSection(0x00, tsid, zeb::test::counting(8))});
        const Bytes stream = ts.stream();
        UcamTsDataNotify(stream.data(), static_cast<u32>(stream.size()));
    };

    vstick_hold_tune(482000);
    const Bytes replaced = record(474000);
    const Bytes newest = record(482000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, replaced.data(), 16), 1);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, newest.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return vstick_held_tune() == 482000; }, 5000));

    // The answer to 474000 ("locked") comes now; the newest one is held.
    eventually([&] {
        postPat(1);
        std::this_thread::sleep_for(milliseconds(50));
        return Tuner_GetStatus() != TUNER_STATUS_LOCKING;
    }, 2000);
    postPat(1);
    EXPECT_EQ(Tuner_GetStatus(), TUNER_STATUS_LOCKING) << "the answer to the replaced request was taken";

    vstick_release_tune();
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 5000))
        << "482000 cannot lock: the newest answer says so";
    ASSERT_TRUE(eventually([&] {
        postPat(2);
        return demuxtest::Deliveries::waitFor(1, milliseconds(50));
    }, 5000));
    for (const Bytes &section : demuxtest::Deliveries::of(pat))
        EXPECT_EQ(section[3] << 8 | section[4], 2) << "read before the newest answer";
    Filter_StopSectionFilter(pat);
    ClearUsbCacheFifo();
}

// The newest request did not leave (the stick stalled it) and waits to be written again; the answer
// to the earlier one, coming meanwhile, is not the newest one's, and the newest still goes out.
TEST_F(TunerOverStick, AnAnswerWhileTheNewestRequestWaitsToBeWrittenAgainIsNotItsAnswer) {
    vstick_hold_tune(474000);
    const Bytes earlier = record(474000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, earlier.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return vstick_held_tune() == 474000; }, 5000));

    ASSERT_EQ(vstick_halt_endpoint(UCAM_EP_CMD_OUT), 0);
    const Bytes newest = record(482000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, newest.data(), 16), 1);
    ASSERT_TRUE(eventually(
        [] {
            for (const BulkWrite &w : BulkWriteSpy::writes())
                if (w.endpoint == UCAM_EP_CMD_OUT && w.result == -EPIPE) return true;
            return false;
        },
        5000));
    // The link pauses a second after a failed write; the tuner writes the request again 250 ms
    // after that. The earlier answer comes in between.
    std::this_thread::sleep_for(milliseconds(1100));
    vstick_release_tune();

    EXPECT_TRUE(eventually([] { return lockFrequencies() == std::vector<u32>{474000000u, 482000000u}; }, 5000))
        << "the newest request went out";
    EXPECT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 5000))
        << "482000 cannot lock: the newest answer says so";
    unsigned khz = 0;
    EXPECT_EQ(vstick_current_tune(&khz, nullptr), 1);
    EXPECT_EQ(khz, 482000u);
}

// A request the stick never answers (one it finds malformed: a PLP word with a low half) must not
// make the tuner drop the answers to the requests after it for good.
TEST_F(TunerOverStick, ALostLockAnswerDoesNotHoldBackLaterAnswers) {
    struct Case {
        const char *what;
        std::function<void()> between;
    } const cases[] = {
        {"stick removed", [] { ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_DONGLE_OUT, nullptr, 0), 1); }},
        {"reset", [] { ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_RESET, nullptr, 0), 1); }},
        {"standby", [] { ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_STANDBY, nullptr, 0), 1); }},
        {"a lock asked again once the lost answer is long overdue",
         [] {
             const Bytes locked = record(474000);
             ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, locked.data(), 16), 1);
             std::this_thread::sleep_for(milliseconds(6500));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TunerBaseParam_t unanswered = tuning(474000);
        unanswered.m_dwPlpWord = 0x00000001;
        ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, &unanswered, sizeof unanswered), 1);
        ASSERT_TRUE(eventually([] { return framesWithTag(SAS_PRIVATE_TAG_TUNER_LOCK) >= 1; }, 5000));
        c.between();
        // Asked until a request leaves: while resetting or in standby the tuner refuses it until the
        // stick's answer.
        ASSERT_TRUE(eventually([] {
            const size_t before = framesWithTag(SAS_PRIVATE_TAG_TUNER_LOCK);
            const Bytes locked = record(474000);
            return TUNER_SendMsg(TUNER_CMD_LOCK, locked.data(), 16) == 1 &&
                   eventually([&] { return framesWithTag(SAS_PRIVATE_TAG_TUNER_LOCK) > before; }, 500);
        }, 10000));
        EXPECT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 5000));
        ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_DONGLE_OUT, nullptr, 0), 1);
        ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_IDLE; }, 5000));
        BulkWriteSpy::clear();
    }
    vstick_violations_t v{};
    vstick_get_violations(&v);
    EXPECT_EQ(v.malformed, 4u) << "each unanswered request";
}

// At start the link hot-resets the stick, so a scan started at once asks for a lock while no stick
// is open: the request must go out once the stick is ready, not be lost while the scan waits.
TEST(TunerBeforeTheStick, ALockAskedBeforeTheStickIsOpenGoesOutWhenItIsReady) {
    StickEventLog &log = StickEventLog::instance();
    StickFolder folder{"lock_delay_ms = 100\n"};
    folder.addMultiplex(474000, 256);
    folder.configure();
    ASSERT_EQ(Tuner_Init(), 0);
    BulkWriteSpy::clear();

    const Bytes locked = record(474000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, locked.data(), 16), 1);
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKING; }, 5000));

    ASSERT_EQ(UCAM_Initialize(), 0);
    ASSERT_TRUE(log.waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000));
    EXPECT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 5000));
    unsigned khz = 0;
    int plp = 0;
    EXPECT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 474000u);
    UcamTask_Cancel();
}

}  // namespace
