// The wizard fed from the bridge's scan reports as the main window feeds it: every report of the
// event bus reaches the wizard through ZebController's queued signal and its snapshot of the record.

#include <QtTest>

#include <cstring>
#include <memory>

#include "initialview.h"
#include "mw_event.h"
#include "search.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"

namespace {

// What the main window's scan-progress slot does with each report while the wizard is shown.
class WizardFeed : public QObject {
    Q_OBJECT

public:
    // The wizard is not owned and must outlive the feed; the tests declare it first, so the feed
    // is destroyed before it.
    explicit WizardFeed(InitialView *wizard) : wizard_(wizard) {}
    // Counts each report, those for a hidden wizard included, because send() waits on this number.
    int reports = 0;
    // Running sum of m_wTvCount: reports with 0, 3 and 4 channels leave 7 here.
    int total = 0;

public slots:
    void SearchProgressChangedSlot(SearchProgressInfo_t *) {
        ++reports;
        // The check comes after the count, so that send() still sees a report arrive once the
        // wizard is hidden.
        if (!wizard_->isVisible()) return;
        // The signal's argument is ignored; kind, percentage and names are read from one local
        // copy of the record.
        const SearchProgressInfo_t info = ZebController::GetSearchProgress();
        if (info.m_bKind == 1 && info.m_bPercent <= 100) {
            total += info.m_wTvCount;
            wizard_->SetSearchCount(total);
            wizard_->SetSearchProgress(info.m_bPercent);
            wizard_->AddSearchChannelNodes(&info);
            // At 100 % the sum over the whole scan picks the page, so a last report without
            // channels still gives page 6 if earlier ones had some.
            if (info.m_bPercent == 100) wizard_->ShowPage(total != 0 ? 6 : 7);
        } else if (info.m_bKind == 2) {
            wizard_->SearchEndReport(total);
        }
    }

private:
    InitialView *wizard_;
};

// One report to send; names is both the channel count and the number of names filled in.
struct Step {
    int percent;  // -1: the end report (event 1)
    int names;
};

}  // namespace

// QFETCH and addColumn carry the list in a QVariant, which needs this declaration at global scope,
// after Step is complete.
Q_DECLARE_METATYPE(QList<Step>)

class TestInitialViewBridge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scanEnds_data();
    void scanEnds();
    void reportsAfterHidingLeaveTheWizardAlone();

private:
    static bool send(WizardFeed &feed, const Step &step);
};

void TestInitialViewBridge::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(EVENT_Init() >= 0);
}

// Sends one step and runs the event loop until the feed has seen a report, for up to five seconds.
// False means the bus did not return 1 or nothing arrived in time.
bool TestInitialViewBridge::send(WizardFeed &feed, const Step &step) {
    const int before = feed.reports;
    int result = 0;
    if (step.percent < 0) {
        result = EVENT_SendEvent(EVENT_SEARCH_END, nullptr, 0);
    } else {
        auto info = std::make_unique<SearchProgressInfo_t>();
        // Zeroing leaves the unused names empty. The kind stays 0 here, since the feed takes it
        // from the controller's snapshot.
        std::memset(info.get(), 0, sizeof *info);
        info->m_bPercent = static_cast<u8>(step.percent);
        info->m_wTvCount = static_cast<u16>(step.names);
        // The percentage is part of the name, so steps give different names: "TV 50-0" and "TV
        // 100-0".
        for (int i = 0; i < step.names; ++i) std::snprintf(info->m_pbTvNames[i], SEARCH_NAME_SIZE, "TV %d-%d", step.percent, i);
        result = EVENT_SendEvent(EVENT_SEARCH_PROGRESS, info.get(), sizeof *info);
    }
    if (result != 1) return false;
    QElapsedTimer timer;
    timer.start();
    while (feed.reports == before && timer.elapsed() < 5000) QTest::qWait(5);
    return feed.reports > before;
}

void TestInitialViewBridge::scanEnds_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tiles");
    QTest::newRow("100 % with channels") << QList<Step>{{0, 0}, {50, 3}, {100, 4}} << 6 << 7;
    QTest::newRow("100 % without") << QList<Step>{{0, 0}, {100, 0}} << 7 << 0;
    // The scan stops at 10 %, so the end report has to choose the page, from the total of 2.
    QTest::newRow("end report after channels") << QList<Step>{{10, 2}, {-1, 0}} << 6 << 2;
    QTest::newRow("end report alone") << QList<Step>{{3, 0}, {-1, 0}} << 7 << 0;
}

void TestInitialViewBridge::scanEnds() {
    QFETCH(QList<Step>, steps);
    QFETCH(int, page);
    QFETCH(int, tiles);
    ZebController controller;
    controller.RegisterCallbacks();
    InitialView wizard;
    WizardFeed feed(&wizard);
    connect(&controller, SIGNAL(SearchProgressChangedSig(SearchProgressInfo_t*)), &feed,
            SLOT(SearchProgressChangedSlot(SearchProgressInfo_t*)));
    wizard.resize(960, 540);
    wizard.show();
    wizard.on_ChannelsearchButton_clicked();
    QTest::qWait(50);
    // Each step is delivered before the next is sent, so the snapshot the feed reads belongs to
    // that step.
    for (const Step &step : steps) QVERIFY(send(feed, step));
    QTest::qWait(50);
    QCOMPARE(wizard.GetCurrentPage(), page);
    QCOMPARE(wizard.InitialStackedWidget->currentWidget()->objectName(),
             QString::fromLatin1(page == 6 ? "SearchSucceedPage" : "SearchFailedPage"));
    QCOMPARE(wizard.SearchSucceedListWidget->count(), tiles);
    // The title is checked on the failure rows too, where it has to read 0 channels.
    QCOMPARE(wizard.SearchSucceedTitle->text(), QStringLiteral("%1 channels have been found!").arg(tiles));
}

void TestInitialViewBridge::reportsAfterHidingLeaveTheWizardAlone() {
    ZebController controller;
    controller.RegisterCallbacks();
    InitialView wizard;
    WizardFeed feed(&wizard);
    connect(&controller, SIGNAL(SearchProgressChangedSig(SearchProgressInfo_t*)), &feed,
            SLOT(SearchProgressChangedSlot(SearchProgressInfo_t*)));
    wizard.show();
    wizard.on_ChannelsearchButton_clicked();
    QTest::qWait(50);
    QVERIFY(send(feed, {40, 2}));
    wizard.hide();
    // Had the feed passed this on, the wizard would stand at 100 % on page 6.
    QVERIFY(send(feed, {100, 5}));
    QVERIFY(send(feed, {-1, 0}));
    QTest::qWait(50);
    QCOMPARE(wizard.GetCurrentPage(), 5);
    QCOMPARE(wizard.SearchingListWidget->count(), 2);
    QCOMPARE(wizard.SearchProgress->value(), 40);
}

ZEB_QTEST_MAIN(TestInitialViewBridge)
#include "tst_initialview_bridge.moc"
