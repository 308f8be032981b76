// The SEARCH page on the X display (run under xvfb-run) over a week of 50 services filled through
// the EIT collection, with their SDT rows "Kanal 0" to "Kanal 49". Medians of 7, each next to an
// anchor measured in the same run:
// - search_title_ms: "Kanal 7" typed, Return, until the results page has painted; anchor: the
//   same SELECTs as the worker's (name, genre and title LIKEs, then the schedule and the SDT row of
//   each service found) straight on SQLite over one connection;
// - search_time_ms: "20:15" the same way; anchor: the service table, both short-event tables of
//   every service, then the schedule and the SDT row of each service found.
// Each run measures ours, then the anchor.

#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>

#include <cstring>
#include <string>
#include <vector>

#include "bench_report.h"
#include "epg.h"
#include "guide_week.h"
#include "paint_timing.h"
#include "searchview.h"

using zeb::bench::median;
using zeb::bench::TreePaintCounter;

namespace {

constexpr int kRuns = 7;
constexpr int kHeight = 753;
constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 1;

void saveServices() {
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        service_info_t service{};
        service.m_stService.m_dwNetId = kOnid;
        service.m_stService.m_dwTsId = kTsid;
        service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + s);
        service.m_bIsVaild = 1;
        service.m_bSerType = CHANNEL_SERVICE_TYPE_TV;
        const std::string name = "Kanal " + std::to_string(s);
        std::memcpy(service.m_pbServiceName, name.data(), name.size());
        service.m_bSerNameLen = static_cast<u8>(name.size());
        EPG_SaveServiceInfo(&service, 1);
    }
}

// Rows of one bound SELECT, every column read.
size_t rows(sqlite3 *db, const char *sql, const std::vector<std::string> &values) {
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    size_t count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) sqlite3_column_text(stmt, c);
        ++count;
    }
    sqlite3_finalize(stmt);
    return count;
}

const char kServiceWhere[] = " WHERE original_network_id = ? AND tansport_stream_id = ? AND service_id = ?";

std::vector<std::string> key(int s) { return {std::to_string(kOnid), std::to_string(kTsid), std::to_string(0x100 + s)}; }

// What the worker does last for every service found: its schedule, then its SDT row for the name.
void serviceRows(sqlite3 *db, int s) {
    rows(db, (std::string("SELECT * FROM eit_Schedule_short_event_table") + kServiceWhere).c_str(), key(s));
    rows(db, (std::string("SELECT * FROM sdt_main_table") + kServiceWhere).c_str(), key(s));
}

double titleAnchor(sqlite3 *db) {
    QElapsedTimer timer;
    timer.start();
    rows(db, "SELECT * FROM sdt_main_table WHERE service_name LIKE '%' || ? || '%'", {"Kanal 7"});
    rows(db, "SELECT * FROM content_nibble_table WHERE content_nibble_description LIKE '%' || ? || '%'", {"Kanal 7"});
    rows(db, "SELECT * FROM eit_Schedule_short_event_table WHERE event_name LIKE '%' || ? || '%'", {"Kanal 7"});
    serviceRows(db, 7);
    return double(timer.nsecsElapsed()) / 1e6;
}

double timeAnchor(sqlite3 *db) {
    QElapsedTimer timer;
    timer.start();
    rows(db, "SELECT * FROM sdt_main_table", {});
    for (int s = 0; s < zeb::bench::kServices; ++s) {
        rows(db, (std::string("SELECT * FROM eit_pf_short_event_table") + kServiceWhere).c_str(), key(s));
        rows(db, (std::string("SELECT * FROM eit_Schedule_short_event_table") + kServiceWhere).c_str(), key(s));
    }
    for (int s = 0; s < zeb::bench::kServices; ++s) serviceRows(db, s);
    return double(timer.nsecsElapsed()) / 1e6;
}

// From Return until the answered page has painted: the page paints once at Return (its waiting
// page), then again with the results.
double searched(SearchView &page, TreePaintCounter &paints, const QString &text) {
    auto *edit = page.findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"));
    edit->setText(text);
    zeb::bench::settle();
    QElapsedTimer timer;
    timer.start();
    emit edit->returnPressed();
    const int waiting = paints.paints;
    while (page.SearchStateValue() == SearchView::Searching || paints.paints == waiting) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
    zeb::bench::TemporaryHome home;
    QApplication application(argc, argv);
    zeb::bench::GuideWeek week("search", QStringLiteral(EPG_SEARCH_BENCH_BUNDLE));
    saveServices();

    sqlite3 *db = nullptr;
    DB_Open(DB_FILE_NAME, &db);
    std::vector<double> title, time, titleSql, timeSql;
    {
        SearchView page;
        page.setFixedHeight(kHeight);
        page.show();
        TreePaintCounter paints(&page);
        // Ours and the anchors take turns, so a change of load touches both alike.
        for (int run = 0; run < kRuns; ++run) {
            title.push_back(searched(page, paints, QStringLiteral("Kanal 7")));
            titleSql.push_back(titleAnchor(db));
            time.push_back(searched(page, paints, QStringLiteral("20:15")));
            timeSql.push_back(timeAnchor(db));
        }
    }
    sqlite3_close_v2(db);

    zeb::bench::report("search_title_ms", median(title), "ms");
    zeb::bench::report("search_title_sqlite_ms", median(titleSql), "ms");
    zeb::bench::report("search_title_ratio", median(title) / median(titleSql), "x");
    zeb::bench::report("search_time_ms", median(time), "ms");
    zeb::bench::report("search_time_sqlite_ms", median(timeSql), "ms");
    zeb::bench::report("search_time_ratio", median(time) / median(timeSql), "x");
    return 0;
}
