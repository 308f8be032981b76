// The first-run wizard in the whole window on the virtual stick: a scan started from its search
// button as the first-run flow starts it, its end on the result or the failed page (demo set, empty
// stick, stick pulled mid-scan), reports after the wizard was hidden, the tiles, the save and "Get
// started", and the saved list read back in a new process. Every case runs in a child process.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include "channel.h"
#include "chnanellistdatabase.h"
#include "globalapplication.h"
#include "initialview.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "savechannellistview.h"
#include "searchlistitem.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::MiddlewareReports;
using zeb::uitest::waitFor;

// The waits nest inside the child's limit: startProgram may take 20 s for the stick and 5 s for
// the welcome page, and a scan 180 s, so a scan that never ends fails its own check after about
// 205 s, before the parent's 300 s run out.
constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 180000;
constexpr int kChildTimeoutMs = 300000;
constexpr const char *kListName = "Wohnzimmer";

// The path ends in a slash, so callers append relative names directly. Parent and child must
// resolve it to the same place, because the parent reads the files its child left there.
QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Brivo Vidlet Player/");
}

QString emptyStickFolder() { return zeb::uitest::homePath() + QStringLiteral("/empty-stick"); }

// The middleware's list of scanned services, record by record, in hex.
QString scannedRecords() {
    // The records are compared byte for byte between two processes, so both their content and
    // their order in the list count. An empty list gives an empty string.
    QByteArray bytes;
    const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
    for (u32 i = 0; i < count; ++i) {
        // A fresh, value-initialised record for each index, so that nothing from the previous
        // service is carried into this one.
        service_info_t record{};
        // An index the middleware refuses is left out, so the text can hold fewer records than the
        // count.
        if (CHANNEL_GetServiceInfoFromListByIndex(&record, static_cast<u16>(i)) != 0) continue;
        bytes.append(reinterpret_cast<const char *>(&record), sizeof record);
    }
    return QString::fromLatin1(bytes.toHex());
}

// The names come in the list's own row order; callers that only care about the set sort both
// sides. The stored length goes to the conversion along with the name bytes.
QStringList shownNames(PlayListDataBase *list) {
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i) {
        const service_info_t *record = list->GetItemInfo(i)->pServiceInfo;
        names << DvbStringToQString(record->m_pbServiceName, record->m_bSerNameLen);
    }
    return names;
}

// A row without a SearchListItem still yields an entry, so the rows keep their positions and a
// comparison fails at the row concerned. itemWidget() gives null for a row with no widget, and
// qobject_cast passes that null on.
QStringList tileTexts(QListWidget *list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        auto *tile = qobject_cast<SearchListItem *>(list->itemWidget(list->item(row)));
        texts << (tile ? tile->logoLabel->text() : QStringLiteral("<no tile>"));
    }
    return texts;
}

// Works on a copy, so the caller's list keeps its order. Duplicates stay in, so two sorted lists
// are equal only if each name occurs equally often in both.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

// The cases come in pairs: a plain slot starts its "child..." slot by name in a new process and
// judges the exit code, in some cases also the files and the report left behind. QtTest runs all
// private slots, so each child slot skips itself when it is not in a child process. The names are
// passed as strings, so renaming a child slot means changing the runChild call too.
class TestZebPlayerWizard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void saveAndGetStarted();
    void childScanSaveAndGetStarted();
    // Has no parent slot of its own: saveAndGetStarted runs it second, on the list its first child
    // stored.
    void childSavedListLoads();
    void getStartedWithoutSave();
    void childGetStartedWithoutSave();
    void emptyStickEndsOnTheFailedPage();
    void childEmptyStick();
    void reportsAfterHidingLeaveTheWizardAlone();
    void childReportsAfterHiding();
    void stickPulledMidScan();
    void childStickPulledMidScan();
    void stickPluggedBeforeGetStarted();
    void childStickPluggedBeforeGetStarted();

private:
    // The program on the virtual stick serving `folder`, the stick ready, the wizard on its welcome
    // page (no list stored).
    static bool startProgram(std::unique_ptr<ZebPlayer> &window, const QString &folder);
    // The scan as the first-run flow starts it: the welcome page's search button (scan command 2).
    static void startScan(InitialView *view);
    // "Save channel list" on the result page, the name typed into its popup, the list written.
    static void saveThroughThePopup(InitialView *view);
    static void closeProgram(std::unique_ptr<ZebPlayer> &window);
    [[noreturn]] static void endChild();
};

void TestZebPlayerWizard::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    // QtTest calls this slot in the child processes as well. The bundle and the empty folder are
    // set up once, by the parent, and the children find them in place.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    QVERIFY(QDir().mkpath(emptyStickFolder()));
}

void TestZebPlayerWizard::init() {
    // A child must not clean up: childSavedListLoads needs the list that an earlier child of the
    // same case has stored.
    if (zeb::uitest::isChild()) return;
    // With the stored lists and settings gone, the next program start comes up on the wizard's
    // welcome page, which startProgram waits for.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    // Without this, a child that wrote no report could leave the parent reading the one from an
    // earlier case.
    QFile::remove(zeb::uitest::childReportFile());
}

// Sets up in a fixed order: settings file, virtual stick, program, report recording, then the
// waits. It returns false at the first step that fails, and callers check the result before they
// touch the window.
bool TestZebPlayerWizard::startProgram(std::unique_ptr<ZebPlayer> &window, const QString &folder) {
    {
        // The texts in English (without a choice the language follows the country).
        QSettings preset(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
        // The enclosing block ends the QSettings object here, and its destructor writes the value
        // to the file before ProgramStart runs. The check on the English title text of the result
        // page depends on it.
        preset.setValue(QStringLiteral("OSDLanguageSetting/OSDEnglishChecked"), true);
    }
    if (vstick_configure(QFile::encodeName(folder).constData()) != 0) return false;
    vstick_set_reset_absence_ms(100);
    // The pace for all cases that start here; a case that wants another one sets it after
    // startProgram and before startScan, as childReportsAfterHiding does.
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    // argv needs writable characters and a closing null pointer, as main() gets them, hence the
    // array instead of a string literal.
    char name[] = "tst_zebplayer_wizard";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    // Attached before any case starts its scan, since the cases later compare and count what was
    // recorded.
    MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    // State 2 is the ready state the cases wait for. The second wait starts only when the first
    // has succeeded, so a stick that never gets ready costs 20 s, not 25.
    return waitFor([&] { return w->StickState() == 2; }, kStickWaitMs) &&
           waitFor([&] { return w->m_pInitialView->GetCurrentPage() == InitialView::kWelcomePage; }, 5000);
}

void TestZebPlayerWizard::startScan(InitialView *view) {
    QVERIFY(view->isVisible());
    QVERIFY(view->ChannelsearchButton->isVisible());
    QTest::mouseClick(view->ChannelsearchButton, Qt::LeftButton);
    // Checked without a wait: the click itself has to switch the page. The cast gives QCOMPARE two
    // operands of the same type.
    QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchingPage));
}

void TestZebPlayerWizard::closeProgram(std::unique_ptr<ZebPlayer> &window) {
    // The close is queued first and runs in the first turn of the event loop that exec() starts.
    // Closing the window has to end that loop, otherwise ProgramStop is not reached.
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    ProgramStop(window);
}

// The exit code is what the parent compares with 0. The failure state has to be asked for here,
// because a check that failed inside a helper leaves only that helper and the child slot may have
// gone on.
void TestZebPlayerWizard::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// ---- the demo set scanned, saved as "Wohnzimmer", watched; the list read back ----

void TestZebPlayerWizard::saveAndGetStarted() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childScanSaveAndGetStarted"), kChildTimeoutMs), 0);
    const auto scanned = zeb::uitest::readChildReport();
    const QString folder = scanned.value(QStringLiteral("folder"));
    QVERIFY(folder.startsWith(dataFolder() + QStringLiteral("ChannelList/")));
    // Two empty strings would compare equal below, so the scan's records must be shown to exist
    // first.
    QVERIFY(!scanned.value(QStringLiteral("records")).isEmpty());
    QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), folder);

    // init() does not run between the two children, so this one starts on the data folder as the
    // first one left it.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSavedListLoads"), kChildTimeoutMs), 0);
    const auto loaded = zeb::uitest::readChildReport();
    // The child joins all "name=folder" entries without a separator, so this equality also shows
    // that exactly one list is stored.
    QCOMPARE(loaded.value(QStringLiteral("names")), QStringLiteral("%1=%2").arg(QLatin1String(kListName), folder));
    QCOMPARE(loaded.value(QStringLiteral("folder")), folder);
    QCOMPARE(loaded.value(QStringLiteral("records")), scanned.value(QStringLiteral("records")));
}

void TestZebPlayerWizard::childScanSaveAndGetStarted() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, QStringLiteral(ZEB_DEMO_FOLDER)));
    ZebPlayer *w = window.get();
    InitialView *view = w->m_pInitialView;
    // The expected services are read from the demo set's own description, independently of what
    // the scan reports.
    const QList<zeb::uitest::DemoService> demo = zeb::uitest::demoServices(QStringLiteral(ZEB_DEMO_INI));
    QVERIFY(!demo.isEmpty());

    startScan(view);
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    // The 7 belongs to the demo set and must change with it. On failure the message adds the trail
    // of recorded reports to the title that was shown.
    QVERIFY2(view->SearchSucceedTitle->text() == QStringLiteral("7 channels have been found!"),
             qPrintable(view->SearchSucceedTitle->text() + QStringLiteral(" after ") +
                        MiddlewareReports::trail().join(QLatin1Char(' '))));
    // Newest first: the last report's names at the top, each report's own order reversed.
    QStringList expected;
    for (const QStringList &names : MiddlewareReports::tvNames()) {
        // With a first report of A, B and a second of C, prepending gives A, then B A, then C B A,
        // which is the order expected in the list.
        for (const QString &name : names) expected.prepend(name);
    }
    QCOMPARE(tileTexts(view->SearchSucceedListWidget), expected);
    // The expected names were built from the reports themselves, so they are also held against the
    // demo description; otherwise a service missing from both reports and tiles would go unnoticed
    // here.
    QCOMPARE(sorted(expected), sorted(zeb::uitest::demoTvNames(demo)));
    // Taken before the save, so the list loaded in the next process is compared with the scan's
    // own result.
    const QString records = scannedRecords();

    // Saved under a name through the popup.
    saveThroughThePopup(view);
    // A failed check in saveThroughThePopup returns only from that helper, so the caller has to
    // stop by itself.
    if (QTest::currentTestFailed()) return;
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();

    // "Get started": the lists hold the visible services, the stick tunes row 0, decoding follows.
    const size_t startsBefore = MiddlewareReports::decoderStarts().size();
    QTest::mouseClick(view->SearchStartButton, Qt::LeftButton);
    QVERIFY(!view->isVisible());
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QCOMPARE(sorted(shownNames(shown)), sorted(zeb::uitest::visibleDemoNames(demo)));
    QCOMPARE(sorted(shownNames(PlayListDataBase::GetAllServicePlayList())), sorted(zeb::uitest::visibleDemoNames(demo)));
    QCOMPARE(w->CurrentIndex(), 0);
    // A copy, so the later checks do not depend on the list keeping this record.
    const dvb_service_t row0 = shown->GetItemInfo(0)->pServiceInfo->m_stService;
    unsigned tuned = 0;
    int plp = 0;
    // The frequency is looked at only once the stick reports a tune, since the && stops at a
    // return value other than 1.
    QVERIFY(waitFor([&] { return vstick_current_tune(&tuned, &plp) == 1 && tuned == row0.m_dwFrqn; }, 20000));
    QVERIFY(waitFor([&] { return MiddlewareReports::decoderStarts().size() > startsBefore; }, 20000));
    // The wait above guarantees at least one entry, so back() is valid; it gives the latest start.
    const DecoderEsInfo_t started = MiddlewareReports::decoderStarts().back();
    QCOMPARE(unsigned(started.serviceId), unsigned(row0.m_dwServiceId));
    const zeb::uitest::DemoService *service = zeb::uitest::demoService(demo, row0.m_dwServiceId);
    QVERIFY(service);
    const QList<unsigned> pids = MiddlewareReports::pids(started);
    // A video PID of 0 stands for a service without video, for which no video PID is demanded. Of
    // the audio PIDs only the first must be among the started ones.
    if (service->videoPid) QVERIFY(pids.contains(service->videoPid));
    QVERIFY(!service->audioPids.isEmpty());
    QVERIFY(pids.contains(service->audioPids.first()));

    // Written after the checks above, so a child that fails one of them and returns leaves no
    // report. It must come before endChild, which does not return.
    zeb::uitest::writeChildReport({{QStringLiteral("folder"), folder}, {QStringLiteral("records"), records}});
    closeProgram(window);
    endChild();
}

void TestZebPlayerWizard::saveThroughThePopup(InitialView *view) {
    // The page switch lands with the next turn of the event loop.
    QVERIFY(waitFor([&] { return view->SearchStartButton->isVisible(); }, 2000));
    QVERIFY(view->Search_SaveListButton->isEnabled());
    QTest::mouseClick(view->Search_SaveListButton, Qt::LeftButton);
    auto *popup = view->findChild<SaveChannelListView *>();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    popup->ChannelListNameLineEdit->setFocus();
    // The keys go in at the cursor, so the name comes out exact only if the field was empty
    // before.
    QTest::keyClicks(popup->ChannelListNameLineEdit, QLatin1String(kListName));
    QTest::mouseClick(popup->SaveChannelButton, Qt::LeftButton);
    // The click has to set the current list at once, so the folder is read without a wait. Writing
    // the file may take longer, hence the wait for channellist.txt.
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    QVERIFY(folder.startsWith(dataFolder() + QStringLiteral("ChannelList/")));
    QVERIFY(waitFor([&] { return QFile::exists(folder + QStringLiteral("channellist.txt")); }, 10000));
}

void TestZebPlayerWizard::childSavedListLoads() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // The stored list is loaded at the start (scan command 14 on its folder).
    QVERIFY(vstick_configure(ZEB_DEMO_FOLDER) == 0);
    // This child does not use startProgram, which waits for the welcome page and so only suits a
    // start without a stored list.
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_wizard";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    QString names;
    const ChnanelListDataBase::ChannelListMap lists = ChnanelListDataBase::GetInstance()->GetChannelListMap();
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) names += it.key() + QLatin1Char('=') + it.value();
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    // The records are read only after the stored list has reached the window's list; before that
    // there might be nothing to compare.
    QVERIFY(waitFor([&] { return PlayListDataBase::GetAllServicePlayList()->GetCount() > 0; }, 60000));
    zeb::uitest::writeChildReport({{QStringLiteral("names"), names}, {QStringLiteral("folder"), folder},
                 {QStringLiteral("records"), scannedRecords()}});
    closeProgram(window);
    endChild();
}

// ---- "Get started" without a save: the reserved name ----

void TestZebPlayerWizard::getStartedWithoutSave() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childGetStartedWithoutSave"), kChildTimeoutMs), 0);
    // A missing or unreadable file gives an empty array here, so the case fails on the size below.
    const QJsonArray names =
        QJsonDocument::fromJson(zeb::uitest::readFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"))).array();
    QCOMPARE(names.size(), 1);
    const QJsonObject entry = names.first().toObject();
    // Comparing the whole key list also rules out a second name inside the same entry.
    QCOMPARE(entry.keys(), QStringList{QString::fromLatin1(InitialView::kReservedListName)});
    const QString folder = entry.value(QString::fromLatin1(InitialView::kReservedListName)).toString();
    QVERIFY(folder.startsWith(dataFolder() + QStringLiteral("ChannelList/")));
    QVERIFY(QFile::exists(folder + QStringLiteral("channellist.txt")));
    QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), folder);
}

void TestZebPlayerWizard::childGetStartedWithoutSave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, QStringLiteral(ZEB_DEMO_FOLDER)));
    ZebPlayer *w = window.get();
    InitialView *view = w->m_pInitialView;
    startScan(view);
    // Waits for the button itself and not for the page, because the click that follows needs it
    // visible.
    QVERIFY(waitFor([&] { return view->SearchStartButton->isVisible(); }, kScanWaitMs));
    QTest::mouseClick(view->SearchStartButton, Qt::LeftButton);
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    QVERIFY(waitFor([&] { return QFile::exists(folder + QStringLiteral("channellist.txt")); }, 10000));
    QVERIFY(PlayListDataBase::GetCurrentPlayList()->GetCount() > 0);
    closeProgram(window);
    endChild();
}

// ---- a stick that serves nothing ----

void TestZebPlayerWizard::emptyStickEndsOnTheFailedPage() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childEmptyStick"), kChildTimeoutMs), 0);
}

void TestZebPlayerWizard::childEmptyStick() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, emptyStickFolder()));
    InitialView *view = window->m_pInitialView;
    startScan(view);
    // Waits for any page other than the searching one, so a scan that wrongly ends on the result
    // page fails at once in the comparison below, with both page numbers, and not after the full
    // timeout.
    QVERIFY(waitFor([&] { return view->GetCurrentPage() != InitialView::kSearchingPage; }, kScanWaitMs));
    QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchFailedPage));
    QCOMPARE(view->SearchSucceedListWidget->count(), 0);
    closeProgram(window);
    endChild();
}

// ---- the wizard hidden while the scan goes on ----

void TestZebPlayerWizard::reportsAfterHidingLeaveTheWizardAlone() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childReportsAfterHiding"), kChildTimeoutMs), 0);
}

void TestZebPlayerWizard::childReportsAfterHiding() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, QStringLiteral(ZEB_DEMO_FOLDER)));
    ZebPlayer *w = window.get();
    InitialView *view = w->m_pInitialView;
    // A slow stream: the later multiplexes report well after the wizard has gone.
    vstick_set_pacing(VSTICK_PACE_FIXED, 4000000);
    // The pace is a tenth of startProgram's (4000000 against 40000000) and has to be set before
    // this click to hold for the whole scan.
    startScan(view);
    // The first report with channels in it, then the wizard leaves as the welcome timer takes it
    // (the reachability reports end first: each would bring the wizard back before watching).
    QVERIFY(waitFor([&] { return view->SearchingListWidget->count() > 0; }, kScanWaitMs));
    zeb::uitest::leaveFirstRun(w);
    QVERIFY(!view->isVisible());
    // A snapshot of everything a late report could change in the wizard; the same values are
    // compared again once the scan is over.
    const QString title = view->SearchSucceedTitle->text();
    const int searching = view->SearchingListWidget->count();
    const int succeeded = view->SearchSucceedListWidget->count();
    const int bar = view->SearchProgress->value();
    const int reportsBefore = MiddlewareReports::progressReports();
    QVERIFY(waitFor([&] { return MiddlewareReports::scanOver(); }, kScanWaitMs));
    // Proves that reports did arrive after the wizard was hidden. Without them, unchanged widgets
    // would say nothing.
    QVERIFY(MiddlewareReports::progressReports() > reportsBefore);
    // Keeps the event loop turning a little longer, so that an update still queued from the last
    // reports would show before the comparison.
    QTest::qWait(500);
    QVERIFY(!view->isVisible());
    QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchingPage));
    QCOMPARE(view->SearchSucceedTitle->text(), title);
    QCOMPARE(view->SearchingListWidget->count(), searching);
    QCOMPARE(view->SearchSucceedListWidget->count(), succeeded);
    QCOMPARE(view->SearchProgress->value(), bar);
    // The scan's services went to the window's lists instead.
    QVERIFY(waitFor([] { return PlayListDataBase::GetAllServicePlayList()->GetCount() > 0; }, 2000));
    closeProgram(window);
    endChild();
}

// ---- the stick pulled during the scan, then plugged back ----

void TestZebPlayerWizard::stickPulledMidScan() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStickPulledMidScan"), kChildTimeoutMs), 0);
}

void TestZebPlayerWizard::childStickPulledMidScan() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, QStringLiteral(ZEB_DEMO_FOLDER)));
    ZebPlayer *w = window.get();
    InitialView *view = w->m_pInitialView;
    startScan(view);
    // One progress report shows that the scan is really running before the stick is pulled.
    QVERIFY(waitFor([&] { return MiddlewareReports::progressReports() > 0; }, kScanWaitMs));
    vstick_unplug();
    // Either end page is accepted, since the outcome depends on how much was found before the
    // stick went. The same check is used again after the stick is back.
    const auto ended = [&] {
        const int page = view->GetCurrentPage();
        return page == InitialView::kSearchSucceedPage || page == InitialView::kSearchFailedPage;
    };
    QVERIFY(waitFor(ended, 30000));
    QVERIFY(view->isVisible());
    vstick_plug();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    // Gives the returned stick time to have an effect on the wizard, which must still stand on an
    // end page afterwards and not go back to welcome or searching.
    QTest::qWait(500);
    QVERIFY(ended());
    QVERIFY(view->isVisible());
    closeProgram(window);
    endChild();
}

// ---- the stick plugged again on the result page after the save, before "Get started" ----

void TestZebPlayerWizard::stickPluggedBeforeGetStarted() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStickPluggedBeforeGetStarted"), kChildTimeoutMs), 0);
}

void TestZebPlayerWizard::childStickPluggedBeforeGetStarted() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, QStringLiteral(ZEB_DEMO_FOLDER)));
    ZebPlayer *w = window.get();
    InitialView *view = w->m_pInitialView;
    startScan(view);
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    // The save fills the window's lists; "Get started" is not pressed.
    saveThroughThePopup(view);
    if (QTest::currentTestFailed()) return;
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(waitFor([&] { return shown->GetCount() > 0; }, 5000));
    QVERIFY(!w->m_bPlayStarted);

    // The current row on another multiplex than the scan's last one, so that its tune is the
    // stick-ready report's doing.
    unsigned tuned = 0;
    int plp = 0;
    QVERIFY(vstick_current_tune(&tuned, &plp) == 1);
    // Takes the first row on another frequency: with tuned at 500 and rows at 500, 500, 600 it
    // stops at row 2. If no row differs, it stays 0 and the check below the loop fails.
    int row = 0;
    for (int i = 0; i < shown->GetCount(); ++i) {
        if (shown->GetItemInfo(i)->pServiceInfo->m_stService.m_dwFrqn != tuned) {
            row = i;
            break;
        }
    }
    const dvb_service_t current = shown->GetItemInfo(row)->pServiceInfo->m_stService;
    QVERIFY(current.m_dwFrqn != tuned);
    // Set directly on the window, so that the choice of row does not itself ask for a tune or
    // start playing.
    w->m_nCurrentIndex = row;

    vstick_unplug();
    // The absence has to be seen first; otherwise the wait for state 2 below could be met by the
    // state from before the unplugging.
    QVERIFY(waitFor([&] { return w->StickState() == 0; }, kStickWaitMs));
    const size_t startsBefore = MiddlewareReports::decoderStarts().size();
    vstick_plug();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    // tuned still holds the scan's last frequency from the earlier call, and the chosen row
    // differs from it, so this can only come true through a new tune.
    QVERIFY(waitFor([&] { return vstick_current_tune(&tuned, &plp) == 1 && tuned == current.m_dwFrqn; }, 20000));
    // Tuned only: nothing decodes before "Get started".
    QTest::qWait(2000);
    // The count was taken while the stick was out, so equality means that neither its return nor
    // the new tune started a decoder.
    QCOMPARE(MiddlewareReports::decoderStarts().size(), startsBefore);
    QVERIFY(!w->m_bPlayStarted);
    QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchSucceedPage));
    closeProgram(window);
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // Both this and the environment are set before the application object exists, as Qt reads such
    // defaults while it is constructed. Parent and child processes come through this same main().
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerWizard test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_wizard.moc"
