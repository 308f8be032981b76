// Real captures through the demultiplexer and the PSI/SI module: a scan of the Italian multiplex,
// the time tables across the 2038 MJD wrap, and the broken captures.

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "psisi_fixture.h"

namespace {

using namespace psitest;

// Plays recorded streams through the section filters and the psisi task, then checks the messages,
// service records and host clock that come out. The first test lets scanFile open the tables in
// turn and compares the result with a fixed service list. The other two open filters themselves,
// feed whole files and wait for the task before looking at anything. That wait matters because
// parsing goes through the task, so results read earlier could be incomplete.
constexpr u16 kItalianOnid = 318;
constexpr u16 kItalianTsid = 18432;

// The scan's order: NIT, SDT, PAT, then the PMTs of the PAT, each table closed once reported.
TEST_F(PsisiTest, ScanOfTheItalianMultiplexFindsItsEightServices) {
    ZEB_REQUIRE_STREAM(path, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    tune(498000);
    const std::vector<Message> got = scanFile(path);
    const std::vector<TunerBaseParam_t> tunings = foundTunings(got);
    ASSERT_FALSE(tunings.empty());
    EXPECT_EQ(tunings[0].m_dwFrqn, 498000u) << "498 MHz, carried in units of 10 Hz";
    EXPECT_EQ(tunings[0].m_bBandwidth, 8);
    std::set<Bytes> notices;
    // The set folds repeats of a notice into one. Notices over eight bytes are cut to their first
    // seven, which for a PAT ends just after the program count, so its program list need not be
    // spelled out; shorter ones stay whole.
    for (const Message &m : of(got, Receiver::Scan, PSISI_SEARCH_CMD_TABLE)) notices.insert(m.bytes.size() > 8 ? Bytes(m.bytes.begin(), m.bytes.begin() + 7) : m.bytes);
    EXPECT_EQ(notices.count({0x00, 0x10, 0x00, 0x40}), 1u);
    // PID 0x0011, table 0x0042, then the transport stream id: 0x4800 is 18432, the same value as
    // kItalianTsid.
    EXPECT_EQ(notices.count({0x00, 0x11, 0x00, 0x42, 0x48, 0x00}), 1u);
    EXPECT_EQ(notices.count({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}), 1u) << "a PAT of 8 programs";
    EXPECT_EQ(notices.size(), 3u + 8u) << "and the eight PMTs";
    EXPECT_EQ(PSISI_GetCurTsId(), kItalianTsid);
    EXPECT_EQ(PSISI_GetCurOrgNetId(), kItalianOnid);

    const struct {
        u16 sid;
        const char *name;
        u8 type;
        u16 lcn;
    } services[] = {
        {3401, "Rai 1", 1, 1},        {3402, "Rai 2", 1, 2},          {3403, "Rai 3 TGR Emilia Romagna", 1, 3},
        {3411, "Rai News 24", 1, 48}, {3410, "Test HEVC main10", 3, 100}, {3404, "Rai Radio1", 2, 701},
        {3405, "Rai Radio2", 2, 702}, {3406, "Rai Radio3", 2, 703},
    };
    for (const auto &s : services) {
        const service_info_t record = recordOf(kItalianOnid, kItalianTsid, s.sid);
        EXPECT_EQ(nameOf(record), s.name);
        EXPECT_EQ(providerOf(record), "Rai") << s.name;
        EXPECT_EQ(record.m_bSerType, s.type) << s.name;
        EXPECT_EQ(record.m_bIsLcnValid, 1) << s.name;
        EXPECT_EQ(record.m_bIsVisible, 1) << s.name;
        EXPECT_EQ(record.m_dwLcn, s.lcn) << s.name;
        EXPECT_EQ(record.m_bIsVaild, 1) << s.name;
        EXPECT_EQ(record.m_stService.m_dwFrqn, 498000u) << s.name;
    }
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 8u);
    // Types 1 and 3 both count as television: four services of type 1 plus the HEVC one make five,
    // and the three of type 2 are the radios.
    EXPECT_EQ(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL), 5u);
    EXPECT_EQ(CHANNEL_GetAudioServiceCount(SERVICE_LIST_ORIGINAL), 3u);
}

// Guards g_tableTimes between the callback that appends and the test that reads.
std::mutex g_timesLock;
std::vector<u64> g_tableTimes;

void recordTime() {
    std::lock_guard<std::mutex> guard(g_timesLock);
    g_tableTimes.push_back(dt_get_current_time());
}

TEST_F(PsisiTest, TimeTablesAcrossThe2038MjdWrapMoveTheClockForward) {
    ZEB_REQUIRE_STREAM(path, "tdt-tot-mjd-wrap-2038.ts");
    PSISI_RegisterDateTimeChangeCallback(recordTime);
    PSISI_SetTdtTableFilter();
    PSISI_SetTotTableFilter();
    feedFile(path);
    // Drain before taking the lock: recordTime needs it too, so holding it here could leave the
    // drain waiting on a blocked callback.
    drain();
    std::lock_guard<std::mutex> guard(g_timesLock);
    ASSERT_EQ(g_tableTimes.size(), 91u) << "every TOT";
    // Equal neighbours are allowed, a step back is not. Day 0 taken literally would be in 1858, so
    // a missed wrap shows up here.
    for (size_t i = 1; i < g_tableTimes.size(); ++i) EXPECT_GE(g_tableTimes[i], g_tableTimes[i - 1]) << i;
    // 2038-04-22 23:59:00 UTC (MJD 65535) and 2038-04-23 00:02:00 (MJD 0 after the wrap).
    EXPECT_NEAR(static_cast<double>(g_tableTimes.front()), 2155593540.0, 1.0);
    EXPECT_NEAR(static_cast<double>(g_tableTimes.back()), 2155593720.0, 2.0);
    EXPECT_NEAR(static_cast<double>(dt_get_current_time()), 2155593720.0, 2.0) << "the last TDT";
    i16 offset = 0;
    // Starts at 1 so that the expected 0 has to be written by the call.
    i32 known = 1;
    dt_get_local_time_offset(&offset, &known);
    EXPECT_EQ(known, 0) << "the TOT offers GBR and IRL only";
}

TEST_F(PsisiTest, TheBrokenCapturesAreSurvived) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    PSISI_SetPatTableFilter(0);
    PSISI_SetSdtTableFilter(0);
    PSISI_SetTdtTableFilter();
    PSISI_SetTotTableFilter();
    EPG_SetEitTableFilter(0x4F, 0xFF);
    PSISI_SetPmtTableFilter(0x003C, 0);
    // The filters stay open across all four files, and the order counts: the clock checks at the
    // end rely on the last file's time.
    for (const char *name : {"uk-eit-syncloss.ts", "sat-tei-crc-cc-errors-teletext.ts", "tdt-truncated-section.ts",
                             "hr-hevc-corrupt.ts"}) {
        const std::string path = zeb::test::streamPath(name);
        if (path.empty()) GTEST_SKIP() << name << " not present";
        feedFile(path);
    }
    // Settled once, so the counts below cover all four captures together.
    const std::vector<Message> got = settle();
    EXPECT_EQ(of(got, Receiver::Epg, 2).size(), 2u) << "the two good EIT sections of the lost-sync capture";
    for (const Message &m : of(got, Receiver::Scan, PSISI_SEARCH_CMD_TABLE)) {
        const auto head = zeb::psisi::readNoticeHead(m.bytes.data(), static_cast<u32>(m.bytes.size()));
        ASSERT_TRUE(head);
        EXPECT_NE(head->tableId, 0x02) << "every PMT section of the TEI capture has a bad CRC";
    }
    // Without this, the loop above would also pass if no notice had arrived at all.
    EXPECT_FALSE(of(got, Receiver::Scan, PSISI_SEARCH_CMD_TABLE).empty());
    // The last capture's TDTs: 2022-09-22.
    dt_DateTime_t now{};
    dt_TimestampToDateTime(dt_get_current_time(), &now);
    EXPECT_EQ(now.year, 2022);
    EXPECT_EQ(now.month, 9);
    EXPECT_EQ(now.day, 22);
}

}  // namespace
