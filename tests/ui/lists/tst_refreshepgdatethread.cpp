// The now-running programme refresher over a programme database made by hand (rows written straight
// into the present/following tables), with the host clock set by the test: what a pass writes into
// the entries, which entries it queries, how requests become passes, and the stop.

#include <sqlite3.h>

#include <functional>

#include <QElapsedTimer>
#include <QtTest>

#include "ComponentPart.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "playlist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "refreshepgdatethread.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// The order network, transport stream, service id is also that of ServiceKey() and
// RequestUpdateEpgInfo(). The database rows put the transport stream first, see addEvent().
struct Service {
    u16 onid;
    u16 tsid;
    u16 sid;
};

constexpr Service kFirst{0x2174, 0x11, 0x101};
// In a signed 16-bit type these would turn negative, 0x8001 into -32767 for example, and then
// match neither the database text nor the service key.
constexpr Service kHigh{0x8001, 0x8002, 0xFFFE};  // ids of 0x8000 and above
// Differs from kFirst in the service id alone, so mixing up the two would show.
constexpr Service kThird{0x2174, 0x11, 0x103};

// Counts the passes on this thread, as the window's queued slot sees them.
class PassCounter : public QObject {
public:
    // The queued connection runs the lambda on the thread that owns this object, so passes_ needs
    // no lock. The count therefore moves only while that thread processes events.
    explicit PassCounter(RefreshEpgDateThread &thread) {
        connect(&thread, &RefreshEpgDateThread::UpdateEpgInfoSucceed, this, [this] { ++passes_; }, Qt::QueuedConnection);
    }
    int count() const { return passes_; }
    // Waits until one more pass than now has been seen.
    bool wait(int timeoutMs) {
        // A pass that has finished but whose signal is still queued counts as new, since it has
        // not been seen yet.
        const int before = passes_;
        QElapsedTimer timer;
        timer.start();
        while (passes_ == before && timer.elapsed() < timeoutMs) QTest::qWait(10);
        return passes_ > before;
    }

private:
    int passes_ = 0;
};

}  // namespace

// Most cases call UpdateEpgInfo() directly on a thread object that was never started, which makes
// the pass synchronous and its result ready to check. The cases about requests and stopping start
// the thread and follow it through PassCounter. Entries are prepared first with addEntry(),
// storeEvent() and addEvent(), all relative to the time that setClock() returns. Tables, lists and
// language are put back around each case, while the database and the player manager last for the
// whole run.
class TestRefreshEpgDateThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void storedEventEdges_data();
    void storedEventEdges();
    void databaseEventThatStartsNowIsNotRunning();
    void runningDatabaseEvent();
    void noInformationInEveryLanguage_data();
    void noInformationInEveryLanguage();
    void whichEntriesAreQueried_data();
    void whichEntriesAreQueried();
    void requestsWhileAsleepGiveOnePass();
    void aServiceNamedDuringAPassGetsTheNext();
    void stopEndsWithoutAnotherPass();
    void passesWhileTheWindowWorks();

private:
    // The clock at 2024-03-10 12:00 local; returns now.
    static qint64 setClock();
    // The clock set, prepare() and a pass; all again when the clock's second ticked on during the
    // pass, which moves "now" past the edge the case is about.
    static void passAtTheSetClock(RefreshEpgDateThread &thread, const std::function<void(qint64 now)> &prepare);
    void exec(const QString &sql) const;
    // A present/following event of the service with its title (DVB text) in one language.
    void addEvent(const Service &service, qint64 start, int duration, const QByteArray &title, const char *lang = "deu");
    static PlaylistItemInfo *addEntry(const Service &service);
    static void storeEvent(ChannelsItem *item, const QByteArray &title, qint64 start, int duration);
    static QByteArray title(int index);

    // Full path of the database file, set in initTestCase() and used by exec() to open its own
    // connections.
    QString database_;
};

qint64 TestRefreshEpgDateThread::setClock() {
    const KS_WallTime_t now{2024, 3, 10, 0, 12, 0, 0};
    dt_set_local_time(&now);
    // The clock runs on after being set, so the time is read back in the same unit that the passes
    // compare with.
    return static_cast<qint64>(EPG_GetCurrentTimeStamp());
}

void TestRefreshEpgDateThread::passAtTheSetClock(RefreshEpgDateThread &thread,
                                                 const std::function<void(qint64 now)> &prepare) {
    // prepare() is repeated because the previous pass may already have changed the entry. An
    // attempt counts only if the second is the same before and after the pass.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 now = setClock();
        prepare(now);
        thread.UpdateEpgInfo({});
        if (static_cast<qint64>(EPG_GetCurrentTimeStamp()) == now) return;
    }
    QFAIL("the clock ticked during every pass");
}

void TestRefreshEpgDateThread::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // The refresher's "no information" text is checked in each language, so the real translations
    // have to be in place.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // Static, so that the pointer given to DB_SetDatabaseFilePath() stays valid after this
    // function returns.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
    setClock();
    QCOMPARE(EPG_Init(), 0);
    // The file may appear only some time after EPG_Init() has returned, and exec() needs it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database_), 10000);
}

void TestRefreshEpgDateThread::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestRefreshEpgDateThread::init() {
    // Events left by an earlier case would be found for the same services.
    exec(QStringLiteral("DELETE FROM eit_pf_table"));
    exec(QStringLiteral("DELETE FROM eit_pf_short_event_table"));
    // Index 1 is English. Some cases switch the language, and others compare with the English
    // text.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestRefreshEpgDateThread::cleanup() {
    // Both lists share the entries, so one is only emptied and the release goes through the other.
    // The thread objects are locals of the cases and are gone by now.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    zeb::uitest::releaseAll(PlayListDataBase::GetAllServicePlayList());
}

void TestRefreshEpgDateThread::exec(const QString &sql) const {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
    // The programme code has the same database open, so a short lock is waited out for up to five
    // seconds instead of failing the statement.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before its buffer is freed; freeing a null pointer is harmless. The
    // check comes last, since a failing QVERIFY2 returns at once and would leave the connection
    // open.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(sql + QLatin1String(": ") + message));
}

void TestRefreshEpgDateThread::addEvent(const Service &service, qint64 start, int duration, const QByteArray &title,
                                        const char *lang) {
    // The three ids are joined into one quoted piece that fills the first three columns of both
    // tables.
    const QString key = QStringLiteral("'%1','%2','%3'").arg(service.tsid).arg(service.onid).arg(service.sid);
    exec(QStringLiteral("INSERT INTO eit_pf_table (tansport_stream_id, original_network_id, service_id, event_id, "
                        "start_time, duration) VALUES (%1, '1', '%2', '%3')")
             .arg(key)
             .arg(start)
             .arg(duration));
    // The title row repeats the ids, start and duration of the event row. Language and title are
    // filled in by one arg() call, so a percent sign in a title is not taken for a place marker.
    exec(QStringLiteral("INSERT INTO eit_pf_short_event_table (tansport_stream_id, original_network_id, service_id, "
                        "event_id, start_time, duration, ISO_639_language_code, event_name) "
                        "VALUES (%1, '1', '%2', '%3', '%4', '%5')")
             .arg(key)
             .arg(start)
             .arg(duration)
             .arg(QLatin1String(lang), QString::fromUtf8(title)));
}

// The new entry goes to the end of both lists, so its index for title() is the number of
// addEntry() calls before it in the case.
PlaylistItemInfo *TestRefreshEpgDateThread::addEntry(const Service &service) {
    zeb::uitest::EntrySpec spec;
    spec.name = "Zeb";
    spec.netId = service.onid;
    spec.tsId = service.tsid;
    spec.serviceId = service.sid;
    PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
    PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
    PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    return entry;
}

void TestRefreshEpgDateThread::storeEvent(ChannelsItem *item, const QByteArray &title, qint64 start, int duration) {
    // The shared empty text must never be freed; any other text belongs to the entry. This keeps
    // repeated calls correct, as passAtTheSetClock() may make them. No lock is taken, so the
    // refresher must not be running.
    if (item->eventName != SharedEmptyText()) KS_Free(item->eventName);
    item->eventName = zeb::uitest::mallocCopy(title);
    item->eventStart = start;
    item->duration = duration;
    item->eventEnd = start + duration;
}

QByteArray TestRefreshEpgDateThread::title(int index) {
    // A pass on the other thread may replace the text at any moment, so it is copied while the
    // lock is held.
    std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
    return QByteArray(PlayListDataBase::GetCurrentPlayList()->GetItemInfo(index)->pChannelsItem->eventName);
}

// Every event lasts 600 seconds. A start 600 seconds ago puts the end exactly at now, which still
// counts as running with progress 100; 300 seconds ago gives 300 / 600 = 50.
void TestRefreshEpgDateThread::storedEventEdges_data() {
    QTest::addColumn<int>("startFromNow");
    QTest::addColumn<int>("progress");
    QTest::newRow("end equals now") << -600 << 100;
    QTest::newRow("start equals now") << 0 << 0;
    QTest::newRow("half way") << -300 << 50;
}

void TestRefreshEpgDateThread::storedEventEdges() {
    QFETCH(int, startFromNow);
    QFETCH(int, progress);
    ChannelsItem *item = addEntry(kFirst)->pChannelsItem;
    RefreshEpgDateThread thread;
    passAtTheSetClock(thread, [&](qint64 now) { storeEvent(item, "Stored", now + startFromNow, 600); });
    // Still running: no query (the database has nothing for it), only the progress.
    QCOMPARE(QByteArray(item->eventName), QByteArray("Stored"));
    QCOMPARE(item->progress, qint64(progress));
}

void TestRefreshEpgDateThread::databaseEventThatStartsNowIsNotRunning() {
    ChannelsItem *item = addEntry(kFirst)->pChannelsItem;
    RefreshEpgDateThread thread;
    // passAtTheSetClock() sets the clock to the same moment again, so the event starts exactly at
    // "now" in each attempt. Unlike a stored event, one from the database has to have started
    // before now to be taken.
    addEvent(kFirst, setClock(), 600, "Starts now");
    // Emptied before each pass: an entry shown as running would not be queried again.
    passAtTheSetClock(thread, [&](qint64) { storeEvent(item, "", 0, 0); });
    // With nothing running, the placeholder replaces the title, and every time field and text is
    // reset along with it.
    QCOMPARE(QByteArray(item->eventName), QByteArray("\x15" "no information"));
    QCOMPARE(item->startTimeChr, SharedEmptyText());
    QCOMPARE(item->endTimeChr, SharedEmptyText());
    QCOMPARE(item->progress, qint64(0));
    QCOMPARE(item->eventStart, qint64(0));
    QCOMPARE(item->eventEnd, qint64(0));
    QCOMPARE(item->duration, 0);
}

void TestRefreshEpgDateThread::runningDatabaseEvent() {
    ChannelsItem *item = addEntry(kHigh)->pChannelsItem;
    RefreshEpgDateThread thread;
    const qint64 now = setClock();
    // Began an hour ago and ran 30 minutes, so it was over at 11:30 and must be skipped.
    addEvent(kHigh, now - 3600, 1800, "Ended");
    // One event with titles in two languages. The German one, added first, is expected although
    // init() selected English.
    addEvent(kHigh, now - 900, 3600, "\x15Läuft");
    addEvent(kHigh, now - 900, 3600, "Running", "eng");
    thread.UpdateEpgInfo({});
    QCOMPARE(QByteArray(item->eventName), QByteArray("\x15Läuft"));
    // 900 seconds before 12:00 is 11:45, and 3600 seconds later is 12:45. The progress is 900 /
    // 3600 = 25 percent; one tick of the clock during the pass makes it 901 / 3600, which is still
    // 25 in whole numbers, so no repeated attempts are needed.
    QCOMPARE(QByteArray(item->startTimeChr), QByteArray("11:45"));
    QCOMPARE(QByteArray(item->endTimeChr), QByteArray("12:45"));
    QCOMPARE(item->eventStart, now - 900);
    QCOMPARE(item->eventEnd, now + 2700);
    QCOMPARE(item->duration, 3600);
    QCOMPARE(item->progress, qint64(25));
}

void TestRefreshEpgDateThread::noInformationInEveryLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << 0 << QStringLiteral("keine Informationen");
    QTest::newRow("English") << 1 << QStringLiteral("no information");
    QTest::newRow("Czech") << 2 << QStringLiteral("žádné informace");
    QTest::newRow("Slovak") << 3 << QStringLiteral("žiadne informácie");
}

void TestRefreshEpgDateThread::noInformationInEveryLanguage() {
    QFETCH(int, language);
    QFETCH(QString, text);
    ChannelsItem *item = addEntry(kFirst)->pChannelsItem;
    RefreshEpgDateThread thread;
    setClock();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // The language is switched after the thread object was made, so its texts have to be renewed
    // before the pass.
    thread.RetranslateTexts();
    thread.UpdateEpgInfo({});
    // The text is UTF-8 behind the byte 0x15, which marks UTF-8 in DVB strings.
    QCOMPARE(QByteArray(item->eventName), QByteArray(1, '\x15') + text.toUtf8());
}

void TestRefreshEpgDateThread::whichEntriesAreQueried_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("(0, 0, 0)") << false;
    QTest::newRow("first service named") << true;
}

// One entry for each state: running until now + 540, over since now - 100, and without an event.
// The last two are queried in any pass; the running one keeps its stored title unless its service
// is named.
void TestRefreshEpgDateThread::whichEntriesAreQueried() {
    QFETCH(bool, named);
    ChannelsItem *running = addEntry(kHigh)->pChannelsItem;
    ChannelsItem *ended = addEntry(kFirst)->pChannelsItem;
    ChannelsItem *empty = addEntry(kThird)->pChannelsItem;
    RefreshEpgDateThread thread;
    const qint64 now = setClock();
    storeEvent(running, "Old", now - 60, 600);
    storeEvent(ended, "Over", now - 700, 600);
    // The database changed meanwhile for all three.
    for (const Service &service : {kHigh, kFirst, kThird}) addEvent(service, now - 30, 600, "New");
    QSet<quint64> services;
    // The named service is the one with the high ids, so the key must also be right when the top
    // bits are set.
    if (named) services.insert(RefreshEpgDateThread::ServiceKey(kHigh.onid, kHigh.tsid, kHigh.sid));
    thread.UpdateEpgInfo(services);
    QCOMPARE(QByteArray(running->eventName), named ? QByteArray("New") : QByteArray("Old"));
    QCOMPARE(QByteArray(ended->eventName), QByteArray("New"));
    QCOMPARE(QByteArray(empty->eventName), QByteArray("New"));
}

// Both stored events run for nearly another hour, so only a pass that knows both names can replace
// both titles. A later request must add to the earlier ones, not overwrite them.
void TestRefreshEpgDateThread::requestsWhileAsleepGiveOnePass() {
    ChannelsItem *first = addEntry(kFirst)->pChannelsItem;
    ChannelsItem *third = addEntry(kThird)->pChannelsItem;
    const qint64 now = setClock();
    storeEvent(first, "Old", now - 60, 3600);
    storeEvent(third, "Old", now - 60, 3600);
    addEvent(kFirst, now - 30, 600, "New 1");
    addEvent(kThird, now - 30, 600, "New 3");
    RefreshEpgDateThread thread;
    PassCounter passes(thread);
    thread.start();
    QTest::qWait(200);  // asleep now
    thread.RequestUpdateEpgInfo(kFirst.onid, kFirst.tsid, kFirst.sid);
    thread.RequestUpdateEpgInfo(kThird.onid, kThird.tsid, kThird.sid);
    thread.RequestUpdateEpgInfo(0, 0, 0);  // the timer's request erases neither
    QVERIFY(passes.wait(3000));
    // Leaves time for a second pass to show up, had the requests not been merged into one.
    QTest::qWait(1500);
    QCOMPARE(passes.count(), 1);
    QCOMPARE(title(0), QByteArray("New 1"));
    QCOMPARE(title(1), QByteArray("New 3"));
    // The thread must have finished before its object goes out of scope, as destroying a running
    // QThread aborts the program.
    thread.SetStop(true);
    QVERIFY(thread.wait(2000));
}

void TestRefreshEpgDateThread::aServiceNamedDuringAPassGetsTheNext() {
    ChannelsItem *first = addEntry(kFirst)->pChannelsItem;
    const qint64 now = setClock();
    storeEvent(first, "Old", now - 60, 3600);
    addEvent(kFirst, now - 30, 600, "New");
    RefreshEpgDateThread thread;
    PassCounter passes(thread);
    thread.start();
    g_PlayListMutex.lock();  // the coming pass waits at its first entry
    thread.RequestUpdateEpgInfo(0, 0, 0);
    // Gives the thread time to wake and begin the pass, which then blocks on the mutex. The next
    // request therefore arrives after the pass has taken its set of names.
    QTest::qWait(1300);
    thread.RequestUpdateEpgInfo(kFirst.onid, kFirst.tsid, kFirst.sid);
    g_PlayListMutex.unlock();
    QVERIFY(passes.wait(3000));
    // The first pass knew no named service, and the stored event is still running, so the title
    // has to be unchanged.
    QCOMPARE(title(0), QByteArray("Old"));
    // The second pass may have been counted already while the first was awaited; waiting for
    // another one would then time out.
    QVERIFY(passes.count() == 2 || passes.wait(3000));
    QCOMPARE(title(0), QByteArray("New"));
    thread.SetStop(true);
    QVERIFY(thread.wait(2000));
}

void TestRefreshEpgDateThread::stopEndsWithoutAnotherPass() {
    addEntry(kFirst);
    setClock();
    RefreshEpgDateThread thread;
    PassCounter passes(thread);
    thread.start();
    thread.RequestUpdateEpgInfo(0, 0, 0);
    QVERIFY(passes.wait(3000));
    // Lets the thread go back to sleep, so that the next request is still pending when the stop
    // arrives.
    QTest::qWait(300);
    thread.RequestUpdateEpgInfo(0, 0, 0);
    QElapsedTimer timer;
    timer.start();
    thread.SetStop(true);
    // The stop has to cut the waiting short and give up the pending request instead of serving it
    // first.
    QVERIFY(thread.wait(1100));
    QVERIFY(timer.elapsed() <= 1100);
    // Delivers any signal still in the queue; without this an extra pass would go unnoticed.
    QTest::qWait(100);
    QCOMPARE(passes.count(), 1);
}

// Run under ThreadSanitizer and AddressSanitizer: passes replace texts while the main thread moves
// rows, rebuilds the lists, updates the rows and switches the language.
void TestRefreshEpgDateThread::passesWhileTheWindowWorks() {
    const qint64 now = setClock();
    // The divisors mix all the states: service 1 has nothing, 2 only a database event, 3 only a
    // stored one and 6 both.
    for (u16 sid = 1; sid <= 30; ++sid) {
        const Service service{kFirst.onid, kFirst.tsid, sid};
        ChannelsItem *item = addEntry(service)->pChannelsItem;
        if (sid % 3 == 0) storeEvent(item, "Stored", now - 10, 20);
        if (sid % 2 == 0) addEvent(service, now - 5, 3600, "Running " + QByteArray::number(sid));
    }
    PlayList panel;
    panel.SetPlayListType(0);
    {
        // The lock ends with this block. Held any longer, it would make the passes wait at their
        // first entry.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        panel.Refresh();
    }
    RefreshEpgDateThread thread;
    PassCounter passes(thread);
    thread.start();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; timer.elapsed() < 4000; ++round) {
        // Walks through the services 1 to 30 and names one in each round, so running entries are
        // queried and their texts replaced too.
        thread.RequestUpdateEpgInfo(kFirst.onid, kFirst.tsid, round % 30 + 1);
        // Both indexes stay within 0 to 29 for the 30 rows; round 4, for example, moves row 4 to
        // 28.
        panel.ItemMove(round % 30, (round * 7) % 30);
        if (round % 5 == 0) {
            // As the window rebuilds the shown list from the all-services list.
            std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
            PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
            // Emptying, refilling and rebuilding the rows happen under one lock, so a pass never
            // meets a half-filled list.
            shown->ClearNode();
            shown->AddNodes(*PlayListDataBase::GetAllServicePlayList()->GetNodeList());
            panel.Refresh();
        }
        panel.UpdateItems();
        if (round % 7 == 0) {
            // Goes through the language indexes 0 to 3 while a pass may be using the texts.
            ZebPlayerManager::GetInstance()->SetOSDLanguage(round % 4);
            thread.RetranslateTexts();
        }
        // Also delivers the queued pass signals; without it the count would still be 0 at the end.
        QTest::qWait(5);
    }
    thread.SetStop(true);
    QVERIFY(thread.wait(3000));
    // Shows that passes really ran alongside the window's work, as the run would otherwise prove
    // nothing.
    QVERIFY(passes.count() >= 2);
    QCOMPARE(panel.ListView()->count(), 30);
}

ZEB_QTEST_MAIN(TestRefreshEpgDateThread)
#include "tst_refreshepgdatethread.moc"
