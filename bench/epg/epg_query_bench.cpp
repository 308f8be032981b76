// The guide's queries on a week of 50 services filled through the EIT collection: each figure of
// EPG_GetEventInfoEX next to the same SELECT run straight on SQLite in the same run, the two in
// turns.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_report.h"
#include "dt_clock.h"
#include "eit_week.h"
#include "epg.h"
#include "epg_db.h"
#include "epg_time.h"

namespace {

using Clock = std::chrono::steady_clock;
// 200 rounds over 50 services ask for each service four times.
constexpr int kRounds = 200;
// The decimal text of 0x2174, the network id that sectionsOfAWeek gives its services. It must
// follow a change there, or the queries find no rows.
const char *const kOnid = "8564";
const char *const kTsid = "1";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy, as sorting would disturb the caller's order. The index is rounded down: 200
// times give 0.95 * 199 = 189.05, so entry 189. The list must not be empty, since size() - 1 would
// wrap around.
double p95(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[static_cast<size_t>(0.95 * static_cast<double>(times.size() - 1))];
}

double timedMs(const std::function<void(int)> &fn, int i) {
    const auto start = Clock::now();
    fn(i);
    return ms(Clock::now() - start);
}

// Times of ours(i) and of the anchor's(i) for i in 0..rounds-1, in milliseconds, run in turns so
// that both see the same load of the machine.
std::pair<std::vector<double>, std::vector<double>> timedInTurns(int rounds, const std::function<void(int)> &ours,
                                                                 const std::function<void(int)> &anchor) {
    std::pair<std::vector<double>, std::vector<double>> out;
    for (int i = 0; i < rounds; ++i) {
        out.first.push_back(timedMs(ours, i));
        out.second.push_back(timedMs(anchor, i));
    }
    return out;
}

// Ids run from 256 to 305 and then repeat, so i = 50 gives 256 again. This matches the 0x100 + s
// of the fed sections.
std::string serviceId(int i) { return std::to_string(0x100 + i % zeb::bench::kServices); }

// The EPG's query, results freed again; the row count.
size_t query(u32 family, u32 match, std::vector<DB_ColumnValue_t> pairs) {
    // The condition points into pairs, which this function owns by value, but the strings inside
    // belong to the caller and must outlive the call.
    EPG_QueryCondition_t condition{};
    condition.kind = EPG_QUERY_PAIRS;
    condition.count = static_cast<u32>(pairs.size());
    condition.pairs = pairs.data();
    const EPG_InputEventInfo_t request{family, EPG_REQ_SHORT_EVENT, match, 0, &condition};
    EPG_OutputEventInfo_t result{};
    size_t rows = 0;
    // A failed query, or an answer with other than one list, counts as 0 rows, which nowNext then
    // records as a mismatch.
    if (EPG_GetEventInfoEX(&request, &result) == 0 && result.count == 1) rows = result.lists[0].count;
    EPG_FreeOutputEventInfo(&result);
    return rows;
}

// The same SELECT straight on SQLite, on one connection kept open as the EPG keeps one per thread.
size_t straight(const std::string &sql, const std::vector<std::string> &values) {
    // Opened on the first call, which must come after main has set the database folder. That first
    // call is in the warming pass, so opening is not timed.
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        DB_Open(DB_FILE_NAME, &opened);
        return opened;
    }();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_STATIC);
    }
    size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Stepping alone does not hand out the values; asking for the text of each column puts
        // that work into the measured time.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The leading space lets it follow a table name directly. Values are bound in this order: network,
// transport stream, service.
const std::string kServiceWhere = " WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?";

}  // namespace

int main() {
    const KS_WallTime_t noon{2024, 3, 10, 0, 12, 0, 0};
    // The clock and offset come first because the window's midnight is taken from them, and the
    // sections are laid out from that midnight.
    dt_set_local_time(&noon);
    dt_set_local_time_offset(zeb::bench::kOffsetMinutes, 1);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    static const std::string folder = zeb::bench::tempDirectory("query");
    DB_SetDatabaseFilePath(folder.c_str());
    EPG_Init();
    // feed returns only after waiting for the EIT tasks, so the queries below start on a filled
    // database.
    zeb::bench::feed(zeb::bench::sectionsOfAWeek(midnight));

    size_t mismatches = 0;
    // One pass of each first: the file's pages, the log index and both connections warm alike.
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        const std::string sid = serviceId(s);
        straight("SELECT * FROM eit_Schedule_short_event_table" + kServiceWhere, {kOnid, kTsid, sid});
        query(EPG_FAMILY_SCHEDULE, 0, {{"original_network_id", kOnid}, {"tansport_stream_id", kTsid}, {"service_id", sid.c_str()}});
    }
    const auto [guide, guideStraight] = timedInTurns(
        kRounds,
        [&](int i) {
            const std::string sid = serviceId(i);
            query(EPG_FAMILY_SCHEDULE, 0,
                  {{"original_network_id", kOnid}, {"tansport_stream_id", kTsid}, {"service_id", sid.c_str()}});
        },
        [&](int i) { straight("SELECT * FROM eit_Schedule_short_event_table" + kServiceWhere, {kOnid, kTsid, serviceId(i)}); });
    zeb::bench::report("guide_service_query_p95_ms", p95(guide), "ms");
    zeb::bench::report("guide_service_query_sqlite_p95_ms", p95(guideStraight), "ms");

    // One sample covers all 50 services. Two sections, present and following, were fed per
    // service, so any answer without exactly 2 rows is counted, whichever side gave it.
    auto nowNext = [&](bool direct) {
        const auto start = Clock::now();
        for (int s = 0; s < zeb::bench::kServices; ++s) {
            const std::string sid = serviceId(s);
            const size_t rows =
                direct ? straight("SELECT * FROM eit_pf_short_event_table" + kServiceWhere, {kOnid, kTsid, sid})
                       : query(EPG_FAMILY_PF, 0, {{"original_network_id", kOnid}, {"tansport_stream_id", kTsid},
                                                  {"service_id", sid.c_str()}});
            if (rows != 2) ++mismatches;
        }
        return ms(Clock::now() - start);
    };
    std::vector<double> all, allStraight;
    for (int i = 0; i < 20; ++i) {
        all.push_back(nowNext(false));
        allStraight.push_back(nowNext(true));
    }
    zeb::bench::report("now_next_all_services_ms", p95(all), "ms");
    zeb::bench::report("now_next_all_services_sqlite_ms", p95(allStraight), "ms");

    // The words run from "Sendung 1" to "Sendung 148" in steps of 3. Being substrings, they differ
    // in yield: the first also matches 10 to 19 and 100 to 179, 91 titles per service, the last
    // just one.
    const auto [search, searchStraight] = timedInTurns(
        50,
        [&](int i) {
            const std::string word = "Sendung " + std::to_string(1 + i * 3);
            query(EPG_FAMILY_SCHEDULE, EPG_MATCH_SUBSTRING, {{"event_name", word.c_str()}});
        },
        [&](int i) {
            const std::string word = "Sendung " + std::to_string(1 + i * 3);
            // The pattern starts with a wildcard, so SQLite cannot narrow the search by an index
            // on the title and has to look at the rows.
            straight("SELECT * FROM eit_Schedule_short_event_table WHERE event_name LIKE '%' || ? || '%'", {word});
        });
    zeb::bench::report("title_search_p95_ms", p95(search), "ms");
    zeb::bench::report("title_search_sqlite_p95_ms", p95(searchStraight), "ms");
    if (mismatches) std::fprintf(stderr, "%zu now/next answers without two events\n", mismatches);
    zeb::bench::removeTempDirectory(folder);
    return 0;
}
