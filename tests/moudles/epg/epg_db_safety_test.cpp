// Outside text (broadcast names, the user's search) through the database functions, oversized
// input, a locked and a read-only file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "epg_db_fixture.h"

namespace {

using zeb::test::EpgDbTest;
using zeb::test::SelectResult;

// This name also appears inside some of the hostile texts, so that a statement smuggled in would
// hit the table under test.
const char *const kTable = "eit_Schedule_short_event_table";

// The position of a text is its event_id, and the LIKE test refers to positions 3, 4 and 9, so new
// texts belong at the end. The texts must stay distinct, because the round trip expects exactly
// one row for every name. The last one is 3000 single quotes, which would double in length if it
// were escaped into the statement.
const std::vector<std::string> kHostile = {
    "O'Brien's \"Night\"",
    "100% Sport",
    "a_b",
    "'; DROP TABLE eit_Schedule_short_event_table; --",
    "x' OR '1'='1",
    "-- comment",
    "semi;colon",
    "back\\slash",
    "?1 ?2 :name @v $w",
    std::string("\x15") + "Nachrichten \xC3\xBC" + "ber",
    std::string(3000, '\''),
};

// Fills one table with the hostile texts through the normal insert and checks after every test
// that the number of tables is unchanged, so a DROP that slipped through fails the test even if
// its own checks passed.
class EpgDbHostileTest : public EpgDbTest {
protected:
    void SetUp() override {
        EpgDbTest::SetUp();
        ASSERT_EQ(initSqliteDB(), 0);
        ASSERT_EQ(DB_Open(DB_FILE_NAME, &db_), 0);
        for (size_t i = 0; i < kHostile.size(); ++i) insert(kHostile[i], std::to_string(i));
        // Taken after the inserts, so it describes the schema the test body starts with.
        tablesBefore_ = DB_GetTableCount(db_);
    }
    void TearDown() override {
        EXPECT_EQ(DB_GetTableCount(db_), tablesBefore_) << "no statement may create or drop a table";
        DB_Close(db_);
    }

    void insert(const std::string &name, const std::string &eventId) {
        // The same text goes into two columns. The c_str() pointers stay valid for the whole call
        // because both strings belong to the caller.
        const DB_ColumnValue_t values[] = {{"service_id", "1"}, {"event_id", eventId.c_str()},
                                           {"event_name", name.c_str()}, {"short_event_text_description", name.c_str()}};
        ASSERT_EQ(DB_Insert(db_, kTable, values, 4), 0) << name;
    }

    std::vector<std::string> namesLike(const std::string &text) {
        SelectResult r;
        const DB_ColumnValue_t where[] = {{"event_name", text.c_str()}};
        EXPECT_EQ(DB_SelectLike(db_, kTable, where, 1, &r.table, &r.rows, &r.columns), 0);
        std::vector<std::string> names;
        // The names are copied into strings here because the result table is freed when r goes out
        // of scope.
        for (int row = 0; row < r.rows; ++row) names.emplace_back(r.value(row, "event_name"));
        return names;
    }

    sqlite3 *db_ = nullptr;
    int tablesBefore_ = 0;
};

// Takes every text through insert, select, update and delete, as a value and as a condition. If a
// text were read as SQL, the "OR" text would match all 11 rows instead of its own.
TEST_F(EpgDbHostileTest, ValuesRoundTripAndMatchOnlyThemselves) {
    EXPECT_EQ(DB_GetCount(db_, kTable), static_cast<int>(kHostile.size()));
    for (size_t i = 0; i < kHostile.size(); ++i) {
        const std::string &name = kHostile[i];
        SelectResult r;
        const DB_ColumnValue_t where[] = {{"event_name", name.c_str()}};
        ASSERT_EQ(DB_Select(db_, kTable, where, 1, &r.table, &r.rows, &r.columns), 0) << name;
        // Equality must not treat '_' or '%' as wildcards, and no quote may end the value early;
        // either would change this count.
        ASSERT_EQ(r.rows, 1) << name;
        EXPECT_EQ(r.value(0, "event_name"), name);
        EXPECT_EQ(r.value(0, "event_id"), std::to_string(i));

        // The new description adds a quote, a comment mark and a semicolon to the hostile name.
        // The row is then searched by that description, which shows that the changed value was
        // stored unaltered.
        const std::string changed = name + "'--;";
        const DB_ColumnValue_t set[] = {{"short_event_text_description", changed.c_str()}};
        ASSERT_EQ(DB_Update(db_, kTable, where, 1, set, 1), 0) << name;
        const DB_ColumnValue_t byText[] = {{"short_event_text_description", changed.c_str()}};
        SelectResult after;
        ASSERT_EQ(DB_Select(db_, kTable, byText, 1, &after.table, &after.rows, &after.columns), 0);
        ASSERT_EQ(after.rows, 1) << name;
        EXPECT_EQ(after.value(0, "event_name"), name);
    }
    // Deleting one value removes exactly its row.
    for (size_t i = 0; i < kHostile.size(); ++i) {
        const DB_ColumnValue_t where[] = {{"event_name", kHostile[i].c_str()}};
        ASSERT_EQ(DB_Delete(db_, kTable, where, 1), 0);
        // After the first deletion 10 of the 11 rows are left, and after the last one none.
        EXPECT_EQ(DB_GetCount(db_, kTable), static_cast<int>(kHostile.size() - i - 1)) << kHostile[i];
    }
}

TEST_F(EpgDbHostileTest, LikeSearchesForTheTextWithItsWildcards) {
    // Rows that differ from the hostile names just enough to show the wildcards: "axb" fits the
    // pattern a_b, while "ab" lacks the middle character and does not.
    insert("axb", "100");
    insert("ab", "101");
    insert("1005 nights", "102");
    insert("NEWS at ten", "103");
    const struct {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"O'Brien", {"O'Brien's \"Night\""}},
        {"a_b", {"a_b", "axb"}},                          // '_' stands for any one character
        {"100%", {"100% Sport", "1005 nights"}},          // '%' for any run of characters
        {"news", {"NEWS at ten"}},                        // ASCII letters in any case
        {"DROP TABLE", {kHostile[3]}},
        {"' OR '1'='1", {kHostile[4]}},                  // a substring of one name, not a condition
        {"\xC3\xBC" "ber", {kHostile[9]}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> found = namesLike(c.text);
        // The order of the found rows is not part of the check, so both lists are sorted.
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.text;
    }
    SelectResult both;
    // Both texts are searched as substrings. "a_b" contains a b but has the id 2, and "1005
    // nights" has the id 102 but no b, so 100 and 101 remain.
    const DB_ColumnValue_t two[] = {{"event_name", "b"}, {"event_id", "10"}};
    ASSERT_EQ(DB_SelectDefaultDBLike(kTable, two, 2, &both.table, &both.rows, &both.columns), 0);
    ASSERT_EQ(both.rows, 2) << "every pair must match: axb (100) and ab (101)";
}

// Table and column names cannot be bound as values, so they have to match the known schema before
// they go into a statement. Each call here passes one name that does not.
TEST_F(EpgDbHostileTest, NamesOutsideTheSchemaAreRefused) {
    // Put into an INSERT as it stands, this name would close the column list, finish the statement
    // and begin a DROP.
    const DB_ColumnValue_t badColumn[] = {{"event_name) VALUES ('x'); DROP TABLE sdt_main_table; --", "x"}};
    const DB_ColumnValue_t good[] = {{"event_name", "x"}};
    const DB_ColumnValue_t star[] = {{"*", "x"}};
    char **result = nullptr;
    int rows = 0, columns = 0;
    EXPECT_EQ(DB_Insert(db_, kTable, badColumn, 1), SQLITE_ERROR);
    EXPECT_EQ(DB_Insert(db_, "sqlite_master", good, 1), SQLITE_ERROR);
    // SQLite itself ignores case in table names, so this refusal comes from the module's own
    // comparison.
    EXPECT_EQ(DB_Insert(db_, "eit_schedule_table", good, 1), SQLITE_ERROR) << "names are exact";
    EXPECT_EQ(DB_Delete(db_, kTable, badColumn, 1), SQLITE_ERROR);
    EXPECT_EQ(DB_Update(db_, kTable, good, 1, badColumn, 1), SQLITE_ERROR);
    EXPECT_EQ(DB_Update(db_, kTable, star, 1, good, 1), SQLITE_ERROR) << "no '*' rule for updates";
    EXPECT_EQ(DB_Select(db_, "sdt_main_table; DROP TABLE nit_main_table", good, 1, &result, &rows, &columns),
              SQLITE_ERROR);
    // A refused select leaves no result behind that the caller would have to free.
    EXPECT_EQ(result, nullptr);
    // The star that selects every row in a plain select has no such meaning in a LIKE search.
    EXPECT_EQ(DB_SelectLike(db_, kTable, star, 1, &result, &rows, &columns), SQLITE_ERROR);
    EXPECT_EQ(DB_GetCount(db_, "nit_main_table; DROP TABLE sdt_main_table"), SQLITE_ERROR);
    EXPECT_EQ(DB_CreatTable(db_, "my_table", "a TEXT"), SQLITE_ERROR);
    const DB_ColumnDesc_t foreign[] = {{"a", "TEXT"}};
    // A known table name is not enough; the column must belong to the schema as well.
    EXPECT_EQ(DB_CreatTableEx(db_, "nit_main_table", foreign, 1), SQLITE_ERROR);
    // None of the refused calls may have changed a row, so all 11 are still there.
    EXPECT_EQ(DB_GetCount(db_, kTable), static_cast<int>(kHostile.size()));
}

// The Ex functions take pieces of SQL text, which cannot be bound. What they guarantee is that the
// finished text is a single statement.
TEST_F(EpgDbHostileTest, FragmentsCannotAddAStatement) {
    EXPECT_EQ(DB_DeleteEx(db_, kTable, "event_id = '1'; DROP TABLE sdt_main_table"), SQLITE_ERROR);
    // The condition comes before the assignments in the argument list, so the second statement
    // sits in the WHERE part here.
    EXPECT_EQ(DB_UpdateEx(db_, kTable, "1; DELETE FROM sdt_main_table", "event_name = 'x'"), SQLITE_ERROR);
    EXPECT_EQ(DB_InsertEx(db_, kTable, "event_id", "'7'); DELETE FROM eit_Schedule_short_event_table; --"),
              SQLITE_ERROR);
    char **result = nullptr;
    int rows = 0, columns = 0;
    EXPECT_EQ(DB_SelectEx(db_, kTable, "1; DELETE FROM eit_Schedule_short_event_table", &result, &rows, &columns),
              SQLITE_ERROR);
    // The unchanged count shows that the valid first half of a refused text was not run either:
    // neither the delete for event 1 nor the insert of event 7.
    EXPECT_EQ(DB_GetCount(db_, kTable), static_cast<int>(kHostile.size()));
    // A trailing semicolon or comment is still one statement.
    EXPECT_EQ(DB_DeleteEx(db_, kTable, "event_id = '0'; -- the first"), 0);
    EXPECT_EQ(DB_GetCount(db_, kTable), static_cast<int>(kHostile.size() - 1));
}

// Creating a table that exists counts as success, while other errors must not be mistaken for that
// case.
TEST_F(EpgDbTest, CreateRunsOneStatementAndOnlyAnExistingTableCountsAsDone) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(DB_Open(DB_FILE_NAME, &db), 0);
    ASSERT_EQ(DB_CreateNitTableEx(db), 0);
    ASSERT_EQ(DB_CreateNitTableEx(db), 0) << "already there";
    // This text would create a table and then drop nit_main_table. The count of 1 below shows that
    // neither happened.
    EXPECT_EQ(DB_CreatTable(db, "sdt_main_table", "a TEXT); DROP TABLE nit_main_table; --"), SQLITE_ERROR);
    EXPECT_EQ(DB_GetTableCount(db), 1) << "neither created nor dropped";
    EXPECT_EQ(DB_CreatTable(db, "sdt_main_table", "a TEXT,"), SQLITE_ERROR) << "a syntax error is no success";
    // Succeeds because the two failed attempts before it left no sdt_main_table behind.
    EXPECT_EQ(DB_CreatTable(db, "sdt_main_table", "service_id TEXT"), 0);
    EXPECT_EQ(DB_GetTableCount(db), 2);
    DB_Close(db);
}

TEST_F(EpgDbTest, OversizedInputIsRefusedAndLongValuesAreKept) {
    ASSERT_EQ(initSqliteDB(), 0);
    sqlite3 *db = nullptr;
    ASSERT_EQ(DB_Open(DB_FILE_NAME, &db), 0);
    // Builds a condition of exactly the given length: 12 characters up to the opening quote, then
    // nines, then the closing quote. For 20 that is 12 + 7 + 1. The length must be at least 13, or
    // the subtraction would wrap around.
    const auto condition = [](size_t length) {
        std::string text = "event_id = '";
        text += std::string(length - text.size() - 1, '9');
        return text + "'";
    };
    // Must be the same text the module puts before the condition, because its 31 characters are
    // counted against the limit.
    const std::string prefix = "DELETE FROM eit_pf_table WHERE ";
    // 31 + 8160 = 8191 characters are accepted, and one more is refused in the next line.
    EXPECT_EQ(DB_DeleteEx(db, "eit_pf_table", condition(8191 - prefix.size()).c_str()), 0) << "fits exactly";
    EXPECT_EQ(DB_DeleteEx(db, "eit_pf_table", condition(8192 - prefix.size()).c_str()), SQLITE_TOOBIG);
    EXPECT_EQ(DB_UpdateEx(db, "eit_pf_table", condition(20000).c_str(), "duration = '1'"), SQLITE_TOOBIG);
    char **result = nullptr;
    int rows = 0, columns = 0;
    EXPECT_EQ(DB_SelectEx(db, "eit_pf_table", condition(9000).c_str(), &result, &rows, &columns), SQLITE_TOOBIG);
    EXPECT_EQ(DB_InsertEx(db, "eit_pf_table", "event_id", condition(9000).c_str()), SQLITE_TOOBIG);
    // Creating a table has a lower limit: 7000 characters are refused here although other
    // statements may be longer.
    EXPECT_EQ(DB_CreatTable(db, "nit_main_table", std::string(7000, 'a').c_str()), SQLITE_TOOBIG);

    // Values are bound, not part of the statement: a 100000-byte text fits.
    const std::string text(100000, 'x');
    const DB_ColumnValue_t values[] = {{"event_id", "1"}, {"extended_event_text_char", text.c_str()}};
    ASSERT_EQ(DB_Insert(db, "eit_pf_extented_event_table", values, 2), 0);
    SelectResult r;
    // A pair count of 1 uses just the event_id as the condition, although the array also holds the
    // long text.
    ASSERT_EQ(DB_Select(db, "eit_pf_extented_event_table", values, 1, &r.table, &r.rows, &r.columns), 0);
    ASSERT_EQ(r.rows, 1);
    EXPECT_EQ(r.value(0, "extended_event_text_char"), text);
    DB_Close(db);
}

TEST_F(EpgDbTest, PathsThatDoNotFitAreRefused) {
    // Starts as a pointer that is not null, so the check below proves that a failed open resets
    // it.
    sqlite3 *db = reinterpret_cast<sqlite3 *>(1);
    // The filler and the final slash bring the whole path, file name included, to 256 characters,
    // one more than fits.
    const std::string longDir = directory_ + std::string(255 - directory_.size() - std::strlen(DB_FILE_NAME), 'd') + "/";
    // The directory really exists, so the refusal comes from the length of the path and not from a
    // missing folder.
    ASSERT_EQ(::mkdir(longDir.c_str(), 0700), 0);
    DB_SetDatabaseFilePath(longDir.c_str());
    EXPECT_EQ(DB_Open(DB_FILE_NAME, &db), SQLITE_CANTOPEN);
    EXPECT_EQ(db, nullptr);
    EXPECT_NE(::access((longDir + DB_FILE_NAME).c_str(), F_OK), 0) << "no file made under a cut path";
    EXPECT_EQ(initSqliteDB(), -1);

    // One filler character fewer gives a path of 255 characters, the longest that opens.
    const std::string fits = directory_ + std::string(254 - directory_.size() - std::strlen(DB_FILE_NAME), 'e') + "/";
    ASSERT_EQ(::mkdir(fits.c_str(), 0700), 0);
    DB_SetDatabaseFilePath(fits.c_str());
    ASSERT_EQ(DB_Open(DB_FILE_NAME, &db), 0) << "255 characters fit";
    DB_Close(db);
}

// Uses no fixture, because the fixture would set a directory.
TEST(EpgDbNoDirectory, NothingOpensBeforeTheDirectoryIsSet) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(DB_Open(DB_FILE_NAME, &db), SQLITE_CANTOPEN);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(initSqliteDB(), -1);
    // Setting a null path is accepted as a call, but the open that follows still finds no place
    // for the file.
    EXPECT_EQ(DB_SetDatabaseFilePath(nullptr), 0);
    EXPECT_EQ(DB_Open(DB_FILE_NAME, &db), SQLITE_CANTOPEN);
}

TEST_F(EpgDbTest, MissingArgumentsGiveMinusOne) {
    ASSERT_EQ(initSqliteDB(), 0);
    sqlite3 *db = nullptr;
    ASSERT_EQ(DB_Open(DB_FILE_NAME, &db), 0);
    const DB_ColumnValue_t pair[] = {{"service_id", "1"}};
    // The column is valid here and the value is null, which counts as a missing argument and not
    // as an SQL NULL.
    const DB_ColumnValue_t nullValue[] = {{"service_id", nullptr}};
    char **result = nullptr;
    int rows = 0, columns = 0;
    // Each call leaves out one argument or passes a count of 0. The expected -1 differs from the
    // positive SQLite codes, so a caller can tell a wrong call from a database error.
    const std::vector<std::function<int()>> calls = {
        [&] { return DB_Open(nullptr, &db); },
        [&] { return DB_Open(DB_FILE_NAME, nullptr); },
        [&] { return DB_Insert(nullptr, "eit_pf_table", pair, 1); },
        [&] { return DB_Insert(db, nullptr, pair, 1); },
        [&] { return DB_Insert(db, "eit_pf_table", nullptr, 1); },
        [&] { return DB_Insert(db, "eit_pf_table", pair, 0); },
        [&] { return DB_Insert(db, "eit_pf_table", nullValue, 1); },
        [&] { return DB_Delete(db, "eit_pf_table", nullptr, 1); },
        [&] { return DB_Delete(db, "eit_pf_table", pair, 0); },
        [&] { return DB_Update(db, "eit_pf_table", pair, 0, pair, 1); },
        [&] { return DB_Update(db, "eit_pf_table", pair, 1, nullptr, 1); },
        [&] { return DB_Update(db, "eit_pf_table", nullValue, 1, pair, 1); },
        [&] { return DB_UpdateEx(db, "eit_pf_table", nullptr, "duration = '1'"); },
        [&] { return DB_Select(db, "eit_pf_table", pair, 1, nullptr, &rows, &columns); },
        [&] { return DB_Select(db, "eit_pf_table", nullptr, 1, &result, &rows, &columns); },
        [&] { return DB_SelectEx(nullptr, "eit_pf_table", nullptr, &result, &rows, &columns); },
        [&] { return DB_GetCount(db, nullptr); },
        [&] { return DB_CreatTable(db, "nit_main_table", nullptr); },
        [&] { return DB_CreatTableEx(db, "nit_main_table", nullptr, 5); },
        [&] { return DB_InitContentNibbleDscrTableEx(nullptr); },
    };
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), -1) << "call " << i;
    // The failed selects must not have touched the result pointer.
    EXPECT_EQ(result, nullptr);
    DB_Close(db);
}

// The size given includes the terminating zero: two quotes become four characters and need five
// bytes.
TEST(EpgDbStrSort, DoublesQuotesWithinTheDestination) {
    char out[16];
    EXPECT_STREQ(DB_StrSort("it's", out, sizeof out), "it''s");
    EXPECT_STREQ(DB_StrSort("''", out, 5), "''''");
    EXPECT_EQ(DB_StrSort("''", out, 4), nullptr) << "needs five bytes";
    // When the destination is too small it is left as an empty string, not as a half-escaped one.
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(DB_StrSort("", out, 1), "");
    EXPECT_EQ(DB_StrSort(nullptr, out, sizeof out), nullptr);
    EXPECT_EQ(DB_StrSort("x", nullptr, sizeof out), nullptr);
    EXPECT_EQ(DB_StrSort("x", out, 0), nullptr);
}

TEST_F(EpgDbTest, LockedDatabaseGivesBusyWithinTheTimeOutAndKeepsItsRows) {
    ASSERT_EQ(initSqliteDB(), 0);
    const DB_ColumnValue_t row[] = {{"service_id", "1"}, {"event_id", "1"}};
    ASSERT_EQ(DB_InsertIntoDefaultDB("eit_pf_table", row, 2), 0);

    sqlite3 *holder = nullptr;
    // A second connection, opened directly through SQLite, plays the other writer. It bypasses the
    // module, so the module has no knowledge of the lock.
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The delete stays uncommitted, so the lock is held and there is a change that readers must
    // not see yet.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; DELETE FROM eit_pf_table;", nullptr, nullptr, nullptr), SQLITE_OK);

    const DB_ColumnValue_t another[] = {{"service_id", "2"}, {"event_id", "2"}};
    // The steady clock is used because a change of the system time would falsify the measured
    // wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DB_InsertIntoDefaultDB("eit_pf_table", another, 2), SQLITE_BUSY);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds are wide, half and five times the time-out, so that timer precision and a slow
    // machine do not fail the test while an immediate return or an endless wait does.
    EXPECT_GE(waited, std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS / 2)) << "it waited for the other writer";
    EXPECT_LT(waited, std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS * 5)) << "and then gave up";
    EXPECT_EQ(DB_UpdateDefaultDB("eit_pf_table", row, 2, another, 2), SQLITE_BUSY);
    EXPECT_EQ(DB_DeleteDefaultDBEx("eit_pf_table", nullptr), SQLITE_BUSY);

    // Readers go on while the writer holds the file.
    SelectResult r;
    // In write-ahead mode a reader sees the last committed state, so the row the holder has
    // deleted in its open transaction is still found.
    ASSERT_EQ(DB_SelectDefaultDB("eit_pf_table", row, 2, &r.table, &r.rows, &r.columns), 0);
    EXPECT_EQ(r.rows, 1);

    ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(holder);
    EXPECT_EQ(rawValue("SELECT service_id || ':' || event_id FROM eit_pf_table"), "1:1");
    // With the holder gone the same insert that was refused before succeeds, so the failed
    // attempts left no lock behind.
    EXPECT_EQ(DB_InsertIntoDefaultDB("eit_pf_table", another, 2), 0);
}

// Runs fn with a user that the file permissions apply to: in a child process that gives up root,
// or here when the tests do not run as root. Returns fn's result, or 1000 when that was not possible.
int withoutPrivileges(const std::function<int()> &fn) {
    // Root ignores file permissions, so other users can run fn directly and need no child process.
    if (::geteuid() != 0) return fn();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process may no longer change its
        // group. _exit leaves without the destructors and exit handlers, which would otherwise run
        // a second time in the child and remove the parent's folder.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1000 & 0xFF);
        ::_exit(fn() & 0xFF);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all count as "not possible".
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1000;
    const int code = WEXITSTATUS(status);
    // An exit status has 8 bits, so 1000 travels as 232 and is turned back here. fn must therefore
    // return values from 0 to 255 other than 232.
    return code == (1000 & 0xFF) ? 1000 : code;
}

TEST_F(EpgDbTest, ReadOnlyFileGivesAnErrorAndKeepsItsRows) {
    ASSERT_EQ(initSqliteDB(), 0);
    const DB_ColumnValue_t row[] = {{"service_id", "1"}, {"event_id", "1"}};
    ASSERT_EQ(DB_InsertIntoDefaultDB("eit_pf_table", row, 2), 0);
    // With the write-ahead file gone, the row is in the main file, which is the one made read-only
    // next.
    ASSERT_EQ(::access((dbPath() + "-wal").c_str(), F_OK), -1) << "the last close folded the journal in";
    ASSERT_EQ(::chmod(dbPath().c_str(), 0444), 0);
    // The folder is closed as well, because SQLite creates its journal files beside the database.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);

    const int outcome = withoutPrivileges([&] {
        // Tests the permissions before relying on them: reading must work and writing must fail,
        // otherwise the result 200 makes the test skip.
        const int readable = ::open(dbPath().c_str(), O_RDONLY);
        const int writable = ::open(dbPath().c_str(), O_WRONLY);
        if (readable < 0 || writable >= 0) return 200;  // the permissions do not apply
        ::close(readable);
        const DB_ColumnValue_t another[] = {{"service_id", "2"}, {"event_id", "2"}};
        const int inserted = DB_InsertIntoDefaultDB("eit_pf_table", another, 2);
        const int deleted = DB_DeleteDefaultDBEx("eit_pf_table", nullptr);
        const int updated = DB_UpdateDefaultDB("eit_pf_table", row, 2, another, 2);
        // 0 means that all three writes reported an error, and 100 that at least one claimed
        // success. Both fit into an exit status.
        return inserted != 0 && deleted != 0 && updated != 0 ? 0 : 100;
    });
    ::chmod(dir_.path().c_str(), 0700);
    ::chmod(dbPath().c_str(), 0644);
    // The permissions are already restored at this point, so the folder can be removed after a
    // skip too.
    if (outcome == 1000 || outcome == 200) GTEST_SKIP() << "file permissions cannot be made to apply here";
    EXPECT_EQ(outcome, 0) << "every write reports its failure";
    // Checks the file itself, since an error code alone would not show that the row stayed as it
    // was.
    EXPECT_EQ(rawValue("SELECT service_id || ':' || event_id FROM eit_pf_table"), "1:1");
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM eit_pf_table"), "1");
}

}  // namespace
