// The TV guide in the whole window on the X display, each case in a child process on a display of
// its own: its place, showing and hiding, PROGRAMS with TODAY's page on the running programmes, a
// drag on the logos moving every page, the open page against a golden; the refresher's passes, the
// schedule notices, date changes and list rebuilds; and the demo set scanned on the virtual stick,
// whose seven days must be on screen exactly as the programme database holds them.

#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "ComponentPart.h"
#include "dt_clock.h"
#include "dvbtext.h"
#include "epg.h"
#include "epg_time.h"
#include "guide_test_events.h"
#include "programstart.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "tvguideiconlistitem.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduledaypageview.h"
#include "tvguidescheduletimeslotview.h"
#include "tvguidetoolboxview.h"
#include "tvguideview.h"
#include "ui_zebplayer.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"

namespace {

using zeb::uitest::guideRules;
using zeb::uitest::waitFor;

// Channel s carries service ID 0x100 + s, so the twelve run from 0x100 to 0x10B, and "Kanal 1" is
// channel 0.
constexpr int kServices = 12;
// The scan in childDemoSetOnScreen waits for exactly this many listed services, so the number has
// to match the demo set that tsgen builds.
constexpr int kDemoServices = 9;
// The frequencies whose signal childDemoSetOnScreen takes away once the schedule is stored; one
// left out would go on replaying and could move the clock.
constexpr unsigned kDemoKhz[] = {474000, 482000, 546000};
// Event lengths, taken in turn with kTitles from index i + s. As there are eight lengths and ten
// titles, a pairing comes back only after 40 events, and neighbouring channels start at different
// places in both lists.
constexpr int kMinutes[] = {30, 45, 60, 90, 15, 120, 20, 105};
const char *const kTitles[] = {"Tagesschau", "Wetter", "Tatort", "Sportschau", "Markt", "Quarks",
                               "Weltspiegel", "Kulturzeit", "Nachtmagazin", "Heute-Journal"};
// Colours for whatever the skin's generic rules would colour, so that only the guide's own rules
// of the skin shape the golden.
const char kTestColours[] =
    "QWidget { background-color: rgb(20,20,20); color: white; font-family: \"Open Sans\"; font-size: 13px; }"
    "QPushButton { border: none; }"
    "QPushButton:checked { color: rgb(199,18,34); }"
    "QScrollBar:vertical { background: rgb(50,50,50); width: 10px; margin: 0px; }"
    "QScrollBar::handle:vertical { background: rgb(150,150,150); min-height: 20px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    "QProgressBar { background: rgb(60,60,60); border: none; }";

// Gives the timestamp of a date and time in the same seconds that the start_time column holds, so
// results can be stored, compared and shifted by plain addition.
qint64 localAt(int year, int month, int day, int hour, int minute = 0) {
    return static_cast<qint64>(EPG_TransDateTimeToTimeStamp(year, month, day, hour, minute, 0));
}

QString databaseFile() {
    return ZebPlayerManager::GetInstance()->GetDataPath() + QStringLiteral("SqliteDateBase/") +
           QStringLiteral(DB_FILE_NAME);
}

// Builds the event by hand so that a drag can keep the left button held between points. A move
// names no button as its cause, only the held ones in `buttons`; press and release name the left
// one. sendEvent delivers at once, so the handlers have run when this returns.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A schedule event as the database holds it.
struct StoredEvent {
    // Seconds since the epoch; storedDay puts the event in the day this falls in, even if it ends
    // after midnight.
    qint64 start = 0;
    qint64 duration = 0;
    // The bytes as stored, still undecoded; compareColumn turns them into text with
    // DvbStringToQString.
    QByteArray name;
};

// The service's events of one local day, in the order the guide shows them: equal start and duration
// once, with the name of the row stored last; by start.
QList<StoredEvent> storedDay(const dvb_service_t &service, qint64 midnight) {
    // Stays empty when the database can't be opened or the query can't be prepared, so a caller
    // can't tell that from a day without events.
    QList<StoredEvent> events;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it has to be closed on
        // this path too.
        sqlite3_close(db);
        return events;
    }
    // The application may be writing to the same file; this waits up to five seconds for its lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // The row order matters: with rowid ascending, the row stored last is met last and its name
    // wins below.
    const QByteArray sql = QStringLiteral("SELECT start_time, duration, event_name FROM eit_Schedule_short_event_table "
                                          "WHERE original_network_id = '%1' AND tansport_stream_id = '%2' AND "
                                          "service_id = '%3' ORDER BY rowid")
                               .arg(service.m_dwNetId)
                               .arg(service.m_dwTsId)
                               .arg(service.m_dwServiceId)
                               .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            StoredEvent event;
            // Each column is copied into a QByteArray before the next is read, since SQLite's text
            // pointers don't outlive the next step. A NULL column becomes an empty array and so
            // the number 0.
            event.start = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLongLong();
            event.duration = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))).toLongLong();
            event.name = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            // The day is half open: an event at exactly midnight belongs to it, one at midnight +
            // 86400 to the next day.
            if (event.start < midnight || event.start >= midnight + 86400) continue;
            auto same = std::find_if(events.begin(), events.end(), [&](const StoredEvent &e) {
                return e.start == event.start && e.duration == event.duration;
            });
            // Only the name is replaced. Two rows of 20:00 for 900 seconds, first "A" and then
            // "B", leave one event named "B"; a row of 20:00 for 1800 seconds stays an event of
            // its own.
            if (same != events.end()) same->name = event.name;
            else events << event;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Stable, so events with the same start but different durations keep the order in which they
    // were first stored.
    std::stable_sort(events.begin(), events.end(), [](const StoredEvent &a, const StoredEvent &b) { return a.start < b.start; });
    return events;
}

// Empty when the column shows the day's events (its padding left out), else the first difference.
// An event that starts or ends within `slack` seconds of now may show either way.
QString compareColumn(const TvGuideScheduleListItem *column, int top, int bottom, const QList<StoredEvent> &events,
                      qint64 now, qint64 slack) {
    QStringList rows;
    // The first `top` and last `bottom` rows are padding. With 20 rows, top 3 and bottom 5, rows 3
    // to 14 are compared.
    for (int r = top; r < column->RowCount() - bottom; ++r) rows << column->RowText(r);
    if (events.isEmpty()) {
        // A day without events is a single row of three spaces, not a column without rows.
        return rows == QStringList{QStringLiteral("   ")} ? QString() : QStringLiteral("no events, rows: ") + rows.join('|');
    }
    // Checked before the loop, which then may use the same index for rows and events.
    if (rows.size() != events.size()) return QStringLiteral("%1 rows for %2 events").arg(rows.size()).arg(events.size());
    for (int i = 0; i < events.size(); ++i) {
        const StoredEvent &e = events.at(i);
        int year, month, day, hour, minute, second;
        EPG_TransTimestampToDateTime(static_cast<u64>(e.start), &year, &month, &day, &hour, &minute, &second);
        const QString title = DvbStringToQString(e.name.constData());
        const QString scheduled = QString::asprintf("%02d:%02d ", hour, minute) + title;
        const QString running = QStringLiteral("NOW ") + title;
        const qint64 end = e.start + e.duration;
        // The column was filled a little before `now` was read. With a slack of 10, an event that
        // started 8 seconds ago may still show its time instead of NOW; one that started 11
        // seconds ago must show NOW.
        const bool near = qAbs(now - e.start) <= slack || qAbs(now - end) <= slack;
        // Both ends are excluded: an event that starts or ends exactly at `now` is expected with
        // its time, though any slack of 0 or more accepts both forms then.
        const QString expected = e.start < now && now < end ? running : scheduled;
        if (rows.at(i) == expected || (near && (rows.at(i) == running || rows.at(i) == scheduled))) continue;
        // Both texts go into one arg call, so a title that itself holds something like %3 is not
        // taken for a placeholder.
        return QStringLiteral("row %1 shows '%2', stored '%3'").arg(i).arg(rows.at(i), expected);
    }
    return QString();
}

void setClockUtc(qint64 seconds) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // Qt counts Monday as 1 to Sunday as 7, the wall time wants Sunday as 0; the remainder changes
    // only Sunday, 7 % 7 = 0. The fixed date in guideWindow, a Sunday, has 0 there as well.
    const KS_WallTime_t wall{utc.date().year(), utc.date().month(), utc.date().day(), utc.date().dayOfWeek() % 7,
                             utc.time().hour(), utc.time().minute(), utc.time().second()};
    dt_set_local_time(&wall);
}

}  // namespace

// Each GUI case is a pair: a parent slot that starts a process for one function, and a child slot
// that does the work there. Each side skips the other's slots, so a child starts no further
// processes and the parent never builds a window itself.
class TestZebPlayerGuide : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();
    void demoSetOnScreen();

    void childShowHideAndPlace();
    void childProgramsTodayDragAndGolden();
    void childRefreshPasses();
    void childNoticesDatesAndRebuilds();
    void childDemoSetOnScreen();

private:
    // A window of 1338 x 753 on the video page with twelve services of a day and a week of events,
    // the clock at 13 December 2026, 20:07:30.
    std::unique_ptr<ZebPlayer> guideWindow();
    static TvGuideView *guide(ZebPlayer *w) { return w->m_pTvGuideView; }
    static QList<dvb_service_t> shownServices();
    [[noreturn]] static void endChild();
};

void TestZebPlayerGuide::initTestCase() {
    // The child works with what the parent has set up; installing again would touch the bundle
    // while it is in use.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    // Set in the parent's environment before any child starts, so the children inherit it and put
    // their temporary files under the test home.
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerGuide::inChild_data() {
    QTest::addColumn<QString>("function");
    // The row's text is the name of the slot to run, so it must match a child slot exactly.
    // childDemoSetOnScreen is not listed because it needs the demo set that demoSetOnScreen
    // generates first.
    for (const char *name : {"childShowHideAndPlace", "childProgramsTodayDragAndGolden", "childRefreshPasses",
                             "childNoticesDatesAndRebuilds"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerGuide::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    // The child's result arrives as its exit code, 0 for a pass; the child's own messages name the
    // failing check.
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 300000), 0);
}

// Ends the process from inside the slot, so the caller's locals, the window among them, are not
// destroyed. A failed QVERIFY or QCOMPARE in a slot returns before reaching this call.
void TestZebPlayerGuide::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Returns null when any step fails, as the QtTest macros can't return from a function with a
// result; the callers check it with QVERIFY. The clock is set before EPG_Init, and the events are
// stored before the play list is created from the services.
std::unique_ptr<ZebPlayer> TestZebPlayerGuide::guideWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    // Outside the window, which covers 1338 x 753 from the corner, so no hover state gets into the
    // golden.
    QCursor::setPos(1900, 1060);
    window->move(0, 0);
    window->resize(1338, 753);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    const KS_WallTime_t wall{2026, 12, 13, 0, 20, 7, 30};
    dt_set_local_time(&wall);
    // The database file appears only some time after EPG_Init, and ScheduleWriter needs it to
    // exist.
    if (EPG_Init() != 0 || !waitFor([] { return QFile::exists(databaseFile()); }, 10000)) return nullptr;
    zeb::uitest::ScheduleWriter writer(databaseFile());
    // One transaction for about 1500 rows; without it SQLite would commit each insert by itself.
    if (!writer.exec(QStringLiteral("BEGIN")).isEmpty()) return nullptr;
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    for (int s = 0; s < kServices; ++s) {
        service_info_t service{};
        // Network, transport stream and service ID must equal those given to writer.add below, as
        // they are what ties a channel to its events.
        service.m_stService.m_dwNetId = 0x2000;
        service.m_stService.m_dwTsId = 0x11;
        service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + s);
        service.m_stService.m_dwFrqn = 474000;
        const QByteArray name = "Kanal " + QByteArray::number(s + 1);
        // Copied without a terminator: the struct was zeroed above, and the length is given
        // separately.
        std::memcpy(service.m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
        service.m_bSerNameLen = static_cast<u8>(name.size());
        custom->AddNode(window->NewEntry(service));
        for (int d = 0; d < TvGuideView::kDays; ++d) {
            // Today starts at midnight so that a programme is running at 20:07:30; the other days
            // start at 06:00. Each service is five minutes later than the one before: service 3
            // starts at 00:15 today and at 06:15 on the other days.
            qint64 start = localAt(2026, 12, 13 + d, d == 0 ? 0 : 6) + s * 300;
            const qint64 end = localAt(2026, 12, 13 + d, 23, 30);
            // The limit applies to the start only. An event may run past midnight, at the latest
            // to 01:30, still clear of the next day's first at 06:00. No event starts at 23:30 or
            // later, so the ones added at 23:40 in childNoticesDatesAndRebuilds come last in their
            // day.
            for (int i = 0; start < end; ++i) {
                const int minutes = kMinutes[(i + s) % 8];
                if (!writer.add(0x2000, 0x11, 0x100 + s, start, minutes * 60, QByteArray("\x15") + kTitles[(i + s) % 10])
                         .isEmpty()) {
                    return nullptr;
                }
                start += minutes * 60;
            }
        }
    }
    if (!writer.exec(QStringLiteral("COMMIT")).isEmpty()) return nullptr;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        window->ZebPlayerCreatePlayList(1);
    }
    // The labels and marks in English.
    window->SetOSDLanguage(1);
    return window;
}

// Copies the services under the play-list mutex, so the result stays valid after it is released.
// The order is that of the shown list, so an index here is also the column index in the guide.
QList<dvb_service_t> TestZebPlayerGuide::shownServices() {
    QList<dvb_service_t> services;
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) services << shown->GetItemInfo(i)->pServiceInfo->m_stService;
    return services;
}

void TestZebPlayerGuide::childShowHideAndPlace() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = guideWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    TvGuideView *g = guide(w);
    QVERIFY(!g->isVisible());
    // A rebuild is pending from the start; the first show carries it out and clears the flag.
    QVERIFY(w->m_bTvGuideNeedUpdate);

    w->ShowTvGuideView();
    QVERIFY(g->isVisible());
    // Until the main menu exists its width counts 0 and its height is the window's.
    QCOMPARE(g->geometry(), QRect(0, 0, 1338, 753));
    QVERIFY(!w->m_bTvGuideNeedUpdate);
    auto *tiles = g->findChild<TvGuideIconList *>(QStringLiteral("ChannelIconList"));
    QCOMPARE(tiles->count(), kServices);
    QCOMPARE(g->DayPageCount(), 7);
    QCOMPARE(EpgProgramsListDataBase::GetInstance()->GetChannelCount(), kServices);

    // Shown already: nothing, not even the tiles again.
    const TvGuideIconListItem *firstTile = tiles->Tile(0);
    w->ShowTvGuideView();
    QCOMPARE(tiles->Tile(0), firstTile);

    w->resize(1200, 720);
    QTRY_COMPARE(g->geometry(), QRect(0, 0, w->width(), w->height()));
    const QRect resized = g->geometry();
    QVERIFY(resized.width() < 1338);

    // Leaves the first page, so that the checks after hiding can tell that the guide went back to
    // it.
    g->ProgramPushButtonClickedSlot();
    QVERIFY(w->OverlayShown(g));
    w->HideChildrenWindow();
    QVERIFY(!g->isVisible());
    QVERIFY(!w->OverlayShown(g));
    auto *stack = g->findChild<QStackedWidget *>(QStringLiteral("TvGuideStackedWidget"));
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(g->findChild<QPushButton *>(QStringLiteral("NowPushButton"))->isChecked());

    // No rebuild pending: the tiles again, the model as it was.
    const EpgProgramsItem *firstChannel = g->GetEpgChannelInfo(0);
    w->ShowTvGuideView();
    QCOMPARE(g->geometry(), resized);
    QVERIFY(tiles->Tile(0) != firstTile);
    QCOMPARE(g->GetEpgChannelInfo(0), firstChannel);

    // Clearing the play lists empties the guide first.
    w->ClearAllPlayLists();
    QCOMPARE(tiles->count(), 0);
    QCOMPARE(g->DayPageCount(), 0);
    QCOMPARE(EpgProgramsListDataBase::GetInstance()->GetChannelCount(), 0);
    endChild();
}

void TestZebPlayerGuide::childProgramsTodayDragAndGolden() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = guideWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    TvGuideView *g = guide(w);
    const QString rules = guideRules();
    QVERIFY(!rules.isEmpty());
    // The skin's rules come second, so where a rule of theirs is as specific as one of the test
    // colours, theirs wins.
    g->setStyleSheet(QString::fromLatin1(kTestColours) + rules);
    w->ShowTvGuideView();
    QTest::mouseClick(g->findChild<QPushButton *>(QStringLiteral("ProgramPushButton")), Qt::LeftButton);
    TvGuideScheduleDayPageView *today = g->DayPageAt(0);
    QCOMPARE(today->GetTitle(), QStringLiteral("TODAY 13.12.2026"));
    QTest::mouseClick(today->findChild<QPushButton *>(QStringLiteral("PageBar")), Qt::LeftButton);
    QTRY_VERIFY(today->IsExpanded() && today->Strip()->isVisible());
    QCoreApplication::processEvents();
    // Every column on its running programme, at the strip.
    TvGuideScheduleIconList *columns = today->Columns();
    for (int c = 0; c < kServices; ++c) {
        // The x comes from the column's left edge, mapped from the list's viewport to the page,
        // and the y lies 20 px below the strip's top. GetRowTextAt takes a global position, hence
        // the last mapping.
        const QRect rect = columns->visualItemRect(columns->item(c));
        const QPoint strip = today->mapToGlobal(
            QPoint(columns->viewport()->mapTo(today, rect.topLeft()).x(), today->Strip()->y() + 20));
        QVERIFY2(columns->Column(c)->GetRowTextAt(strip).startsWith(QStringLiteral("NOW ")),
                 qPrintable(QStringLiteral("column %1: ").arg(c) + columns->Column(c)->GetRowTextAt(strip)));
    }
    QVERIFY(!today->Strip()->Cells().isEmpty());
    for (const TimeSlotCell &cell : today->Strip()->Cells()) QVERIFY(cell.title.startsWith(QStringLiteral("NOW ")));

    // A 30-px drag to the left on the logos moves the grid by 30 px.
    auto *logos = g->findChild<TvGuideLogoIconList *>(QStringLiteral("ChannelLogoIconList"));
    QWidget *viewport = logos->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(600, 50), Qt::LeftButton);
    // Three moves of 10 px each; 600 - 570 gives the scroll value of 30 expected of the logos and
    // of the open page's columns.
    for (int x : {590, 580, 570}) sendMouse(viewport, QEvent::MouseMove, QPoint(x, 50), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, QPoint(570, 50), Qt::NoButton);
    QCOMPARE(logos->horizontalScrollBar()->value(), 30);
    QCOMPARE(columns->horizontalScrollBar()->value(), 30);
    QTest::qWait(100);
    // 669 x 377 is half of the window's 1338 x 753, rounded up.
    const QString difference = zeb::uitest::compareWithGolden(g->grab().toImage(), QStringLiteral("tvguide_window_today"),
                                                              16, 0.01, QSize(669, 377));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Every other page takes the same place when it opens.
    for (int p = 1; p < g->DayPageCount(); ++p) {
        TvGuideScheduleDayPageView *page = g->DayPageAt(p);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("PageBar")), Qt::LeftButton);
        QTRY_VERIFY(page->IsExpanded());
        QCOMPARE(page->Columns()->horizontalScrollBar()->value(), 30);
    }
    endChild();
}

void TestZebPlayerGuide::childRefreshPasses() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = guideWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    TvGuideView *g = guide(w);
    // Hidden: the passes leave the guide alone.
    w->RefreshUI();
    QCOMPARE(w->m_nTvGuideRefreshCount, 0);
    w->ShowTvGuideView();
    QStringList passes;
    for (int i = 0; i < 11; ++i) {
        // A pass that checks a channel moves this index on, so the value before the call is the
        // channel checked; an unchanged index marks a pass for the page.
        const int next = g->m_nextChannelToCheck;
        w->RefreshUI();
        passes << (g->m_nextChannelToCheck == next ? QStringLiteral("page") : QString::number(next));
    }
    // Passes 1, 6 and 11 go to the page and the four between them to one channel each. Eleven
    // passes reach channel 7 of twelve, so the index doesn't wrap here.
    QCOMPARE(passes.join(' '), QStringLiteral("page 0 1 2 3 page 4 5 6 7 page"));
    endChild();
}

void TestZebPlayerGuide::childNoticesDatesAndRebuilds() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = guideWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    TvGuideView *g = guide(w);
    w->ShowTvGuideView();
    zeb::uitest::ScheduleWriter writer(databaseFile());
    // Counts the events the guide's model holds, not those in the database: 0 when the day has no
    // list, -1 when the day is missing. The day of the month is enough as a key, since the seven
    // days never repeat one.
    auto eventsOn = [&](int channel, int day) {
        const EpgProgramsListDataBase::DayList *days = EpgProgramsListDataBase::GetInstance()->GetDayList(channel);
        for (const EpgDayItem *d : *days) {
            if (d->day == day) return d->pEventList ? d->pEventList->size() : 0;
        }
        return -1;
    };
    const int before = eventsOn(1, 15);
    QVERIFY(before > 0);
    // A burst of schedule notices for three services from the EIT task: each service's day again.
    for (int s : {1, 2, 3}) QVERIFY(writer.add(0x2000, 0x11, 0x100 + s, localAt(2026, 12, 15, 23, 40), 600, "Spät").isEmpty());
    auto notice = [](int s, int day) {
        EPG_EventChangeInfo_t info{};
        info.original_network_id = 0x2000;
        info.transport_stream_id = 0x11;
        info.service_id = static_cast<u16>(0x100 + s);
        info.dateCount = 1;
        info.dates[0] = EPG_ChangeDate_t{2026, 12, static_cast<u8>(day), {}};
        return info;
    };
    // The callback runs in a second thread, as it would from the EIT task. The join only ends the
    // calls; the model changes while QTRY_VERIFY runs this thread's event loop.
    std::thread eit([&] {
        for (int s : {1, 2, 3}) ZebController::CallBackEpgEventInfoChange(w->Controller(), EPG_CHANGE_SCHEDULE, notice(s, 15));
    });
    eit.join();
    QTRY_VERIFY(eventsOn(1, 15) == before + 1 && eventsOn(2, 15) > 0 && eventsOn(3, 15) > 0);
    for (int s : {1, 2, 3}) {
        const EpgDayItem *day = nullptr;
        for (const EpgDayItem *d : *EpgProgramsListDataBase::GetInstance()->GetDayList(s)) {
            if (d->day == 15) day = d;
        }
        // The new event starts at 23:40, after all generated ones, so it must be the last. The
        // page's own count has to follow the model too.
        QCOMPARE(QByteArray(day->pEventList->last()->pEventName), QByteArray("Spät"));
        QCOMPARE(g->FindDayPage(2026, 12, 15, 1)->ChannelEventCount(s), day->pEventList->size());
    }

    // Hidden: the notices leave the guide alone.
    w->HideTvGuideView();
    QVERIFY(writer.add(0x2000, 0x11, 0x104, localAt(2026, 12, 16, 23, 40), 600, "Später").isEmpty());
    // Counted after the row is stored but before the notice, so the model doesn't have the new
    // event yet and any reload would show up as one more.
    const int hidden = eventsOn(4, 16);
    std::thread later([&] { ZebController::CallBackEpgEventInfoChange(w->Controller(), EPG_CHANGE_SCHEDULE, notice(4, 16)); });
    later.join();
    // Time for an update queued by the notice to arrive; without it the next check would pass even
    // if one were on its way.
    QTest::qWait(200);
    QCOMPARE(eventsOn(4, 16), hidden);

    // A new day while hidden: the next show rebuilds.
    const EpgProgramsItem *channel = g->GetEpgChannelInfo(0);
    w->EpgDateTimeChangeSlot();
    QVERIFY(w->m_bTvGuideNeedUpdate);
    w->ShowTvGuideView();
    QVERIFY(!w->m_bTvGuideNeedUpdate);
    QVERIFY(g->GetEpgChannelInfo(0) != channel);
    // The event skipped while hidden is here now, so the rebuild read the database again and
    // didn't reuse the old lists.
    QCOMPARE(eventsOn(4, 16), hidden + 1);
    // While shown: at once.
    channel = g->GetEpgChannelInfo(0);
    w->EpgDateTimeChangeSlot();
    QVERIFY(g->GetEpgChannelInfo(0) != channel);

    // The shown list rebuilt while the guide shows (the rebuild holds the play-list mutex): the
    // guide follows once the mutex is free, each tile and column under its own channel.
    auto *tiles = g->findChild<TvGuideIconList *>(QStringLiteral("ChannelIconList"));
    {
        // Held while the signal is sent, so the guide can't read the list yet; QTRY_COMPARE runs
        // the event loop only after this scope has released it.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        // Moves the last channel to the front: "Kanal 12" with service ID 0x10B becomes channel 0,
        // and "Kanal 1" slides to channel 1.
        PlayListDataBase::GetCurrentPlayList()->MoveNode(kServices - 1, 0);
        emit w->UpdateTvguidViewSig();
    }
    QTRY_COMPARE(tiles->Tile(0)->LogoLabel()->text(), QStringLiteral("Kanal %1").arg(kServices));
    QCOMPARE(g->GetEpgChannelInfo(0)->stService.m_dwServiceId, u16(0x100 + kServices - 1));
    QCOMPARE(tiles->Tile(1)->LogoLabel()->text(), QStringLiteral("Kanal 1"));
    QVERIFY(!w->m_bTvGuideNeedUpdate);
    endChild();
}

void TestZebPlayerGuide::demoSetOnScreen() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    // The demo set anchored now; tsgen takes the encodes from its cache.
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/demo-now");
    QProcess tsgen;
    tsgen.setProcessChannelMode(QProcess::ForwardedChannels);
    tsgen.start(QStringLiteral(ZEB_TSGEN),
                {QStringLiteral(ZEB_DEMO_INI), QStringLiteral("-o"), folder, QStringLiteral("--start"),
                 QStringLiteral("now"), QStringLiteral("--duration"), QStringLiteral("3"), QStringLiteral("--cache"),
                 QStringLiteral(ZEB_TSGEN_CACHE), QStringLiteral("--stick-template"), QStringLiteral(ZEB_STICK_TEMPLATE),
                 QStringLiteral("--quiet")});
    QVERIFY(tsgen.waitForFinished(600000));
    QCOMPARE(tsgen.exitCode(), 0);
    // Hands the folder to the child through the environment; childDemoSetOnScreen reads it back
    // and configures the virtual stick with it.
    qputenv("ZEB_GUIDE_DEMO", QFile::encodeName(folder));
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childDemoSetOnScreen"), QStringLiteral("1920x1080"), 600000), 0);
}

void TestZebPlayerGuide::childDemoSetOnScreen() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QByteArray folder = qgetenv("ZEB_GUIDE_DEMO");
    // The stick has to be configured before ProgramStart, which brings up the program that then
    // looks for it.
    QVERIFY(vstick_configure(folder.constData()) == 0);
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_guide";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    ZebPlayer *w = window.get();
    w->SetOSDLanguage(1);
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, 20000));
    zeb::uitest::leaveFirstRun(w);
    w->AutoSearchSearchBtClicked();
    QVERIFY(waitFor([&] { return PlayListDataBase::GetCurrentPlayList()->GetCount() == kDemoServices; }, 120000));
    const QList<dvb_service_t> services = shownServices();

    // The collection has the week when every listed service has schedule events and their number
    // no longer grows.
    auto stored = [&] {
        int total = 0;
        // Read anew on each call, since the replayed streams set the clock while the collection
        // runs.
        const qint64 today = static_cast<qint64>(EPG_GetCurrentTimeStamp());
        for (const dvb_service_t &service : services) {
            int count = 0;
            // Nine days, from yesterday to a week ahead, so the seven days of the guide are
            // covered with one to spare on either side.
            for (int d = -1; d < 8; ++d) count += storedDay(service, today - today % 86400 + d * 86400).size();
            // One service without events makes the whole result -1, which resets the steady count
            // below, however many the others have.
            if (count == 0) return -1;
            total += count;
        }
        return total;
    };
    int last = -1;
    int steady = 0;
    QVERIFY2(waitFor(
                 [&] {
                     const int now = stored();
                     // The first sample only sets `last`; six more with the same total must
                     // follow, half a second apart, so at least three seconds pass without a new
                     // event. Any change starts the count again at 0.
                     steady = now > 0 && now == last ? steady + 1 : 0;
                     last = now;
                     QTest::qWait(500);
                     return steady >= 6;
                 },
                 120000),
             "the collection stored no schedule of every listed service");
    // The replayed multiplexes would set the clock back every loop: the signal goes, the clock
    // stands at the host's time.
    for (unsigned khz : kDemoKhz) vstick_set_signal(khz, 0, 0, 0);
    // Lets data already received run out first; a late time from the streams would otherwise
    // overwrite the clock set next.
    QTest::qWait(1500);
    setClockUtc(QDateTime::currentSecsSinceEpoch());

    w->ShowTvGuideView();
    TvGuideView *g = guide(w);
    QTest::mouseClick(g->findChild<QPushButton *>(QStringLiteral("ProgramPushButton")), Qt::LeftButton);
    QCOMPARE(g->DayPageCount(), 7);
    int compared = 0;
    for (int p = 0; p < g->DayPageCount(); ++p) {
        TvGuideScheduleDayPageView *page = g->DayPageAt(p);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("PageBar")), Qt::LeftButton);
        QTRY_VERIFY(page->IsExpanded());
        // Read for each page after it has opened, since the clock runs on while the pages are
        // compared; the slack of 10 seconds covers the gap since the columns were filled.
        const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
        const qint64 midnight = localAt(page->GetYear(), page->GetMonth(), page->GetDay(), 0);
        for (int c = 0; c < services.size(); ++c) {
            TvGuideScheduleListItem *column = page->Columns()->Column(c);
            const QList<StoredEvent> events = storedDay(services.at(c), midnight);
            const QString differs = compareColumn(column, page->TopPadding(), page->BottomPadding(), events, now, 10);
            QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("%1, channel %2: ").arg(page->GetTitle()).arg(c) + differs));
            compared += events.size();
            if (p != 0) continue;
            // TODAY: every column with a running programme has it at the strip.
            const int running = std::count_if(events.begin(), events.end(), [&](const StoredEvent &e) {
                return e.start + 10 < now && now + 10 < e.start + e.duration;
            });
            // Also skips a channel whose running event is within 10 seconds of its start or end,
            // when the strip may rightly show its neighbour.
            if (running == 0) continue;
            // The scroll value counts rows. Event i sits in row i + TopPadding, so when the
            // running event is number 5, the list must be scrolled to 5 for it to lie at the
            // strip.
            const int top = column->RowList()->verticalScrollBar()->value();
            QVERIFY2(column->RowText(top + page->TopPadding()).startsWith(QStringLiteral("NOW ")),
                     qPrintable(QStringLiteral("channel %1 at the strip: ").arg(c) + column->RowText(top + page->TopPadding())));
        }
    }
    qInfo("%d schedule events of %d services on the seven pages", compared, int(services.size()));
    // Guards against passing on empty columns: nine services over seven days must give more than
    // 63 events.
    QVERIFY(compared > services.size() * 7);
    vstick_clear_signal(0);
    // Queued so that the close happens inside exec, which returns once the window has closed.
    // ProgramStop then takes down what ProgramStart built, before the process ends.
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    ProgramExit(QTest::currentTestFailed() ? 1 : 0);
}

ZEB_QTEST_MAIN(TestZebPlayerGuide)
#include "tst_zebplayer_guide.moc"
