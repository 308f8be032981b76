// The "Search" task: automatic and manual scans, their percent steps and reports, lock answers that
// fail or never come, DVB-T2 PLP walks, cancel and continue, and the channel-list directory.

#include "search_fixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "mw_timer.h"
#include "psisi_drain.h"
#include "ts_builder.h"

namespace {

using namespace scantest;

std::vector<u8> percents(const std::vector<Progress> &reports) {
    std::vector<u8> out;
    for (const Progress &p : reports) out.push_back(p.percent);
    return out;
}

// 0, then 2, 5, 7, 10 ... 97: the lock-failure path alternates steps of 2 and 3.
std::vector<u8> failedPathPercents() {
    std::vector<u8> out{0};
    u8 rate = 0;
    for (int i = 0; i < 39; ++i) {
        rate = static_cast<u8>(rate + 2 + (i % 2));
        out.push_back(rate);
    }
    out.push_back(100);
    return out;
}

TEST_F(ScanTest, AnAutomaticScanWithoutLocksReportsEveryFrequencyAndSavesTheEmptyList) {
    zeb::test::TempDir dir;
    add(service(1, 0x101, 474000, 0, 1, "Old"));
    useDirectory(dir);
    EXPECT_EQ(zeb::test::readFile(dir.file("channellist.txt")).size(), 12u + 312u);

    send(SEARCH_CMD_AUTO_LOCK);
    for (u32 i = 0; i < 40; ++i) {
        const TunerBaseParam_t t = nextLock();
        ASSERT_EQ(t.m_dwFrqn, 474000u + 8000u * i);
        EXPECT_EQ(t.m_dwPlpWord, TUNER_PLP_NONE);
        EXPECT_EQ(t.m_bTunerType, TUNER_TYPE_DVBT2);
        answer(kNotLocked);
    }
    ASSERT_TRUE(waitForEnd());
    const std::vector<Progress> got = reports();
    EXPECT_EQ(percents(got), failedPathPercents());
    ASSERT_EQ(got.size(), 41u);
    EXPECT_EQ(got[0].khz, 474000u) << "the start report names the first frequency";
    for (size_t i = 1; i < 40; ++i) EXPECT_EQ(got[i].khz, 474000u + 8000u * (i - 1)) << "the frequency just finished";
    EXPECT_EQ(got[40].khz, 0u);
    EXPECT_EQ(got[40].tv + got[40].radio, 0);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 0u) << "an automatic scan starts from an empty list";
    EXPECT_EQ(zeb::test::readFile(dir.file("channellist.txt")).size(), 12u) << "the empty list is saved";
}

// The wait for a lock answer counts the clock and the application timer's 5 ms ticks: the stick's
// answer falls behind the clock on a starved machine as the ticks do. Here the ticks do not move
// until the test steps them.
TEST_F(ScanTest, ALockAnswerThatNeverComesCountsAsAFailedLockOnceOverdueOnClockAndTimer) {
    send(SEARCH_CMD_AUTO_LOCK);
    const TunerBaseParam_t first = nextLock();
    ASSERT_EQ(first.m_dwFrqn, 474000u);
    // 6.5 s on the clock, none on the timer: the answer is still waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    EXPECT_EQ(locksPosted(), 1u) << "a late answer is not yet a lost one";
    // 5 s on the timer: still less than the wait.
    for (int tick = 0; tick < 1000; ++tick) TIMER_Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(locksPosted(), 1u);
    // Its 6 s on the timer too: the scan moves on by itself.
    for (int tick = 0; tick < 200; ++tick) TIMER_Tick();
    const TunerBaseParam_t second = nextLock(5000);
    EXPECT_EQ(second.m_dwFrqn, 482000u);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports()[1].percent, 2);
    EXPECT_EQ(reports()[1].khz, 474000u);
    send(SEARCH_CMD_AUTO_CANCEL);
}

TEST_F(ScanTest, TablesThatNeitherComeNorTimeOutHoldAFrequencyNoLongerThanTheirTimeOuts) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    answer(kLocked);
    // Each table's slot is closed under the scan as it opens, as another task letting go of it
    // would: neither a section nor a time-out notice comes. NIT 10 s, SDT 5 s and PAT 10 s, then
    // the frequency ends as one whose tables failed.
    const std::pair<u16, u16> stages[] = {
        {PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE}, {PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE}, {PSISI_PAT_PID, PSISI_PAT_TABLE}};
    for (const auto &[pid, table] : stages) {
        ASSERT_TRUE(zeb::test::eventually([&, pid = pid, table = table] { return PSISI_IsTableTimeoutPending(pid, table) == 1; }, 15000));
        PSISI_CloseTableFilter(pid, table);
    }
    EXPECT_EQ(nextLock(40000).m_dwFrqn, 482000u);
    EXPECT_EQ(trace_.count("ProcessReceivePSITimeoutCmd()- no table in time"), 3u);
    send(SEARCH_CMD_AUTO_CANCEL);
    PSISI_CloseAllTableFilter();
}

// The PSI/SI time-outs count the application timer's 5 ms ticks, which fall behind the clock on a
// busy machine; here they do not move at all until the test steps them.
TEST_F(ScanTest, ATableWhosePsisiTimeOutIsStillToComeIsNotEndedByTheScansOwnClock) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    answer(kLocked);
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE) == 1; }, 5000));
    // The NIT's 10 s pass on the clock, none of them on the timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(10500));
    EXPECT_EQ(trace_.count("ProcessReceivePSITimeoutCmd()- no table in time"), 0u);
    EXPECT_EQ(PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE), 1) << "the NIT is still waited for";
    // Its 10 s on the timer: the NIT times out and the SDT is waited for.
    for (int tick = 0; tick < 2000; ++tick) TIMER_Tick();
    EXPECT_TRUE(zeb::test::eventually([] { return PSISI_IsTableTimeoutPending(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE) == 1; }, 5000));
    EXPECT_EQ(trace_.count("ProcessReceivePSITimeoutCmd()- no table in time"), 0u);
    send(SEARCH_CMD_AUTO_CANCEL);
    PSISI_CloseAllTableFilter();
}

// Sections that keep coming while their table never completes (its second section always lost)
// restart the table's PSI/SI time-out each time: the stage still ends once three of its time-outs
// have passed on the timer.
TEST_F(ScanTest, ATableThatNeverCompletesEndsItsStageAfterThreeOfItsTimeOuts) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    answer(kLocked);
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE) == 1; }, 5000));
    // Section 0 of two, every 500 ms on the timer, for 32.5 s of it: the NIT's 10 s never run out.
    const Bytes firstOfTwo = zeb::test::psiSection(PSISI_NIT_ACTUAL_TABLE, 0x0001, Bytes{0xF0, 0x00, 0xF0, 0x00}, 0, 0, 1);
    zeb::test::TsWriter ts;
    for (int round = 0; round < 65; ++round) {
        ts.packets().clear();
        ts.sections(PSISI_NIT_PID, {firstOfTwo});
        for (const Bytes &packet : ts.packets()) TSPacketCallbackDataGet(static_cast<u32>(packet.size()), packet.data());
        // The section restarts the time-out when the psisi task takes it, before the timer moves on.
        ASSERT_TRUE(zeb::test::drainPsisiTask(trace_, 1000 + static_cast<u32>(round)));
        for (int tick = 0; tick < 100; ++tick) TIMER_Tick();
    }
    EXPECT_EQ(PSISI_IsTableTimeoutPending(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE), 1) << "the sections kept it from timing out";
    // The scan's own wait (10 s on the clock) finds the stage overdue and goes on to the SDT.
    EXPECT_TRUE(zeb::test::eventually([] { return PSISI_IsTableTimeoutPending(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE) == 1; }, 20000));
    EXPECT_EQ(trace_.count("ProcessReceivePSITimeoutCmd()- no table in time"), 1u);
    send(SEARCH_CMD_AUTO_CANCEL);
    PSISI_CloseAllTableFilter();
}

TEST_F(ScanTest, AnAnswerForAnotherFrequencyDoesNotStopTheWaitForTheScansOwn) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    // The late answer of an earlier request; the tuner, locked by it, drops the answer to this one.
    answer(t2Answer(786000, {{0, 0}}));
    // The timer runs as its task would.
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            TIMER_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(TIMER_TICK_MS));
        }
    });
    const TunerBaseParam_t next = nextLock(20000);
    stop = true;
    ticker.join();
    EXPECT_EQ(next.m_dwFrqn, 482000u) << "474000 counts as failed once its answer is overdue";
    send(SEARCH_CMD_AUTO_CANCEL);
}

TEST_F(ScanTest, ADvbt2FrequencyIsReportedOnceAfterAllItsPlps) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    add(service(1, 0x101, 474000, 0, 1, "Zeb Eins"));
    answer(kLocked);
    // The NIT of the first multiplex announces the DVB-T2 frequency before it is tuned.
    TunerBaseParam_t announced{};
    announced.m_dwFrqn = 482000;
    announced.m_bBandwidth = 8;
    announced.m_bTunerType = TUNER_TYPE_DVBT2;
    const auto *raw = reinterpret_cast<const u8 *>(&announced);
    send(SEARCH_CMD_UPDATE_TUNE_PARAM, Bytes(raw, raw + sizeof announced));
    tables(1, {{0x101, 0x100}});
    ASSERT_EQ(nextLock().m_dwFrqn, 482000u);
    answer(t2Answer(482000, {{0, 0}, {1, 0}}));

    TunerBaseParam_t plp = nextLock();
    EXPECT_EQ(plp.m_dwFrqn, 482000u);
    EXPECT_EQ(plp.m_dwPlpWord, 0x00000000u) << "PLP 0";
    add(service(2, 0x201, 482000, TUNER_TYPE_DVBT2, 3, "Zeb HD", 0));
    add(service(2, 0x202, 482000, TUNER_TYPE_DVBT2, 2, "Zeb Radio", 0));
    answer(kLocked);
    tables(2, {{0x201, 0x210}, {0x202, 0x220}});

    plp = nextLock();
    EXPECT_EQ(plp.m_dwPlpWord, 0x00010000u) << "PLP 1";
    add(service(3, 0x301, 482000, TUNER_TYPE_DVBT2, 1, "Zeb Kino", 1));
    answer(kLocked);
    tables(3, {{0x301, 0x310}});

    ASSERT_EQ(nextLock().m_dwFrqn, 490000u);
    ASSERT_TRUE(waitForReports(3));
    const Progress report = reports()[2];
    EXPECT_EQ(report.khz, 482000u);
    EXPECT_EQ(report.percent, 5) << "normal ends add 2, then 3";
    EXPECT_EQ(report.tv, 2);
    EXPECT_EQ(report.radio, 1);
    EXPECT_EQ(report.tvNames, (std::vector<std::string>{"Zeb HD", "Zeb Kino"}));
    EXPECT_EQ(report.radioNames, std::vector<std::string>{"Zeb Radio"});
    send(SEARCH_CMD_AUTO_CANCEL);
}

TEST_F(ScanTest, TheProgressRecordHoldsAtMostAHundredNamesOfEachKind) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    std::vector<std::pair<u16, u16>> programs;
    for (u16 i = 0; i < 225; ++i) {
        const bool tv = i < 120;
        add(service(1, static_cast<u16>(0x1000 + i), 474000, 0, tv ? 1 : 2, (tv ? "tv" : "radio") + std::to_string(i)));
        programs.emplace_back(static_cast<u16>(0x1000 + i), static_cast<u16>(0x100 + i));
    }
    answer(kLocked);  // no DVB-T2 information: scanned as a plain terrestrial frequency
    tables(1, programs);
    ASSERT_EQ(nextLock().m_dwFrqn, 482000u);
    ASSERT_TRUE(waitForReports(2));
    const Progress report = reports()[1];
    EXPECT_EQ(report.tv, 120);
    EXPECT_EQ(report.radio, 105);
    ASSERT_EQ(report.tvNames.size(), 100u);
    ASSERT_EQ(report.radioNames.size(), 100u);
    EXPECT_EQ(report.tvNames.front(), "tv0");
    EXPECT_EQ(report.tvNames.back(), "tv99");
    EXPECT_EQ(report.radioNames.back(), "radio219");
    send(SEARCH_CMD_AUTO_CANCEL);
}

TEST_F(ScanTest, AManualScanOfAPlainFrequencyReportsItsPatStepAndItsCounts) {
    manualLock(530000, TUNER_TYPE_DVBT2, 14);
    EXPECT_EQ(nextLock().m_dwFrqn, 530000u);
    answer(kLocked);
    send(SEARCH_CMD_MANUAL_START);
    ASSERT_TRUE(waitForReports(1)) << "the start report follows the marking of the frequency's services";
    add(service(9, 0x901, 530000, 0, 1, "Regional"));
    tables(9, {{0x901, 0x910}});
    ASSERT_TRUE(waitForEnd());
    const std::vector<Progress> got = reports();
    EXPECT_EQ(percents(got), (std::vector<u8>{0, 20, 100}));
    EXPECT_EQ(got.back().tv, 1);
    EXPECT_TRUE(got.back().tvNames.empty()) << "a manual scan reports counts only";
    EXPECT_EQ(locksPosted(), 1u) << "a plain frequency is read without another tune";
}

TEST_F(ScanTest, AManualStartWithoutLockKeepsTheFrequencysServices) {
    zeb::test::TempDir dir;
    add(service(1, 0x101, 474000, 0, 1, "Zeb Eins"));
    add(service(1, 0x102, 474000, 0, 2, "Zeb Radio"));
    useDirectory(dir);

    manualLock(474000, 0, 16);
    nextLock();
    answer(kNotLocked);
    send(SEARCH_CMD_MANUAL_START);
    ASSERT_TRUE(waitForEnd());
    const Progress final = reports().back();
    EXPECT_EQ(final.percent, 100);
    EXPECT_EQ(final.tv + final.radio, 0);
    EXPECT_EQ(countListed(474000), 2u) << "nothing was looked for, so nothing is taken away";
    EXPECT_EQ(zeb::test::readFile(dir.file("channellist.txt")).size(), 12u + 2u * 312u);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u);
}

TEST_F(ScanTest, AManualDvbt2ScanWhoseLastPlpFailsReportsThePlpsRead) {
    manualLock(482000, TUNER_TYPE_DVBT2, 14);
    EXPECT_EQ(nextLock().m_dwPlpWord, TUNER_PLP_NONE);
    answer(t2Answer(482000, {{0, 0}, {1, 0}}));
    EXPECT_EQ(nextLock().m_dwPlpWord, 0x00000000u) << "the first PLP, before the start";
    answer(kLocked);

    send(SEARCH_CMD_MANUAL_START);
    EXPECT_EQ(nextLock().m_dwPlpWord, 0x00000000u) << "the current PLP tuned again";
    answer(kLocked);
    add(service(2, 0x201, 482000, TUNER_TYPE_DVBT2, 3, "Zeb HD", 0));
    add(service(2, 0x202, 482000, TUNER_TYPE_DVBT2, 1, "Zeb Sport HD", 0));
    tables(2, {{0x201, 0x210}, {0x202, 0x220}});
    EXPECT_EQ(nextLock().m_dwPlpWord, 0x00010000u);
    answer(kNotLocked);

    ASSERT_TRUE(waitForEnd());
    const Progress final = reports().back();
    EXPECT_EQ(final.percent, 100);
    EXPECT_EQ(final.tv, 2) << "PLP 0 was read to the end";
    EXPECT_EQ(countListed(482000), 2u);
}

TEST_F(ScanTest, ANextPlpThatCannotBeTunedEndsTheScanAndKeepsWhatWasFound) {
    zeb::test::TempDir dir;
    useDirectory(dir);
    scanFirstMultiplex();
    // Two PLPs announced, none carried: the frequency is recorded without PLPs to walk.
    answer(t2Answer(482000, {}, 2));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports().back().percent, 255) << "event 1";
    EXPECT_EQ(zeb::test::readFile(dir.file("channellist.txt")).size(), 12u + 312u) << "the service found is saved";
    const size_t posted = locksPosted();
    settle();
    EXPECT_EQ(locksPosted(), posted) << "the scan has stopped";
}

TEST_F(ScanTest, ContinueResumesAtTheCancelledFrequencyWithItsPlpsAndPercent) {
    scanFirstMultiplex();
    answer(t2Answer(482000, {{0, 0}, {1, 0}}));
    ASSERT_EQ(nextLock().m_dwPlpWord, 0x00000000u);
    ASSERT_TRUE(waitForReports(2));

    send(SEARCH_CMD_AUTO_CANCEL);
    send(SEARCH_CMD_CONTINUE);
    const TunerBaseParam_t resumed = nextLock();
    EXPECT_EQ(resumed.m_dwFrqn, 482000u);
    EXPECT_EQ(resumed.m_dwPlpWord, TUNER_PLP_NONE) << "the frequency's PLPs are asked for again";
    EXPECT_EQ(resumed.m_bTunerType, TUNER_TYPE_DVBT2);
    ASSERT_TRUE(waitForReports(3));
    const Progress report = reports()[2];
    EXPECT_EQ(report.percent, reports()[1].percent);
    EXPECT_EQ(report.khz, 482000u);
    EXPECT_EQ(report.tv, 1) << "the totals of the list";

    answer(t2Answer(482000, {{0, 0}, {1, 0}}));
    EXPECT_EQ(nextLock().m_dwPlpWord, 0x00000000u) << "the walk starts at the first PLP";
    send(SEARCH_CMD_AUTO_CANCEL);
}

TEST_F(ScanTest, TheSticksRemovalEndsARunningScan) {
    send(SEARCH_CMD_AUTO_LOCK);
    ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
    answer(kLocked);
    send(SEARCH_CMD_RESET);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports().back().percent, 255);
    tables(1, {{0x101, 0x100}});
    answer(kNotLocked);
    settle();
    EXPECT_EQ(locksPosted(), 1u) << "late answers and notices do nothing";

    const size_t ends = reports().size();
    send(SEARCH_CMD_RESET);
    settle();
    EXPECT_EQ(reports().size(), ends) << "no scan ran, no end is reported";
}

TEST_F(ScanTest, ListsAreSavedAndLoadedByDirectory) {
    zeb::test::TempDir dir;
    add(service(1, 0x101, 474000, 0, 1, "Zeb Eins"));
    useDirectory(dir);

    const std::string good = dir.withSlash();

    // A directory that cannot be written leaves the one remembered.
    const std::string bad = dir.file("missing/sub/");
    send(SEARCH_CMD_SAVE_CHANNEL_LIST, Bytes(bad.begin(), bad.end()));
    settle();
    EXPECT_EQ(trace_.count("fail to save channel list"), 1u);
    char buf[1024];
    u32 length = sizeof buf;
    ASSERT_EQ(SEARCH_GetChannelListDirectory(buf, &length), 0);
    EXPECT_EQ(std::string(buf), good);
    EXPECT_EQ(length, good.size());

    // Loading a directory without a list empties the lists and raises nothing.
    const std::string missing = dir.file("nothing-here/");
    send(SEARCH_CMD_LOAD_CHANNEL_LIST, Bytes(missing.begin(), missing.end()));
    send(SEARCH_CMD_LOAD_CHANNEL_LIST, Bytes(good.begin(), good.end()));
    ASSERT_GE(log_.waitForEvent(from_, EVENT_CHANNEL_LIST_LOADED, 5000), 0);
    EXPECT_EQ(log_.count(EVENT_CHANNEL_LIST_LOADED, from_), 1u) << "only the existing file raises event 11";
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 1u);

    char small[8];
    length = sizeof small;
    EXPECT_EQ(SEARCH_GetChannelListDirectory(small, &length), -1) << "does not fit";
    EXPECT_EQ(SEARCH_GetChannelListDirectory(nullptr, &length), -1);
}

}  // namespace
