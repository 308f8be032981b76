// Opening the media information panel on a window of 1338 x 753 with the programme database
// filled (present and following programme with a description for each of 9 services): the panel's
// open path as the window's MoreInfoBtClicked runs it (a copy of the entry, the refresh with its
// two queries, show, paint) for the services in turn, so the same-event shortcut never applies;
// median of 9. The anchor, measured in the same run: the panel's generated form on a bare QWidget
// given the same texts, shown and painted, plus the same two SELECTs on SQLite through one
// connection. Run under xvfb-run.

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ComponentPart.h"
#include "bench_report.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_db.h"
#include "epg_time.h"
#include "ks_task.h"
#include "mediainfoview.h"
#include "playlistdatabase.h"
#include "playlistitemcopy.h"
#include "ui_mediainfoview.h"
#include "zebplayermanager.h"

namespace {

constexpr int kServices = 9;
// An odd count, so median() has a true middle value. Run r opens entry r % kServices, so nine runs
// take services 1 to 9 once each; with more runs than services the entries would start to repeat.
constexpr int kRuns = 9;
constexpr int kWindowWidth = 1338;
constexpr int kWindowHeight = 753;
// These two ids go into the database rows, into the entries and into the anchor's queries. If one
// place differs, the lookups match no rows.
constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 0x11;
constexpr int kDuration = 3600;
const char kDescription[] =
    "A long description of the running programme, as the extended event descriptors carry it, "
    "with a few sentences of text so that the description field wraps over several lines.";

// The caller owns the statement and has to finalize it before closing the connection. It stays
// null when the SQL does not compile, for example when a table is absent.
sqlite3_stmt *prepare(sqlite3 *db, const char *sql) {
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return statement;
}

// Values go to the placeholders in order; SQLite counts these from 1, hence c + 1.
// SQLITE_TRANSIENT makes SQLite copy each text, so the strings need not outlive the call.
void bindAll(sqlite3_stmt *statement, const std::vector<std::string> &values) {
    for (size_t c = 0; c < values.size(); ++c) {
        sqlite3_bind_text(statement, static_cast<int>(c + 1), values[c].c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(statement);
    // The reset makes the statement ready for the next row. It leaves the old bindings in place,
    // so each call must supply a value for every placeholder.
    sqlite3_reset(statement);
}

// Service 3, slot 1 gives the byte 0x15 followed by "Programme 3.1". The hex escape ends by itself
// at the P, which is no hex digit; a text beginning with A to F would have to be split from it.
std::string title(int sid, int slot) { return "\x15Programme " + std::to_string(sid) + "." + std::to_string(slot); }

// Writes two back-to-back programmes per service: slot 0 starts at hourStart, slot 1 kDuration
// later. With nine services that makes 18 rows in each of three tables. The tables must already
// exist.
void fill(const std::string &path, qint64 hourStart) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The programme guide started by EPG_Init() uses the same file, so a lock held there is waited
    // for, up to 10 s, instead of failing the write at once.
    sqlite3_busy_timeout(db, 10000);
    // One transaction around all 54 inserts, so they are committed to disk once and other
    // connections see either no rows or the full set.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The column order here must match the order of the values in `row` below, and the spelling
    // must match the tables' own.
    const char *key = "tansport_stream_id, original_network_id, service_id, event_id, start_time, duration";
    const std::string event = std::string("INSERT INTO eit_pf_table (") + key + ") VALUES (?, ?, ?, ?, ?, ?)";
    const std::string name = std::string("INSERT INTO eit_pf_short_event_table (") + key +
                             ", ISO_639_language_code, event_name) VALUES (?, ?, ?, ?, ?, ?, 'deu', ?)";
    const std::string text = std::string("INSERT INTO eit_pf_extented_event_table (") + key +
                             ", ISO_639_language_code, extended_event_text_char) VALUES (?, ?, ?, ?, ?, ?, 'deu', ?)";
    sqlite3_stmt *events = prepare(db, event.c_str());
    sqlite3_stmt *names = prepare(db, name.c_str());
    sqlite3_stmt *texts = prepare(db, text.c_str());
    for (int sid = 1; sid <= kServices; ++sid) {
        for (int slot = 0; slot < 2; ++slot) {
            const std::vector<std::string> row = {std::to_string(kTsid), std::to_string(kOnid), std::to_string(sid),
                                                  std::to_string(100 + slot), std::to_string(hourStart + slot * kDuration),
                                                  std::to_string(kDuration)};
            bindAll(events, row);
            // The six key values are repeated in front of the text, so the name and description
            // rows carry the same service, event and start time as their event row.
            std::vector<std::string> named = row;
            named.push_back(title(sid, slot));
            bindAll(names, named);
            std::vector<std::string> described = row;
            described.push_back(std::string("\x15") + kDescription);
            bindAll(texts, described);
        }
    }
    // sqlite3_close() refuses to close a connection that still has unfinalized statements.
    for (sqlite3_stmt *statement : {events, names, texts}) sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Returns a KS_Malloc block including the closing zero byte. It belongs to the entry it is stored
// in, which main() hands to PlayListDataBase::FreeNode at the end.
char *copyText(const std::string &text) {
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Builds the list entry for a service's running programme, with the same ids, title and start as
// slot 0 in fill(). The caller owns the result; fields not set here are zero.
PlaylistItemInfo *entryFor(int sid, qint64 hourStart, qint64 now) {
    auto *service = new service_info_t{};
    service->m_stService = dvb_service_t{kOnid, kTsid, static_cast<u16>(sid), 3, 0, 8, {0, 0, 0}, 474000, 0, 0};
    auto *channel = new ChannelsItem{};
    channel->channelsName = copyText("Zeb " + std::to_string(sid));
    channel->eventName = copyText(title(sid, 0));
    channel->startTimeChr = copyText("12:00");
    channel->endTimeChr = copyText("13:00");
    channel->eventStart = hourStart;
    channel->duration = kDuration;
    channel->eventEnd = hourStart + kDuration;
    // Whole percent of the programme elapsed: 1800 into a duration of 3600 gives 1800 * 100 / 3600
    // = 50. Multiplying first matters, as the integer division alone would give 0.
    channel->progress = (now - hourStart) * 100 / kDuration;
    return new PlaylistItemInfo{service, channel};
}

// Counts the paints of one widget.
class PaintWatch : public QObject {
public:
    // Sees only events of the object it is installed on, so paints of child widgets are not
    // counted. Returning false lets the widget go on to handle the paint itself.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// Milliseconds from show() until the event loop returns from the paint. The loop has no time
// limit: the widget must be hidden, its window visible and the watch installed on it, or no paint
// ends the wait.
double showAndPaint(QWidget *panel, PaintWatch &watch) {
    QElapsedTimer timer;
    timer.start();
    // Read before show(), so that a paint delivered during that call counts as well.
    const int before = watch.paints;
    panel->show();
    while (watch.paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The two SELECTs of an open, straight on SQLite through one connection.
void selectBoth(sqlite3_stmt *pf, sqlite3_stmt *extended, int sid, qint64 start) {
    // In the order of the queries' placeholders, network id before stream id, the reverse of
    // fill(). The first query takes three of these values, the second also the start time.
    const std::string values[] = {std::to_string(kOnid), std::to_string(kTsid), std::to_string(sid),
                                  std::to_string(start)};
    for (int c = 0; c < 3; ++c) sqlite3_bind_text(pf, c + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
    // The rows are stepped through and dropped; stepping to the end makes SQLite find every match.
    while (sqlite3_step(pf) == SQLITE_ROW) {
    }
    // Without the reset, the next run's binds would be refused, because the statement would still
    // count as in use.
    sqlite3_reset(pf);
    for (int c = 0; c < 4; ++c) sqlite3_bind_text(extended, c + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(extended) == SQLITE_ROW) {
    }
    sqlite3_reset(extended);
}

// Takes a copy because it sorts; the list must not be empty. For nine values this is index 4, the
// fifth smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    // The manager first: it points the programme database at its own folder.
    ZebPlayerManager::GetInstance()->Init();
    QTemporaryDir folder;
    // The closing slash is needed because the file name is appended directly to this string.
    const QByteArray directory = (folder.path() + QStringLiteral("/")).toUtf8();
    DB_SetDatabaseFilePath(directory.constData());
    const std::string path = directory.toStdString() + DB_FILE_NAME;
    const KS_WallTime_t wall{2024, 3, 10, 0, 12, 30, 0};
    // Set before the guide starts and before the time stamp is read, so that both work from this
    // fixed time and not from the machine's clock.
    dt_set_local_time(&wall);
    if (EPG_Init() != 0) return 1;
    // Waits up to 10 s, in steps of 10 ms, for the database file to appear after EPG_Init().
    for (int waited = 0; waited < 10000 && !QFile::exists(QString::fromStdString(path)); waited += 10) QThread::msleep(10);
    // The file's existence does not show that its tables are there, and fill() needs them; this
    // pause leaves time for that.
    QThread::msleep(200);
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    // Rounds down to a multiple of the duration: 9000 becomes 7200. The rows and the entries both
    // use this value, and the description query compares start times for equality.
    const qint64 hourStart = now - now % kDuration;
    fill(path, hourStart);
    // Set on the whole application, so the bare form of the anchor is subject to the same style
    // sheet as the panel.
    application.setStyleSheet(ZebPlayerManager::GetInstance()->GetColorStyle() +
                              ZebPlayerManager::GetInstance()->GetFontStyle() +
                              ZebPlayerManager::GetInstance()->GetIconStyle());

    std::vector<PlaylistItemInfo *> entries;
    for (int sid = 1; sid <= kServices; ++sid) entries.push_back(entryFor(sid, hourStart, now));

    QWidget window;
    window.resize(kWindowWidth, kWindowHeight);
    auto *panel = new MediaInfoView(&window);
    // Hidden explicitly, so that window.show() does not show it as a child and the first run times
    // a real opening.
    panel->hide();
    PaintWatch panelPaints;
    panel->installEventFilter(&panelPaints);
    window.show();
    while (!window.isVisible()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    std::vector<double> opens;
    for (int run = 0; run < kRuns; ++run) {
        PlaylistItemInfo *current = entries[static_cast<size_t>(run % kServices)];
        QElapsedTimer timer;
        timer.start();
        panel->setFixedWidth(kWindowWidth - 2);
        // Puts the panel's lower edge one pixel below the window's: a height of 200 gives y = 554,
        // and 554 + 200 = 754.
        panel->move(2, kWindowHeight + 1 - panel->height());
        PlaylistItemCopy copy;
        {
            // The list mutex is held only while the entry is copied; the refresh with its queries
            // then works on the copy with the mutex free.
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            copy = PlaylistItemCopy(current);
        }
        panel->RefreshPlaylistItemInfo(copy.get());
        // Covers placement, copy and refresh. showAndPaint() starts a timer of its own, so the two
        // parts are added.
        const double refresh = double(timer.nsecsElapsed()) / 1e6;
        opens.push_back(refresh + showAndPaint(panel, panelPaints));
        // Hiding falls outside both timers, and the events it causes are handled before the next
        // run starts.
        panel->hide();
        QCoreApplication::processEvents();
    }
    // An empty description after the last run means the refresh did not find the stored text, so
    // the times would not stand for a filled panel; the run ends without reporting a figure.
    if (panel->ui->DescriptionLabel->toPlainText().isEmpty()) {
        std::fprintf(stderr, "media_panel_bench: no description found (next: %s)\n",
                     qPrintable(panel->ui->NextTimeLabel->text()));
        return 1;
    }

    // The anchor: the form alone with the same texts, and the two SELECTs through one connection.
    QWidget bareWindow;
    bareWindow.resize(kWindowWidth, kWindowHeight);
    auto *bare = new QWidget(&bareWindow);
    Ui::MediaInfoView form;
    form.setupUi(bare);
    bare->hide();
    PaintWatch barePaints;
    bare->installEventFilter(&barePaints);
    bareWindow.show();
    QCoreApplication::processEvents();
    sqlite3 *db = nullptr;
    // Connection and statements are set up once before the runs, so the anchor's times hold the
    // queries alone, without opening the file or compiling SQL.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *pf = prepare(db,
                               "SELECT * FROM eit_pf_short_event_table WHERE original_network_id = ? AND "
                               "tansport_stream_id = ? AND service_id = ?");
    sqlite3_stmt *extended = prepare(db,
                                     "SELECT * FROM eit_pf_extented_event_table WHERE original_network_id = ? AND "
                                     "tansport_stream_id = ? AND service_id = ? AND start_time = ?");
    std::vector<double> bareOpens;
    for (int run = 0; run < kRuns; ++run) {
        const int sid = run % kServices + 1;
        QElapsedTimer timer;
        timer.start();
        selectBoth(pf, extended, sid, hourStart);
        bare->setFixedWidth(kWindowWidth - 2);
        bare->move(2, kWindowHeight + 1 - bare->height());
        form.LogoLabel->setText(QStringLiteral("Zeb %1").arg(sid));
        // mid(1) drops the leading 0x15 byte that title() puts in front.
        form.TitleLabel->setText(QString::fromStdString(title(sid, 0)).mid(1));
        form.CurrTimeLabel->setText(QStringLiteral("12:00 - 13:00"));
        form.NextTimeLabel->setText(QStringLiteral("Next 13:00 - 14:00"));
        form.NextTitleLabel->setText(QString::fromStdString(title(sid, 1)).mid(1));
        form.DescriptionLabel->setPlainText(QString::fromLatin1(kDescription));
        form.progressBar->setValue(50);
        const double filled = double(timer.nsecsElapsed()) / 1e6;
        bareOpens.push_back(filled + showAndPaint(bare, barePaints));
        bare->hide();
        QCoreApplication::processEvents();
    }
    sqlite3_finalize(pf);
    sqlite3_finalize(extended);
    sqlite3_close(db);

    const double open = median(opens);
    const double anchor = median(bareOpens);
    zeb::bench::report("media_panel_open_ms", open, "ms");
    zeb::bench::report("bare_panel_open_ms", anchor, "ms");
    // Above 1 the panel costs more than the form with its queries: 12 ms against 4 ms gives 3. An
    // anchor of zero reports 0 instead of dividing by it.
    zeb::bench::report("media_panel_open_ratio", anchor > 0 ? open / anchor : 0, "x");

    // Deleting the panel also takes it out of its parent, so the window does not delete it again.
    // It goes before the entries it was filled from and before the manager.
    delete panel;
    for (PlaylistItemInfo *entry : entries) PlayListDataBase::FreeNode(entry);
    ZebPlayerManager::DestroyInstance();
    return 0;
}
