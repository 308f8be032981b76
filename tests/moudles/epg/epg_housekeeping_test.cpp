// Service rows from the SDT, the housekeeping of "epg_manage", the set-up at start and the EPG
// queries, on a programme database in a fresh folder. EPG_Init runs once per test process.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dt_clock.h"
#include "epg.h"
#include "epg_db_fixture.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "filter.h"
#include "psisi.h"
#include "si/ts_packets.h"
#include "si/descriptors.h"
#include "si/dvb_text.h"
#include "si/tables.h"

namespace {

using zeb::tsgen::Bytes;
using zeb::tsgen::EitEvent;
namespace desc = zeb::tsgen::desc;

constexpr u16 kSid = 0x101, kTsid = 0x11, kOnid = 0x2174;
// Makes the builder mark texts as UTF-8, so they are stored with the leading 0x15 that the queries
// below expect in names.
const zeb::tsgen::TextCoding kUtf8{zeb::tsgen::CharTable::Utf8};

// Sets a day in March 2024 at +01:00. The tests use local time stamps and take 3600 off wherever a
// section needs UTC.
void setClock(int day, int hour = 12) {
    const KS_WallTime_t now{2024, 3, day, 0, hour, 0, 0};
    dt_set_local_time(&now);
    dt_set_local_time_offset(60, 1);
}

// For results that another thread brings about at an unknown moment. Only the sleeps count towards
// the time-out, so slow checks make the wait longer. The last call after the loop catches a result
// that came during the final sleep. The caller has to check the return value.
bool eventually(const std::function<bool()> &done, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Starts from an all-zero record, so a name shorter than the field is followed by zeros, while one
// of SERVICE_NAME_MAX bytes has no terminator and is bounded by its length alone. The copy is
// limited to the field even if the name is longer.
service_info_t serviceRecord(const std::string &name, const std::string &provider = "Zeb") {
    service_info_t s{};
    s.m_stService.m_dwNetId = kOnid;
    s.m_stService.m_dwTsId = kTsid;
    s.m_stService.m_dwServiceId = kSid;
    s.m_bIsVaild = 1;
    s.m_bSerNameLen = static_cast<u8>(name.size());
    std::memcpy(s.m_pbServiceName, name.data(), std::min<size_t>(name.size(), SERVICE_NAME_MAX));
    s.m_bPrvdNameLen = static_cast<u8>(provider.size());
    std::memcpy(s.m_pbProNetName, provider.data(), std::min<size_t>(provider.size(), SERVICE_NAME_MAX));
    // Bit 1 is the schedule flag and bit 0 the present/following flag: 0xFF sets both, 0xFD only
    // the second, 0x02 only the first.
    s.m_bSdtEitFlags = 0xFF;
    // The running status sits above bit 0, which is the free_CA_mode: 4 << 1 is status 4,
    // unscrambled, and 4 << 1 | 1 is stored as 4 and 1.
    s.m_bSdtStatus = 4 << 1;
    s.m_dwLcn = 7;
    return s;
}

class EpgStarted : public zeb::test::EpgDbTest {
protected:
    // The date comes first, as the start and the later daily clean-up go by it.
    void SetUp() override {
        EpgDbTest::SetUp();
        setClock(10);
        ASSERT_EQ(EPG_Init(), 0);
        midnight_ = EPG_TransDateTimeToTimeStamp(2024, 3, 10, 0, 0, 0);
    }
    std::string count(const std::string &table) const { return rawValue("SELECT COUNT(*) FROM " + table); }
    // Opens a connection of its own beside the EPG's. The busy time-out of 5000 ms lets it wait
    // while one of the tasks holds the file.
    void exec(const std::string &sql) const {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // The events of a day of schedule and their present/following through the EIT tasks.
    void collect(const std::vector<EitEvent> &events, u16 sid = kSid) const {
        // The version is fixed at 1, so a second call for the same service adds nothing unless the
        // EPG has forgotten the first one. The wipe test depends on this.
        const zeb::tsgen::EitService id{sid, kTsid, kOnid, 1, true};
        // The base is a day early on purpose: local 00:30 on the 10th is 23:30 UTC on the 9th,
        // which would lie before a base on the 10th.
        for (const auto &table : zeb::tsgen::buildEitSchedule(id, static_cast<i64>(midnight_) - 86400, events)) {
            for (const Bytes &s : table) EPG_SendCmd(0, EPG_EIT_SCHEDULE_ACTUAL, s.data(), static_cast<u32>(s.size()));
        }
        // The first two events double as present and following, so a caller has to pass at least
        // two; at() throws otherwise.
        for (const Bytes &s : zeb::tsgen::buildEitPresentFollowing(id, events.at(0), events.at(1))) {
            EPG_SendCmd(0, EPG_EIT_PF_ACTUAL, s.data(), static_cast<u32>(s.size()));
        }
        ASSERT_TRUE(zeb::epg::waitUntilIdle(20000));
    }
    // Each event has short texts in two languages, one extended text and one genre. It therefore
    // gives two rows in the short event table and one in the event table, which the counts below
    // rely on.
    EitEvent event(u16 id, u64 localStart, u32 duration, const std::string &title, u8 genre = 0x10) const {
        return EitEvent{id,
                        static_cast<i64>(localStart) - 3600,
                        duration,
                        4,
                        false,
                        {desc::shortEvent("fra", title, "Résumé de " + title, kUtf8), desc::shortEvent("eng", title, "About", kUtf8),
                         desc::extendedEvent("fra", "Détails")[0], desc::content({{genre, 0}})}};
    }

    u64 midnight_ = 0;
};

// ---- service rows ----

using ServiceRows = EpgStarted;

// Follows one row through its versions. The first save inserts it, the same version leaves it
// alone, and any other version updates it without replacing the whole row.
TEST_F(ServiceRows, AVersionIsWrittenOnceAndANewOneUpdatesInPlace) {
    const std::string columns =
        "version_number,tansport_stream_id,original_network_id,service_id,EIT_schedule_flag,"
        "EIT_present_following_flag,service_provider_name,service_name,service_lcn,service_schedule_version,"
        "service_pf_version,running_status,free_CA_mode";
    service_info_t s = serviceRecord("Das Erste HD");
    s.m_bSdtEitFlags = 0xFD;
    s.m_bSdtStatus = 4 << 1 | 1;
    ASSERT_EQ(EPG_SaveServiceInfo(&s, 3), 0);
    EXPECT_EQ(rawRows("SELECT " + columns + " FROM sdt_main_table"),
              (std::vector<std::string>{"3|17|8564|257|0|1|Zeb|Das Erste HD|7|0|0|4|1"}));
    // Puts marks in the row by hand. The name shows whether a save wrote at all, and
    // service_pf_version, which a save does not set, shows whether the row was updated or made
    // anew.
    exec("UPDATE sdt_main_table SET service_name = 'mine', service_pf_version = '9'");
    EXPECT_EQ(EPG_SaveServiceInfo(&s, 3), 0);
    EXPECT_EQ(rawValue("SELECT service_name FROM sdt_main_table"), "mine") << "same version: not written";

    s = serviceRecord("ARD");
    EXPECT_EQ(EPG_SaveServiceInfo(&s, 4), 0);
    // The name is new but the 9 has survived, so the row was updated in place.
    EXPECT_EQ(rawRows("SELECT version_number,service_name,service_pf_version FROM sdt_main_table"),
              (std::vector<std::string>{"4|ARD|9"}));
    // The service list file at start: version 0.
    EXPECT_EQ(EPG_SaveServiceInfo(&s, 0), 0);
    // Version 0 is lower than the stored 4 and is written all the same: the versions are compared
    // for being different, not for being newer.
    EXPECT_EQ(rawValue("SELECT version_number FROM sdt_main_table"), "0");
    EXPECT_EQ(EPG_SaveServiceInfo(nullptr, 0), -1);
}

TEST_F(ServiceRows, NamesAreTakenByTheirLengthAndThreeByteTablesStoredAsUtf8) {
    service_info_t s = serviceRecord(std::string(SERVICE_NAME_MAX, 'N'), std::string(SERVICE_NAME_MAX, 'P'));
    s.m_bSerNameLen = 255;  // more than the field holds
    ASSERT_EQ(EPG_SaveServiceInfo(&s, 1), 0);
    EXPECT_EQ(rawValue("SELECT service_name FROM sdt_main_table"), std::string(SERVICE_NAME_MAX, 'N'));
    EXPECT_EQ(rawValue("SELECT service_provider_name FROM sdt_main_table"), std::string(SERVICE_NAME_MAX, 'P'));

    // The explicit length of 12 is needed because the second byte is zero and would end the
    // string. The literal is split after \xE8 because the "e" that follows is a hex digit and
    // would be read as part of the escape.
    const std::string czech("\x10\x00\x02\xC8" "T1 \xE8" "esk\xE1", 12);  // "ČT1 česká" in ISO 8859-2
    // 0x11 announces UCS-2: 0x01 0x60 is "Š" and 0x00 'k' is "k", five bytes with the table byte.
    s = serviceRecord(czech, std::string("\x11\x01\x60\x00k", 5));
    ASSERT_EQ(EPG_SaveServiceInfo(&s, 2), 0);
    EXPECT_EQ(rawValue("SELECT service_name FROM sdt_main_table"), "\x15ČT1 česká");
    EXPECT_EQ(rawValue("SELECT service_provider_name FROM sdt_main_table"), "\x15Šk");
}

// Both threads find the service missing and want to insert it. If looking and inserting were not
// one step, some round would leave two rows and the count would pass 20. A new service id in each
// round brings the race back.
TEST_F(ServiceRows, TwoSaversOfANewServiceLeaveOneRow) {
    for (int round = 0; round < 20; ++round) {
        service_info_t s = serviceRecord("Neu");
        s.m_stService.m_dwServiceId = static_cast<u16>(0x200 + round);
        // The lambda copies the record, so the two threads share nothing but the database.
        std::thread other([s] { EPG_SaveServiceInfo(&s, 1); });
        EPG_SaveServiceInfo(&s, 1);
        other.join();
    }
    EXPECT_EQ(count("sdt_main_table"), "20");
}

// ---- housekeeping ----

struct Ticks {
    // Atomic because the callback counts on the task's thread while the test polls the value.
    std::atomic<int> calls{0};
};

void tick(void *user) { ++static_cast<Ticks *>(user)->calls; }

using Housekeeping = EpgStarted;

// The psisi task's TOT parser calls EPG_DateTimeChangeCallback after every TOT.
class HousekeepingByTot : public EpgStarted {
protected:
    // The EPG is started by the base class before the psisi task exists, so the first TOT already
    // finds it running. The TOT filter is set last, and from then on tot() can feed packets.
    void SetUp() override {
        EpgStarted::SetUp();
        Filter_Initialize();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
        PSISI_SetTotTableFilter();
    }
    // A TOT at that local time (+01:00, "CZE" only unless other entries are given) through the
    // demultiplexer; returns once the psisi task has set the host clock's UTC (its offset follows).
    static void tot(u64 local, std::vector<desc::LocalTimeOffset> offsets = {}) {
        // Takes local time at a fixed +01:00. A test that thinks in UTC has to add 3600 first.
        const zeb::tsgen::UtcSeconds utc = static_cast<i64>(local) - 3600;
        // The default entry announces its change to +02:00 for 100 days later, far outside the
        // stored week, so events keep +01:00 unless a test passes its own offsets.
        if (offsets.empty()) offsets.push_back({"CZE", 0, 60, utc + 100 * 86400, 120});
        const Bytes section = zeb::tsgen::buildTot(utc, {desc::localTimeOffset(offsets)});
        // 0x14 is the PID on which DVB sends the TDT and the TOT.
        for (const auto &packet : zeb::tsgen::TsPacketizer(0x14).sections({section})) {
            TSPacketCallbackDataGet(static_cast<u32>(packet.size()), packet.data());
        }
        const u64 utcNow = static_cast<u64>(utc);
        // The clock runs on after being set, so anything from one second before to two seconds
        // after the sent time is accepted. The upper bound matters as well: a clock that was
        // already ahead must not pass for one that has just been set.
        ASSERT_TRUE(eventually([&] { return dt_get_current_time() + 1 >= utcNow && dt_get_current_time() <= utcNow + 2; }));
    }
};

// Event 1 ends on the 10th and is the only one to go when the 11th begins. Event 3 starts at 00:00
// on the 17th, exactly on the horizon of the 10th, and is stored. The ticks count every TOT, while
// the rows tell on which of them the clean-up ran.
TEST_F(HousekeepingByTot, TheFirstTotOfADayCleansOnceAndEveryTotTicks) {
    Ticks ticks;
    EPG_RegisterDateTimeChangeCallback(&ticks, tick);
    const u64 day = midnight_ + 86400;
    collect({event(1, midnight_ + 3600, 3600, "Heute"), event(2, day + 3600, 3600, "Morgen"),
             event(3, day + 6 * 86400, 3600, "In sieben Tagen")});
    ASSERT_EQ(count("eit_Schedule_table"), "3");
    ASSERT_EQ(count("eit_pf_table"), "2");

    tot(midnight_ + 13 * 3600);  // same day: only the tick
    ASSERT_TRUE(eventually([&] { return ticks.calls == 1; }));
    tot(day + 60);  // the first TOT after midnight
    ASSERT_TRUE(eventually([&] { return ticks.calls == 2; }));
    // The clean-up runs table by table, the present/following short events among the last checked.
    const std::vector<std::string> left{std::to_string(day + 3600)};
    // Waits for the result and not for the tick, as the clean-up goes on after the callback has
    // been called.
    ASSERT_TRUE(eventually([&] { return rawRows("SELECT DISTINCT start_time FROM eit_pf_short_event_table") == left; }));
    EXPECT_EQ(count("eit_Schedule_table"), "2");
    EXPECT_EQ(rawRows("SELECT start_time FROM eit_Schedule_table ORDER BY start_time"),
              (std::vector<std::string>{std::to_string(day + 3600), std::to_string(day + 6 * 86400)}));
    // Two events are left, each with a French and an English text.
    EXPECT_EQ(count("eit_Schedule_short_event_table"), "4") << "two languages each";
    // Present/following rows that ended before the day's midnight go, the others stay.
    EXPECT_EQ(rawRows("SELECT start_time FROM eit_pf_table ORDER BY start_time"), left);

    // Later TOTs of that day clean nothing.
    exec("INSERT INTO eit_Schedule_table (start_time, duration) VALUES ('100', '10')");
    tot(day + 120);
    ASSERT_TRUE(eventually([&] { return ticks.calls == 3; }));
    // An unknown command is refused with 0; accepted ones return 1.
    EXPECT_EQ(EPG_SendDBManageCmd(3, "x", 1), 0);
    // That something does not happen cannot be polled for, so a wrong clean-up is given 200 ms to
    // show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(count("eit_Schedule_table"), "3");
    // `ticks` lives on this function's stack, so the callback has to be removed before the test
    // returns.
    EPG_RegisterDateTimeChangeCallback(nullptr, nullptr);
}

// Schedules reach days ahead and a section is not read again while its version stays: an event is
// stored with the offset it starts under, whether the TOT announces the change or has passed it.
TEST_F(HousekeepingByTot, EventsAroundAChangeOfOffsetKeepTheirLocalTime) {
    // totFromChange is the time of the TOT in seconds relative to the change, negative before it.
    // Each case has its own service, so the second is not taken for a repetition of the first and
    // its rows can be told apart.
    struct Row {
        const char *what;
        i64 totFromChange;
        u16 sid;
    };
    // Local 02:00 on 12 March is 01:00 UTC, since +01:00 still holds up to that moment.
    const zeb::tsgen::UtcSeconds change = static_cast<i64>(midnight_) + 2 * 86400 + 7200 - 3600;  // 02:00 becomes 03:00
    // The first event starts half an hour before the change and lasts 1800 seconds, so it ends
    // just as the second begins. The third lies a day later.
    const zeb::tsgen::UtcSeconds before = change - 1800, after = change + 86400;
    Ticks ticks;
    EPG_RegisterDateTimeChangeCallback(&ticks, tick);
    for (const Row &row : {Row{"change announced", -14 * 3600, 0x201}, Row{"change passed", 3600, 0x202}}) {
        // Read before the TOT is sent; read afterwards, its tick might already be included and the
        // wait would never end in time.
        const int seen = ticks.calls;
        // tot() takes off 3600 again, so the TOT carries exactly change + totFromChange in UTC. In
        // both cases the entry says 60 minutes before the change and 120 after it, and only the
        // comparison of the change with an event's start gives the right offset.
        tot(static_cast<u64>(change + row.totFromChange + 3600), {{"DEU", 0, 60, change, 120}});
        ASSERT_TRUE(eventually([&] { return ticks.calls > seen; })) << "the offsets are set before the tick";
        collect({EitEvent{1, before, 1800, 4, false, {desc::shortEvent("deu", "Davor", "")}},
                 EitEvent{2, change, 3600, 4, false, {desc::shortEvent("deu", "Ab dem Wechsel", "")}},
                 EitEvent{3, after, 3600, 4, false, {desc::shortEvent("deu", "Danach", "")}}},
                row.sid);
        // The first start gets one hour and becomes 01:30. The second is 01:00 UTC and gets two,
        // which makes it 03:00, as the hour from 02:00 is skipped that night. The third gets two
        // hours as well.
        const std::vector<std::string> local{std::to_string(before + 3600), std::to_string(change + 7200),
                                             std::to_string(after + 7200)};
        const std::string ofService = " WHERE service_id = '" + std::to_string(row.sid) + "' ORDER BY start_time";
        EXPECT_EQ(rawRows("SELECT start_time FROM eit_Schedule_table" + ofService), local) << row.what;
        EXPECT_EQ(rawRows("SELECT start_time FROM eit_pf_table" + ofService), (std::vector<std::string>{local[0], local[1]}))
            << row.what;
    }
    EPG_RegisterDateTimeChangeCallback(nullptr, nullptr);
}

// From 2038-01-12 the week's horizon, and from 2038-01-19 the day's start, no longer fit 32 bits.
TEST_F(Housekeeping, TheDailyCleanUpKeepsTheWeekAheadAfter2038) {
    // Midnight on this day is 2147040000. Seven days more give 2147644800, above the signed 32-bit
    // limit of 2147483647, while the day's start still fits. A horizon that wrapped round would be
    // negative, and the whole week would seem to lie behind it.
    const KS_WallTime_t noon{2038, 1, 14, 0, 12, 0, 0};
    dt_set_local_time(&noon);
    midnight_ = EPG_TransDateTimeToTimeStamp(2038, 1, 14, 0, 0, 0);
    // The third start is 2147558400 and passes the 32-bit limit itself; the first two stay below
    // it.
    const std::vector<u64> starts{midnight_ + 20 * 3600, midnight_ + 86400 + 3600, midnight_ + 6 * 86400};
    collect({event(1, starts[0], 3600, "Heute"), event(2, starts[1], 3600, "Morgen"),
             event(3, starts[2], 3600, "In sechs Tagen")});
    // A row that ended yesterday tells when the clean-up has run.
    exec("INSERT INTO eit_Schedule_table (start_time, duration) VALUES ('" + std::to_string(midnight_ - 7200) +
         "', '3600')");
    ASSERT_EQ(count("eit_Schedule_table"), "4");

    ASSERT_EQ(EPG_SendDBManageCmd(EPG_MANAGE_DAILY_CLEANUP, nullptr, 0), 1);
    // Any change of the count ends the wait, including one that removes too much. The list
    // compared below then says which rows are left.
    ASSERT_TRUE(eventually([&] { return count("eit_Schedule_table") != "4"; }));
    std::vector<std::string> kept;
    for (u64 start : starts) kept.push_back(std::to_string(start));
    EXPECT_EQ(rawRows("SELECT start_time FROM eit_Schedule_table ORDER BY start_time"), kept);
}

// After the wipe the genre table is expected to hold its 85 rows, while the service, event and
// text tables are empty.
TEST_F(Housekeeping, TheWipeLeavesOnlyTheGenres) {
    collect({event(1, midnight_ + 3600, 3600, "Eins"), event(2, midnight_ + 7200, 3600, "Zwei")});
    service_info_t s = serviceRecord("Eins");
    EPG_SaveServiceInfo(&s, 1);
    ASSERT_EQ(EPG_SendDBManageCmd(EPG_MANAGE_WIPE, nullptr, 0), 1);
    // The wipe empties one table after another, the schedule's before its event texts: wait for all.
    const std::vector<const char *> emptied = {
        "nit_main_table", "sdt_main_table", "eit_pf_table", "eit_pf_short_event_table", "eit_pf_extented_event_table",
        "eit_pf_content_table", "eit_Schedule_table", "eit_Schedule_short_event_table",
        "eit_Schedule_extented_event_table", "eit_Schedule_content_table"};
    const auto wiped = [&] {
        for (const char *table : emptied) {
            if (count(table) != "0") return false;
        }
        return count("content_nibble_table") == "85";
    };
    // The result is not checked here, because the loop after it names each table that still has
    // rows, which says more than a failed wait.
    eventually(wiped);
    for (const char *table : emptied) EXPECT_EQ(count(table), "0") << table;
    EXPECT_EQ(count("content_nibble_table"), "85");
    // The cache was emptied too: the same sections are written again.
    collect({event(1, midnight_ + 3600, 3600, "Eins"), event(2, midnight_ + 7200, 3600, "Zwei")});
    EXPECT_EQ(count("eit_Schedule_table"), "2");
}

// ---- queries ----

class Queries : public EpgStarted {
protected:
    // Events 1 and 2 are in both families, event 3 only in the schedule. Their genres are 0x43,
    // 0x21 and the default 0x10, and the queries below pick events by them.
    void SetUp() override {
        EpgStarted::SetUp();
        collect({event(1, midnight_ + 3600, 3600, "Ça commence aujourd'hui", 0x43),
                 event(2, midnight_ + 7200, 1800, "Le journal", 0x21), event(3, midnight_ + 9000, 1800, "Météo")});
    }
    // Builds a request from column and value pairs. Condition and pairs are kept as members
    // because the request points into them. The values are plain pointers too, so the caller's
    // strings have to outlive the call. Tests free result_ between queries that return lists.
    int events(u32 family, u32 flags, std::vector<DB_ColumnValue_t> pairs, u32 match = 0) {
        condition_ = EPG_QueryCondition_t{};
        condition_.kind = EPG_QUERY_PAIRS;
        pairs_ = std::move(pairs);
        condition_.count = static_cast<u32>(pairs_.size());
        condition_.pairs = pairs_.data();
        const EPG_InputEventInfo_t request{family, flags, match, 0, &condition_};
        return EPG_GetEventInfoEX(&request, &result_);
    }
    // Runs after each test, whether or not it has already freed the result, so it also relies on
    // freeing an empty result being allowed.
    void TearDown() override { EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0); }
    const EPG_ResultList_t &list() const { return result_.lists[0]; }
    // The entry holds an untyped pointer, so T has to be the record type that belongs to the
    // requested flag; nothing checks it here.
    template <typename T>
    const T &value(size_t i) const {
        return *static_cast<const T *>(static_cast<const EPG_ResultEntry_t *>(list().entries)[i].value);
    }
    const EPG_ResultEntry_t &entry(size_t i) const { return static_cast<const EPG_ResultEntry_t *>(list().entries)[i]; }

    EPG_QueryCondition_t condition_{};
    std::vector<DB_ColumnValue_t> pairs_;
    EPG_OutputEventInfo_t result_{};
};

TEST_F(Queries, ShortEventsOfOneEventInEveryLanguage) {
    const std::string start = std::to_string(midnight_ + 3600);
    // Two kinds are asked for at once, but only the short events come back, as a single list.
    ASSERT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT | EPG_REQ_EXTENDED_EVENT,
                     {{"original_network_id", "8564"}, {"tansport_stream_id", "17"}, {"service_id", "257"},
                      {"start_time", start.c_str()}}),
              0);
    ASSERT_EQ(result_.count, 1u);
    ASSERT_EQ(list().count, 2u) << "short events only, one per language";
    EXPECT_EQ(list().kind, 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(entry(i).valueType, 2u);
        EXPECT_EQ(entry(i).service_id, kSid);
        EXPECT_EQ(entry(i).transport_stream_id, kTsid);
        EXPECT_EQ(entry(i).original_network_id, kOnid);
        EXPECT_EQ(entry(i).start_time, midnight_ + 3600);
        EXPECT_EQ(entry(i).duration, 3600u);
        EXPECT_EQ(entry(i).event_id, 1);
        const auto &e = value<EPG_ShortEvent_t>(i);
        EXPECT_EQ(std::string(e.name), "\x15Ça commence aujourd'hui");
        // The length covers the leading table byte 0x15 and counts bytes, not characters: "Ç"
        // alone takes two.
        EXPECT_EQ(e.nameLength, std::strlen(e.name));
    }
}

// Values are compared as data, whatever quotes they contain. The first search has an apostrophe
// and mixed case and finds the title in both languages. The next two look like SQL, match no title
// and return -2 for no row, and the table named in the second is still there afterwards.
TEST_F(Queries, SubstringSearchFindsTitlesAndNoTextChangesTheStatement) {
    ASSERT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, {{"event_name", "AUJOURD'hui"}}, EPG_MATCH_SUBSTRING), 0);
    EXPECT_EQ(list().count, 2u);
    EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0);
    EXPECT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, {{"event_name", "x' OR '1'='1"}}, EPG_MATCH_SUBSTRING), -2);
    EXPECT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, {{"event_name", "'); DROP TABLE eit_pf_table; --"}}), -2);
    EXPECT_EQ(count("eit_pf_table"), "2");
    // The pair "*", "*" stands for no restriction, so all three scheduled events are returned.
    ASSERT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_STATUS, {{"*", "*"}}), 0);
    EXPECT_EQ(list().count, 3u);
    EXPECT_EQ(value<EPG_EventStatus_t>(0).running_status, 4);
}

TEST_F(Queries, GenresContentsAndExistence) {
    // Joins two things: the language selects the genre's description, and the nibbles select the
    // event, here the only one with 0x43.
    ASSERT_EQ(events(EPG_FAMILY_PF, EPG_REQ_GENRE,
                     {{"content_nibble_level_1", "4"}, {"content_nibble_level_2", "3"}, {"ISO_639_language_code", "eng"}}),
              0);
    ASSERT_EQ(list().count, 1u);
    EXPECT_EQ(value<EPG_GenreRecord_t>(0).nibbles, 0x43);
    EXPECT_EQ(std::string(value<EPG_GenreRecord_t>(0).description), "football/soccer");
    EXPECT_EQ(value<EPG_GenreRecord_t>(0).descriptionLength, 15);
    EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0);

    ASSERT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_CONTENT, {{"event_id", "2"}}), 0);
    EXPECT_EQ(value<EPG_Content_t>(0).nibbles, 0x21);
    EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0);

    // The two existence requests differ only in how they report a missing event: -1 for the first
    // and -2, the code for no row, for the second.
    EXPECT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_EXISTS, {{"event_id", "3"}}), 0);
    EXPECT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_EXISTS, {{"event_id", "9"}}), -1);
    EXPECT_EQ(events(EPG_FAMILY_SCHEDULE, EPG_REQ_EXISTS_OR_NO_ROW, {{"event_id", "9"}}), -2);
    // The events carry no component descriptor. The result has to be empty as well, since the
    // caller may free it after any return value.
    EXPECT_EQ(events(EPG_FAMILY_PF, EPG_REQ_COMPONENT, {{"event_id", "1"}}), -2) << "no component rows";
    EXPECT_EQ(result_.count, 0u);
    EXPECT_EQ(events(EPG_FAMILY_PF, 0x100, {{"event_id", "1"}}), 0);
    EXPECT_EQ(events(EPG_FAMILY_PF, EPG_REQ_STATUS, {}), -1) << "no pairs";
}

// Separates a condition that is refused, with -1, from a kind that is not known, which returns 0
// and leaves the output alone.
TEST_F(Queries, RefusedConditionsAndRepeatedFrees) {
    EPG_QueryCondition_t refused{};
    refused.kind = EPG_QUERY_REFUSED;
    const EPG_InputEventInfo_t request{EPG_FAMILY_PF, EPG_REQ_STATUS, 0, 0, &refused};
    EXPECT_EQ(EPG_GetEventInfoEX(&request, &result_), -1);
    refused.kind = 3;
    // A mark that no query would produce here, to show that the output is not even cleared.
    result_.count = 7;
    EXPECT_EQ(EPG_GetEventInfoEX(&request, &result_), 0);
    EXPECT_EQ(result_.count, 7u) << "untouched";
    // Cleared by hand, because a count of 7 without any lists must not reach
    // EPG_FreeOutputEventInfo in TearDown.
    result_ = EPG_OutputEventInfo_t{};
    EXPECT_EQ(EPG_GetEventInfoEX(nullptr, &result_), -1);
    ASSERT_EQ(events(EPG_FAMILY_PF, EPG_REQ_SHORT_EVENT, {{"*", "*"}}), 0);
    EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0);
    // The first call sets count and lists back to zero, so the second finds nothing to free.
    EXPECT_EQ(EPG_FreeOutputEventInfo(&result_), 0);
    EXPECT_EQ(result_.count, 0u);
    EXPECT_EQ(result_.lists, nullptr);
    EXPECT_EQ(EPG_FreeOutputEventInfo(nullptr), -1);
}

TEST_F(Queries, ServicesByName) {
    // The name fills its field to the last byte and has no terminator. The record returned has to
    // add one, or the string comparison below would run on into other data.
    service_info_t s = serviceRecord(std::string(SERVICE_NAME_MAX, 'Z'), "Zeb");
    s.m_bSdtEitFlags = 0x02;
    ASSERT_EQ(EPG_SaveServiceInfo(&s, 1), 0);
    EPG_QueryCondition_t condition{};
    condition.kind = EPG_QUERY_PAIRS;
    // Lower case against a name of capital Z: the substring search ignores the case of these
    // letters.
    DB_ColumnValue_t pair{"service_name", "zzz"};
    condition.count = 1;
    condition.pairs = &pair;
    EPG_InputServiceInfo_t request{1, EPG_MATCH_SUBSTRING, &condition};
    EPG_OutputServiceInfo_t out{};
    ASSERT_EQ(EPG_GetServiceInfoEX(&request, &out), 0);
    ASSERT_EQ(out.count, 1u);
    ASSERT_EQ(out.lists[0].count, 1u);
    const auto &entry = static_cast<const EPG_ServiceEntry_t *>(out.lists[0].entries)[0];
    EXPECT_EQ(entry.service_id, kSid);
    EXPECT_EQ(entry.valueType, 1u);
    const auto &record = *static_cast<const EPG_ServiceRecord_t *>(entry.record);
    EXPECT_EQ(record.EIT_schedule_flag, 1);
    EXPECT_EQ(record.EIT_present_following_flag, 0);
    EXPECT_EQ(record.running_status, 4);
    EXPECT_EQ(record.serviceNameLength, SERVICE_NAME_MAX);
    EXPECT_EQ(std::string(record.serviceName), std::string(SERVICE_NAME_MAX, 'Z'));
    EXPECT_EQ(std::string(record.providerName), "Zeb");
    EXPECT_EQ(EPG_FreeOutputServiceInfo(&out), 0);
    // Flags of 4 are refused with -1, and the output, freed just before, stays empty.
    request.flags = 4;
    EXPECT_EQ(EPG_GetServiceInfoEX(&request, &out), -1);
    EXPECT_EQ(out.count, 0u);
}

// ---- the set-up at start ----

class StartUp : public zeb::test::EpgDbTest {
protected:
    // Does not start the EPG: each test first prepares the database file and then calls EPG_Init
    // itself.
    void SetUp() override {
        EpgDbTest::SetUp();
        setClock(10);
    }
    // Replaces the whole content of the file. The stream is a temporary and closes at the end of
    // the statement, so the bytes are written before EPG_Init opens the file.
    void writeFile(const std::string &bytes) const {
        std::ofstream(dbPath(), std::ios::binary) << bytes;
    }
    std::string count(const std::string &table) const { return rawValue("SELECT COUNT(*) FROM " + table); }
    // One present/following section stored after the start.
    void expectEitStored() const {
        // 14:00 on the day set by setClock, two hours after its noon and so within the window. One
        // stored row shows that the tasks run and that the tables accept what they write.
        const u64 t = EPG_TransDateTimeToTimeStamp(2024, 3, 10, 14, 0, 0);
        const EitEvent e{1, static_cast<i64>(t) - 3600, 600, 4, false, {desc::shortEvent("deu", "Da", "")}};
        for (const Bytes &s : zeb::tsgen::buildEitPresentFollowing({kSid, kTsid, kOnid, 1, true}, e, std::nullopt)) {
            EPG_SendCmd(0, EPG_EIT_PF_ACTUAL, s.data(), static_cast<u32>(s.size()));
        }
        ASSERT_TRUE(zeb::epg::waitUntilIdle(20000));
        EXPECT_EQ(count("eit_pf_table"), "1");
    }
};

TEST_F(StartUp, AGarbageFileIsReplaced) {
    // No SQLite header, so the file cannot be opened as a database at all.
    writeFile(std::string(4096, 'x'));
    ASSERT_EQ(EPG_Init(), 0);
    EXPECT_EQ(count("content_nibble_table"), "85");
    expectEitStored();
}

TEST_F(StartUp, ATruncatedDatabaseIsReplaced) {
    ASSERT_EQ(initSqliteDB(), 0);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        // If the database uses a write-ahead log, this brings its content into the main file. Only
        // then does reading that one file give the whole database to cut.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::ifstream in(dbPath(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the remaining half is longer than 4096 bytes. The SQLite header at the front
    // is then intact, and the damage shows only when the missing pages are looked for.
    ASSERT_GT(whole.size(), 8192u);
    writeFile(whole.substr(0, whole.size() / 2));
    ASSERT_EQ(EPG_Init(), 0);
    EXPECT_EQ(count("content_nibble_table"), "85");
    expectEitStored();
}

// A locked file is not a damaged one. The start has to return 0 without the set-up, the file must
// not be replaced, and the set-up has to follow once the lock is released.
TEST_F(StartUp, ALockedFileDelaysTheStartNoLongerThanTheBusyTimeOutAndIsSetUpOnceReleased) {
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &holder), SQLITE_OK);
    // The table and its row are committed before BEGIN, each statement on its own. They are there
    // to show later that this is still the same file; the open transaction only holds the lock.
    ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE mine(x); INSERT INTO mine VALUES (1); BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(EPG_Init(), 0);
    const auto waited = std::chrono::steady_clock::now() - before;
    // The busy time-out once, and the start's own work, which the sanitizers or a busy machine make
    // slow: a second wait for the lock would make it at least twice the time-out.
    EXPECT_LT(waited, std::chrono::milliseconds(2 * DB_BUSY_TIMEOUT_MS));
    sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The set-up is now done in the background, so the genres are waited for and not read once.
    EXPECT_TRUE(eventually([&] { return count("content_nibble_table") == "85"; }, 10000));
    EXPECT_EQ(rawValue("SELECT x FROM mine"), "1") << "the file was kept";
    expectEitStored();
}

// A file from another program or an older version holds a table of the schema with other columns:
// the tables the EPG writes must take its sections all the same.
struct ForeignTable {
    const char *name;
    const char *sql;
};
// Found by googletest through the type's namespace. Without it a failing case would be printed as
// raw bytes.
void PrintTo(const ForeignTable &table, std::ostream *os) { *os << table.name; }

class StartUpOverForeignTable : public StartUp, public ::testing::WithParamInterface<ForeignTable> {};

// Only the unsuitable table may be replaced. The extra table `mine` has nothing to do with the EPG
// and shows that the rest of the file has been left alone.
TEST_P(StartUpOverForeignTable, TheTableIsMadeAnewAndTheFileKept) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE mine(x); INSERT INTO mine VALUES (1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(EPG_Init(), 0);
    EXPECT_EQ(count("content_nibble_table"), "85");
    EXPECT_EQ(rawValue("SELECT x FROM mine"), "1") << "the file was kept";
    expectEitStored();
}

// The first table lacks free_CA_mode. The second has all the columns and one more, `owner`, which
// must not be null and has no default, so an insert that does not name it fails. The third lacks
// the genre's description. Looking only for the table's name would accept all three. The case
// names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Columns, StartUpOverForeignTable,
    ::testing::Values(
        ForeignTable{"EventTableAColumnShort",
                     "CREATE TABLE eit_pf_table(column_number TEXT, tansport_stream_id TEXT, original_network_id TEXT, "
                     "service_id TEXT, version_number TEXT, event_id TEXT, start_time TEXT, duration TEXT, "
                     "running_status TEXT)"},
        ForeignTable{"EventTableAMandatoryColumnMore",
                     "CREATE TABLE eit_pf_table(column_number TEXT, tansport_stream_id TEXT, original_network_id TEXT, "
                     "service_id TEXT, version_number TEXT, event_id TEXT, start_time TEXT, duration TEXT, "
                     "running_status TEXT, free_CA_mode TEXT, owner TEXT NOT NULL)"},
        ForeignTable{"GenreTableWithoutDescription",
                     "CREATE TABLE content_nibble_table(column_number TEXT, content_nibble_level_1 TEXT, "
                     "content_nibble_level_2 TEXT, user_nibble_1 TEXT, user_nibble_2 TEXT, ISO_639_language_code TEXT)"}),
    [](const ::testing::TestParamInfo<ForeignTable> &info) { return std::string(info.param.name); });

// A file-size limit stands for a full disk; in a child process, so only it is limited.
TEST_F(StartUp, AFullDiskStartsWithoutSpinningAndWritingResumesWithRoom) {
    ASSERT_EQ(initSqliteDB(), 0);
    // Forked before EPG_Init, since a child gets only the thread that called fork: the tasks have
    // to be started in the child itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports by its exit code, as a failed EXPECT in it would not reach the parent: 2
    // the tasks did not become idle, 6 they used too much processor time, 4 the genres did not
    // come back, 5 the section was not stored. It leaves through _exit, so that it does not go on
    // with the remaining tests.
    if (child == 0) {
        // By default this signal ends the process when the limit is hit. Ignored, the write fails
        // with an error instead, much as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Empties the genre table while writing still works, so that the start has something left
        // to do and the 85 rows seen later must come from the set-up finishing.
        DB_DeleteDefaultDBEx("content_nibble_table", nullptr);
        // No file may grow past 4096 bytes: every write of a page fails (the soft limit, so it can be
        // lifted again).
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        EPG_Init();
        // Sections cannot be written while the file cannot grow; the tasks must not spin.
        const u64 t = EPG_TransDateTimeToTimeStamp(2024, 3, 10, 14, 0, 0);
        const EitEvent e{1, static_cast<i64>(t) - 3600, 600, 4, false, {desc::shortEvent("deu", std::string(200, 'x'), "")}};
        const Bytes s = zeb::tsgen::buildEitPresentFollowing({kSid, kTsid, kOnid, 1, true}, e, std::nullopt)[0];
        // The same section twenty times, as a broadcast repeats it. Each attempt fails and has to
        // be given up.
        for (int i = 0; i < 20; ++i) EPG_SendCmd(0, EPG_EIT_PF_ACTUAL, s.data(), static_cast<u32>(s.size()));
        if (!zeb::epg::waitUntilIdle(20000)) _exit(2);
        // User and system time of all threads of the child, in milliseconds, so a spinning task is
        // seen whichever it is.
        auto cpuMs = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        };
        const long before = cpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Over 1500 ms of waiting, one spinning thread would use about 1500 ms of processor time.
        // A limit of 300 leaves room for occasional retries.
        if (cpuMs() - before > 300) _exit(6);
        // Room returns: the manage task finishes the set-up, the next repetition is written.
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
        sqlite3 *db = nullptr;
        bool genres = false;
        // Looks up to 100 times, 50 ms apart, with a new connection each time.
        for (int i = 0; i < 100 && !genres; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            DB_Open(DB_FILE_NAME, &db);
            genres = DB_GetCount(db, "content_nibble_table") == 85;
            sqlite3_close_v2(db);
        }
        if (!genres) _exit(4);
        // Same bytes and same version as the twenty before. It is written now because none of the
        // failed attempts was remembered as done.
        EPG_SendCmd(0, EPG_EIT_PF_ACTUAL, s.data(), static_cast<u32>(s.size()));
        zeb::epg::waitUntilIdle(20000);
        DB_Open(DB_FILE_NAME, &db);
        const int written = DB_GetCount(db, "eit_pf_table");
        sqlite3_close_v2(db);
        // Exactly one row: the failed copies have left nothing behind, not even once there was
        // room again.
        _exit(written == 1 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, so a crash is told apart from the exit codes checked
    // next.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
