// The EPG search worker over a programme database filled through the EIT collection: which channels
// and programmes each text finds, the time texts, the wildcard characters as plain text, the byte
// cuts, the duplicates, a second search, and the stop while the EPG is down.

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "dt_clock.h"
#include "dvbtext.h"
#include "epg.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "playlistdatabase.h"
#include "searchthread.h"
#include "searchview.h"
#include "settings.h"
#include "si/descriptors.h"
#include "si/tables.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

namespace desc = zeb::tsgen::desc;

constexpr u16 kOnid = 0x2174;
constexpr u16 kTsid = 1;
// Set in the clock and subtracted again in feedWeek. The two must agree, or the stored programmes
// would shift against the local times searched for.
constexpr int kOffsetMinutes = 60;

// Hour and minute are local time, and day counts from the midnight taken in initTestCase. The
// length is in minutes and becomes seconds in feedWeek.
struct Programme {
    u16 sid;
    int day;  // 0 today
    int hour;
    int minute;
    int minutes;
    const char *title;
    u8 genre;
};

// The services' SDT rows: a Latin name, a UTF-8 name after its 0x15 byte, names with digits, a name
// in the default table (ISO/IEC 6937, "ü" as the diaeresis byte and the letter) and one in ISO 8859-15
// after its one-byte selector, and one in ISO 8859-2 after 0x10 0x00 0x02, whose bytes hold a zero.
const QList<QPair<u16, QByteArray>> kServices = {
    {0x101, "Zeb Eins"},
    {0x102, "\x15Zeb Radio S\xc3\xbc" "d"},
    {0x103, "Kanal 123"},
    {0x104, "Kanal mit einem sehr langen Namen ABC"},
    {0x105, "Zeb M\xc8" "unchen"},
    {0x106, "\x0bZeb K\xfc" "che"},
    {0x107, QByteArray("\x10\x00\x02Nova \xC8\xEDnema", 14)},
};

// Several rows are placed so that one ends when another starts: 07:00 plus 65 minutes ends at
// 08:05, where "500 Days" begins. Changing a time or length here changes the expected results in
// finds_data.
const Programme kProgrammes[] = {
    {0x101, 0, 8, 5, 55, "500 Days", 0x10},
    {0x101, 0, 20, 0, 15, "Tagesschau", 0x20},
    {0x101, 0, 20, 15, 90, "Film O'Brien", 0x10},
    {0x101, 1, 20, 0, 15, "Tagesschau", 0x20},
    {0x102, 0, 7, 0, 65, "50% Rabatt", 0x30},
    {0x103, 0, 6, 0, 60, "Wetter_Info", 0x20},
    {0x103, 0, 9, 30, 30, "Um 0930 live", 0x30},
    {0x103, 0, 11, 0, 30, "Folge 1:2: Anfang", 0x30},
    {0x103, 0, 12, 0, 30, "Ab:12 Uhr", 0x30},
    {0x104, 0, 15, 0, 45, "K\xc3\xa4se aus S\xc3\xbc" "d", 0x30},  // sent in the default table
    {0x107, 0, 13, 40, 20, "Zpravy dne", 0x20},
};

// Flattens the entries into one sorted list, so the order of the results does not matter.
// Duplicates are kept, which lets a programme found twice fail the comparison, and a programme
// without a name still counts as an empty title.
QStringList Titles(const SearchResultList &list) {
    QStringList titles;
    for (const SearchListItemInfo *entry : list) {
        if (!entry->programmes) continue;
        for (const ChannelsItem *programme : *entry->programmes) {
            const char *name = programme->eventName;
            titles << (name && *name ? DvbStringToQString(name) : QString());
        }
    }
    titles.sort();
    return titles;
}

// Gives one name for each entry that has a channel name, without merging, so a channel listed in
// two entries shows up twice and fails the comparison.
QStringList ChannelNames(const SearchResultList &list) {
    QStringList names;
    for (const SearchListItemInfo *entry : list) {
        if (entry->channel && entry->channel->channelsName) names << DvbStringToQString(entry->channel->channelsName);
    }
    names.sort();
    return names;
}

}  // namespace

class TestSearchThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void utf8Cut_data();
    void utf8Cut();
    void looksLikeTime_data();
    void looksLikeTime();
    void finds_data();
    void finds();
    void foundProgrammesAreStoredRows();
    void genreAndTitleFindAProgrammeOnce();
    void secondSearchHoldsNoneOfTheFirst();
    void emptyTextEmitsAndLeavesTheList();
    void stopEndsATimeSearchWithTheEpgDown();
    void pageClosesDuringATimeSearch();

private:
    void feedWeek();
    void saveServices();
    void execSql(const QString &sql) const;
    QString database_;
    // Start of the local day under the test clock, from which feedWeek places the programmes.
    u64 midnight_ = 0;
};

void TestSearchThread::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // Static, so that the pointer handed to DB_SetDatabaseFilePath stays valid after this function
    // returns.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg-search/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
    // Rows left by an earlier run would add to the search results, so the file goes before the EPG
    // starts.
    QFile::remove(database_);
    // A fixed date makes "today" the same in each run. The clock has to be set before
    // EPG_GetTodayWindow and EPG_Init, since the programme times are laid out from the midnight
    // read here.
    const KS_WallTime_t noon{2026, 12, 13, 0, 12, 0, 0};
    dt_set_local_time(&noon);
    dt_set_local_time_offset(kOffsetMinutes, 1);
    u64 horizon = 0;
    EPG_GetTodayWindow(&midnight_, &horizon);
    QCOMPARE(EPG_Init(), 0);
    // The database file may appear only after EPG_Init has returned, so the test waits up to ten
    // seconds before it stores anything.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database_), 10000);
    saveServices();
    feedWeek();
}

void TestSearchThread::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSearchThread::saveServices() {
    for (const auto &service : kServices) {
        service_info_t info{};
        info.m_stService.m_dwNetId = kOnid;
        info.m_stService.m_dwTsId = kTsid;
        info.m_stService.m_dwServiceId = service.first;
        info.m_bIsVaild = 1;
        info.m_bSerType = CHANNEL_SERVICE_TYPE_TV;
        // The length is passed on its own because a name may hold a zero byte: the one for 0x107
        // has 14 bytes with a zero in second place, where a string function would stop. It must
        // fit in a u8 and the name in the array; the longest here has 37 bytes.
        info.m_bSerNameLen = static_cast<u8>(service.second.size());
        std::memcpy(info.m_pbServiceName, service.second.constData(), static_cast<size_t>(service.second.size()));
        QCOMPARE(EPG_SaveServiceInfo(&info, 1), 0);
    }
}

// Turns the programme table into EIT schedule sections, service by service, and sends them through
// the EPG's own command entry, so the searches read rows that the collection itself has written.
void TestSearchThread::feedWeek() {
    // The local midnight less the offset gives UTC. A programme at 20:15 local time starts 72900
    // seconds after this value, which is 19:15 UTC.
    const auto midnightUtc = static_cast<zeb::tsgen::UtcSeconds>(midnight_) - kOffsetMinutes * 60;
    // Counts on across the services, so no two events share an id.
    u16 eventId = 1;
    for (const auto &service : kServices) {
        std::vector<zeb::tsgen::EitEvent> events;
        for (const Programme &p : kProgrammes) {
            if (p.sid != service.first) continue;
            const zeb::tsgen::UtcSeconds start = midnightUtc + p.day * 86400 + p.hour * 3600 + p.minute * 60;
            events.push_back({eventId++, start, static_cast<u32>(p.minutes * 60), 0, false,
                              {desc::shortEvent("deu", p.title, "Kurz."), desc::content({{p.genre, 0}})}});
        }
        const zeb::tsgen::EitService id{service.first, kTsid, kOnid, 1, true};
        for (const auto &table : zeb::tsgen::buildEitSchedule(id, midnightUtc, events)) {
            for (const auto &section : table) {
                // A result other than 1 means the section was not taken. It is sent again after a
                // short sleep, since a lost section would mean missing programmes in the later
                // tests.
                while (EPG_SendCmd(0, EPG_EIT_SCHEDULE_ACTUAL, section.data(), static_cast<u32>(section.size())) != 1) {
                    QThread::msleep(1);
                }
            }
        }
    }
    // Sending only hands the sections over. Without this wait the first search could read the
    // tables before the rows are in them.
    QVERIFY(zeb::epg::waitUntilIdle(60000));
}

void TestSearchThread::utf8Cut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("bytes");
    QTest::newRow("short stays") << QStringLiteral("Zeb") << 31 << 3;
    QTest::newRow("ascii cut at 31") << QString(40, QLatin1Char('a')) << 31 << 31;
    // Each "ä" takes two bytes, so 15 of them fill 30 bytes and the sixteenth would be split at
    // 31.
    QTest::newRow("umlaut not split at 31") << QString(20, QChar(0xE4)) << 31 << 30;
    // 127 letters of two bytes make 254; one more would need 256.
    QTest::newRow("umlauts cut at 255") << QString(200, QChar(0xFC)) << 255 << 254;
    // The euro sign takes three bytes and 85 of them make exactly 255, so nothing is given up at
    // the limit.
    QTest::newRow("three-byte at 255") << QString(100, QChar(0x20AC)) << 255 << 255;
}

void TestSearchThread::utf8Cut() {
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(int, bytes);
    const QByteArray cut = search::Utf8Cut(text, maxBytes);
    QCOMPARE(cut.size(), bytes);
    // A character cut in half would decode to a replacement character, and the result would no
    // longer be a prefix of the text.
    QVERIFY(text.startsWith(QString::fromUtf8(cut)));
}

void TestSearchThread::looksLikeTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("time");
    QTest::newRow("20:15") << QStringLiteral("20:15") << true;
    QTest::newRow("8:05") << QStringLiteral("8:05") << true;
    QTest::newRow("8:5") << QStringLiteral("8:5") << true;
    // Without a colon the number of digits decides: three and four count as a time, two and six do
    // not.
    QTest::newRow("007") << QStringLiteral("007") << true;
    QTest::newRow("123") << QStringLiteral("123") << true;
    QTest::newRow("0930") << QStringLiteral("0930") << true;
    // The second colon makes this plain text, although it starts like a time.
    QTest::newRow("1:2:") << QStringLiteral("1:2:") << false;
    QTest::newRow("ab:12") << QStringLiteral("ab:12") << false;
    QTest::newRow("12") << QStringLiteral("12") << false;
    QTest::newRow("123456") << QStringLiteral("123456") << false;
}

void TestSearchThread::looksLikeTime() {
    QFETCH(QString, text);
    QFETCH(bool, time);
    QCOMPARE(search::LooksLikeTime(text), time);
}

// Each row gives a text with the titles and channels it must find. finds sorts the channels but
// not the titles, so titles must be written in sorted order: "50% Rabatt" before "500 Days", as
// the percent sign comes before the digit 0.
void TestSearchThread::finds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("channels");
    const QString eins = QStringLiteral("Zeb Eins");
    const QString kanal = QStringLiteral("Kanal 123");
    const QString sued = QString::fromUtf8("Zeb Radio S\xc3\xbc" "d");
    // "Tagesschau" runs from 20:00 for 15 minutes and ends when the film starts, so both match.
    // They share a channel, which is expected once.
    QTest::newRow("20:15 start or end") << QStringLiteral("20:15")
                                        << QStringList{QStringLiteral("Film O'Brien"), QStringLiteral("Tagesschau")}
                                        << QStringList{eins};
    // One programme starts at 08:05 and the other ends then, 65 minutes after 07:00, on two
    // different channels.
    QTest::newRow("8:05") << QStringLiteral("8:05") << QStringList{QStringLiteral("50% Rabatt"), QStringLiteral("500 Days")}
                          << QStringList{eins, sued};
    QTest::newRow("8:5") << QStringLiteral("8:5") << QStringList{QStringLiteral("50% Rabatt"), QStringLiteral("500 Days")}
                         << QStringList{eins, sued};
    // Read as 07:00: "50% Rabatt" starts then, and "Wetter_Info" ends then, 60 minutes after
    // 06:00.
    QTest::newRow("007") << QStringLiteral("007") << QStringList{QStringLiteral("50% Rabatt"), QStringLiteral("Wetter_Info")}
                         << QStringList{kanal, sued};
    // The text counts as a time, so the channel "Kanal 123" must not turn up through its name.
    QTest::newRow("123 no name search") << QStringLiteral("123") << QStringList{} << QStringList{};
    // "Um 0930 live" carries these digits in its title and also starts at 09:30, yet the expected
    // result is empty.
    QTest::newRow("0930 no title search") << QStringLiteral("0930") << QStringList{} << QStringList{};
    QTest::newRow("1:2: as text") << QStringLiteral("1:2:") << QStringList{QStringLiteral("Folge 1:2: Anfang")}
                                  << QStringList{kanal};
    // Not a time, so it is looked for in the titles, where upper and lower case make no
    // difference.
    QTest::newRow("ab:12 as text") << QStringLiteral("ab:12") << QStringList{QStringLiteral("Ab:12 Uhr")}
                                   << QStringList{kanal};
    // A match on the channel name alone brings the channel without its programmes, though four are
    // stored for it.
    QTest::newRow("name in another case") << QStringLiteral("zEB eINS") << QStringList{} << QStringList{eins};
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Radio S\xc3\xbc" "d") << QStringList{} << QStringList{sued};
    // The stored name holds the diaeresis byte before the "u", while the search text has a
    // composed "ü". They meet only if the name is decoded before the comparison.
    QTest::newRow("default-table name") << QString::fromUtf8("M\xc3\xbc" "nchen") << QStringList{}
                                        << QStringList{QString::fromUtf8("Zeb M\xc3\xbc" "nchen")};
    QTest::newRow("one-byte-table name") << QString::fromUtf8("K\xc3\xbc" "che") << QStringList{}
                                         << QStringList{QString::fromUtf8("Zeb K\xc3\xbc" "che")};
    QTest::newRow("default-table title") << QString::fromUtf8("K\xc3\xa4" "se")
                                         << QStringList{QString::fromUtf8("K\xc3\xa4se aus S\xc3\xbc" "d")}
                                         << QStringList{QStringLiteral("Kanal mit einem sehr langen Namen ABC")};
    // The search text is longer than the stored name and could not be contained in it. Cut at 31
    // bytes it becomes "Kanal mit einem sehr langen Nam", which is.
    QTest::newRow("name cut at 31 bytes") << QStringLiteral("Kanal mit einem sehr langen Namen ABC und mehr")
                                          << QStringList{}
                                          << QStringList{QStringLiteral("Kanal mit einem sehr langen Namen ABC")};
    const QString czech = QString::fromUtf16(u"Nova \u010C\u00EDnema");
    // The match comes from the title, but the channel name with its zero byte must still reach the
    // result whole.
    QTest::newRow("channel of a title in ISO 8859-2") << QStringLiteral("Zpravy")
                                                      << QStringList{QStringLiteral("Zpravy dne")} << QStringList{czech};
    QTest::newRow("name in ISO 8859-2") << QStringLiteral("Nova") << QStringList{} << QStringList{czech};
    // An apostrophe would end a string literal in SQL, so this row fails if the text is pasted
    // into a statement unescaped.
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien") << QStringList{QStringLiteral("Film O'Brien")}
                                << QStringList{eins};
    // As a LIKE wildcard, the percent sign would match each title and the underscore any single
    // character. The one expected title in each row shows that they are taken literally.
    QTest::newRow("percent") << QStringLiteral("%") << QStringList{QStringLiteral("50% Rabatt")} << QStringList{sued};
    QTest::newRow("underscore") << QStringLiteral("_") << QStringList{QStringLiteral("Wetter_Info")} << QStringList{kanal};
    // With the percent sign as a wildcard this would also find "500 Days".
    QTest::newRow("50% not 500") << QStringLiteral("50%") << QStringList{QStringLiteral("50% Rabatt")}
                                 << QStringList{sued};
    // The title is stored for today and for tomorrow at the same hour, and one of the two is
    // expected.
    QTest::newRow("slot of another day dropped") << QStringLiteral("Tagesschau") << QStringList{QStringLiteral("Tagesschau")}
                                                 << QStringList{eins};
}

void TestSearchThread::finds() {
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, channels);
    channels.sort();
    SearchThread worker;
    SearchResultList list;
    QSignalSpy finished(&worker, &SearchThread::SearchFinishedSig);
    // Called directly on the test's own thread, so the search is over and the signal recorded when
    // the call returns.
    worker.Search(text, &list);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), text);
    QCOMPARE(Titles(list), titles);
    QCOMPARE(ChannelNames(list), channels);
    // The entries stay in the caller's list after a search, so they are released here once the
    // comparisons are done.
    search::ClearResultList(&list);
}

// Searches for a frequent letter and looks up each programme found by its service and start time.
// A row must exist there with the same title bytes, which ties the results to the database and not
// just to the expected names.
void TestSearchThread::foundProgrammesAreStoredRows() {
    SearchThread worker;
    SearchResultList list;
    worker.Search(QStringLiteral("a"), &list);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "SELECT event_name FROM eit_Schedule_short_event_table WHERE original_network_id = ? "
                                "AND tansport_stream_id = ? AND service_id = ? AND start_time = ?",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    int checked = 0;
    for (const SearchListItemInfo *entry : list) {
        if (!entry->programmes) continue;
        for (const ChannelsItem *programme : *entry->programmes) {
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(stmt);
            sqlite3_bind_int(stmt, 1, entry->service.m_dwNetId);
            sqlite3_bind_int(stmt, 2, entry->service.m_dwTsId);
            sqlite3_bind_int(stmt, 3, entry->service.m_dwServiceId);
            sqlite3_bind_int64(stmt, 4, programme->eventStart);
            QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                     QByteArray(programme->eventName));
            ++checked;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // With no results the loops would check nothing and the test would pass, so a minimum is
    // required.
    QVERIFY(checked >= 5);
    search::ClearResultList(&list);
}

void TestSearchThread::genreAndTitleFindAProgrammeOnce() {
    // "Film" is in the German genre name of 0x10 and in the title.
    SearchThread worker;
    SearchResultList list;
    worker.Search(QStringLiteral("Film"), &list);
    // "500 Days" has no "Film" in its title and comes through the genre alone. "Film O'Brien"
    // matches both ways and must still be listed once.
    QCOMPARE(Titles(list), (QStringList{QStringLiteral("500 Days"), QStringLiteral("Film O'Brien")}));
    search::ClearResultList(&list);
    // Neither title holds this word, so both programmes come through the genre, here in lower
    // case.
    worker.Search(QStringLiteral("drama"), &list);
    QCOMPARE(Titles(list), (QStringList{QStringLiteral("500 Days"), QStringLiteral("Film O'Brien")}));
    search::ClearResultList(&list);
}

void TestSearchThread::secondSearchHoldsNoneOfTheFirst() {
    SearchThread worker;
    SearchResultList list;
    worker.Search(QStringLiteral("Tagesschau"), &list);
    QCOMPARE(Titles(list), QStringList{QStringLiteral("Tagesschau")});
    // The list is passed on uncleared on purpose: the search itself has to drop the entries of the
    // one before.
    worker.Search(QStringLiteral("Wetter"), &list);
    QCOMPARE(Titles(list), QStringList{QStringLiteral("Wetter_Info")});
    QCOMPARE(list.size(), 1);
    search::ClearResultList(&list);
}

void TestSearchThread::emptyTextEmitsAndLeavesTheList() {
    SearchThread worker;
    SearchResultList list;
    // A marker entry that the empty search must leave alone. The same pointer is checked
    // afterwards, so clearing and refilling the list would be noticed.
    auto *kept = new SearchListItemInfo{};
    list.append(kept);
    QSignalSpy finished(&worker, &SearchThread::SearchFinishedSig);
    worker.Search(QString(), &list);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0), kept);
    search::ClearResultList(&list);
}

void TestSearchThread::stopEndsATimeSearchWithTheEpgDown() {
    // The service table answers, the programme tables fail: the per-service query waits between its
    // attempts (three seconds a table, two tables for each of four services).
    execSql(QStringLiteral("ALTER TABLE eit_Schedule_short_event_table RENAME TO away_schedule"));
    execSql(QStringLiteral("ALTER TABLE eit_pf_short_event_table RENAME TO away_pf"));
    // Shared between test and worker, so the flag stays valid for whichever of the two lets go
    // last, and it is atomic because two threads use it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Has no parent, as moveToThread does not move an object that has one. It is deleted through
    // deleteLater when the thread finishes.
    auto *worker = new SearchThread(stop);
    QThread thread;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    SearchResultList list;
    // Queued, so Search runs in the worker's thread while the test goes on. The list is on this
    // function's stack, so the thread must have ended before the function returns.
    QMetaObject::invokeMethod(worker, "Search", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("20:15")),
                              Q_ARG(SearchResultList *, &list));
    // Gives the search time to reach its waiting between attempts, which is the state the stop has
    // to break.
    QThread::msleep(1200);
    QElapsedTimer closing;
    closing.start();
    // The flag comes first: quit ends the thread's event loop, which cannot react until Search has
    // returned.
    stop->store(true);
    thread.quit();
    // Without the stop, four services with two tables at three seconds each take 24 seconds. The
    // limit of 30 lets even that run end, so the failure shows up as a long elapsed time.
    const bool ended = thread.wait(30000);
    const qint64 elapsed = closing.elapsed();
    // The tables get their names back before the checks, because a failed QVERIFY returns at once
    // and would leave the following tests without them.
    execSql(QStringLiteral("ALTER TABLE away_schedule RENAME TO eit_Schedule_short_event_table"));
    execSql(QStringLiteral("ALTER TABLE away_pf RENAME TO eit_pf_short_event_table"));
    QVERIFY(ended);
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
    search::ClearResultList(&list);
}

// The same stop, now through the page: deleting the view while its search waits must end the
// search quickly and not hold up the caller for the remaining attempts.
void TestSearchThread::pageClosesDuringATimeSearch() {
    execSql(QStringLiteral("ALTER TABLE eit_Schedule_short_event_table RENAME TO away_schedule"));
    execSql(QStringLiteral("ALTER TABLE eit_pf_short_event_table RENAME TO away_pf"));
    auto page = std::make_unique<SearchView>();
    auto *edit = page->findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"));
    edit->setText(QStringLiteral("20:15"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Kept for later instead of checked here, since a failure at this point would return with the
    // tables still renamed.
    const bool searching = page->SearchStateValue() == SearchView::Searching;
    QThread::msleep(1200);
    QElapsedTimer closing;
    closing.start();
    // The measured time covers the whole destruction of the page, including any wait for its
    // search to end.
    page.reset();
    const qint64 elapsed = closing.elapsed();
    execSql(QStringLiteral("ALTER TABLE away_schedule RENAME TO eit_Schedule_short_event_table"));
    execSql(QStringLiteral("ALTER TABLE away_pf RENAME TO eit_pf_short_event_table"));
    QVERIFY(searching);
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
}

// Runs one statement over a connection of its own. A failed check returns from this helper only,
// so the calling test goes on, though it is marked as failed.
void TestSearchThread::execSql(const QString &sql) const {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
    // The EPG uses the same file, so a lock is waited out for up to five seconds before the
    // statement fails.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the text. Closing also comes before the check, which
    // would otherwise leave the connection open on failure.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(sql + QLatin1String(": ") + message));
}

ZEB_QTEST_MAIN(TestSearchThread)
#include "tst_searchthread.moc"
