// The main window's first-run flow: the page the first reachability report chooses with and without
// a stored list (and with a stored folder that must not be used), the later reports, the status
// layer's list load, the wizard's save under a name whose folder cannot be made or lies outside the
// list folder, the video view set up while the stick starts, and the emptying of the lists against
// the now-event refresher. Every case runs in a child process of its own.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "channel.h"
#include "chnanellistdatabase.h"
#include "globalapplication.h"
#include "initialview.h"
#include "layer.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "renderview.h"
#include "savechannellistview.h"
#include "search.h"
#include "tst_zebplayer_support.h"
#include "ui_zebplayer.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebnetworkcheckthread.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::waitFor;

// These limits are ceilings for polled waits, not fixed delays: a condition that turns true
// earlier lets the case go on at once.
constexpr int kStickWaitMs = 20000;
constexpr int kLoadWaitMs = 60000;
constexpr int kScanWaitMs = 120000;
// Caps a whole child process, while the limits above cap single waits. The two scans in
// childNamedListScans alone may use up to 240 s of it.
constexpr int kChildTimeoutMs = 300000;
// Carries the data row from the parent into the child, which inherits the environment: firstReport
// puts the host there, laterReports the case name. init() unsets it so that no value reaches a
// later case.
constexpr const char *kCaseVariable = "ZEB_FIRSTRUN_CASE";
// A multiplex of the demo set that one list is scanned without.
constexpr unsigned kDroppedKhz = 546000;

// The trailing slash is part of the result, because callers append relative paths such as
// "Configure/Config.ini" directly.
QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Brivo Vidlet Player/");
}

// Ends in a slash as well, the form in which folders are stored and compared here. An empty leaf
// gives "ChannelList//", so storedNameOutsideTheListFolder compares canonical paths instead of
// strings.
QString listFolder(const QString &leaf) { return dataFolder() + QStringLiteral("ChannelList/") + leaf + QLatin1Char('/'); }

// A stored list as the wizard leaves it: its name in "ChannelListName.json" and its folder as the
// list in use.
void storeList(const QString &name, const QString &folder) {
    // The names file is an array of one-key objects, such as [{"Wohnzimmer":"<folder>"}]. The text
    // is joined without escaping, so name and folder must hold no quotes or backslashes.
    const QByteArray json = "[{\"" + name.toUtf8() + "\":\"" + folder.toUtf8() + "\"}]";
    zeb::uitest::writeFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"), json);
    // The settings object is local, so its destructor writes the file before the caller starts a
    // child that reads it.
    QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("CurrentChannelListConfig"));
    settings.setValue(QStringLiteral("CurrentChannelList"), folder);
    settings.endGroup();
}

// The demo set's scan stored as the list in use, its channellist.txt alone; its folder, or empty
// when the copy failed.
QString storeScannedList() {
    const QString folder = listFolder(QStringLiteral("2026_01_02_03_04_05_006"));
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so this relies on init() having emptied the data folder
    // before the case.
    if (!QFile::copy(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt"), folder + QStringLiteral("channellist.txt"))) {
        return QString();
    }
    // Stored only after the copy worked: a failed copy leaves neither a name nor a list in use
    // behind.
    storeList(QStringLiteral("Wohnzimmer"), folder);
    return folder;
}

// Every list file under the home folder, relative to it.
QStringList listFilesUnder(const QString &root) {
    QStringList found;
    // Hidden entries are included, since the data folder may lie below a dot folder of the home
    // folder.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        // The prefix match takes in both CustomPlayList.json and CustomPlayList.data.
        if (name == QLatin1String("channellist.txt") || name.startsWith(QLatin1String("CustomPlayList")) ||
            name == QLatin1String("DeletePlayList.json")) {
            found << QDir(root).relativeFilePath(path);
        }
    }
    // The iterator gives no fixed order; sorting lets two snapshots be compared as plain lists.
    found.sort();
    return found;
}

}  // namespace

// A case is a pair of slots. The parent slot prepares files and environment, runs its child slot
// by name in a new process through runChild, then checks the exit code, the child's report and
// what is left on disk. Qt Test sees the child slots as ordinary tests too, so they skip
// themselves when called in the parent. Two processes per case keep the program's global lists and
// singletons from leaking between cases, and let a restart be tested for real.
class TestZebPlayerFirstRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstReport_data();
    void firstReport();
    void childFirstReport();
    void laterReports_data();
    void laterReports();
    void childLaterReports();
    void namedListLoad();
    void childNamedListScans();
    void childNamedListRestart();
    void savedListAtRestart();
    void childSavedListSave();
    void unsavedNameKeepsTheListInUse();
    void childUnsavedName();
    void storedNameOutsideTheListFolder();
    void childSaveUnderStoredName();
    void videoViewBeforeTheStick();
    void childVideoViewBeforeTheStick();
    void clearingAgainstTheRefresher();
    void childClearing();

private:
    static bool startProgram(std::unique_ptr<ZebPlayer> &window);
    static bool startOnStoredList(std::unique_ptr<ZebPlayer> &window);
    // Both ending functions are noreturn, so a child slot needs no return after them, not even in
    // the middle of a branch.
    [[noreturn]] static void closeAndEndChild(std::unique_ptr<ZebPlayer> &window);
    [[noreturn]] static void endChild();
    static void stopReports(ZebPlayer *window);
    static InitialView *wizard(ZebPlayer *w) { return w->m_pInitialView; }
};

void TestZebPlayerFirstRun::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    // The built bundle is installed once by the parent; the children find it in place.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

// Qt Test calls this before each test function and each data row, in the children too. The early
// return matters there: without it a child would delete the lists its parent has just stored for
// it.
void TestZebPlayerFirstRun::init() {
    if (zeb::uitest::isChild()) return;
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    // A report left by an earlier child must not be read as the result of one that wrote none.
    QFile::remove(zeb::uitest::childReportFile());
    qunsetenv(kCaseVariable);
    qunsetenv("ZEB_REACHABILITY_HOST");
}

// Sets up the virtual stick before the program starts, because the start already looks for it.
// False means that either the stick's configuration or ProgramStart returned something other than
// 0; on success the window is filled in.
bool TestZebPlayerFirstRun::startProgram(std::unique_ptr<ZebPlayer> &window) {
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    // The name is a writable array because argv needs char pointers, which a string literal does
    // not convert to.
    char name[] = "tst_zebplayer_firstrun";
    char *argv[] = {name, nullptr};
    return ProgramStart(1, argv, window) == 0;
}

// Turns the test's state into the exit code that the parent compares with 0. A failed QVERIFY in a
// child slot returns before reaching this call; the check catches failures recorded where the slot
// itself went on.
void TestZebPlayerFirstRun::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// The program started on the stored list, the list loaded.
bool TestZebPlayerFirstRun::startOnStoredList(std::unique_ptr<ZebPlayer> &window) {
    if (!startProgram(window)) return false;
    ZebPlayer *w = window.get();
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    // The second wait begins only if the first succeeded, so a wrong start page fails after 5 s
    // rather than after the full load limit.
    return waitFor([&] { return wizard(w)->GetCurrentPage() == InitialView::kGetStartPage; }, 5000) &&
           waitFor([&] { return all->GetCount() > 0; }, kLoadWaitMs);
}

void TestZebPlayerFirstRun::closeAndEndChild(std::unique_ptr<ZebPlayer> &window) {
    // The close is queued, not called, because it has to happen inside the event loop started on
    // the next line: a quit asked for before exec() would have no effect and the loop would keep
    // running. ProgramStop follows once the loop has ended.
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// The window's own reachability reports end; the test sends them.
void TestZebPlayerFirstRun::stopReports(ZebPlayer *window) {
    // The order counts. The thread is stopped and waited for first, so that it can post nothing
    // more, and only then are its queued calls dropped. Removing them earlier would let a last
    // report slip in. This drops other queued calls to the window as well, so it belongs right
    // after the window is built.
    window->networkCheckThread->Stop();
    window->networkCheckThread->wait();
    QCoreApplication::removePostedEvents(window, QEvent::MetaCall);
}

// ---- the first report ----

void TestZebPlayerFirstRun::firstReport_data() {
    // "stored" picks what lies on disk, "host" what the look-up is given, and "loads" whether a
    // list is expected to load. Page 1 is the welcome page and page 2 the get-started page.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("loads");
    QTest::newRow("no list") << "none" << "127.0.0.1" << 1 << false;
    // An empty host stands for being offline. The expected page is the same as online, here and
    // for a stored list: the report decides when a page is shown, the stored list which one.
    QTest::newRow("no list, offline") << "none" << "" << 1 << false;
    QTest::newRow("no list, a look-up that never answers") << "none" << "hang" << 1 << false;
    QTest::newRow("stored list") << "list" << "127.0.0.1" << 2 << true;
    QTest::newRow("stored list, offline") << "list" << "" << 2 << true;
    // The folder exists but holds no channellist.txt, which has to count as having no list.
    QTest::newRow("stored list without its file") << "no file" << "127.0.0.1" << 1 << false;
    QTest::newRow("stored folder ../../x") << "../../x" << "127.0.0.1" << 1 << false;
    QTest::newRow("stored folder beside the list folder") << "beside" << "127.0.0.1" << 1 << false;
}

void TestZebPlayerFirstRun::firstReport() {
    QFETCH(QString, stored);
    QFETCH(QString, host);
    QFETCH(int, page);
    QFETCH(bool, loads);
    QString folder;
    // Both rows make the same folder and differ only in whether the list file is copied into it.
    if (stored == QLatin1String("list") || stored == QLatin1String("no file")) {
        folder = listFolder(QStringLiteral("2026_01_02_03_04_05_006"));
        QDir().mkpath(folder);
        if (stored == QLatin1String("list")) {
            QVERIFY(QFile::copy(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt"),
                                folder + QStringLiteral("channellist.txt")));
        }
    } else if (stored == QLatin1String("beside")) {
        // This folder gets a complete list file, so its place outside ChannelList can be the only
        // reason for not loading it.
        folder = dataFolder() + QStringLiteral("Elsewhere/");
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt"), folder + QStringLiteral("channellist.txt")));
    } else if (stored != QLatin1String("none")) {
        folder = stored;
    }
    // For "none" the folder is still empty and nothing is stored, so the child starts on a bare
    // data folder.
    if (!folder.isEmpty()) storeList(QStringLiteral("Wohnzimmer"), folder);
    const QByteArray names = zeb::uitest::readFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"));
    // Taken before the child runs and over the whole home folder, so that a list file written in
    // an unexpected place shows up too.
    const QStringList filesBefore = listFilesUnder(zeb::uitest::homePath());

    qputenv(kCaseVariable, host.toUtf8());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childFirstReport"), kChildTimeoutMs), 0);
    const auto report = zeb::uitest::readChildReport();
    QCOMPARE(report.value(QStringLiteral("page")).toInt(), page);
    QCOMPARE(report.value(QStringLiteral("playStarted")) == QLatin1String("1"), loads);
    QCOMPARE(report.value(QStringLiteral("welcomeTimer")) == QLatin1String("1"), loads);
    QCOMPARE(report.value(QStringLiteral("services")).toInt() > 0, loads);
    // The look-up never returns in this row, so the page can only come from a time-out. The child
    // measures the time; the limit is checked here.
    if (host == QLatin1String("hang")) QVERIFY2(report.value(QStringLiteral("ms")).toInt() <= 1500, qPrintable(report.value("ms")));
    // The row without a stored list has no folder to compare and is left out.
    if (!loads && !folder.isEmpty()) {
        // Nothing stored changed, and no list file was written anywhere.
        QCOMPARE(QJsonDocument::fromJson(
                     zeb::uitest::readFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"))),
                 QJsonDocument::fromJson(names));
        QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), folder);
        QCOMPARE(listFilesUnder(zeb::uitest::homePath()), filesBefore);
        // A relative folder would be resolved against the working directory, and the file snapshot
        // would miss an empty folder made there.
        QVERIFY(!QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("../../x"))));
    }
}

void TestZebPlayerFirstRun::childFirstReport() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QString host = qEnvironmentVariable(kCaseVariable);
    if (host == QLatin1String("hang")) {
        // Installed before startProgram, because the start already runs the check.
        ZebPlayer::SetReachabilityLookup([](const std::string &) {
            // The loop never ends; the return after it is unreachable and serves to give the
            // lambda a bool result.
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
            return false;
        });
    } else {
        qputenv("ZEB_REACHABILITY_HOST", host.toUtf8());
    }
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    // Timed from the end of the start, which already runs the check: a loaded machine's slow
    // middleware start is not the look-up's time-out.
    QElapsedTimer sinceStart;
    sinceStart.start();
    ZebPlayer *w = window.get();
    // Waits longer than the 1500 ms the parent accepts for "hang", so a slow page still reaches
    // the report with its measured time.
    QVERIFY(waitFor([&] { return wizard(w)->GetCurrentPage() != InitialView::kLoadingPage; }, 5000));
    const qint64 ms = sinceStart.elapsed();
    QMap<QString, QString> report;
    // The page and flags are noted as soon as the loading page is left, before the waits below let
    // further reports and timers run.
    report[QStringLiteral("page")] = QString::number(wizard(w)->GetCurrentPage());
    report[QStringLiteral("ms")] = QString::number(ms);
    // The bool becomes "1" or "0", the text the parent compares with.
    report[QStringLiteral("playStarted")] = QString::number(w->m_bPlayStarted);
    report[QStringLiteral("welcomeTimer")] = QString::number(w->WelcomeGetStart.isActive());
    QVERIFY(w->OverlayShown(w->m_pInitialView));
    QVERIFY(wizard(w)->isVisible());
    // The folder holds no custom list: the all-services list shows that the list loaded.
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    if (w->m_bPlayStarted) {
        QVERIFY(waitFor([&] { return all->GetCount() > 0; }, kLoadWaitMs));
    } else {
        // That nothing loads cannot be polled for, so a fixed time is given in which a wrongly
        // started load would show.
        QTest::qWait(3000);
    }
    // The reports that follow leave the page alone.
    report[QStringLiteral("services")] = QString::number(all->GetCount());
    // Compares with the page noted earlier: several seconds of running reports must not have moved
    // it.
    QCOMPARE(QString::number(wizard(w)->GetCurrentPage()), report[QStringLiteral("page")]);
    zeb::uitest::writeChildReport(report);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// ---- later reports, without the middleware ----

void TestZebPlayerFirstRun::laterReports_data() {
    QTest::addColumn<QString>("name");
    // The row name doubles as the case selector: childLaterReports compares the same strings, so a
    // renamed row has to be renamed there too. A name it does not know ends in QFAIL.
    for (const char *name : {"a shown page stays", "after get started", "hidden before watching", "loader holds",
                             "load state needs the loading page", "scan from the layer", "back to no signal"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerFirstRun::laterReports() {
    QFETCH(QString, name);
    qputenv(kCaseVariable, name.toUtf8());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childLaterReports")), 0);
}

void TestZebPlayerFirstRun::childLaterReports() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QString name = qEnvironmentVariable(kCaseVariable);
    // Only the window is built here, without ProgramStart. With its reports stopped, the reports
    // the window gets are the direct calls below, which makes their number and order exact.
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    stopReports(w);
    w->show();
    InitialView *view = wizard(w);
    Layer *layer = w->m_pLayer;
    // Runs the event loop briefly so that queued calls take effect before the state is checked.
    const auto settle = [] { QTest::qWait(100); };

    // Has to come before the shared first report below, which would already move the wizard off
    // the loading page. While the loader flag is set, neither an online nor an offline report
    // changes the page; once it is cleared, the next report does, even an offline one.
    if (name == QLatin1String("loader holds")) {
        w->m_bStickRunLoader = true;
        w->ZebPlayerConnectInternet(true);
        w->ZebPlayerConnectInternet(false);
        settle();
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kLoadingPage));
        w->m_bStickRunLoader = false;
        w->ZebPlayerConnectInternet(false);
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kWelcomePage));
        endChild();
    }
    // Common start for the remaining cases: with no stored list, the first report leads to the
    // welcome page.
    w->ZebPlayerConnectInternet(true);
    settle();
    QCOMPARE(view->GetCurrentPage(), int(InitialView::kWelcomePage));
    QVERIFY(view->isVisible());

    if (name == QLatin1String("a shown page stays")) {
        // Two different pages each get three reports. The search result page shows that the rule
        // is not tied to the welcome page.
        for (int page : {int(InitialView::kWelcomePage), int(InitialView::kSearchSucceedPage)}) {
            view->ShowPage(page);
            for (bool connected : {true, false, true}) {
                w->ZebPlayerConnectInternet(connected);
                settle();
                QCOMPARE(view->GetCurrentPage(), page);
            }
        }
    } else if (name == QLatin1String("after get started")) {
        // Here the user has begun watching, so later reports must not bring the wizard back.
        // Compare the next case, where it was hidden another way.
        w->GetStartPro();
        settle();
        QVERIFY(!view->isVisible());
        QVERIFY(!w->OverlayShown(w->m_pInitialView));
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchingPage));
        for (bool connected : {true, false, true, false}) {
            w->ZebPlayerConnectInternet(connected);
            settle();
            QVERIFY(!view->isVisible());
        }
    } else if (name == QLatin1String("hidden before watching")) {
        // This hides the wizard without the user having started to watch, so the next report shows
        // it again on the page it had.
        w->WelcomeGetStartPro();
        settle();
        QVERIFY(!view->isVisible());
        w->ZebPlayerConnectInternet(false);
        settle();
        QVERIFY(view->isVisible());
        QVERIFY(w->OverlayShown(w->m_pInitialView));
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kWelcomePage));
    } else if (name == QLatin1String("load state needs the loading page")) {
        // Called three times: with the layer as built, with its no-signal page, and with its
        // loading page. Only the third may move to the loaded page and start the timers; otherwise
        // a late load result would cover whatever the layer shows.
        w->LoadPlayListChannelListStatePro();
        QVERIFY(!w->HideLayer.isActive());
        layer->ShowPage(Layer::NoTVSignal);
        w->ShowlayerView();
        w->LoadPlayListChannelListStatePro();
        QVERIFY(!w->HideLayer.isActive());
        layer->ShowPage(Layer::LoadingList);
        // Set beforehand so that the check below proves the call clears it.
        w->m_bSignalReturned = true;
        w->LoadPlayListChannelListStatePro();
        QCOMPARE(layer->GetCurrentPage(), int(Layer::LoadOK));
        QVERIFY(w->HideLayer.isActive());
        QVERIFY(w->WelcomeGetStart.isActive());
        QVERIFY(!w->m_bSignalReturned);
        QCOMPARE(layer->geometry(), QRect(QPoint(0, 0), w->size()));
        // Called directly instead of waiting for the HideLayer timer, which has to be stopped by
        // it.
        w->LoadSucceedClosePro();
        QVERIFY(!layer->isVisible());
        QVERIFY(!w->HideLayer.isActive());
        QVERIFY(!w->m_bLayerShown);
    } else if (name == QLatin1String("scan from the layer")) {
        layer->ShowPage(Layer::NoTVSignal);
        w->ShowlayerView();
        w->LayerChannelSearchPro();
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kSearchingPage));
        QVERIFY(waitFor([&] { return !layer->isVisible(); }, 1000));
        // The layer is hidden but its flag stays set, unlike after LoadSucceedClosePro, which
        // clears it. The flag is therefore not the same as isVisible().
        QVERIFY(w->m_bLayerShown);
    } else if (name == QLatin1String("back to no signal")) {
        // Leaving the wizard this way brings back the layer's no-signal page and puts the wizard
        // on its get-started page.
        w->CancelBackToNoSignalViewPro();
        settle();
        QCOMPARE(layer->GetCurrentPage(), int(Layer::NoTVSignal));
        QVERIFY(layer->isVisible());
        QVERIFY(w->m_bLayerShown);
        QCOMPARE(view->GetCurrentPage(), int(InitialView::kGetStartPage));
    } else {
        QFAIL(qPrintable(QStringLiteral("no case ") + name));
    }
    endChild();
}

// ---- two named lists: one scanned without a multiplex, loaded from the status layer ----

void TestZebPlayerFirstRun::namedListLoad() {
    // The second child starts on what the first left on disk. init() does not run between them, so
    // the two runs form one history.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childNamedListScans"), kChildTimeoutMs), 0);
    const auto first = zeb::uitest::readChildReport();
    const int withoutDropped = first.value(QStringLiteral("B")).toInt();
    // A missing or unreadable report value becomes 0, so this also catches a first child that
    // reported nothing.
    QVERIFY(withoutDropped > 0);
    QVERIFY(withoutDropped < first.value(QStringLiteral("A")).toInt());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childNamedListRestart"), kChildTimeoutMs), 0);
    QCOMPARE(zeb::uitest::readChildReport().value(QStringLiteral("restart")).toInt(), withoutDropped);
}

void TestZebPlayerFirstRun::childNamedListScans() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    ZebPlayer *w = window.get();
    InitialView *view = wizard(w);
    Layer *layer = w->m_pLayer;
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kWelcomePage; }, 5000));

    // B: scanned while one multiplex cannot be tuned.
    vstick_set_signal(kDroppedKhz, 0, 0, 0);
    view->on_ChannelsearchButton_clicked();
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    // The slot is called directly, in place of typing the name into the save popup.
    view->SaveChannelListSlot(QStringLiteral("B"));
    const int countB = shown->GetCount();
    const QString folderB = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    // The file may appear after the save call has returned, so it is waited for before the next
    // scan begins.
    QVERIFY(waitFor([&] { return QFile::exists(folderB + QStringLiteral("channellist.txt")); }, 10000));

    // A: the whole demo set; watched.
    vstick_clear_signal(kDroppedKhz);
    view->on_Search_ChannelSearchButton_clicked();
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    view->SaveChannelListSlot(QStringLiteral("A"));
    const int countA = shown->GetCount();
    // The difference is what makes the later load provable: the shown count has to fall from
    // countA to countB.
    QVERIFY(countA > countB);
    w->GetStartPro();
    QVERIFY(!view->isVisible());

    // B picked in the popup: the loading page for 5 s, then the loaded page until 15 s later.
    layer->ShowPage(Layer::NoTVSignal);
    w->ShowlayerView();
    QElapsedTimer picked;
    picked.start();
    layer->ChannelListItemClicked(QStringLiteral("B"));
    // Waits until 300 ms before the delay ends, with the event loop running, and then checks that
    // the loading page is still there. The margin keeps the check from racing the page change.
    QVERIFY(waitFor([&] { return picked.elapsed() >= Layer::kLoadDelayMs - 300; }, Layer::kLoadDelayMs));
    QCOMPARE(layer->GetCurrentPage(), int(Layer::LoadingList));
    QVERIFY(waitFor([&] { return layer->GetCurrentPage() == Layer::LoadOK; }, Layer::kLoadDelayMs + kLoadWaitMs));
    QElapsedTimer loaded;
    loaded.start();
    QCOMPARE(shown->GetCount(), countB);
    QCOMPARE(ZebPlayerManager::GetInstance()->GetCurrentChannelList(), folderB);
    // The loaded page must still be visible after 14 s and gone at most 3 s later, which brackets
    // the 15 s hide time.
    QVERIFY(waitFor([&] { return loaded.elapsed() >= 14000; }, 15000));
    QVERIFY(layer->isVisible());
    QVERIFY(waitFor([&] { return !layer->isVisible(); }, 3000));

    // A list whose folder is gone loads nothing: the layer returns to its no-signal page.
    ChnanelListDataBase::GetInstance()->InsertChannelList(QStringLiteral("gone"), listFolder(QStringLiteral("gone")));
    layer->ShowPage(Layer::NoTVSignal);
    w->ShowlayerView();
    picked.restart();
    layer->ChannelListItemClicked(QStringLiteral("gone"));
    // Brackets the return to the no-signal page between 14.5 s and 17 s after the load delay. With
    // a delay of 5 s that is 19.5 s to 22 s after the pick.
    QVERIFY(waitFor([&] { return layer->GetCurrentPage() == Layer::NoTVSignal; }, Layer::kLoadDelayMs + 17000));
    QVERIFY(picked.elapsed() >= Layer::kLoadDelayMs + 14500);
    QCOMPARE(shown->GetCount(), 0);
    QVERIFY(!QDir(listFolder(QStringLiteral("gone"))).exists());

    zeb::uitest::writeChildReport({{QStringLiteral("A"), QString::number(countA)}, {QStringLiteral("B"), QString::number(countB)}});
    // The list in use on disk is B, as the user left it.
    ZebPlayerManager::GetInstance()->SetCurrentChannelList(folderB);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerFirstRun::childNamedListRestart() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    ZebPlayer *w = window.get();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(waitFor([&] { return wizard(w)->GetCurrentPage() == InitialView::kGetStartPage; }, 5000));
    // Any shown entry ends the wait, and the count is then reported as it stands. Both
    // namedListLoad and savedListAtRestart compare it with the count from the child before.
    QVERIFY(waitFor([&] { return shown->GetCount() > 0; }, kLoadWaitMs));
    zeb::uitest::writeChildReport({{QStringLiteral("restart"), QString::number(shown->GetCount())}});
    endChild();
}

// ---- a loaded list saved as the wizard saves a scan, then shown at the next start ----

// The saved folder is left beside the scan's channellist.txt: the start-up benchmark stores it as
// the list in use.
void TestZebPlayerFirstRun::savedListAtRestart() {
    const QString folder = storeScannedList();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSavedListSave"), kChildTimeoutMs), 0);
    const int saved = zeb::uitest::readChildReport().value(QStringLiteral("saved")).toInt();
    QVERIFY(saved > 0);
    const QStringList files = {QStringLiteral("channellist.txt"), QStringLiteral("CustomPlayList.json"),
                               QStringLiteral("CustomPlayList.data"), QStringLiteral("DeletePlayList.json")};
    const QString exported = QStringLiteral(ZEB_E2E_CHANNELLIST "/wizard-saved/");
    // Cleared first, because QFile::copy refuses to replace files from an earlier run.
    QDir(exported).removeRecursively();
    QVERIFY(QDir().mkpath(exported));
    // Copied before the restart child runs, so these are the files as the save left them. A
    // missing one fails here by name, which also proves that the save wrote all four.
    for (const QString &file : files) QVERIFY2(QFile::copy(folder + file, exported + file), qPrintable(file));

    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childNamedListRestart"), kChildTimeoutMs), 0);
    QCOMPARE(zeb::uitest::readChildReport().value(QStringLiteral("restart")).toInt(), saved);
}

void TestZebPlayerFirstRun::childSavedListSave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startOnStoredList(window));
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    // Only the scan's file is stored: the custom list, which the window shows, is built from it
    // as the first save builds it.
    QCOMPARE(shown->GetCount(), all->GetCount());
    // Calls the window's save handler without the wizard. The count must be the same before and
    // after, so saving neither drops nor doubles entries.
    window->SaveChannelListPro();
    QCOMPARE(shown->GetCount(), all->GetCount());
    zeb::uitest::writeChildReport({{QStringLiteral("saved"), QString::number(shown->GetCount())}});
    closeAndEndChild(window);
}

// ---- a name whose folder cannot be made ----

// Nothing is saved under it: the list in use and its files stay as they were, and the popup does
// not say the list was saved.
void TestZebPlayerFirstRun::unsavedNameKeepsTheListInUse() {
    const QString folder = storeScannedList();
    QVERIFY(!folder.isEmpty());
    // A file where the name's folder would be made.
    QVERIFY(zeb::uitest::writeFile(listFolder(QStringLiteral("blocked")).chopped(1), "not a folder"));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childUnsavedName"), kChildTimeoutMs), 0);
    QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), folder);
}

void TestZebPlayerFirstRun::childUnsavedName() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startOnStoredList(window));
    ZebPlayer *w = window.get();
    InitialView *view = wizard(w);
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    // The user put the second channel of the list in use first.
    {
        // The now-event refresher works on the lists under the same mutex, so the order is changed
        // while holding it. The block ends the lock before the save.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        QVERIFY(w->m_pCustomList->GetCount() > 1);
        // Gives the custom list an order that a list rebuilt from the scan would not have, so an
        // unwanted rewrite shows in the byte comparison below.
        w->m_pCustomList->MoveNode(1, 0);
    }
    QVERIFY(w->SaveStoredLists());
    const QString custom = folder + QStringLiteral("CustomPlayList.json");
    const QByteArray before = zeb::uitest::readFile(custom);
    QVERIFY(!before.isEmpty());

    // Ties the name to the path taken by the plain file, so that saving under it has to fail.
    ChnanelListDataBase::GetInstance()->InsertChannelList(QStringLiteral("Blocked"), listFolder(QStringLiteral("blocked")));
    QSignalSpy saved(view, &InitialView::SaveChannelListSignale);
    SaveChannelListView *popup = view->findChild<SaveChannelListView *>();
    QVERIFY(popup);
    popup->ChannelListNameLineEdit->setText(QStringLiteral("Blocked"));
    popup->SaveChannelButton->click();
    // A fixed wait, since the case checks that nothing happens: no rewritten file, no save signal
    // and no change of the popup's page.
    QTest::qWait(500);
    QCOMPARE(zeb::uitest::readFile(custom), before);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(popup->stackedWidget->currentWidget(), popup->InputPage);
    QCOMPARE(ZebPlayerManager::GetInstance()->GetCurrentChannelList(), folder);
    closeAndEndChild(window);
}

// ---- a stored name whose folder is not below the channel list folder ----

// The list saved under that name goes into a new folder of its own; nothing is made or written
// where the names file points.
void TestZebPlayerFirstRun::storedNameOutsideTheListFolder() {
    const QString folder = storeScannedList();
    QVERIFY(!folder.isEmpty());
    const QString outside = dataFolder() + QStringLiteral("Elsewhere/");
    // Two entries: the list in use, and one whose folder lies beside ChannelList. The outside
    // folder is not created here, so its existence afterwards would show that the save made it.
    const QByteArray names = "[{\"Wohnzimmer\":\"" + folder.toUtf8() + "\"},{\"" +
                             ChnanelListDataBase::kUnnamedListName + "\":\"" + outside.toUtf8() + "\"}]";
    QVERIFY(zeb::uitest::writeFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"), names));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSaveUnderStoredName"), kChildTimeoutMs), 0);
    QVERIFY(!QFileInfo::exists(outside));
    const QString saved = zeb::uitest::readChildReport().value(QStringLiteral("folder"));
    QDir parent(saved);
    // cdUp fails when the parent does not exist, so a reported folder that was never made does not
    // pass the next comparison by accident.
    QVERIFY(parent.cdUp());
    QCOMPARE(parent.canonicalPath(), QDir(listFolder(QString())).canonicalPath());
    // The list in use keeps its own folder; the save must not fall back to it.
    QVERIFY(saved != folder);
    QSettings settings(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), saved);
}

void TestZebPlayerFirstRun::childSaveUnderStoredName() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startOnStoredList(window));
    wizard(window.get())->SaveChannelListSlot(QString::fromLatin1(InitialView::kReservedListName));
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    // The folder name is known at once, but the file may follow later; the parent checks the
    // folder after this process has ended.
    QVERIFY(waitFor([&] { return QFile::exists(folder + QStringLiteral("channellist.txt")); }, 10000));
    zeb::uitest::writeChildReport({{QStringLiteral("folder"), folder}});
    closeAndEndChild(window);
}

// ---- the video view, set up while the stick starts ----

// A start with a stored list plays its channel once the stick is ready. The video view's OpenGL
// set-up is done before then, not when the stick's ready report shows the video page.
void TestZebPlayerFirstRun::videoViewBeforeTheStick() {
    QVERIFY(!storeScannedList().isEmpty());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childVideoViewBeforeTheStick"), kChildTimeoutMs), 0);
}

void TestZebPlayerFirstRun::childVideoViewBeforeTheStick() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    qputenv("ZEB_REACHABILITY_HOST", "127.0.0.1");
    // startProgram is not used, because the stick has to be unplugged between its configuration
    // and the program's start.
    QCOMPARE(vstick_configure(ZEB_DEMO_FOLDER), 0);
    // Until it is plugged in below, the stick is never ready.
    vstick_unplug();
    char name[] = "tst_zebplayer_firstrun";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QCOMPARE(ProgramStart(1, argv, window), 0);
    ZebPlayer *w = window.get();
    RenderView *view = w->m_pRenderView;
    QVERIFY(waitFor([] { return PlayListDataBase::GetAllServicePlayList()->GetCount() > 0; }, kLoadWaitMs));
    // The view's OpenGL side is valid while the stick state is still 0 and the media page is
    // shown, so the set-up cannot have come from the ready report.
    QVERIFY(waitFor([&] { return view->isValid(); }, 5000));
    QCOMPARE(w->m_nStickState, 0);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mediaView);
    // The ready stick's channel change shows the view as it was set up.
    QOpenGLContext *const context = view->context();
    vstick_plug();
    QVERIFY(waitFor([&] { return w->m_nStickState == 2; }, kStickWaitMs));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->ViedeoWidget);
    QVERIFY(waitFor([&] { return view->isVisible(); }, 5000));
    // Leaves time for a late new set-up to happen before the context is compared.
    QTest::qWait(200);
    QVERIFY(view->isValid());
    QCOMPARE(view->context(), context);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// ---- the lists emptied while the refresher edits the shown list ----

void TestZebPlayerFirstRun::clearingAgainstTheRefresher() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childClearing"), kChildTimeoutMs), 0);
}

void TestZebPlayerFirstRun::childClearing() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    // Stops the reachability reports so that they cannot act on the window during the rounds.
    stopReports(w);
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    PlayListDataBase *deleted = PlayListDataBase::GetDeletePlayList();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    std::atomic<bool> stop{false};
    // As the refresher does: under the mutex, each shown entry's record is read and its channel
    // item written.
    std::thread refresher([&] {
        while (!stop.load()) {
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            for (int i = 0; i < shown->GetCount(); ++i) {
                PlaylistItemInfo *entry = shown->GetItemInfo(i);
                entry->pChannelsItem->lcnData = entry->pServiceInfo->m_dwLcn + 1;
            }
        }
    });
    // Many short rounds let the clearing meet the refresher at different points of its pass.
    for (int round = 0; round < 200; ++round) {
        {
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            for (int i = 0; i < 20; ++i) {
                service_info_t service{};
                service.m_stService.m_dwServiceId = static_cast<u16>(i + 1);
                service.m_stService.m_dwFrqn = 474000;
                std::snprintf(service.m_pbServiceName, sizeof service.m_pbServiceName, "Service %d", i);
                all->AddNode(w->NewEntry(service));
                custom->AddNode(w->NewEntry(service));
                // Entries 0, 5, 10 and 15 go into the deleted list, so a round fills 20, 20 and 4
                // entries, each made separately.
                if (i % 5 == 0) deleted->AddNode(w->NewEntry(service));
            }
            // Even rounds show the custom list and odd rounds the all-services list. The shown
            // list is handed the pointers of its source, so emptying that source has to be
            // coordinated with the shown list, whichever of the two it is.
            PlayListDataBase *source = round % 2 ? all : custom;
            for (int i = 0; i < source->GetCount(); ++i) shown->AddNode(source->GetItemInfo(i));
        }
        // Called with the mutex released by the block above, so the refresher may be in the middle
        // of a pass when the emptying begins.
        w->ClearAllPlayLists();
        QCOMPARE(shown->GetCount(), 0);
        QCOMPARE(all->GetCount() + custom->GetCount() + deleted->GetCount(), 0);
    }
    stop = true;
    // The thread works on this function's locals by reference, so it has to end before the process
    // is taken down.
    refresher.join();
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // The default surface format has to be set before the application object is created, so that
    // the OpenGL contexts made later follow it.
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerFirstRun test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_firstrun.moc"
