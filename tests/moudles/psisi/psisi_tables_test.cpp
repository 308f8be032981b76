// The table slots: filters opened, restarted and closed, time-outs, the routing of sections to the
// psisi task and to the EIT collection, the PMT walk and the current-state store.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "mw_timer.h"
#include "psisi_fixture.h"
#include "psisi_internal.h"

namespace {

using namespace psitest;
using zeb::test::psiSection;

// Runs n timer ticks on the calling thread without sleeping, so 2000 ticks of 5 ms, a time-out of
// ten seconds, pass at once.
void ticks(int n) {
    for (int i = 0; i < n; ++i) TIMER_Tick();
}

// The extension 1 is the transport stream id, which the filter on extension bytes is tested
// against; tests vary the version to tell one PAT from another.
Bytes pat(u8 version = 0) { return psiSection(0x00, 1, patBody({{1, 0x100}}), version); }

TEST_F(PsisiTest, RestartingATableKeepsItsSlotAndReplacesItsFilter) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    // More restarts than a PID has filters and than there are slots.
    for (int i = 0; i < 40; ++i) PSISI_SetPatTableFilter(0);
    // One section must give exactly one message. None would mean that the last restart lost its
    // filter, and more than one that an earlier filter was still delivering.
    feedSections(0, {pat()});
    ASSERT_EQ(settle().size(), 1u) << "the last start's filter delivers";

    // The PAT still holds its slot, so with 32 slots the loop opens 31 PMTs, PIDs 0x100 to 0x11E,
    // and fills the table exactly.
    for (u16 pid = 0x100; pid < 0x100 + PSISI_TABLE_SLOTS - 1; ++pid) PSISI_SetPmtTableFilter(pid, pid);
    EXPECT_EQ(trace_.count("PSISI_TableOpenAndLock() - error open"), 0u) << "32 slots";
    PSISI_SetSdtTableFilter(0);
    EXPECT_EQ(trace_.count("PSISI_TableOpenAndLock() - error open"), 1u) << "a 33rd table";
    // The trace keeps the line of the refused SDT, so a count still at 1 after the next start
    // means that this start found a slot.
    PSISI_CloseTableFilter(0x100, 0x02);
    PSISI_SetSdtTableFilter(0);
    EXPECT_EQ(trace_.count("PSISI_TableOpenAndLock() - error open"), 1u) << "a closed slot is free again";
}

TEST_F(PsisiTest, ATableWithATimeOutNeedsAnApplicationTimer) {
    std::vector<u32> taken;
    // Takes application timers until none is left, so the next table that needs one must fail.
    for (u32 id = TIMER_OpenAppTimer(); id != TIMER_INVALID_ID; id = TIMER_OpenAppTimer()) taken.push_back(id);
    PSISI_SetPatTableFilter(0);
    EXPECT_EQ(trace_.count("PSISI_TableOpenAndLock() - faile to open timer ."), 1u);
    PSISI_SetTotTableFilter();
    // The shorter text also matches the PAT's line above, so 1 means that the TOT added no
    // failure.
    EXPECT_EQ(trace_.count("faile to open timer"), 1u) << "a table without time-out opens no timer";
    // One returned timer is enough for the PAT; the count staying at 1 shows that its second start
    // succeeded.
    TIMER_CloseAppTimer(taken.back());
    PSISI_SetPatTableFilter(0);
    EXPECT_EQ(trace_.count("faile to open timer"), 1u);
}

// One row of the time-out table: the filter to start, the task status it runs under, the exact
// tick on which the notice is due, and the receivers in the order their messages arrive.
struct TimeOutCase {
    const char *name;
    u16 pid;
    u8 tableId;
    int ticks;  // of 5 ms
    u8 status;
    std::vector<Receiver> receivers;
};

class TimeOut : public PsisiTest, public ::testing::WithParamInterface<TimeOutCase> {};

// Starts one table that never receives a section and checks both sides of the limit: silence up to
// the last tick before it, then one notice for each expected receiver.
TEST_P(TimeOut, AMissingTableIsReportedOnceAfterItsTimeOut) {
    const TimeOutCase &c = GetParam();
    PSISI_SetPsisiTaskStatus(c.status);
    // One pair of value and mask: the mask 0xFF compares the whole table_id. The count passed
    // below is in pairs, not bytes.
    const u8 pairs[2] = {c.tableId, 0xFF};
    PSISI_StartTableFilter(c.pid, c.tableId, pairs, 1);
    // Stops one tick short, so a timer that fires early is caught as well as one that fires late;
    // for the PAT that is 1999 ticks, then 1.
    ticks(c.ticks - 1);
    EXPECT_TRUE(outbox_.take().empty());
    ticks(1);
    const std::vector<Message> got = outbox_.take();
    ASSERT_EQ(got.size(), c.receivers.size()) << ::testing::PrintToString(got);
    // PID and table_id, both as big-endian 16-bit values: the PMT on 0x0123 gives 01 23 00 02.
    const Bytes notice = cat({u16be(c.pid), u16be(c.tableId)});
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].receiver, c.receivers[i]);
        // The same event has a different command number for each receiver, while the bytes are the
        // same for all of them.
        EXPECT_EQ(got[i].command, c.receivers[i] == Receiver::Monitor ? u32{PSISI_MONITOR_CMD_TIMEOUT}
                                  : c.receivers[i] == Receiver::Zapper ? u32{PSISI_ZAPPER_MSG_TIMEOUT}
                                                                       : u32{PSISI_SEARCH_CMD_TIMEOUT});
        EXPECT_EQ(got[i].bytes, notice);
    }
    // Twice the longest time-out in the table, so a timer that started itself again would show up
    // here for every row.
    ticks(4000);
    EXPECT_TRUE(outbox_.take().empty()) << "the timer runs once";
}

// The PMT appears twice with the same PID and time-out because the status changes who is told:
// while monitoring, the monitor gets the notice after the scan and the zapper.
INSTANTIATE_TEST_SUITE_P(
    Tables, TimeOut,
    ::testing::Values(TimeOutCase{"Pat", 0x0000, 0x00, 2000, PSISI_STATUS_ZAPPING, {Receiver::Scan, Receiver::Zapper}},
                      TimeOutCase{"PmtScanning", 0x0123, 0x02, 400, PSISI_STATUS_SCANNING, {Receiver::Scan, Receiver::Zapper}},
                      TimeOutCase{"PmtMonitoring", 0x0123, 0x02, 400, PSISI_STATUS_MONITORING,
                                  {Receiver::Scan, Receiver::Zapper, Receiver::Monitor}},
                      TimeOutCase{"Sdt", 0x0011, 0x42, 1000, PSISI_STATUS_SCANNING, {Receiver::Scan}},
                      TimeOutCase{"Nit", 0x0010, 0x40, 2000, PSISI_STATUS_SCANNING, {Receiver::Scan}},
                      TimeOutCase{"Bat", 0x0011, 0x4A, 400, PSISI_STATUS_SCANNING, {Receiver::Scan}}),
    [](const ::testing::TestParamInfo<TimeOutCase> &info) { return std::string(info.param.name); });

// The refusal seam runs between the slot's opening and the filter's start, where the version
// monitor's close of the same table may come in.
std::atomic<int> g_closesWhileStarting{0};
// Closes the table from inside its own start, as often as the counter says. fetch_sub returns the
// old value, so with the counter at 1 the first call closes and the second, which sees 0, does
// not. Returning false lets the filter start, so only the close disturbs it.
bool closeWhileStarting(u16 pid, u16 tableId) {
    if (g_closesWhileStarting.fetch_sub(1) > 0) PSISI_CloseTableFilter(pid, tableId);
    return false;
}

TEST_F(PsisiTest, ASlotClosedWhileItsFilterStartsIsOpenedAgain) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    // Set before the seam is installed, since the start below reads it; a value of 1 leaves the
    // reopened slot alone.
    g_closesWhileStarting = 1;
    zeb::psisi::setFilterRefusal(closeWhileStarting);
    PSISI_SetPatTableFilter(0);
    zeb::psisi::setFilterRefusal(nullptr);
    feedSections(0, {pat()});
    ASSERT_EQ(settle().size(), 1u) << "the PAT arrives on the slot opened again";
    // The reopened slot must have a full time-out of its own, 2000 ticks for a PAT, and must
    // report it to two receivers, the scan and the zapper.
    ticks(1999);
    EXPECT_TRUE(outbox_.take().empty());
    ticks(1);
    EXPECT_EQ(outbox_.take().size(), 2u) << "and times out as any table";
}

TEST_F(PsisiTest, ATableWhoseFilterIsRefusedTimesOutAtOnce) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    // Refuses only table 0x40 on PID 0x10 and lets any other filter start.
    zeb::psisi::setFilterRefusal([](u16 pid, u16 tableId) { return pid == 0x10 && tableId == 0x40; });
    PSISI_SetNitTableFilter(0, 0x40);
    zeb::psisi::setFilterRefusal(nullptr);
    EXPECT_EQ(trace_.count("PSISI_SetTableFilter()- filter of 0x10, 0x40 refused, timed out."), 1u);
    // A single tick brings the notice for which a NIT otherwise needs 2000, so the scan need not
    // wait for a table that can never arrive.
    ticks(1);
    const std::vector<Message> got = outbox_.take();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    EXPECT_EQ(got[0].receiver, Receiver::Scan);
    EXPECT_EQ(got[0].command, u32{PSISI_SEARCH_CMD_TIMEOUT});
    EXPECT_EQ(got[0].bytes, (Bytes{0x00, 0x10, 0x00, 0x40}));

    // Started again, the table has its own time-out again.
    PSISI_SetNitTableFilter(0, 0x40);
    // The full 2000 ticks apply again: the shortened time-out of the refused start must not carry
    // over to this one.
    ticks(1999);
    EXPECT_TRUE(outbox_.take().empty());
    ticks(1);
    EXPECT_EQ(outbox_.take().size(), 1u);
}

TEST_F(PsisiTest, EverySectionTheParserTakesRestartsTheTimeOut) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    PSISI_SetPatTableFilter(0);
    ticks(1500);
    // Fed at tick 1500. Silence up to tick 3499, long past the 2000 counted from the start, shows
    // that the section began a new period.
    feedSections(0, {pat(1)});
    // Settling comes before the next ticks because the parser, which restarts the time-out, has to
    // have taken the section first.
    ASSERT_EQ(settle().size(), 1u);
    ticks(1999);
    EXPECT_TRUE(outbox_.take().empty());
    ticks(1);
    EXPECT_EQ(outbox_.take().size(), 2u);

    // Tables without a time-out, and a closed table, never time out.
    PSISI_CloseTableFilter(0, 0);
    PSISI_SetTotTableFilter();
    EPG_SetEitTableFilter(0x4E, 0xFF);
    // More than twice the longest time-out of the tables tested here, so a timer left running by
    // the closed PAT would have fired.
    ticks(5000);
    EXPECT_TRUE(outbox_.take().empty());
}

TEST_F(PsisiTest, OnlyTheTablesOfTheirSlotsAndGoodCrcsReachTheParsers) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    PSISI_SetNitTableFilter(0, 0x41);
    // The filter asks for 0x41 and this section matches it, so it is the step after the filter
    // that has to turn it away. The same body under 0x40 gives a message below, which rules out
    // the body as the cause.
    feedSections(0x10, {psiSection(0x41, 0x3001, nitBody({}, {}))});
    EXPECT_TRUE(settle().empty()) << "a NIT other is not parsed";
    PSISI_SetNitTableFilter(0, 0x40);
    feedSections(0x10, {psiSection(0x40, 0x3001, nitBody({}, {}))});
    EXPECT_EQ(settle().size(), 1u);

    PSISI_SetPatTableFilter(0);
    feedSections(0, {zeb::test::withBadCrc(pat(5))});
    EXPECT_TRUE(settle().empty()) << "a PAT with a bad CRC_32 is dropped by its filter";
    // Version 5 again, now with a good CRC_32: the dropped copy must not make this one look
    // already seen.
    feedSections(0, {pat(5)});
    EXPECT_EQ(settle().size(), 1u);

    // A filter on extension bytes: the PAT of another transport stream does not pass.
    PSISI_SetPatTableFilter(2);
    // The section has extension 1 and the filter asks for 2. Version 6 is new, so the extension
    // alone holds it back.
    feedSections(0, {pat(6)});
    EXPECT_TRUE(settle().empty());

    PSISI_CloseAllTableFilter();
    feedSections(0x10, {psiSection(0x40, 0x3001, nitBody({}, {}), 1)});
    // Extension 2 fits the filter set last and version 7 is new, so only the closing can explain
    // that nothing arrives.
    feedSections(0, {psiSection(0x00, 2, patBody({{1, 0x100}}), 7)});
    EXPECT_TRUE(settle().empty()) << "every table closed";

    // The invalid handle is an error, -1, whereas an unknown handle returns 0 and its section is
    // dropped without reaching a parser.
    EXPECT_EQ(ReceivePsisiCallback(FILTER_INVALID_HANDLE, pat().data(), 16), -1);
    EXPECT_EQ(ReceivePsisiCallback(0x00000007, pat().data(), static_cast<u32>(pat().size())), 0) << "an unknown handle";
    EXPECT_TRUE(settle().empty());
}

TEST_F(PsisiTest, EitSectionsGoToTheEpgWithTheirTableType) {
    EPG_SetEitTableFilter(0x4E, 0xFF);
    // The mask 0xF0 ignores the low four bits, so this one filter takes the table_ids 0x50 to
    // 0x5F; 0x53 & 0xF0 is 0x50.
    EPG_SetEitTableFilter(0x50, 0xF0);
    const Bytes pf = psiSection(0x4E, 0x0101, zeb::test::counting(20));
    const Bytes schedule = psiSection(0x53, 0x0101, zeb::test::counting(20));
    // The third section, 0x51, also matches the second filter, so only its bad CRC keeps it from
    // being a third message.
    feedSections(0x12, {pf, schedule, zeb::test::withBadCrc(psiSection(0x51, 0x0101, zeb::test::counting(8)))});
    const std::vector<Message> got = outbox_.take();
    ASSERT_EQ(got.size(), 2u) << ::testing::PrintToString(got);
    EXPECT_EQ(got[0].receiver, Receiver::Epg);
    // The command carries the table type: 1 for the section of 0x4E, 3 for that of 0x53.
    EXPECT_EQ(got[0].command, 1u);
    EXPECT_EQ(got[0].bytes, pf);
    EXPECT_EQ(got[1].command, 3u);
    EXPECT_EQ(got[1].bytes, schedule);
    EXPECT_NE(got[0].param, got[1].param) << "each with the handle of its filter";

    // Closes only the filter of 0x4E; the one opened for 0x50 on the same PID stays, so the
    // schedule section is the single message that follows.
    EPG_CloseTableFilter(0x12, 0x4E);
    feedSections(0x12, {pf, schedule});
    ASSERT_EQ(outbox_.take().size(), 1u);
    EXPECT_TRUE(settle().empty()) << "nothing reaches the psisi parsers";
}

TEST_F(PsisiTest, MonitorFiltersAreAddedToTheSlotWithoutTimeOut) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_MONITORING);
    // Version bit 0 clear, and version bit 1 clear: neither passes version 3.
    const u8 pairs[] = {0x42, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02,
                        0x42, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04};
    // Six pairs for each filter, one for each section byte from 0 to 5. Byte 5 holds the version
    // from bit 1 upwards, so version bit 0 is 0x02 and version bit 1 is 0x04.
    const u8 counts[] = {6, 6};
    PSISI_StartTableFilterEx(0x11, 0x42, pairs, counts, 2, 0);
    // Version 3 sets both bits and fails both filters.
    feedSections(0x11, {psiSection(0x42, 1, sdtBody(0x20FA, {}), 3)});
    EXPECT_TRUE(settle().empty());
    // Version 1 sets 0x02 and passes only the second filter; version 2 sets 0x04 and passes only
    // the first.
    for (u8 version : {1, 2}) {
        feedSections(0x11, {psiSection(0x42, 1, sdtBody(0x20FA, {}), version)});
        const std::vector<Message> got = settle();
        ASSERT_EQ(got.size(), 1u) << "version " << int(version) << " passes one of the two filters";
        EXPECT_EQ(got[0].bytes, (Bytes{0x00, 0x11, 0x00, 0x42, version}));
    }
    // Four times the 1000 ticks after which an SDT started the ordinary way is reported missing.
    ticks(4000);
    EXPECT_TRUE(outbox_.take().empty());
}

TEST_F(PsisiTest, ThePmtWalkKeepsAtMostSixteenPmtsOpen) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    Bytes notice(PSISI_PAT_NOTICE_HEAD, 0);
    // Byte 6 of the notice head is the number of programs. The entries follow the head, four bytes
    // each: program number, then PMT PID, both big-endian.
    notice[6] = 17;
    for (u16 program = 1; program <= 17; ++program) notice = cat({notice, u16be(program), u16be(static_cast<u16>(0x100 + program))});
    EXPECT_EQ(SavePmtPidInfoAndStartPmtFilter(nullptr, 100), -1);
    // Three bytes end before the count in byte 6, which is an error like a null notice. One byte
    // short of the last entry returns 0 instead, but starts no walk.
    EXPECT_EQ(SavePmtPidInfoAndStartPmtFilter(notice.data(), 3), -1);
    EXPECT_EQ(SavePmtPidInfoAndStartPmtFilter(notice.data(), static_cast<u32>(notice.size() - 1)), 0);
    EXPECT_EQ(IsFinishedPmtFilter(), 1) << "a notice without all its entries changes nothing";

    ASSERT_EQ(SavePmtPidInfoAndStartPmtFilter(notice.data(), static_cast<u32>(notice.size())), 0);
    EXPECT_EQ(IsFinishedPmtFilter(), 0);
    // Feeds one program's PMT on its own PID, 0x100 plus the program number, and returns the
    // resulting messages; none means that no filter was open for it.
    auto feedPmt = [&](u16 program) {
        feedSections(static_cast<u16>(0x100 + program), {psiSection(0x02, program, pmtBody(0x200, {}, {{0x02, 0x200, {}}}))});
        return settle();
    };
    EXPECT_TRUE(feedPmt(17).empty()) << "the 17th is not open yet";
    EXPECT_EQ(feedPmt(1).size(), 1u);
    // The walk does not advance by itself: the caller closes the table it has read, then
    // StartNextPmtFilter gives the place to the next waiting program, here the 17th.
    PSISI_CloseTableFilter(0x101, 0x02);
    StartNextPmtFilter();
    EXPECT_EQ(feedPmt(17).size(), 1u);
    // Finished means that no PMT is open or waiting, so the answer stays 0 up to the pass in which
    // program 17 is the last one open.
    for (u16 program = 2; program <= 17; ++program) {
        EXPECT_EQ(IsFinishedPmtFilter(), 0);
        PSISI_CloseTableFilter(static_cast<u16>(0x100 + program), 0x02);
    }
    StartNextPmtFilter();
    EXPECT_EQ(IsFinishedPmtFilter(), 1);
    EXPECT_EQ(PSISI_IsFinishPmtFilter(), 1);
    ResetPmtInfo();
    EXPECT_EQ(IsFinishedPmtFilter(), 1);
}

// Programs may share a PMT PID; each program's PMT is read in its turn.
TEST_F(PsisiTest, ThePmtWalkReadsProgramsSharingAPidOneAfterTheOther) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    // Programs 1 and 2 compete for PID 0x100, while program 3 has 0x101 to itself.
    const std::vector<std::pair<u16, u16>> programs{{1, 0x100}, {2, 0x100}, {3, 0x101}};
    Bytes notice(PSISI_PAT_NOTICE_HEAD, 0);
    notice[6] = static_cast<u8>(programs.size());
    for (const auto &[program, pid] : programs) notice = cat({notice, u16be(program), u16be(pid)});
    auto feedPmt = [&](u16 program, u16 pid) {
        feedSections(pid, {psiSection(0x02, program, pmtBody(0x200, {}, {{0x02, 0x200, {}}}))});
        return settle().size();
    };
    ASSERT_EQ(SavePmtPidInfoAndStartPmtFilter(notice.data(), static_cast<u32>(notice.size())), 0);
    // PID 0x100 is open, but for program 1, so the walk's filter must also look at the program
    // number.
    EXPECT_EQ(feedPmt(2, 0x100), 0u) << "the second program on 0x100 waits for the first";
    EXPECT_EQ(feedPmt(1, 0x100), 1u);
    // Program 3 is read at once although program 2, listed before it, still waits.
    EXPECT_EQ(feedPmt(3, 0x101), 1u);
    PSISI_CloseTableFilter(0x100, 0x02);
    // Program 2 has not been started yet and 0x101 is still open.
    EXPECT_EQ(IsFinishedPmtFilter(), 0);
    StartNextPmtFilter();
    EXPECT_EQ(feedPmt(2, 0x100), 1u);
    PSISI_CloseTableFilter(0x100, 0x02);
    PSISI_CloseTableFilter(0x101, 0x02);
    StartNextPmtFilter();
    EXPECT_EQ(IsFinishedPmtFilter(), 1);
}

// Tells the test that the task has entered the callback. A promise can be set only once, so the
// test feeds a single TOT.
std::promise<void> g_tableBlocked;
std::shared_future<void> g_releaseTable;

// Holds the psisi task inside the TOT parser until released.
void holdTask() {
    // Signals first and waits second; the other way round the test would never learn that the task
    // is held.
    g_tableBlocked.set_value();
    g_releaseTable.wait();
}

TEST_F(PsisiTest, FreeingTheQueueDropsTheSectionsNotYetParsed) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
    PSISI_SetPatTableFilter(0);
    PSISI_SetTotTableFilter();
    std::promise<void> release;
    // Assigned before the callback is registered, because the psisi task reads it as soon as the
    // callback runs.
    g_releaseTable = release.get_future().share();
    PSISI_RegisterDateTimeChangeCallback(holdTask);
    feedSections(0x14, {totSection(0xC079, 0x124500, {})});
    // Without this wait the task could still be free when the PATs arrive and parse some of them.
    g_tableBlocked.get_future().wait();
    for (u8 version = 0; version < 3; ++version) feedSections(0, {pat(version)});
    EXPECT_EQ(PSISI_FreeQueueBuf(), 0);
    EXPECT_EQ(trace_.count("PSISI_FreeQueueBuf() - free queue"), 3u);
    // Released only after the queue is freed, otherwise the task would take the PATs itself.
    release.set_value();
    EXPECT_TRUE(settle().empty()) << "none of the three PATs was parsed";
}

TEST_F(PsisiTest, TheCurrentStateStore) {
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = 538000;
    // Set to a value other than 0 so that the 0 read back proves that the store cleared it.
    tuning.m_dwPlpWord = 0x01020000;
    tuning.m_bBandwidth = 8;
    tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    ASSERT_EQ(PSISI_SetCurTunerPara(&tuning), 0);
    TunerBaseParam_t out{};
    ASSERT_EQ(PSISI_GetCurTunerPara(&out), 0);
    EXPECT_EQ(out.m_dwFrqn, 538000u);
    EXPECT_EQ(out.m_dwPlpWord, 0u) << "stored without its PLP selector";
    EXPECT_EQ(out.m_bTunerType, TUNER_TYPE_DVBT2);
    TunerT2Param_t t2{3, 1, 0};
    ASSERT_EQ(PSISI_SetCurT2Para(&t2), 0);
    TunerT2Param_t t2out{};
    ASSERT_EQ(PSISI_GetCurT2Para(&t2out), 0);
    EXPECT_EQ(t2out.m_bPlpId, 3);
    EXPECT_EQ(t2out.m_bProfileType, 1);
    EXPECT_EQ(PSISI_SetCurTunerPara(nullptr), -1);
    EXPECT_EQ(PSISI_GetCurTunerPara(nullptr), -1);
    EXPECT_EQ(PSISI_GetCurT2Para(nullptr), -1);
    EXPECT_EQ(trace_.count("PSISI_GetCurT2Para()- invalid parameters."), 1u);

    PSISI_SetPsisiTaskStatus(PSISI_STATUS_MONITORING);
    // This getter leaves the status locked. The change is therefore made with the setter that does
    // not lock, and the unlock comes before the plain getter is used again.
    EXPECT_EQ(PSISI_GetPsisiTaskStatusAndLock(), PSISI_STATUS_MONITORING);
    PSISI_SetPsisiTaskStatusWithoutLock(PSISI_STATUS_IDLE);
    PSISI_PsisiTaskStatusUnlock();
    EXPECT_EQ(PSISI_GetPsisiTaskStatus(), PSISI_STATUS_IDLE);

    // The module is already running at this point; a second call returns 1 and leaves a trace
    // line.
    EXPECT_EQ(PSISI_Init(), 1);
    EXPECT_EQ(trace_.count("PSISI_Init() have run"), 1u);
}

}  // namespace
