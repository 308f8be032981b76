// The TV guide on the offscreen platform over a programme database written by hand, with the host
// clock set by the test: day labels and weekday keys, the programme model and its refreshes (equal
// events merged, years, top-bit identifiers, changed row counts, days whose schedule arrives after
// the build, the running mark, change notices, a failing database), the accordion's heights and the
// pages' padding, clicks and alignment, the logo row's drag and its places for an entry without its
// programme part, the language of the labels.

#include <QDate>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

#include "ComponentPart.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "guide_test_events.h"
#include "playlist_entries.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduledaypageview.h"
#include "tvguidescheduletimeslotview.h"
#include "tvguidelogoiconlistitem.h"
#include "tvguidetoolboxview.h"
#include "tvguideview.h"
#include "zeb_uitest.h"

namespace {

// The three numbers that tie a programme to a channel here. addEvent writes them into database
// rows and addEntry into a playlist entry, so passing the same constant to both makes the rows
// belong to that channel.
struct Service {
    u16 onid;
    u16 tsid;
    u16 sid;
};

// kFirst, kSecond and kUnknown differ in the service id alone, so a lookup that compared only the
// network and the stream would mix them up. The change notice case depends on that.
constexpr Service kFirst{0x2174, 0x11, 0x101};
constexpr Service kSecond{0x2174, 0x11, 0x102};
constexpr Service kHigh{0x8001, 0x8002, 0xFFFE};  // identifiers of 0x8000 and above
constexpr Service kUnknown{0x2174, 0x11, 0x1FF};
// Seconds, like the time stamps it is added to.
constexpr qint64 kDay = 86400;

// A page refresh of the running-mark cases.
struct MarkStep {
    // May be negative or run past an hour: -10 stands for 19:59:50 and 3615 for 21:00:15.
    int second;           // the refresh's time, from 20:00:00
    const char *running;  // the programme marked NOW after it; "" for none
    bool filledAgain;     // whether the column was filled again
};
using MarkSteps = QVector<MarkStep>;

// Gives the time stamp in seconds of a wall time, with the seconds of the minute at 0. The result
// is widened to qint64 because the data columns are declared with that type, and QTest checks the
// type of each value put into a row.
qint64 at(int year, int month, int day, int hour, int minute = 0) {
    return static_cast<qint64>(EPG_TransDateTimeToTimeStamp(year, month, day, hour, minute, 0));
}

}  // namespace

// Needed to use the step list as a QTest data column. The macro has to stand at global scope,
// hence after the unnamed namespace is closed, and before the first addColumn or QFETCH with this
// type.
Q_DECLARE_METATYPE(MarkSteps)

class TestTvGuideView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QTest runs init and cleanup around every data row, not just around every test function, so
    // each row starts with empty tables and the default clock.
    void init();
    void cleanup();

    void weekdayKeys_data();
    void weekdayKeys();
    void weekdayKeysOverYears();
    void dayLabels_data();
    void dayLabels();
    void equalEventsMergedKeepingTheLastName();
    void yearsAndOrder();
    void topBitIdentifiers();
    void changedRowCountIsReloadedOnTheNextCheck();
    void todayIsCheckedOnEveryPageRefresh();
    void scheduleArrivingAfterTheBuildIsShown_data();
    void scheduleArrivingAfterTheBuildIsShown();
    void singleEventAfterAnEmptiedDayIsShown_data();
    void singleEventAfterAnEmptiedDayIsShown();
    void runningMarkMoves_data();
    void runningMarkMoves();
    void changeNotices();
    void failingDatabaseKeepsTheDay();
    void checksGoRoundRobin();
    void nowTilesAndLookups();
    void entryWithoutProgrammePartKeepsLogosOverTheirColumns();
    void accordionHeights();
    void paddingAndStrip_data();
    void paddingAndStrip();
    void clicksOnBlankRowsEmitNothing();
    void scrolledColumnAlignsTheOthers();
    void logoDragMovesEveryPage();
    void rebuildKeepsMatchingPages();
    void labelsFollowTheLanguage();

private:
    // Sets the host clock to a time on 13 December 2026, a Sunday, and returns it as a time stamp.
    // The date is fixed, so "today" is the same day in every case that goes by the clock.
    qint64 setClock(int hour = 20, int minute = 0, int second = 0);
    void exec(const QString &sql);
    void addEvent(const Service &service, qint64 start, int duration, const QByteArray &title, int eventId = 0);
    // Puts the same entry pointer into the all-services list and the current list. The caller may
    // still change the entry, as long as it does so before the guide is built.
    static PlaylistItemInfo *addEntry(const Service &service, const QByteArray &name);
    static const EpgDayItem *dayOf(const EpgProgramsItem *channel, int year, int month, int day);
    // The programme names in list order. A missing day and a day with no programmes both give an
    // empty list; a test that must tell them apart asks dayOf for the record itself.
    static QStringList eventNames(const EpgDayItem *day);
    // A guide with its day pages built over the shown list, in a 1338 x 700 window.
    std::unique_ptr<TvGuideView> shownGuide();
    // Opens a day page through its bar.
    static void open(TvGuideScheduleDayPageView *page);
    // Every page's title and every column's rows, page by page.
    static QList<QStringList> pageRows(const TvGuideView &guide);

    // Full path of the database file that the guide reads and the tests write. It is known only
    // after initTestCase has chosen the directory.
    QString database_;
    // The tests' own way into the database, beside the guide's. Rows written here change nothing
    // in the guide until one of its refreshes, checks, notices or rebuilds reads them.
    std::unique_ptr<zeb::uitest::ScheduleWriter> writer_;
};

// The hour is on the 24-hour clock. Guides that already exist are not told about the change; they
// see the new time at their next refresh.
qint64 TestTvGuideView::setClock(int hour, int minute, int second) {
    const KS_WallTime_t wall{2026, 12, 13, 0, hour, minute, second};
    dt_set_local_time(&wall);
    return static_cast<qint64>(EPG_GetCurrentTimeStamp());
}

// Prepares what all cases share, in a fixed order: the bundle and the manager, the style sheet,
// the database path, the clock, and only then EPG_Init, which therefore starts with both the path
// and the test's date in place.
void TestTvGuideView::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    // Rows are 40 px high under the program's sheet: the pages' geometry counts on it.
    zeb::uitest::applyProgramStyleSheet();
    // Static, so the character pointer handed over below stays valid after this function returns.
    // The path ends in a slash because the file name is appended to it directly.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
    // Created before the database file is there. Its first statement comes from init, after the
    // wait at the end of this function.
    writer_ = std::make_unique<zeb::uitest::ScheduleWriter>(database_);
    setClock();
    QCOMPARE(EPG_Init(), 0);
    // EPG_Init may return before the file exists, so wait for it for up to ten seconds; the DELETE
    // statements in init need the database.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database_), 10000);
}

// Runs once after the last case. By then each guide, a local of its test function, is gone, so
// nothing uses the shared lists and settings taken down here.
void TestTvGuideView::cleanupTestCase() {
    qApp->setStyleSheet(QString());
    EpgProgramsListDataBase::DestroyInstance();
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

// Clears before a case rather than after it, so rows left by a case that stopped halfway do not
// reach the next one. The clock is set back as well, because the running mark cases move it.
void TestTvGuideView::init() {
    exec(QStringLiteral("DELETE FROM eit_Schedule_table"));
    exec(QStringLiteral("DELETE FROM eit_Schedule_short_event_table"));
    setClock();
}

// The guides of the case are already destroyed here. The shared programme list goes first, then
// the current playlist is cleared, and the entries are released through the all-services list
// alone, since both playlists hold the same pointers.
void TestTvGuideView::cleanup() {
    EpgProgramsListDataBase::GetInstance()->ClearAll();
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    zeb::uitest::releaseAll(PlayListDataBase::GetAllServicePlayList());
}

// The writer answers with an error text, empty on success. A failing QVERIFY2 returns from this
// helper only: the case is marked as failed, but its remaining statements still run. The same
// holds for addEvent.
void TestTvGuideView::exec(const QString &sql) {
    const QString failed = writer_->exec(sql);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// Start is a time stamp and duration is in seconds. The title is stored as the bytes given, so a
// leading control byte is part of it. Events that do not care about their identifier leave it at
// 0.
void TestTvGuideView::addEvent(const Service &service, qint64 start, int duration, const QByteArray &title,
                               int eventId) {
    const QString failed = writer_->add(service.onid, service.tsid, service.sid, start, duration, title, eventId);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

PlaylistItemInfo *TestTvGuideView::addEntry(const Service &service, const QByteArray &name) {
    zeb::uitest::EntrySpec spec;
    spec.name = name;
    spec.netId = service.onid;
    spec.tsId = service.tsid;
    spec.serviceId = service.sid;
    PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
    PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
    PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    return entry;
}

// Searches the channel's day records for a calendar date. A null result means there is no record
// at all, which differs from a record whose event list is empty. The channel must not be null.
const EpgDayItem *TestTvGuideView::dayOf(const EpgProgramsItem *channel, int year, int month, int day) {
    for (const EpgDayItem *d : *channel->pDayList) {
        if (d->year == year && d->month == month && d->day == day) return d;
    }
    return nullptr;
}

// Accepts the null that dayOf returns for a missing day, so calls can be nested without a check in
// between.
QStringList TestTvGuideView::eventNames(const EpgDayItem *day) {
    QStringList names;
    if (!day || !day->pEventList) return names;
    for (const EpgEventItem *event : *day->pEventList) names << QString::fromUtf8(event->pEventName);
    return names;
}

// Reads the database once while building, so events and entries meant to be there from the start
// must be added before the call. Returns null if the window does not appear, which the caller has
// to check before using the guide.
std::unique_ptr<TvGuideView> TestTvGuideView::shownGuide() {
    auto guide = std::make_unique<TvGuideView>();
    guide->resize(1338, 700);
    guide->show();
    if (!QTest::qWaitForWindowExposed(guide.get())) return nullptr;
    guide->TvGuideUpdate();
    // Goes to the programme tab the way a click on its button does. Doing so also sets the rows
    // again, so the cases start from freshly filled columns.
    guide->ProgramPushButtonClickedSlot();
    QCoreApplication::processEvents();
    return guide;
}

// Clicks the bar, which toggles: on a page that is already open this closes it. Events are
// processed afterwards so that heights and padding are settled when the caller reads them.
void TestTvGuideView::open(TvGuideScheduleDayPageView *page) {
    page->findChild<QPushButton *>(QStringLiteral("PageBar"))->click();
    QCoreApplication::processEvents();
}

// Turns what the pages show into plain text that can be compared after the pages have changed.
// Each row carries its column number, so "0:" and "1:" keep equal texts in different columns
// apart. Padding rows are included, so padding left over from an earlier state shows up as a
// difference.
QList<QStringList> TestTvGuideView::pageRows(const TvGuideView &guide) {
    QList<QStringList> pages;
    for (int p = 0; p < guide.DayPageCount(); ++p) {
        const TvGuideScheduleDayPageView *page = guide.DayPageAt(p);
        QStringList rows{page->GetTitle()};
        for (int c = 0; c < page->Columns()->count(); ++c) {
            const TvGuideScheduleListItem *column = page->Columns()->Column(c);
            for (int r = 0; r < column->RowCount(); ++r) rows << QStringLiteral("%1:%2").arg(c).arg(column->RowText(r));
        }
        pages << rows;
    }
    return pages;
}

// ---- Dates ----

void TestTvGuideView::weekdayKeys_data() {
    // Weekday keys run from 0 for Monday to 6 for Sunday. The rows sit where a wrong year or leap
    // day would show: 5 January is 0 in 2026 but 1 in 2027, and 29 February and 1 March 2028 give
    // 1 and 2.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("weekday");
    QTest::newRow("5 January 2026") << QDate(2026, 1, 5) << 0;
    QTest::newRow("1 January 2027") << QDate(2027, 1, 1) << 4;
    QTest::newRow("5 January 2027") << QDate(2027, 1, 5) << 1;
    QTest::newRow("28 February 2026") << QDate(2026, 2, 28) << 5;
    QTest::newRow("29 February 2028") << QDate(2028, 2, 29) << 1;
    QTest::newRow("1 March 2028") << QDate(2028, 3, 1) << 2;
    QTest::newRow("13 December 2026") << QDate(2026, 12, 13) << 6;
}

void TestTvGuideView::weekdayKeys() {
    QFETCH(QDate, date);
    QFETCH(int, weekday);
    QCOMPARE(DayOfWeek(date.year(), date.month(), date.day()), weekday);
}

void TestTvGuideView::weekdayKeysOverYears() {
    // Every day of 2024 to 2030, which takes in the leap years 2024 and 2028. QDate counts
    // weekdays from 1 for Monday, hence the minus 1, while both sides count the days of the year
    // from 1.
    for (QDate date(2024, 1, 1); date < QDate(2031, 1, 1); date = date.addDays(1)) {
        QCOMPARE(DayOfWeek(date.year(), date.month(), date.day()), date.dayOfWeek() - 1);
        QCOMPARE(DayOfYear(date.year(), date.month(), date.day()), date.dayOfYear());
        QCOMPARE(IsLeapYear(date.year()), QDate::isLeapYear(date.year()));
    }
}

void TestTvGuideView::dayLabels_data() {
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("t");
    QTest::addColumn<QString>("label");
    const qint64 sunday = at(2026, 12, 13, 12);
    // Day and month are written without leading zeros. The weekday names start two days ahead, as
    // the nearer days have words of their own.
    QTest::newRow("today") << sunday << sunday + 3600 << "TODAY 13.12.2026";
    QTest::newRow("tomorrow") << sunday << sunday + kDay << "TOMORROW 14.12.2026";
    QTest::newRow("the day after") << sunday << sunday + 2 * kDay << "Tuesday 15.12.2026";
    QTest::newRow("the seventh day") << sunday << sunday + 6 * kDay << "Saturday 19.12.2026";
    // Only seven hours lie between the two times, yet the label is TOMORROW: calendar days count,
    // not spans of 24 hours. The year changes in between as well.
    QTest::newRow("tomorrow in the next year") << at(2026, 12, 31, 23) << at(2027, 1, 1, 6) << "TOMORROW 1.1.2027";
    QTest::newRow("a January day's true weekday") << at(2026, 12, 31, 23) << at(2027, 1, 5, 6) << "Tuesday 5.1.2027";
    // From 28 February to 1 March 2028 is two days because of the 29th, so the label is a weekday
    // and not TOMORROW.
    QTest::newRow("across a leap day") << at(2028, 2, 28, 9) << at(2028, 3, 1, 9) << "Wednesday 1.3.2028";
    // A day before today has no label; the row after the next shows that a time earlier on the
    // same day still counts as today.
    QTest::newRow("a past day") << sunday << sunday - kDay << "";
    QTest::newRow("earlier today") << sunday << at(2026, 12, 13, 0) << "TODAY 13.12.2026";
}

void TestTvGuideView::dayLabels() {
    QFETCH(qint64, now);
    QFETCH(qint64, t);
    QFETCH(QString, label);
    QCOMPARE(GetDayLabel(now, t), label);
}

// ---- The model ----

void TestTvGuideView::equalEventsMergedKeepingTheLastName() {
    // The byte and the name are separate literals because a hex escape takes in every hex digit
    // that follows: written together, the E of "Erster" would become part of the number. The first
    // two events share service, start, duration and identifier and differ only in the name.
    addEvent(kFirst, at(2026, 12, 14, 20), 3600, "\x15" "Erster Name", 7);
    addEvent(kFirst, at(2026, 12, 14, 20), 3600, "\x15" "Zweiter Name", 7);
    addEvent(kFirst, at(2026, 12, 14, 21), 3600, "\x15" "Später");
    addEntry(kFirst, "Eins");
    TvGuideView guide;
    guide.RebuildProgramsList();
    const EpgProgramsItem *channel = guide.GetEpgChannelInfo(0);
    QVERIFY(channel);
    QCOMPARE(eventNames(dayOf(channel, 2026, 12, 14)),
             (QStringList{QStringLiteral("\x15Zweiter Name"), QStringLiteral("\x15Später")}));
    // The merged event keeps its own times: one hour from 20:00, not the sum of the two rows.
    const EpgEventItem *first = dayOf(channel, 2026, 12, 14)->pEventList->first();
    QCOMPARE(QByteArray(first->pStartTime), QByteArray("20:00"));
    QCOMPARE(first->endTime, first->startTime + 3600);
    QCOMPARE(first->duration, 3600);
}

void TestTvGuideView::yearsAndOrder() {
    // Five events that each test one rule: a past day is left out, a day of the next year is kept,
    // the two on the 15th are written in reverse order, and the one at 23:30 runs until 00:30 the
    // next day.
    addEvent(kFirst, at(2025, 12, 31, 22), 3600, "Last year");
    addEvent(kFirst, at(2027, 1, 1, 1), 3600, "Next year");
    addEvent(kFirst, at(2026, 12, 15, 9), 1800, "Later");
    addEvent(kFirst, at(2026, 12, 15, 8), 1800, "Earlier");
    addEvent(kFirst, at(2026, 12, 14, 23, 30), 3600, "Over midnight");
    addEntry(kFirst, "Eins");
    TvGuideView guide;
    guide.RebuildProgramsList();
    const EpgProgramsItem *channel = guide.GetEpgChannelInfo(0);
    QList<QDate> days;
    for (const EpgDayItem *d : *channel->pDayList) {
        days << QDate(d->year, d->month, d->day);
        // The stored weekday must match the date, as pages are looked up by date and weekday
        // together.
        QCOMPARE(d->weekday, DayOfWeek(d->year, d->month, d->day));
    }
    // Day records come in date order. The last day of 2025 is missing because it is past, and the
    // 13th because it has no events: the build makes no record for an empty day.
    QCOMPARE(days, (QList<QDate>{QDate(2026, 12, 14), QDate(2026, 12, 15), QDate(2027, 1, 1)}));
    // Sorted by start time, not by the order of writing. The programme over midnight, checked
    // next, belongs to the day it starts on.
    QCOMPARE(eventNames(dayOf(channel, 2026, 12, 15)), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Later")}));
    QCOMPARE(eventNames(dayOf(channel, 2026, 12, 14)), QStringList{QStringLiteral("Over midnight")});
    // Only the seven pages from today: next year's day has none.
    QCOMPARE(guide.DayPageCount(), 7);
    QVERIFY(!guide.FindDayPage(2027, 1, 1, DayOfWeek(2027, 1, 1)));
    QCOMPARE(guide.DayPageAt(0)->GetTitle(), QStringLiteral("TODAY 13.12.2026"));
    QCOMPARE(guide.DayPageAt(6)->GetTitle(), QStringLiteral("Saturday 19.12.2026"));
}

void TestTvGuideView::topBitIdentifiers() {
    // Read as a signed 16-bit number, 0x8001 would be -32767 and match no row. The build and the
    // count are separate queries, so both are checked to find all three events.
    for (int i = 0; i < 3; ++i) addEvent(kHigh, at(2026, 12, 15, 10 + i), 3600, "Hoch");
    addEntry(kHigh, "Hoch");
    TvGuideView guide;
    guide.RebuildProgramsList();
    EpgProgramsItem *channel = guide.GetEpgChannelInfo(0);
    QCOMPARE(eventNames(dayOf(channel, 2026, 12, 15)).size(), 3);
    QCOMPARE(guide.CountScheduleRows(kHigh.onid, kHigh.tsid, kHigh.sid, at(2026, 12, 15, 0), at(2026, 12, 16, 0)), 3);
    // Keeps the address of the record, not its content. A reload would bring equal data in new
    // records, so comparing the pointer afterwards shows whether the check left the day alone.
    const EpgEventItem *before = dayOf(channel, 2026, 12, 15)->pEventList->first();
    guide.CheckNextChannelEpg();
    // Unchanged rows: the same records.
    QCOMPARE(dayOf(channel, 2026, 12, 15)->pEventList->first(), before);
}

void TestTvGuideView::changedRowCountIsReloadedOnTheNextCheck() {
    // Programmes from 8:00 to 17:00 on the hour, at indexes 0 to 9. The two added later, at 18:00
    // and 19:00, become 10 and 11.
    for (int i = 0; i < 10; ++i) addEvent(kFirst, at(2026, 12, 15, 8 + i), 3600, "Sendung " + QByteArray::number(i));
    addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    QVERIFY(guide);
    // The last argument is the weekday key: 15 December 2026 is a Tuesday, so 1.
    TvGuideScheduleDayPageView *page = guide->FindDayPage(2026, 12, 15, 1);
    QVERIFY(page);
    QCOMPARE(page->ChannelEventCount(0), 10);
    addEvent(kFirst, at(2026, 12, 15, 18), 3600, "Sendung 10");
    addEvent(kFirst, at(2026, 12, 15, 19), 3600, "Sendung 11");
    // Channel 1 first: nothing of channel 0 changes.
    guide->m_nextChannelToCheck = 1;
    // Visits channel 1 and leaves the counter at 2, one past the last channel. The next check
    // starts again at channel 0 and finds 12 rows where 10 were loaded.
    guide->CheckNextChannelEpg();
    QCOMPARE(page->ChannelEventCount(0), 10);
    guide->CheckNextChannelEpg();
    QCOMPARE(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 15)).size(), 12);
    QCOMPARE(page->ChannelEventCount(0), 12);
    // Programme indexes count from the first row below the top padding, so the padding is added to
    // reach the row of index 11.
    QCOMPARE(page->Columns()->Column(0)->RowText(page->TopPadding() + 11), QStringLiteral("19:00 Sendung 11"));
}

void TestTvGuideView::todayIsCheckedOnEveryPageRefresh() {
    for (int i = 0; i < 4; ++i) addEvent(kFirst, at(2026, 12, 13, 8 + i), 3600, "Heute " + QByteArray::number(i));
    addEntry(kFirst, "Eins");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    TvGuideScheduleDayPageView *today = guide->DayPageAt(0);
    QCOMPARE(today->ChannelEventCount(0), 4);
    addEvent(kFirst, at(2026, 12, 13, 22), 3600, "Heute 4");
    // No channel check is made in this case: the page refresh alone must bring in the fifth event
    // of today.
    guide->RefreshCurrentPage();
    QCOMPARE(today->ChannelEventCount(0), 5);
}

void TestTvGuideView::scheduleArrivingAfterTheBuildIsShown_data() {
    QTest::addColumn<bool>("firstDaysAtBuild");
    QTest::newRow("no schedule at the build") << false;
    QTest::newRow("only the first days at the build") << true;
}

// The schedule comes in over minutes after a tune, part by part: days the channel had no rows for when
// the guide was built are filled by the page refreshes and the channel checks once the rows are there.
void TestTvGuideView::scheduleArrivingAfterTheBuildIsShown() {
    QFETCH(bool, firstDaysAtBuild);
    // With this event the channel already has a day list with one day in it; without it the list
    // is empty. Late days must be added in both situations.
    if (firstDaysAtBuild) addEvent(kFirst, at(2026, 12, 14, 9), 3600, "Montag");
    addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    QVERIFY(guide);
    TvGuideScheduleDayPageView *today = guide->DayPageAt(0);
    TvGuideScheduleDayPageView *thursday = guide->FindDayPage(2026, 12, 17, 3);
    QVERIFY(today && thursday);
    // Neither day has a record yet, so the refreshes cannot work just by going over the records
    // that are there.
    QVERIFY(!dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 13));
    QVERIFY(!dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 17));

    // One event for today, one for a later day with a page, and one for the 30th, which lies
    // beyond the seven pages that end on the 19th.
    addEvent(kFirst, at(2026, 12, 13, 21), 3600, "Heute spaet");
    addEvent(kFirst, at(2026, 12, 17, 8), 3600, "Donnerstag");
    addEvent(kFirst, at(2026, 12, 30, 8), 3600, "Ohne Seite");
    guide->RefreshCurrentPage();
    QCOMPARE(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 13)), QStringList{QStringLiteral("Heute spaet")});
    QCOMPARE(today->Columns()->Column(0)->RowText(today->TopPadding()), QStringLiteral("21:00 Heute spaet"));
    // Makes the next check visit channel 0 wherever the counter stands after the build and the
    // refresh.
    guide->m_nextChannelToCheck = 0;
    guide->CheckNextChannelEpg();
    QCOMPARE(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 17)), QStringList{QStringLiteral("Donnerstag")});
    QCOMPARE(thursday->Columns()->Column(0)->RowText(thursday->TopPadding()), QStringLiteral("08:00 Donnerstag"));
    // Only the days the pages show; the other channel, without rows, keeps its blank row.
    QVERIFY(!dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 30));
    // The counter has moved on to channel 1, which has no rows in the database. The check must not
    // make up a day for it.
    guide->CheckNextChannelEpg();
    QVERIFY(guide->GetEpgChannelInfo(1)->pDayList->isEmpty());
    // A column without programmes still counts 1, for its blank row.
    QCOMPARE(thursday->ChannelEventCount(1), 1);
}

void TestTvGuideView::singleEventAfterAnEmptiedDayIsShown_data() {
    QTest::addColumn<int>("day");
    QTest::newRow("today, by the page refresh") << 13;
    QTest::newRow("a later day, by the channel check") << 15;
}

// A column without programmes shows one blank row, as many rows as a day of one programme: the
// refreshes must still tell them apart, both ways.
void TestTvGuideView::singleEventAfterAnEmptiedDayIsShown() {
    QFETCH(int, day);
    // Each day goes through the path that looks after it: the 13th is today, the other is left to
    // the channel check. With a single channel every check comes back to channel 0.
    const auto refresh = [day](TvGuideView &guide) {
        if (day == 13) guide.RefreshTodayRows(false);
        else guide.CheckNextChannelEpg();
    };
    addEvent(kFirst, at(2026, 12, day, 22), 3600, "Alt");
    addEntry(kFirst, "Eins");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    QVERIFY(guide);
    TvGuideScheduleDayPageView *page = guide->FindDayPage(2026, 12, day, DayOfWeek(2026, 12, day));
    // The same column is read to the end of the case, so the refreshes must refill it and not put
    // another in its place.
    const TvGuideScheduleListItem *column = page->Columns()->Column(0);
    QCOMPARE(column->RowText(page->TopPadding()), QStringLiteral("22:00 Alt"));

    QVERIFY(writer_->clear().isEmpty());
    // The day goes from one event to none and later back to one, while the column shows one row
    // throughout. Comparing the numbers of rows shown would miss both changes.
    refresh(*guide);
    QVERIFY(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, day)).isEmpty());
    QCOMPARE(column->RowText(page->TopPadding()), TvGuideScheduleListItem::kBlankRowText);

    addEvent(kFirst, at(2026, 12, day, 23), 1800, "Neu");
    refresh(*guide);
    QCOMPARE(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, day)), QStringList{QStringLiteral("Neu")});
    QCOMPARE(column->RowText(page->TopPadding()), QStringLiteral("23:00 Neu"));
}

void TestTvGuideView::runningMarkMoves_data() {
    QTest::addColumn<MarkSteps>("steps");
    // Each step gives the seconds from 20:00, the programme marked after the refresh, and whether
    // the column had to be filled again. The guide is built at 19:59 with "Vorher" running, so
    // that is the state before the first step.
    QTest::newRow("began 5 s before the refresh") << MarkSteps{{5, "Danach", true}};
    QTest::newRow("began 15 s before the refresh, after the one before") << MarkSteps{{15, "Danach", true}};
    QTest::newRow("refreshes 25 s apart around the start")
        << MarkSteps{{-10, "Vorher", false}, {15, "Danach", true}, {40, "Danach", false}};
    // "Danach" ends at 21:00 and "Spaet" begins at 21:05. At 3615, which is 21:00:15, nothing
    // runs, so the mark goes and the column is filled once more; at 3640 nothing has changed; at
    // 3915, 21:05:15, the mark returns.
    QTest::newRow("ended with a gap after it") << MarkSteps{
        {3565, "Danach", true}, {3590, "Danach", false}, {3615, "", true}, {3640, "", false}, {3915, "Spaet", true}};
    // At -30 the time is 19:59:30 again, so the mark has to go back to the earlier programme. A
    // search that only moved forward would stay on "Danach".
    QTest::newRow("the clock moved back")
        << MarkSteps{{30, "Danach", true}, {-30, "Vorher", true}, {-5, "Vorher", false}, {20, "Danach", true}};
}

// Page refreshes come about 25 s apart: the running mark follows the programmes from one to the next,
// and a column is filled again only when its mark moved.
void TestTvGuideView::runningMarkMoves() {
    QFETCH(MarkSteps, steps);
    const QList<QPair<QString, QString>> programmes{{QStringLiteral("19:00"), QStringLiteral("Vorher")},
                                                    {QStringLiteral("20:00"), QStringLiteral("Danach")},
                                                    {QStringLiteral("21:05"), QStringLiteral("Spaet")}};
    addEvent(kFirst, at(2026, 12, 13, 19), 3600, "Vorher");
    addEvent(kFirst, at(2026, 12, 13, 20), 3600, "Danach");
    addEvent(kFirst, at(2026, 12, 13, 21, 5), 3300, "Spaet");
    addEntry(kFirst, "Eins");
    // Has to come before the guide is built, so that the first fill already marks "Vorher".
    setClock(19, 59, 0);
    std::unique_ptr<TvGuideView> guide = shownGuide();
    QVERIFY(guide);
    TvGuideScheduleListItem *column = guide->DayPageAt(0)->Columns()->Column(0);
    const int top = guide->DayPageAt(0)->TopPadding();
    // The expected rows: the running programme has "NOW " in place of its start time, as in "NOW
    // Danach" instead of "20:00 Danach". An empty name matches no programme, so every row keeps
    // its time.
    const auto rowsMarking = [&programmes](const QString &running) {
        QStringList rows;
        for (const auto &p : programmes) {
            rows << (p.second == running ? QStringLiteral("NOW ") : p.first + QLatin1Char(' ')) + p.second;
        }
        return rows;
    };
    const auto shownRows = [column, top, &programmes] {
        QStringList rows;
        for (int r = 0; r < programmes.size(); ++r) rows << column->RowText(top + r);
        return rows;
    };
    QCOMPARE(shownRows(), rowsMarking(QStringLiteral("Vorher")));
    // Filling the column clears its list, which resets the model. A refresh that leaves the column
    // alone emits nothing, so the spy tells the two apart even when the texts are equal.
    QSignalSpy filled(column->RowList()->model(), &QAbstractItemModel::modelReset);
    for (const MarkStep &step : steps) {
        // Counts from midnight so that negative steps need no special case: -10 gives 71990
        // seconds, which splits into 19 hours, 59 minutes and 50 seconds.
        const int second = 20 * 3600 + step.second;
        setClock(second / 3600, second / 60 % 60, second % 60);
        // Cleared for each step, so that only the fills of this one refresh are counted.
        filled.clear();
        guide->RefreshCurrentPage();
        QCOMPARE(shownRows(), rowsMarking(QString::fromLatin1(step.running)));
        QCOMPARE(!filled.isEmpty(), step.filledAgain);
    }
    // Opening the tab sets the rows again whatever the time.
    filled.clear();
    guide->ProgramPushButtonClickedSlot();
    QVERIFY(!filled.isEmpty());
    QCOMPARE(shownRows(), rowsMarking(QString::fromLatin1(steps.last().running)));
}

void TestTvGuideView::changeNotices() {
    addEvent(kFirst, at(2026, 12, 16, 9), 3600, "Alt");
    addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    TvGuideScheduleDayPageView *page = guide->FindDayPage(2026, 12, 16, 2);
    const EpgDayItem *before = dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 16);
    // The address of the loaded record; as long as the day is not reloaded it stays first in the
    // list.
    const EpgEventItem *record = before->pEventList->first();
    // Already in the database before the first notice, so a reload of this day by mistake would
    // show at once as a second event.
    addEvent(kFirst, at(2026, 12, 16, 10), 3600, "Neu");

    EPG_EventChangeInfo_t notice{};
    notice.original_network_id = kUnknown.onid;
    notice.transport_stream_id = kUnknown.tsid;
    notice.service_id = kUnknown.sid;
    notice.dateCount = 1;
    notice.dates[0] = EPG_ChangeDate_t{2026, 12, 16, {}};
    // The date matches a loaded day but the service is not in the guide, so the record and the
    // size of the list must stay as they were.
    guide->UpdateEpgEventInfo(notice);
    QCOMPARE(before->pEventList->first(), record);
    QCOMPARE(before->pEventList->size(), 1);

    notice.service_id = kFirst.sid;
    // The first date is still the 16th from the notice before; the 17th is added as the second.
    // Every date up to dateCount has to be handled.
    notice.dateCount = 2;
    notice.dates[1] = EPG_ChangeDate_t{2026, 12, 17, {}};
    guide->UpdateEpgEventInfo(notice);
    // The day is looked up again instead of going on with the earlier pointer, because the notice
    // has reloaded it.
    QCOMPARE(eventNames(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 16)),
             (QStringList{QStringLiteral("Alt"), QStringLiteral("Neu")}));
    QCOMPARE(page->ChannelEventCount(0), 2);
    // A date without events: an empty day, its column one blank row.
    QVERIFY(dayOf(guide->GetEpgChannelInfo(0), 2026, 12, 17));
    // One row and not none: a column always keeps a row to show, so that the strip has something
    // beside it.
    QCOMPARE(guide->FindDayPage(2026, 12, 17, 3)->Columns()->Column(0)->RowCount(), 1);
}

void TestTvGuideView::failingDatabaseKeepsTheDay() {
    for (int i = 0; i < 3; ++i) addEvent(kFirst, at(2026, 12, 15, 8 + i), 3600, "Bleibt " + QByteArray::number(i));
    addEntry(kFirst, "Eins");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    EpgProgramsItem *channel = guide->GetEpgChannelInfo(0);
    const QStringList names = eventNames(dayOf(channel, 2026, 12, 15));
    QCOMPARE(names.size(), 3);
    // Renaming the tables makes the queries themselves fail, which is different from a query that
    // succeeds and finds nothing.
    exec(QStringLiteral("ALTER TABLE eit_Schedule_short_event_table RENAME TO moved_short"));
    exec(QStringLiteral("ALTER TABLE eit_Schedule_table RENAME TO moved_events"));
    QVERIFY(!guide->ReloadChannelDay(channel, 2026, 12, 15, 1));
    // A failed count has a value of its own. Reported as 0, it would look like a day whose rows
    // had been deleted, and the check would empty the day.
    QCOMPARE(guide->CountScheduleRows(kFirst.onid, kFirst.tsid, kFirst.sid, at(2026, 12, 15, 0), at(2026, 12, 16, 0)),
             int(TvGuideView::kCountUnknown));
    // Both the check and the forced refresh run against the failing database and must leave the
    // loaded day and its column as they are.
    guide->CheckNextChannelEpg();
    guide->RefreshTodayRows(true);
    QCOMPARE(eventNames(dayOf(channel, 2026, 12, 15)), names);
    QCOMPARE(guide->FindDayPage(2026, 12, 15, 1)->ChannelEventCount(0), 3);
    // The names have to be back before the case ends, since init deletes from these tables for the
    // next one.
    exec(QStringLiteral("ALTER TABLE moved_short RENAME TO eit_Schedule_short_event_table"));
    exec(QStringLiteral("ALTER TABLE moved_events RENAME TO eit_Schedule_table"));
    // An answer with no rows is an answer: the day is emptied.
    exec(QStringLiteral("DELETE FROM eit_Schedule_short_event_table"));
    // The rows of eit_Schedule_table are still there, yet the reload succeeds with an empty day:
    // an event without its row in the short event table is not listed.
    QVERIFY(guide->ReloadChannelDay(channel, 2026, 12, 15, 1));
    QVERIFY(eventNames(dayOf(channel, 2026, 12, 15)).isEmpty());
}

void TestTvGuideView::checksGoRoundRobin() {
    for (const Service &service : {kFirst, kSecond, kHigh, kUnknown}) addEntry(service, "Kanal");
    TvGuideView guide;
    guide.RebuildProgramsList();
    QList<int> visited;
    for (int i = 0; i < 6; ++i) {
        // After the last channel the counter stands at 4, one past the end, and is brought back
        // only by the next check. It is therefore read here as the channel that check will visit.
        visited << (guide.m_nextChannelToCheck >= 4 ? 0 : guide.m_nextChannelToCheck);
        guide.CheckNextChannelEpg();
    }
    QCOMPARE(visited, (QList<int>{0, 1, 2, 3, 0, 1}));
    // Without channels the counter still moves on.
    guide.ClearAll();
    guide.CheckNextChannelEpg();
    // The six checks left the counter at 2, so 1 means it began again at 0 and then moved on by
    // one, with no channel to look at.
    QCOMPARE(guide.m_nextChannelToCheck, 1);
}

void TestTvGuideView::nowTilesAndLookups() {
    PlaylistItemInfo *first = addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    TvGuideView guide;
    guide.RefreshNowList();
    auto *tiles = guide.findChild<TvGuideIconList *>(QStringLiteral("ChannelIconList"));
    QCOMPARE(tiles->count(), 2);
    // The same pointer that went into the playlist, not an equal entry.
    QCOMPARE(guide.GetNowItemInfo(0), first);
    QVERIFY(!guide.GetNowItemInfo(-1));
    QVERIFY(!guide.GetNowItemInfo(2));
    // Refreshing the tiles does not build the programme list: the channels are there only after
    // the rebuild below.
    QVERIFY(!guide.GetEpgChannelInfo(0));
    guide.RebuildProgramsList();
    QCOMPARE(guide.GetEpgChannelInfo(1)->stService.m_dwServiceId, kSecond.sid);
    QVERIFY(!guide.GetEpgChannelInfo(2));
    QVERIFY(!guide.GetEpgChannelInfo(-1));
    QSignalSpy clicks(&guide, &TvGuideView::NowIconlistItemClickedSig);
    // The signal is emitted in place of a mouse click, as only its way through the guide is
    // tested: the tile's index must arrive unchanged.
    emit tiles->ChannelsIconItemClickedSig(1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    guide.ClearAll();
    QCOMPARE(tiles->count(), 0);
    QCOMPARE(guide.DayPageCount(), 0);
    QCOMPARE(EpgProgramsListDataBase::GetInstance()->GetChannelCount(), 0);
}

// A record of a damaged list file: the service without its programme part. Its channel still has a
// column, so it keeps a place in the logo row too, and every later logo stands above its own column.
void TestTvGuideView::entryWithoutProgrammePartKeepsLogosOverTheirColumns() {
    addEntry(kFirst, "Eins");
    PlaylistItemInfo *bare = addEntry(kSecond, "Zwei");
    // Frees the programme part alone: the temporary node carries that part and a null service
    // part. The pointer in the entry is cleared right after, so releasing the entry at the end of
    // the case does not free it a second time.
    PlayListDataBase::FreeNode(new PlaylistItemInfo{nullptr, bare->pChannelsItem});
    bare->pChannelsItem = nullptr;
    addEntry(kHigh, "Drei");
    TvGuideView guide;
    guide.RebuildProgramsList();
    auto *logos = guide.findChild<TvGuideLogoIconList *>(QStringLiteral("ChannelLogoIconList"));
    QCOMPARE(EpgProgramsListDataBase::GetInstance()->GetChannelCount(), 3);
    QCOMPARE(guide.DayPageAt(0)->Columns()->count(), 3);
    QCOMPARE(logos->count(), 3);
    QCOMPARE(logos->Logo(0)->LogoLabel()->text(), QStringLiteral("Eins"));
    // Trimmed, because the place may hold blanks instead of an empty text. What matters is that it
    // is there and that "Drei" stays at index 2.
    QCOMPARE(logos->Logo(1)->LogoLabel()->text().trimmed(), QString());
    QCOMPARE(logos->Logo(2)->LogoLabel()->text(), QStringLiteral("Drei"));
}

void TestTvGuideView::accordionHeights() {
    TvGuideToolBoxView box;
    box.resize(800, 600);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QList<TvGuideScheduleDayPageView *> pages;
    // Added out of order: the accordion keeps them by date.
    for (int day : {16, 13, 14, 15, 19, 17, 18}) {
        auto *page = new TvGuideScheduleDayPageView;
        page->SetDate(2026, 12, day, DayOfWeek(2026, 12, day));
        page->AddChannels(3);
        box.AddPage(page);
    }
    for (int i = 0; i < 7; ++i) {
        pages << box.PageAt(i);
        QCOMPARE(pages.at(i)->GetDay(), 13 + i);
    }
    // Gives the case a known start, with every page closed to its 26 px bar.
    box.CollapseAll();
    QCOMPARE(pages.at(0)->BarSize(), 26);

    open(pages.at(2));
    // An open page leaves 38 px for each neighbour whose bar stays visible, 12 more than the bar
    // itself. The third page has two neighbours: 600 - 76 = 524.
    QCOMPARE(pages.at(2)->height(), 600 - 2 * 38);
    QVERIFY(pages.at(0)->isHidden());
    QVERIFY(!pages.at(1)->isHidden() && !pages.at(1)->IsExpanded() && pages.at(1)->height() == 26);
    QVERIFY(!pages.at(3)->isHidden() && !pages.at(3)->IsExpanded() && pages.at(3)->height() == 26);
    for (int i : {4, 5, 6}) QVERIFY(pages.at(i)->isHidden());

    // This page is hidden at the moment, but click() works on a button that is not visible as long
    // as it is enabled. The first page has one neighbour only: 600 - 38 = 562.
    open(pages.at(0));
    QCOMPARE(pages.at(0)->height(), 562);
    QVERIFY(!pages.at(1)->isHidden() && !pages.at(1)->IsExpanded());
    QVERIFY(pages.at(2)->isHidden());

    open(pages.at(6));
    QCOMPARE(pages.at(6)->height(), 562);

    // The window grows: the open page keeps filling the accordion.
    box.resize(800, 700);
    // 700 - 38, without another click: resizing the accordion is enough.
    QCOMPARE(pages.at(6)->height(), 662);

    // Its bar again closes it and shows every bar.
    open(pages.at(6));
    // With no page open, the pages hidden before must be back too, not just the neighbours.
    for (TvGuideScheduleDayPageView *page : pages) {
        QVERIFY(!page->isHidden() && !page->IsExpanded());
        QCOMPARE(page->height(), 26);
    }
}

void TestTvGuideView::paddingAndStrip_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<bool>("strip");
    // 524 and 562 are the heights the accordion gives to a middle page and an end page of a 600 px
    // box. Below the 26 px bar, 524 leaves 498: six rows of 40 above the strip, the strip's own
    // row, and 218 more, which hold five whole rows. At 562 the rest is 256, enough for six.
    QTest::newRow("524 px") << 524 << 6 << 5 << true;
    QTest::newRow("562 px") << 562 << 6 << 6 << true;
    // Too low for a row below the strip: no padding there, rather than a row of programmes fewer.
    QTest::newRow("53 px") << 53 << 0 << 0 << true;
    QTest::newRow("40 px, no strip") << 40 << 0 << 0 << false;
}

void TestTvGuideView::paddingAndStrip() {
    QFETCH(int, height);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(bool, strip);
    TvGuideScheduleDayPageView page;
    page.AddChannels(2);
    page.resize(1000, 26);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Stands in for the accordion, which is not used here: the height is set first, because
    // LayoutExpanded works out the padding from it.
    page.setFixedHeight(height);
    page.LayoutExpanded();
    QCOMPARE(page.Strip()->isVisible(), strip);
    // With the strip hidden there is no padding either, and the checks of the strip's place below
    // would mean nothing.
    if (!strip) {
        QCOMPARE(page.TopPadding(), 0);
        QCOMPARE(page.Columns()->Column(0)->RowCount(), 1);
        return;
    }
    QCOMPARE(page.TopPadding(), top);
    QCOMPARE(page.BottomPadding(), bottom);
    // The strip lies right below the top padding: with six rows that is 26 + 240 = 266.
    QCOMPARE(page.Strip()->y(), 26 + 40 * top);
    QCOMPARE(page.Strip()->width(), 1000);
    // The 1 is the blank row of a column without programmes, so 524 px give 12 rows. The programme
    // count on the next line leaves the padding out and stays 1.
    QCOMPARE(page.Columns()->Column(1)->RowCount(), 1 + top + bottom);
    QCOMPARE(page.ChannelEventCount(1), 1);
}

void TestTvGuideView::clicksOnBlankRowsEmitNothing() {
    for (int i = 0; i < 5; ++i) addEvent(kFirst, at(2026, 12, 15, 8 + i), 3600, "P" + QByteArray::number(i));
    addEntry(kFirst, "Eins");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    TvGuideScheduleDayPageView *page = guide->FindDayPage(2026, 12, 15, 1);
    open(page);
    QVERIFY(page->IsExpanded());
    const int top = page->TopPadding();
    // Without padding above, row top - 1 would be -1 and there would be no row to click.
    QVERIFY(top > 0);
    QSignalSpy pageClicks(page, &TvGuideScheduleDayPageView::ListItemClickedSig);
    QSignalSpy guideClicks(guide.get(), &TvGuideView::ProgramslistItemClickedSig);
    TvGuideScheduleIconItemList *rows = page->Columns()->Column(0)->RowList();
    // The last padding row above, the first programme, the fifth and last programme, and the first
    // padding row below, which has the index 5.
    for (int row : {top - 1, top, top + 4, top + 5}) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row)).center());
    }
    // The blank row above emits nothing; the first programme is index 0; one below the last is
    // dropped by the guide.
    QCOMPARE(pageClicks.count(), 3);
    // The arguments are the channel's column, year, month, day, weekday key and programme index.
    // The index counts from the first programme, without the padding.
    QCOMPARE(pageClicks.at(0), (QList<QVariant>{0, 2026, 12, 15, 1, 0}));
    // The page passes on the indexes 0, 4 and 5; the guide drops 5 because the day has five
    // programmes, 0 to 4.
    QCOMPARE(guideClicks.count(), 2);
    QCOMPARE(guideClicks.at(1), (QList<QVariant>{0, 2026, 12, 15, 1, 4}));
}

void TestTvGuideView::scrolledColumnAlignsTheOthers() {
    // Both channels run from 6:00 to 22:00, one in full hours and the other in half hours, so the
    // same time has different indexes: 12:00 is event 6 here and event 12 there. Columns aligned
    // by index instead of time would fail.
    for (int i = 0; i < 16; ++i) addEvent(kFirst, at(2026, 12, 15, 6 + i), 3600, "A" + QByteArray::number(i));
    for (int i = 0; i < 32; ++i) addEvent(kSecond, at(2026, 12, 15, 6) + i * 1800, 1800, "B" + QByteArray::number(i));
    addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    addEntry(kUnknown, "Leer");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    TvGuideScheduleDayPageView *page = guide->FindDayPage(2026, 12, 15, 1);
    open(page);
    TvGuideScheduleIconList *columns = page->Columns();
    // The pointer over column 0: its scroll bar shows, and its scrolling is reported.
    const QPoint over = columns->viewport()->mapTo(columns, columns->visualItemRect(columns->item(0)).center());
    // The hover event is made by hand and sent straight to the list, so the case does not depend
    // on where the platform has the pointer.
    QHoverEvent hover(QEvent::HoverMove, over, over);
    QCoreApplication::sendEvent(columns, &hover);
    QVERIFY(columns->Column(0)->ScrollBarShown());
    // Column 0 to 12:00 (event 6) at the strip: column 1 follows to its event of 12:00.
    columns->Column(0)->ScrollToRow(6);
    // The value counts rows and the top padding is as high as the space above the strip, so the
    // value 12 brings event 12 to the strip.
    QCOMPARE(columns->Column(1)->RowList()->verticalScrollBar()->value(), 12);
    // A channel without that day: its first row at the top.
    QCOMPARE(columns->Column(2)->RowList()->verticalScrollBar()->value(), 0);
    QCOMPARE(page->Strip()->Cells().value(1).title, QStringLiteral("12:00 B12"));
}

void TestTvGuideView::logoDragMovesEveryPage() {
    // Twelve channels make the logo row wider than the window; with fewer there might be nothing
    // to scroll. The cast is needed because braces do not allow narrowing an int to u16.
    for (int c = 0; c < 12; ++c) addEntry(Service{0x2174, 0x11, u16(0x101 + c)}, "Kanal " + QByteArray::number(c));
    std::unique_ptr<TvGuideView> guide = shownGuide();
    open(guide->DayPageAt(1));
    auto *logos = guide->findChild<TvGuideLogoIconList *>(QStringLiteral("ChannelLogoIconList"));
    QCOMPARE(logos->count(), 12);
    QWidget *viewport = logos->viewport();
    // Sends a mouse event straight to the viewport. A move has no button of its own, only the set
    // of those held down, whereas a press or release names the button that changed.
    auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 40), viewport->mapToGlobal(QPoint(x, 40)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
    // Dragging from 500 to 470 pulls the content 30 px to the left, so the scroll value rises from
    // 0 to 30.
    for (int x : {490, 480, 470}) send(QEvent::MouseMove, x, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 470, Qt::NoButton);
    QCOMPARE(logos->horizontalScrollBar()->value(), 30);
    QCOMPARE(guide->DayPageAt(1)->Columns()->horizontalScrollBar()->value(), 30);
    auto *left = logos->findChild<QPushButton *>(QStringLiteral("LeftPushButton"));
    QVERIFY(left->isVisible());
    // Closed pages take the place when they open.
    open(guide->DayPageAt(3));
    // This page was closed during the drag, so it cannot have got the place from the scrolling at
    // that time alone.
    QCOMPARE(guide->DayPageAt(3)->Columns()->horizontalScrollBar()->value(), 30);
    // Back to the start: the left button goes.
    send(QEvent::MouseButtonPress, 100, Qt::LeftButton);
    // 100 px to the right from a value of 30 would give -70; the scroll bar stops at 0.
    send(QEvent::MouseMove, 200, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 200, Qt::NoButton);
    QCOMPARE(logos->horizontalScrollBar()->value(), 0);
    QVERIFY(left->isHidden());
    QCOMPARE(guide->DayPageAt(3)->Columns()->horizontalScrollBar()->value(), 0);
}

// A rebuild over the same seven days and as many channels refills the pages it has; what they show
// is what new pages would show, whatever the old ones held or how they were open.
void TestTvGuideView::rebuildKeepsMatchingPages() {
    addEvent(kFirst, at(2026, 12, 14, 20), 3600, "Eins am Montag");
    addEvent(kSecond, at(2026, 12, 15, 9), 1800, "Zwei am Dienstag");
    addEntry(kFirst, "Eins");
    addEntry(kSecond, "Zwei");
    std::unique_ptr<TvGuideView> guide = shownGuide();
    QVERIFY(guide);
    // 14 December 2026 is a Monday, so the weekday key is 0.
    TvGuideScheduleDayPageView *monday = guide->FindDayPage(2026, 12, 14, 0);
    // Opened on purpose: the page now has padding and is expanded, and the rebuild must undo both.
    open(monday);
    QVERIFY(monday->TopPadding() > 0);
    QList<const TvGuideScheduleDayPageView *> before;
    // The addresses of the pages, to tell later whether the rebuild kept them or made new ones.
    for (int p = 0; p < guide->DayPageCount(); ++p) before << guide->DayPageAt(p);

    // The first channel loses its Monday, the second gains one.
    exec(QStringLiteral("DELETE FROM eit_Schedule_table"));
    exec(QStringLiteral("DELETE FROM eit_Schedule_short_event_table"));
    addEvent(kSecond, at(2026, 12, 14, 21), 3600, "Zwei am Montag");
    guide->RebuildProgramsList();
    QList<const TvGuideScheduleDayPageView *> after;
    for (int p = 0; p < guide->DayPageCount(); ++p) after << guide->DayPageAt(p);
    // Compares pointers: the same seven pages in the same order.
    QCOMPARE(after, before);
    QVERIFY(!monday->IsExpanded());
    QCOMPARE(monday->TopPadding(), 0);
    QCOMPARE(monday->Columns()->Column(0)->RowCount(), 1);
    QCOMPARE(monday->ChannelEventCount(1), 1);
    // Copied as text now, before the second guide rebuilds the programme list that both share.
    const QList<QStringList> reused = pageRows(*guide);

    // A guide that never had any other state gives the expected rows. This also catches what the
    // single checks above cannot, such as an old title in a row whose count is right.
    TvGuideView fresh;
    fresh.RebuildProgramsList();
    QCOMPARE(reused, pageRows(fresh));

    // Another channel count: new pages.
    addEntry(kHigh, "Hoch");
    guide->RebuildProgramsList();
    QCOMPARE(guide->DayPageCount(), 7);
    // The old pages have two columns and do not fit three channels.
    QCOMPARE(guide->DayPageAt(1)->Columns()->count(), 3);
}

void TestTvGuideView::labelsFollowTheLanguage() {
    addEntry(kFirst, "Eins");
    TvGuideView guide;
    guide.RebuildProgramsList();
    QTranslator german;
    // Loaded from the built bundle's language folder beside the program's directory, so the case
    // needs the bundle that initTestCase installs.
    QVERIFY(german.load(QCoreApplication::applicationDirPath() + QStringLiteral("/../Language/zebplayer_de.qm")));
    QCoreApplication::installTranslator(&german);
    // The widgets get the language change as a posted event. No event loop runs here, so it is
    // delivered by hand before the labels are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The expected words come from the translation itself, so rewording it does not break the
    // case. The dates are written in the same way in both languages.
    const auto words = zeb::uitest::translations(QStringLiteral("de"), QStringLiteral("TvGuideView"));
    QCOMPARE(guide.DayPageAt(0)->GetTitle(), words.value(QStringLiteral("TODAY")) + QStringLiteral(" 13.12.2026"));
    QCOMPARE(guide.DayPageAt(1)->GetTitle(), words.value(QStringLiteral("TOMORROW")) + QStringLiteral(" 14.12.2026"));
    QCOMPARE(guide.DayPageAt(2)->GetTitle(), words.value(QStringLiteral("Tuesday")) + QStringLiteral(" 15.12.2026"));
    QCOMPARE(guide.findChild<QPushButton *>(QStringLiteral("ProgramPushButton"))->text(),
             words.value(QStringLiteral("PROGRAMS")));
    QCOMPARE(guide.findChild<QPushButton *>(QStringLiteral("NowPushButton"))->text(), words.value(QStringLiteral("NOW")));
    // Removed while the translator still exists. The second round of events brings the English
    // labels back, which shows that they are made anew and not translated from what was on
    // display.
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(guide.DayPageAt(0)->GetTitle(), QStringLiteral("TODAY 13.12.2026"));
}

ZEB_QTEST_MAIN(TestTvGuideView)
#include "tst_tvguideview.moc"
