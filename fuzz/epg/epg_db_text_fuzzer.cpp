// Broadcast names and search texts through the programme database: any bytes must round-trip as a
// value, match themselves, and never change a statement.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "epg_db.h"

namespace {

const char *const kTable = "eit_Schedule_short_event_table";

struct Database {
    Database() {
        // In memory where there is such a folder: every input commits three writes, each synced,
        // and a busy disk would set the pace of the runs.
        char inMemory[] = "/dev/shm/epg-db-fuzz-XXXXXX";
        char onDisk[] = "/tmp/epg-db-fuzz-XXXXXX";
        const char *folder = ::access("/dev/shm", W_OK) == 0 ? ::mkdtemp(inMemory) : nullptr;
        if (!folder) folder = ::mkdtemp(onDisk);
        if (!folder) std::abort();
        directory = std::string(folder) + "/";
        DB_SetDatabaseFilePath(directory.c_str());
        if (initSqliteDB() != 0 || DB_Open(DB_FILE_NAME, &db) != 0) std::abort();
        tables = DB_GetTableCount(db);
    }
    ~Database() {
        DB_Close(db);
        for (const char *suffix : {"", "-wal", "-shm"}) ::unlink((directory + DB_FILE_NAME + suffix).c_str());
        ::rmdir(directory.c_str());
    }
    std::string directory;
    sqlite3 *db = nullptr;
    int tables = 0;
};

int countOf(sqlite3 *db, const DB_ColumnValue_t *where, bool like) {
    char **result = nullptr;
    int rows = 0, columns = 0;
    const int rc = like ? DB_SelectLike(db, kTable, where, 1, &result, &rows, &columns)
                        : DB_Select(db, kTable, where, 1, &result, &rows, &columns);
    DB_FreeTable(result);
    return rc == 0 ? rows : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Database database;
    sqlite3 *db = database.db;
    // The name runs to the first zero byte, the search text follows it.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t zero = input.find('\0');
    const std::string name = input.substr(0, zero);
    const std::string search = zero == std::string::npos ? std::string() : input.substr(zero + 1).c_str();

    const DB_ColumnValue_t row[] = {{"event_id", "1"}, {"event_name", name.c_str()}};
    if (DB_Insert(db, kTable, row, 2) != 0) std::abort();
    const DB_ColumnValue_t byName[] = {{"event_name", name.c_str()}};
    char **result = nullptr;
    int rows = 0, columns = 0;
    if (DB_Select(db, kTable, byName, 1, &result, &rows, &columns) != 0 || rows != 1) std::abort();
    const char *stored = DB_GetResultValue(result, rows, columns, 0, "event_name");
    if (!stored || name != stored) std::abort();
    DB_FreeTable(result);
    if (countOf(db, byName, true) != 1) std::abort();

    const DB_ColumnValue_t bySearch[] = {{"event_name", search.c_str()}};
    if (countOf(db, bySearch, true) < 0) std::abort();
    const DB_ColumnValue_t set[] = {{"short_event_text_description", search.c_str()}};
    if (DB_Update(db, kTable, byName, 1, set, 1) != 0) std::abort();

    if (DB_Delete(db, kTable, byName, 1) != 0) std::abort();
    if (DB_GetCount(db, kTable) != 0 || DB_GetTableCount(db) != database.tables) std::abort();
    return 0;
}
