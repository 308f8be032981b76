// The programme database with one week of schedule events of 30 services: rows inserted per second
// and selects of one service's day per second through the DB_ functions, each next to the same
// statements run directly on SQLite in the same run, on the same file.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"
#include "epg_db.h"

namespace {

// The sizes fix the counts checked later: 30 services with 7 days of 48 events make 10080 rows,
// 336 per service. Service ids run from 100 to 129.
constexpr int kServices = 30;
constexpr int kDays = 7;
// Tied to the 1800 second step in weekOfEvents: 48 times 1800 is 86400, the day length
// dayCondition uses. Changing one without the other breaks the row count check after the day
// selects.
constexpr int kEventsPerDay = 48;  // every half hour
constexpr long long kFirstDay = 2155507200;  // 2038-04-22 00:00, past the 32-bit range
// Select i asks for service i % 30 and day i % 7. As 30 and 7 share no factor, the first 210
// selects are distinct pairs, and 500 selects visit every pair at least twice.
constexpr int kDaySelects = 500;
constexpr int kRounds = 3;

// The order is a contract: entry i names the value in row[i], and kInsert lists its columns in the
// same order. The spelling must stay the same here, in the SQL and in the conditions.
const char *const kColumns[10] = {"column_number", "tansport_stream_id", "original_network_id", "service_id",
                                  "version_number", "event_id", "start_time", "duration",
                                  "running_status", "free_CA_mode"};
const char *const kInsert =
    "INSERT INTO eit_Schedule_table (column_number,tansport_stream_id,original_network_id,service_id,"
    "version_number,event_id,start_time,duration,running_status,free_CA_mode) VALUES (?,?,?,?,?,?,?,?,?,?)";

using Row = std::vector<std::string>;

// Builds the rows as text in kColumns order, so both insert paths bind ready strings and no number
// formatting is timed. Event ids restart at 0 for each service; event 49 starts at 2155507200 +
// 88200 = 2155595400, which is 00:30 on the second day.
std::vector<Row> weekOfEvents() {
    std::vector<Row> rows;
    for (int service = 0; service < kServices; ++service) {
        for (int event = 0; event < kDays * kEventsPerDay; ++event) {
            rows.push_back({"0", "1", "8468", std::to_string(100 + service), "3", std::to_string(event),
                            std::to_string(kFirstDay + event * 1800LL), "1800", "1", "0"});
        }
    }
    return rows;
}

// Ends the program with status 1 at the first failure, so code after a check may rely on its
// success and no rate is worked out from a failed statement.
void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "epg_db_bench: %s failed\n", what);
        std::exit(1);
    }
}

// The connection as the module makes it, for the direct runs.
sqlite3 *openDirect(const std::string &path) {
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's lock on the connection, so the handle must not be used by two
    // threads at once; here only the main thread uses it.
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "open");
    // The module's own connection is open on the same file, so a lock it holds is waited for
    // rather than returned as busy at once.
    sqlite3_busy_timeout(db, DB_BUSY_TIMEOUT_MS);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    // This setting belongs to the connection, not the file, so it has to be repeated on every
    // open. Without it the direct runs could also spend time on syncing to disk.
    sqlite3_exec(db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    return db;
}

// Prepares, runs and finalizes the statement for one row. With no BEGIN around it, the row commits
// on its own.
void insertDirect(sqlite3 *db, const Row &row) {
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr) == SQLITE_OK, "prepare");
    // SQLite numbers parameters from 1 while row counts from 0. SQLITE_STATIC makes no copy, which
    // holds because row outlives the step and the finalize.
    for (int i = 0; i < 10; ++i) sqlite3_bind_text(stmt, i + 1, row[i].c_str(), -1, SQLITE_STATIC);
    check(sqlite3_step(stmt) == SQLITE_DONE, "direct insert");
    sqlite3_finalize(stmt);
}

// The array only borrows pointers from kColumns and row, so both must stay alive until DB_Insert
// returns.
void insertModule(sqlite3 *db, const Row &row) {
    DB_ColumnValue_t values[10];
    for (int i = 0; i < 10; ++i) values[i] = {kColumns[i], row[i].c_str()};
    check(DB_Insert(db, "eit_Schedule_table", values, 10) == 0, "DB_Insert");
}

void emptySchedule(sqlite3 *db) { check(DB_DeleteEx(db, "eit_Schedule_table", nullptr) == 0, "delete"); }

// The day is a half-open range, so an event at midnight belongs to one day only. Day 1 runs from
// 2155593600 up to but not including 2155680000 and matches events 48 to 95.
std::string dayCondition(int service, int day) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "original_network_id = '8468' and tansport_stream_id = '1' and service_id = '%d' and "
                  "start_time >= %lld and start_time < %lld",
                  100 + service, kFirstDay + day * 86400LL, kFirstDay + (day + 1) * 86400LL);
    return text;
}

}  // namespace

int main() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/epg-db-bench-XXXXXX";
    check(::mkdtemp(folder) != nullptr, "mkdtemp");
    const std::string directory = std::string(folder) + "/";
    const std::string path = directory + DB_FILE_NAME;
    // DB_Open below gets only the file name, so the folder has to be set before the database is
    // created and opened. The trailing slash matters, as path is made by plain joining.
    DB_SetDatabaseFilePath(directory.c_str());
    check(initSqliteDB() == 0, "initSqliteDB");

    const std::vector<Row> rows = weekOfEvents();
    sqlite3 *module = nullptr;
    check(DB_Open(DB_FILE_NAME, &module) == 0, "DB_Open");
    sqlite3 *direct = openDirect(path);

    // Best of a few rounds each, alternating, so both see the same file state.
    double moduleInsert = 0, directInsert = 0;
    for (int round = 0; round < kRounds; ++round) {
        emptySchedule(module);
        // The result is rows divided by seconds, so the best round is the largest value: 10080
        // rows in 0.5 s give 20160 rows/s. Emptying the table stays outside the timed part.
        moduleInsert = std::max(moduleInsert, rows.size() / zeb::bench::seconds([&] {
            for (const Row &row : rows) insertModule(module, row);
        }));
        emptySchedule(module);
        directInsert = std::max(directInsert, rows.size() / zeb::bench::seconds([&] {
            for (const Row &row : rows) insertDirect(direct, row);
        }));
    }
    zeb::bench::report("epg_db_insert_week_30_services_module", moduleInsert, "rows/s");
    zeb::bench::report("epg_db_insert_week_30_services_sqlite", directInsert, "rows/s");

    // The default forms open the file for every row; one service's week of them.
    const std::vector<Row> oneService(rows.begin(), rows.begin() + kDays * kEventsPerDay);
    double moduleDefault = 0, directDefault = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The table is not emptied between these runs, so their rows come on top of the week left
        // by the last direct insert. The refill before the selects clears them.
        moduleDefault = std::max(moduleDefault, oneService.size() / zeb::bench::seconds([&] {
            for (const Row &row : oneService) {
                DB_ColumnValue_t values[10];
                for (int i = 0; i < 10; ++i) values[i] = {kColumns[i], row[i].c_str()};
                check(DB_InsertIntoDefaultDB("eit_Schedule_table", values, 10) == 0, "DB_InsertIntoDefaultDB");
            }
        }));
        directDefault = std::max(directDefault, oneService.size() / zeb::bench::seconds([&] {
            for (const Row &row : oneService) {
                sqlite3 *db = openDirect(path);
                insertDirect(db, row);
                sqlite3_close_v2(db);
            }
        }));
    }
    zeb::bench::report("epg_db_insert_open_per_row_module", moduleDefault, "rows/s");
    zeb::bench::report("epg_db_insert_open_per_row_sqlite", directDefault, "rows/s");

    // Back to exactly one week of 30 services for the selects.
    emptySchedule(module);
    for (const Row &row : rows) insertModule(module, row);

    // The condition texts are made before the clock starts, and both sides use the same ones.
    std::vector<std::string> conditions;
    for (int i = 0; i < kDaySelects; ++i) conditions.push_back(dayCondition(i % kServices, i % kDays));
    long moduleRows = 0, directRows = 0;
    double moduleSelect = 0, directSelect = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Reset in each round, so the check after the loop sees the rows of the last round alone
        // and not the sum of three.
        moduleRows = 0;
        moduleSelect = std::max(moduleSelect, kDaySelects / zeb::bench::seconds([&] {
            for (const std::string &condition : conditions) {
                char **result = nullptr;
                int n = 0, columns = 0;
                check(DB_SelectEx(module, "eit_Schedule_table", condition.c_str(), &result, &n, &columns) == 0,
                      "DB_SelectEx");
                moduleRows += n;
                DB_FreeTable(result);
            }
        }));
        directRows = 0;
        directSelect = std::max(directSelect, kDaySelects / zeb::bench::seconds([&] {
            for (const std::string &condition : conditions) {
                const std::string sql = "SELECT * FROM eit_Schedule_table WHERE " + condition;
                char **result = nullptr;
                int n = 0, columns = 0;
                // The row count from sqlite3_get_table leaves out the header row of column names,
                // so n counts events only.
                check(sqlite3_get_table(direct, sql.c_str(), &result, &n, &columns, nullptr) == SQLITE_OK,
                      "sqlite3_get_table");
                directRows += n;
                sqlite3_free_table(result);
            }
        }));
    }
    // Both sides must have found the same rows, 500 selects of 48 events or 24000, before their
    // speeds are reported.
    check(moduleRows == directRows && moduleRows == static_cast<long>(kDaySelects) * kEventsPerDay, "day rows");
    zeb::bench::report("epg_db_select_service_day_module", moduleSelect, "selects/s");
    zeb::bench::report("epg_db_select_service_day_sqlite", directSelect, "selects/s");

    // The guide's schedule query: one service by its three identifiers, values bound.
    double moduleService = 0, directService = 0;
    const char *const serviceSql =
        "SELECT * FROM eit_Schedule_table WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?";
    for (int round = 0; round < kRounds; ++round) {
        moduleService = std::max(moduleService, kServices * 10 / zeb::bench::seconds([&] {
            for (int i = 0; i < kServices * 10; ++i) {
                const std::string sid = std::to_string(100 + i % kServices);
                // The array keeps only the pointer from sid.c_str(), so sid needs a name and must
                // live until DB_Select has returned.
                const DB_ColumnValue_t where[3] = {
                    {"original_network_id", "8468"}, {"tansport_stream_id", "1"}, {"service_id", sid.c_str()}};
                char **result = nullptr;
                int n = 0, columns = 0;
                check(DB_Select(module, "eit_Schedule_table", where, 3, &result, &n, &columns) == 0 &&
                          n == kDays * kEventsPerDay,
                      "DB_Select");
                DB_FreeTable(result);
            }
        }));
        directService = std::max(directService, kServices * 10 / zeb::bench::seconds([&] {
            for (int i = 0; i < kServices * 10; ++i) {
                const std::string sid = std::to_string(100 + i % kServices);
                sqlite3_stmt *stmt = nullptr;
                check(sqlite3_prepare_v2(direct, serviceSql, -1, &stmt, nullptr) == SQLITE_OK, "prepare");
                sqlite3_bind_text(stmt, 1, "8468", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 2, "1", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 3, sid.c_str(), -1, SQLITE_STATIC);
                // The cells are copied into strings so that the direct side also builds a whole
                // result. The copy is needed anyway, as SQLite's text pointer is valid only until
                // the next step.
                std::vector<std::string> values;
                int n = 0;
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    for (int c = 0; c < 10; ++c) {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        // A NULL column gives a null pointer, from which a string may not be
                        // built, so it becomes an empty one.
                        values.emplace_back(text ? text : "");
                    }
                    ++n;
                }
                sqlite3_finalize(stmt);
                check(n == kDays * kEventsPerDay, "direct service select");
            }
        }));
    }
    zeb::bench::report("epg_db_select_service_week_module", moduleService, "selects/s");
    zeb::bench::report("epg_db_select_service_week_sqlite", directService, "selects/s");

    // Both connections close before the files are unlinked. SQLite normally removes the -wal and
    // -shm files with the last close, so the unlink results are ignored; rmdir then needs an empty
    // folder.
    sqlite3_close_v2(direct);
    DB_Close(module);
    for (const char *suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
    ::rmdir(folder);
    return 0;
}
