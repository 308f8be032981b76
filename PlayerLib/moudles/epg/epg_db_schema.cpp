/*
 * Holds the fixed description of the programme database: the column lists, the genre rows and a
 * list that ties each table name to its columns. A name is checked in two steps: findTable turns a
 * table name into its entry in kTables, then hasColumn looks for a column within that entry. Since
 * SQL cannot bind table or column names as parameters, such a lookup is how a name can be checked
 * before it goes into a statement. Everything here is constant, so the lookups share no changing
 * state and need no set-up call.
 */
#include "epg_db_schema.h"

#include <cstring>

extern "C" {

// Column names are matched byte for byte, so code that names a column must use the spelling found
// here, "tansport_stream_id" included.
const DB_ColumnDesc_t nit_struct[5] = {
    {"column_number", "TEXT"},       {"version_number", "TEXT"},     {"network_id", "TEXT"},
    {"original_network_id", "TEXT"}, {"tansport_stream_id", "TEXT"},
};

// Here the version is the second column and the stream id comes before the original network id,
// the reverse of nit_struct. Positions therefore don't carry over from one list to another; look
// columns up by name.
const DB_ColumnDesc_t sdt_struct[18] = {
    {"column_number", "TEXT"},         {"version_number", "TEXT"},
    {"tansport_stream_id", "TEXT"},    {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},            {"EIT_schedule_flag", "TEXT"},
    {"EIT_present_following_flag", "TEXT"}, {"bouquet_name", "TEXT"},
    {"service_provider_name", "TEXT"}, {"service_name", "TEXT"},
    {"stream_content", "TEXT"},        {"component_type", "TEXT"},
    {"component_tag", "TEXT"},         {"service_lcn", "TEXT"},
    {"service_schedule_version", "TEXT"}, {"service_pf_version", "TEXT"},
    {"running_status", "TEXT"},        {"free_CA_mode", "TEXT"},
};

// Used for both the present/following and the schedule event table, so a change here alters both.
// The version number stands before event_id, which puts event_id at index 5, while the four detail
// lists below have it at index 4.
const DB_ColumnDesc_t eit_struct[10] = {
    {"column_number", "TEXT"}, {"tansport_stream_id", "TEXT"}, {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},    {"version_number", "TEXT"},     {"event_id", "TEXT"},
    {"start_time", "TEXT"},    {"duration", "TEXT"},           {"running_status", "TEXT"},
    {"free_CA_mode", "TEXT"},
};

// The four event detail lists open with the same seven columns, column_number to duration, and
// differ only after them. They have no version_number, so that column can be asked for in the main
// event tables but not in these.
const DB_ColumnDesc_t eit_content_struct[11] = {
    {"column_number", "TEXT"},          {"tansport_stream_id", "TEXT"},     {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},             {"event_id", "TEXT"},               {"start_time", "TEXT"},
    {"duration", "TEXT"},               {"content_nibble_level_1", "TEXT"}, {"content_nibble_level_2", "TEXT"},
    {"user_nibble_1", "TEXT"},          {"user_nibble_2", "TEXT"},
};

const DB_ColumnDesc_t eit_component_struct[12] = {
    {"column_number", "TEXT"},  {"tansport_stream_id", "TEXT"}, {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},     {"event_id", "TEXT"},           {"start_time", "TEXT"},
    {"duration", "TEXT"},       {"stream_content", "TEXT"},     {"component_type", "TEXT"},
    {"component_tag", "TEXT"},  {"ISO_639_language_code", "TEXT"}, {"component_description", "TEXT"},
};

const DB_ColumnDesc_t eit_short_event_struct[10] = {
    {"column_number", "TEXT"}, {"tansport_stream_id", "TEXT"},    {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},    {"event_id", "TEXT"},              {"start_time", "TEXT"},
    {"duration", "TEXT"},      {"ISO_639_language_code", "TEXT"}, {"event_name", "TEXT"},
    {"short_event_text_description", "TEXT"},
};

const DB_ColumnDesc_t eit_extended_event_struct[11] = {
    {"column_number", "TEXT"},         {"tansport_stream_id", "TEXT"}, {"original_network_id", "TEXT"},
    {"service_id", "TEXT"},            {"event_id", "TEXT"},           {"start_time", "TEXT"},
    {"duration", "TEXT"},              {"ISO_639_language_code", "TEXT"}, {"item_description_char", "TEXT"},
    {"item_char", "TEXT"},             {"extended_event_text_char", "TEXT"},
};

// Describes the database table that has the same name as the array content_nibble_table. It has
// seven columns against the six fields of a DB_ContentNibbleRow_t, because column_number has no
// counterpart in the row. The nibbles are numbers in the array but TEXT in the table.
const DB_ColumnDesc_t content_table_struct[7] = {
    {"column_number", "TEXT"}, {"content_nibble_level_1", "TEXT"}, {"content_nibble_level_2", "TEXT"},
    {"user_nibble_1", "TEXT"}, {"user_nibble_2", "TEXT"},          {"ISO_639_language_code", "TEXT"},
    {"content_nibble_description", "TEXT"},
};

// German rows exist only for the main genres, with second nibble 0: {4, 3} is "football/soccer" in
// English but has no "deu" row, while {4, 0} has both. Keep DB_CONTENT_NIBBLE_ROWS equal to the
// number of rows: with fewer rows the rest would be zero-filled with NULL strings, with more the
// array doesn't compile. The literal split after \x9F is needed, since a hex escape takes in every
// hex digit that follows and would swallow the "e" of "en".
const DB_ContentNibbleRow_t content_nibble_table[DB_CONTENT_NIBBLE_ROWS] = {
    {1, 0, 0, 0, "eng", "movie/drama"},
    {1, 1, 0, 0, "eng", "detective/thriller"},
    {1, 2, 0, 0, "eng", "adventure/western/war"},
    {1, 3, 0, 0, "eng", "science fiction/fantasy/horror"},
    {1, 4, 0, 0, "eng", "comedy"},
    {1, 5, 0, 0, "eng", "soap/melodrama/folkloric"},
    {1, 6, 0, 0, "eng", "romance"},
    {1, 7, 0, 0, "eng", "serious/classical/religious/historical movie/drama"},
    {1, 8, 0, 0, "eng", "adult movie/drama"},
    {2, 0, 0, 0, "eng", "news/current affairs"},
    {2, 1, 0, 0, "eng", "news/weather report"},
    {2, 2, 0, 0, "eng", "news magazine"},
    {2, 3, 0, 0, "eng", "documentary"},
    {2, 4, 0, 0, "eng", "discussion/interview/debate"},
    {3, 0, 0, 0, "eng", "show/game show"},
    {3, 1, 0, 0, "eng", "game show/quiz/contest"},
    {3, 2, 0, 0, "eng", "variety show"},
    {3, 3, 0, 0, "eng", "talk show"},
    {4, 0, 0, 0, "eng", "sports"},
    {4, 1, 0, 0, "eng", "special events"},
    {4, 2, 0, 0, "eng", "sports magazines"},
    {4, 3, 0, 0, "eng", "football/soccer"},
    {4, 4, 0, 0, "eng", "tennis/squash"},
    {4, 5, 0, 0, "eng", "team sports"},
    {4, 6, 0, 0, "eng", "athletics"},
    {4, 7, 0, 0, "eng", "motor sport"},
    {4, 8, 0, 0, "eng", "water sport"},
    {4, 9, 0, 0, "eng", "winter sports"},
    {4, 10, 0, 0, "eng", "equestrian"},
    {4, 11, 0, 0, "eng", "martial sports"},
    {5, 0, 0, 0, "eng", "children's/youth programmes"},
    {5, 1, 0, 0, "eng", "pre-school children's programmes"},
    {5, 2, 0, 0, "eng", "entertainment programmes for 6 to14"},
    {5, 3, 0, 0, "eng", "entertainment programmes for 10 to 16"},
    {5, 4, 0, 0, "eng", "informational/educational/school programmes"},
    {5, 5, 0, 0, "eng", "cartoons/puppets"},
    {6, 0, 0, 0, "eng", "music/ballet/dance"},
    {6, 1, 0, 0, "eng", "rock/pop"},
    {6, 2, 0, 0, "eng", "serious music/classical music"},
    {6, 3, 0, 0, "eng", "folk/traditional music"},
    {6, 4, 0, 0, "eng", "jazz"},
    {6, 5, 0, 0, "eng", "musical/opera"},
    {6, 6, 0, 0, "eng", "ballet"},
    {7, 0, 0, 0, "eng", "arts/culture"},
    {7, 1, 0, 0, "eng", "performing arts"},
    {7, 2, 0, 0, "eng", "fine arts"},
    {7, 3, 0, 0, "eng", "religion"},
    {7, 4, 0, 0, "eng", "popular culture/traditional arts"},
    {7, 5, 0, 0, "eng", "literature"},
    {7, 6, 0, 0, "eng", "film/cinema"},
    {7, 7, 0, 0, "eng", "experimental film/video"},
    {7, 8, 0, 0, "eng", "broadcasting/press"},
    {7, 9, 0, 0, "eng", "new media"},
    {7, 10, 0, 0, "eng", "arts/culture magazines"},
    {7, 11, 0, 0, "eng", "fashion"},
    {8, 0, 0, 0, "eng", "social/political issues/economics"},
    {8, 1, 0, 0, "eng", "magazines/reports/documentary"},
    {8, 2, 0, 0, "eng", "economics/social advisory"},
    {8, 3, 0, 0, "eng", "remarkable people"},
    {9, 0, 0, 0, "eng", "education/science/factual topics"},
    {9, 1, 0, 0, "eng", "nature/animals/environment"},
    {9, 2, 0, 0, "eng", "technology/natural sciences"},
    {9, 3, 0, 0, "eng", "medicine/physiology/psychology"},
    {9, 4, 0, 0, "eng", "foreign countries/expeditions"},
    {9, 5, 0, 0, "eng", "social/spiritual sciences"},
    {9, 6, 0, 0, "eng", "further education"},
    {9, 7, 0, 0, "eng", "languages"},
    {10, 0, 0, 0, "eng", "leisure hobbies"},
    {10, 1, 0, 0, "eng", "tourism/travel"},
    {10, 2, 0, 0, "eng", "handicraft"},
    {10, 3, 0, 0, "eng", "motoring"},
    {10, 4, 0, 0, "eng", "fitness and health"},
    {10, 5, 0, 0, "eng", "cooking"},
    {10, 6, 0, 0, "eng", "advertisement/shopping"},
    {10, 7, 0, 0, "eng", "gardening"},
    {1, 0, 0, 0, "deu", "Spielfilm/Serie"},
    {2, 0, 0, 0, "deu", "Nachrichten/Aktuelles"},
    {3, 0, 0, 0, "deu", "Show"},
    {4, 0, 0, 0, "deu", "Sport"},
    {5, 0, 0, 0, "deu", "Kinderprogramm"},
    {6, 0, 0, 0, "deu", "Leben & Genie\xC3\x9F" "en"},
    {7, 0, 0, 0, "deu", "Kultur"},
    {8, 0, 0, 0, "deu", "Gesellschaft"},
    {9, 0, 0, 0, "deu", "Bildung/Wissenschaft"},
    {10, 0, 0, 0, "deu", "Freizeit/Hobby"},
};

}  // extern "C"

namespace zeb::epgdb {

// Each number must equal the length of the array beside it, because hasColumn relies on it: too
// large and it reads past the array, too small and the last columns are refused. The
// present/following and schedule tables point to the same five column arrays.
const std::array<TableSchema, 13> kTables = {{
    {"nit_main_table", nit_struct, 5},
    {"sdt_main_table", sdt_struct, 18},
    {"eit_pf_table", eit_struct, 10},
    {"eit_pf_content_table", eit_content_struct, 11},
    {"eit_pf_component_table", eit_component_struct, 12},
    {"eit_pf_short_event_table", eit_short_event_struct, 10},
    {"eit_pf_extented_event_table", eit_extended_event_struct, 11},
    {"eit_Schedule_table", eit_struct, 10},
    {"eit_Schedule_content_table", eit_content_struct, 11},
    {"eit_Schedule_component_table", eit_component_struct, 12},
    {"eit_Schedule_short_event_table", eit_short_event_struct, 10},
    {"eit_Schedule_extented_event_table", eit_extended_event_struct, 11},
    {"content_nibble_table", content_table_struct, 7},
}};

// Returns a pointer into kTables, which stays valid while the program runs and must not be freed.
// The match is case-sensitive, stricter than SQLite's own: "eit_schedule_table" is not found,
// "eit_Schedule_table" is.
const TableSchema *findTable(const char *name) {
    // strcmp must not be given a null pointer, so a missing name counts as unknown.
    if (!name) return nullptr;
    for (const TableSchema &table : kTables) {
        if (std::strcmp(table.name, name) == 0) return &table;
    }
    // SQLite's own "sqlite_master" is not in the list and ends here too, so a caller that accepts
    // it has to deal with it separately.
    return nullptr;
}

// Takes a reference, so the result of findTable must be tested for null before it is passed on.
bool hasColumn(const TableSchema &table, const char *column) {
    if (!column) return false;
    // The same column may be valid for one table and not another: "event_name" is found in the
    // short event tables but not in eit_pf_table.
    for (int i = 0; i < table.count; ++i) {
        if (std::strcmp(table.columns[i].name, column) == 0) return true;
    }
    // The "*" that stands for every row in conditions is no column name and gives false as well,
    // so it has to be recognised before this check.
    return false;
}

}  // namespace zeb::epgdb
