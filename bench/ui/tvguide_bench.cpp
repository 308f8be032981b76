// The TV guide on the X display (run under xvfb-run): a 1338 x 753 guide over a week of 50 services
// filled through the EIT collection and a shown list of those 50. Medians of 7, each next to a bare
// reference measured in the same run:
// - opening: the guide shown with a rebuild pending (model, logo row, seven pages and the NOW tiles
//   built), until the NOW tab has painted; against the 50 schedule SELECTs straight on SQLite over
//   one connection plus a QTableView over a QStandardItemModel of one day's 50 columns, shown until
//   painted;
// - a day switch: the next day's bar clicked until painted, over all seven; against the table's
//   model refilled with the next day's rows, until painted.
// The program's style sheet applies throughout.

#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "dvbtext.h"
#include "guide_week.h"
#include "epg.h"
#include "ks_task.h"
#include "paint_timing.h"
#include "playlistdatabase.h"
#include "tvguidescheduledaypageview.h"
#include "tvguideview.h"

using zeb::bench::median;
using zeb::bench::TreePaintCounter;
using zeb::bench::untilPainted;

namespace {

constexpr int kRuns = 7;
constexpr int kWidth = 1338;
constexpr int kHeight = 753;
constexpr int kColumnWidth = 260;
constexpr int kRowHeight = 40;
constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 1;

// QByteArray keeps a terminating zero behind its data, so copying size() + 1 bytes also ends the
// new C string. The caller owns the KS_Malloc buffer.
char *textOf(const QByteArray &bytes) {
    auto *text = static_cast<char *>(KS_Malloc(bytes.size() + 1));
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return text;
}

// The shown list: the week's 50 services.
void fillShownList() {
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        auto *service = new service_info_t{};
        service->m_stService.m_dwNetId = kOnid;
        service->m_stService.m_dwTsId = kTsid;
        // The ids run from 0x100 to 0x131 and have to agree with the 0x100 + s that dayRows binds,
        // or the guide and the bare reference would work on different services.
        service->m_stService.m_dwServiceId = static_cast<u16>(0x100 + s);
        auto *channel = new ChannelsItem{};
        channel->logPicData = textOf("DefaultLogo.png");
        channel->channelsName = textOf("Kanal " + QByteArray::number(s));
        channel->eventName = textOf("\x15Sendung auf Kanal " + QByteArray::number(s));
        channel->startTimeChr = textOf("12:00");
        channel->endTimeChr = textOf("13:00");
        channel->progress = s * 2;
        // One entry object goes into both lists. Its content may therefore be released through one
        // of them only, which is why main empties the current list first and deletes contents
        // through the all-service list.
        auto *entry = new PlaylistItemInfo{service, channel};
        PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }
}

// Each service's schedule rows of one local day, start text and title, by one connection; the
// time the 50 SELECTs took goes to `ms`.
std::vector<QStringList> dayRows(sqlite3 *db, qint64 midnight, double *ms) {
    std::vector<QStringList> columns(zeb::bench::kServices);
    sqlite3_stmt *stmt = nullptr;
    // The statement is prepared before the clock starts and reused for the 50 services, so the
    // measured time holds no SQL parsing. Column names must match the table to the letter,
    // tansport_stream_id included.
    sqlite3_prepare_v2(db,
                       "SELECT start_time, duration, event_name FROM eit_Schedule_short_event_table WHERE "
                       "original_network_id = ? AND tansport_stream_id = ? AND service_id = ?",
                       -1, &stmt, nullptr);
    QElapsedTimer timer;
    timer.start();
    // Rows are only collected here while the clock runs; filtering by day and decoding the text
    // wait until it has stopped.
    std::vector<std::vector<std::pair<qint64, QByteArray>>> raw(zeb::bench::kServices);
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        const std::string onid = std::to_string(kOnid), tsid = std::to_string(kTsid), sid = std::to_string(0x100 + s);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset comes before the three binds.
        sqlite3_reset(stmt);
        // The ids are bound as decimal text, 0x2174 as "8564" and the first service as "256".
        // SQLITE_TRANSIENT makes SQLite take its own copy of each string.
        sqlite3_bind_text(stmt, 1, onid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, tsid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, sid.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The pointer from sqlite3_column_text is valid only until the next step, hence the
            // copies into QByteArray.
            const qint64 start = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLongLong();
            raw[static_cast<size_t>(s)].push_back(
                {start, QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)))});
        }
    }
    *ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_finalize(stmt);
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        for (const auto &[start, name] : raw[static_cast<size_t>(s)]) {
            // The query has no time limit and returns all stored rows of a service, so the day is
            // cut out here. The range is half open: a start at midnight belongs to the day, one at
            // midnight + 86400 to the next. A programme that began the evening before is left out.
            if (start < midnight || start >= midnight + 86400) continue;
            int year, month, day, hour, minute, second;
            EPG_TransTimestampToDateTime(static_cast<u64>(start), &year, &month, &day, &hour, &minute, &second);
            columns[static_cast<size_t>(s)] << QString::asprintf("%02d:%02d ", hour, minute) + DvbStringToQString(name.constData());
        }
    }
    return columns;
}

// Sizes the model to the longest column and leaves the cells below shorter columns without an
// item. The model owns the items, and clear() deletes those of the previous fill, so a refill pays
// for that too.
void fillModel(QStandardItemModel &model, const std::vector<QStringList> &columns) {
    int rows = 0;
    for (const QStringList &column : columns) rows = qMax(rows, column.size());
    model.clear();
    model.setRowCount(rows);
    model.setColumnCount(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        for (int r = 0; r < columns[static_cast<size_t>(c)].size(); ++r) {
            model.setItem(r, c, new QStandardItem(columns[static_cast<size_t>(c)].at(r)));
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    zeb::bench::TemporaryHome home;
    QApplication application(argc, argv);
    zeb::bench::GuideWeek week("guide", QStringLiteral(TVGUIDE_BENCH_BUNDLE));
    const u64 midnight = week.midnight();
    fillShownList();

    TvGuideView guide;
    guide.resize(kWidth, kHeight);
    TreePaintCounter paints(&guide);
    std::vector<double> open;
    for (int run = 0; run < kRuns; ++run) {
        // Going back to a hidden guide on the NOW page happens outside the timed lambda, so each
        // run measures the same opening.
        guide.hide();
        guide.ResetToNowPage();
        zeb::bench::settle();
        open.push_back(untilPainted(paints, [&] {
            guide.show();
            guide.TvGuideUpdate();
        }));
    }
    // Setting the variable, even to an empty value, prints a breakdown of the rebuild. It runs
    // after the opening times are collected and cannot change them.
    if (qEnvironmentVariableIsSet("TVGUIDE_BENCH_VERBOSE")) {
        QElapsedTimer t;
        t.start();
        guide.RefreshNowList();
        std::printf("now list %.1f\n", t.nsecsElapsed() / 1e6);
        t.restart();
        // The clearing falls after the restart and is counted with the reload.
        EpgProgramsListDataBase::GetInstance()->ClearAll();
        guide.CopyChannelsToModel();
        guide.LoadAllChannelEpg();
        std::printf("model %.1f\n", t.nsecsElapsed() / 1e6);
        t.restart();
        guide.RebuildProgramsList();
        std::printf("programs %.1f\n", t.nsecsElapsed() / 1e6);
    }
    std::vector<double> switches;
    // The programme pages are opened and settled first, so that the first timed click does not
    // include leaving the NOW tab.
    guide.ProgramPushButtonClickedSlot();
    zeb::bench::settle();
    for (int run = 0; run < kRuns; ++run) {
        TvGuideScheduleDayPageView *page = guide.DayPageAt(run % guide.DayPageCount());
        // The button is looked up by object name before timing starts. findChild returns null for
        // an unknown name, so "PageBar" must stay in step with the page's own naming.
        auto *bar = page->findChild<QPushButton *>(QStringLiteral("PageBar"));
        switches.push_back(untilPainted(paints, [&] { bar->click(); }));
    }
    guide.hide();

    sqlite3 *db = nullptr;
    DB_Open(DB_FILE_NAME, &db);
    std::vector<double> selects;
    std::vector<double> bareOpen;
    std::vector<double> bareSwitch;
    // Declared outside the loop, the model outlives each run's table. From the second run on,
    // filling it also removes the rows left by the run before.
    QStandardItemModel model;
    for (int run = 0; run < kRuns; ++run) {
        double ms = 0;
        const std::vector<QStringList> today = dayRows(db, static_cast<qint64>(midnight), &ms);
        selects.push_back(ms);
        QTableView table;
        table.horizontalHeader()->setDefaultSectionSize(kColumnWidth);
        table.verticalHeader()->setDefaultSectionSize(kRowHeight);
        table.resize(kWidth, kHeight);
        TreePaintCounter tablePaints(&table);
        bareOpen.push_back(untilPainted(tablePaints, [&] {
            fillModel(model, today);
            table.setModel(&model);
            table.show();
        }));
        // The offset runs through 1 to 6 days and then 1 again for the seventh run, never 0, so
        // the table always changes to another day. The SELECT time written to ms here is not
        // recorded.
        const std::vector<QStringList> next = dayRows(db, static_cast<qint64>(midnight) + (run % 6 + 1) * 86400, &ms);
        bareSwitch.push_back(untilPainted(tablePaints, [&] { fillModel(model, next); }));
    }
    sqlite3_close_v2(db);

    // The bare opening is the sum of two medians: with 10 ms of SELECTs and 30 ms of table, a
    // guide opening of 120 ms gives a ratio of 3. The text conversion in dayRows is in neither
    // part.
    const double bare = median(selects) + median(bareOpen);
    zeb::bench::report("guide_open_ms", median(open), "ms");
    zeb::bench::report("sqlite_schedule_selects_ms", median(selects), "ms");
    zeb::bench::report("bare_table_open_ms", median(bareOpen), "ms");
    zeb::bench::report("guide_open_ratio", median(open) / bare, "x");
    zeb::bench::report("guide_day_switch_ms", median(switches), "ms");
    zeb::bench::report("bare_table_switch_ms", median(bareSwitch), "ms");
    zeb::bench::report("guide_day_switch_ratio", median(switches) / median(bareSwitch), "x");

    guide.ClearAll();
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    // Counting down keeps the remaining indexes valid while nodes are removed.
    for (int i = PlayListDataBase::GetAllServicePlayList()->GetCount() - 1; i >= 0; --i) {
        PlayListDataBase::GetAllServicePlayList()->DeleteNodeAndContent(i);
    }
    EpgProgramsListDataBase::DestroyInstance();
    return 0;
}
