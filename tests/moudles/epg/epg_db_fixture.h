#pragma once
// A programme database in a fresh folder, and direct SQLite access to check what the module wrote.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "epg_db.h"
#include "zeb_test.h"

namespace zeb::test {

class EpgDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        directory_ = dir_.withSlash();
        DB_SetDatabaseFilePath(directory_.c_str());
    }

    std::string dbPath() const { return dir_.file(DB_FILE_NAME); }

    // Every row of a statement run directly on the file, values joined by '|' (NULL as "<null>").
    std::vector<std::string> rawRows(const std::string &sql) const {
        std::vector<std::string> rows;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    std::string row;
                    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        row += (c ? "|" : "") + std::string(text ? text : "<null>");
                    }
                    rows.push_back(row);
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db);
        return rows;
    }

    std::string rawValue(const std::string &sql) const {
        const std::vector<std::string> rows = rawRows(sql);
        return rows.empty() ? std::string() : rows.front();
    }

    TempDir dir_;
    std::string directory_;
};

// A select result that frees itself.
struct SelectResult {
    ~SelectResult() { DB_FreeTable(table); }
    const char *value(int row, const char *column) const { return DB_GetResultValue(table, rows, columns, row, column); }
    char **table = nullptr;
    int rows = -1;
    int columns = -1;
};

}  // namespace zeb::test
