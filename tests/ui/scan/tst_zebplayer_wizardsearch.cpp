// The wizard's channel search in the whole window against what comes while it runs: reports the
// scan task sent before it took the user's Cancel (or, on the manual page, Exit or another
// frequency), the stick's reports, the get-started page's timer, a double click on the status
// layer's search button, a rebuild of the lists, the pointer while watching after a search from the
// status layer, a Cancel right after that search began, and an operator's rescan. The middleware's
// command entries are wrapped at link time: they count what the window sends and post nothing, and
// the scan's reports go through the event bus as the scan task sends them. Each case builds the
// window in a child process of its own.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "channel.h"
#include "initialview.h"
#include "layer.h"
#include "manualsearchview.h"
#include "mw_event.h"
#include "playlist.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "search.h"
#include "searchchannelview.h"
#include "tst_zebplayer_support.h"
#include "ui_manualsearchview.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zapper.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

// ---- The wrapped command entries ----

namespace {

std::mutex g_sentMutex;
std::vector<u32> g_scanCommands;
std::vector<u32> g_zapperCommands;

int scanCommandsSent(u32 cmd) {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    int n = 0;
    for (u32 sent : g_scanCommands) n += sent == cmd;
    return n;
}

// Channel switches sent to the zapper, with or without decoding.
int switchesSent() {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    int n = 0;
    for (u32 sent : g_zapperCommands) n += sent == ZAPPER_CMD_SWITCH_AND_DECODE || sent == ZAPPER_CMD_SWITCH;
    return n;
}

}  // namespace

extern "C" {
int __wrap_SEARCH_SendCmd(u32 cmd, const void *, u32) {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_scanCommands.push_back(cmd);
    return 1;
}

int __wrap_ZAPPER_SendMsg(u32 cmd, const void *, u32) {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_zapperCommands.push_back(cmd);
    return 1;
}
}

namespace {

using zeb::uitest::waitFor;

constexpr int kChildTimeoutMs = 120000;
constexpr int kReportWaitMs = 10000;
constexpr int kEndReport = -1;
// The window's delay before it hides the status layer after a search from it.
constexpr int kLayerHideMs = 200;

// The scan reports the window has taken from the bridge.
class ReportCount : public QObject {
public:
    explicit ReportCount(ZebPlayer *w) {
        connect(w->Controller(), &ZebController::SearchProgressChangedSig, this, [this] { ++taken; });
    }
    int taken = 0;
};

// Everything the event loop holds now has run: the window's reports and the page switches they
// asked for.
void settle() {
    bool done = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { done = true; });
    waitFor([&] { return done; }, kReportWaitMs);
}

// A report as the scan task sends it: `percent` with `names` TV services named "TV <percent>-<i>",
// or the end report alone. True once the window has taken it and the event loop has settled.
bool report(ReportCount &count, int percent, int names) {
    const int before = count.taken;
    int sent = 0;
    if (percent == kEndReport) {
        sent = EVENT_SendEvent(EVENT_SEARCH_END, nullptr, 0);
    } else {
        auto info = std::make_unique<SearchProgressInfo_t>();
        std::memset(info.get(), 0, sizeof *info);
        info->m_bPercent = static_cast<u8>(percent);
        info->m_wTvCount = static_cast<u16>(names);
        for (int i = 0; i < names; ++i) std::snprintf(info->m_pbTvNames[i], SEARCH_NAME_SIZE, "TV %d-%d", percent, i);
        sent = EVENT_SendEvent(EVENT_SEARCH_PROGRESS, info.get(), sizeof *info);
    }
    if (sent != 1 || !waitFor([&] { return count.taken > before; }, kReportWaitMs)) return false;
    settle();
    return true;
}

QString shownPage(InitialView *wizard) { return wizard->InitialStackedWidget->currentWidget()->objectName(); }

// The operator's rescan message as the scan reads it from a multiplex. True once the window has
// taken it and the event loop has settled.
bool operatorRescan(ZebPlayer *w) {
    bool taken = false;
    QObject context;
    QObject::connect(w->Controller(), &ZebController::ChannelForceSacnSig, &context, [&] { taken = true; });
    if (EVENT_SendEvent(EVENT_CHANNEL_FORCE_SCAN, nullptr, 0) != 1 || !waitFor([&] { return taken; }, kReportWaitMs)) {
        return false;
    }
    settle();
    return true;
}

// A user's double click on the button: two clicks at its centre, each going to whatever the window
// shows there by then.
void doubleClick(ZebPlayer *w, QWidget *button) {
    const QPoint at = button->mapTo(w, button->rect().center());
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
}

}  // namespace

class TestZebPlayerWizardSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childLateReportsAfterCancel();
    void childLateReportsAfterLeavingTheManualScan();
    void childStickReportsDuringTheSearch();
    void childGetStartedTimerDuringTheSearch();
    void childDoubleClickOnTheLayersSearch();
    void childListRebuildDuringTheSearch();
    void childWatchingAfterTheLayersSearch();
    void childCancelRightAfterTheLayersSearch();
    void childForcedRescanDuringTheSearch();
    void childForcedRescanKeepsAMovedRow();
    void childForcedRescanOverTheManualScan();

private:
    // The window shown, the first-run wizard left as its timer leaves it.
    static std::unique_ptr<ZebPlayer> shownWindow();
    // The wizard shown on its welcome page, as the first report leaves it without a stored list.
    static void showWelcomePage(ZebPlayer *w);
    // No signal on the get-started page: the layer's no-signal page over it.
    static void showNoSignalLayer(ZebPlayer *w);
    [[noreturn]] static void endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }
};

void TestZebPlayerWizardSearch::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerWizardSearch::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childLateReportsAfterCancel", "childLateReportsAfterLeavingTheManualScan",
                             "childStickReportsDuringTheSearch", "childGetStartedTimerDuringTheSearch",
                             "childDoubleClickOnTheLayersSearch", "childListRebuildDuringTheSearch",
                             "childWatchingAfterTheLayersSearch", "childCancelRightAfterTheLayersSearch",
                             "childForcedRescanDuringTheSearch", "childForcedRescanKeepsAMovedRow",
                             "childForcedRescanOverTheManualScan"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerWizardSearch::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runChild(function, kChildTimeoutMs), 0);
}

std::unique_ptr<ZebPlayer> TestZebPlayerWizardSearch::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->resize(1280, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    settle();
    return window;
}

void TestZebPlayerWizardSearch::showWelcomePage(ZebPlayer *w) {
    w->m_pInitialView->ShowPage(InitialView::kWelcomePage);
    w->ShowInitialView();
    settle();
}

void TestZebPlayerWizardSearch::showNoSignalLayer(ZebPlayer *w) {
    w->m_pInitialView->ShowPage(InitialView::kGetStartPage);
    w->ShowInitialView();
    w->m_pLayer->ShowPage(Layer::NoTVSignal);
    w->ShowlayerView();
    settle();
}

// ---- Reports after the user's Cancel ----

void TestZebPlayerWizardSearch::childLateReportsAfterCancel() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    ReportCount count(w);
    struct Row {
        const char *name;
        int percent;
        int names;
    };
    const Row rows[] = {{"progress with channels", 50, 3},
                        {"100 % with channels", 100, 3},
                        {"100 % without", 100, 0},
                        {"end report", kEndReport, 0}};
    for (const Row &row : rows) {
        // Searched from the welcome page, two channels found, then cancelled: back on the welcome page.
        showWelcomePage(w);
        QTest::mouseClick(wizard->ChannelsearchButton, Qt::LeftButton);
        settle();
        QVERIFY2(report(count, 40, 2), row.name);
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
        QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
        settle();
        QCOMPARE(shownPage(wizard), QStringLiteral("welcomePage"));
        const QString found = wizard->SearchSucceedTitle->text();
        // Sent before the scan task took the cancel.
        QVERIFY2(report(count, row.percent, row.names), row.name);
        QVERIFY2(w->OverlayShown(wizard), row.name);
        QVERIFY2(wizard->GetCurrentPage() == InitialView::kWelcomePage, row.name);
        QVERIFY2(shownPage(wizard) == QLatin1String("welcomePage"), row.name);
        // The result list keeps what the cancelled search had found, and no more.
        QVERIFY2(wizard->SearchSucceedListWidget->count() == 2, row.name);
        QVERIFY2(wizard->SearchSucceedTitle->text() == found, row.name);
    }

    // Searched from the settings menu and cancelled: the wizard is gone and the list in use back.
    // A late last report is no manual scan's end either.
    const int manualState = w->m_pManualSearchView->SearchState();
    w->MenuAoutSearchClickedPro();
    settle();
    QVERIFY(report(count, 60, 1));
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    settle();
    QVERIFY(!w->OverlayShown(wizard));
    QVERIFY(report(count, 100, 3));
    QVERIFY(!w->OverlayShown(wizard));
    QVERIFY(!w->HideManualSearch.isActive());
    QCOMPARE(w->m_pManualSearchView->SearchState(), manualState);

    // The manual page's search cancelled: its last report shows no result and closes no page.
    ManualSearchView *manual = w->m_pManualSearchView;
    w->ShowMannualSearchView();
    manual->SetSearchState(ManualSearchView::Ready);
    manual->SearchBtClicked();
    QVERIFY(report(count, 30, 0));
    manual->CancelBtClicked();
    QVERIFY(report(count, 100, 2));
    QCOMPARE(manual->SearchState(), int(ManualSearchView::Cancelled));
    QVERIFY(!w->HideManualSearch.isActive());
    w->HideMannualSearchView();

    // A new search takes its reports again.
    showWelcomePage(w);
    QTest::mouseClick(wizard->ChannelsearchButton, Qt::LeftButton);
    settle();
    QVERIFY(report(count, 100, 4));
    QCOMPARE(shownPage(wizard), QStringLiteral("SearchSucceedPage"));
    QCOMPARE(wizard->SearchSucceedListWidget->count(), 4);
    endChild();
}

// The manual page's search ended by the user otherwise than with Cancel: "Exit", the frequency
// field emptied, another channel picked. The scan's last report, sent before the scan task took
// that, shows no result on the page and arms no close of it.
void TestZebPlayerWizardSearch::childLateReportsAfterLeavingTheManualScan() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    ManualSearchView *manual = w->m_pManualSearchView;
    QComboBox *channels = manual->ui->ChannelComboBox;
    ReportCount count(w);
    struct Row {
        const char *name;
        std::function<void()> leave;
        bool pageStays;
    };
    const Row rows[] = {
        {"Exit", [&] { QTest::mouseClick(manual->ui->ExitButton, Qt::LeftButton); }, false},
        {"frequency emptied", [&] { manual->ui->FrequencyComboBox->lineEdit()->clear(); }, true},
        {"next channel picked", [&] { channels->setCurrentIndex(channels->currentIndex() + 1); }, true},
    };
    for (const Row &row : rows) {
        w->ShowMannualSearchView();
        QLineEdit *frequency = manual->ui->FrequencyComboBox->lineEdit();
        frequency->clear();
        QTest::keyClicks(frequency, QStringLiteral("490"));
        QVERIFY2(manual->SearchState() == ManualSearchView::Ready, row.name);
        QTest::mouseClick(manual->ui->StartSearchBt, Qt::LeftButton);
        QVERIFY2(manual->SearchState() == ManualSearchView::Searching, row.name);
        QVERIFY2(report(count, 30, 0), row.name);
        row.leave();
        settle();
        QVERIFY2(w->OverlayShown(manual) == row.pageStays, row.name);
        const int state = manual->SearchState();
        QVERIFY2(report(count, 100, 2), row.name);
        QVERIFY2(manual->SearchState() == state, row.name);
        QVERIFY2(!w->HideManualSearch.isActive(), row.name);
        QVERIFY2(w->OverlayShown(manual) == row.pageStays, row.name);
        w->HideMannualSearchView();
    }
    endChild();
}

// ---- The stick's reports ----

void TestZebPlayerWizardSearch::childStickReportsDuringTheSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    ReportCount count(w);
    showWelcomePage(w);
    QTest::mouseClick(wizard->ChannelsearchButton, Qt::LeftButton);
    settle();
    QVERIFY(report(count, 20, 0));
    // The stick tells that it is stored (it also does after sending its identity): the search
    // runs on, its page stays.
    w->StickStoredSlot(true);
    settle();
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    QCOMPARE(shownPage(wizard), QStringLiteral("SearchingPage"));
    QVERIFY(report(count, 60, 2));
    QVERIFY(report(count, 100, 1));
    QCOMPARE(shownPage(wizard), QStringLiteral("SearchSucceedPage"));
    QCOMPARE(w->m_nFoundChannels, qint64(3));
    QCOMPARE(wizard->SearchSucceedListWidget->count(), 3);
    endChild();
}

// ---- The get-started page's timer ----

void TestZebPlayerWizardSearch::childGetStartedTimerDuringTheSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    // A list loaded from the status layer: its loaded page starts the get-started timer. The user
    // closes the page and searches from the settings menu.
    w->m_bPlayStarted = true;
    w->m_pLayer->ShowPage(Layer::LoadingList);
    w->ShowlayerView();
    w->LoadPlayListChannelListStatePro();
    QVERIFY(w->WelcomeGetStart.isActive());
    w->LoadSucceedClosePro();
    w->m_pSearchChannelView->AutomaticBtClickedSlot();
    settle();
    QVERIFY(w->OverlayShown(wizard));
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    // Whatever of the timer's time is left: the search and its page stay.
    QSignalSpy timeouts(&w->WelcomeGetStart, &QTimer::timeout);
    if (w->WelcomeGetStart.isActive()) timeouts.wait(w->WelcomeGetStart.remainingTime() + kReportWaitMs);
    settle();
    QVERIFY(w->OverlayShown(wizard));
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    endChild();
}

// ---- The status layer's search button ----

void TestZebPlayerWizardSearch::childDoubleClickOnTheLayersSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    showNoSignalLayer(w);
    QPushButton *search = w->m_pLayer->ChannelsearchButton;
    QVERIFY(search->isVisible());
    int starts = scanCommandsSent(SEARCH_CMD_AUTO_LOCK);
    doubleClick(w, search);
    settle();
    QCOMPARE(scanCommandsSent(SEARCH_CMD_AUTO_LOCK) - starts, 1);
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    QVERIFY(waitFor([&] { return !w->m_pLayer->isVisible(); }, kReportWaitMs));

    // The same on the settings menu's channel search entry "Automatic", the wizard's search
    // cancelled first.
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    settle();
    w->WelcomeGetStartPro();
    w->LoadSucceedClosePro();
    settle();
    w->MainButtonClicked();
    w->ShowSettingView();
    w->ShowChannelSearchView();
    settle();
    QWidget *automatic = w->m_pSearchChannelView->findChild<QPushButton *>(QStringLiteral("AutomaticBt"));
    QVERIFY(automatic->isVisible());
    starts = scanCommandsSent(SEARCH_CMD_AUTO_LOCK);
    doubleClick(w, automatic);
    settle();
    QCOMPARE(scanCommandsSent(SEARCH_CMD_AUTO_LOCK) - starts, 1);
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    endChild();
}

// ---- The lists rebuilt during the search ----

void TestZebPlayerWizardSearch::childListRebuildDuringTheSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Watching the list of all services on a ready stick, then searching from the settings menu.
    w->m_bPlayStarted = true;
    w->m_nStickState = 2;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        w->ZebPlayerCreatePlayList(0);
    }
    w->m_pSearchChannelView->AutomaticBtClickedSlot();
    settle();
    QVERIFY(w->m_pInitialView->SearchRunning());
    // The scan has found a service when a late report of a list load rebuilds the lists from it:
    // the stick stays with the scan.
    service_info_t found = zeb::uitest::namedService(0);
    found.m_bIsVaild = 1;
    found.m_bSerType = 1;
    QCOMPARE(CHANNEL_UpdateServiceInfoToList(&found, SERVICE_LIST_ORIGINAL), 0);
    const int switches = switchesSent();
    QCOMPARE(EVENT_SendEvent(EVENT_CHANNEL_LIST_LOADED, nullptr, 0), 1);
    QVERIFY(waitFor([&] { return w->m_pCurrentList->GetCount() == 1; }, kReportWaitMs));
    settle();
    QCOMPARE(switchesSent(), switches);
    QCOMPARE(w->m_pInitialView->GetCurrentPage(), int(InitialView::kSearchingPage));
    endChild();
}

// A search from the layer's no-signal page that found channels, then "Get started": the layer went
// 200 ms after the search began and the pointer hides again while watching.
void TestZebPlayerWizardSearch::childWatchingAfterTheLayersSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    ReportCount count(w);
    showNoSignalLayer(w);
    QTest::mouseClick(w->m_pLayer->ChannelsearchButton, Qt::LeftButton);
    QVERIFY(waitFor([&] { return w->m_pLayer->isHidden(); }, kReportWaitMs));
    QVERIFY(report(count, 100, 2));
    QCOMPARE(shownPage(wizard), QStringLiteral("SearchSucceedPage"));
    QTest::mouseClick(wizard->SearchStartButton, Qt::LeftButton);
    settle();
    QVERIFY(!w->OverlayShown(wizard));
    w->ZebPlayerHideCursor();
    QVERIFY(w->m_bCursorHidden);
    w->RestoreCursor();
    endChild();
}

// A search from the layer's no-signal page cancelled at once: the layer's page comes back and
// stays, though the hide meant for the search falls due after the cancel.
void TestZebPlayerWizardSearch::childCancelRightAfterTheLayersSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    showNoSignalLayer(w);
    QTest::mouseClick(w->m_pLayer->ChannelsearchButton, Qt::LeftButton);
    // Started after the window's hide: when this one is due, that one has run.
    bool hideDue = false;
    QTimer::singleShot(kLayerHideMs, w, [&] { hideDue = true; });
    settle();
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    QVERIFY(waitFor([&] { return hideDue; }, kReportWaitMs));
    settle();
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kGetStartPage));
    QCOMPARE(w->m_pLayer->GetCurrentPage(), int(Layer::NoTVSignal));
    QVERIFY(w->m_pLayer->isVisible());
    endChild();
}

// ---- An operator's rescan ----

// The operator's rescan message while the user's first search runs (the scan reads it from the
// multiplexes it visits): the search runs on as the user started it, and Cancel goes back to the
// welcome page.
void TestZebPlayerWizardSearch::childForcedRescanDuringTheSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    showWelcomePage(w);
    QTest::mouseClick(wizard->ChannelsearchButton, Qt::LeftButton);
    settle();
    const int starts = scanCommandsSent(SEARCH_CMD_AUTO_LOCK);
    QVERIFY(operatorRescan(w));
    QCOMPARE(scanCommandsSent(SEARCH_CMD_AUTO_LOCK), starts);
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    settle();
    QVERIFY(w->OverlayShown(wizard));
    QCOMPARE(shownPage(wizard), QStringLiteral("welcomePage"));
    endChild();
}

// The operator's rescan while the channel panel shows a row the user has just moved, then Cancel:
// the list in use comes back from its files with the row where the user put it.
void TestZebPlayerWizardSearch::childForcedRescanKeepsAMovedRow() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/list/");
    QVERIFY(QDir().mkpath(folder));
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->SetCurrentChannelList(folder);
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        for (int i = 0; i < 4; ++i) {
            const service_info_t service = zeb::uitest::namedService(i);
            PlayListDataBase::GetAllServicePlayList()->AddNode(w->NewEntry(service));
            PlayListDataBase::GetCustomPlayList()->AddNode(w->NewEntry(service));
        }
        w->ZebPlayerCreatePlayList(1);
    }
    w->m_bPlayStarted = true;
    w->ShowPlayerListView();
    w->m_pPlayList->ItemMove(0, 3);
    QVERIFY(w->m_bPlayListChanged);
    // What the panel's close would write for the moved row.
    const QString json = folder + QStringLiteral("CustomPlayList.json");
    QVERIFY(manager->SaveCustomPlayList());
    const QByteArray moved = zeb::uitest::readFile(json);
    QVERIFY(!moved.isEmpty());
    QVERIFY(QFile::remove(json));

    QVERIFY(operatorRescan(w));
    QVERIFY(wizard->SearchRunning());
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    settle();
    QVERIFY(!w->OverlayShown(wizard));
    QCOMPARE(zeb::uitest::readFile(json), moved);
    endChild();
}

// The operator's rescan while the manual page shows a scan that found channels: the page's close
// 5 s later, or its Exit while it is still there, leaves the wizard's search running and its
// reports taken.
void TestZebPlayerWizardSearch::childForcedRescanOverTheManualScan() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    ManualSearchView *manual = w->m_pManualSearchView;
    ReportCount count(w);
    struct Row {
        const char *name;
        std::function<void()> leave;
    };
    const Row rows[] = {
        {"close after 5 s",
         [&] {
             QSignalSpy closes(&w->HideManualSearch, &QTimer::timeout);
             if (w->HideManualSearch.isActive()) closes.wait(w->HideManualSearch.remainingTime() + kReportWaitMs);
         }},
        {"Exit", [&] { if (manual->ui->ExitButton->isVisible()) QTest::mouseClick(manual->ui->ExitButton, Qt::LeftButton); }},
    };
    for (const Row &row : rows) {
        w->ShowMannualSearchView();
        manual->SetSearchState(ManualSearchView::Ready);
        QTest::mouseClick(manual->ui->StartSearchBt, Qt::LeftButton);
        QVERIFY2(report(count, 100, 2), row.name);
        QVERIFY2(w->HideManualSearch.isActive(), row.name);
        QVERIFY2(operatorRescan(w), row.name);
        QVERIFY2(wizard->SearchRunning(), row.name);
        const int exits = scanCommandsSent(SEARCH_CMD_EXIT);
        row.leave();
        settle();
        QVERIFY2(!w->OverlayShown(manual), row.name);
        QVERIFY2(scanCommandsSent(SEARCH_CMD_EXIT) == exits, row.name);
        QVERIFY2(report(count, 100, 3), row.name);
        QVERIFY2(shownPage(wizard) == QLatin1String("SearchSucceedPage"), row.name);
        QVERIFY2(wizard->SearchSucceedListWidget->count() == 3, row.name);
        QTest::mouseClick(wizard->SearchStartButton, Qt::LeftButton);
        settle();
    }
    endChild();
}

ZEB_QTEST_MAIN(TestZebPlayerWizardSearch)
#include "tst_zebplayer_wizardsearch.moc"
