// Channel changes end to end: after a scan of the demo set, the zapper tunes the virtual stick only
// for another multiplex or PLP, reads the PAT and PMT, and the play task sends the CA PMT to the
// stick and starts the decoder (event 20) with the service's video and German audio; event 10 and
// "configfile.txt" name the service.

#include <atomic>
#include <cstring>

#include "ci_cas.h"
#include "decoder_es_info.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "psisi_monitor.h"
#include "psisi.h"
#include "psisi_internal.h"
#include "vstick_control.h"
#include "zapper.h"

namespace e2e {
namespace {

class Zap : public MiddlewareTest {
protected:
    static const DemoService &service(u16 sid) {
        static const std::vector<DemoService> all = demoServices();
        return *std::find_if(all.begin(), all.end(), [&](const DemoService &e) { return e.sid == sid; });
    }

    // Switches to the service and checks what follows: the decoder start with its streams, the CA
    // PMT at the stick, event 10 and "configfile.txt" with its key.
    void zapTo(const DemoService &e) {
        const size_t caPmts = vstick_ca_pmt_count();
        const size_t from = log_.mark();
        switchTo(e);
        expectPlaying(e, from, caPmts);
    }

    static void switchTo(const DemoService &e) {
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
    }

    // What follows a switch to `e` once it plays, from the event log's entry `from` and the CA PMTs
    // the stick had before.
    void expectPlaying(const DemoService &e, size_t from, size_t caPmts) {
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        const long started = log_.waitUntil(from, [&](const UiEventLog::Entry &entry) {
            DecoderEsInfo_t set{};
            if (entry.event != EVENT_SET_DECODER_PLAY_START || entry.payload.size() != sizeof set) return false;
            std::memcpy(&set, entry.payload.data(), sizeof set);
            return set.serviceId == e.sid;
        }, kZapWaitMs);
        ASSERT_GE(started, 0) << "event 20";
        DecoderEsInfo_t set{};
        std::memcpy(&set, log_.entries(static_cast<size_t>(started))[0].payload.data(), sizeof set);
        std::vector<u16> pids;
        for (u16 i = 0; i < set.count; ++i) pids.push_back(static_cast<u16>(set.entries[i].pid));
        std::vector<u16> expected;
        if (e.videoPid) expected.push_back(e.videoPid);
        expected.push_back(e.audioPid);
        EXPECT_EQ(pids, expected);

        ASSERT_TRUE(zeb::test::eventually([&] { return vstick_ca_pmt_count() > caPmts; }, kZapWaitMs)) << "the CA PMT";
        Bytes caPmt(4096);
        caPmt.resize(static_cast<size_t>(vstick_ca_pmt(vstick_ca_pmt_count() - 1, caPmt.data(), caPmt.size())));
        ASSERT_GE(caPmt.size(), 7u);
        EXPECT_EQ(caPmt[5] << 8 | caPmt[6], e.sid) << "its program_number";
        lastListManagement_ = caPmt[4];

        const long current = log_.waitForEvent(from, EVENT_CUR_SERVICE, kZapWaitMs);
        ASSERT_GE(current, 0) << "event 10";
        const std::string keyBytes(reinterpret_cast<const char *>(key), sizeof s.m_stService);
        const std::vector<u8> payload = log_.entries(static_cast<size_t>(current))[0].payload;
        EXPECT_EQ(std::string(payload.begin(), payload.end()), keyBytes);
        EXPECT_TRUE(zeb::test::eventually([&] {
            return zeb::test::readFile(std::string(dataDirectory_) + "configfile.txt") == keyBytes;
        }, kZapWaitMs));
        EXPECT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }, kZapWaitMs))
            << "the version monitor watches the service";
    }

    u8 lastListManagement_ = 0;  // of the CA PMT the last zapTo saw (a body below 128 bytes)
};

TEST_F(Zap, AnotherMultiplexIsTunedTheSameOneIsNot) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());

    zapTo(service(0x0101));  // Zeb Eins, DVB-T at 474000 kHz
    const size_t tunes = tunesSent();
    zapTo(service(0x0201));  // Zeb HD, DVB-T2 at 482000 kHz, PLP 0
    EXPECT_EQ(tunesSent(), tunes + 1);
    unsigned khz = 0;
    int plp = -1;
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 482000u);
    EXPECT_EQ(plp, 0);

    zapTo(service(0x0202));  // Zeb Sport HD on the same multiplex and PLP
    EXPECT_EQ(tunesSent(), tunes + 1) << "no tune within the multiplex";

    zapTo(service(0x0301));  // Zeb Kino 10 Bit: the same frequency, PLP 1
    EXPECT_EQ(tunesSent(), tunes + 2);
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(plp, 1);
}

TEST_F(Zap, AfterTheStickCameBackTheServiceIsTunedAgain) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    zapTo(service(0x0401));  // Zeb Drei, the single-PLP DVB-T2 multiplex
    const size_t tunes = tunesSent();
    const size_t from = log_.mark();
    vstick_unplug();
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_REMOVE, kStickWaitMs), 0);
    vstick_plug();
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_READY, kStickWaitMs), 0);
    settleEvents();  // the middleware's own reaction to the stick comes after the user interface's
    zapTo(service(0x0401));
    EXPECT_EQ(tunesSent(), tunes + 1) << "the stick's removal and return made the zapper forget its services";
    EXPECT_EQ(lastListManagement_, CAS_LIST_MANAGEMENT_ONLY) << "the stick that came back never had this service";
}

// A switch right behind another that still tunes: the stick answers both lock requests in order,
// "locked" for the first, "not locked" for the second, and the second switch must wait for its own
// answer: it asks again until its frequency locks.
TEST_F(Zap, ASwitchRightBehindAnotherWaitsForItsOwnLockAnswer) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    const DemoService &first = service(0x0201);   // Zeb HD at 482000 kHz
    const DemoService &second = service(0x0101);  // Zeb Eins at 474000 kHz, which cannot lock now
    vstick_set_signal(474000, 0, 0, 0);
    vstick_hold_tune(482000);
    const size_t caPmts = vstick_ca_pmt_count();
    const size_t from = log_.mark();
    switchTo(first);
    ASSERT_TRUE(zeb::test::eventually([] { return vstick_held_tune() == 482000; }, kZapWaitMs));
    const size_t tunes = tunesSent();
    switchTo(second);
    ASSERT_TRUE(zeb::test::eventually([&] { return tunesSent() == tunes + 1; }, kZapWaitMs));
    vstick_release_tune();

    EXPECT_TRUE(zeb::test::eventually([&] { return tunesSent() >= tunes + 2; }, kZapWaitMs)) << "the lock is asked again";
    EXPECT_EQ(log_.count(EVENT_CUR_SERVICE, from), 0u) << "nothing plays";
    vstick_clear_signal(474000);
    expectPlaying(second, from, caPmts);
    unsigned khz = 0;
    int plp = -1;
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 474000u);
}

// The version monitor's start, posted with the PMT, may reach its task after the scan took the
// PSI/SI module: the scan still reads every multiplex.
TEST_F(Zap, AScanRightAfterAChannelChangeFindsEveryService) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    zapTo(service(0x0201));
    const size_t from = log_.mark();
    const service_info_t s = recordOf(service(0x0101).onid, service(0x0101).tsid, 0x0101);
    const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
    zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
    ASSERT_GE(log_.waitForEvent(from, EVENT_CUR_SERVICE, kZapWaitMs), 0);
    ASSERT_TRUE(scanAll());
    size_t valid = 0;
    for (const DemoService &e : demoServices()) valid += e.valid;
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), valid);
}

// Switches whose service the tuned multiplex does not carry as the list says (a stale list): the
// switch ends, nothing plays, and the version monitor, which reads the multiplex again, asks the
// user interface to take over the changed list (event 23).
TEST_F(Zap, AServiceTheMultiplexNoLongerCarriesEndsTheSwitchAndAsksForTheNewList) {
    struct Case {
        const char *what;
        u16 tsid;  // of the stale record; the multiplex's own is 0x0001
        u16 sid;
    };
    const Case cases[] = {{"another transport_stream_id", 0x0055, 0x0101}, {"not in the PAT", 0x0001, 0x0199}};
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zapTo(service(0x0201));  // from another multiplex, so the stale one is tuned
        service_info_t stale = recordOf(service(0x0101).onid, service(0x0101).tsid, 0x0101);
        stale.m_stService.m_dwTsId = c.tsid;
        stale.m_stService.m_dwServiceId = c.sid;
        ASSERT_EQ(CHANNEL_UpdateServiceInfoToList(&stale, SERVICE_LIST_ORIGINAL), 0);
        const size_t from = log_.mark();
        const auto *key = reinterpret_cast<const u8 *>(&stale.m_stService);
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof stale.m_stService));
        EXPECT_GE(log_.waitForEvent(from, EVENT_CHANNEL_NEED_UPDATE, kScanWaitMs), 0) << "event 23";
        EXPECT_EQ(log_.count(EVENT_CUR_SERVICE, from), 0u);
        EXPECT_EQ(log_.count(EVENT_SET_DECODER_PLAY_START, from), 0u);
        EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_MONITORING);
        // The window takes the list over at once.
        const u8 yes = 1;
        MONITOR_PsisiSendCmd(MONITORPsisiUpdateConfirm, &yes, 1);
        ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_UPDATE_RESULT, kZapWaitMs), 0);
    }
}

// Holds the version monitor in its first NIT filter start once armed, until a switch waits for its
// PAT with the PAT's time-out running; the monitor then goes on setting its filters.
std::atomic<bool> g_holdMonitor{false};

bool holdMonitorUntilSwitchWaitsForPat(u16 pid, u16 tableId) {
    if (pid != PSISI_NIT_PID || tableId != PSISI_NIT_ACTUAL_TABLE || !g_holdMonitor.exchange(false)) return false;
    zeb::test::eventually([] { return PSISI_IsTableTimeoutPending(PSISI_PAT_PID, PSISI_PAT_TABLE) == 1; }, kZapWaitMs);
    return false;
}

// The window answers event 24 (the changed list taken over) with a switch to the playing service,
// while the version monitor that sent it is still setting its filters again: those then replace
// the switch's PAT filter and its time-out. The switch still reads its PAT and plays.
TEST_F(Zap, ASwitchRightAfterAListUpdateWhoseFiltersTheMonitorStillSetsPlays) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    zapTo(service(0x0201));  // from another multiplex, so the monitor reads the next one afresh
    service_info_t renamed = recordOf(service(0x0102).onid, service(0x0102).tsid, 0x0102);
    renamed.m_pbServiceName[0] ^= 0x20;
    ASSERT_EQ(CHANNEL_UpdateServiceInfoToList(&renamed, SERVICE_LIST_ORIGINAL), 0);
    size_t from = log_.mark();
    zapTo(service(0x0101));
    ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_NEED_UPDATE, kScanWaitMs), 0) << "event 23";

    struct Hold {
        Hold() { zeb::psisi::setFilterRefusal(holdMonitorUntilSwitchWaitsForPat); }
        ~Hold() {
            g_holdMonitor = false;
            zeb::psisi::setFilterRefusal(nullptr);
        }
    } hold;
    g_holdMonitor = true;
    const size_t caPmts = vstick_ca_pmt_count();
    from = log_.mark();
    const u8 yes = 1;
    MONITOR_PsisiSendCmd(MONITORPsisiUpdateConfirm, &yes, 1);
    ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_UPDATE_RESULT, kZapWaitMs), 0) << "event 24";
    switchTo(service(0x0101));
    expectPlaying(service(0x0101), from, caPmts);
    EXPECT_FALSE(g_holdMonitor) << "the monitor set its filters again";
}

// A switch to the service that plays reads its PAT and PMT again and starts it again.
TEST_F(Zap, ASwitchToThePlayingServiceStartsItAgain) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    zapTo(service(0x0102));
    const size_t tunes = tunesSent();
    zapTo(service(0x0102));
    EXPECT_EQ(tunesSent(), tunes);
}

}  // namespace
}  // namespace e2e
