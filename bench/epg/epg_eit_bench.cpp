// The EIT collection filling an empty programme database: seven days of schedule sections (short,
// extended and content descriptors) and the present/following sections of 50 services handed to
// EPG_SendCmd without a drop, against the same rows inserted straight on SQLite in one transaction
// with prepared inserts, on the same schema and indexes, in the same run.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "si/descriptors.h"
#include "si/tables.h"

namespace {

using zeb::tsgen::Bytes;
using zeb::tsgen::EitEvent;
namespace desc = zeb::tsgen::desc;

constexpr int kServices = 50;
constexpr int kDays = 7;
constexpr int kOffsetMinutes = 60;
const u32 kDurations[] = {1800, 3600, 5400, 2700};  // a rhythm of programmes, 55 min on average

struct Section {
    u32 kind;
    Bytes bytes;
};

std::string directory(const char *name) {
    char pattern[] = "/tmp/epg-eit-bench-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) return {};
    return std::string(made) + "/" + name + "/";
}

std::vector<Section> sectionsOfAWeek(u64 localMidnight) {
    std::vector<Section> out;
    const zeb::tsgen::UtcSeconds midnight = static_cast<zeb::tsgen::UtcSeconds>(localMidnight) - kOffsetMinutes * 60;
    for (int s = 0; s < kServices; ++s) {
        const u16 sid = static_cast<u16>(0x100 + s);
        std::vector<EitEvent> events;
        zeb::tsgen::UtcSeconds t = midnight;
        for (u16 id = 1; t < midnight + kDays * 86400; ++id) {
            const u32 duration = kDurations[id % 4];
            const std::string title = "Sendung " + std::to_string(id) + " auf Kanal " + std::to_string(s);
            EitEvent e{id, t, duration, 0, false,
                       {desc::shortEvent("deu", title, "Eine kurze Beschreibung der Sendung."),
                        desc::content({{static_cast<u8>(0x10 + id % 0x70), 0}})}};
            for (Bytes &d : desc::extendedEvent(
                     "deu", "Ausführlich: " + title + std::string(180, '.') + " Mit Darstellern und Musik.")) {
                e.descriptors.push_back(std::move(d));
            }
            events.push_back(std::move(e));
            t += duration;
        }
        const zeb::tsgen::EitService id{sid, 1, 0x2174, 1, true};
        for (const auto &table : zeb::tsgen::buildEitSchedule(id, midnight, events)) {
            for (const Bytes &section : table) out.push_back({EPG_EIT_SCHEDULE_ACTUAL, section});
        }
        for (const Bytes &section : zeb::tsgen::buildEitPresentFollowing(id, events[0], events[1])) {
            out.push_back({EPG_EIT_PF_ACTUAL, section});
        }
    }
    return out;
}

// The rows the collection writes, inserted straight: one transaction, prepared statements.
size_t insertStraight(const std::vector<Section> &sections) {
    std::vector<zeb::epg::EitSection> decoded;
    for (const Section &s : sections) {
        zeb::epg::EitSection section;
        if (zeb::epg::decodeEitSection(s.bytes.data(), s.bytes.size(), kOffsetMinutes * 60, section)) {
            decoded.push_back(std::move(section));
        }
    }
    sqlite3 *db = nullptr;
    if (DB_Open(DB_FILE_NAME, &db) != 0) return 0;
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
    sqlite3_close_v2(db);
    zeb::bench::report("eit_sqlite_events_per_s", static_cast<double>(events) / seconds, "events/s");
    return static_cast<size_t>(static_cast<double>(events) / seconds);
}

}  // namespace

int main() {
    const KS_WallTime_t noon{2024, 3, 10, 0, 12, 0, 0};
    dt_set_local_time(&noon);
    dt_set_local_time_offset(kOffsetMinutes, 1);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    const std::vector<Section> sections = sectionsOfAWeek(midnight);

    // The same schema and indexes in a folder of its own for the straight inserts.
    static const std::string straight = directory("straight");
    static const std::string collected = directory("collected");
    mkdir(straight.c_str(), 0700);
    mkdir(collected.c_str(), 0700);
    DB_SetDatabaseFilePath(straight.c_str());
    if (initSqliteDB() != 0) return 1;
    const double straightRate = static_cast<double>(insertStraight(sections));

    DB_SetDatabaseFilePath(collected.c_str());
    EPG_Init();
    size_t retries = 0;
    const double seconds = zeb::bench::seconds([&] {
        for (const Section &s : sections) {
            // A full queue would drop the section: wait for room instead.
            while (EPG_SendCmd(0, s.kind, s.bytes.data(), static_cast<u32>(s.bytes.size())) != 1) {
                ++retries;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        zeb::epg::waitUntilIdle(600000);
    });
    sqlite3 *db = nullptr;
    DB_Open(DB_FILE_NAME, &db);
    const int events = DB_GetCount(db, "eit_Schedule_table") + DB_GetCount(db, "eit_pf_table");
    sqlite3_close_v2(db);
    const double rate = events / seconds;
    zeb::bench::report("eit_events_per_s", rate, "events/s");
    zeb::bench::report("eit_slowdown", straightRate / rate, "x");
    std::fprintf(stderr, "%d events in %zu sections, %zu waits for queue room\n", events, sections.size(), retries);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(straight).parent_path().parent_path(), ignored);
    std::filesystem::remove_all(std::filesystem::path(collected).parent_path().parent_path(), ignored);
    return 0;
}
