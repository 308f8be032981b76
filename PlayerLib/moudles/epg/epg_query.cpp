/*
 * Answers look-ups in the EPG tables and hands the rows back as heap lists, which the caller gives
 * back through the matching free function. A request's condition is checked first, then select
 * runs it on the calling thread's own connection, and buildList turns the text rows into entries.
 * For events, valueOf decodes the part that the request's flags ask for. Event and service
 * look-ups share these steps and differ in the table, the entry type and the function that frees
 * the entries. Until the module is initialised, the four entry points answer -1.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "epg.h"
#include "epg_db.h"
#include "epg_internal.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace zeb::epg {

namespace {

constexpr u32 kTrace = EPG_TRACE_MODULE;
// Answer of a look-up that ran but matched nothing. It is negative to stay apart from SQLite's
// error codes, which are positive and passed through unchanged.
constexpr int kNoRow = -2;
// Given when the entries or one of their values cannot be allocated; a failed list head gives -1
// instead.
constexpr int kNoMemory = -3;

// A select result that frees itself; its values by column name.
struct Rows {
    // Runs on every way out of a look-up, so whatever must outlast it is copied out of the table
    // first. A copied Rows would free the same table twice, which is why it is passed by
    // reference.
    ~Rows() { DB_FreeTable(table); }
    const char *at(int row, const char *column) const { return DB_GetResultValue(table, rows, columns, row, column); }
    char **table = nullptr;
    int rows = 0;
    int columns = 0;
};

// Reads the leading decimal digits and stops at the first other character: "12a" gives 12, while
// null, empty text or a leading minus sign gives 0.
u64 number(const char *text) {
    u64 value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<u64>(*text - '0');
    return value;
}

// Keeps the low four bits, so 18 becomes 2 and two nibbles packed into one byte cannot disturb
// each other.
u8 nibble(const char *text) { return static_cast<u8>(number(text) & 0x0F); }

// Copies at most limit bytes of the text and a terminating zero; the length copied.
size_t copyText(char *to, const char *text, size_t limit) {
    // A null column leaves the buffer untouched; it reads as empty text because the callers zero
    // the record first.
    if (!text) return 0;
    const size_t n = strnlen(text, limit);
    std::memcpy(to, text, n);
    // The zero can land at index limit itself, so the buffer needs limit + 1 bytes: 255 for a text
    // cut at 254.
    to[n] = '\0';
    return n;
}

// Fills at most three bytes and adds no terminating zero, so the field must not be read as a C
// string. A shorter code leaves the remaining bytes as they were.
void copyLanguage(char (&to)[3], const char *text) {
    if (text) std::memcpy(to, text, strnlen(text, 3));
}

// The queries come from a few threads of the user interface, over and over (the programme refresh
// asks once per service): each thread keeps its own connection instead of opening the file per
// query.
thread_local Connection t_connection;

int select(const char *table, const EPG_QueryCondition_t &condition, u32 match, Rows &out) {
    // The cap keeps a count above 0x7FFFFFFF from turning negative in the cast.
    const int count = static_cast<int>(std::min<u32>(condition.count, 0x7FFFFFFF));
    sqlite3 *db = t_connection.db();
    if (!db) return SQLITE_CANTOPEN;
    const int rc = match == EPG_MATCH_SUBSTRING
                       ? DB_SelectLike(db, table, condition.pairs, count, &out.table, &out.rows, &out.columns)
                       : DB_Select(db, table, condition.pairs, count, &out.table, &out.rows, &out.columns);
    // Only positive codes, the range of SQLite's errors, are reported to the connection.
    if (rc > 0) t_connection.failed(rc);
    return rc;
}

// -1 for a missing or refused request, 1 for a condition kind that asks for nothing, else 0.
int checkCondition(const EPG_QueryCondition_t *condition) {
    if (!condition || condition->kind == EPG_QUERY_REFUSED) return -1;
    // Tested before the pairs, so such a condition answers 1 whatever its count and pairs hold.
    if (condition->kind != EPG_QUERY_PAIRS) return 1;
    // Without pairs nothing would narrow the select, so the request is refused rather than run.
    if (condition->count == 0 || !condition->pairs) return -1;
    return 0;
}

// Makes the heap record for one row, owned by the entry it is put in. Null means no memory or an
// unknown type, and buildList gives up the whole list for either. A new type needs a case in both
// switches, one for the size and one for the fields, and a number within the range that
// freeEventEntries frees.
void *valueOf(u32 type, const Rows &rows, int row) {
    size_t size = 0;
    switch (type) {
    case EPG_VALUE_STATUS: size = sizeof(EPG_EventStatus_t); break;
    case EPG_VALUE_SHORT_EVENT: size = sizeof(EPG_ShortEvent_t); break;
    case EPG_VALUE_EXTENDED_EVENT: size = sizeof(EPG_ExtendedEvent_t); break;
    case EPG_VALUE_CONTENT: size = sizeof(EPG_Content_t); break;
    case EPG_VALUE_COMPONENT: size = sizeof(EPG_Component_t); break;
    case EPG_VALUE_GENRE: size = sizeof(EPG_GenreRecord_t); break;
    default: return nullptr;
    }
    void *value = KS_Malloc(static_cast<int>(size));
    if (!value) return nullptr;
    // Missing columns rely on this: copyText and copyLanguage skip null, so those fields stay
    // zero.
    std::memset(value, 0, size);
    auto col = [&](const char *name) { return rows.at(row, name); };
    switch (type) {
    case EPG_VALUE_STATUS: {
        auto *v = static_cast<EPG_EventStatus_t *>(value);
        v->running_status = static_cast<u8>(number(col("running_status")));
        v->free_CA_mode = static_cast<u8>(number(col("free_CA_mode")));
        break;
    }
    case EPG_VALUE_SHORT_EVENT: {
        auto *v = static_cast<EPG_ShortEvent_t *>(value);
        copyLanguage(v->language, col("ISO_639_language_code"));
        // The limit of 254 also keeps the length within its u8 field.
        v->nameLength = static_cast<u8>(copyText(v->name, col("event_name"), 254));
        v->textLength = static_cast<u8>(copyText(v->text, col("short_event_text_description"), 254));
        break;
    }
    case EPG_VALUE_EXTENDED_EVENT: {
        auto *v = static_cast<EPG_ExtendedEvent_t *>(value);
        copyLanguage(v->language, col("ISO_639_language_code"));
        v->textLength = static_cast<u16>(copyText(v->text, col("extended_event_text_char"), 1023));
        break;
    }
    case EPG_VALUE_CONTENT: {
        auto *v = static_cast<EPG_Content_t *>(value);
        // Level 1 goes into the high half: levels 2 and 5 give 0x25.
        v->nibbles = static_cast<u8>(nibble(col("content_nibble_level_1")) << 4 | nibble(col("content_nibble_level_2")));
        break;
    }
    case EPG_VALUE_COMPONENT: {
        auto *v = static_cast<EPG_Component_t *>(value);
        v->stream_content = static_cast<u8>(number(col("stream_content")));
        v->component_type = static_cast<u8>(number(col("component_type")));
        v->component_tag = static_cast<u8>(number(col("component_tag")));
        copyLanguage(v->language, col("ISO_639_language_code"));
        v->descriptionLength = static_cast<u16>(copyText(v->description, col("component_description"), 254));
        break;
    }
    case EPG_VALUE_GENRE: {
        auto *v = static_cast<EPG_GenreRecord_t *>(value);
        v->nibbles = static_cast<u8>(nibble(col("content_nibble_level_1")) << 4 | nibble(col("content_nibble_level_2")));
        v->userNibbles = static_cast<u8>(nibble(col("user_nibble_1")) << 4 | nibble(col("user_nibble_2")));
        copyLanguage(v->language, col("ISO_639_language_code"));
        v->descriptionLength = static_cast<u16>(copyText(v->description, col("content_nibble_description"), 127));
        break;
    }
    default: break;
    }
    return value;
}

// Frees the values, then the array, and empties the list; the list head itself stays with the
// caller. buildList also calls it on a partly filled list, where the rows not reached are still
// zero.
void freeEventEntries(EPG_ResultList_t &list) {
    auto *entries = static_cast<EPG_ResultEntry_t *>(list.entries);
    for (u64 i = 0; entries && i < list.count; ++i) {
        // An untouched entry has valueType 0 and is passed over.
        if (entries[i].valueType >= 1 && entries[i].valueType <= 7) KS_Free(entries[i].value);
        entries[i] = EPG_ResultEntry_t{};
    }
    KS_Free(entries);
    list.entries = nullptr;
    list.count = 0;
}

void freeServiceEntries(EPG_ResultList_t &list) {
    auto *entries = static_cast<EPG_ServiceEntry_t *>(list.entries);
    for (u64 i = 0; entries && i < list.count; ++i) {
        if (entries[i].valueType >= 1 && entries[i].valueType <= 4) KS_Free(entries[i].record);
        entries[i] = EPG_ServiceEntry_t{};
    }
    KS_Free(entries);
    list.entries = nullptr;
    list.count = 0;
}

// Shared by both free functions, with the entry type left to freeEntries. It frees the lists and
// their heads but not the result structure, which is the caller's. The fields are reset, so a
// second call finds no lists to walk.
template <typename FreeEntries>
int freeResult(EPG_OutputEventInfo_t *result, FreeEntries &&freeEntries) {
    if (!initialised()) return -1;
    if (!result) {
        diag_printf_error(kTrace, "EPG_FreeOutputEvent()- param error. \r\n");
        return -1;
    }
    for (u64 i = 0; result->lists && i < result->count; ++i) freeEntries(result->lists[i]);
    // A count without lists is only logged; the result is still reset and the answer is 0.
    if (!result->lists && result->count) diag_printf_error(kTrace, "EPG_FreeEventResults()- param error. \r\n");
    KS_Free(result->lists);
    result->lists = nullptr;
    result->count = 0;
    return 0;
}

// One list head with one entry per row, made by fill(entries, rows); the list is handed to the
// result only when it is whole.
template <typename Entry, typename Fill>
int buildList(const Rows &rows, EPG_OutputEventInfo_t *result, Fill &&fill, void (*freeEntries)(EPG_ResultList_t &)) {
    auto *head = static_cast<EPG_ResultList_t *>(KS_Malloc(sizeof(EPG_ResultList_t)));
    if (!head) return -1;
    *head = EPG_ResultList_t{};
    head->kind = EPG_RESULT_LIST_KIND;
    // The callers have already answered kNoRow for an empty result, so this is not 0.
    const size_t bytes = static_cast<size_t>(rows.rows) * sizeof(Entry);
    auto *entries = static_cast<Entry *>(KS_Malloc(static_cast<int>(bytes)));
    if (!entries) {
        KS_Free(head);
        return kNoMemory;
    }
    std::memset(entries, 0, bytes);
    head->entries = entries;
    // Set before the rows are filled, so that the clean-up after a failed row covers every entry
    // made so far.
    head->count = static_cast<u64>(rows.rows);
    for (int row = 0; row < rows.rows; ++row) {
        if (!fill(entries[row], row)) {
            freeEntries(*head);
            KS_Free(head);
            return kNoMemory;
        }
    }
    // The single head serves as an array of one, which is how freeResult walks it.
    result->lists = head;
    result->count = 1;
    return 0;
}


}  // namespace

}  // namespace zeb::epg

using namespace zeb::epg;

extern "C" {

// Gives one kind of data per call: the flags are tested in a fixed order and the first one set
// wins. The result is reset without being freed, so a list from an earlier call must be given back
// first.
int EPG_GetEventInfoEX(const EPG_InputEventInfo_t *request, EPG_OutputEventInfo_t *result) {
    if (!initialised() || !request || !result) return -1;
    const int checked = checkCondition(request->condition);
    if (checked < 0) return -1;
    // Leaves before the reset, so the caller gets 0 with its result as it was.
    if (checked > 0) return 0;
    *result = EPG_OutputEventInfo_t{};
    const Family &family = request->family == EPG_FAMILY_SCHEDULE ? kScheduleFamily : kPfFamily;
    const u32 flags = request->flags;
    const EPG_QueryCondition_t &condition = *request->condition;

    // Tests for a match without building a list. A failed select gives the same answer as no
    // match.
    auto exists = [&](const char *table, int none) {
        Rows rows;
        const int rc = select(table, condition, request->match, rows);
        return rc == 0 && rows.rows > 0 ? 0 : none;
    };
    if (flags & EPG_REQ_EXISTS) {
        return exists(request->family == EPG_FAMILY_PF ? kPfFamily.event : kScheduleFamily.event, -1);
    }
    const char *table = nullptr;
    u32 type = 0;
    if (flags & EPG_REQ_STATUS) {
        table = family.event;
        type = EPG_VALUE_STATUS;
    } else if (flags & EPG_REQ_SHORT_EVENT) {
        table = family.shortEvent;
        type = EPG_VALUE_SHORT_EVENT;
    } else if (flags & EPG_REQ_EXTENDED_EVENT) {
        table = family.extendedEvent;
        type = EPG_VALUE_EXTENDED_EVENT;
    } else if (flags & EPG_REQ_CONTENT) {
        table = family.content;
        type = EPG_VALUE_CONTENT;
    } else if (flags & EPG_REQ_GENRE) {
        // Genre descriptions are not kept per family, so this name does not come from the family.
        table = "content_nibble_table";
        type = EPG_VALUE_GENRE;
    } else if (flags & EPG_REQ_EXISTS_OR_NO_ROW) {
        // Unlike EPG_REQ_EXISTS this answers kNoRow, which the caller can tell from the -1 of a
        // refused request.
        return exists(family.event, kNoRow);
    } else if (flags & EPG_REQ_COMPONENT) {
        table = family.component;
        type = EPG_VALUE_COMPONENT;
    } else {
        // No known flag is set: success with an empty result.
        return 0;
    }
    Rows rows;
    const int rc = select(table, condition, request->match, rows);
    if (rc != 0) return rc;
    if (rows.rows == 0) return kNoRow;
    return buildList<EPG_ResultEntry_t>(
        rows, result,
        [&](EPG_ResultEntry_t &entry, int row) {
            entry.service_id = static_cast<u16>(number(rows.at(row, "service_id")));
            entry.transport_stream_id = static_cast<u16>(number(rows.at(row, "tansport_stream_id")));
            entry.original_network_id = static_cast<u16>(number(rows.at(row, "original_network_id")));
            entry.start_time = static_cast<u32>(number(rows.at(row, "start_time")));
            entry.duration = static_cast<u32>(number(rows.at(row, "duration")));
            entry.event_id = static_cast<u16>(number(rows.at(row, "event_id")));
            entry.valueType = type;
            entry.value = valueOf(type, rows, row);
            return entry.value != nullptr;
        },
        freeEventEntries);
}

int EPG_FreeOutputEventInfo(EPG_OutputEventInfo_t *result) { return freeResult(result, freeEventEntries); }

int EPG_GetServiceInfoEX(const EPG_InputServiceInfo_t *request, EPG_OutputServiceInfo_t *result) {
    if (!initialised() || !request || !result) return -1;
    const int checked = checkCondition(request->condition);
    if (checked < 0) return -1;
    if (checked > 0) return 0;
    *result = EPG_OutputServiceInfo_t{};
    // Either of the two low bits will do, and both lead to the same record. Without them the
    // request is refused, with the result already emptied.
    if (!(request->flags & 0x03)) return -1;
    Rows rows;
    const int rc = select("sdt_main_table", *request->condition, request->match, rows);
    if (rc != 0) return rc;
    if (rows.rows == 0) return kNoRow;
    return buildList<EPG_ServiceEntry_t>(
        rows, result,
        [&](EPG_ServiceEntry_t &entry, int row) {
            entry.service_id = static_cast<u16>(number(rows.at(row, "service_id")));
            // Spelled as in the row that EPG_SaveServiceInfo writes; the two must stay the same.
            entry.transport_stream_id = static_cast<u16>(number(rows.at(row, "tansport_stream_id")));
            entry.original_network_id = static_cast<u16>(number(rows.at(row, "original_network_id")));
            // Lies in the range that freeServiceEntries checks before it frees the record.
            entry.valueType = 1;
            auto *record = static_cast<EPG_ServiceRecord_t *>(KS_Malloc(sizeof(EPG_ServiceRecord_t)));
            if (!record) return false;
            std::memset(record, 0, sizeof *record);
            auto byte = [&](const char *column) { return static_cast<u8>(number(rows.at(row, column))); };
            record->EIT_present_following_flag = byte("EIT_present_following_flag");
            record->EIT_schedule_flag = byte("EIT_schedule_flag");
            record->running_status = byte("running_status");
            record->free_CA_mode = byte("free_CA_mode");
            record->service_pf_version = byte("service_pf_version");
            record->service_schedule_version = byte("service_schedule_version");
            record->providerNameLength =
                static_cast<u8>(copyText(record->providerName, rows.at(row, "service_provider_name"), 254));
            record->serviceNameLength = static_cast<u8>(copyText(record->serviceName, rows.at(row, "service_name"), 254));
            // Attached last; nothing after the allocation can fail, so no record is lost on the
            // way.
            entry.record = record;
            return true;
        },
        freeServiceEntries);
}

// Passes the service result straight to freeResult, so its type must stay compatible with the
// event result's.
int EPG_FreeOutputServiceInfo(EPG_OutputServiceInfo_t *result) { return freeResult(result, freeServiceEntries); }

}  // extern "C"
