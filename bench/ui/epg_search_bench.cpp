// The SEARCH page on the X display (run under xvfb-run) over a week of 50 services filled through
// the EIT collection, with their SDT rows "Kanal 0" to "Kanal 49". Medians of 7, each next to an
// anchor measured in the same run:
// - search_title_ms: "Kanal 7" typed, Return, until the results page has painted; anchor: the
//   same SELECTs (name, genre and title LIKEs, then the schedule of each service found) straight on
//   SQLite over one connection;
// - search_time_ms: "20:15" the same way; anchor: the service table, then both short-event tables
//   of every service.

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "bench_report.h"
#include "dt_clock.h"
#include "eit_week.h"
#include "epg.h"
#include "epg_time.h"
#include "paint_timing.h"
#include "searchview.h"
#include "zebplayermanager.h"

using zeb::bench::median;
using zeb::bench::TreePaintCounter;

namespace {

constexpr int kRuns = 7;
constexpr int kHeight = 753;
constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 1;

QString programStyleSheet() {
    const QString contents = QStringLiteral(EPG_SEARCH_BENCH_BUNDLE "/Contents/");
    QString sheet;
    for (const char *name : {"colorStyle.qss", "fontStyle.qss", "iconStyle.qss", "layoutStyle.qss"}) {
        QFile file(contents + QStringLiteral("Resources/skin/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly)) sheet += QString::fromUtf8(file.readAll());
    }
    return sheet.replace(QStringLiteral("%1"), contents);
}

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

double titleAnchor(sqlite3 *db) {
    QElapsedTimer timer;
    timer.start();
    rows(db, "SELECT * FROM sdt_main_table WHERE service_name LIKE '%' || ? || '%'", {"Kanal 7"});
    rows(db, "SELECT * FROM content_nibble_table WHERE content_nibble_description LIKE '%' || ? || '%'", {"Kanal 7"});
    rows(db, "SELECT * FROM eit_Schedule_short_event_table WHERE event_name LIKE '%' || ? || '%'", {"Kanal 7"});
    rows(db, (std::string("SELECT * FROM eit_Schedule_short_event_table") + kServiceWhere).c_str(), key(7));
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
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QApplication application(argc, argv);
    ZebPlayerManager::GetInstance()->Init();
    application.setStyleSheet(programStyleSheet());
    const KS_WallTime_t noon{2026, 12, 13, 0, 12, 0, 0};
    dt_set_local_time(&noon);
    dt_set_local_time_offset(zeb::bench::kOffsetMinutes, 1);
    u64 midnight = 0, horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    static const std::string folder = zeb::bench::tempDirectory("search");
    DB_SetDatabaseFilePath(folder.c_str());
    EPG_Init();
    zeb::bench::feed(zeb::bench::sectionsOfAWeek(midnight));
    saveServices();

    std::vector<double> title, time, titleSql, timeSql;
    {
        SearchView page;
        page.setFixedHeight(kHeight);
        page.show();
        TreePaintCounter paints(&page);
        for (int run = 0; run < kRuns; ++run) {
            title.push_back(searched(page, paints, QStringLiteral("Kanal 7")));
            time.push_back(searched(page, paints, QStringLiteral("20:15")));
        }
    }
    sqlite3 *db = nullptr;
    DB_Open(DB_FILE_NAME, &db);
    for (int run = 0; run < kRuns; ++run) {
        titleSql.push_back(titleAnchor(db));
        timeSql.push_back(timeAnchor(db));
    }
    sqlite3_close_v2(db);

    zeb::bench::report("search_title_ms", median(title), "ms");
    zeb::bench::report("search_title_sqlite_ms", median(titleSql), "ms");
    zeb::bench::report("search_title_ratio", median(title) / median(titleSql), "x");
    zeb::bench::report("search_time_ms", median(time), "ms");
    zeb::bench::report("search_time_sqlite_ms", median(timeSql), "ms");
    zeb::bench::report("search_time_ratio", median(time) / median(timeSql), "x");
    zeb::bench::removeTempDirectory(folder);
    return 0;
}
