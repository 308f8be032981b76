/*
 * Wraps SQLite for the programme database: opening and checking the file, creating the tables, and
 * inserting, deleting, updating and selecting rows. The pair forms check table and column names
 * against the schema and bind the values; the Ex forms of these row functions put the caller's SQL
 * text into the statement as it is. Both build their SQL inside withTable and run it through
 * execute or query. The DefaultDB forms do the same on a connection opened and closed for the one
 * call. DB_SetDatabaseFilePath must come before the first open, and a select's result goes back
 * through DB_FreeTable.
 */
#include "epg_db.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "epg_db_schema.h"
#include "ks_trace.h"

namespace {

using zeb::epgdb::TableSchema;

constexpr u32 kTraceModule = KS_TRACE_MOD_EPG;
// Longest texts, terminating zero included.
constexpr size_t kStatementBuffer = 8192;
// Smaller than the create limit, so that a column list that passes still fits once the words
// around it and the table name are added.
constexpr size_t kColumnListBuffer = 4096;
constexpr size_t kCreateBuffer = 6144;
constexpr size_t kPathBuffer = 256;
// With NOMUTEX SQLite does not lock the connection itself, so one handle must not be used by two
// threads at the same time.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8006, "read-write, create, no mutex");

// Set once before the middleware starts, read by every thread that opens the database.
std::atomic<const char *> g_directory{nullptr};

using Values = std::vector<const char *>;

// Statement building allocates; running out of memory becomes SQLITE_NOMEM at the module border.
template <typename Fn>
int noThrow(Fn &&fn) {
    try {
        return fn();
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTraceModule, "DB - out of memory\r\n");
        return SQLITE_NOMEM;
    }
}

// Finalizes its statement on every way out of a function. An empty one may be destroyed too, since
// sqlite3_finalize ignores a null pointer.
class Statement {
public:
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt *get() const { return stmt_; }
    // Meant for an empty object only: a statement already held would be overwritten without being
    // finalized.
    sqlite3_stmt **out() { return &stmt_; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// True when the text holds no further statement (only blanks, semicolons or comments).
bool nothingMore(sqlite3 *db, const char *tail) {
    while (tail && *tail) {
        Statement next;
        const char *after = nullptr;
        // Blanks and comments compile to no statement at all, so the walk goes on behind them. A
        // further statement, or text that does not compile, means there is more.
        if (sqlite3_prepare_v2(db, tail, -1, next.out(), &after) != SQLITE_OK || next.get()) return false;
        // Ends the loop when the compiler consumed nothing, which would otherwise repeat for ever.
        if (after == tail) break;
        tail = after;
    }
    return true;
}

// Compiles exactly one statement of at most limit - 1 characters.
int prepareOne(sqlite3 *db, const std::string &sql, size_t limit, Statement &stmt) {
    // The limit counts the terminating zero: with 8192, a text of 8191 characters passes and one
    // of 8192 is refused.
    if (sql.size() >= limit) {
        diag_printf_error(kTraceModule, "DB - statement of %zu characters refused\r\n", sql.size());
        return SQLITE_TOOBIG;
    }
    const char *tail = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy of the text.
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), stmt.out(), &tail);
    if (rc != SQLITE_OK) return rc;
    // A text of blanks or comments compiles without error but yields no statement, so it is
    // refused here as well.
    if (!stmt.get() || !nothingMore(db, tail)) {
        diag_printf_error(kTraceModule, "DB - not one statement, refused\r\n");
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// Parameters count from 1, so values[0] goes to the first question mark. Nothing is copied: the
// strings must stay unchanged until the statement is done, which holds because the callers run it
// before they return.
int bindAll(sqlite3_stmt *stmt, const Values &values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int rc = sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i], -1, SQLITE_STATIC);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Runs a statement that returns no rows; 0 or the SQLite code.
int execute(sqlite3 *db, const std::string &sql, const Values &values) {
    if (!db) return -1;
    Statement stmt;
    int rc = prepareOne(db, sql, kStatementBuffer, stmt);
    if (rc == SQLITE_OK) rc = bindAll(stmt.get(), values);
    if (rc != SQLITE_OK) return rc;
    // Rows, should there be any, are thrown away; stepping goes on until the statement is finished
    // or fails.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? 0 : rc;
}

// Runs a select and hands back its rows in the sqlite3_get_table layout, in one allocation that
// DB_FreeTable releases: the column names (only when there are rows), then the values.
int query(sqlite3 *db, const std::string &sql, const Values &values, char ***result, int *rows, int *columns) {
    // The outputs are cleared right after this test, so a later failure leaves the caller a null
    // result that can still be given to DB_FreeTable.
    if (!db || !result || !rows || !columns) return -1;
    *result = nullptr;
    *rows = 0;
    *columns = 0;
    Statement stmt;
    int rc = prepareOne(db, sql, kStatementBuffer, stmt);
    if (rc == SQLITE_OK) rc = bindAll(stmt.get(), values);
    if (rc != SQLITE_OK) return rc;

    const int columnCount = sqlite3_column_count(stmt.get());
    std::string text;
    std::vector<long> cells;  // offsets into text, -1 for SQL NULL
    // Collects offsets and not pointers, because text may move as it grows. SQL NULL becomes -1
    // and so stays different from an empty text, which gets an offset to its own terminating zero.
    auto add = [&](const unsigned char *value, int bytes) {
        if (!value) {
            cells.push_back(-1);
            return;
        }
        cells.push_back(static_cast<long>(text.size()));
        text.append(reinterpret_cast<const char *>(value), static_cast<size_t>(bytes));
        text.push_back('\0');
    };
    int rowCount = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (rowCount == INT_MAX) return SQLITE_TOOBIG;
        // The names go in with the first row, so a select without rows leaves cells empty and
        // reports 0 columns.
        if (rowCount == 0) {
            for (int c = 0; c < columnCount; ++c) {
                const char *name = sqlite3_column_name(stmt.get(), c);
                add(reinterpret_cast<const unsigned char *>(name), name ? static_cast<int>(std::strlen(name)) : 0);
            }
        }
        for (int c = 0; c < columnCount; ++c) {
            // The text is fetched before the byte count, since the fetch may convert the value and
            // the count must be that of the converted text.
            const unsigned char *value = sqlite3_column_text(stmt.get(), c);
            add(value, sqlite3_column_bytes(stmt.get(), c));
        }
        ++rowCount;
    }
    // An error part of the way through discards the rows read so far; the caller gets all rows or
    // none.
    if (rc != SQLITE_DONE) return rc;

    // The pointers come first and the texts behind them. Three rows of two columns make (3 + 1) *
    // 2 = 8 pointers, 64 bytes where a pointer has 8.
    const size_t pointerBytes = cells.size() * sizeof(char *);
    // The extra byte keeps the request above zero when there are no rows: sqlite3_malloc64(0)
    // returns null, which would be taken for lack of memory. An empty result is thus a real block
    // and has to be freed too.
    auto *block = static_cast<char **>(sqlite3_malloc64(pointerBytes + text.size() + 1));
    if (!block) return SQLITE_NOMEM;
    char *texts = reinterpret_cast<char *>(block) + pointerBytes;
    std::memcpy(texts, text.data(), text.size());
    // Offsets become addresses only now that the texts have their final place.
    for (size_t i = 0; i < cells.size(); ++i) block[i] = cells[i] < 0 ? nullptr : texts + cells[i];
    *result = block;
    *rows = rowCount;
    *columns = rowCount ? columnCount : 0;
    return 0;
}

// Callers put the name from the schema entry into their SQL and not the string they were given, so
// only names from the schema reach a statement this way.
const TableSchema *knownTable(const char *table) {
    const TableSchema *schema = zeb::epgdb::findTable(table);
    if (!schema && table) diag_printf_error(kTraceModule, "DB - unknown table refused\r\n");
    return schema;
}

// For failures that come before query() runs, such as an unknown table or a database that does not
// open. The caller then finds an empty result and not whatever its variables held.
void clearResult(char ***result, int *rows, int *columns) {
    if (result) *result = nullptr;
    if (rows) *rows = 0;
    if (columns) *columns = 0;
}

bool isStar(const char *text) { return text && std::strcmp(text, "*") == 0; }

enum class Match { Equal, Like };

// Appends " WHERE ..." over the pairs (joined by AND) and their values. With starMeansAll a first
// pair whose column or value is "*" selects every row: nothing is appended.
int appendCondition(std::string &sql, Values &values, const TableSchema &table, const DB_ColumnValue_t *pairs,
                    int count, Match match, bool starMeansAll) {
    // No pairs is an error and not "every row", so a forgotten condition cannot widen a delete or
    // an update to the whole table.
    if (!pairs || count <= 0) return -1;
    // Only the first pair is looked at. A "*" as a later column is refused as unknown, and as a
    // later value it is compared like other text.
    if (starMeansAll && (isStar(pairs[0].column) || isStar(pairs[0].value))) return 0;
    for (int i = 0; i < count; ++i) {
        if (!pairs[i].column || !pairs[i].value) return -1;
        if (!zeb::epgdb::hasColumn(table, pairs[i].column)) {
            diag_printf_error(kTraceModule, "DB - unknown column refused\r\n");
            return SQLITE_ERROR;
        }
        // Two pairs on service_id and start_time become " WHERE service_id = ? AND start_time =
        // ?", with the values pushed in the same order as the question marks.
        sql += i ? " AND " : " WHERE ";
        sql += pairs[i].column;
        // A LIKE keeps '%' and '_' in the value as wildcards of the search.
        sql += match == Match::Equal ? " = ?" : " LIKE '%' || ? || '%'";
        values.push_back(pairs[i].value);
    }
    return 0;
}

// Runs fn on the schema entry of a known table; guards the handle, the name and memory.
template <typename Fn>
int withTable(sqlite3 *db, const char *table, Fn &&fn) {
    // The whole body runs inside noThrow, so fn may build strings freely. A null handle or name
    // gives -1, an unknown table SQLITE_ERROR.
    return noThrow([&] {
        if (!db || !table) return -1;
        const TableSchema *schema = knownTable(table);
        return schema ? fn(*schema) : SQLITE_ERROR;
    });
}

// SELECT * FROM the table, completed by where(schema, sql, values), which returns 0 or an error.
template <typename Where>
int selectRows(sqlite3 *db, const char *table, char ***result, int *rows, int *columns, Where &&where) {
    clearResult(result, rows, columns);
    if (!result || !rows || !columns) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string sql = std::string("SELECT * FROM ") + schema.name;
        Values values;
        // A refused condition ends the call here, before anything is compiled; the half-built SQL
        // is dropped.
        const int rc = where(schema, sql, values);
        return rc ? rc : query(db, sql, values, result, rows, columns);
    });
}

int selectPairs(sqlite3 *db, const char *table, const DB_ColumnValue_t *pairs, int count, char ***result, int *rows,
                int *columns, Match match) {
    return selectRows(db, table, result, rows, columns, [&](const TableSchema &schema, std::string &sql, Values &values) {
        // Only the exact match knows the "*" shortcut. In a LIKE search a "*" value is looked for
        // as a character.
        return appendCondition(sql, values, schema, pairs, count, match, match == Match::Equal);
    });
}

// Opens the database, runs fn on it and closes it again; fn's result, or the open failure.
template <typename Fn>
int onDefaultDb(Fn &&fn) {
    // DB_Open leaves db null when it fails, and sqlite3_close_v2 accepts null, so one close serves
    // both outcomes. As each call has its own connection, several calls cannot share a
    // transaction.
    sqlite3 *db = nullptr;
    const int opened = DB_Open(DB_FILE_NAME, &db);
    const int rc = opened == 0 ? fn(db) : opened;
    sqlite3_close_v2(db);
    return rc;
}

// Positions in the schema's table list, which is also the order of creation.
constexpr size_t kNitTable = 0;
constexpr size_t kSdtTable = 1;
// A family takes five places in a row: 2 to 6 here and 7 to 11 for the schedule, which puts the
// genres at 12. A table added in between shifts every position after it.
constexpr size_t kPfFamily = 2;
constexpr size_t kScheduleFamily = 7;
constexpr size_t kContentNibbleTable = 12;

// 0 when the table is missing or has exactly the schema's columns, 1 when its columns differ,
// otherwise the SQLite code.
int otherColumns(sqlite3 *db, const TableSchema &table) {
    Statement stmt;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, stmt.out(), nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt.get(), 1, table.name, -1, SQLITE_STATIC);
    if (rc != SQLITE_OK) return rc;
    int found = 0;
    bool foreign = false;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0));
        ++found;
        if (!name || !zeb::epgdb::hasColumn(table, name)) foreign = true;
    }
    if (rc != SQLITE_DONE) return rc;
    // The count catches what the names cannot: a table with 6 of 7 schema columns holds no foreign
    // name, yet differs. No rows at all means no table and is not a difference.
    return found && (foreign || found != table.count) ? 1 : 0;
}

int createTable(sqlite3 *db, size_t index) {
    if (!db) return -1;
    const TableSchema &table = zeb::epgdb::kTables[index];
    // A table left by another version with other columns would refuse every row written to it.
    int rc = otherColumns(db, table);
    if (rc == 1) {
        diag_printf_error(kTraceModule, "DB - %s has other columns, made anew\r\n", table.name);
        // The rows and the indexes go with the table. createFamily therefore makes its index after
        // this function and not before.
        rc = execute(db, std::string("DROP TABLE ") + table.name, {});
    }
    // A table that is already there with the right columns passes through unchanged, since
    // DB_CreatTable answers 0 for it.
    return rc ? rc : DB_CreatTableEx(db, table.name, table.columns, table.count);
}

// The five tables of an EIT family: event, content, component, short event, extended event. Each
// gets an index on the event key, which every lookup, deletion and guide query of the EPG uses.
int createFamily(sqlite3 *db, size_t first) {
    if (!db) return -1;
    int rc = 0;
    for (size_t i = first; i < first + 5; ++i) {
        const int created = createTable(db, i);
        // The codes are joined by OR so that one failed table does not keep the others from being
        // made. The sum is good only as zero or not: 5 and 8 would give 13.
        rc |= created;
        if (created != 0) continue;
        const std::string table = zeb::epgdb::kTables[i].name;
        // The event table's index also answers the EIT tasks' look-up of a service's rows alone.
        const char *more = i == first ? ", duration, version_number" : "";
        // The three ids lead and the start time follows, so the index serves a search for one
        // service as well as one for a single event. The column is written tansport_stream_id
        // here, and an index naming a column the table lacks would fail.
        const std::string sql = "CREATE INDEX IF NOT EXISTS " + table + "_key ON " + table +
                                "(original_network_id, tansport_stream_id, service_id, start_time" + more + ")";
        rc |= sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    return rc;
}

// directory + fileName, or nothing when no directory is set or the path does not fit.
bool databasePath(const char *fileName, char (&path)[kPathBuffer]) {
    const char *directory = g_directory.load();
    if (!directory) return false;
    // Nothing is put between the two parts, so the directory has to end with its own slash.
    // snprintf returns the length the whole path needs: 255 characters fit, 256 are refused and
    // not cut short.
    const int length = std::snprintf(path, sizeof path, "%s%s", directory, fileName);
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

}  // namespace

namespace zeb::epgdb {

// Opens the file without the create flag, asks SQLite for a quick check and removes a damaged
// database with its side files. Nothing is created here: after Replaced, as after a missing file,
// the next DB_Open makes the file. It deletes files by path, so it belongs before the other
// connections are opened.
FileCheck checkDatabaseFile() {
    char path[kPathBuffer];
    if (!databasePath(DB_FILE_NAME, path)) return FileCheck::Failed;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A missing file is no damage, since the first DB_Open creates it. If the file exists but
    // cannot be opened, the code stays in rc and ends as Failed, and the file is kept.
    if (rc == SQLITE_CANTOPEN && access(path, F_OK) != 0) {
        sqlite3_close_v2(db);
        return FileCheck::Sound;
    }
    std::string answer;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, DB_BUSY_TIMEOUT_MS);
        // Lives in this inner block so that it is finalized before the connection is closed.
        Statement stmt;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, stmt.out(), nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt.get());
            // One row is enough: a healthy database answers with the single row "ok", a damaged
            // one with its first problem. Without a row, rc keeps the step's code and the check
            // counts as failed.
            if (rc == SQLITE_ROW) {
                const unsigned char *text = sqlite3_column_text(stmt.get(), 0);
                answer = text ? reinterpret_cast<const char *>(text) : "";
                rc = SQLITE_OK;
            }
        }
    }
    // Closed before anything is removed, so that no handle of this function is left on a deleted
    // file.
    sqlite3_close_v2(db);
    const int primary = rc & 0xFF;
    // A lock held elsewhere says nothing about the state of the file, so nothing may be deleted on
    // it.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return FileCheck::Busy;
    const bool broken = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || (rc == SQLITE_OK && answer != "ok");
    if (!broken) return rc == SQLITE_OK ? FileCheck::Sound : FileCheck::Failed;
    diag_printf_error(kTraceModule, "DB - %s is not a sound database (%d), made anew\r\n", DB_FILE_NAME, rc);
    // The side files have to go with the database: an old log or journal left behind could be
    // applied to the new file. One that does not exist is no error.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = std::string(path) + suffix;
        if (std::remove(file.c_str()) != 0 && errno != ENOENT) return FileCheck::Failed;
    }
    return FileCheck::Replaced;
}

}  // namespace zeb::epgdb

extern "C" {

// Keeps the pointer and not a copy, so the string must stay valid as long as databases are opened.
// NULL leaves the earlier directory in force and still returns 0.
int DB_SetDatabaseFilePath(const char *directory) {
    if (directory) g_directory.store(directory);
    return 0;
}

int DB_Open(const char *fileName, sqlite3 **db) {
    if (!fileName || !db) return -1;
    *db = nullptr;
    char path[kPathBuffer];
    if (!databasePath(fileName, path)) {
        diag_printf_error(kTraceModule, "DB_Open() - no database directory set, or the path is too long\r\n");
        return SQLITE_CANTOPEN;
    }
    const int rc = sqlite3_open_v2(path, db, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed to be
        // released.
        sqlite3_close_v2(*db);
        *db = nullptr;
        return rc;
    }
    sqlite3_busy_timeout(*db, DB_BUSY_TIMEOUT_MS);
    // Failures are ignored: the connection also works in the journal mode the file already has.
    // With synchronous off, writes do not wait for the disk, so a power cut can damage the file;
    // checkDatabaseFile looks for such damage.
    for (const char *pragma : {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous = OFF;"}) {
        char *message = nullptr;
        sqlite3_exec(*db, pragma, nullptr, nullptr, &message);
        sqlite3_free(message);
    }
    return 0;
}

// With statements still open, sqlite3_close_v2 does not refuse; the connection goes away when the
// last of them is finalized.
int DB_Close(sqlite3 *db) { return sqlite3_close_v2(db); }

// Returns 0 for a new table and also for one that exists, whatever columns that one has. The
// comparison of columns is done by createTable beforehand.
int DB_CreatTable(sqlite3 *db, const char *table, const char *columnList) {
    if (!columnList) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        const std::string sql = std::string("CREATE TABLE ") + schema.name + "(" + columnList + ")";
        Statement stmt;
        const int rc = prepareOne(db, sql, kCreateBuffer, stmt);
        // A table that exists already fails to compile; only then is SQLite's message fresh.
        if (rc == SQLITE_ERROR && !stmt.get() && std::strstr(sqlite3_errmsg(db), "already exists")) return 0;
        if (rc != SQLITE_OK) return rc;
        const int stepped = sqlite3_step(stmt.get());
        return stepped == SQLITE_DONE ? 0 : stepped;
    });
}

int DB_CreatTableEx(sqlite3 *db, const char *table, const DB_ColumnDesc_t *columns, int count) {
    if (!columns || count <= 0) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string list;
        for (int i = 0; i < count; ++i) {
            if (!columns[i].name || !columns[i].type) return -1;
            // The schema's columns are all made as TEXT, which fits the text binding used for
            // every value; another type is refused, as is an unknown name.
            if (!zeb::epgdb::hasColumn(schema, columns[i].name) || std::strcmp(columns[i].type, "TEXT") != 0) {
                return SQLITE_ERROR;
            }
            if (i) list += ",";
            // Builds a list such as "service_id TEXT,start_time TEXT", which DB_CreatTable puts
            // between its brackets.
            list += columns[i].name;
            list += " ";
            list += columns[i].type;
        }
        if (list.size() >= kColumnListBuffer) return SQLITE_TOOBIG;
        return DB_CreatTable(db, table, list.c_str());
    });
}

int DB_CreateNitTableEx(sqlite3 *db) { return createTable(db, kNitTable); }
int DB_CreateSdtTableEx(sqlite3 *db) { return createTable(db, kSdtTable); }
int DB_CreateContentNibbleDscrTableEx(sqlite3 *db) { return createTable(db, kContentNibbleTable); }
int DB_CreateEitPfTableEx(sqlite3 *db) { return createFamily(db, kPfFamily); }
int DB_CreateEitScheduleTableEx(sqlite3 *db) { return createFamily(db, kScheduleFamily); }

int DB_CreateNitTable(void) { return onDefaultDb(DB_CreateNitTableEx); }
int DB_CreateSdtTable(void) { return onDefaultDb(DB_CreateSdtTableEx); }
int DB_CreateEitPfTable(void) { return onDefaultDb(DB_CreateEitPfTableEx); }
int DB_CreateEitScheduleTable(void) { return onDefaultDb(DB_CreateEitScheduleTableEx); }
int DB_CreateContentNibbleDscrTable(void) { return onDefaultDb(DB_CreateContentNibbleDscrTableEx); }
// Both families are made on one connection. The plain | calls the two functions in any case, so a
// failure in one family does not skip the other.
int DB_CreateEitTable(void) {
    return onDefaultDb([](sqlite3 *db) { return DB_CreateEitPfTableEx(db) | DB_CreateEitScheduleTableEx(db); });
}

// Inserts the built-in genre rows without looking for rows already there and without a transaction
// of its own. DB_InitContentNibbleDscrTable supplies both; a direct caller has to do so itself.
int DB_InitContentNibbleDscrTableEx(sqlite3 *db) {
    if (!db) return -1;
    for (int row = 0; row < DB_CONTENT_NIBBLE_ROWS; ++row) {
        const DB_ContentNibbleRow_t &genre = content_nibble_table[row];
        // Four bytes take three digits and the terminating zero. DB_Insert binds these buffers
        // without a copy, so they have to live until it returns.
        char level1[4], level2[4], user1[4], user2[4], number[4];
        std::snprintf(level1, sizeof level1, "%u", genre.content_nibble_level_1);
        std::snprintf(level2, sizeof level2, "%u", genre.content_nibble_level_2);
        std::snprintf(user1, sizeof user1, "%u", genre.user_nibble_1);
        std::snprintf(user2, sizeof user2, "%u", genre.user_nibble_2);
        std::snprintf(number, sizeof number, "%d", row);
        const DB_ColumnValue_t values[7] = {
            {"content_nibble_level_1", level1},
            {"content_nibble_level_2", level2},
            {"user_nibble_1", user1},
            {"user_nibble_2", user2},
            {"ISO_639_language_code", genre.ISO_639_language_code},
            {"content_nibble_description", genre.content_nibble_description},
            {"column_number", number},
        };
        const int rc = DB_Insert(db, "content_nibble_table", values, 7);
        // Stops at the first row that fails; the rows before it are undone only when the caller
        // rolls back.
        if (rc != 0) return rc;
    }
    return 0;
}

int DB_InitContentNibbleDscrTable(void) {
    return onDefaultDb([](sqlite3 *db) {
        int rc = DB_CreateContentNibbleDscrTableEx(db);
        if (rc != 0) return rc;
        // One transaction: the table is filled with all 85 rows or stays as it was, and a second
        // filler waits instead of adding its own rows.
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        // Counted inside the transaction, which already holds the write lock, so no other
        // connection can add rows between the count and the inserts.
        if (DB_GetCount(db, "content_nibble_table") == 0) rc = DB_InitContentNibbleDscrTableEx(db);
        if (rc == 0) rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        // Also needed after a failed COMMIT, since a busy one leaves the transaction open.
        if (rc != 0) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return rc;
    });
}

int DB_CheckIfContentNibbleDscrTableEmptyEx(sqlite3 *db) {
    // Only a count of exactly 0 answers 1; a count that failed is answered 0, like a filled table.
    return DB_GetCount(db, "content_nibble_table") == 0 ? 1 : 0;
}

int DB_GetCount(sqlite3 *db, const char *table) {
    return noThrow([&] {
        if (!db || !table) return -1;
        // sqlite_master is SQLite's own table and not in the schema, so it is let through by name
        // for DB_GetTableCount.
        const bool master = std::strcmp(table, "sqlite_master") == 0;
        const TableSchema *schema = master ? nullptr : knownTable(table);
        if (!master && !schema) return SQLITE_ERROR;
        const std::string sql =
            std::string("SELECT COUNT(*) AS CountOfTable FROM ") + (master ? "sqlite_master" : schema->name);
        char **result = nullptr;
        int rows = 0;
        int columns = 0;
        const int rc = query(db, sql, {}, &result, &rows, &columns);
        if (rc != 0) return rc;
        const char *value = DB_GetResultValue(result, rows, columns, 0, "CountOfTable");
        long count = -1;
        if (value) {
            char *end = nullptr;
            errno = 0;
            count = std::strtol(value, &end, 10);
            // Text that is no number, a negative value or one too large for int all become -1.
            if (errno || end == value || count < 0 || count > INT_MAX) count = -1;
        }
        // Freed only after the number was read, because value points into this block.
        DB_FreeTable(result);
        return static_cast<int>(count);
    });
}

// Counts every entry of sqlite_master, so the indexes made by createFamily are included.
int DB_GetTableCount(sqlite3 *db) { return DB_GetCount(db, "sqlite_master"); }

// Column names are checked and go into the text, values are only bound: two pairs give
// "(service_id,start_time) VALUES (?,?)". Quotes in a value therefore need no treatment. Columns
// that are left out are stored as NULL.
int DB_Insert(sqlite3 *db, const char *table, const DB_ColumnValue_t *values, int count) {
    if (!values || count <= 0) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string columns;
        std::string marks;
        Values bound;
        for (int i = 0; i < count; ++i) {
            if (!values[i].column || !values[i].value) return -1;
            if (!zeb::epgdb::hasColumn(schema, values[i].column)) return SQLITE_ERROR;
            if (i) {
                columns += ",";
                marks += ",";
            }
            columns += values[i].column;
            marks += "?";
            bound.push_back(values[i].value);
        }
        if (columns.size() >= kColumnListBuffer) return SQLITE_TOOBIG;
        return execute(db, std::string("INSERT INTO ") + schema.name + " (" + columns + ") VALUES (" + marks + ")",
                       bound);
    });
}

// Both lists go into the statement unchanged, so text values must arrive in quotes, with the
// quotes inside them doubled as DB_StrSort does. Text that makes up more than one statement is
// refused by prepareOne.
int DB_InsertEx(sqlite3 *db, const char *table, const char *columnList, const char *valueList) {
    if (!columnList || !valueList) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        return execute(db, std::string("INSERT INTO ") + schema.name + " (" + columnList + ") VALUES (" + valueList + ")",
                       {});
    });
}

// Opens and closes the database for this one row; a caller with many rows does better with a
// handle of its own and DB_Insert.
int DB_InsertIntoDefaultDB(const char *table, const DB_ColumnValue_t *values, int count) {
    return onDefaultDb([&](sqlite3 *db) { return DB_Insert(db, table, values, count); });
}

int DB_InsertIntoDefaultDBEx(const char *table, const char *columnList, const char *valueList) {
    return onDefaultDb([&](sqlite3 *db) { return DB_InsertEx(db, table, columnList, valueList); });
}

// A first pair with "*" empties the table. No pairs, or a count of 0, is refused with -1 and
// deletes nothing.
int DB_Delete(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count) {
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string sql = std::string("DELETE FROM ") + schema.name;
        Values values;
        const int rc = appendCondition(sql, values, schema, conditions, count, Match::Equal, true);
        return rc ? rc : execute(db, sql, values);
    });
}

// Other than in DB_Delete, a missing condition is allowed here and deletes every row.
int DB_DeleteEx(sqlite3 *db, const char *table, const char *condition) {
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string sql = std::string("DELETE FROM ") + schema.name;
        if (condition) sql += std::string(" WHERE ") + condition;
        return execute(db, sql, {});
    });
}

int DB_DeleteDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int count) {
    return onDefaultDb([&](sqlite3 *db) { return DB_Delete(db, table, conditions, count); });
}

int DB_DeleteDefaultDBEx(const char *table, const char *condition) {
    return onDefaultDb([&](sqlite3 *db) { return DB_DeleteEx(db, table, condition); });
}

int DB_Update(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int conditionCount,
              const DB_ColumnValue_t *assignments, int assignmentCount) {
    if (!conditions || conditionCount <= 0 || !assignments || assignmentCount <= 0) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        std::string sql = std::string("UPDATE ") + schema.name + " SET ";
        Values values;
        // The new values are collected before those of the condition, because the SET question
        // marks come first in the text and binding goes by position.
        for (int i = 0; i < assignmentCount; ++i) {
            if (!assignments[i].column || !assignments[i].value) return -1;
            if (!zeb::epgdb::hasColumn(schema, assignments[i].column)) return SQLITE_ERROR;
            if (i) sql += " , ";
            sql += assignments[i].column;
            sql += " = ?";
            values.push_back(assignments[i].value);
        }
        // The "*" shortcut is off, so an update cannot be spread over the whole table by it: a "*"
        // column is refused and a "*" value is compared as text.
        const int rc = appendCondition(sql, values, schema, conditions, conditionCount, Match::Equal, false);
        return rc ? rc : execute(db, sql, values);
    });
}

int DB_UpdateEx(sqlite3 *db, const char *table, const char *condition, const char *assignment) {
    // Both texts are required, so there is no short form that updates every row; a caller who
    // wants that must write a condition that is true for all.
    if (!condition || !assignment) return -1;
    return withTable(db, table, [&](const TableSchema &schema) {
        return execute(db, std::string("UPDATE ") + schema.name + " SET " + assignment + " WHERE " + condition, {});
    });
}

int DB_UpdateDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int conditionCount,
                       const DB_ColumnValue_t *assignments, int assignmentCount) {
    return onDefaultDb([&](sqlite3 *db) {
        return DB_Update(db, table, conditions, conditionCount, assignments, assignmentCount);
    });
}

int DB_UpdateDefaultDBEx(const char *table, const char *condition, const char *assignment) {
    return onDefaultDb([&](sqlite3 *db) { return DB_UpdateEx(db, table, condition, assignment); });
}

int DB_Select(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
              int *rows, int *columns) {
    return selectPairs(db, table, conditions, count, result, rows, columns, Match::Equal);
}

// Each value may stand anywhere in its column, and all pairs must match. A value "new" finds "The
// news" too, since LIKE ignores the case of ASCII letters by default.
int DB_SelectLike(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
                  int *rows, int *columns) {
    return selectPairs(db, table, conditions, count, result, rows, columns, Match::Like);
}

int DB_SelectEx(sqlite3 *db, const char *table, const char *condition, char ***result, int *rows, int *columns) {
    return selectRows(db, table, result, rows, columns, [&](const TableSchema &, std::string &sql, Values &) {
        // The condition is appended as it is, so it may go on with an ORDER BY or LIMIT. Without
        // one, every row is returned.
        if (condition) sql += std::string(" WHERE ") + condition;
        return 0;
    });
}

int DB_SelectDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int count, char ***result, int *rows,
                       int *columns) {
    // Cleared before the open, because DB_Select does not run when the database cannot be opened.
    clearResult(result, rows, columns);
    return onDefaultDb([&](sqlite3 *db) { return DB_Select(db, table, conditions, count, result, rows, columns); });
}

int DB_SelectDefaultDBLike(const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
                           int *rows, int *columns) {
    clearResult(result, rows, columns);
    return onDefaultDb(
        [&](sqlite3 *db) { return DB_SelectLike(db, table, conditions, count, result, rows, columns); });
}

int DB_SelectDefaultDBEx(const char *table, const char *condition, char ***result, int *rows, int *columns) {
    clearResult(result, rows, columns);
    return onDefaultDb([&](sqlite3 *db) { return DB_SelectEx(db, table, condition, result, rows, columns); });
}

// Names and values share one allocation, so this frees them all, and every pointer got from
// DB_GetResultValue ends with it. Null is ignored.
void DB_FreeTable(char **result) { sqlite3_free(result); }

// Finds the column by its name in the first line of the block and returns the text in place,
// without a copy. Null stands for a row out of range, an unknown column and an SQL NULL alike.
const char *DB_GetResultValue(char **result, int rows, int columns, int row, const char *column) {
    if (!result || !column || row < 0 || row >= rows || columns <= 0) return nullptr;
    for (int c = 0; c < columns; ++c) {
        if (result[c] && std::strcmp(result[c], column) == 0) {
            // Row 0 lies behind the names, hence row + 1. With 3 columns, the last column of row 1
            // is at (1 + 1) * 3 + 2 = 8.
            return result[static_cast<size_t>(row + 1) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
        }
    }
    return nullptr;
}

// Doubles single quotes for use inside an SQL text value: it's becomes it''s, which needs 6 bytes
// with the terminating zero. The copy can be longer than the source, so the two buffers must not
// overlap.
char *DB_StrSort(const char *source, char *destination, size_t size) {
    if (!source || !destination || size == 0) return nullptr;
    size_t out = 0;
    for (const char *p = source; *p; ++p) {
        const size_t need = *p == '\'' ? 2 : 1;
        // The test keeps one byte for the terminating zero. A text that does not fit is given up
        // and the buffer emptied, since a cut could split a doubled quote.
        if (out + need >= size) {
            destination[0] = '\0';
            return nullptr;
        }
        destination[out++] = *p;
        if (*p == '\'') destination[out++] = '\'';
    }
    destination[out] = '\0';
    return destination;
}

// Can run at every start: tables with the right columns keep their rows, and the genres are filled
// in only when their table is empty. A failed step ends the set-up with -1, whatever the SQLite
// code was, and leaves the tables made before it in place.
int initSqliteDB(void) {
    if (DB_CreateNitTable() != 0 || DB_CreateSdtTable() != 0) return -1;
    if ((DB_CreateEitPfTable() | DB_CreateEitScheduleTable()) != 0) return -1;
    if (DB_InitContentNibbleDscrTable() != 0) return -1;
    return 0;
}

}  // extern "C"
