// The EIT collection filling an empty programme database: seven days of schedule sections (short,
// extended and content descriptors) and the present/following sections of 50 services handed to
// EPG_SendCmd without a drop, against the same rows inserted straight on SQLite in one transaction
// with prepared inserts, on the same schema and indexes, in the same run. Each side keeps one
// connection and is emptied between rounds (the EPG by its wipe); the best of three rounds counts.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_db.h"
#include "epg_eit_section.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "eit_week.h"

namespace {

using zeb::bench::Section;
using zeb::bench::kOffsetMinutes;

// The rows the collection writes, inserted straight into the file at path: one transaction,
// prepared statements; events per second. The rows are deleted again afterwards.
double insertStraight(const std::vector<Section> &sections, const std::string &path) {
    std::vector<zeb::epg::EitSection> decoded;
    for (const Section &s : sections) {
        zeb::epg::EitSection section;
        if (zeb::epg::decodeEitSection(s.bytes.data(), s.bytes.size(), {kOffsetMinutes * 60}, section)) {
            decoded.push_back(std::move(section));
        }
    }
    // One connection for every round, as an EIT task keeps its own.
    static sqlite3 *db = [&] {
        sqlite3 *opened = nullptr;
        sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(opened, "PRAGMA journal_mode=WAL; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        return opened;
    }();
    if (!db) return 0;
    size_t events = 0;
    const double seconds = zeb::bench::seconds([&] {
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmts[8] = {};
        const char *tables[2][4] = {
            {"eit_pf_table", "eit_pf_short_event_table", "eit_pf_extented_event_table", "eit_pf_content_table"},
            {"eit_Schedule_table", "eit_Schedule_short_event_table", "eit_Schedule_extented_event_table",
             "eit_Schedule_content_table"}};
        const int params[4] = {10, 10, 11, 11};
        for (int f = 0; f < 2; ++f) {
            for (int t = 0; t < 4; ++t) {
                std::string sql = std::string("insert into ") + tables[f][t] + " values(?";
                for (int p = 1; p < params[t]; ++p) sql += ",?";
                sql += ")";
                sqlite3_prepare_v2(db, sql.c_str(), -1, &stmts[f * 4 + t], nullptr);
            }
        }
        auto run = [](sqlite3_stmt *stmt, std::initializer_list<std::string> values) {
            int i = 1;
            for (const std::string &v : values) sqlite3_bind_text(stmt, i++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        };
        for (const zeb::epg::EitSection &s : decoded) {
            sqlite3_stmt **family = stmts + (s.kind >= 3 ? 4 : 0);
            const std::string tsid = std::to_string(s.transportStreamId), onid = std::to_string(s.originalNetworkId),
                              sid = std::to_string(s.serviceId);
            for (const zeb::epg::EitEvent &e : s.events) {
                const std::string id = std::to_string(e.eventId), start = std::to_string(e.start),
                                  duration = std::to_string(e.duration);
                run(family[0], {"0", tsid, onid, sid, std::to_string(s.version), id, start, duration,
                                std::to_string(e.runningStatus), std::to_string(e.freeCaMode)});
                for (const auto &x : e.shortEvents) {
                    run(family[1], {"0", tsid, onid, sid, id, start, duration, std::string(x.language, 3), x.name, x.text});
                }
                for (const auto &x : e.extendedEvents) {
                    run(family[2], {"0", tsid, onid, sid, id, start, duration, std::string(x.language, 3), " ", " ", x.text});
                }
                for (const auto &c : e.contents) {
                    run(family[3], {"0", tsid, onid, sid, id, start, duration, std::to_string(c.nibbles >> 4),
                                    std::to_string(c.nibbles & 15), std::to_string(c.user >> 4), std::to_string(c.user & 15)});
                }
                ++events;
            }
        }
        for (sqlite3_stmt *stmt : stmts) sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    });
    for (const char *table : {"eit_pf_table", "eit_pf_short_event_table", "eit_pf_extented_event_table",
                              "eit_pf_content_table", "eit_Schedule_table", "eit_Schedule_short_event_table",
                              "eit_Schedule_extented_event_table", "eit_Schedule_content_table"}) {
        sqlite3_exec(db, (std::string("DELETE FROM ") + table).c_str(), nullptr, nullptr, nullptr);
    }
    return static_cast<double>(events) / seconds;
}

int countOf(const char *table) {
    sqlite3 *db = nullptr;
    DB_Open(DB_FILE_NAME, &db);
    const int n = DB_GetCount(db, table);
    sqlite3_close_v2(db);
    return n;
}

}  // namespace

int main() {
    const KS_WallTime_t noon{2024, 3, 10, 0, 12, 0, 0};
    dt_set_local_time(&noon);
    dt_set_local_time_offset(kOffsetMinutes, 1);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    const std::vector<Section> sections = zeb::bench::sectionsOfAWeek(midnight);

    // The same schema and indexes in a folder of its own for the straight inserts.
    static const std::string straight = zeb::bench::tempDirectory("straight");
    static const std::string collected = zeb::bench::tempDirectory("collected");
    DB_SetDatabaseFilePath(straight.c_str());
    if (initSqliteDB() != 0) return 1;
    DB_SetDatabaseFilePath(collected.c_str());
    EPG_Init();

    // The best of three rounds of each, alternating, on a loaded machine; the EPG's tables are
    // emptied by its own wipe between rounds.
    double straightRate = 0;
    double rate = 0;
    for (int round = 0; round < 3; ++round) {
        straightRate = std::max(straightRate, insertStraight(sections, straight + DB_FILE_NAME));
        size_t retries = 0;
        const double seconds = zeb::bench::seconds([&] { retries = zeb::bench::feed(sections); });
        const int events = countOf("eit_Schedule_table") + countOf("eit_pf_table");
        rate = std::max(rate, events / seconds);
        std::fprintf(stderr, "%d events in %zu sections, %zu waits for queue room\n", events, sections.size(), retries);
        EPG_SendDBManageCmd(EPG_MANAGE_WIPE, nullptr, 0);
        while (countOf("eit_Schedule_table") != 0 || countOf("content_nibble_table") != DB_CONTENT_NIBBLE_ROWS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    zeb::bench::report("eit_sqlite_events_per_s", straightRate, "events/s");
    zeb::bench::report("eit_events_per_s", rate, "events/s");
    zeb::bench::report("eit_slowdown", straightRate / rate, "x");
    zeb::bench::removeTempDirectory(straight);
    zeb::bench::removeTempDirectory(collected);
    return 0;
}
