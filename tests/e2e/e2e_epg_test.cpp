// The programme guide end to end: after a scan of the demo set and a channel change, the EIT tasks
// have filled the programme database with every service's present/following and the schedule of
// the generator's programme plan within the seven-day window, the other multiplexes' services from
// EIT other.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dt_clock.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "epg_db.h"
#include "epg_time.h"
#include "mux_si.h"
#include "programme_plan.h"
#include "psisi.h"
#include "zapper.h"

namespace e2e {
namespace {

constexpr int kGuideWaitMs = 120000;

// Fixture that adds a plain SQL reader; the middleware is started in the test itself.
class Guide : public MiddlewareTest {
protected:
    // Returns each row as its columns joined by "|", with NULL as an empty text and in the order
    // SQLite delivers them. If opening or preparing fails, the list is empty, which callers see as
    // missing rows.
    std::vector<std::string> rows(const std::string &sql) const {
        std::vector<std::string> out;
        sqlite3 *db = nullptr;
        const std::string path = std::string(databaseDirectory_) + DB_FILE_NAME;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // Lets a read wait up to two seconds while the EIT tasks hold the database for
            // writing.
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    std::string row;
                    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        row += (c ? "|" : "") + std::string(text ? text : "");
                    }
                    out.push_back(row);
                }
            }
            // Harmless if preparing failed, because SQLite ignores a null statement. It must come
            // before the connection is closed.
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db);
        return out;
    }
};

// Begins with a space so that it can follow a table name directly; further conditions can be
// appended with AND.
std::string where(u16 sid) { return " WHERE service_id = '" + std::to_string(sid) + "'"; }

// First brings the middleware to a monitored service with a known clock offset, then works out
// from the generator's plan what each service should have and compares it with the tables.
TEST_F(Guide, AfterAScanAndAZapEveryServiceHasItsPlanWithinTheWeek) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());
    const service_info_t first = recordOf(demoServices().front().onid, demoServices().front().tsid,
                                          demoServices().front().sid);
    const auto *key = reinterpret_cast<const u8 *>(&first.m_stService);
    zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof first.m_stService));
    ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }, kZapWaitMs));

    const zeb::tsgen::NetworkSpec net = demoNetwork();
    i16 offsetMinutes = 0;
    i32 known = 0;
    // The expected events are keyed by local start time, so nothing can be computed before the
    // offset is known.
    ASSERT_TRUE(zeb::test::eventually([&] {
        dt_get_local_time_offset(&offsetMinutes, &known);
        return known == 1;
    }, kZapWaitMs));
    // Each start takes the offset of its side of the change the time table announces, if any.
    u64 change = UINT64_MAX;
    // Both sides start out with the current offset and the change at the largest value, so without
    // an announced change every start gets the same offset.
    i16 beforeMinutes = offsetMinutes, afterMinutes = offsetMinutes;
    dt_get_local_time_change(&change, &beforeMinutes, &afterMinutes);
    // Turns UTC into local seconds. With 60 minutes before the change and 120 after it, a start
    // one second before the change gets 3600 added, and a start exactly at the change gets 7200.
    const auto localOf = [&](i64 utc) {
        return static_cast<u64>(utc + (static_cast<u64>(utc) >= change ? afterMinutes : beforeMinutes) * 60);
    };
    const i64 utcNow = static_cast<i64>(dt_get_current_time());
    // The plan begins at midnight UTC while the window is in local time, so the plan can reach
    // past the window's edges and is filtered below.
    const zeb::tsgen::UtcSeconds planStart = zeb::tsgen::utcMidnight(utcNow);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);

    for (const zeb::tsgen::ServiceSpec &s : net.services) {
        SCOPED_TRACE(s.name);
        // The SDT's row: the name as broadcast, or (three-byte tables) as UTF-8.
        const zeb::tsgen::Bytes name = zeb::tsgen::encodeDvbText(s.name, s.nameCoding);
        // The prefix byte 0x15 is the DVB marker for UTF-8 text. Names in the other tables are
        // expected byte for byte as encoded.
        const std::string storedName = s.nameCoding.table == zeb::tsgen::CharTable::Iso8859
                                           ? "\x15" + s.name
                                           : std::string(name.begin(), name.end());
        EXPECT_EQ(rows("SELECT service_name FROM sdt_main_table" + where(s.serviceId)),
                  std::vector<std::string>{storedName});
        // The plan within the window, as local start times.
        std::map<u64, const zeb::tsgen::PlannedEvent *> expected;
        // Must stay alive for the whole loop body, because expected holds pointers to its events.
        const auto plan = zeb::tsgen::planEvents(s, planStart, planStart + zeb::tsgen::kScheduleDays * 86400);
        for (const auto &e : plan) {
            const u64 local = localOf(e.start);
            // Keeps events that touch the window: one from 23:30 to 00:30 counts because it ends
            // after midnight, one that ends exactly at midnight does not, and one that starts
            // exactly at the horizon does.
            if (local + e.durationSeconds > midnight && local <= horizon) expected[local] = &e;
        }
        // An empty plan would let the count checks below pass without any data.
        ASSERT_FALSE(expected.empty());
        const std::string count = "SELECT COUNT(*) FROM eit_Schedule_table" + where(s.serviceId);
        EXPECT_TRUE(zeb::test::eventually([&] { return rows(count) == std::vector<std::string>{std::to_string(expected.size())}; },
                                          kGuideWaitMs))
            << rows(count).at(0) << " schedule rows, " << expected.size() << " planned";
        // The cast makes SQLite compare start times as numbers whatever type they are stored in.
        EXPECT_TRUE(rows("SELECT start_time FROM eit_Schedule_table" + where(s.serviceId) + " AND CAST(start_time AS INTEGER) > " +
                         std::to_string(horizon))
                        .empty())
            << "nothing of the eighth day";
        EXPECT_GE(std::stoi(rows("SELECT COUNT(*) FROM eit_pf_table" + where(s.serviceId)).at(0)), 2) << "present/following";

        // Titles in every language of the service, stored as broadcast or (three-byte tables) as UTF-8.
        const std::vector<std::string> titles =
            rows("SELECT start_time, ISO_639_language_code, event_name FROM eit_Schedule_short_event_table" +
                 where(s.serviceId));
        // There is one title row per event and language: 200 events in two languages make 400
        // rows.
        EXPECT_EQ(titles.size(), expected.size() * s.epgLanguages.size());
        for (const std::string &row : titles) {
            // A row looks like "start|deu|title": the code takes the three bytes after the first
            // bar, and the title starts five past it. A bar within the title therefore does no
            // harm.
            const size_t bar = row.find('|');
            const u64 start = std::stoull(row.substr(0, bar));
            const std::string language = row.substr(bar + 1, 3);
            const std::string stored = row.substr(bar + 5);
            const auto found = expected.find(start);
            // Has to stop the test here, since the iterator is dereferenced just below.
            ASSERT_NE(found, expected.end()) << start;
            const std::string title = zeb::tsgen::eventTitle(*found->second, language);
            const zeb::tsgen::Bytes broadcast = zeb::tsgen::encodeDvbText(title, s.epgCoding);
            const std::string want = s.epgCoding.table == zeb::tsgen::CharTable::Default
                                         ? std::string(broadcast.begin(), broadcast.end())
                                         : "\x15" + title;
            EXPECT_EQ(stored, want) << language;
        }
    }
}

}  // namespace
}  // namespace e2e
