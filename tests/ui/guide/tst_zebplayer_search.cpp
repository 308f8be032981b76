// The SEARCH page and the programme details in the whole window on the X display, each case in a
// child process on a display of its own.
// - On the demo set scanned by the wizard on the virtual stick: a search by Return, Return again and
//   only spaces, a channel tile that tunes its service, a programme tile running now that opens the
//   details with WATCH, and WATCH after the shown list was rebuilt.
// - Over services and schedule rows written by the test: the page's place, the results page against
//   a golden, a channel tile that tunes, a service not in the shown list, programme tiles, NOW tiles
//   and guide cells that open the details, and WATCH after the shown list was rebuilt.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <functional>

#include "ComponentPart.h"
#include "channeldetailedinfoview.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "guide_test_events.h"
#include "playlist.h"
#include "programstart.h"
#include "searchiconlist.h"
#include "searchlogoiconlist.h"
#include "searchview.h"
#include "settings.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "tvguideiconlistitem.h"
#include "tvguideview.h"
#include "ui_zebplayer.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"

namespace {

using zeb::uitest::waitFor;

constexpr int kServices = 5;
constexpr u16 kOnid = 0x2000;
constexpr u16 kTsid = 0x11;
constexpr u16 kFirstSid = 0x100;
// Known to the programme database, not in the channel list.
constexpr u16 kExtraSid = 0x1FF;
// The demo set: its visible services, and how long the stick, the scan and the EIT collection take
// on a loaded machine.
constexpr int kDemoServices = 9;
// Waits for an event: long enough for a loaded machine, only reached when the event never comes.
constexpr int kEventWaitMs = 60000;
constexpr int kStickWaitMs = kEventWaitMs;
constexpr int kScanWaitMs = 120000;
constexpr int kScheduleWaitMs = 120000;
constexpr int kPlayWaitMs = kEventWaitMs;

QString databaseFile() {
    return ZebPlayerManager::GetInstance()->GetDataPath() + QStringLiteral("SqliteDateBase/") +
           QStringLiteral(DB_FILE_NAME);
}

service_info_t Service(u16 sid, const QByteArray &name) {
    service_info_t service{};
    service.m_stService.m_dwNetId = kOnid;
    service.m_stService.m_dwTsId = kTsid;
    service.m_stService.m_dwServiceId = sid;
    service.m_stService.m_dwFrqn = 474000;
    service.m_bIsVaild = 1;
    service.m_bSerType = CHANNEL_SERVICE_TYPE_TV;
    std::memcpy(service.m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
    service.m_bSerNameLen = static_cast<u8>(name.size());
    return service;
}

int ShownRowOf(u16 sid) {
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        if (shown->GetItemInfo(i)->pServiceInfo->m_stService.m_dwServiceId == sid) return i;
    }
    return -1;
}

}  // namespace

class TestZebPlayerSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();
    void childSearchPage();
    void childDetailsAndWatch();
    void childDemoSet();

private:
    std::unique_ptr<ZebPlayer> searchWindow();
    static SearchView *page(ZebPlayer *w) { return w->m_pSearchView; }
    static ChannelDetailedInfoView *details(ZebPlayer *w) { return w->m_pChannelDetailedInfoView; }
    // Types the text and presses Return; true once the page has answered.
    static bool search(ZebPlayer *w, const QString &text);
    static int channelTileOf(SearchView *view, u16 sid);
    using TileTest = std::function<bool(const dvb_service_t &, const ChannelsItem &)>;
    // The first programme tile whose stored key and record pass the test, -1 when none does.
    static int tileWhere(SearchView *view, const TileTest &wanted);
    static int programmeTileOf(SearchView *view, u16 sid);
    // The first programme tile running now of a service in the shown list other than the playing one.
    static int runningTileToWatch(ZebPlayer *w, qint64 now, u16 *sid);
    [[noreturn]] static void endChild();

    qint64 now_ = 0;
};

void TestZebPlayerSearch::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerSearch::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childSearchPage", "childDetailsAndWatch", "childDemoSet"}) QTest::newRow(name) << QString::fromLatin1(name);
}

void TestZebPlayerSearch::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 300000), 0);
}

void TestZebPlayerSearch::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebPlayerSearch::searchWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    window->resize(1338, 753);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    const KS_WallTime_t wall{2026, 12, 13, 0, 20, 7, 30};
    dt_set_local_time(&wall);
    now_ = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    if (EPG_Init() != 0 || !waitFor([] { return QFile::exists(databaseFile()); }, kEventWaitMs)) return nullptr;
    zeb::uitest::ScheduleWriter writer(databaseFile());
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    for (int s = 0; s <= kServices; ++s) {
        const bool extra = s == kServices;
        const u16 sid = extra ? kExtraSid : static_cast<u16>(kFirstSid + s);
        const QByteArray name = extra ? QByteArray("Zeb Extra") : "Zeb " + QByteArray::number(s + 1);
        const service_info_t service = Service(sid, name);
        if (EPG_SaveServiceInfo(&service, 1) != 0) return nullptr;
        if (!extra) custom->AddNode(window->NewEntry(service));
        // Running now, and the same title tomorrow evening.
        if (!writer.add(kOnid, kTsid, sid, now_ - 600 - s * 60, 3600, "Magazin " + QByteArray::number(s + 1)).isEmpty() ||
            !writer.add(kOnid, kTsid, sid, now_ - 600 - s * 60 + 86400, 3600, "Magazin " + QByteArray::number(s + 1)).isEmpty()) {
            return nullptr;
        }
    }
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        window->ZebPlayerCreatePlayList(1);
    }
    window->SetOSDLanguage(1);
    return window;
}

bool TestZebPlayerSearch::search(ZebPlayer *w, const QString &text) {
    auto *edit = page(w)->findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"));
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    return waitFor([&] { return page(w)->SearchStateValue() != SearchView::Searching; }, kEventWaitMs);
}

int TestZebPlayerSearch::channelTileOf(SearchView *view, u16 sid) {
    for (int i = 0; i < view->m_channelTiles.size(); ++i) {
        if (view->m_channelTiles.at(i).m_dwServiceId == sid) return i;
    }
    return -1;
}

int TestZebPlayerSearch::tileWhere(SearchView *view, const TileTest &wanted) {
    auto *tiles = view->findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    for (int i = 0; i < tiles->count(); ++i) {
        dvb_service_t service{};
        ChannelsItem copy{};
        tiles->Tile(i)->GetServiceInfo(&service, &copy);
        const bool found = wanted(service, copy);
        for (char *text : {copy.logPicData, copy.channelsName, copy.eventName, copy.startTimeChr, copy.endTimeChr}) {
            KS_Free(text);
        }
        if (found) {
            return i;
        }
    }
    return -1;
}

int TestZebPlayerSearch::programmeTileOf(SearchView *view, u16 sid) {
    return tileWhere(view, [sid](const dvb_service_t &service, const ChannelsItem &) { return service.m_dwServiceId == sid; });
}

int TestZebPlayerSearch::runningTileToWatch(ZebPlayer *w, qint64 now, u16 *sid) {
    const int playing = w->CurrentIndex();
    return tileWhere(page(w), [&](const dvb_service_t &service, const ChannelsItem &programme) {
        const int row = ShownRowOf(service.m_dwServiceId);
        if (row < 0 || row == playing || programme.eventStart > now || now + 60 >= programme.eventEnd) {
            return false;
        }
        *sid = service.m_dwServiceId;
        return true;
    });
}

void TestZebPlayerSearch::childDemoSet() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    using zeb::uitest::MiddlewareReports;
    QVERIFY(vstick_configure(ZEB_DEMO_FOLDER) == 0);
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_search";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    zeb::uitest::leaveFirstRun(w);
    w->AutoSearchSearchBtClicked();
    QVERIFY(waitFor([] { return PlayListDataBase::GetCurrentPlayList()->GetCount() == kDemoServices; }, kScanWaitMs));
    QVERIFY(waitFor([] { return MiddlewareReports::scanOver(); }, kScanWaitMs));
    // What the first-run flow does when it hands over to watching.
    w->m_bPlayStarted = true;
    w->SetOSDLanguage(1);
    SearchView *view = page(w);
    w->ShowSearchView();
    QVERIFY(view->isVisible());

    // Only spaces start nothing.
    QSignalSpy started(view, &SearchView::SearchOperate);
    QVERIFY(search(w, QStringLiteral("   ")));
    QCOMPARE(started.count(), 0);

    // The demo's titles hold no "Zeb"; most hold an "e". The collection has stored enough once a
    // programme running now on another shown service is found.
    const QString titles = QStringLiteral("e");
    u16 sid = 0;
    QVERIFY2(waitFor(
                 [&] {
                     return search(w, titles) &&
                            runningTileToWatch(w, static_cast<qint64>(EPG_GetCurrentTimeStamp()), &sid) >= 0;
                 },
                 kScheduleWaitMs),
             "no programme running now on a shown service was found");

    // "Zeb" finds the channels; Return again while the worker searches changes nothing.
    started.clear();
    auto *edit = view->findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"));
    edit->setText(QStringLiteral("Zeb"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(waitFor([&] { return view->SearchStateValue() != SearchView::Searching; }, kEventWaitMs));
    QCOMPARE(started.count(), 1);
    QCOMPARE(view->SearchStateValue(), int(SearchView::ResultsShown));
    auto *logos = view->findChild<SearchLogoIconList *>(QStringLiteral("channellistWidget"));
    QVERIFY(logos->count() >= kDemoServices);

    // A channel tile of a shown service that does not play tunes it: the decoder starts it.
    int channel = -1;
    for (int i = 0; i < view->m_channelTiles.size() && channel < 0; ++i) {
        const int row = ShownRowOf(view->m_channelTiles.at(i).m_dwServiceId);
        if (row >= 0 && row != w->CurrentIndex()) {
            channel = i;
        }
    }
    QVERIFY(channel >= 0);
    const u16 tuned = view->m_channelTiles.at(channel).m_dwServiceId;
    size_t starts = MiddlewareReports::decoderStarts().size();
    QTest::mouseClick(logos->viewport(), Qt::LeftButton, Qt::NoModifier,
                      logos->visualItemRect(logos->item(channel)).center());
    QVERIFY(!view->isVisible());
    QCOMPARE(w->CurrentIndex(), ShownRowOf(tuned));
    DecoderEsInfo_t decoded{};
    QVERIFY(MiddlewareReports::waitForStart(tuned, starts, kPlayWaitMs, &decoded));

    // A programme tile running now, brought into view: the details with WATCH. Another service
    // than the one playing is taken, so that WATCH has something to tune.
    w->ShowSearchView();
    QVERIFY(search(w, titles));
    const int tile = runningTileToWatch(w, static_cast<qint64>(EPG_GetCurrentTimeStamp()), &sid);
    QVERIFY(tile >= 0);
    auto *tiles = view->findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    const QRect place = tiles->visualItemRect(tiles->item(tile));
    const QPoint inContents = tiles->viewport()->mapTo(scroll->widget(), place.center());
    scroll->ensureVisible(inContents.x(), inContents.y(), 0, place.height());
    const QString title = tiles->Tile(tile)->TitleLabel()->text();
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    ChannelDetailedInfoView *d = details(w);
    QVERIFY(d->isVisible());
    auto *watch = d->findChild<QPushButton *>(QStringLiteral("WatchPushButton"));
    QVERIFY(!watch->isHidden());
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("NameLabel"))->text(), title);

    // The shown list rebuilt in another order: WATCH tunes the service shown, at its new row.
    const int before = ShownRowOf(sid);
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        PlayListDataBase *source = w->PlayListType() == 1 ? PlayListDataBase::GetCustomPlayList()
                                                          : PlayListDataBase::GetAllServicePlayList();
        source->MoveNode(0, source->GetCount() - 1);
        w->ZebPlayerCreatePlayList(w->PlayListType());
    }
    QVERIFY(ShownRowOf(sid) != before);
    starts = MiddlewareReports::decoderStarts().size();
    watch->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(w->CurrentIndex(), ShownRowOf(sid));
    QVERIFY(MiddlewareReports::waitForStart(sid, starts, kPlayWaitMs, &decoded));
    qInfo("%d programme tiles for \"e\"; WATCH tuned service 0x%x", tiles->count(), unsigned(sid));

    vstick_clear_signal(0);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerSearch::childSearchPage() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = searchWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    SearchView *view = page(w);
    QVERIFY(!view->isVisible());
    w->ShowSearchView();
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), QRect(0, 0, 864, 753));

    QVERIFY(search(w, QStringLiteral("Zeb")));
    QCOMPARE(view->SearchStateValue(), int(SearchView::ResultsShown));

    auto *logos = view->findChild<SearchLogoIconList *>(QStringLiteral("channellistWidget"));
    QCOMPARE(logos->count(), kServices + 1);
    QCOMPARE(logos->height(), 2 * 98);
    QTest::qWait(200);
    const QString differs = zeb::uitest::compareWithGolden(view->grab().toImage(), QStringLiteral("search_results"));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    // A channel tile tunes its service and closes the page.
    const int tile = channelTileOf(view, kFirstSid + 3);
    QVERIFY(tile >= 0);
    QTest::mouseClick(logos->viewport(), Qt::LeftButton, Qt::NoModifier, logos->visualItemRect(logos->item(tile)).center());
    QCOMPARE(w->CurrentIndex(), ShownRowOf(kFirstSid + 3));
    QVERIFY(!view->isVisible());

    // A service not in the shown list changes nothing.
    w->ShowSearchView();
    const int before = w->CurrentIndex();
    view->ChannelsListItemClickedSlot(channelTileOf(view, kExtraSid));
    QCOMPARE(w->CurrentIndex(), before);
    QVERIFY(view->isVisible());
    endChild();
}

void TestZebPlayerSearch::childDetailsAndWatch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = searchWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    SearchView *view = page(w);
    ChannelDetailedInfoView *d = details(w);
    auto *watch = d->findChild<QPushButton *>(QStringLiteral("WatchPushButton"));
    auto *name = d->findChild<QLabel *>(QStringLiteral("NameLabel"));
    w->ShowSearchView();
    QVERIFY(search(w, QStringLiteral("Magazin")));
    auto *tiles = view->findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    QCOMPARE(tiles->count(), kServices + 1);  // tomorrow's slots are the same programmes

    // A programme running now: the details with WATCH, over the whole window.
    const u16 sid = kFirstSid + 3;
    int row = programmeTileOf(view, sid);
    QVERIFY(row >= 0);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, Qt::NoModifier, tiles->visualItemRect(tiles->item(row)).center());
    QVERIFY(d->isVisible());
    QCOMPARE(d->geometry(), QRect(0, 0, 1338, 753));
    QVERIFY(!watch->isHidden());
    QCOMPARE(name->text(), QStringLiteral("Magazin 4"));
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("ChannelLogoLabel"))->text(), QStringLiteral("Zeb 4"));

    // The shown list rebuilt in another order: WATCH still tunes the service shown.
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        PlayListDataBase::GetCustomPlayList()->MoveNode(0, kServices - 1);
        w->ZebPlayerCreatePlayList(1);
    }
    QCOMPARE(ShownRowOf(sid), 2);
    watch->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(w->CurrentIndex(), 2);

    // A service not in the shown list: the details without WATCH; BACK closes them.
    w->ShowSearchView();
    row = programmeTileOf(view, kExtraSid);
    QVERIFY(row >= 0);
    tiles->TvShowsItemClicked(tiles->item(row));
    QVERIFY(d->isVisible());
    QVERIFY(watch->isHidden());
    d->findChild<QPushButton *>(QStringLiteral("BackPushButton"))->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(name->text(), QString());

    // A NOW tile of the guide, then a cell of today's page.
    w->ShowTvGuideView();
    TvGuideView *guide = w->m_pTvGuideView;
    emit guide->NowIconlistItemClickedSig(1);
    QVERIFY(d->isVisible());
    QVERIFY(!watch->isHidden());
    QCOMPARE(d->GetPlayListIndex(), 1);
    QCOMPARE(d->ShownService().m_dwServiceId,
             PlayListDataBase::GetCurrentPlayList()->GetItemInfo(1)->pServiceInfo->m_stService.m_dwServiceId);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EPG_TransTimestampToDateTime(static_cast<u64>(now_), &year, &month, &day, &hour, &minute, &second);
    emit guide->ProgramslistItemClickedSig(0, year, month, day, DayOfWeek(year, month, day), 0);
    QVERIFY(d->isVisible());
    QVERIFY(!watch->isHidden());
    QVERIFY(name->text().startsWith(QStringLiteral("Magazin ")));
    QCOMPARE(d->GetPlayListIndex(), 0);
    endChild();
}

ZEB_QTEST_MAIN(TestZebPlayerSearch)
#include "tst_zebplayer_search.moc"
