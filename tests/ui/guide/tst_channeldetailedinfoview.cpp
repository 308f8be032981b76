// The programme details over a programme database written by the test: when WATCH shows, which text
// wins, the genre line in each language and its cut, the table set of each mode, the scroll reset
// and broadcast text shown as plain text.

#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "channeldetailedinfoview.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "epgprogramslistdatabase.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "tvguideview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// These three ids stand for one service. addEvent and addGenre write them into their rows and the
// tests hand the same ids to the view, so changing them in one place only would make lookups miss.
constexpr int kOnid = 8468;
constexpr int kTsid = 1;
constexpr int kSid = 0x101;

// The values go to SetOSDLanguage as plain ints, so they must keep the numbers that the manager
// uses. Data rows cast them with int() because the test columns are declared as int.
enum Language { German = 0, English = 1, Czech = 2, Slovak = 3 };

}  // namespace

// The tests work on one database file that the EPG code creates in initTestCase. Before each test
// function and each data row, QtTest calls init, which empties the event tables and puts language
// and clock back. A test then writes rows around now_, builds a fresh ChannelDetailedInfoView,
// asks it for the programme and reads the labels by object name. The clock and the OSD language
// are global, so they must be set before the view is asked.
class TestChannelDetailedInfoView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void searchResultWatch_data();
    void searchResultWatch();
    void guideCellWatch_data();
    void guideCellWatch();
    void extendedTextWins();
    void genres_data();
    void genres();
    void genreLineStopsBeforeHundred();
    void modeZeroReadsPresentFollowing_data();
    void modeZeroReadsPresentFollowing();
    void clearInfoScrollsToTop();
    void broadcastTextIsPlain();
    void backAndWatchSignal();
    void languageChangeKeepsTheProgramme();
    void genresFollowTheLanguage_data();
    void genresFollowTheLanguage();

private:
    // The test's wall clock on 13 December 2026, noon unless told otherwise.
    static qint64 setClock(int hour = 12, int minute = 0);
    // A failed check in here returns from exec only. The calling test is marked as failed but runs
    // on to its next statement.
    void exec(const QString &sql) const;
    // A programme of the service in the schedule or present/following tables, with its texts.
    void addEvent(bool schedule, qint64 start, int duration, const QString &name, const QString &text = QString(),
                  const QString &extended = QString());
    void addGenre(bool schedule, qint64 start, int level1);
    QString genreName(int level1, const char *language) const;
    static QLabel *label(ChannelDetailedInfoView &view, const char *name);
    static bool watchShown(ChannelDetailedInfoView &view);

    // Full path of the database file, set once in initTestCase. exec and genreName open it anew on
    // each call.
    QString database_;
    // The faked present in seconds, from which the tests reckon their start times. It has to be
    // renewed together with the clock, or rows and view would disagree on what is running.
    qint64 now_ = 0;
};

// Sets the clock and reads it back through the EPG code, so the returned seconds come from the
// same conversion that the EPG functions use and not from a second calculation here.
qint64 TestChannelDetailedInfoView::setClock(int hour, int minute) {
    const KS_WallTime_t at{2026, 12, 13, 0, hour, minute, 0};
    dt_set_local_time(&at);
    return static_cast<qint64>(EPG_GetCurrentTimeStamp());
}

// The order matters: the database path and the clock are set before EPG_Init, and the languages
// are installed before a test switches to one.
void TestChannelDetailedInfoView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // Static, so that the pointer given to DB_SetDatabaseFilePath stays valid after this function
    // returns, whether or not the callee keeps it.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg-details/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
    now_ = setClock();
    QCOMPARE(EPG_Init(), 0);
    // The file may appear only some time after EPG_Init has returned, hence the polling for up to
    // ten seconds. This wait must come before the next one, because genreName uses sqlite3_open,
    // which creates a missing file and would make the check meaningless.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database_), 10000);
    // genreName returns an empty string while the table or the row is missing, so it can be polled
    // until the genre names are filled in. The tests build their expected texts from these names.
    QTRY_VERIFY_WITH_TIMEOUT(!genreName(1, "eng").isEmpty(), 10000);
}

void TestChannelDetailedInfoView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestChannelDetailedInfoView::init() {
    // Rows always carry event id 1 and the clock returns to noon, so leftovers of an earlier test
    // would have the same key as new rows. content_nibble_table is not cleared, since it holds the
    // genre names that genreName reads.
    for (const char *table : {"eit_pf_short_event_table", "eit_Schedule_short_event_table", "eit_pf_extented_event_table",
                              "eit_Schedule_extented_event_table", "eit_pf_content_table", "eit_Schedule_content_table"}) {
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    // Several tests leave another language behind, and backAndWatchSignal relies on the English
    // BACK.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(English);
    // searchResultWatch moves the clock to ten past midnight in some rows, so noon has to be
    // restored here.
    now_ = setClock();
}

void TestChannelDetailedInfoView::exec(const QString &sql) const {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
    // Waits up to five seconds for a lock held by another connection to the same file before the
    // statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the connection is closed before
    // the final check, because QVERIFY2 leaves the function when it fails.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(sql + QLatin1String(": ") + message));
}

// Looks up a main genre, that is the row whose second level is 0, in the language given as a
// three-letter code. A failed open, a failed prepare and a missing row all give an empty string
// and no test failure, which the polling in initTestCase and the skip in
// genreLineStopsBeforeHundred depend on.
QString TestChannelDetailedInfoView::genreName(int level1, const char *language) const {
    sqlite3 *db = nullptr;
    if (sqlite3_open(database_.toUtf8().constData(), &db) != SQLITE_OK) return QString();
    sqlite3_stmt *stmt = nullptr;
    QString name;
    if (sqlite3_prepare_v2(db,
                           "SELECT content_nibble_description FROM content_nibble_table WHERE content_nibble_level_1 = ? "
                           "AND content_nibble_level_2 = '0' AND ISO_639_language_code = ?",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        // The level is bound as text, like the quoted '0' in the query and the quoted values that
        // addGenre writes.
        const QByteArray level = QByteArray::number(level1);
        // SQLITE_TRANSIENT makes SQLite copy the level, while SQLITE_STATIC lets it use the
        // language pointer directly, which is fine because the caller's string outlives the
        // statement.
        sqlite3_bind_text(stmt, 1, level.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, language, -1, SQLITE_STATIC);
        // The column text belongs to the statement and is gone after sqlite3_finalize, so it is
        // converted to a QString first.
        if (sqlite3_step(stmt) == SQLITE_ROW) name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    // The statement has to be finalized before sqlite3_close, which refuses to close a connection
    // with open statements. After a failed prepare the pointer is null and finalizing it does
    // nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return name;
}

// Writes the short event row, and an extended row only if there is extended text. The schedule
// flag picks the table family; ShowEventDetail reads the schedule with mode 1 and
// present/following with mode 0, so flag and mode must fit together.
void TestChannelDetailedInfoView::addEvent(bool schedule, qint64 start, int duration, const QString &name,
                                           const QString &text, const QString &extended) {
    const QString family = schedule ? QStringLiteral("Schedule") : QStringLiteral("pf");
    // Transport stream comes before network here, matching the column lists below. With the
    // constants above the key begins '1','8468','257','1', followed by start and duration; the
    // fourth value is the fixed event id.
    const QString key = QStringLiteral("'%1','%2','%3','1','%4','%5'").arg(kTsid).arg(kOnid).arg(kSid).arg(start).arg(duration);
    // Doubles single quotes, so that a text like it's becomes it''s and does not end the SQL
    // literal early.
    const auto quoted = [](QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); };
    // All texts go into one arg call, which replaces the markers in a single pass. With chained
    // calls a %1 inside a programme name would be taken for a marker.
    exec(QStringLiteral("INSERT INTO eit_%1_short_event_table (tansport_stream_id, original_network_id, service_id, "
                        "event_id, start_time, duration, ISO_639_language_code, event_name, short_event_text_description) "
                        "VALUES (%2, 'deu', '%3', '%4')")
             .arg(family, key, quoted(name), quoted(text)));
    // No row at all is written for an empty extended text, so tests that give only a short text
    // exercise the case where the extended one is absent.
    if (extended.isEmpty()) return;
    exec(QStringLiteral("INSERT INTO eit_%1_extented_event_table (tansport_stream_id, original_network_id, service_id, "
                        "event_id, start_time, duration, ISO_639_language_code, extended_event_text_char) "
                        "VALUES (%2, 'deu', '%3')")
             .arg(family, key, quoted(extended)));
}

// Adds one genre to the event that starts at this time. Several calls with different levels give
// the event several genres. The second level is 0, the same that genreName asks for, and the fixed
// duration of 60 differs from the 3600 of the events, yet the tests expect the genres to be found.
void TestChannelDetailedInfoView::addGenre(bool schedule, qint64 start, int level1) {
    exec(QStringLiteral("INSERT INTO eit_%1_content_table (tansport_stream_id, original_network_id, service_id, event_id, "
                        "start_time, duration, content_nibble_level_1, content_nibble_level_2, user_nibble_1, "
                        "user_nibble_2) VALUES ('%2','%3','%4','1','%5','60','%6','0','0','0')")
             .arg(schedule ? QStringLiteral("Schedule") : QStringLiteral("pf"))
             .arg(kTsid)
             .arg(kOnid)
             .arg(kSid)
             .arg(start)
             .arg(level1));
}

// Finds the label by object name at any depth below the view. A wrong name gives null, and the
// callers use the result unchecked.
QLabel *TestChannelDetailedInfoView::label(ChannelDetailedInfoView &view, const char *name) {
    return view.findChild<QLabel *>(QLatin1String(name));
}

// Asks isHidden and not isVisible, because most tests never show the view, and a child of an
// unshown window is not visible even if its button was switched on.
bool TestChannelDetailedInfoView::watchShown(ChannelDetailedInfoView &view) {
    return !view.findChild<QPushButton *>(QStringLiteral("WatchPushButton"))->isHidden();
}

void TestChannelDetailedInfoView::searchResultWatch_data() {
    QTest::addColumn<int>("startFromNow");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("watch");
    QTest::addColumn<int>("clockHour");
    QTest::addColumn<int>("clockMinute");
    QTest::newRow("running now") << -600 << 3600 << true << 12 << 0;
    QTest::newRow("starts now") << 0 << 3600 << true << 12 << 0;
    // Starts at 11:50 on the next day, so its time of day covers noon like the first row. Only a
    // comparison that includes the date gives false.
    QTest::newRow("tomorrow at this time") << 86400 - 600 << 3600 << false << 12 << 0;
    QTest::newRow("ended") << -3600 << 1800 << false << 12 << 0;
    // Runs from 11:30 to 12:00 with the clock at 12:00: the end does not belong to the programme,
    // whereas the start does, as the row "starts now" shows.
    QTest::newRow("ends now") << -1800 << 1800 << false << 12 << 0;
    // With the clock at 00:10 it starts 40 minutes earlier, at 23:30 on the day before, and ends
    // at 00:30, so start and present lie on different dates.
    QTest::newRow("began before midnight, runs now") << -2400 << 3600 << true << 0 << 10;
    // Starts 70 minutes before 00:10, at 23:00, and ends at 00:00, ten minutes ago.
    QTest::newRow("ran until midnight") << -3600 - 600 << 3600 << false << 0 << 10;
}

void TestChannelDetailedInfoView::searchResultWatch() {
    QFETCH(int, startFromNow);
    QFETCH(int, duration);
    QFETCH(bool, watch);
    QFETCH(int, clockHour);
    QFETCH(int, clockMinute);
    // The clock moves before the start is worked out, since the start is relative to the present
    // of this data row.
    now_ = setClock(clockHour, clockMinute);
    const qint64 start = now_ + startFromNow;
    addEvent(true, start, duration, QStringLiteral("Tagesschau"), QStringLiteral("Kurz"));
    // Only the times are filled in, so the expected name has to come from the database row and not
    // from the item.
    ChannelsItem item{};
    item.eventStart = start;
    item.duration = duration;
    item.eventEnd = start + duration;
    dvb_service_t service{};
    service.m_dwNetId = kOnid;
    service.m_dwTsId = kTsid;
    service.m_dwServiceId = kSid;
    ChannelDetailedInfoView view;
    // Puts the button into the opposite of the expected state, so the check passes only if
    // ShowSearchEventInfo really sets it.
    watch ? view.HideWatchButton() : view.ShowWatchButton();
    view.ShowSearchEventInfo(&item, service);
    QCOMPARE(watchShown(view), watch);
    QCOMPARE(label(view, "NameLabel")->text(), QStringLiteral("Tagesschau"));
    QCOMPARE(view.ShownService().m_dwServiceId, u16{kSid});
}

void TestChannelDetailedInfoView::guideCellWatch_data() {
    QTest::addColumn<int>("startFromNow");
    QTest::addColumn<int>("dayShift");
    QTest::addColumn<bool>("watch");
    QTest::newRow("running on its day") << -600 << 0 << true;
    QTest::newRow("ended") << -7200 << 0 << false;
    // The programme runs from 11:50 to 12:50 on the 13th, but the model files it under the 14th,
    // and WATCH must then stay hidden.
    QTest::newRow("running, asked for another day") << -600 << 1 << false;
}

void TestChannelDetailedInfoView::guideCellWatch() {
    QFETCH(int, startFromNow);
    QFETCH(int, dayShift);
    QFETCH(bool, watch);
    const qint64 start = now_ + startFromNow;
    addEvent(true, start, 3600, QStringLiteral("Film"));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Only the date of the day item is shifted. The event keeps its real start and end, which
    // separates the day check from the time check.
    EPG_TransTimestampToDateTime(static_cast<u64>(start + dayShift * 86400), &year, &month, &day, &hour, &minute, &second);
    char name[] = "Film";
    EpgEventItem event{name, nullptr, start, start + 3600, 3600};
    // The lists hold pointers to locals of this function. The view is declared after them and so
    // is destroyed first, while the model still exists.
    QList<EpgEventItem *> events{&event};
    EpgDayItem dayItem{year, month, day, DayOfWeek(year, month, day), &events};
    QList<EpgDayItem *> days{&dayItem};
    EpgProgramsItem channel{};
    channel.stService.m_dwNetId = kOnid;
    channel.stService.m_dwTsId = kTsid;
    channel.stService.m_dwServiceId = kSid;
    channel.pDayList = &days;
    ChannelDetailedInfoView view;
    watch ? view.HideWatchButton() : view.ShowWatchButton();
    view.ShowScheduleEventInfo(&channel, year, month, day, DayOfWeek(year, month, day), 0);
    QCOMPARE(watchShown(view), watch);
    QCOMPARE(label(view, "NameLabel")->text(), QStringLiteral("Film"));

    // A day key or an index the model does not hold changes nothing.
    view.ClearInfo();
    // The day holds a single event, so index 1 is just past its end. ClearInfo has emptied the
    // name before, which makes a wrongly filled label visible.
    view.ShowScheduleEventInfo(&channel, year, month, day, DayOfWeek(year, month, day), 1);
    QCOMPARE(label(view, "NameLabel")->text(), QString());
}

void TestChannelDetailedInfoView::extendedTextWins() {
    // Written to the present/following tables and read with mode 0. Both texts exist, so the test
    // shows which one is preferred.
    addEvent(false, now_ - 60, 3600, QStringLiteral("Krimi"), QStringLiteral("Die kurze Beschreibung"),
             QStringLiteral("Die ausführliche Beschreibung"));
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_ - 60), 0);
    QCOMPARE(label(view, "DetailInfoLabel")->text(), QStringLiteral("Die ausführliche Beschreibung"));
    // The start is a minute before noon and the length an hour, which gives 11:59 to 12:59.
    QCOMPARE(label(view, "TimeLabel")->text(), QStringLiteral("11:59 - 12:59"));
}

void TestChannelDetailedInfoView::genres_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("genreLanguage");
    QTest::newRow("English") << int(English) << QByteArray("eng");
    QTest::newRow("German") << int(German) << QByteArray("deu");
    // The expected genre names for Czech and Slovak are the German ones.
    QTest::newRow("Czech shows German") << int(Czech) << QByteArray("deu");
    QTest::newRow("Slovak shows German") << int(Slovak) << QByteArray("deu");
}

void TestChannelDetailedInfoView::genres() {
    QFETCH(int, language);
    QFETCH(QByteArray, genreLanguage);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    addEvent(true, now_, 3600, QStringLiteral("Mix"));
    addGenre(true, now_, 1);
    addGenre(true, now_, 2);
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    // Both names are joined by two spaces, in the order of their levels.
    const QString expected =
        genreName(1, genreLanguage.constData()) + QStringLiteral("  ") + genreName(2, genreLanguage.constData());
    // If both lookups came back empty, the separator alone would be two characters long. The check
    // stops such a blank line from counting as an expected value.
    QVERIFY(expected.size() > 4);
    QCOMPARE(label(view, "TypeLabel")->text(), expected);
}

// Rebuilds the expected line by the rule the view should follow: names are added until the next
// would bring the length to 100 or more, and from then on none are, even if a shorter one would
// fit. The rows of all ten levels are still written, so the view has to stop by itself.
void TestChannelDetailedInfoView::genreLineStopsBeforeHundred() {
    addEvent(true, now_, 3600, QStringLiteral("Viel"));
    QString expected;
    bool cut = false;
    for (int level = 1; level <= 10; ++level) {
        addGenre(true, now_, level);
        const QString name = genreName(level, "eng");
        if (cut || name.isEmpty()) continue;
        // The two separating spaces are not counted. A line of 60 characters and a name of 39 make
        // 99 and pass, yet the joined line has 101; that is why the final comparison takes only
        // the first 99 characters.
        if (expected.size() + name.size() >= 100) {
            cut = true;
            continue;
        }
        expected += (expected.isEmpty() ? QString() : QStringLiteral("  ")) + name;
    }
    // Makes sure that the stored names were long enough to reach the limit, as otherwise the test
    // would prove nothing about the cut.
    QVERIFY(cut);
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    QCOMPARE(label(view, "TypeLabel")->text(), expected.left(99));
}

void TestChannelDetailedInfoView::modeZeroReadsPresentFollowing_data() {
    QTest::addColumn<bool>("inPresentFollowing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("mode 0, in present/following") << true << 0 << QStringLiteral("Jetzt");
    // The event exists but in the other table family, so nothing is found and the name set
    // beforehand has to remain.
    QTest::newRow("mode 0, schedule only: the caller's name") << false << 0 << QStringLiteral("caller");
    QTest::newRow("mode 1, schedule") << false << 1 << QStringLiteral("Jetzt");
    QTest::newRow("mode 1, present/following only: the caller's name") << true << 1 << QStringLiteral("caller");
}

void TestChannelDetailedInfoView::modeZeroReadsPresentFollowing() {
    QFETCH(bool, inPresentFollowing);
    QFETCH(int, mode);
    QFETCH(QString, name);
    addEvent(!inPresentFollowing, now_, 3600, QStringLiteral("Jetzt"));
    ChannelDetailedInfoView view;
    // Must come before ShowEventDetail: it is the text that stays when the lookup finds no event,
    // and the one replaced when it does.
    view.SetName(QStringLiteral("caller"));
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), mode);
    QCOMPARE(label(view, "NameLabel")->text(), name);
}

void TestChannelDetailedInfoView::clearInfoScrollsToTop() {
    QStringList lines;
    // Eighty lines are meant to be taller than the scroll area, so that there is something to
    // scroll.
    for (int i = 0; i < 80; ++i) lines << QStringLiteral("Zeile %1 der langen Beschreibung").arg(i);
    addEvent(true, now_, 3600, QStringLiteral("Lang"), QString(), lines.join(QLatin1Char('\n')));
    // Filled, then shown, as the window does.
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.findChild<QScrollArea *>(QStringLiteral("scrollArea"))->verticalScrollBar();
    // The scroll range follows from the layout, which may settle only after the window is exposed,
    // so the test polls for it.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // Without a position above zero the check after ClearInfo would pass even if nothing had been
    // reset.
    QVERIFY(bar->value() > 0);
    view.ClearInfo();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(label(view, "DetailInfoLabel")->text(), QString());
}

void TestChannelDetailedInfoView::broadcastTextIsPlain() {
    addEvent(true, now_, 3600, QStringLiteral("<b>Fett</b>"), QStringLiteral("<img src=x>"));
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    // QLabel's default format guesses from the content and would render such tags as rich text, so
    // each label that can show broadcast text or a name must be fixed to plain text.
    for (const char *name : {"DetailInfoLabel", "NameLabel", "TypeLabel", "TimeLabel", "ChannelLogoLabel"}) {
        QCOMPARE(label(view, name)->textFormat(), Qt::PlainText);
    }
    QCOMPARE(label(view, "DetailInfoLabel")->text(), QStringLiteral("<img src=x>"));
    QCOMPARE(label(view, "NameLabel")->text(), QStringLiteral("<b>Fett</b>"));
    // A name holding the skin folder's marker is still a name.
    view.SetLogoText(QStringLiteral("\\Resources\\skin"));
    QCOMPARE(label(view, "ChannelLogoLabel")->text(), QStringLiteral("\\Resources\\skin"));
}

void TestChannelDetailedInfoView::backAndWatchSignal() {
    ChannelDetailedInfoView view;
    QSignalSpy back(&view, &ChannelDetailedInfoView::BackPushButtonClickedSig);
    QSignalSpy watch(&view, &ChannelDetailedInfoView::WatchPushButtonClickedSig);
    // click() emits its signals before it returns, so the spies can be read at once without an
    // event loop.
    view.findChild<QPushButton *>(QStringLiteral("BackPushButton"))->click();
    view.findChild<QPushButton *>(QStringLiteral("WatchPushButton"))->click();
    QCOMPARE(back.count(), 1);
    QCOMPARE(watch.count(), 1);
    QCOMPARE(view.GetPlayListIndex(), -1);
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("BackPushButton"))->text(), QStringLiteral("BACK"));
}

// The page stays open over a language switch: the programme it shows stays, the buttons follow.
void TestChannelDetailedInfoView::languageChangeKeepsTheProgramme() {
    addEvent(true, now_, 3600, QStringLiteral("Krimi"), QStringLiteral("Kurz"), QStringLiteral("Die ganze Geschichte"));
    addGenre(true, now_, 1);
    ChannelDetailedInfoView view;
    view.SetLogoText(QStringLiteral("Zeb Eins"));
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    // TypeLabel is left out on purpose, since its genre names change with the language;
    // genresFollowTheLanguage covers it.
    const char *const names[] = {"ChannelLogoLabel", "TimeLabel", "NameLabel", "DetailInfoLabel"};
    QStringList shown;
    for (const char *name : names) shown << label(view, name)->text();
    // Empty labels would also be equal before and after the switch, so all four must hold text
    // first.
    QVERIFY(!shown.contains(QString()));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(German);
    // Delivers the LanguageChange events still waiting in the queue, since no event loop runs
    // between the switch and the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QStringList after;
    for (const char *name : names) after << label(view, name)->text();
    QCOMPARE(after, shown);
    const QHash<QString, QString> german =
        zeb::uitest::translations(QStringLiteral("de"), QStringLiteral("ChannelDetailedInfoView"));
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("BackPushButton"))->text(), german.value(QStringLiteral("BACK")));
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("WatchPushButton"))->text(), german.value(QStringLiteral("WATCH")));
}

void TestChannelDetailedInfoView::genresFollowTheLanguage_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("genreLanguage");
    QTest::newRow("English to German") << int(English) << int(German) << QByteArray("deu");
    QTest::newRow("English to Czech") << int(English) << int(Czech) << QByteArray("deu");
    QTest::newRow("Slovak to English") << int(Slovak) << int(English) << QByteArray("eng");
}

// The page stays open over a language switch: its genre names are those of the new language, and
// a cleared page stays empty.
void TestChannelDetailedInfoView::genresFollowTheLanguage() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, genreLanguage);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(from);
    // Flushes the first switch before the view exists, so that only the second one can reach it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    addEvent(true, now_, 3600, QStringLiteral("Mix"));
    addGenre(true, now_, 1);
    addGenre(true, now_, 2);
    ChannelDetailedInfoView view;
    view.ShowEventDetail(kOnid, kTsid, kSid, static_cast<long>(now_), 1);
    // The event is not requested again after this switch, so the view has to look up the new genre
    // names from what it remembers of the programme.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(to);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString expected =
        genreName(1, genreLanguage.constData()) + QStringLiteral("  ") + genreName(2, genreLanguage.constData());
    QCOMPARE(label(view, "TypeLabel")->text(), expected);
    QCOMPARE(label(view, "NameLabel")->text(), QStringLiteral("Mix"));

    // Clearing comes before the switch back: a view that still remembered the event would fill in
    // its genres again on the language change.
    view.ClearInfo();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(from);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(label(view, "TypeLabel")->text(), QString());
}

ZEB_QTEST_MAIN(TestChannelDetailedInfoView)
#include "tst_channeldetailedinfoview.moc"
