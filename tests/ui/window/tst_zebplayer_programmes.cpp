// The channel list rows against the programme database end to end: the demo set generated with its
// SI anchored at the start of the case, scanned and zapped on the virtual stick, its EIT stored by the
// collection. Every row's title, span and progress must equal the first running row that the sqlite3
// program returns for the query the refresher makes, at the program's clock; and follow at the next
// programme boundary. The stick replays three seconds of each multiplex, whose TDT would wind the
// clock back every loop: the case takes the signal away once the guide is stored, then sets the
// clock as a broadcast would, first to the host's time, then to just before the earliest boundary.

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QtTest>

#include "ComponentPart.h"
#include "dt_clock.h"
#include "dvbtext.h"
#include "epg_db.h"
#include "epg_time.h"
#include "playlist.h"
#include "programme_database.h"
#include "programstart.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"

namespace {

using zeb::uitest::waitFor;
using zeb::uitest::programmes::Key;
using zeb::uitest::programmes::runningAt;
using zeb::uitest::programmes::StoredEvent;
using zeb::uitest::programmes::storedEvents;

constexpr int kFollowMs = 6000;
// The refresher's timer asks every 5 s and the thread polls every second: a row's progress is at
// most that old.
constexpr qint64 kProgressAgeS = 7;
constexpr unsigned kDemoKhz[] = {474000, 482000, 546000};

// What a row shows.
struct Shown {
    QString title, span;
    int progress = 0;
};

QString clockText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("HH:mm"));
}

// Empty when the row shows what the database holds at `now`, else what differs.
QString compareRow(const Shown &shown, const QList<StoredEvent> &events, qint64 now) {
    const StoredEvent *event = runningAt(events, now);
    if (!event) {
        const QString none = QCoreApplication::translate("RefreshEpgDateThread", "no information");
        if (shown.title == none && shown.span.isEmpty() && shown.progress == 0) return {};
        return QStringLiteral("shows '%1' '%2' %3, stored: nothing running").arg(shown.title, shown.span).arg(shown.progress);
    }
    const QString span = clockText(event->start) + QStringLiteral(" - ") + clockText(event->start + event->duration);
    const qint64 newest = (now - event->start) * 100 / event->duration;
    const qint64 oldest = (std::max(now - kProgressAgeS, event->start) - event->start) * 100 / event->duration;
    if (shown.title == event->title && shown.span == span && shown.progress >= oldest && shown.progress <= newest) {
        return {};
    }
    return QStringLiteral("shows '%1' '%2' %3, stored '%4' '%5' %6..%7")
        .arg(shown.title, shown.span)
        .arg(shown.progress)
        .arg(event->title, span)
        .arg(oldest)
        .arg(newest);
}

// Sets the program's clock to a UTC time, as a TDT does.
void setClockUtc(qint64 seconds) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const KS_WallTime_t wall{utc.date().year(), utc.date().month(), utc.date().day(), utc.date().dayOfWeek() % 7,
                             utc.time().hour(), utc.time().minute(), utc.time().second()};
    dt_set_local_time(&wall);
}

}  // namespace

class TestZebPlayerProgrammes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsFollowTheGuide();
    void childRowsFollowTheGuide();

private:
    // Every row against the database at the program's clock, until all agree or the time is up.
    static bool rowsAgree(ZebPlayer *w, const QList<Key> &keys, int timeoutMs, QString &difference);
    static Shown shownRow(ZebPlayer *w, int row);
};

void TestZebPlayerProgrammes::initTestCase() {
    if (!zeb::uitest::isChild()) QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerProgrammes::rowsFollowTheGuide() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-version")});
    if (!sqlite.waitForFinished(5000) || sqlite.exitCode() != 0) QSKIP("no sqlite3 program (Debian package sqlite3)");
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
    qputenv("ZEB_PROGRAMMES_DEMO", QFile::encodeName(folder));
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childRowsFollowTheGuide"), QStringLiteral("1920x1080"), 400000),
             0);
}

Shown TestZebPlayerProgrammes::shownRow(ZebPlayer *w, int row) {
    auto *list = static_cast<QListWidget *>(w->m_pPlayList->ListView());
    QWidget *widget = list->itemWidget(list->item(row));
    Shown shown;
    if (!widget) return shown;
    shown.title = widget->findChild<ZebLabel *>(QStringLiteral("TitleLabel"))->GetLabelText();
    shown.span = widget->findChild<QLabel *>(QStringLiteral("Timelabel"))->text();
    shown.progress = widget->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value();
    return shown;
}

bool TestZebPlayerProgrammes::rowsAgree(ZebPlayer *w, const QList<Key> &keys, int timeoutMs, QString &difference) {
    QList<QList<StoredEvent>> stored;
    for (const Key &key : keys) stored << storedEvents(key);
    return waitFor(
        [&] {
            const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
            difference.clear();
            for (int row = 0; row < keys.size(); ++row) {
                const QString differs = compareRow(shownRow(w, row), stored.at(row), now);
                if (!differs.isEmpty()) difference += QStringLiteral("\nrow %1: %2").arg(row).arg(differs);
            }
            return difference.isEmpty();
        },
        timeoutMs);
}

void TestZebPlayerProgrammes::childRowsFollowTheGuide() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QByteArray folder = qgetenv("ZEB_PROGRAMMES_DEMO");
    QVERIFY(vstick_configure(folder.constData()) == 0);
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_programmes";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, 20000));
    zeb::uitest::leaveFirstRun(w);
    w->AutoSearchSearchBtClicked();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(waitFor([&] { return shown->GetCount() == 9; }, 120000));
    w->m_bPlayStarted = true;
    w->ShowPlayerListView();
    QVERIFY(w->m_pPlayList->isVisible());
    // The zap: a click on the first row.
    auto *list = static_cast<QListWidget *>(w->m_pPlayList->ListView());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QCOMPARE(w->CurrentIndex(), 0);

    QList<Key> keys;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        for (int i = 0; i < shown->GetCount(); ++i) {
            const dvb_service_t &service = shown->GetItemInfo(i)->pServiceInfo->m_stService;
            keys.push_back({service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId});
        }
    }
    // The collection has stored the guide when every listed service has its present and following
    // events.
    QVERIFY2(waitFor(
                 [&] {
                     for (const Key &key : keys) {
                         if (storedEvents(key).size() < 2) return false;
                     }
                     return true;
                 },
                 60000),
             "the collection stored no present and following events of every listed service");

    for (unsigned khz : kDemoKhz) vstick_set_signal(khz, 0, 0, 0);
    QTest::qWait(1500);
    const qint64 hostNow = QDateTime::currentSecsSinceEpoch();
    setClockUtc(hostNow);
    QString difference;
    QVERIFY2(rowsAgree(w, keys, kFollowMs, difference), qPrintable(QStringLiteral("at the host's time:") + difference));

    // The next boundary of any row: the clock set 2 s before it, the rows follow within 6 s after it.
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    i16 offsetMinutes = 0;
    dt_get_local_time_offset(&offsetMinutes, nullptr);
    const qint64 offset = qint64(offsetMinutes) * 60;
    qint64 boundary = 0;
    for (const Key &key : keys) {
        const QList<StoredEvent> events = storedEvents(key);
        if (const StoredEvent *event = runningAt(events, now)) {
            const qint64 end = event->start + event->duration;
            if (runningAt(events, end + 1) && (!boundary || end < boundary)) boundary = end;
        }
    }
    QVERIFY2(boundary, "no running event has a stored successor");
    qInfo("next programme boundary at %s (program clock)", qPrintable(clockText(boundary)));
    setClockUtc(boundary - offset - 2);
    QVERIFY(waitFor([&] { return static_cast<qint64>(EPG_GetCurrentTimeStamp()) >= boundary; }, 4000));
    QVERIFY2(rowsAgree(w, keys, kFollowMs, difference), qPrintable(QStringLiteral("after the boundary:") + difference));

    vstick_clear_signal(0);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    ProgramExit(QTest::currentTestFailed() ? 1 : 0);
}

ZEB_QTEST_MAIN(TestZebPlayerProgrammes)
#include "tst_zebplayer_programmes.moc"
