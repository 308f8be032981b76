// Scans end to end: the virtual stick serves the generated demo set (or a real capture), the scan
// walks the 40 frequencies or one, and the service list, its file and the reports come out.

#include <cstring>
#include <filesystem>

#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "psisi_internal.h"
#include "vstick_control.h"

namespace e2e {
namespace {

std::string nameOf(const service_info_t &s) { return std::string(s.m_pbServiceName, s.m_bSerNameLen); }

// The percent of every report of an automatic scan over the 40 frequencies of the table when 474,
// 482 and 546 MHz lock: each frequency adds 2 and 3 in turn, failed locks and normal ends each
// keeping their own turn, until 97 is passed; the end reports 100.
const std::vector<u8> kDemoScanPercents = {0,  2,  5,  7,  10, 12, 15, 17, 20, 22, 24, 27, 29, 32,
                                           34, 37, 39, 42, 44, 47, 49, 52, 54, 57, 59, 62, 64, 67,
                                           69, 72, 74, 77, 79, 82, 84, 87, 89, 92, 94, 97, 100};

class Scan : public MiddlewareTest {};

TEST_F(Scan, AnAutomaticScanFindsEveryServiceOfTheDemoSetAndKeepsTheListInItsFile) {
    start(E2E_DEMO_FOLDER);
    zeb::test::TempDir lists;
    const std::string directory = lists.withSlash();
    searchCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, directory);  // no list there yet: the scan's list goes there

    const size_t from = log_.mark();
    ASSERT_TRUE(scanAll());

    const std::vector<DemoService> expected = demoServices();
    size_t valid = 0;
    for (const DemoService &e : expected) {
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        EXPECT_EQ(std::vector<u8>(s.m_pbServiceName, s.m_pbServiceName + s.m_bSerNameLen), e.name);
        EXPECT_EQ(s.m_bSerType, e.type);
        EXPECT_EQ(s.m_bIsLcnValid, 1);
        EXPECT_EQ(s.m_dwLcn, e.lcn);
        EXPECT_EQ(s.m_bIsVisible, 1);
        EXPECT_EQ(s.m_bIsVaild, e.valid ? 1 : 0);
        EXPECT_EQ(s.m_stService.m_dwFrqn, e.khz);
        EXPECT_EQ(s.m_stService.m_bTunerType, e.tunerType);
        EXPECT_EQ(s.m_bPlpId, e.plpId);
        valid += e.valid;
    }
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), valid) << "nothing else was found";

    // The reports: the percent steps, each finished frequency with its own counts and names.
    const std::vector<SearchProgressInfo_t> reports = progressReports(from);
    std::vector<u8> percents;
    for (const auto &r : reports) percents.push_back(r.m_bPercent);
    EXPECT_EQ(percents, kDemoScanPercents);
    ASSERT_EQ(reports.size(), 41u);
    for (u32 khz : demoFrequencies()) {
        const SearchProgressInfo_t &r = reports[1 + (khz - 474000) / 8000];
        EXPECT_EQ(r.m_dwFrqn, khz);
        u16 tv = 0, radio = 0;
        for (const DemoService &e : expected) {
            if (e.khz != khz || !e.valid) continue;
            const char *slot = e.type == CHANNEL_SERVICE_TYPE_RADIO ? r.m_pbRadioNames[radio++] : r.m_pbTvNames[tv++];
            EXPECT_EQ(std::memcmp(slot, e.name.data(), e.name.size()), 0) << khz;
        }
        EXPECT_EQ(r.m_wTvCount, tv) << khz;
        EXPECT_EQ(r.m_wRadioCount, radio) << khz;
    }

    // "channellist.txt" holds every service found; loading it gives the same list and event 11.
    const std::vector<service_info_t> scanned = originalList();
    EXPECT_EQ(zeb::test::readFile(lists.file("channellist.txt")).size(), 12u + 312u * expected.size());
    const size_t beforeLoad = log_.mark();
    searchCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, directory);
    ASSERT_GE(log_.waitForEvent(beforeLoad, EVENT_CHANNEL_LIST_LOADED, kStickWaitMs), 0);
    const std::vector<service_info_t> loaded = originalList();
    ASSERT_EQ(loaded.size(), scanned.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(std::memcmp(&loaded[i], &scanned[i], sizeof loaded[i]), 0) << nameOf(scanned[i]);
    }
}

TEST_F(Scan, AManualScanOfOneFrequencyFindsItsServicesOnEveryPlp) {
    start(E2E_DEMO_FOLDER);
    manualLock(482000);
    ASSERT_TRUE(waitForSignal(482000, 0, 1)) << "locked on the first PLP, waiting for the start";
    const size_t from = log_.mark();
    searchCmd(SEARCH_CMD_MANUAL_START);
    ASSERT_GE(waitForScanEnd(from), 0);

    std::vector<u8> percents;
    for (const auto &r : progressReports(from)) percents.push_back(r.m_bPercent);
    EXPECT_EQ(percents, (std::vector<u8>{0, 20, 40, 100})) << "20 for each PLP's PAT";
    const SearchProgressInfo_t final = progressReports(from).back();
    EXPECT_EQ(final.m_wTvCount, 4);
    EXPECT_EQ(final.m_wRadioCount, 0);
    EXPECT_EQ(final.m_dwFrqn, 0u);
    for (const DemoService &e : demoServices()) {
        if (e.khz != 482000) continue;
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        EXPECT_EQ(s.m_bPlpId, e.plpId);
        EXPECT_EQ(s.m_bIsVaild, 1);
    }
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 4u);
}

TEST_F(Scan, AManualScanOfAnEmptyFrequencyKeepsTheList) {
    start(E2E_DEMO_FOLDER);
    zeb::test::TempDir lists;
    manualLock(474000);
    ASSERT_TRUE(waitForSignal(474000, -1, 1));
    size_t from = log_.mark();
    searchCmd(SEARCH_CMD_MANUAL_START);
    ASSERT_GE(waitForScanEnd(from), 0);
    searchCmd(SEARCH_CMD_SAVE_CHANNEL_LIST, lists.withSlash());
    const std::vector<service_info_t> before = originalList();
    ASSERT_EQ(before.size(), 3u) << "the DVB-T multiplex's three listed services";
    ASSERT_TRUE(zeb::test::eventually([&] { return !zeb::test::readFile(lists.file("channellist.txt")).empty(); }, kStickWaitMs));
    const std::string file = zeb::test::readFile(lists.file("channellist.txt"));

    manualLock(530000);
    ASSERT_TRUE(waitForSignal(530000, -1, 0)) << "nothing to lock on";
    from = log_.mark();
    searchCmd(SEARCH_CMD_MANUAL_START);
    ASSERT_GE(waitForScanEnd(from), 0);
    const SearchProgressInfo_t final = progressReports(from).back();
    EXPECT_EQ(final.m_bPercent, 100);
    EXPECT_EQ(final.m_wTvCount + final.m_wRadioCount, 0);
    const std::vector<service_info_t> after = originalList();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof after[i]), 0);
    EXPECT_EQ(zeb::test::readFile(lists.file("channellist.txt")), file);
}

TEST_F(Scan, PullingTheStickEndsAScanAndAfterTheReplugANewScanRuns) {
    start(E2E_DEMO_FOLDER, true);  // paced: the first multiplex's tables take their time
    const size_t from = log_.mark();
    searchCmd(SEARCH_CMD_AUTO_LOCK);
    ASSERT_GE(log_.waitForEvent(from, EVENT_SEARCH_PROGRESS, kStickWaitMs), 0);
    vstick_unplug();
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_REMOVE, kStickWaitMs), 0);
    ASSERT_GE(log_.waitForEvent(from, EVENT_SEARCH_END, kStickWaitMs), 0) << "event 1";
    for (const auto &r : progressReports(from)) EXPECT_LT(r.m_bPercent, 100) << "no final report";

    const size_t replug = log_.mark();
    vstick_set_pacing(VSTICK_PACE_FIXED, kFastRate);
    vstick_plug();
    ASSERT_GE(log_.waitForEvent(replug, EVENT_STICK_READY, kStickWaitMs), 0);
    ASSERT_TRUE(scanAll());
    size_t valid = 0;
    for (const DemoService &e : demoServices()) valid += e.valid;
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), valid);
}

TEST_F(Scan, TheItalianCaptureServedAtOneFrequencyScansToItsEightServices) {
    ZEB_REQUIRE_STREAM(capture, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    zeb::test::TempDir folder;
    std::filesystem::create_symlink(capture, folder.file("498000.ts"));
    start(folder.path());
    ASSERT_TRUE(scanAll());
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 8u);
    EXPECT_EQ(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL), 5u);
    EXPECT_EQ(CHANNEL_GetAudioServiceCount(SERVICE_LIST_ORIGINAL), 3u);
    const service_info_t rai1 = recordOf(318, 18432, 3401);
    EXPECT_EQ(nameOf(rai1), "Rai 1");
    EXPECT_EQ(rai1.m_dwLcn, 1);
    EXPECT_EQ(rai1.m_stService.m_dwFrqn, 498000u);
    EXPECT_EQ(rai1.m_stService.m_bTunerType, 0) << "a multiplex without DVB-T2 information";
}

// A multiplex that sends PAT and PMT but neither SDT nor NIT: its H.264 and AC-3 service is listed
// as TV by its streams, under the PMT parser's name and original_network_id 0 (no table names its
// network), reported with the frequency and kept in the list file.
TEST_F(Scan, AMultiplexWithoutSdtAndNitListsItsServiceByItsPmt) {
    const zeb::tsgen::NetworkSpec net = zeb::tsgen::parseNetworkDescription(zeb::test::readFile(E2E_NO_SDT_DESCRIPTION));
    const zeb::tsgen::ServiceSpec &service = net.services.front();
    const zeb::tsgen::MuxSpec &mux = *net.findMux(service.mux);
    ASSERT_FALSE(mux.sdtAndNit);
    start(E2E_NO_SDT_FOLDER);
    zeb::test::TempDir lists;
    searchCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, lists.withSlash());
    const size_t from = log_.mark();
    ASSERT_TRUE(scanAll());

    EXPECT_EQ(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL), 1u);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 1u);
    const service_info_t s = recordOf(0, mux.transportStreamId, service.serviceId);
    EXPECT_EQ(s.m_bIsVaild, 1);
    EXPECT_EQ(s.m_bSerType, CHANNEL_SERVICE_TYPE_TV);
    EXPECT_EQ(nameOf(s), "Unknow service name");
    EXPECT_EQ(s.m_stService.m_dwFrqn, mux.frequencyKhz);
    EXPECT_EQ(s.m_bIsLcnValid, 0) << "no NIT gave a channel number";

    const std::vector<SearchProgressInfo_t> reports = progressReports(from);
    ASSERT_EQ(reports.size(), 41u);
    const SearchProgressInfo_t &r = reports[1 + (mux.frequencyKhz - 474000) / 8000];
    EXPECT_EQ(r.m_dwFrqn, mux.frequencyKhz);
    EXPECT_EQ(r.m_wTvCount, 1);
    EXPECT_STREQ(r.m_pbTvNames[0], "Unknow service name");
    EXPECT_EQ(zeb::test::readFile(lists.file("channellist.txt")).size(), 12u + 312u);
}

bool refuseNit(u16 pid, u16 tableId) { return pid == PSISI_NIT_PID && tableId == PSISI_NIT_ACTUAL_TABLE; }

TEST_F(Scan, ATableFilterRefusedOnPurposeTimesOutAtOnceAndTheScanFinishes) {
    start(E2E_DEMO_FOLDER);
    zeb::psisi::setFilterRefusal(refuseNit);
    const bool ended = scanAll();
    zeb::psisi::setFilterRefusal(nullptr);
    ASSERT_TRUE(ended);
    for (const DemoService &e : demoServices()) {
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        EXPECT_EQ(s.m_stService.m_dwFrqn, e.khz) << "found without the NIT: " << e.sid;
    }
}

}  // namespace
}  // namespace e2e
