// A real capture through the demultiplexer and the EPG, the clock on the day of its first event as
// the EPG's own capture test sets it, and a shown list of its services: the guide's model and the
// rows of every day page equal the schedule events the programme database holds for each service
// and local day, in order, with their times and decoded titles, and they are as many as libdvbpsi
// decodes for those days. (The EPG's capture test shows that the database holds each of those
// events with its texts.) Skips without the capture.

#include <sqlite3.h>

#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "channel.h"
#include "dt_clock.h"
#include "dvbtext.h"
#include "epg.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "filter.h"
#include "guide_test_events.h"
#include "playlist_entries.h"
#include "psisi.h"
#include "settings.h"
#include "si_collector.h"
#include "ComponentPart.h"
#include "tst_zebplayer_support.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduledaypageview.h"
#include "tvguideview.h"
#include "zeb_test.h"
#include "zeb_uitest.h"

namespace {

constexpr char kCapture[] = "fr-dvbt-eac3-eit-schedule.ts";

// Start and duration are in seconds, the start in local time as the database stores it. The name
// holds the raw DVB bytes, which are decoded only when the expected row text is made.
struct StoredEvent {
    qint64 start = 0;
    qint64 duration = 0;
    QByteArray name;
};

// Rows of a statement on the database file, each its columns.
QList<QList<QByteArray>> rowsOf(const QString &file, const QByteArray &sql) {
    // A file that cannot be opened or a statement that cannot be prepared gives an empty list, the
    // same as a query without rows, so callers have to check for it.
    QList<QList<QByteArray>> rows;
    sqlite3 *db = nullptr;
    // A read-only connection of its own, so reading cannot change what the EPG stores. The
    // finalize and close below accept null pointers, so the failure paths need no extra branch.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The EPG may be writing at the same moment; the reader waits up to 5000 ms for the lock
        // instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QList<QByteArray> row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    // The bytes are copied because SQLite's pointer is valid only until the next
                    // step. Numbers arrive as their decimal text, which the callers convert, and a
                    // NULL column becomes an empty array.
                    row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                      sqlite3_column_bytes(stmt, c));
                }
                rows << row;
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Hands over whole packets of 188 bytes and drops a shorter rest: 400 bytes give packets at 0 and
// 188 and leave 24 unused. The capture has to begin on a packet boundary.
void feed(const QByteArray &capture) {
    for (int pos = 0; pos + 188 <= capture.size(); pos += 188) {
        TSPacketCallbackDataGet(188, reinterpret_cast<const u8 *>(capture.constData()) + pos);
    }
}

}  // namespace

class TestTvGuideCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyStoredEventIsOnItsPage();

private:
    // The full path of the database the EPG writes, put together in initTestCase() and read
    // through rowsOf().
    QString database_;
};

void TestTvGuideCapture::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    zeb::uitest::applyProgramStyleSheet();
    // Static, so the characters passed to DB_SetDatabaseFilePath() stay valid after this function
    // returns. The slash at the end matters, as the file name is appended directly.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
}

void TestTvGuideCapture::cleanupTestCase() {
    qApp->setStyleSheet(QString());
    EpgProgramsListDataBase::DestroyInstance();
    ZebPlayerManager::DestroyInstance();
    // The shown list holds the same entries as the list of all services, which releases them.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    zeb::uitest::releaseAll(PlayListDataBase::GetAllServicePlayList());
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestTvGuideCapture::everyStoredEventIsOnItsPage() {
    const std::string path = zeb::test::streamPath(kCapture);
    if (path.empty()) QSKIP("fr-dvbt-eac3-eit-schedule.ts not present");
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray capture = file.readAll();

    Filter_Initialize();
    CHANNEL_Init();
    QCOMPARE(PSISI_Init(), 0);
    QCOMPARE(EPG_Init(), 0);
    // libdvbpsi's reading, twice: it hands a table over when its first section comes round again.
    zeb::test::SiCollector si;
    const std::vector<uint8_t> bytes(capture.begin(), capture.end());
    si.pushAll(bytes);
    si.pushAll(bytes);
    // The clock on the capture's day: its TDT and TOT, else its first event's time at +01:00.
    PSISI_SetTdtTableFilter();
    PSISI_SetTotTableFilter();
    feed(capture);
    // Gives the time tables half a second to take effect before the offset is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    i16 minutes = 0;
    i32 known = 0;
    dt_get_local_time_offset(&minutes, &known);
    if (!known) {
        // The first time table wins. Without one, utc stays 0 until the loop meets the first event
        // table that has an event, and takes that event's start.
        uint64_t utc = si.times.empty() ? 0 : si.times.front().utc;
        for (const auto &eit : si.eits) {
            if (utc == 0 && !eit.events.empty()) utc = eit.events.front().start;
        }
        // The 40-bit DVB time is split into five bytes, highest first: 0xE678203000 gives E6 78 20
        // 30 00, two bytes of date and then 20:30:00 in BCD.
        const u8 time[5] = {static_cast<u8>(utc >> 32), static_cast<u8>(utc >> 24), static_cast<u8>(utc >> 16),
                            static_cast<u8>(utc >> 8), static_cast<u8>(utc)};
        dt_set_utc_time(time);
        dt_set_local_time_offset(60, 1);
    }
    // Read again because the fallback may just have set it. The minutes are needed at the end, to
    // move libdvbpsi's UTC times to local time.
    dt_get_local_time_offset(&minutes, nullptr);
    // The schedule filters are started only once the clock stands on the capture's day, and the
    // capture is fed a second time for them.
    EPG_StartAllEitTableFilter();
    feed(capture);
    QByteArray last;
    // Storing goes on after feed() returns, so the row count is polled every 200 ms. Five polls in
    // a row must find it unchanged and the EPG idle, a quiet second at least; any change or
    // pending work sets the counter back to 0.
    for (int quiet = 0; quiet < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const QList<QList<QByteArray>> count =
            rowsOf(database_, "SELECT COUNT(*) FROM eit_Schedule_short_event_table");
        const QByteArray now = count.isEmpty() ? QByteArray() : count.first().first();
        quiet = now == last && zeb::epg::waitUntilIdle(0) ? quiet + 1 : 0;
        last = now;
    }

    // The shown list: every service that has schedule events.
    const QList<QList<QByteArray>> services =
        rowsOf(database_, "SELECT DISTINCT original_network_id, tansport_stream_id, service_id "
                          "FROM eit_Schedule_short_event_table ORDER BY service_id");
    QVERIFY(!services.isEmpty());
    // The order of this list matters: entries are added in the order of the query, so index c
    // below means the same service in the list, in a page's columns and in the guide's model.
    for (const QList<QByteArray> &service : services) {
        zeb::uitest::EntrySpec spec;
        spec.name = "Service " + service.at(2);
        spec.netId = static_cast<u16>(service.at(0).toUInt());
        spec.tsId = static_cast<u16>(service.at(1).toUInt());
        spec.serviceId = static_cast<u16>(service.at(2).toUInt());
        PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
        // One entry goes into both lists, so only one of them may release it.
        PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }

    TvGuideView guide;
    guide.resize(1338, 700);
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // The guide is updated after the shown list is filled, because its columns are compared with
    // the services by index.
    guide.TvGuideUpdate();
    guide.ProgramPushButtonClickedSlot();
    QCOMPARE(guide.DayPageCount(), 7);
    int compared = 0;
    QSet<QString> shownEvents;
    for (int p = 0; p < guide.DayPageCount(); ++p) {
        TvGuideScheduleDayPageView *page = guide.DayPageAt(p);
        // Each page is opened through its bar before its columns are read, and the check stops the
        // test if the click did not leave it open.
        page->findChild<QPushButton *>(QStringLiteral("PageBar"))->click();
        QVERIFY(page->IsExpanded());
        // Taken anew for each page, since the clock runs on while the pages open and the NOW rows
        // depend on it.
        const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
        // The page's date at 00:00, on the same scale as the stored start times.
        const qint64 midnight =
            static_cast<qint64>(EPG_TransDateTimeToTimeStamp(page->GetYear(), page->GetMonth(), page->GetDay(), 0, 0, 0));
        for (int c = 0; c < services.size(); ++c) {
            // As the guide files them: one event per start and duration, the name stored last; by start.
            QList<StoredEvent> events;
            // The values go in exactly as the first query returned them. Ordering by rowid yields
            // the rows in the order of their ids, which the rule of the last stored name needs.
            const QByteArray sql = "SELECT start_time, duration, event_name FROM eit_Schedule_short_event_table "
                                   "WHERE original_network_id = '" + services.at(c).at(0) +
                                   "' AND tansport_stream_id = '" + services.at(c).at(1) + "' AND service_id = '" +
                                   services.at(c).at(2) + "' ORDER BY rowid";
            for (const QList<QByteArray> &row : rowsOf(database_, sql)) {
                const StoredEvent event{row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2)};
                // The day includes its midnight and excludes the next, so an event at 00:00
                // belongs to the new day. One that starts at 23:30 and runs past midnight is
                // expected only on the day it starts.
                if (event.start < midnight || event.start >= midnight + 86400) continue;
                auto same = std::find_if(events.begin(), events.end(), [&](const StoredEvent &e) {
                    return e.start == event.start && e.duration == event.duration;
                });
                // Two rows at 20:00 with 5400 s and different names become one event under the
                // later name. The same start with another duration stays an event of its own.
                if (same != events.end()) same->name = event.name;
                else events << event;
            }
            // A stable sort keeps events with the same start but different durations in the order
            // they were found.
            std::stable_sort(events.begin(), events.end(),
                             [](const StoredEvent &a, const StoredEvent &b) { return a.start < b.start; });

            QStringList expected;
            for (const StoredEvent &e : events) {
                int year, month, day, hour, minute, second;
                EPG_TransTimestampToDateTime(static_cast<u64>(e.start), &year, &month, &day, &hour, &minute, &second);
                const QString title = DvbStringToQString(e.name.constData());
                // A running event is shown with NOW in place of its time. At 21:00 an event from
                // 20:15 lasting 5400 s is "NOW title", at 22:00 it is "20:15 title". Both limits
                // are exclusive.
                expected << (e.start < now && now < e.start + e.duration ? QStringLiteral("NOW ") + title
                                                                        : QString::asprintf("%02d:%02d ", hour, minute) + title);
            }
            // A channel without events on a day is expected to show one row of three spaces and
            // not an empty column.
            if (expected.isEmpty()) expected << QStringLiteral("   ");
            const TvGuideScheduleListItem *column = page->Columns()->Column(c);
            QStringList shown;
            // An open page pads its columns with blank rows above and below; only the rows between
            // them are events.
            for (int r = page->TopPadding(); r < column->RowCount() - page->BottomPadding(); ++r) shown << column->RowText(r);
            QCOMPARE(shown, expected);
            // The model's day holds the same events.
            const EpgProgramsItem *channel = guide.GetEpgChannelInfo(c);
            // Stays 0 when the model lacks the day or the day has no event list, which matches a
            // day without stored events.
            int modelEvents = 0;
            for (const EpgDayItem *d : *channel->pDayList) {
                if (d->year == page->GetYear() && d->month == page->GetMonth() && d->day == page->GetDay()) {
                    modelEvents = d->pEventList ? d->pEventList->size() : 0;
                }
            }
            QCOMPARE(modelEvents, events.size());
            compared += events.size();
            for (const StoredEvent &e : events) {
                // The key is network, stream, service, start and duration. It must be built
                // exactly like the one for libdvbpsi's events below, or the lookup finds nothing.
                shownEvents << QStringLiteral("%1/%2/%3/%4/%5")
                                   .arg(QString::fromLatin1(services.at(c).at(0)), QString::fromLatin1(services.at(c).at(1)),
                                        QString::fromLatin1(services.at(c).at(2)))
                                   .arg(e.start)
                                   .arg(e.duration);
            }
        }
    }
    // Each schedule event libdvbpsi hands over for the seven days is among them (it hands over only
    // tables it saw whole).
    const qint64 first = static_cast<qint64>(
        EPG_TransDateTimeToTimeStamp(guide.DayPageAt(0)->GetYear(), guide.DayPageAt(0)->GetMonth(),
                                     guide.DayPageAt(0)->GetDay(), 0, 0, 0));
    QSet<QString> decoded;
    for (const zeb::test::DecodedEit &eit : si.eits) {
        // Table ids from 0x50 up carry the schedule; the lower EIT ids are present and following
        // events.
        if (eit.tableId < 0x50) continue;
        for (const zeb::test::DecodedEvent &e : eit.events) {
            // libdvbpsi gives UTC, so the offset in minutes is added as seconds: 60 minutes move
            // the start by 3600 s. Only then can it be compared with the pages' local days and the
            // stored starts.
            const qint64 start = zeb::test::mjdTimeSeconds(e.start) + minutes * 60;
            if (start < first || start >= first + 7 * 86400) continue;
            decoded << QStringLiteral("%1/%2/%3/%4/%5")
                           .arg(eit.originalNetworkId)
                           .arg(eit.transportStreamId)
                           .arg(eit.serviceId)
                           .arg(start)
                           .arg(zeb::test::bcdDurationSeconds(e.duration));
        }
    }
    // Without this check, seven pages of blank days would pass, as each comparison would find
    // nothing on both sides.
    QVERIFY(compared > 0);
    // Checked in one direction only, so the pages may hold events that libdvbpsi did not hand
    // over. A missing key is printed as the failure text.
    for (const QString &event : decoded) QVERIFY2(shownEvents.contains(event), qPrintable(event));
    qInfo("%d schedule events of %d services on the seven pages, %d of them whole in libdvbpsi's reading", compared,
          int(services.size()), int(decoded.size()));
}

ZEB_QTEST_MAIN(TestTvGuideCapture)
#include "tst_tvguide_capture.moc"
