// The refresher's first pass on a full guide: 500 services, each with present, following and the
// past day's present/following events (the collection keeps ended ones until the daily clean-up)
// in deu and eng, and 7 days of schedule. Prints the 500 look-ups of a pass next to the same
// SELECTs straight on SQLite (a connection each, as the EPG queries open one per call; and one
// connection, prepared once), and the longest wait of a main-thread lock of g_PlayListMutex tried
// every 5 ms while a pass runs.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstring>
#include <string>

#include "bench_report.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "refreshepgdatethread.h"

namespace {

// Builds its own guide database, then measures three ways of reading it and one case of lock
// contention. main starts the EPG module, waits for its database file and has fill write the rows,
// then puts one entry per service into both playlists. The look-ups run first on the main thread
// through the refresher, then as plain SELECTs over the same services. Last comes the refresher's
// own thread, with g_PlayListMutex contended from main. The same network, stream and service
// numbers must go into the rows, the entries and the SELECTs, or the look-ups match nothing.
constexpr int kServices = 500;
constexpr int kPastHours = 24;
constexpr int kScheduleHours = 7 * 24;
constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 0x11;
const char kSelect[] =
    "SELECT * FROM eit_pf_short_event_table WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?";

// Writes into tables that must already exist, as it creates none. Each service gets 26
// present/following events (hours -24 to 1) and 168 schedule events, each with two name rows, so
// one look-up by service matches 52 short-event rows.
void fill(const std::string &path, qint64 now) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Another connection may hold the file's lock, so a blocked statement retries for up to 10
    // seconds before it fails.
    sqlite3_busy_timeout(db, 10000);
    // One transaction around all the inserts spares a commit per row, which would dominate the
    // set-up time.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto prepare = [&](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        return statement;
    };
    const char *events = "INSERT INTO %s (tansport_stream_id, original_network_id, service_id, event_id, start_time, "
                         "duration) VALUES (?, ?, ?, ?, ?, '3600')";
    const char *names = "INSERT INTO %s (tansport_stream_id, original_network_id, service_id, event_id, start_time, "
                        "duration, ISO_639_language_code, event_name) VALUES (?, ?, ?, ?, ?, '3600', ?, ?)";
    char sql[512];
    // A table name can't be a bound parameter, so it is formatted in. The buffer can be reused
    // after each prepare because SQLite has compiled the text by then.
    std::snprintf(sql, sizeof sql, events, "eit_pf_table");
    sqlite3_stmt *pfEvent = prepare(sql);
    std::snprintf(sql, sizeof sql, names, "eit_pf_short_event_table");
    sqlite3_stmt *pfName = prepare(sql);
    std::snprintf(sql, sizeof sql, events, "eit_Schedule_table");
    sqlite3_stmt *schEvent = prepare(sql);
    std::snprintf(sql, sizeof sql, names, "eit_Schedule_short_event_table");
    sqlite3_stmt *schName = prepare(sql);
    // Rounds down to the full hour, so hour 0 is the running event: 7500 gives 7500 - 300 = 7200.
    // Hour 1 is then the following event and the negative hours have ended.
    const qint64 hourStart = now - now % 3600;
    auto add = [&](sqlite3_stmt *event, sqlite3_stmt *name, int sid, int id, qint64 start) {
        // The numbers are bound as decimal text, so 0x2174 becomes "8564" and 0x11 becomes "17".
        const std::string values[] = {std::to_string(kTsid), std::to_string(kOnid), std::to_string(sid),
                                      std::to_string(id), std::to_string(start)};
        for (sqlite3_stmt *statement : {event, name}) {
            // SQLite copies each string, as the array is gone when the lambda returns while the
            // statements live on.
            for (int c = 0; c < 5; ++c) sqlite3_bind_text(statement, c + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(event);
        sqlite3_reset(event);
        // A reset keeps the bindings, so the five shared values hold for both languages and only
        // parameters 6 and 7 change.
        for (const char *language : {"deu", "eng"}) {
            // The hex escape ends at the P, which is no hex digit, so the title starts with the
            // single byte 0x15.
            const std::string title = std::string("\x15Programme ") + std::to_string(id) + " " + language;
            sqlite3_bind_text(name, 6, language, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(name, 7, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(name);
            sqlite3_reset(name);
        }
    };
    for (int sid = 1; sid <= kServices; ++sid) {
        // Event ids run from 76 to 101 here and from 1000 to 1167 in the schedule, so the two
        // ranges never overlap.
        for (int hour = -kPastHours; hour <= 1; ++hour) add(pfEvent, pfName, sid, hour + 100, hourStart + hour * 3600);
        for (int hour = 0; hour < kScheduleHours; ++hour) add(schEvent, schName, sid, hour + 1000, hourStart + hour * 3600);
    }
    for (sqlite3_stmt *statement : {pfEvent, pfName, schEvent, schName}) sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The 500 SELECTs of a pass straight on SQLite.
double selectAll(const std::string &path, bool connectionEach) {
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    for (int sid = 1; sid <= kServices; ++sid) {
        // True for every service when each has its own connection, otherwise only for the first.
        // Opening and preparing thus fall inside the measured time in both modes.
        if (!db) {
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_prepare_v2(db, kSelect, -1, &statement, nullptr);
        }
        // The order follows kSelect, network before stream, the reverse of the INSERTs.
        const std::string values[] = {std::to_string(kOnid), std::to_string(kTsid), std::to_string(sid)};
        for (int c = 0; c < 3; ++c) sqlite3_bind_text(statement, c + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
        // Steps through all matching rows without reading a column, so the time is that of SQLite
        // finding them.
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
        if (connectionEach) {
            // The statement goes before its connection, since sqlite3_close refuses while one is
            // outstanding. The null pointer makes the next round open again.
            sqlite3_finalize(statement);
            sqlite3_close(db);
            db = nullptr;
        }
    }
    if (db) {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Puts the durations back to the zero they had when the entries were created, so that the threaded
// pass doesn't start from what the direct pass left.
void resetEntries() {
    PlayListDataBase *list = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < list->GetCount(); ++i) list->GetItemInfo(i)->pChannelsItem->duration = 0;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QByteArray directory = (folder.path() + QStringLiteral("/")).toUtf8();
    DB_SetDatabaseFilePath(directory.constData());
    const std::string path = directory.toStdString() + DB_FILE_NAME;
    const KS_WallTime_t wall{2024, 3, 10, 0, 12, 30, 0};
    // The clock is set before the module starts and before fill asks for the current time, so the
    // events lie around this fixed moment on every run.
    dt_set_local_time(&wall);
    if (EPG_Init() != 0) return 1;
    // Polls every 10 ms, for 10 seconds at most. The further 200 ms leave time for the tables,
    // which the file's mere existence doesn't prove.
    for (int waited = 0; waited < 10000 && !QFile::exists(QString::fromStdString(path)); waited += 10) QThread::msleep(10);
    QThread::msleep(200);
    fill(path, static_cast<qint64>(EPG_GetCurrentTimeStamp()));

    for (int sid = 1; sid <= kServices; ++sid) {
        auto *service = new service_info_t{};
        service->m_stService = dvb_service_t{kOnid, kTsid, static_cast<u16>(sid), 3, 0, 8, {0, 0, 0}, 474000, 0, 0};
        auto *channel = new ChannelsItem{};
        channel->eventName = SharedEmptyText();
        channel->startTimeChr = SharedEmptyText();
        channel->endTimeChr = SharedEmptyText();
        // Both lists hold the same pointer, so a change made through one is seen through the
        // other.
        auto *entry = new PlaylistItemInfo{service, channel};
        PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }

    RefreshEpgDateThread refresher;
    PlayListDataBase *list = PlayListDataBase::GetCurrentPlayList();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < list->GetCount(); ++i) {
        // Taken anew for each entry, so the measured time includes 500 uncontended locks.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        refresher.UpdateChannelEpgInfo(list->GetItemInfo(i)->pServiceInfo, list->GetItemInfo(i)->pChannelsItem);
    }
    const double queryAll = double(timer.nsecsElapsed()) / 1e6;
    const double openEach = selectAll(path, true);
    const double oneConnection = selectAll(path, false);

    // A whole first pass on the thread while this thread locks every 5 ms, as the window does.
    resetEntries();
    std::atomic<bool> passDone{false};
    // Without a context object the lambda runs directly in the emitting thread. The flag is
    // therefore atomic, and the loop below needs no event processing.
    QObject::connect(&refresher, &RefreshEpgDateThread::UpdateEpgInfoSucceed, [&] { passDone = true; });
    refresher.start();
    refresher.RequestUpdateEpgInfo(0, 0, 0);
    double longestWait = 0;
    while (!passDone) {
        QElapsedTimer wait;
        wait.start();
        g_PlayListMutex.lock();
        // Only the time to get the lock counts; the 5 ms pause comes after the unlock.
        longestWait = std::max(longestWait, double(wait.nsecsElapsed()) / 1e6);
        g_PlayListMutex.unlock();
        QThread::msleep(5);
    }
    refresher.SetStop(true);
    // The thread must have ended before the entries are deleted and before the QThread object is
    // destroyed.
    refresher.wait();

    zeb::bench::report("refresh_query_all_ms", queryAll, "ms");
    zeb::bench::report("sqlite_open_each_ms", openEach, "ms");
    zeb::bench::report("sqlite_one_connection_ms", oneConnection, "ms");
    // Above 1 the refresher costs more than bare SELECTs with a connection each: 60 ms against 50
    // ms gives 1.2.
    zeb::bench::report("refresh_query_ratio", queryAll / openEach, "x");
    zeb::bench::report("gui_lock_wait_max_ms", longestWait, "ms");

    list->ClearNode();
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    // The shared entries are deleted through this list alone, after the other has been cleared.
    // Counting down keeps the remaining indices valid as nodes go.
    for (int i = all->GetCount() - 1; i >= 0; --i) all->DeleteNodeAndContent(i);
    return 0;
}
