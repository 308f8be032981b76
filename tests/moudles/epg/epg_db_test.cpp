/*
 * Checks the schema, the built-in genre rows and the row functions of the programme database, with
 * a new folder for every test. Data goes in through the DB_ functions and is read back in two
 * ways: through the module's own select, held by SelectResult, and through rawRows, which opens
 * the file by itself and so sees what was really written. The fixture sets the directory before
 * anything opens the database. Some tests build the full schema with initSqliteDB, others create
 * just the tables they need on their own handle. Functions with DefaultDB in their name take no
 * handle and can be mixed with an open one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epg_db_fixture.h"

namespace {

using zeb::test::EpgDbTest;
using zeb::test::SelectResult;

// The comma is added once there is text before it, so an empty list gives an empty string.
std::string join(const std::vector<std::string> &items) {
    std::string out;
    for (const auto &item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

TEST_F(EpgDbTest, FreshFileHasEveryTableInOrderWithItsColumns) {
    ASSERT_EQ(initSqliteDB(), 0);
    // rowid follows the order of creation, so this checks the order of the tables as well as their
    // names.
    EXPECT_EQ(join(rawRows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")),
              "nit_main_table,sdt_main_table,eit_pf_table,eit_pf_content_table,eit_pf_component_table,"
              "eit_pf_short_event_table,eit_pf_extented_event_table,eit_Schedule_table,eit_Schedule_content_table,"
              "eit_Schedule_component_table,eit_Schedule_short_event_table,eit_Schedule_extented_event_table,"
              "content_nibble_table");

    // The columns that the event tables begin with; the descriptor tables continue with the
    // event's id and times, which tie their rows to an event.
    const std::string event = "column_number,tansport_stream_id,original_network_id,service_id";
    const std::string eventTimes = event + ",event_id,start_time,duration";
    const struct {
        const char *table;
        std::string columns;
    } cases[] = {
        {"nit_main_table", "column_number,version_number,network_id,original_network_id,tansport_stream_id"},
        {"sdt_main_table",
         "column_number,version_number,tansport_stream_id,original_network_id,service_id,EIT_schedule_flag,"
         "EIT_present_following_flag,bouquet_name,service_provider_name,service_name,stream_content,component_type,"
         "component_tag,service_lcn,service_schedule_version,service_pf_version,running_status,free_CA_mode"},
        {"eit_pf_table", event + ",version_number,event_id,start_time,duration,running_status,free_CA_mode"},
        {"eit_Schedule_table", event + ",version_number,event_id,start_time,duration,running_status,free_CA_mode"},
        {"eit_pf_content_table",
         eventTimes + ",content_nibble_level_1,content_nibble_level_2,user_nibble_1,user_nibble_2"},
        {"eit_Schedule_content_table",
         eventTimes + ",content_nibble_level_1,content_nibble_level_2,user_nibble_1,user_nibble_2"},
        {"eit_pf_component_table",
         eventTimes + ",stream_content,component_type,component_tag,ISO_639_language_code,component_description"},
        {"eit_Schedule_component_table",
         eventTimes + ",stream_content,component_type,component_tag,ISO_639_language_code,component_description"},
        {"eit_pf_short_event_table", eventTimes + ",ISO_639_language_code,event_name,short_event_text_description"},
        {"eit_Schedule_short_event_table",
         eventTimes + ",ISO_639_language_code,event_name,short_event_text_description"},
        {"eit_pf_extented_event_table",
         eventTimes + ",ISO_639_language_code,item_description_char,item_char,extended_event_text_char"},
        {"eit_Schedule_extented_event_table",
         eventTimes + ",ISO_639_language_code,item_description_char,item_char,extended_event_text_char"},
        {"content_nibble_table",
         "column_number,content_nibble_level_1,content_nibble_level_2,user_nibble_1,user_nibble_2,"
         "ISO_639_language_code,content_nibble_description"},
    };
    for (const auto &c : cases) {
        // Lists the columns in table order, so a column that was moved fails just like one that is
        // missing.
        const std::string info = std::string("SELECT name FROM pragma_table_info('") + c.table + "')";
        EXPECT_EQ(join(rawRows(info)), c.columns) << c.table;
        const std::string types = std::string("SELECT DISTINCT type FROM pragma_table_info('") + c.table + "')";
        // One distinct type means that every column is TEXT, numbers included. That is why the SQL
        // in these tests quotes numbers and casts them before sorting by value.
        EXPECT_EQ(join(rawRows(types)), "TEXT") << c.table;
    }
    // The journal mode is stored in the file, so a separate connection sees it too.
    EXPECT_EQ(rawValue("PRAGMA journal_mode"), "wal");
}

TEST_F(EpgDbTest, GenreTableHoldsTheBuiltInRows) {
    ASSERT_EQ(initSqliteDB(), 0);
    // 75 English and 10 German rows make the 85. The German ones follow directly, with the numbers
    // 75 to 84.
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM content_nibble_table"), "85");
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM content_nibble_table WHERE ISO_639_language_code = 'eng'"), "75");
    EXPECT_EQ(rawValue("SELECT group_concat(column_number) FROM content_nibble_table WHERE "
                       "ISO_639_language_code = 'deu'"),
              "75,76,77,78,79,80,81,82,83,84");
    const struct {
        int row;
        const char *expected;
    } cases[] = {
        {0, "0|1|0|0|0|eng|movie/drama"},
        {8, "8|1|8|0|0|eng|adult movie/drama"},
        {21, "21|4|3|0|0|eng|football/soccer"},
        {32, "32|5|2|0|0|eng|entertainment programmes for 6 to14"},
        {74, "74|10|7|0|0|eng|gardening"},
        {75, "75|1|0|0|0|deu|Spielfilm/Serie"},
        {80, "80|6|0|0|0|deu|Leben & Genie\xC3\x9F" "en"},
        {84, "84|10|0|0|0|deu|Freizeit/Hobby"},
    };
    for (const auto &c : cases) {
        // The values come in column order: row number, two content nibbles, two user nibbles,
        // language, description.
        EXPECT_EQ(rawValue("SELECT * FROM content_nibble_table WHERE column_number = '" + std::to_string(c.row) + "'"),
                  c.expected);
    }
    // Every group counts its second nibble from 0 without a gap.
    EXPECT_EQ(join(rawRows("SELECT content_nibble_level_1 || ':' || COUNT(*) || ':' || "
                           "MAX(CAST(content_nibble_level_2 AS INTEGER)) FROM content_nibble_table WHERE "
                           "ISO_639_language_code = 'eng' GROUP BY content_nibble_level_1 "
                           "ORDER BY CAST(content_nibble_level_1 AS INTEGER)")),
              "1:9:8,2:5:4,3:4:3,4:12:11,5:6:5,6:7:6,7:12:11,8:4:3,9:8:7,10:8:7");
}

// A start on an existing file must neither lose rows nor add the genres a second time, but it must
// fill a genre table that has become empty.
TEST_F(EpgDbTest, StartingAgainKeepsRowsAndRefillsAnEmptiedGenreTable) {
    ASSERT_EQ(initSqliteDB(), 0);
    // The name begins with a character table selector, which has to survive as an ordinary byte.
    const DB_ColumnValue_t service[] = {{"service_id", "17"}, {"service_name", "\x15Kanal"}};
    ASSERT_EQ(DB_InsertIntoDefaultDB("sdt_main_table", service, 2), 0);

    ASSERT_EQ(initSqliteDB(), 0);
    ASSERT_EQ(DB_CreateNitTable(), 0);
    ASSERT_EQ(DB_CreateEitTable(), 0);
    // 170 here would mean that the second start had inserted the genres again.
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM content_nibble_table"), "85");
    EXPECT_EQ(rawValue("SELECT service_id, service_name FROM sdt_main_table"), "17|\x15Kanal");

    // A null condition deletes every row and leaves the table in place, which is the state the
    // next start has to repair.
    ASSERT_EQ(DB_DeleteDefaultDBEx("content_nibble_table", nullptr), 0);
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM content_nibble_table"), "0");
    ASSERT_EQ(initSqliteDB(), 0);
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM content_nibble_table"), "85");
}

TEST_F(EpgDbTest, CountsRows) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(DB_Open(DB_FILE_NAME, &db), 0);
    EXPECT_EQ(DB_GetTableCount(db), 0);
    ASSERT_EQ(DB_CreateEitScheduleTableEx(db), 0);
    ASSERT_EQ(DB_CreateContentNibbleDscrTableEx(db), 0);
    // sqlite_master lists the six tables and the key index of each EIT table.
    EXPECT_EQ(DB_GetTableCount(db), 11);
    EXPECT_EQ(DB_GetCount(db, "eit_Schedule_table"), 0);
    // The answer is 1 for an empty table and 0 for a filled one; creating the table does not fill
    // it.
    EXPECT_EQ(DB_CheckIfContentNibbleDscrTableEmptyEx(db), 1);
    ASSERT_EQ(DB_InitContentNibbleDscrTableEx(db), 0);
    EXPECT_EQ(DB_GetCount(db, "content_nibble_table"), 85);
    EXPECT_EQ(DB_CheckIfContentNibbleDscrTableEmptyEx(db), 0);
    EXPECT_EQ(DB_Close(db), SQLITE_OK);
}

// Starts every test with three rows: two events of service 1 with version 4 and one of service 2
// with version 5. Two events share a start time, so a condition has to name the right column to
// find a single row.
class EpgDbRowsTest : public EpgDbTest {
protected:
    void SetUp() override {
        EpgDbTest::SetUp();
        ASSERT_EQ(DB_Open(DB_FILE_NAME, &db_), 0);
        ASSERT_EQ(DB_CreateEitPfTableEx(db_), 0);
        for (const auto &row : std::vector<std::vector<const char *>>{
                 {"1", "100", "1700000000", "4"}, {"1", "101", "1700003600", "4"}, {"2", "200", "1700000000", "5"}}) {
            const DB_ColumnValue_t values[] = {{"service_id", row[0]},
                                               {"event_id", row[1]},
                                               {"start_time", row[2]},
                                               {"version_number", row[3]},
                                               {"duration", "3600"}};
            // running_status is left out on purpose of the inserted pairs and so stays NULL, which
            // later tests rely on.
            ASSERT_EQ(DB_Insert(db_, "eit_pf_table", values, 5), 0);
        }
    }
    void TearDown() override { DB_Close(db_); }

    sqlite3 *db_ = nullptr;
};

// All pairs are joined by AND, except that a star as the column or value of the first pair selects
// every row and the remaining pairs are ignored.
TEST_F(EpgDbRowsTest, SelectMatchesEveryPairOrEveryRowForStar) {
    const struct {
        std::vector<DB_ColumnValue_t> conditions;
        int rows;
    } cases[] = {
        {{{"service_id", "1"}}, 2},
        {{{"service_id", "1"}, {"start_time", "1700003600"}}, 1},
        {{{"service_id", "3"}}, 0},
        {{{"*", "*"}}, 3},
        {{{"service_id", "*"}}, 3},
        {{{"*", "2"}, {"event_id", "nothing"}}, 3},  // the first pair decides
    };
    for (const auto &c : cases) {
        SelectResult r;
        ASSERT_EQ(DB_Select(db_, "eit_pf_table", c.conditions.data(), static_cast<int>(c.conditions.size()), &r.table,
                            &r.rows, &r.columns),
                  0);
        EXPECT_EQ(r.rows, c.rows) << c.conditions[0].column << "=" << c.conditions[0].value;
        // An empty result reports 0 columns, so the width is checked only when there are rows.
        if (r.rows) {
            EXPECT_EQ(r.columns, 10);
        }
    }
    SelectResult r;
    const DB_ColumnValue_t one[] = {{"event_id", "101"}};
    ASSERT_EQ(DB_SelectDefaultDB("eit_pf_table", one, 1, &r.table, &r.rows, &r.columns), 0);
    ASSERT_EQ(r.rows, 1);
    EXPECT_STREQ(r.value(0, "start_time"), "1700003600");
    EXPECT_STREQ(r.value(0, "version_number"), "4");
    // The column names come before the data in the array, so row 0 of value() is the second row of
    // the table.
    EXPECT_STREQ(r.table[0], "column_number") << "the first row holds the column names";
}

// The condition tests version_number and the assignment changes the same column, so old and new
// value must not be mixed up when they are bound.
TEST_F(EpgDbRowsTest, UpdateSetsListedColumnsOfMatchingRowsOnly) {
    const DB_ColumnValue_t where[] = {{"service_id", "1"}, {"version_number", "4"}};
    const DB_ColumnValue_t set[] = {{"version_number", "6"}, {"running_status", "4"}};
    ASSERT_EQ(DB_Update(db_, "eit_pf_table", where, 2, set, 2), 0);
    // Joining with a NULL would make the whole text NULL, so the unset status of the third row is
    // shown as '-'.
    EXPECT_EQ(join(rawRows("SELECT service_id || ':' || event_id || ':' || version_number || ':' || "
                           "ifnull(running_status, '-') || ':' || start_time FROM eit_pf_table ORDER BY event_id")),
              "1:100:6:4:1700000000,1:101:6:4:1700003600,2:200:5:-:1700000000");
    // Both rows now have version 6, so the condition for version 4 finds nothing. That is a
    // success and not an error.
    ASSERT_EQ(DB_UpdateDefaultDB("eit_pf_table", where, 2, set, 1), 0) << "no row matches any more";
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM eit_pf_table WHERE version_number = '6'"), "2");
}

TEST_F(EpgDbRowsTest, DeleteRemovesMatchingRowsOrEveryRowForStar) {
    // Event 101 belongs to the same service and must stay, which shows that both pairs are
    // applied.
    const DB_ColumnValue_t one[] = {{"service_id", "1"}, {"event_id", "100"}};
    ASSERT_EQ(DB_Delete(db_, "eit_pf_table", one, 2), 0);
    EXPECT_EQ(join(rawRows("SELECT event_id FROM eit_pf_table ORDER BY event_id")), "101,200");
    const DB_ColumnValue_t star[] = {{"*", "*"}};
    ASSERT_EQ(DB_DeleteDefaultDB("eit_pf_table", star, 1), 0);
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM eit_pf_table"), "0");
}

TEST_F(EpgDbRowsTest, ProgramWrittenFragmentsRunAsOneStatement) {
    ASSERT_EQ(DB_InsertEx(db_, "eit_pf_table", "service_id,event_id", "'9','900'"), 0);
    // Written without a handle while db_ is still open; the select through db_ below finds this
    // row as well.
    ASSERT_EQ(DB_InsertIntoDefaultDBEx("eit_pf_table", "service_id,event_id", "'9','901'"), 0);
    ASSERT_EQ(DB_UpdateEx(db_, "eit_pf_table", "service_id = '9'", "duration = '60'"), 0);
    // Changes one of the two new rows from 60 to 30, so the select below shows that each update
    // reached its own rows.
    ASSERT_EQ(DB_UpdateDefaultDBEx("eit_pf_table", "event_id = '901'", "duration = '30'"), 0);
    SelectResult r;
    // The text is placed after WHERE, so it may go on with an ORDER BY.
    ASSERT_EQ(DB_SelectEx(db_, "eit_pf_table", "service_id = '9' ORDER BY event_id", &r.table, &r.rows, &r.columns), 0);
    ASSERT_EQ(r.rows, 2);
    EXPECT_STREQ(r.value(0, "duration"), "60");
    EXPECT_STREQ(r.value(1, "duration"), "30");
    SelectResult all;
    // A null condition leaves out the WHERE: three rows from the set-up and two new ones make 5.
    ASSERT_EQ(DB_SelectDefaultDBEx("eit_pf_table", nullptr, &all.table, &all.rows, &all.columns), 0);
    EXPECT_EQ(all.rows, 5);
    ASSERT_EQ(DB_DeleteEx(db_, "eit_pf_table", "service_id = '9'"), 0);
    EXPECT_EQ(DB_GetCount(db_, "eit_pf_table"), 3);
}

// A null pointer can mean an SQL NULL, an unknown column or a row out of range, so callers have to
// test the result before using it as a string.
TEST_F(EpgDbRowsTest, SqlNullReadsAsNullPointer) {
    SelectResult r;
    const DB_ColumnValue_t where[] = {{"event_id", "200"}};
    ASSERT_EQ(DB_Select(db_, "eit_pf_table", where, 1, &r.table, &r.rows, &r.columns), 0);
    ASSERT_EQ(r.rows, 1);
    EXPECT_EQ(r.value(0, "running_status"), nullptr) << "never written";
    EXPECT_STREQ(r.value(0, "event_id"), "200");
    EXPECT_EQ(r.value(0, "no_such_column"), nullptr);
    EXPECT_EQ(r.value(1, "event_id"), nullptr) << "past the last row";
    // The row number is checked at both ends; without that, -1 would reach the column names stored
    // before the data.
    EXPECT_EQ(r.value(-1, "event_id"), nullptr);
    EXPECT_EQ(DB_GetResultValue(nullptr, 1, 10, 0, "event_id"), nullptr);
    EXPECT_EQ(r.value(0, nullptr), nullptr);
}

// A select without a match succeeds with 0 rows, and its result is still handed to DB_FreeTable
// when r goes out of scope.
TEST_F(EpgDbRowsTest, EmptyResultIsFreeable) {
    SelectResult r;
    const DB_ColumnValue_t where[] = {{"event_id", "999"}};
    ASSERT_EQ(DB_Select(db_, "eit_pf_table", where, 1, &r.table, &r.rows, &r.columns), 0);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.columns, 0);
    EXPECT_EQ(r.value(0, "event_id"), nullptr);
    // Freeing a null result has to be harmless, because SelectResult does it whenever a select has
    // failed.
    DB_FreeTable(nullptr);
}

}  // namespace
