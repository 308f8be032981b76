#pragma once
// A task's own connection to the programme database, with its prepared statements kept for reuse.
// Opened on first use. After a failure other than a busy database the owner closes it (failed() or
// closeIfBroken() between its transactions), so the next use opens the file anew. One thread only.

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zeb::epg {

class Connection {
public:
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { close(); }

    // The open handle, or nullptr when the database cannot be opened.
    sqlite3 *db();
    void close();

    // A reset statement for the text, prepared once; nullptr when it cannot be prepared.
    sqlite3_stmt *statement(const std::string &sql);

    // Runs a statement without rows on these text values; SQLITE_DONE or the error.
    int run(const std::string &sql, std::initializer_list<std::string_view> values);
    int exec(const char *sql);

    // Closes the connection after an error that is not a busy database.
    void failed(int rc);
    // Closes it when a statement could not be prepared for a reason other than a busy database.
    void closeIfBroken() {
        if (broken_) close();
    }

private:
    sqlite3 *db_ = nullptr;
    bool broken_ = false;
    std::unordered_map<std::string, sqlite3_stmt *> statements_;
};

// Binds the values as text parameters 1..n; false when a bind fails.
bool bindTexts(sqlite3_stmt *stmt, std::initializer_list<std::string_view> values);

}  // namespace zeb::epg
