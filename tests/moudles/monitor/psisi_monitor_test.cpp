// The PSI/SI version monitor on its whole road: a multiplex broadcast in a loop through the
// demultiplexer's section filters and the PSI/SI module, the monitor's acquisition and its
// other-version filters, the play task, the service lists and the events 23 and 24.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "demux.h"
#include "filter.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "pes.h"
#include "play.h"
#include "pmt_builder.h"
#include "psi_builders.h"
#include "psisi.h"
#include "psisi_monitor.h"
#include "search.h"
#include "st_api.h"
#include "trace_capture.h"
#include "ui_event_log.h"
#include "zeb_test.h"

namespace {

using namespace std::chrono_literals;
using zeb::test::Bytes;
using zeb::test::UiEventLog;

constexpr u16 kNetwork = 0x2000;
constexpr u16 kTsId = 0x0001;
constexpr u32 kFrequency = 474000;

struct Service {
    u16 id;
    u16 pmtPid;
    std::string name;
    u8 pmtVersion;
    std::vector<std::string> audio;  // languages, one audio stream each
};

// What the multiplex broadcasts; the feeder sends all of it every round.
struct Multiplex {
    u8 nitVersion = 0;
    u8 sdtVersion = 0;
    u8 patVersion = 0;
    std::vector<Service> services;
    std::vector<u16> silentPmts;  // PMT PIDs listed in the PAT whose PMT never comes
    bool sdtOnAir = true;
};

Bytes pmtOf(const Service &s) {
    std::vector<zeb::test::PmtStream> streams{{0x1B, static_cast<u16>(s.pmtPid + 1), {}}};
    u16 pid = static_cast<u16>(s.pmtPid + 2);
    for (const std::string &language : s.audio) streams.push_back({0x03, pid++, zeb::test::languageDescriptor(language)});
    return zeb::test::pmtSection(s.id, s.pmtVersion, {}, streams);
}

std::vector<Bytes> tablesOf(const Multiplex &m) {
    std::vector<Bytes> out;
    out.push_back(zeb::test::psiSection(0x40, kNetwork, psitest::nitBody({}, {{kTsId, kNetwork, {}}}), m.nitVersion));
    std::vector<psitest::SdtEntry> sdt;
    for (const Service &s : m.services) sdt.push_back({s.id, 0x03, 4, false, psitest::serviceDescriptor(0x01, "Prov", s.name)});
    if (m.sdtOnAir) out.push_back(zeb::test::psiSection(0x42, kTsId, psitest::sdtBody(kNetwork, sdt), m.sdtVersion));
    std::vector<std::pair<u16, u16>> programs{{0, 0x0010}};
    for (const Service &s : m.services) programs.emplace_back(s.id, s.pmtPid);
    for (u16 pid : m.silentPmts) programs.emplace_back(static_cast<u16>(0x0900 + pid), pid);
    out.push_back(zeb::test::psiSection(0x00, kTsId, psitest::patBody(programs), m.patVersion));
    for (const Service &s : m.services) out.push_back(pmtOf(s));
    return out;
}

u16 pidOf(const Bytes &section, const Multiplex &m) {
    switch (section[0]) {
        case 0x40:
            return 0x0010;
        case 0x42:
            return 0x0011;
        case 0x00:
            return 0x0000;
        default: {
            const u16 program = static_cast<u16>((section[3] << 8) | section[4]);
            for (const Service &s : m.services) {
                if (s.id == program) return s.pmtPid;
            }
            return 0x1FFF;
        }
    }
}

// Broadcasts the multiplex in rounds of 20 ms through the section filters, as the demultiplexer's
// task would.
class Broadcast {
public:
    explicit Broadcast(Multiplex m) : multiplex_(std::move(m)) {
        thread_ = std::thread([this] {
            std::map<u16, zeb::test::TsWriter> writers;
            while (!stop_) {
                Multiplex m;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    m = multiplex_;
                }
                for (const Bytes &section : tablesOf(m)) {
                    const u16 pid = pidOf(section, m);
                    zeb::test::TsWriter &ts = writers[pid];
                    ts.packets().clear();
                    ts.sections(pid, {section});
                    for (const Bytes &packet : ts.packets()) TSPacketCallbackDataGet(188, packet.data());
                }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~Broadcast() {
        stop_ = true;
        thread_.join();
    }
    template <typename Change>
    void change(Change f) {
        std::lock_guard<std::mutex> guard(lock_);
        f(multiplex_);
    }

private:
    std::mutex lock_;
    Multiplex multiplex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

MonitorService_t startRecord(const Service &s, u8 pmtVersion) {
    MonitorService_t record{};
    record.pmtPid = s.pmtPid;
    record.pmtVersion = pmtVersion;
    record.service.m_dwNetId = kNetwork;
    record.service.m_dwTsId = kTsId;
    record.service.m_dwServiceId = s.id;
    record.service.m_dwFrqn = kFrequency;
    return record;
}

const Service kOne{0x0101, 0x0100, "One", 0, {"deu"}};
const Service kTwo{0x0102, 0x0200, "Two", 0, {"deu"}};
const Service kThree{0x0103, 0x0300, "Three", 0, {"eng"}};

class VersionMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &UiEventLog::instance();
        TIMER_Init();
        DemuxInit();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
        PES_Init();
        ST_Init();
        ASSERT_EQ(PLAY_Init(), 0);
        ASSERT_EQ(MONITOR_Psisi_Init(), 0);
        TunerBaseParam_t tuning{};
        tuning.m_dwFrqn = kFrequency;
        PSISI_SetCurTunerPara(&tuning);
        ks_trace_set_level(MONITOR_PSISI_TRACE_MODULE, KS_TRACE_INFO);
        trace_.clear();
    }
    // Waits until the monitor (again) watches the versions.
    bool watching(std::chrono::seconds wait = 20s) {
        const size_t seen = watching_;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (trace_.count("watching the versions") <= seen) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
        watching_ = trace_.count("watching the versions");
        return true;
    }
    void start(const Service &s, u8 pmtVersion = MONITOR_PSISI_NO_VERSION) {
        const MonitorService_t record = startRecord(s, pmtVersion);
        ASSERT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiStart, &record, sizeof record), 1);
    }
    // Answers event 23 and returns the byte of the event 24 that follows.
    int confirm(u8 answer) {
        const size_t from = log_->mark();
        EXPECT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiUpdateConfirm, &answer, 1), 1);
        if (!log_->waitFor(EVENT_CHANNEL_UPDATE_RESULT, 1, from)) return -1;
        const std::vector<u8> payload = log_->payloads(EVENT_CHANNEL_UPDATE_RESULT, from).back();
        return payload.size() == 1 ? payload[0] : -1;
    }
    // The zapper's start with the PMT version play was given; the list on air is taken over and
    // the versions are watched.
    bool playing(const Service &s) {
        start(s, s.pmtVersion);
        return log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, 0, 10s) && confirm(1) == 1 && watching();
    }
    static bool inList(const Service &s) {
        dvb_service_t key{};
        key.m_dwNetId = kNetwork;
        key.m_dwTsId = kTsId;
        key.m_dwServiceId = s.id;
        return CHANNEL_IsServiceInList(&key, SERVICE_LIST_ORIGINAL) == 1;
    }
    UiEventLog *log_ = nullptr;
    zeb::test::TraceCapture trace_;
    size_t watching_ = 0;
};

TEST_F(VersionMonitor, NewServicesAreOfferedAndTakenOver) {
    // The scan keeps the channel-list directory, where a confirmed update is saved.
    zeb::test::TempDir lists;
    const std::string directory = lists.withSlash();
    ASSERT_EQ(SEARCH_Init(), 0);
    ASSERT_EQ(SEARCH_SendCmd(SEARCH_CMD_SAVE_CHANNEL_LIST, directory.data(), static_cast<u32>(directory.size())), 1);
    ASSERT_TRUE(zeb::test::eventually([&] { return zeb::test::readFile(lists.file("channellist.txt")).size() == 12; }, 5000));

    Multiplex m;
    m.services = {kOne, kTwo};
    Broadcast air(m);
    size_t from = log_->mark();
    start(kOne);
    ASSERT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, from, 10s)) << "the list on air differs from the empty list";
    EXPECT_EQ(confirm(1), 1);
    EXPECT_TRUE(inList(kOne) && inList(kTwo)) << "merged";
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u);
    EXPECT_EQ(zeb::test::readFile(lists.file("channellist.txt")).size(), 12u + 2u * 312u) << "and saved";

    // A new SDT version adds a service: the acquisition starts again and asks once more.
    from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.sdtVersion = 1;
        mx.patVersion = 1;
        mx.services.push_back(kThree);
    });
    ASSERT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, from, 10s));
    EXPECT_FALSE(inList(kThree));
    EXPECT_EQ(confirm(1), 1);
    EXPECT_TRUE(inList(kThree));

    // Declined: the monitor list is dropped, event 24 carries 0.
    from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.sdtVersion = 2;
        mx.services[1].name = "Two HD";
    });
    ASSERT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, from, 10s));
    EXPECT_EQ(confirm(0), 0);
}

TEST_F(VersionMonitor, ChangedPmtOfTheServiceGoesToPlay) {
    Multiplex m;
    m.services = {kOne, kTwo};
    Broadcast air(m);
    start(kOne);
    ASSERT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, 0, 10s));
    ASSERT_EQ(confirm(1), 1);
    ASSERT_TRUE(watching());

    const size_t from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.services[0].pmtVersion = 1;
        mx.services[0].audio = {"deu", "eng"};
    });
    ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from, 10s)) << "play got the new PMT";
    MoreInfo_t info{};
    ASSERT_TRUE(log_->last(EVENT_MORE_ES_INFO, &info));
    ASSERT_EQ(info.count, 2u);
    EXPECT_EQ(info.entries[1].language, static_cast<u32>(PLAY_LANG_ENGLISH));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(log_->count(EVENT_CHANNEL_NEED_UPDATE, from), 0u) << "a PMT change alone asks nothing";
    EXPECT_EQ(log_->count(EVENT_MORE_ES_INFO, from), 1u) << "once, not again for every repetition";
}

// The number of audio choices play reported last, once it reported after `from`.
size_t audioChoicesAfter(UiEventLog &log, size_t from) {
    if (!log.waitFor(EVENT_MORE_ES_INFO, 1, from, 20s)) return 0;
    MoreInfo_t info{};
    if (!log.last(EVENT_MORE_ES_INFO, &info)) return 0;
    return info.count;
}

// A PMT that changes in the same round as the NIT, SDT or PAT: the acquisition those start again
// still hands it to play.
TEST_F(VersionMonitor, APmtChangedWithAnotherTableStillGoesToPlay) {
    Multiplex m;
    m.services = {kOne, kTwo};
    Broadcast air(m);
    ASSERT_TRUE(playing(kOne));
    const struct {
        const char *table;
        u8 Multiplex::*version;
    } cases[] = {{"SDT", &Multiplex::sdtVersion}, {"PAT", &Multiplex::patVersion}, {"NIT", &Multiplex::nitVersion}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const size_t from = log_->mark();
        size_t languages = 0;
        air.change([&](Multiplex &mx) {
            mx.*c.version = static_cast<u8>((mx.*c.version + 1) & 0x1F);
            Service &one = mx.services[0];
            one.pmtVersion = static_cast<u8>((one.pmtVersion + 1) & 0x1F);
            one.audio = one.audio.size() == 1 ? std::vector<std::string>{"deu", "eng"} : std::vector<std::string>{"deu"};
            languages = one.audio.size();
        });
        EXPECT_EQ(audioChoicesAfter(*log_, from), languages) << "play got the new PMT";
        ASSERT_TRUE(watching());
    }
}

// A new PAT that moves the service's program to another PMT PID: the PMT there is the service's.
TEST_F(VersionMonitor, APmtMovedByThePatIsFollowed) {
    Multiplex m;
    m.services = {kOne, kTwo};
    Broadcast air(m);
    ASSERT_TRUE(playing(kOne));

    size_t from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.patVersion = 1;
        mx.services[0].pmtPid = 0x0180;
        mx.services[0].pmtVersion = 1;
        mx.services[0].audio = {"deu", "eng"};
    });
    EXPECT_EQ(audioChoicesAfter(*log_, from), 2u) << "the PMT on the new PID went to play";
    ASSERT_TRUE(watching());

    // Later changes come on the new PID.
    from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.services[0].pmtVersion = 2;
        mx.services[0].audio = {"deu", "eng", "fra"};
    });
    EXPECT_EQ(audioChoicesAfter(*log_, from), 3u) << "a change on the new PID went to play";
}

TEST_F(VersionMonitor, VersionThirtyOneIsAVersionLikeAnyOther) {
    Multiplex m;
    m.nitVersion = 31;
    m.sdtVersion = 31;
    m.patVersion = 31;
    m.services = {kOne};
    m.services[0].pmtVersion = 31;
    Broadcast air(m);
    start(kOne);
    ASSERT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, 0, 10s));
    ASSERT_EQ(confirm(1), 1);
    ASSERT_TRUE(watching());
    const size_t restarts = trace_.count("MONITORPsisiRestartFilterNit() - restart");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(trace_.count("MONITORPsisiRestartFilterNit() - restart"), restarts) << "no restart while nothing changes";

    const size_t from = log_->mark();
    air.change([](Multiplex &mx) { mx.services[0].pmtVersion = 0; });
    ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from, 10s)) << "31 to 0 is a change";
}

TEST_F(VersionMonitor, MissingTablesDoNotStopTheMonitoring) {
    Multiplex m;
    m.services = {kOne};
    m.silentPmts = {0x0700};
    m.sdtOnAir = false;
    Broadcast air(m);
    start(kOne);
    // Without the SDT the acquisition goes on after its time-out, through the PAT and the PMTs (one
    // of them never comes), to watching the versions.
    ASSERT_TRUE(watching(30s));
    const size_t from = log_->mark();
    air.change([](Multiplex &mx) {
        mx.services[0].pmtVersion = 1;
        mx.services[0].audio = {"deu", "eng"};
    });
    ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from, 10s)) << "a changed PMT still reaches play";
}

// A start posted by the zapper that arrives after a new switch or a scan took the PSI/SI module
// leaves the module to them.
TEST_F(VersionMonitor, AStartLateForTheZapperOrTheScanLeavesThemThePsisiModule) {
    Multiplex m;
    m.services = {kOne};
    Broadcast air(m);
    for (const u8 driver : {PSISI_STATUS_ZAPPING, PSISI_STATUS_SCANNING}) {
        SCOPED_TRACE(static_cast<int>(driver));
        PSISI_SetPsisiTaskStatus(driver);
        const size_t dropped = trace_.count("start dropped");
        start(kOne);
        ASSERT_TRUE(zeb::test::eventually([&] { return trace_.count("start dropped") > dropped; }, 5000));
        EXPECT_EQ(PSISI_GetPsisiTaskStatus(), driver);
        ASSERT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0), 1);
    }
    // Once the module is free again the monitor takes it and reads the multiplex.
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_IDLE);
    const size_t from = log_->mark();
    start(kOne);
    EXPECT_TRUE(log_->waitFor(EVENT_CHANNEL_NEED_UPDATE, 1, from, 10s)) << "the list on air differs from the empty list";
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_MONITORING);
}

// Notices and time-outs queued before the scan's stop reach the monitor after the scan took the
// PSI/SI module: the scan's filters of the same tables stay open.
TEST_F(VersionMonitor, NoticesLateForTheScanLeaveItsFiltersAlone) {
    start(kOne);
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }, 5000));
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    ks_trace_set_level(PSISI_TRACE_MODULE, KS_TRACE_CALL);
    const u8 nit[] = {0x00, 0x10, 0x00, 0x40, 0x01};
    for (const u32 cmd : {MONITORPsisiReceive, MONITORPsisiReceiveTimeout}) {
        SCOPED_TRACE(cmd);
        const size_t closes = trace_.count("PSISI_CloseTableFilter()- enter.");
        const size_t handled = trace_.count("MONITOR_PsisiTask() - ");
        ASSERT_EQ(MONITOR_PsisiSendCmd(cmd, nit, cmd == MONITORPsisiReceive ? 5 : 4), 1);
        ASSERT_TRUE(zeb::test::eventually([&] { return trace_.count("MONITOR_PsisiTask() - ") > handled; }, 5000));
        EXPECT_EQ(trace_.count("PSISI_CloseTableFilter()- enter."), closes);
    }
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_SCANNING);
}

// The user's answer to event 23, queued before the zapper's stop, reaches the monitor after the
// switch took the PSI/SI module: the list is merged, but the zapper's PAT filter stays open.
TEST_F(VersionMonitor, AnAnswerLateForTheZapperLeavesItsFiltersAlone) {
    start(kOne);
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }, 5000));
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_ZAPPING);
    ks_trace_set_level(PSISI_TRACE_MODULE, KS_TRACE_CALL);
    const size_t closes = trace_.count("PSISI_CloseTableFilter()- enter.");
    EXPECT_EQ(confirm(1), 1);
    // Commands are handled in order: once this one is traced, the answer is done with.
    const size_t handled = trace_.count("MONITORPsisiSaveListName");
    ASSERT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiSaveListName, "x", 1), 1);
    ASSERT_TRUE(zeb::test::eventually([&] { return trace_.count("MONITORPsisiSaveListName") > handled; }, 5000));
    EXPECT_EQ(trace_.count("PSISI_CloseTableFilter()- enter."), closes);
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_ZAPPING);
}

TEST(VersionMonitorCommands, RefusedUntilStartedAndAnsweredWhenIdle) {
    UiEventLog &log = UiEventLog::instance();
    EXPECT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiStop, nullptr, 0), -1) << "the task does not run yet";
    EXPECT_EQ(MONITOR_PsisiGetUpdateFlag(), 0);
    ASSERT_EQ(MONITOR_Psisi_Init(), 0);
    EXPECT_EQ(MONITOR_Psisi_Init(), 1);
    const u8 yes = 1;
    const size_t from = log.mark();
    ASSERT_EQ(MONITOR_PsisiSendCmd(MONITORPsisiUpdateConfirm, &yes, 1), 1);
    ASSERT_TRUE(log.waitFor(EVENT_CHANNEL_UPDATE_RESULT, 1, from));
    EXPECT_EQ(log.payloads(EVENT_CHANNEL_UPDATE_RESULT, from).back(), (std::vector<u8>{0})) << "not running";
    MONITOR_PsisiSetUpdateFlag(7);
    EXPECT_EQ(MONITOR_PsisiGetUpdateFlag(), 7);
}

}  // namespace
