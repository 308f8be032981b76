#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>

#include "dt_clock.h"
#include "epg.h"
#include "epg_basic_info.h"
#include "epg_db.h"
#include "epg_db_schema.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace zeb::epg {

namespace {

constexpr u32 kTrace = EPG_TRACE_MODULE;
// While the set-up is not done, "epg_manage" tries it again this often.
constexpr u32 kSetUpRetryMs = 1000;

std::atomic<u32> s_EpgManageTaskid{0};
std::atomic<u64> s_ulTimeStamp{0};
std::atomic<bool> g_setUpPending{false};

// The tables in the order the wipe empties them.
const char *const kWipeOrder[] = {
    "nit_main_table",
    "sdt_main_table",
    "eit_pf_table",
    "eit_pf_short_event_table",
    "eit_pf_extented_event_table",
    "eit_pf_component_table",
    "eit_pf_content_table",
    "eit_Schedule_table",
    "eit_Schedule_content_table",
    "eit_Schedule_component_table",
    "eit_Schedule_short_event_table",
    "eit_Schedule_extented_event_table",
    "content_nibble_table",
};

void wipe() {
    std::lock_guard<std::mutex> writing(writeLock());
    EPG_ClearMemoryBasicInfo();
    for (const char *table : kWipeOrder) DB_DeleteDefaultDBEx(table, nullptr);
    DB_InitContentNibbleDscrTable();
    // A schedule section written between the first emptying and the tables' is in the cache but
    // no longer in the tables: the next repetition must find it new.
    EPG_ClearMemoryBasicInfo();
}

void dailyCleanup() {
    EPG_ClearInvalidMemoryBasicInfo();
    u64 midnight = 0;
    u64 horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    std::lock_guard<std::mutex> writing(writeLock());
    Connection connection;
    if (!connection.db()) return;
    const std::string low = std::to_string(midnight);
    const std::string high = std::to_string(horizon);
    for (const char *table : {kScheduleFamily.event, kScheduleFamily.shortEvent, kScheduleFamily.extendedEvent,
                              kScheduleFamily.content, kScheduleFamily.component}) {
        const int rc = connection.run(std::string("delete from ") + table +
                                          " where start_time + duration < CAST(? AS INTEGER) or "
                                          "start_time > CAST(? AS INTEGER)",
                                      {low, high});
        if (rc != SQLITE_DONE) diag_printf_error(kTrace, "EPG_ManageTask()- clean-up of %s: %d\r\n", table, rc);
    }
    // Present/following rows are never replaced once ended: without this every p/f look-up of a
    // service reads its whole history.
    for (const char *table : {kPfFamily.event, kPfFamily.shortEvent, kPfFamily.extendedEvent, kPfFamily.content,
                              kPfFamily.component}) {
        const int rc =
            connection.run(std::string("delete from ") + table + " where start_time + duration < CAST(? AS INTEGER)", {low});
        if (rc != SQLITE_DONE) diag_printf_error(kTrace, "EPG_ManageTask()- clean-up of %s: %d\r\n", table, rc);
    }
}

void EPG_ManageTask(void *arg) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(arg)->taskId;
    diag_printf_notify(kTrace, "EPG_ManageTask start\r\n");
    // A set-up still pending is tried again between commands and every kSetUpRetryMs.
    zeb::serveQueue(
        taskId, [] { return g_setUpPending.load() ? kSetUpRetryMs : static_cast<u32>(KS_WAIT_FOREVER); },
        [](const KS_QueueMsg_t &msg) {
            if (g_setUpPending.load()) setUpDatabase(false);
            if (msg.cmd == EPG_MANAGE_DAILY_CLEANUP) {
                dailyCleanup();
            } else if (msg.cmd == EPG_MANAGE_WIPE) {
                wipe();
            }
        },
        [] {
            if (g_setUpPending.load()) setUpDatabase(false);
        });
}

}  // namespace

void setUpDatabase(bool atStart) {
    if (atStart) {
        // Only a file that is not a sound database is replaced; a locked one is left for later.
        const zeb::epgdb::FileCheck check = zeb::epgdb::checkDatabaseFile();
        if (check == zeb::epgdb::FileCheck::Busy || check == zeb::epgdb::FileCheck::Failed) {
            g_setUpPending = true;
            return;
        }
    }
    const bool done = initSqliteDB() == 0;
    g_setUpPending = !done;
    if (!done) diag_printf_error(kTrace, "EPG - database set-up not finished, tried again later\r\n");
}

u32 startManageTask(u32 (*create)(const char *, KS_TaskFunc_t, u32)) {
    s_ulTimeStamp = dt_get_local_time();
    s_EpgManageTaskid = create("epg_manage", EPG_ManageTask, 100);
    return s_EpgManageTaskid;
}

}  // namespace zeb::epg

using namespace zeb::epg;

extern "C" {

int EPG_SendDBManageCmd(u32 command, const void *data, u32 length) {
    if (!initialised()) return -1;
    diag_printf_call(kTrace, "EPG_SendDBManageCmd()- entry, data type = %u.\r\n", command);
    void *copy = nullptr;
    if (data && length) {
        copy = KS_Malloc(static_cast<int>(length));
        if (!copy) {
            diag_printf_error(kTrace, "EPG_SendDBManageCmd()- fail to KS_Malloc( memory. \r\n");
            return 0;
        }
        std::memcpy(copy, data, length);
    }
    int sent = 0;
    if (command == EPG_MANAGE_DAILY_CLEANUP || command == EPG_MANAGE_WIPE) {
        KS_QueueMsg_t msg{command, 0, copy, copy ? length : 0};
        sent = KS_SendQueueByTaskid(s_EpgManageTaskid, &msg);
    }
    if (sent == 0) KS_Free(copy);
    diag_printf_call(kTrace, "EPG_SendDBManageCmd()- return\r\n");
    return sent;
}

void EPG_DateTimeChangeCallback(void) {
    const u64 now = dt_get_local_time();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int lastYear = 0, lastMonth = 0, lastDay = 0;
    EPG_TransTimestampToDateTime(now, &year, &month, &day, &hour, &minute, &second);
    EPG_TransTimestampToDateTime(s_ulTimeStamp.load(), &lastYear, &lastMonth, &lastDay, &hour, &minute, &second);
    if (initialised() && (year != lastYear || month != lastMonth || day != lastDay)) {
        KS_QueueMsg_t msg{EPG_MANAGE_DAILY_CLEANUP, 0, nullptr, 0};
        // A refused post leaves the day as it was, so the next TOT tries again.
        if (KS_SendQueueByTaskid(s_EpgManageTaskid, &msg) != 0) s_ulTimeStamp = now;
    }
    callDateTimeChange();
}

}  // extern "C"
