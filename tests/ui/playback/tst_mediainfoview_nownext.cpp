// The media panel over a programme database written by the test: the running programme's line,
// the following programme's line, and what they say after a change of the on-screen language.

#include <sqlite3.h>

#include <QProgressBar>
#include <QtTest>

#include "ComponentPart.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_db.h"
#include "epg_time.h"
#include "mediainfoview.h"
#include "playlist_entries.h"
#include "settings.h"
#include "ui_mediainfoview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Runs the panel against a real programme database that the test writes itself. The clock is set
// to noon before the database starts, and the programme times are offsets from that moment, so the
// expected clock texts are fixed. Each test empties the tables with startOver(), inserts events,
// writes the running programme into a play-list entry with setProgramme(), and refreshes the panel
// with it. The present title and times come from the entry; the following programme and the long
// text come from the tables, found by the service id that both sides share.
constexpr u16 kSid = 0x102;
constexpr int kEnglish = 1;

// The test's service with no programme yet.
PlaylistItemInfo *serviceEntry() {
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("Zeb Eins");
    spec.serviceId = kSid;
    return zeb::uitest::makeEntry(spec);
}

// The old text is freed unless it is the shared empty one, which no entry owns. The new one is a
// heap copy, so the entry can be rewritten several times and freed as usual in the end.
void replaceText(char *&field, const char *text) {
    if (field != SharedEmptyText()) KS_Free(field);
    field = zeb::uitest::mallocCopy(text);
}

// The running programme as the refresher writes it into the entry.
void setProgramme(PlaylistItemInfo *entry, const char *name, qint64 start, int duration, const char *startText,
                  const char *endText, int progress) {
    ChannelsItem *item = entry->pChannelsItem;
    replaceText(item->eventName, name);
    replaceText(item->startTimeChr, startText);
    replaceText(item->endTimeChr, endText);
    item->eventStart = start;
    // Start and duration are in seconds and must agree with the clock texts the caller passes: 600
    // seconds before noon with a duration of 3600 goes with "11:50" and "12:50".
    item->duration = duration;
    item->eventEnd = start + duration;
    item->progress = progress;
}

}  // namespace

class TestMediaInfoViewNowNext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nextLineFollowsTheLanguage_data();
    void nextLineFollowsTheLanguage();
    void newProgrammeDropsTheOldOnesLines_data();
    void newProgrammeDropsTheOldOnesLines();

private:
    bool exec(const QString &sql) const;
    // A present/following short event of the test's service.
    void addEvent(qint64 start, int duration, const QString &name);
    void addDescription(qint64 start, const QString &text);
    // Empty programme tables and English on the screen.
    void startOver();

    QString database_;
    // Noon as a time stamp in seconds, read once after the clock is set; the events of both tests
    // are placed relative to it.
    qint64 now_ = 0;
};

void TestMediaInfoViewNowNext::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // Static, so the characters handed on as a pointer stay valid for the whole run. The closing
    // slash is needed, as the file name is appended directly below.
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg-nownext/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    database_ = QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME);
    const KS_WallTime_t noon{2026, 12, 13, 0, 12, 0, 0};
    // Set before now_ is read and before EPG_Init(), so that the test's events and the database
    // code work from the same time.
    dt_set_local_time(&noon);
    now_ = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    QCOMPARE(EPG_Init(), 0);
    // The DELETE fails while the file or the table does not exist, so it is repeated for up to ten
    // seconds. Once it succeeds, the tests can write.
    QTRY_VERIFY_WITH_TIMEOUT(exec(QStringLiteral("DELETE FROM eit_pf_short_event_table")), 10000);
}

void TestMediaInfoViewNowNext::cleanupTestCase() {
    ZebPlayerManager::GetInstance()->SetOSDLanguage(kEnglish);
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

bool TestMediaInfoViewNowNext::exec(const QString &sql) const {
    // sqlite3_open() would create a missing file. While initTestCase waits, that would leave an
    // empty database made by the test instead of the one EPG_Init() sets up.
    if (!QFile::exists(database_)) return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(database_.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well; closing a null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    // The database code under test may hold a lock on the same file, so a statement waits up to
    // five seconds instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The name is put into the SQL text as it is, so it must not contain an apostrophe. A failing
// QVERIFY marks the test as failed but returns from this helper only, and the caller goes on.
void TestMediaInfoViewNowNext::addEvent(qint64 start, int duration, const QString &name) {
    QVERIFY(exec(QStringLiteral("INSERT INTO eit_pf_short_event_table (tansport_stream_id, original_network_id, "
                                "service_id, event_id, start_time, duration, ISO_639_language_code, event_name, "
                                "short_event_text_description) VALUES ('1','8468','%1','1','%2','%3','deu','%4','')")
                     .arg(kSid)
                     .arg(start)
                     .arg(duration)
                     .arg(name)));
}

// Callers pass the same start as for the event the text belongs to. The duration is fixed at 3600
// here, whatever the event's own is.
void TestMediaInfoViewNowNext::addDescription(qint64 start, const QString &text) {
    QVERIFY(exec(QStringLiteral("INSERT INTO eit_pf_extented_event_table (column_number, tansport_stream_id, "
                                "original_network_id, service_id, event_id, start_time, duration, "
                                "ISO_639_language_code, item_description_char, item_char, extended_event_text_char) "
                                "VALUES ('0','1','8468','%1','1','%2','3600','deu','','','%3')")
                     .arg(kSid)
                     .arg(start)
                     .arg(text)));
}

void TestMediaInfoViewNowNext::startOver() {
    // The database file outlives a single data row, so the events of the row before would
    // otherwise still be found.
    QVERIFY(exec(QStringLiteral("DELETE FROM eit_pf_short_event_table")));
    QVERIFY(exec(QStringLiteral("DELETE FROM eit_pf_extented_event_table")));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(kEnglish);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void TestMediaInfoViewNowNext::nextLineFollowsTheLanguage_data() { zeb::uitest::addLanguageRows(); }

// The panel stays open over the switch; the window's refreshes find the same programme running.
void TestMediaInfoViewNowNext::nextLineFollowsTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, code);
    startOver();
    addEvent(now_ - 600, 3600, QStringLiteral("News"));
    // News ends 3000 seconds from now, at 12:50, and Weather follows without a gap for 1800
    // seconds, until 13:20.
    addEvent(now_ + 3000, 1800, QStringLiteral("Weather"));

    PlaylistItemInfo *entry = serviceEntry();
    // 600 of 3600 seconds have passed, which is 16 percent after rounding down.
    setProgramme(entry, "News", now_ - 600, 3600, "11:50", "12:50", 16);

    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(entry);
    QCOMPARE(panel.ui->NextTimeLabel->text(), QStringLiteral("Next 12:50 - 13:20"));
    QCOMPARE(panel.ui->NextTitleLabel->GetLabelText(), QStringLiteral("Weather"));

    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The entry is unchanged, so the panel finds the programme it already shows. After the
    // language event and this refresh the line must have the new word and still name Weather.
    panel.RefreshPlaylistItemInfo(entry);
    const QString next = zeb::uitest::translations(code, QStringLiteral("MediaInfoView")).value(QStringLiteral("Next "));
    // A missing translation would be an empty string, and the comparison below would then accept a
    // line without its leading word.
    QVERIFY(!next.isEmpty());
    QCOMPARE(panel.ui->NextTimeLabel->text(), next + QStringLiteral("12:50 - 13:20"));
    QCOMPARE(panel.ui->NextTitleLabel->GetLabelText(), QStringLiteral("Weather"));
    QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("News"));
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("11:50 - 12:50"));

    // A blanked panel has no following programme to name in any language.
    panel.SetPlaylistItemInfo(nullptr);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(kEnglish);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(panel.ui->NextTimeLabel->text(), QString());
    PlayListDataBase::FreeNode(entry);
}

// The panel stays open while the programme changes; the database knows no following programme
// yet, or no long text for the new one: what it said of the old programme is not shown under the
// new title.
void TestMediaInfoViewNowNext::newProgrammeDropsTheOldOnesLines_data() {
    // Each row leaves out one of the two and keeps the other, so it shows both that the old line
    // goes and that the other one is renewed.
    QTest::addColumn<bool>("following");
    QTest::addColumn<bool>("description");
    QTest::newRow("no following programme") << false << true;
    QTest::newRow("no long text") << true << false;
}

void TestMediaInfoViewNowNext::newProgrammeDropsTheOldOnesLines() {
    QFETCH(bool, following);
    QFETCH(bool, description);
    startOver();
    addEvent(now_ - 3000, 3600, QStringLiteral("News"));
    addDescription(now_ - 3000, QStringLiteral("The news of the day."));
    // News began at 11:10 and ends at 12:10, 600 seconds from now, which is when Weather starts.
    addEvent(now_ + 600, 1800, QStringLiteral("Weather"));

    PlaylistItemInfo *entry = serviceEntry();
    // 3000 of 3600 seconds are 83 percent, rounded down.
    setProgramme(entry, "News", now_ - 3000, 3600, "11:10", "12:10", 83);

    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(entry);
    QCOMPARE(panel.ui->NextTitleLabel->GetLabelText(), QStringLiteral("Weather"));
    QCOMPARE(panel.ui->DescriptionLabel->toPlainText(), QStringLiteral("The news of the day."));

    // Weather runs now; the tables hold it as the present programme.
    QVERIFY(exec(QStringLiteral("DELETE FROM eit_pf_short_event_table")));
    QVERIFY(exec(QStringLiteral("DELETE FROM eit_pf_extented_event_table")));
    addEvent(now_ - 60, 1800, QStringLiteral("Weather"));
    // Weather began 60 seconds ago and lasts 1800, so the next programme starts 1740 seconds from
    // now.
    if (following) addEvent(now_ + 1740, 900, QStringLiteral("Sport"));
    if (description) addDescription(now_ - 60, QStringLiteral("Sun and rain."));
    // The same entry is rewritten in place. Its new name and start make the next refresh see
    // another programme, and 60 of 1800 seconds give 3 percent.
    setProgramme(entry, "Weather", now_ - 60, 1800, "12:09", "12:39", 3);
    panel.RefreshPlaylistItemInfo(entry);
    QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("Weather"));
    QCOMPARE(panel.ui->NextTitleLabel->GetLabelText(), following ? QStringLiteral("Sport") : QString());
    // One comparison for both rows: the time line is empty exactly when no following programme was
    // stored.
    QCOMPARE(panel.ui->NextTimeLabel->text().isEmpty(), !following);
    QCOMPARE(panel.ui->DescriptionLabel->toPlainText(), description ? QStringLiteral("Sun and rain.") : QString());
    PlayListDataBase::FreeNode(entry);
}

ZEB_QTEST_MAIN(TestMediaInfoViewNowNext)
#include "tst_mediainfoview_nownext.moc"
