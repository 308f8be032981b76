// The "zapper" task over the real PSI/SI module and demultiplexer filters: its tuner requests are
// kept by the tuner spy and answered by the test, and the PAT and PMT come as transport-stream
// packets, repeated as a broadcaster repeats them.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "crc32_mpeg.h"
#include "dt_clock.h"
#include "filter.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "mw_startup.h"
#include "mw_timer.h"
#include "psi_builders.h"
#include "psisi.h"
#include "service_record.h"
#include "ts_builder.h"
#include "tuner_request_spy.h"
#include "ui_event_log.h"
#include "zapper.h"
#include "zeb_test.h"

namespace {

using namespace psitest;
namespace TunerSpy = zeb::test::TunerSpy;
using zeb::test::TunerRequest;
using zeb::test::UiEventLog;
using Clock = std::chrono::steady_clock;

constexpr u16 kOnid = 0x20FA;
const Bytes kLocked = {0, 0, 0, 0};
const Bytes kNotLocked = {0, 0, 0, 1};
const Bytes kFault = {0, 0, 0, 2};

struct Program {
    u16 sid;
    u16 pmtPid;
};

service_info_t service(u16 tsid, u16 sid, u32 khz, u8 tunerType, u8 plpId = 0) {
    return zeb::test::serviceRecord(kOnid, tsid, sid, khz, tunerType, 1, "", plpId);
}

Bytes pmtSection(u16 sid, u8 version = 3) {
    return zeb::test::psiSection(0x02, sid, pmtBody(0x100, {}, {{0x02, 0x100, {}}}), version);
}

Bytes bytesOf(const dvb_service_t &key) {
    const auto *p = reinterpret_cast<const u8 *>(&key);
    return Bytes(p, p + sizeof key);
}

// How many tuner requests were posted when the zapper task took a message it has no handler for,
// which it only traces: the order of its work, whatever a busy machine does to its timing.
class NextMessageProbe {
public:
    static constexpr u32 kCmd = 0x7E;
    NextMessageProbe() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            taken_ = false;
        }
        // The hook runs under the trace lock and takes ours: ours is never held while the trace
        // lock is taken.
        KS_RegistorDebugFun(&NextMessageProbe::hook);
    }
    ~NextMessageProbe() { KS_RegistorDebugFun(nullptr); }
    NextMessageProbe(const NextMessageProbe &) = delete;
    NextMessageProbe &operator=(const NextMessageProbe &) = delete;
    bool waitTaken() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(30), [] { return taken_; });
    }
    size_t requestsBefore() {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    static long hook(u32, const char *text) {
        if (!std::strstr(text, ("recv msg command is " + std::to_string(kCmd) + ".").c_str())) return 0;
        const size_t requests = TunerSpy::requests().size();
        std::lock_guard<std::mutex> guard(lock_);
        if (!taken_) requests_ = requests;
        taken_ = true;
        changed_.notify_all();
        return 0;
    }
    static inline std::mutex lock_;
    static inline std::condition_variable changed_;
    static inline bool taken_ = false;
    static inline size_t requests_ = 0;
};

class ZapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        from_ = log_.mark();
        // The middleware keeps the text for the process: its tasks may still write after the test.
        MW_SetFilePath(strdup(dir_.withSlash().c_str()));
        Filter_Initialize();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
        TunerSpy::clear();
        ASSERT_EQ(ZAPPER_Init(), 0);
        for (const service_info_t &s : {kDvbt, kDvbt2, kSameMux, kOtherPlp}) CHANNEL_UpdateServiceInfoToList(&s, SERVICE_LIST_ORIGINAL);
    }

    static void send(u32 cmd, const Bytes &payload = {}) {
        ASSERT_EQ(ZAPPER_SendMsg(cmd, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
    }
    static void zap(const service_info_t &s) { send(ZAPPER_CMD_SWITCH_AND_DECODE, bytesOf(s.m_stService)); }

    // The next request posted to the tuner.
    TunerRequest nextRequest(int timeoutMs = 5000) {
        EXPECT_TRUE(TunerSpy::waitForCount(seen_ + 1, timeoutMs)) << "tuner request " << seen_ + 1;
        const auto requests = TunerSpy::requests();
        if (requests.size() <= seen_) return TunerRequest{0xFFFF, {}, Clock::now()};
        return requests[seen_++];
    }
    TunerBaseParam_t nextLock(int timeoutMs = 5000) {
        const TunerRequest r = nextRequest(timeoutMs);
        EXPECT_EQ(r.cmd, static_cast<u32>(TUNER_CMD_LOCK));
        return r.tuning();
    }

    // Sends the PAT of the multiplex and the PMTs of its programs every 20 ms until `done` holds;
    // false after twenty seconds.
    template <typename Done>
    bool broadcastUntil(u16 tsid, const std::vector<Program> &programs, Done done) {
        std::vector<std::pair<u16, u16>> pat;
        for (const Program &p : programs) pat.emplace_back(p.sid, p.pmtPid);
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            ts_.packets().clear();
            ts_.sections(0x0000, {zeb::test::psiSection(0x00, tsid, patBody(pat))});
            for (const Program &p : programs) ts_.sections(p.pmtPid, {pmtSection(p.sid)});
            for (const Bytes &packet : ts_.packets()) TSPacketCallbackDataGet(static_cast<u32>(packet.size()), packet.data());
            if (done()) return true;
        }
        return false;
    }
    // Broadcasts until the zapper reports a current service (event 10): its key, or zeros.
    dvb_service_t broadcastUntilPlaying(u16 tsid, const std::vector<Program> &programs) {
        long at = -1;
        broadcastUntil(tsid, programs, [&] { return (at = log_.waitForEvent(from_, EVENT_CUR_SERVICE, 20)) >= 0; });
        if (at < 0) return dvb_service_t{};
        dvb_service_t key{};
        std::memcpy(&key, log_.entries(static_cast<size_t>(at))[0].payload.data(), sizeof key);
        from_ = static_cast<size_t>(at) + 1;
        return key;
    }

    static bool sameKey(const dvb_service_t &a, const dvb_service_t &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    size_t eventsOf(u32 event) {
        size_t n = 0;
        for (const auto &e : log_.entries(0)) n += e.event == event;
        return n;
    }

    // A DVB-T multiplex at 474000 kHz, a DVB-T2 one at 482000 kHz on PLP 1 with two services, and
    // PLP 0 of the same frequency.
    const service_info_t kDvbt = service(1, 0x101, 474000, 0);
    const service_info_t kDvbt2 = service(2, 0x201, 482000, TUNER_TYPE_DVBT2, 1);
    const service_info_t kSameMux = service(2, 0x202, 482000, TUNER_TYPE_DVBT2, 1);
    const service_info_t kOtherPlp = service(2, 0x301, 482000, TUNER_TYPE_DVBT2, 0);

    zeb::test::TempDir dir_;
    UiEventLog &log_ = UiEventLog::instance();
    size_t from_ = 0;
    size_t seen_ = 0;
    zeb::test::TsWriter ts_;
};

TEST_F(ZapperTest, ASwitchToAnotherMultiplexTunesThenReadsItsPatAndPmt) {
    zap(kDvbt2);
    const TunerBaseParam_t t = nextLock();
    EXPECT_EQ(t.m_dwFrqn, 482000u);
    EXPECT_EQ(t.m_bTunerType, TUNER_TYPE_DVBT2);
    EXPECT_EQ(t.m_bBandwidth, 8);
    EXPECT_EQ(t.m_dwPlpWord, 0x00010000u) << "the service's PLP";
    EXPECT_EQ(t.m_dwSecondParam, 0u);
    // The ids follow the lock request.
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetCurServiceId() == 0x201; }, 5000));
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_ZAPPING);
    EXPECT_EQ(PSISI_GetCurTsId(), 2);
    TunerT2Param_t side{};
    PSISI_GetCurT2Para(&side);
    EXPECT_EQ(side.m_bPlpId, 1);

    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    const dvb_service_t playing = broadcastUntilPlaying(2, {{0x201, 0x210}, {0x202, 0x220}});
    EXPECT_TRUE(sameKey(playing, kDvbt2.m_stService)) << "event 10 carries the service's key";
    const std::string written(reinterpret_cast<const char *>(&playing), sizeof playing);
    EXPECT_TRUE(zeb::test::eventually([&] { return zeb::test::readFile(dir_.file("configfile.txt")) == written; }, 5000));
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_IDLE);
    EXPECT_EQ(PSISI_GetCurOrgNetId(), kOnid);
    EXPECT_EQ(TunerSpy::requests().size(), 1u);
}

TEST_F(ZapperTest, OnlyAnotherStreamOrPlpIsTuned) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    ASSERT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}, {0x202, 0x220}}), kDvbt2.m_stService));

    struct Case {
        const char *what;
        const service_info_t &service;
        bool tunes;
    } const cases[] = {
        {"another service of the multiplex", kSameMux, false},
        {"the service playing, again", kSameMux, false},
        {"the same frequency and stream on another PLP", kOtherPlp, true},
        {"the DVB-T multiplex", kDvbt, true},
        {"back to the DVB-T2 multiplex", kDvbt2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = TunerSpy::requests().size();
        zap(c.service);
        const dvb_service_t &key = c.service.m_stService;
        if (c.tunes) {
            const TunerBaseParam_t t = nextLock();
            EXPECT_EQ(t.m_dwFrqn, key.m_dwFrqn);
            EXPECT_EQ(t.m_dwPlpWord, static_cast<u32>(c.service.m_bPlpId) << 16);
            EXPECT_EQ(t.m_bTunerType, key.m_bTunerType);
            send(ZAPPER_CMD_LOCK_RSP, kLocked);
        }
        EXPECT_TRUE(sameKey(broadcastUntilPlaying(key.m_dwTsId, {{key.m_dwServiceId, 0x210}}), key));
        EXPECT_EQ(TunerSpy::requests().size(), before + (c.tunes ? 1 : 0));
    }

    // After a reset both keys are forgotten: the same service is tuned again.
    send(ZAPPER_CMD_RESET);
    zap(kDvbt2);
    EXPECT_EQ(nextLock().m_dwFrqn, 482000u);
}

TEST_F(ZapperTest, AnUnknownServiceRaisesEvent8AndChangesNothing) {
    service_info_t unknown = kDvbt;
    unknown.m_stService.m_dwServiceId = 0x999;
    zap(unknown);
    ASSERT_GE(log_.waitForEvent(from_, EVENT_SERVICE_NOT_IN_LIST, 5000), 0);
    zap(kDvbt2);
    EXPECT_EQ(nextLock().m_dwFrqn, 482000u) << "the first request is the known service's";
    EXPECT_EQ(TunerSpy::requests().size(), 1u);
}

TEST_F(ZapperTest, AFailedLockIsTriedAgainAfterGrowingPauses) {
    zap(kDvbt2);
    const TunerRequest first = nextRequest();
    send(ZAPPER_CMD_LOCK_RSP, kNotLocked);
    const TunerRequest second = nextRequest();
    EXPECT_EQ(second.payload, first.payload) << "the same record again";
    EXPECT_GE(second.at - first.at, std::chrono::milliseconds(900));
    send(ZAPPER_CMD_LOCK_RSP, kNotLocked);
    const TunerRequest third = nextRequest();
    EXPECT_GE(third.at - second.at, std::chrono::milliseconds(1900));
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService));
}

TEST_F(ZapperTest, ALockAnswerThatNeverComesIsTreatedAsAFailedLock) {
    zap(kDvbt2);
    const TunerRequest first = nextRequest();
    const TunerRequest second = nextRequest(20000);
    EXPECT_EQ(second.cmd, static_cast<u32>(TUNER_CMD_LOCK));
    EXPECT_GE(second.at - first.at, std::chrono::seconds(6));
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService));
}

TEST_F(ZapperTest, TunerFaultsAreResetWithGrowingPausesThenTheDefaultAndTheOwnTuningAreLocked) {
    zap(kDvbt2);
    TunerRequest lock = nextRequest();
    {
        // At once: asked for while the fault is handled, not after a pause in which the task would
        // take the message behind it first.
        NextMessageProbe next;
        send(ZAPPER_CMD_LOCK_RSP, kFault);
        send(NextMessageProbe::kCmd);
        ASSERT_TRUE(next.waitTaken());
        EXPECT_EQ(next.requestsBefore(), seen_ + 1) << "the first reset at once";
    }
    TunerRequest reset = nextRequest();
    EXPECT_EQ(reset.cmd, static_cast<u32>(TUNER_CMD_RESET));

    send(ZAPPER_CMD_TUNER_RESET_RSP, kLocked);
    TunerBaseParam_t t = nextLock();
    EXPECT_EQ(t.m_dwPlpWord, TUNER_PLP_NONE) << "the default tuning, without PLP";
    EXPECT_EQ(t.m_bBandwidth, 8) << "from the current tuning of the same frequency";
    lock = TunerSpy::requests().back();
    send(ZAPPER_CMD_LOCK_RSP, kFault);
    TunerRequest next = nextRequest();
    EXPECT_EQ(next.cmd, static_cast<u32>(TUNER_CMD_RESET));
    EXPECT_GE(next.at - lock.at, std::chrono::milliseconds(450)) << "a fault after a reset waits";
    send(ZAPPER_CMD_TUNER_RESET_RSP, {0, 0, 0, 5});
    reset = next;
    next = nextRequest();
    EXPECT_EQ(next.cmd, static_cast<u32>(TUNER_CMD_RESET));
    EXPECT_GE(next.at - reset.at, std::chrono::milliseconds(950)) << "and the pause doubles";

    send(ZAPPER_CMD_TUNER_RESET_RSP, kLocked);
    EXPECT_EQ(nextLock().m_dwPlpWord, TUNER_PLP_NONE);
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    t = nextLock();
    EXPECT_EQ(t.m_dwPlpWord, 0x00010000u) << "then the service's own tuning";
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService));
}

TEST_F(ZapperTest, AResetAnswerThatNeverComesIsAskedAgain) {
    zap(kDvbt2);
    nextRequest();
    send(ZAPPER_CMD_LOCK_RSP, kFault);
    const TunerRequest first = nextRequest();
    const TunerRequest second = nextRequest(20000);
    EXPECT_EQ(second.cmd, static_cast<u32>(TUNER_CMD_RESET));
    EXPECT_GE(second.at - first.at, std::chrono::seconds(5));
    send(ZAPPER_CMD_RESET);
}

TEST_F(ZapperTest, AResetAnswerAfterAScanTookTheTunerAsksForNothing) {
    zap(kDvbt2);
    nextRequest();
    send(ZAPPER_CMD_LOCK_RSP, kFault);
    ASSERT_EQ(nextRequest().cmd, static_cast<u32>(TUNER_CMD_RESET));
    // The scan starts and tunes; the zapper forgets its service.
    send(ZAPPER_CMD_CHANNEL_INSTALL);
    send(ZAPPER_CMD_TUNER_RESET_RSP, {0, 0, 0, 5});
    EXPECT_FALSE(TunerSpy::waitForCount(seen_ + 1, 3000)) << "another reset would refuse the scan's locks";
}

// After a scan the idle zapper finds the scan's lock answers queued in front of the next switch:
// it drops them without the pause it takes after a message it acts on (10 ms each).
TEST_F(ZapperTest, LockAnswersNotWaitedForAreDroppedWithoutAPause) {
    constexpr int kScanAnswers = 45;
    for (int i = 0; i < kScanAnswers; ++i) send(ZAPPER_CMD_LOCK_RSP, kLocked);
    const auto start = Clock::now();
    zap(kDvbt2);
    const TunerRequest lock = nextRequest();
    EXPECT_EQ(lock.cmd, static_cast<u32>(TUNER_CMD_LOCK));
    EXPECT_LT(lock.at - start, std::chrono::milliseconds(kScanAnswers * 10 / 2))
        << "the switch waited behind the dropped answers";
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService)) << "its own answer counts";
}

TEST_F(ZapperTest, APatWithoutTheServiceEndsTheSwitchWithoutEvent10) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    ASSERT_TRUE(broadcastUntil(2, {{0x202, 0x220}}, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_IDLE;
    }));
    EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), 0u) << "no event 10";
    EXPECT_TRUE(zeb::test::readFile(dir_.file("configfile.txt")).empty());
}

// A PMT that comes only after its time-out (a busy machine, a burst of errors) still starts the
// service: the switch reads the PAT again and waits for the PMT on.
TEST_F(ZapperTest, APmtThatComesAfterItsTimeOutStillStartsTheService) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});  // the PAT's PMT PID
    send(ZAPPER_CMD_FILTER_TIMEOUT, {0x02, 0x10, 0x00, PSISI_PMT_TABLE});
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService)) << "no event 10 after the time-out";
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_IDLE);
    EXPECT_EQ(TunerSpy::requests().size(), 1u) << "nothing is tuned again";
}

TEST_F(ZapperTest, OnlyThePmtOfTheTargetIsTaken) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});  // the PAT's PMT PID
    send(ZAPPER_CMD_FILTER_DATA, pmtSection(0x202));
    send(ZAPPER_CMD_FILTER_DATA, pmtSection(0x201));
    ASSERT_GE(log_.waitForEvent(from_, EVENT_CUR_SERVICE, 5000), 0);
    EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), 1u);
}

// A PMT sent ahead of its time (current_next_indicator 0), which the PSI/SI module passes on whole,
// does not start the service: the current one does.
TEST_F(ZapperTest, APmtNotYetApplicableIsNotTaken) {
    Bytes next = pmtSection(0x201, 4);
    next[5] = static_cast<u8>(next[5] & ~0x01);
    const u32 crc = zeb::crc32Mpeg(next.data(), next.size() - 4);
    for (size_t i = 0; i < 4; ++i) next[next.size() - 4 + i] = static_cast<u8>(crc >> (24 - 8 * i));
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});  // the PAT's PMT PID
    {
        NextMessageProbe probe;
        send(ZAPPER_CMD_FILTER_DATA, next);
        send(NextMessageProbe::kCmd);
        ASSERT_TRUE(probe.waitTaken());
    }
    EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), 0u) << "not switched on the next PMT";
    send(ZAPPER_CMD_FILTER_DATA, pmtSection(0x201));
    ASSERT_GE(log_.waitForEvent(from_, EVENT_CUR_SERVICE, 5000), 0);
    EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), 1u);
}

// A scan that took the PSI/SI module while the switch's PMT was on its way keeps it: the switch's
// end does not hand the scan's tables to the version monitor.
TEST_F(ZapperTest, TheEndOfASwitchLeavesAScansHoldOnThePsisiModule) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});  // the PAT's PMT PID
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_ZAPPING; }, 5000));
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    send(ZAPPER_CMD_FILTER_DATA, pmtSection(0x201));
    ASSERT_GE(log_.waitForEvent(from_, EVENT_CUR_SERVICE, 5000), 0);
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_SCANNING);
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
}

TEST_F(ZapperTest, APmtSectionLeftOverFromAnEarlierSwitchIsNotTakenForThePat) {
    zap(kDvbt2);
    nextLock();
    send(ZAPPER_CMD_LOCK_RSP, kLocked);
    send(ZAPPER_CMD_FILTER_DATA, pmtSection(0x201));
    EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService));
}

// What the version monitor, still setting its filters again as a switch begins, makes of a table's
// slot: closed, and opened again without a time-out, with a filter that passes only versions other
// than the one broadcast.
void replaceAsTheMonitorDoes(u16 pid, u8 tableId, u8 broadcastVersion) {
    PSISI_CloseTableFilter(pid, tableId);
    const u8 versionBits = 0x3E;
    const u8 pairs[12] = {tableId, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<u8>(~(broadcastVersion << 1) & versionBits), versionBits};
    const u8 counts[1] = {6};
    PSISI_StartTableFilterEx(pid, tableId, pairs, counts, 1, 0);
}

// The PAT or PMT filter a switch waits on is replaced behind its back: the switch notices that no
// time-out is to come, sets its filter again and plays.
TEST_F(ZapperTest, ATableFilterReplacedWhileTheSwitchWaitsIsSetAgain) {
    struct Case {
        const char *what;
        bool toPmt;  // the switch has its PMT PID and waits for the PMT
        u16 pid;
        u8 tableId;
        u8 version;
    } const cases[] = {
        {"the PAT", false, 0x0000, 0x00, 0},
        {"the PMT", true, 0x0210, 0x02, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(ZAPPER_CMD_RESET);
        zap(kDvbt2);
        nextLock();
        send(ZAPPER_CMD_LOCK_RSP, kLocked);
        if (c.toPmt) send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});
        ASSERT_TRUE(zeb::test::eventually([&] { return PSISI_IsTableTimeoutPending(c.pid, c.tableId) == 1; }, 5000));
        replaceAsTheMonitorDoes(c.pid, c.tableId, c.version);
        EXPECT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x201, 0x210}}), kDvbt2.m_stService));
    }
}

TEST_F(ZapperTest, TheLocalTimeIsReportedEveryThirtySecondsFromTheFirstSwitch) {
    const auto tick = [](int seconds) {
        for (int i = 0; i < seconds * 1000 / TIMER_TICK_MS; ++i) TIMER_Tick();
    };
    tick(31);
    zap(kDvbt);
    nextLock();
    tick(29);
    EXPECT_EQ(eventsOf(EVENT_CURRENT_TIME), 0u);
    tick(1);
    const long at = log_.waitForEvent(0, EVENT_CURRENT_TIME, 5000);
    ASSERT_GE(at, 0);
    const auto entry = log_.entries(static_cast<size_t>(at))[0];
    ASSERT_EQ(entry.payload.size(), 8u);
    u64 reported = 0;
    std::memcpy(&reported, entry.payload.data(), 8);
    EXPECT_LE(reported, dt_get_local_time());
    EXPECT_GE(reported + 5, dt_get_local_time());
    tick(30);
    ASSERT_GE(log_.waitForEvent(static_cast<size_t>(at) + 1, EVENT_CURRENT_TIME, 5000), 0) << "cyclic";
}

}  // namespace

// A switch to a service that is not in the list (dropped by the last scan) while an earlier switch
// is still under way leaves nothing playing: the earlier service does not start behind it.
TEST_F(ZapperTest, ASwitchToAnUnknownServiceEndsTheSwitchUnderWay) {
    struct Case {
        const char *what;
        int step;  // 0 lock answer, 1 PAT, 2 PMT still to come
    } const cases[] = {
        {"while the lock answer is awaited", 0},
        {"while the PAT is awaited", 1},
        {"while the PMT is awaited", 2},
    };
    service_info_t unknown = kDvbt;
    unknown.m_stService.m_dwServiceId = 0x999;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(ZAPPER_CMD_RESET);
        const size_t before = eventsOf(EVENT_CUR_SERVICE);
        const size_t notInList = eventsOf(EVENT_SERVICE_NOT_IN_LIST);
        zap(kDvbt2);
        nextLock();
        if (c.step >= 1) send(ZAPPER_CMD_LOCK_RSP, kLocked);
        if (c.step >= 2) send(ZAPPER_CMD_FILTER_DATA, {0x02, 0x10});  // the PAT's PMT PID
        zap(unknown);
        ASSERT_TRUE(zeb::test::eventually([&] { return eventsOf(EVENT_SERVICE_NOT_IN_LIST) > notInList; }, 5000));
        if (c.step == 0) send(ZAPPER_CMD_LOCK_RSP, kLocked);
        int rounds = 0;
        broadcastUntil(2, {{0x201, 0x210}}, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return ++rounds > 100;
        });
        EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), before) << "the earlier service started";
    }
}

// A service whose PMT PID stays silent keeps the switch reading its PAT and PMT again; a switch to
// another service, of the same multiplex or of another, plays at once all the same.
TEST_F(ZapperTest, ASwitchAwayFromAServiceWhosePmtNeverComesPlays) {
    struct Case {
        const char *what;
        const service_info_t &away;
        bool tunes;
    } const cases[] = {
        {"to a service of the same multiplex", kSameMux, false},
        {"to another multiplex", kDvbt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(ZAPPER_CMD_RESET);
        zap(kSameMux);
        nextLock();
        send(ZAPPER_CMD_LOCK_RSP, kLocked);
        ASSERT_TRUE(sameKey(broadcastUntilPlaying(2, {{0x202, 0x220}}), kSameMux.m_stService));
        const size_t played = eventsOf(EVENT_CUR_SERVICE);
        zap(kDvbt2);
        // The PAT names 0x201's PMT PID, which carries nothing: two PMT time-outs go by.
        const auto silentUntil = Clock::now() + std::chrono::milliseconds(2 * PSISI_GetTableTimeoutMs(PSISI_PMT_TABLE) + 500);
        while (Clock::now() < silentUntil) {
            ts_.packets().clear();
            ts_.sections(0x0000, {zeb::test::psiSection(0x00, 2, patBody({{0x201, 0x210}, {0x202, 0x220}}))});
            ts_.sections(0x0220, {pmtSection(0x202)});
            for (const Bytes &packet : ts_.packets()) TSPacketCallbackDataGet(static_cast<u32>(packet.size()), packet.data());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(eventsOf(EVENT_CUR_SERVICE), played);
        const dvb_service_t &key = c.away.m_stService;
        zap(c.away);
        if (c.tunes) {
            EXPECT_EQ(nextLock().m_dwFrqn, key.m_dwFrqn);
            send(ZAPPER_CMD_LOCK_RSP, kLocked);
        }
        EXPECT_TRUE(sameKey(broadcastUntilPlaying(key.m_dwTsId, {{key.m_dwServiceId, 0x220}}), key));
    }
}
