// The guide's queries on the database the EIT collection fills from the demo set: every answer of
// EPG_GetEventInfoEX and EPG_GetServiceInfoEX holds exactly the rows the same SELECT gives straight
// on SQLite, decoded into the records; search texts are values, never part of the statement.

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "epg.h"
#include "epg_db.h"
#include "ks_task.h"
#include "psisi.h"
#include "zapper.h"

namespace e2e {
namespace {

constexpr int kGuideWaitMs = 120000;
// The query records keep at most this many bytes of a text column.
constexpr size_t kTextLimit = 254;

using Row = std::vector<std::string>;  // column texts by the statement's column order

// Reads a fixed-size field that may lack a terminator: strnlen stops at the first NUL or after n
// bytes, so a language code that fills all three bytes is still read within bounds.
std::string text(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }
// Both sides of a comparison print numbers through this one decimal form, so a record field and a
// column's text become equal strings when their values are equal.
std::string num(unsigned long long v) { return std::to_string(v); }

// Fixture that fills the database once per test and then reads it over its own SQLite connection,
// apart from the query functions under test. The tests compare both sides as sorted lists of
// joined strings.
class GuideQueries : public MiddlewareTest {
protected:
    // The order matters: the scan creates the service records, the channel change needs one of
    // them as its key, and the waits on the tables only make sense once the task reports that it
    // is monitoring.
    void SetUp() override {
        start(E2E_DEMO_FOLDER);
        ASSERT_TRUE(scanAll());
        const std::vector<DemoService> all = demoServices();
        // The result is dereferenced at once, so the demo set must hold at least one valid
        // service.
        const DemoService &first = *std::find_if(all.begin(), all.end(), [](const DemoService &e) { return e.valid; });
        const service_info_t s = recordOf(first.onid, first.tsid, first.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        // The command's payload is the raw bytes of the service key, copied out of the local
        // record.
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
        ASSERT_TRUE(zeb::test::eventually([] { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }, kZapWaitMs));
        // Every valid service's schedule and p/f are in: the writes have settled.
        for (const DemoService &e : demoServices()) {
            // Services that are not valid are not waited for, since the wait below demands rows
            // for each service it looks at.
            if (!e.valid) continue;
            const std::string where = whereOf(e);
            // One schedule title is enough to go on, but present/following needs two rows, one for
            // each of the two events.
            ASSERT_TRUE(zeb::test::eventually([&] {
                return count("eit_Schedule_short_event_table" + where) > 0 && count("eit_pf_table" + where) >= 2;
            }, kGuideWaitMs)) << e.sid;
        }
        // The stick loops its files, so sections keep coming: wait until they change nothing, so
        // that the query and the straight SELECT read the same rows.
        size_t last = 0;
        // The sum of five row counts must be the same in two readings 1.5 seconds apart. With sums
        // of 900, 940 and 940 the third reading settles it. As last starts at 0 and rows already
        // exist here, the first reading cannot pass.
        ASSERT_TRUE(zeb::test::eventually([&] {
            KS_Sleep(1500);
            const size_t now = count("eit_Schedule_short_event_table") + count("eit_pf_short_event_table") +
                               count("eit_Schedule_table") + count("eit_pf_table") + count("sdt_main_table");
            const bool settled = now == last;
            last = now;
            return settled;
        }, kGuideWaitMs));
    }

    // Gives a clause with a leading space, to be put straight after a table name. The spelling
    // tansport_stream_id is the one the tables use, so correcting it here would make the statement
    // fail to prepare.
    static std::string whereOf(const DemoService &e) {
        return " WHERE original_network_id = '" + num(e.onid) + "' AND tansport_stream_id = '" + num(e.tsid) +
               "' AND service_id = '" + num(e.sid) + "'";
    }

    // The SELECT straight on SQLite, each row through `render` (which reads columns by name).
    std::vector<std::string> straight(const std::string &sql, const std::vector<std::string> &values,
                                      const std::function<std::string(const std::function<std::string(const char *)> &)> &render) const {
        std::vector<std::string> out;
        sqlite3 *db = nullptr;
        const std::string path = std::string(databaseDirectory_) + DB_FILE_NAME;
        // Opened read-only, so the test can neither create the file nor alter what the middleware
        // writes. If it cannot be opened, the caller sees an empty list.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails, and it has to be
            // closed all the same.
            sqlite3_close_v2(db);
            return out;
        }
        // The middleware may be writing at this moment; SQLite then retries for up to two seconds
        // before it reports the database as busy.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            // SQLite numbers its parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it take
            // its own copy of each value.
            for (size_t i = 0; i < values.size(); ++i)
                sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Looks a column up by name in the current row, so the render functions don't
                // depend on the column order of SELECT *. An unknown name fails the test and
                // yields an empty text.
                auto column = [&](const char *name) -> std::string {
                    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                        if (std::string(sqlite3_column_name(stmt, c)) != name) continue;
                        // SQLite returns a null pointer for a NULL column; it becomes an empty
                        // text, which number() then reads as 0.
                        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        return t ? std::string(t) : std::string();
                    }
                    ADD_FAILURE() << "no column " << name;
                    return {};
                };
                out.push_back(render(column));
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        // The statements set no order, so rows are sorted here and in asked() before they are
        // compared. Duplicates stay in, so a row returned twice on one side only is a difference.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The alias n is needed because columns are read by name. A database or table that cannot be
    // read yet counts as 0, so the waits in SetUp simply go on polling.
    size_t count(const std::string &fromWhere) const {
        const auto rows = straight("SELECT COUNT(*) AS n FROM " + fromWhere, {}, [](const auto &c) { return c("n"); });
        return rows.empty() ? 0 : std::stoul(rows[0]);
    }
};

// A text column as the records keep it.
std::string kept(const std::string &column) { return column.substr(0, std::min(column.size(), kTextLimit)); }
// Cut to three bytes, the same length the record side reads from its language field.
std::string language(const std::string &column) { return column.substr(0, std::min<size_t>(column.size(), 3)); }
// An empty text, which also stands for NULL, is 0; text that does not start with a number makes
// stoull throw.
u64 number(const std::string &column) { return column.empty() ? 0 : std::stoull(column); }

// The argument must point to an EPG_ShortEvent_t, which the family and flag of the case ensure.
// Name and text are taken by their stored lengths, not up to a terminator.
std::string shortEventRecord(const void *v) {
    const auto *s = static_cast<const EPG_ShortEvent_t *>(v);
    return text(s->language, 3) + "|" + std::string(s->name, s->nameLength) + "|" + std::string(s->text, s->textLength);
}
// Counterpart of shortEventRecord: the fields and separators must stay in the same order in both,
// or every row would differ.
std::string shortEventColumns(const std::function<std::string(const char *)> &c) {
    return language(c("ISO_639_language_code")) + "|" + kept(c("event_name")) + "|" + kept(c("short_event_text_description"));
}

// One kind of event query: what to ask for, which table holds the same data, and two functions
// that must produce identical text from a record and from a row. They are plain function pointers,
// so the lambdas in the table cannot capture anything.
struct EventCase {
    const char *name;
    u32 family;
    u32 flag;
    // Goes into the SQL text itself, because a table name cannot be a bound parameter; it must
    // therefore stay a constant of this table.
    const char *table;
    // The value record as text, and the same from the straight row's columns.
    std::string (*fromRecord)(const void *);
    std::string (*fromColumns)(const std::function<std::string(const char *)> &);
};

// TitleSearchesAreTheBoundLikesRows picks the "short" case by its index 1, so new cases belong
// after it, or that index has to change too.
const EventCase kEventCases[] = {
    {"status", EPG_FAMILY_SCHEDULE, EPG_REQ_STATUS, "eit_Schedule_table",
     [](const void *v) {
         const auto *s = static_cast<const EPG_EventStatus_t *>(v);
         return num(s->running_status) + "|" + num(s->free_CA_mode);
     },
     [](const auto &c) { return num(static_cast<u8>(number(c("running_status")))) + "|" + num(static_cast<u8>(number(c("free_CA_mode")))); }},
    {"short", EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, "eit_Schedule_short_event_table",
     shortEventRecord, shortEventColumns},
    {"pf short", EPG_FAMILY_PF, EPG_REQ_SHORT_EVENT, "eit_pf_short_event_table",
     shortEventRecord, shortEventColumns},
    {"pf extended", EPG_FAMILY_PF, EPG_REQ_EXTENDED_EVENT, "eit_pf_extented_event_table",
     [](const void *v) {
         const auto *s = static_cast<const EPG_ExtendedEvent_t *>(v);
         return text(s->language, 3) + "|" + std::string(s->text, s->textLength);
     },
     [](const auto &c) {
         // Extended texts have a larger limit than the other text columns: 1023 bytes instead of
         // kTextLimit.
         const std::string t = c("extended_event_text_char");
         return language(c("ISO_639_language_code")) + "|" + t.substr(0, std::min<size_t>(t.size(), 1023));
     }},
    {"content", EPG_FAMILY_SCHEDULE, EPG_REQ_CONTENT, "eit_Schedule_content_table",
     [](const void *v) { return num(static_cast<const EPG_Content_t *>(v)->nibbles); },
     [](const auto &c) {
         // Packs both levels into one byte, the first in the upper half: levels 5 and 2 give 0x52,
         // compared as "82".
         return num(static_cast<u8>((number(c("content_nibble_level_1")) & 0x0F) << 4 | (number(c("content_nibble_level_2")) & 0x0F)));
     }},
    {"component", EPG_FAMILY_PF, EPG_REQ_COMPONENT, "eit_pf_component_table",
     [](const void *v) {
         const auto *s = static_cast<const EPG_Component_t *>(v);
         return num(s->stream_content) + "|" + num(s->component_type) + "|" + num(s->component_tag) + "|" +
                text(s->language, 3) + "|" + std::string(s->description, s->descriptionLength);
     },
     [](const auto &c) {
         // The column values are narrowed to eight bits before printing, so a stored 257 would be
         // compared as 1.
         return num(static_cast<u8>(number(c("stream_content")))) + "|" + num(static_cast<u8>(number(c("component_type")))) +
                "|" + num(static_cast<u8>(number(c("component_tag")))) + "|" + language(c("ISO_639_language_code")) + "|" +
                kept(c("component_description"));
     }},
};

// The common front part of a row's text on both sides. It ends with a separator, so the value's
// own fields can be appended directly.
std::string entryKey(u64 sid, u64 tsid, u64 onid, u64 start, u64 duration, u64 eventId) {
    return num(sid) + "|" + num(tsid) + "|" + num(onid) + "|" + num(start) + "|" + num(duration) + "|" + num(eventId) + "|";
}

// The query's answer, each entry as text; empty for no row.
std::vector<std::string> asked(const EventCase &c, u32 match, std::vector<DB_ColumnValue_t> pairs) {
    // The pairs were passed by value, so the array the condition points to lives through the call.
    // The texts inside the pairs are only pointers and must be kept alive by the caller.
    EPG_QueryCondition_t condition{};
    condition.kind = EPG_QUERY_PAIRS;
    condition.count = static_cast<u32>(pairs.size());
    condition.pairs = pairs.data();
    const EPG_InputEventInfo_t request{c.family, c.flag, match, 0, &condition};
    EPG_OutputEventInfo_t result{};
    std::vector<std::string> out;
    const int rc = EPG_GetEventInfoEX(&request, &result);
    // A failed call or an unexpected number of lists also gives an empty answer, which shows up as
    // a difference as soon as the straight SELECT has rows.
    if (rc == 0 && result.count == 1) {
        const auto *entries = static_cast<const EPG_ResultEntry_t *>(result.lists[0].entries);
        for (u64 i = 0; i < result.lists[0].count; ++i) {
            const EPG_ResultEntry_t &e = entries[i];
            out.push_back(entryKey(e.service_id, e.transport_stream_id, e.original_network_id, e.start_time, e.duration,
                                   e.event_id) +
                          c.fromRecord(e.value));
        }
    }
    // Runs on every path, after failure too, and only once the entries have been copied into
    // strings, since they point into the result.
    EPG_FreeOutputEventInfo(&result);
    std::sort(out.begin(), out.end());
    return out;
}

// The query's rows and the straight SELECT's. Writes of the EIT tasks may still fall between the
// two reads (a slow sanitizer build): only a difference that stays over three reads counts.
template <typename Read>
size_t expectSameRows(Read read) {
    std::pair<std::vector<std::string>, std::vector<std::string>> rows;
    // Each attempt reads both sides anew. The loop stops at the first match; otherwise the third
    // pair is the one that gets reported.
    for (int attempt = 0; attempt < 3; ++attempt) {
        rows = read();
        if (rows.first == rows.second) break;
        KS_Sleep(500);
    }
    EXPECT_EQ(rows.first, rows.second);
    // The count comes from the straight SELECT, so a caller can tell real matches from two empty
    // lists.
    return rows.second.size();
}

// Narrows each column to a fixed width before printing: 16 bits for the identifiers and 32 bits
// for start time and duration. An event_id of 65537 would thus be compared as 1.
std::string straightKey(const std::function<std::string(const char *)> &c) {
    return entryKey(static_cast<u16>(number(c("service_id"))), static_cast<u16>(number(c("tansport_stream_id"))),
                    static_cast<u16>(number(c("original_network_id"))), static_cast<u32>(number(c("start_time"))),
                    static_cast<u32>(number(c("duration"))), static_cast<u16>(number(c("event_id"))));
}

// Runs every case for every service of the demo set, the ones that are not valid included; for
// those an empty answer is right as long as the SELECT is empty too.
TEST_F(GuideQueries, EveryEventQueryReturnsTheRowsOfTheSameSelect) {
    size_t compared = 0;
    for (const DemoService &e : demoServices()) {
        // These strings must outlive the queries below, because the pairs hold only their c_str()
        // pointers.
        const std::string onid = num(e.onid), tsid = num(e.tsid), sid = num(e.sid);
        for (const EventCase &c : kEventCases) {
            SCOPED_TRACE(std::string(c.name) + " of " + sid);
            compared += expectSameRows([&] {
                return std::make_pair(
                    asked(c, 0, {{"original_network_id", onid.c_str()}, {"tansport_stream_id", tsid.c_str()},
                                 {"service_id", sid.c_str()}}),
                    straight(std::string("SELECT * FROM ") + c.table +
                                 " WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?",
                             {onid, tsid, sid}, [&](const auto &col) { return straightKey(col) + c.fromColumns(col); }));
            });
        }
    }
    // Two empty lists are equal, so without this check the test would also pass on an empty
    // database.
    EXPECT_GT(compared, 0u);
}

// Substring searches on the schedule's titles, among them texts that would change a statement built
// from them: the answer is the bound LIKE's, and the tables are all still there.
TEST_F(GuideQueries, TitleSearchesAreTheBoundLikesRows) {
    const EventCase &shortEvents = kEventCases[1];
    // The apostrophe texts would end a quoted literal if they were pasted into SQL. The wildcards
    // % and _ are not escaped on either side, so both act as LIKE wildcards: % finds every title
    // and _ every title that has at least one character.
    const char *const searches[] = {"a", "Nachrichten", "aujourd'hui", "'", "' OR '1'='1", "%", "_",
                                    "\"; DROP TABLE eit_Schedule_table; --", "Ça"};
    for (const char *search : searches) {
        SCOPED_TRACE(search);
        expectSameRows([&] {
            return std::make_pair(
                asked(shortEvents, EPG_MATCH_SUBSTRING, {{"event_name", search}}),
                straight("SELECT * FROM eit_Schedule_short_event_table WHERE event_name LIKE '%' || ? || '%'", {search},
                         [&](const auto &col) { return straightKey(col) + shortEvents.fromColumns(col); }));
        });
    }
    // The table named in the DROP text must still be there and filled; count() would give 0 if it
    // were gone.
    EXPECT_GT(count("eit_Schedule_table"), 0u);
    // Makes sure that a substring search finds something at all, as the comparisons above also
    // hold when both sides are empty.
    EXPECT_GT(asked(shortEvents, EPG_MATCH_SUBSTRING, {{"event_name", "a"}}).size(), 0u);
}

// The service query against sdt_main_table, name fields as their bytes.
TEST_F(GuideQueries, EveryServiceQueryReturnsItsSdtRow) {
    for (const DemoService &e : demoServices()) {
        const std::string onid = num(e.onid), tsid = num(e.tsid), sid = num(e.sid);
        SCOPED_TRACE(sid);
        std::vector<DB_ColumnValue_t> pairs{{"original_network_id", onid.c_str()}, {"tansport_stream_id", tsid.c_str()},
                                            {"service_id", sid.c_str()}};
        EPG_QueryCondition_t condition{};
        condition.kind = EPG_QUERY_PAIRS;
        condition.count = static_cast<u32>(pairs.size());
        condition.pairs = pairs.data();
        const EPG_InputServiceInfo_t request{0x01, 0, &condition};
        EPG_OutputServiceInfo_t result{};
        std::vector<std::string> got;
        // Follows the same pattern as asked(): one list is expected, its entries are copied into
        // strings, and only then is the result freed.
        if (EPG_GetServiceInfoEX(&request, &result) == 0 && result.count == 1) {
            const auto *entries = static_cast<const EPG_ServiceEntry_t *>(result.lists[0].entries);
            for (u64 i = 0; i < result.lists[0].count; ++i) {
                const auto *r = static_cast<const EPG_ServiceRecord_t *>(entries[i].record);
                got.push_back(num(entries[i].service_id) + "|" + num(entries[i].transport_stream_id) + "|" +
                              num(entries[i].original_network_id) + "|" + num(r->EIT_schedule_flag) + "|" +
                              num(r->EIT_present_following_flag) + "|" + num(r->running_status) + "|" +
                              num(r->free_CA_mode) + "|" + num(r->service_pf_version) + "|" +
                              num(r->service_schedule_version) + "|" + std::string(r->providerName, r->providerNameLength) + "|" +
                              std::string(r->serviceName, r->serviceNameLength));
            }
        }
        EPG_FreeOutputServiceInfo(&result);
        const auto want = straight(
            "SELECT * FROM sdt_main_table WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?",
            {onid, tsid, sid}, [](const auto &c) {
                // Flags and versions are narrowed to eight bits, like the byte-sized columns of
                // the event cases.
                auto byte = [&](const char *n) { return num(static_cast<u8>(number(c(n)))); };
                return num(static_cast<u16>(number(c("service_id")))) + "|" + num(static_cast<u16>(number(c("tansport_stream_id")))) +
                       "|" + num(static_cast<u16>(number(c("original_network_id")))) + "|" + byte("EIT_schedule_flag") + "|" +
                       byte("EIT_present_following_flag") + "|" + byte("running_status") + "|" + byte("free_CA_mode") +
                       "|" + byte("service_pf_version") + "|" + byte("service_schedule_version") + "|" + kept(c("service_provider_name")) + "|" + kept(c("service_name"));
            });
        EXPECT_EQ(got, want);
        // A valid service must have exactly one row. For the others it is enough that query and
        // SELECT agree, even on no row.
        if (e.valid) {
            ASSERT_EQ(got.size(), 1u);
            // The name is searched for inside the joined row, so it may be preceded by other bytes
            // in its field.
            EXPECT_NE(got[0].find(std::string(e.name.begin(), e.name.end())), std::string::npos) << "the name as stored";
        }
    }
}

}  // namespace
}  // namespace e2e
