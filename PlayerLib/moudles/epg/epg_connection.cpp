/*
 * Lends a task one SQLite handle and the statements compiled on it, keyed by their SQL text.
 * statement() opens the database through db() when needed, and run() binds, steps and resets on
 * top of it. Closing finalizes the statements, so a pointer from statement() is dead after close()
 * or a closing failed(). A failed prepare only sets a flag, which leaves the owner to close
 * outside its transaction.
 */
#include "epg_connection.h"

#include "epg_db.h"
#include "ks_trace.h"

namespace zeb::epg {

sqlite3 *Connection::db() {
    if (db_) return db_;
    if (DB_Open(DB_FILE_NAME, &db_) != 0) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return nullptr;
    }
    // A savepoint keeps the pages it changes in a sub-journal: in memory, not a temporary file.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    return db_;
}

void Connection::close() {
    broken_ = false;
    // Finalized before the handle is closed, since sqlite3_close_v2 keeps a connection alive while
    // statements remain on it.
    for (auto &entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// The same text gives the same statement, so a second request for it resets a walk over rows still
// in progress.
sqlite3_stmt *Connection::statement(const std::string &sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3 *handle = db();
    if (!handle) return nullptr;
    sqlite3_stmt *stmt = nullptr;
    // A busy schema lock is waited for by the busy time-out; any other failure gives up.
    const int rc = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        diag_printf_error(KS_TRACE_MOD_EPG, "EPG - cannot prepare (%d) %s\r\n", rc, sql.c_str());
        sqlite3_finalize(stmt);
        // The mask leaves the primary code: the extended code SQLITE_BUSY_SNAPSHOT, 517, becomes
        // 5, SQLITE_BUSY.
        if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) broken_ = true;
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

int Connection::run(const std::string &sql, std::initializer_list<std::string_view> values) {
    sqlite3_stmt *stmt = statement(sql);
    if (!stmt) return SQLITE_ERROR;
    if (!bindTexts(stmt, values)) return SQLITE_ERROR;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Without the reset a failed statement could keep its locks until its next use.
    sqlite3_reset(stmt);
    return rc;
}

int Connection::exec(const char *sql) {
    sqlite3 *handle = db();
    if (!handle) return SQLITE_CANTOPEN;
    return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
}

void Connection::failed(int rc) {
    const int primary = rc & 0xFF;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) close();
}

bool bindTexts(sqlite3_stmt *stmt, std::initializer_list<std::string_view> values) {
    int index = 1;
    for (std::string_view v : values) {
        // A view without data gets a real pointer, because a null one would bind SQL NULL.
        // SQLITE_STATIC means no copy is made, so the texts must live until the statement has run.
        if (sqlite3_bind_text(stmt, index++, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_STATIC) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

}  // namespace zeb::epg
