/*
 * Takes raw EIT sections, stores their events in the programme tables and reports the dates that
 * changed. EPG_SendCmd copies a section into the queue of one of three tasks; the task drains its
 * queue into a batch and hands it to EPG_ProcessEitSections, which decodes the batch and writes it
 * in one transaction with a savepoint per section. SectionWriter decides per event whether it is
 * new, changed or already stored. The basic-info cache must follow the database, so entries made
 * by a section that is not kept are forgotten again. EPG_Init has to run first: EPG_SendCmd and
 * the filter calls return -1 until then.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "dt_clock.h"
#include "epg_basic_info.h"
#include "epg_db.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "psisi.h"

namespace zeb::epg {

// SQL text is built from these names, so they must match the database letter for letter, spellings
// such as "extented" included.
const Family kPfFamily{"eit_pf_table", "eit_pf_short_event_table", "eit_pf_extented_event_table",
                       "eit_pf_content_table", "eit_pf_component_table"};
const Family kScheduleFamily{"eit_Schedule_table", "eit_Schedule_short_event_table",
                             "eit_Schedule_extented_event_table", "eit_Schedule_content_table",
                             "eit_Schedule_component_table"};

namespace {

constexpr u32 kTrace = EPG_TRACE_MODULE;
constexpr u8 kEitPid = 0x12;
constexpr u32 kStackWords = 0x28000;
constexpr u32 kPriority = 81;
constexpr u64 kApplicationId = 16;
// Sections waiting in a queue are written in one transaction, up to this many.
constexpr size_t kBatchSections = 1000;

std::mutex g_initLock;
// Held by EPG_ProcessEitSections from before BEGIN until it returns, so the three tasks write one
// after another although each has its own connection.
std::mutex g_writeLock;
std::atomic<bool> g_initialised{false};
std::atomic<u32> s_EpgPFATaskid{0};
std::atomic<u32> s_EpgPFOTaskid{0};
std::atomic<u32> s_EpgSchTaskid{0};
// Sections posted and sections worked on, for waitUntilIdle.
std::atomic<u64> g_posted{0};
// Counts whole batches, including messages with a wrong command and sections that were refused;
// otherwise the two totals would not meet again and waitUntilIdle would run into its time-out.
std::atomic<u64> g_done{0};

template <typename Fn>
struct CallbackPair {
    void *user = nullptr;
    Fn function = nullptr;
};

// Guards the three pairs; taken alone and never held while a callback runs.
std::mutex g_callbackLock;
CallbackPair<EPG_EventInfoChangeExCallback_t> g_eventInfoChangeExCb;
CallbackPair<EPG_DateTimeChangeCallback_t> g_dateTimeChangeCb;
CallbackPair<EPG_EventInfoChangeCallback_t> g_eventInfoChangeCb;

// Returns a copy, so the callback runs after the lock is released and may itself register another
// one without deadlock. The price is that a pair replaced in the meantime can still be called once
// more.
template <typename Fn>
CallbackPair<Fn> load(const CallbackPair<Fn> &pair) {
    std::lock_guard<std::mutex> guard(g_callbackLock);
    return pair;
}

std::string decimal(u64 value) { return std::to_string(value); }

// Reads leading digits and stops at the first other character, so "12a" gives 12. A NULL column
// arrives as a null pointer and gives 0, as does empty text.
u64 parseNumber(const unsigned char *text) {
    u64 value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<u64>(*text - '0');
    return value;
}

// The three-byte code has no terminator; strnlen keeps the view inside the array and shortens it
// if a zero byte comes earlier.
std::string_view languageOf(const char code[3]) { return std::string_view(code, strnlen(code, 3)); }


// One section on its way into the tables.
class SectionWriter {
public:
    // Keeps references to the connection and the section, and accepted_ points into the section's
    // events, so both must outlive the writer and the event list must not change meanwhile.
    SectionWriter(Connection &connection, const EitSection &section)
        : connection_(connection), section_(section), family_(section.kind <= 2 ? kPfFamily : kScheduleFamily),
          schedule_(section.kind >= 3), tsid_(decimal(section.transportStreamId)),
          onid_(decimal(section.originalNetworkId)), sid_(decimal(section.serviceId)) {
        EPG_GetTodayWindow(&midnight_, &horizon_);
    }

    // False when a database step failed: the caller rolls the section back.
    bool write() {
        for (const EitEvent &event : section_.events) {
            if (!decide(event)) return false;
        }
        if (accepted_.empty()) return true;
        // Deletions go first because deleteAt works by start time: run after the inserts, it would
        // also remove the fresh row of a changed event that kept its start.
        for (u64 start : deletions_) {
            if (!deleteAt(start)) return false;
        }
        for (const EitEvent *event : accepted_) {
            if (!insert(*event)) return false;
        }
        return true;
    }

    const std::vector<const EitEvent *> &accepted() const { return accepted_; }
    // Schedule events entered in the basic-info cache by this section.
    const std::vector<u64> &cached() const { return cached_; }

private:
    // Sorts one event into accepted_ or leaves it out, and notes the stored rows it replaces.
    // Nothing is written yet, so all events of a section are judged against the same stored state.
    // False means a database error, not a rejected event.
    bool decide(const EitEvent &event) {
        if (schedule_) {
            // An event that ends exactly at midnight is already over: with midnight_ 86400, a
            // start of 82800 and a duration of 3600 is skipped, while 3601 is kept.
            if (event.start + event.duration <= midnight_ || event.start > horizon_) return true;
            // The call also updates the cache, so a repeated section is normally settled here
            // without reading the database.
            if (EPG_CheckAndUpdateBasicInfo(section_.originalNetworkId, section_.transportStreamId, section_.serviceId,
                                            event.start, event.duration, section_.version) == EPG_BASIC_INFO_SAME) {
                return true;
            }
            // Recorded before the database is touched, so that a later failure can take the entry
            // back.
            cached_.push_back(event.start);
        }
        if (!rowsLoaded_ && !loadRows()) return false;
        u8 version = 0;
        // The cache did not know the event, but the table may already hold it, for example after a
        // restart. The same start with the same version needs no write; -3 means the service has
        // no rows, so nothing can be displaced.
        const int found = EPG_GetEventDBVersion(rows_, event.start, &version);
        if (found == 0 && version == section_.version) return true;
        if (found == 0) deletions_.insert(event.start);
        // An event that moved, or changed in a new version (it may now run longer), must not leave
        // the rows it displaces beside it.
        if (found == -2 || found == 0) markOverlaps(event);
        accepted_.push_back(&event);
        return true;
    }

    // Rows of the service that the new event displaces; the schedule also drops rows outside the
    // window.
    void markOverlaps(const EitEvent &event) {
        // Times are half-open ranges. For a new event from 1000 to 4600, a row starting at 4000
        // overlaps, and so does one from 500 to 1100; a row starting at 4600 merely touches it and
        // stays.
        const u64 start = event.start;
        const u64 end = event.start + event.duration;
        for (const StoredRow &row : rows_) {
            const bool overlaps = row.start == start || (start < row.start && row.start < end) ||
                                  (row.start < start && start < row.start + row.duration);
            const bool outside = schedule_ && (row.start > horizon_ || row.start + row.duration < midnight_);
            if (overlaps || outside) deletions_.insert(row.start);
        }
    }

    // The service's rows in the family's event table as they stand before this section.
    bool loadRows() {
        sqlite3_stmt *stmt = connection_.statement(std::string("select start_time,duration,version_number from ") +
                                                   family_.event +
                                                   " where original_network_id = ? and tansport_stream_id = ? and "
                                                   "service_id = ?");
        if (!stmt || !bindTexts(stmt, {onid_, tsid_, sid_})) return false;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            rows_.push_back({parseNumber(sqlite3_column_text(stmt, 0)), parseNumber(sqlite3_column_text(stmt, 1)),
                             static_cast<u8>(parseNumber(sqlite3_column_text(stmt, 2)))});
        }
        // Ends the select before deletes on the same table begin. Any last result other than
        // SQLITE_DONE is an error, and then the rows read so far must not be relied on.
        sqlite3_reset(stmt);
        rowsLoaded_ = rc == SQLITE_DONE;
        return rowsLoaded_;
    }

    // Clears one start time of the service from the five tables of the family, so that no
    // descriptions remain without their event. The ids are bound network first here, whereas
    // insert binds the transport stream first.
    bool deleteAt(u64 start) {
        const std::string at = decimal(start);
        for (const char *table :
             {family_.event, family_.shortEvent, family_.extendedEvent, family_.content, family_.component}) {
            const int rc = connection_.run(std::string("delete from ") + table +
                                               " where original_network_id = ? and tansport_stream_id = ? and "
                                               "service_id = ? and start_time = ?",
                                           {onid_, tsid_, sid_, at});
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    }

    // Writes one event row and one row per description, content entry and language. Values are
    // bound by position, so their order must be the column order of the table. The ten
    // placeholders are completed with a bracket or, for tables with eleven columns, with one more
    // placeholder.
    bool insert(const EitEvent &e) {
        const std::string eventId = decimal(e.eventId);
        const std::string start = decimal(e.start);
        const std::string duration = decimal(e.duration);
        const std::string values = "values(?,?,?,?,?,?,?,?,?,?";
        int rc = connection_.run(std::string("insert into ") + family_.event + " " + values + ")",
                                 {"0", tsid_, onid_, sid_, decimal(section_.version), eventId, start, duration,
                                  decimal(e.runningStatus), decimal(e.freeCaMode)});
        if (rc != SQLITE_DONE) return false;
        for (const ShortEvent &s : e.shortEvents) {
            rc = connection_.run(std::string("insert into ") + family_.shortEvent + " " + values + ")",
                                 {"0", tsid_, onid_, sid_, eventId, start, duration, languageOf(s.language), s.name,
                                  s.text});
            if (rc != SQLITE_DONE) return false;
        }
        for (const ExtendedEvent &x : e.extendedEvents) {
            rc = connection_.run(std::string("insert into ") + family_.extendedEvent + " " + values + ",?)",
                                 {"0", tsid_, onid_, sid_, eventId, start, duration, languageOf(x.language), " ", " ",
                                  x.text});
            if (rc != SQLITE_DONE) return false;
        }
        // Each byte is split into its two levels: nibbles 0x41 is stored as 4 and 1.
        for (const Content &c : e.contents) {
            rc = connection_.run(std::string("insert into ") + family_.content + " " + values + ",?)",
                                 {"0", tsid_, onid_, sid_, eventId, start, duration, decimal(c.nibbles >> 4),
                                  decimal(c.nibbles & 0x0F), decimal(c.user >> 4), decimal(c.user & 0x0F)});
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    }

    Connection &connection_;
    const EitSection &section_;
    const Family &family_;
    const bool schedule_;
    const std::string tsid_, onid_, sid_;
    u64 midnight_ = 0;
    u64 horizon_ = 0;
    std::vector<const EitEvent *> accepted_;
    std::vector<u64> cached_;
    // A set, since several events can displace the same row and an event's own start may be
    // entered twice; each start is deleted once.
    std::set<u64> deletions_;
    // A snapshot taken when the first event needs it; it is not updated by the section's own
    // deletions and inserts.
    std::vector<StoredRow> rows_;
    bool rowsLoaded_ = false;
};

// Collects the distinct calendar days on which the events start, in order of appearance. Three
// events on two days give two dates; days beyond EPG_CHANGE_MAX_DATES are left out.
EPG_EventChangeInfo_t noticeOf(const EitSection &section, const std::vector<const EitEvent *> &events) {
    EPG_EventChangeInfo_t notice{};
    notice.service_id = section.serviceId;
    notice.transport_stream_id = section.transportStreamId;
    notice.original_network_id = section.originalNetworkId;
    for (const EitEvent *event : events) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        EPG_TransTimestampToDateTime(event->start, &year, &month, &day, &hour, &minute, &second);
        const EPG_ChangeDate_t date{static_cast<u32>(year), static_cast<u8>(month), static_cast<u8>(day), {0, 0}};
        const auto begin = notice.dates;
        const auto end = notice.dates + notice.dateCount;
        const bool known = std::any_of(begin, end, [&](const EPG_ChangeDate_t &d) {
            return d.year == date.year && d.month == date.month && d.day == date.day;
        });
        if (!known && notice.dateCount < EPG_CHANGE_MAX_DATES) notice.dates[notice.dateCount++] = date;
    }
    return notice;
}

// Without this the next repetition of the section would be reported as EPG_BASIC_INFO_SAME and
// skipped, although its events are not in the database.
void forget(const EitSection &section, const std::vector<u64> &starts) {
    for (u64 start : starts) {
        EPG_ForgetBasicInfo(section.originalNetworkId, section.transportStreamId, section.serviceId, start);
    }
}

// What has to survive until the end of the transaction: cached to undo the cache entries if it
// fails, notice and written to inform the listener once it is committed.
struct Outcome {
    EitSection section;
    std::vector<u64> cached;
    EPG_EventChangeInfo_t notice{};
    bool written = false;
};

// Body of the three tasks: waits for one message, then takes whatever else is queued without
// waiting. The connection belongs to the task and lives as long as its loop.
void eitTask(void *arg, const char *name, u32 firstCommand, u32 lastCommand) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(arg)->taskId;
    diag_printf_notify(kTrace, "%s start\r\n", name);
    Connection connection;
    for (;;) {
        std::vector<KS_QueueMsg_t> batch(1);
        if (KS_ReceiveQueueByTaskid(taskId, &batch[0], KS_WAIT_FOREVER) != KS_QUEUE_SENT) {
            diag_printf_error(kTrace, "%s()- recv msg error\r\n", name);
            continue;
        }
        KS_QueueMsg_t more{};
        // A wait of 0 ends the collecting as soon as the queue is empty, so a lone section is
        // written at once and a burst shares one commit.
        while (batch.size() < kBatchSections && KS_ReceiveQueueByTaskid(taskId, &more, 0) == KS_QUEUE_SENT) {
            batch.push_back(more);
        }
        std::vector<const u8 *> sections;
        std::vector<u32> lengths;
        for (const KS_QueueMsg_t &msg : batch) {
            if (msg.cmd >= firstCommand && msg.cmd <= lastCommand) {
                sections.push_back(static_cast<const u8 *>(msg.payload));
                lengths.push_back(msg.length);
            } else {
                diag_printf_error(kTrace, "%s()- recv msg type is %u.\r\n", name, msg.cmd);
            }
        }
        EPG_ProcessEitSections(connection, sections, lengths);
        // Decoding reads straight from the payloads, so they are freed after processing; messages
        // with a wrong command are freed here too.
        for (const KS_QueueMsg_t &msg : batch) KS_Free(msg.payload);
        g_done.fetch_add(batch.size());
    }
}

void EPG_PFtask(void *arg) { eitTask(arg, "EPG_PFtask", EPG_EIT_PF_ACTUAL, EPG_EIT_PF_ACTUAL); }
void EPG_PFOTask(void *arg) { eitTask(arg, "EPG_PFOTask", EPG_EIT_PF_OTHER, EPG_EIT_PF_OTHER); }
// The two schedule kinds are accepted as a range, so EPG_EIT_SCHEDULE_ACTUAL must not be greater
// than EPG_EIT_SCHEDULE_OTHER.
void EPG_SchTask(void *arg) { eitTask(arg, "EPG_SchTask", EPG_EIT_SCHEDULE_ACTUAL, EPG_EIT_SCHEDULE_OTHER); }

// Also handed to startManageTask, so a change of stack, priority or queue mode here reaches the
// task created there as well.
u32 createTask(const char *name, KS_TaskFunc_t entry, u32 depth) {
    return KS_CreateTask(name, entry, 0, 0, kStackWords, kPriority, KS_QUEUE_DROP, sizeof(KS_QueueMsg_t), depth, 1,
                         kApplicationId);
}

}  // namespace

bool initialised() { return g_initialised.load(); }

std::mutex &writeLock() { return g_writeLock; }

// Returns 0 when a row has this start, -2 when the service has rows but none at this start, and -3
// when it has none. version is set in the first case alone and may be null.
int EPG_GetEventDBVersion(const std::vector<StoredRow> &rows, u64 start, u8 *version) {
    for (const StoredRow &row : rows) {
        if (row.start != start) continue;
        if (version) *version = row.version;
        return 0;
    }
    return rows.empty() ? -3 : -2;
}

// lengths[i] belongs to sections[i], so both vectors must have the same size. A section that
// cannot be decoded is dropped and the others go on.
void EPG_ProcessEitSections(Connection &connection, const std::vector<const u8 *> &sections,
                            const std::vector<u32> &lengths) {
    if (sections.empty()) return;
    i16 offsetMinutes = 0;
    i32 known = 0;
    dt_get_local_time_offset(&offsetMinutes, &known);
    // Start times are stored in local seconds, so until the offset is known the batch is dropped.
    if (!known) return;
    LocalOffset offset{i64{offsetMinutes} * 60};
    i16 beforeMinutes = 0, afterMinutes = 0;
    // A known change of offset replaces the current value: with 60 minutes before and 120 after,
    // an event starting ahead of changeUtc gets 3600 s, one starting at or after it 7200 s.
    if (dt_get_local_time_change(&offset.changeUtc, &beforeMinutes, &afterMinutes)) {
        offset.seconds = i64{beforeMinutes} * 60;
        offset.afterSeconds = i64{afterMinutes} * 60;
    }

    std::vector<Outcome> outcomes;
    outcomes.reserve(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!sections[i] || lengths[i] == 0) {
            diag_printf_error(kTrace, "EPG_ProcessEitTable()- invalid parameters. \r\n");
            continue;
        }
        Outcome outcome;
        if (decodeEitSection(sections[i], lengths[i], offset, outcome.section)) {
            outcomes.push_back(std::move(outcome));
        }
    }
    if (outcomes.empty()) return;

    // Decoding is finished, so other writers wait for the database work and the callbacks alone. A
    // callback must not take this mutex again: it is not recursive.
    std::lock_guard<std::mutex> writing(g_writeLock);
    // IMMEDIATE claims SQLite's write lock at once, so contention shows up here, before a section
    // has entered events in the basic-info cache. That is why this path has nothing to forget.
    const int begun = connection.exec("BEGIN IMMEDIATE;");
    if (begun != SQLITE_OK) {
        diag_printf_error(kTrace, "EPG_ProcessEitTable()- database not written (%d). \r\n", begun);
        connection.failed(begun);
        return;
    }
    for (Outcome &outcome : outcomes) {
        connection.exec("SAVEPOINT eit_section;");
        SectionWriter writer(connection, outcome.section);
        const bool ok = writer.write();
        outcome.cached = writer.cached();
        if (ok) {
            connection.exec("RELEASE eit_section;");
            if (!writer.accepted().empty()) {
                outcome.notice = noticeOf(outcome.section, writer.accepted());
                outcome.written = true;
            }
        } else {
            // The section is left out whole; its next repetition writes it.
            diag_printf_error(kTrace, "EPG_ProcessEitTable()- section of sid 0x%x not written. \r\n",
                              outcome.section.serviceId);
            forget(outcome.section, outcome.cached);
            // With autocommit back on, no transaction is open: there is no savepoint to return to,
            // and sections released earlier in the batch are lost too. Outcomes not reached yet
            // have an empty cached list.
            if (!connection.db() || sqlite3_get_autocommit(connection.db())) {
                // SQLite ended the whole transaction (a full disk, an I/O error): nothing was kept.
                for (const Outcome &o : outcomes) forget(o.section, o.cached);
                connection.close();
                return;
            }
            // ROLLBACK TO undoes the section but leaves the savepoint open; RELEASE removes it, so
            // the next section does not nest inside it.
            connection.exec("ROLLBACK TO eit_section;");
            connection.exec("RELEASE eit_section;");
        }
    }
    const int committed = connection.exec("COMMIT;");
    if (committed != SQLITE_OK) {
        diag_printf_error(kTrace, "EPG_ProcessEitTable()- commit failed (%d). \r\n", committed);
        // A failed COMMIT, for instance with SQLITE_BUSY, can leave the transaction open, so it is
        // ended explicitly.
        connection.exec("ROLLBACK;");
        for (const Outcome &outcome : outcomes) forget(outcome.section, outcome.cached);
        connection.failed(committed);
        return;
    }
    // Notices go out after the commit, so a listener that reads the database finds the new rows.
    // Sections that changed nothing send none.
    const auto callback = load(g_eventInfoChangeExCb);
    for (const Outcome &outcome : outcomes) {
        if (!outcome.written || !callback.user || !callback.function) continue;
        callback.function(callback.user, outcome.section.kind <= 2 ? EPG_CHANGE_PF : EPG_CHANGE_SCHEDULE,
                          outcome.notice);
    }
    connection.closeIfBroken();
    diag_printf_call(kTrace, "ProcessEitTable()- return,rc = 0x%x\r\n", 0);
}

void callDateTimeChange() {
    const auto pair = load(g_dateTimeChangeCb);
    if (pair.user && pair.function) pair.function(pair.user);
}

// Looks at the counters every 2 ms; a time-out of 0 checks once, 5 checks at 0, 2 and 4 ms. The
// totals cover the three EIT queues together.
bool waitUntilIdle(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 2) {
        if (g_done.load() == g_posted.load()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace zeb::epg

using namespace zeb::epg;

extern "C" {

// A second call returns 0 without doing anything; a concurrent one waits on the lock until the
// first has finished.
int EPG_Init(void) {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_initialised.load()) return 0;
    diag_printf_call(kTrace, "EPG_Init() - entry\r\n");
    setUpDatabase(true);
    PSISI_RegisterDateTimeChangeCallback(EPG_DateTimeChangeCallback);
    s_EpgPFATaskid = createTask("epg_PFA", EPG_PFtask, 50);
    s_EpgPFOTaskid = createTask("epg_PFO", EPG_PFOTask, 50);
    s_EpgSchTaskid = createTask("epg_Sch", EPG_SchTask, 1000);
    startManageTask(createTask);
    // Set last, because EPG_SendCmd reads the task ids without a lock as soon as it sees this
    // flag.
    g_initialised = true;
    diag_printf_call(kTrace, "EPG_Init() - return\r\n");
    return 0;
}

// The section is copied, so the caller keeps its buffer. Returns -1 before EPG_Init, 0 when
// nothing was queued, otherwise the result of the queue.
int EPG_SendCmd(u32 handle, u32 kind, const u8 *section, u32 length) {
    if (!g_initialised.load()) return -1;
    diag_printf_call(kTrace, "EPG_SendCmd()- entry, data type = %u.\r\n", kind);
    if (!section || length == 0) return 0;
    u32 taskId = 0;
    // The kind chooses the queue alone; which tables the events go to follows from the table_id
    // inside the section.
    switch (kind) {
    case EPG_EIT_PF_ACTUAL: taskId = s_EpgPFATaskid; break;
    case EPG_EIT_PF_OTHER: taskId = s_EpgPFOTaskid; break;
    case EPG_EIT_SCHEDULE_ACTUAL:
    case EPG_EIT_SCHEDULE_OTHER: taskId = s_EpgSchTaskid; break;
    default: return 0;
    }
    void *copy = KS_Malloc(static_cast<int>(length));
    if (!copy) {
        diag_printf_error(kTrace, "EPG_SendCmd()- fail to KS_Malloc( memory. \r\n");
        return 0;
    }
    std::memcpy(copy, section, length);
    KS_QueueMsg_t msg{kind, handle, copy, length};
    // Counted before sending: the task may finish the section before this function goes on, and
    // g_done must not overtake g_posted.
    g_posted.fetch_add(1);
    const int sent = KS_SendQueueByTaskid(taskId, &msg);
    // The message was not queued, so the copy still belongs to this function and the count is
    // taken back.
    if (sent == 0) {
        g_posted.fetch_sub(1);
        KS_Free(copy);
    }
    diag_printf_call(kTrace, "EPG_SendCmd()- return\r\n");
    return sent;
}

int EPG_StartAllEitTableFilter(void) {
    if (!g_initialised.load()) return -1;
    EPG_SetEitTableFilter(0x4E, 0xFF);
    EPG_SetEitTableFilter(0x4F, 0xFF);
    // Mask 0xF0 compares the upper four bits, so one filter covers 0x50 to 0x5F: 0x5A & 0xF0 is
    // 0x50. Mask 0xFF above admits a single table_id.
    EPG_SetEitTableFilter(0x50, 0xF0);
    EPG_SetEitTableFilter(0x60, 0xF0);
    PSISI_SetTotTableFilter();
    return 0;
}

int EPG_CloseAllEitTableFilter(void) {
    if (!g_initialised.load()) return -1;
    for (u16 table : {0x4E, 0x4F, 0x50, 0x60}) EPG_CloseTableFilter(kEitPid, table);
    // PID 0x14 with table_id 0x73 is the time offset table, whose filter was set by
    // PSISI_SetTotTableFilter.
    PSISI_CloseTableFilter(0x14, 0x73);
    return 0;
}

void EPG_RegisterEventInfoChangeExCallback(void *user, EPG_EventInfoChangeExCallback_t callback) {
    std::lock_guard<std::mutex> guard(g_callbackLock);
    g_eventInfoChangeExCb = {user, callback};
}

void EPG_RegisterDateTimeChangeCallback(void *user, EPG_DateTimeChangeCallback_t callback) {
    std::lock_guard<std::mutex> guard(g_callbackLock);
    g_dateTimeChangeCb = {user, callback};
}

void EPG_RegisterEventInfoChangeCallback(void *user, EPG_EventInfoChangeCallback_t callback) {
    std::lock_guard<std::mutex> guard(g_callbackLock);
    g_eventInfoChangeCb = {user, callback};
}

}  // extern "C"
