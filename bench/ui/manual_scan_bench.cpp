// The manual scan of one frequency from the manual page against the middleware alone scanning the
// same frequency, in the whole program on the virtual stick serving the demo set (paced, two cores)
// with the demo set's list in use (left by `ctest -R e2e.channellist_export`), 474 MHz tuned and
// locked before each round; medians of 7 alternating rounds. Run under xvfb-run.
//   manual_scan_ui_ms     a click on "Search" until the result page's paint has ended
//   manual_scan_floor_ms  the scan command sent straight to the scan task until an event-bus
//                         listener sees the 100 % report

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench_report.h"
#include "bundle_install.h"
#include "manualsearchview.h"
#include "mw_event.h"
#include "program_start.h"
#include "programstart.h"
#include "search.h"
#include "tst_menus_support.h"
#include "tst_zebplayer_support.h"
#include "ui_manualsearchview.h"
#include "vstick_control.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

using zeb::bench::waitFor;

constexpr int kRounds = 7;
constexpr int kWaitMs = 60000;
constexpr unsigned kPacedRate = 40000000;

// Monotonic nanoseconds of the listener's 100 % report.
std::atomic<qint64> g_reportedAt{0};
QElapsedTimer g_clock;

void listen(u32, u32 event, void *, const void *data, u32 length) {
    if (event != EVENT_SEARCH_PROGRESS || !data || length < sizeof(SearchProgressInfo_t)) return;
    if (static_cast<const SearchProgressInfo_t *>(data)->m_bPercent == 100) g_reportedAt = g_clock.nsecsElapsed();
}

// A failed step says which it was and ends like the program does: static destructors must not run
// under the middleware's tasks.
[[noreturn]] void fail(const char *step) {
    std::fprintf(stderr, "manual_scan_bench: %s\n", step);
    ProgramExit(1);
}

// Notes a paint of the result page once the page shows it.
class ResultPaint : public QObject {
public:
    explicit ResultPaint(ManualSearchView *page) : page_(page) { qApp->installEventFilter(this); }
    ~ResultPaint() override { qApp->removeEventFilter(this); }
    void arm() { painted_ = false; }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && page_->SearchState() == ManualSearchView::Finished &&
            watched == page_->ui->SearchResultPage)
            painted_ = true;
        return false;
    }

private:
    ManualSearchView *page_;
    bool painted_ = false;
};

// 474 MHz tuned again from the page, and a status report after the tune: locked, ready to scan.
bool tuneAndLock(ManualSearchView *page) {
    page->ApplyCurrentFrequency();
    return waitFor([&] {
        return page->SearchState() == ManualSearchView::Ready && page->ui->StrengtPprogressBar->value() > 0;
    }, kWaitMs);
}

}  // namespace

int main(int argc, char **argv) {
    zeb::bench::pinToTwoCores();
    zeb::bench::useFreshHome(zeb::bench::makeFreshHome("manual-scan-bench-"));
    setenv("ZEB_REACHABILITY_HOST", "127.0.0.1", 1);
    setenv("ZEB_UPDATE_SERVER", "http://127.0.0.1:9/", 1);
    g_clock.start();
    if (vstick_configure(BENCH_DEMO_FOLDER) != 0) fail("the virtual stick takes no demo folder");
    vstick_set_pacing(VSTICK_PACE_FIXED, kPacedRate);
    QApplication application(argc, argv);
    zeb::bench::installBundle(QStringLiteral(ZEB_BUNDLE_DIR));
    // The demo set's list in use, as after the user's first scan: with no list the wizard comes back
    // at the stick's reports and takes the scans' reports.
    if (!zeb::uitest::menus::storeDemoList(QStringLiteral(BENCH_CHANNELLIST "/channellist.txt"))) {
        fail("no stored demo list: run `ctest -R e2e.channellist_export` first");
    }
    std::unique_ptr<ZebPlayer> window;
    char name[] = "manual_scan_bench";
    char *args[] = {name, nullptr};
    if (ProgramStart(1, args, window) != 0) fail("the program did not start");
    ZebPlayer *w = window.get();
    zeb::uitest::closeModuleMenusAsShown();
    if (!waitFor([&] { return w->StickState() == 2; }, kWaitMs)) fail("the stick never got ready");
    if (!waitFor([] { return PlayListDataBase::GetCurrentPlayList()->GetCount() > 0; }, kWaitMs)) {
        fail("the stored list did not load");
    }
    // Left only once the update fetch has ended: its end would bring the wizard back, which then
    // takes the scans' reports.
    zeb::uitest::leaveFirstRun(w);
    EVENT_RegisterNotifyCallback(&listen, nullptr, EVENT_MAX_MODULES - 1, EVENT_SEARCH_PROGRESS);
    auto *page = w->findChild<ManualSearchView *>();
    w->ShowMannualSearchView();
    ResultPaint paint(page);

    std::vector<double> ui, floor;
    for (int round = 0; round < kRounds; ++round) {
        if (!tuneAndLock(page)) fail("474 MHz showed no strength before the page's search");
        QElapsedTimer timer;
        paint.arm();
        timer.start();
        QTest::mouseClick(page->ui->StartSearchBt, Qt::LeftButton);
        if (!waitFor([&] { return paint.painted(); }, kWaitMs)) fail("the result page was not painted");
        ui.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The page would close 5 s after a scan that found something.
        w->ShowMannualSearchView();

        if (!tuneAndLock(page)) fail("474 MHz showed no strength before the scan task's search");
        g_reportedAt = 0;
        const qint64 sent = g_clock.nsecsElapsed();
        SEARCH_SendCmd(SEARCH_CMD_MANUAL_START, nullptr, 0);
        if (!waitFor([] { return g_reportedAt.load() != 0; }, kWaitMs)) fail("no 100 % report reached the listener");
        floor.push_back(double(g_reportedAt.load() - sent) / 1e6);
        waitFor([&] { return page->SearchState() == ManualSearchView::Finished; }, kWaitMs);
        w->ShowMannualSearchView();
    }
    zeb::bench::report("manual_scan_ui_ms", zeb::bench::medianOfRuns(ui), "ms");
    zeb::bench::report("manual_scan_floor_ms", zeb::bench::medianOfRuns(floor), "ms");
    ProgramExit(0);
}
