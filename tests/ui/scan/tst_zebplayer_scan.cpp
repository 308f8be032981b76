// The channel search from the settings menu in the whole window, on the virtual stick serving the
// demo set with list A stored and loaded, each case in a process of its own: the manual page driven
// as the user does (a channel, frequencies the page refuses, a frequency with no multiplex, one with
// two PLPs, "Exit", the row after a restart), and the automatic search that must leave list A's
// files as they are until the user saves.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSharedMemory>
#include <QStackedWidget>
#include <QtTest>

#include <csignal>
#include <iterator>

#include "../menus/tst_menus_support.h"
#include "channel.h"
#include "chnanellistdatabase.h"
#include "dvbtext.h"
#include "initialview.h"
#include "manualsearchview.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "searchchannelview.h"
#include "settingview.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "ui_manualsearchview.h"
#include "ui_searchchannelview.h"
#include "ui_settingview.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::MiddlewareReports;
using zeb::uitest::waitFor;
using zeb::uitest::menus::readReport;
using zeb::uitest::menus::writeReport;

// Upper limits in milliseconds. kChildTimeoutMs bounds a whole child process with its waits
// together: ten minutes, against five for a single automatic scan.
constexpr int kStickWaitMs = 20000;
constexpr int kLoadWaitMs = 60000;
constexpr int kScanWaitMs = 60000;
constexpr int kAutoScanWaitMs = 300000;
constexpr int kChildTimeoutMs = 600000;

// The trailing slash matters: the path is compared as a string with the manager's current list,
// and file names are appended to it.
QString listA() { return zeb::uitest::menus::dataFolder() + QStringLiteral("ChannelList/2026_01_02_03_04_05_006/"); }
QString channelListFolder() { return zeb::uitest::menus::dataFolder() + QStringLiteral("ChannelList/"); }

// Every file of list A's folder with the hash of its bytes.
QMap<QString, QString> listFiles() {
    // The map sorts by file name, so two snapshots of the same folder give the same text in
    // describe().
    QMap<QString, QString> files;
    for (const QFileInfo &file : QDir(listA()).entryInfoList(QDir::Files)) {
        files.insert(file.fileName(),
                     QCryptographicHash::hash(zeb::uitest::readFile(file.filePath()), QCryptographicHash::Sha1).toHex());
    }
    return files;
}

// Flattens a snapshot to "name:first eight hash digits" entries, which makes a failed comparison
// readable and lets a child hand it over through the report file. An added, removed or changed
// file alters the text. A missing folder gives an empty text, equal to any other empty one.
QString describe(const QMap<QString, QString> &files) {
    QStringList out;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) out << it.key() + QLatin1Char(':') + it.value().left(8);
    return out.join(QLatin1Char(' '));
}

// Names, not paths, of the folders automatic searches work in; an empty result means none is left.
QStringList scanFolders() {
    return QDir(channelListFolder()).entryList({QStringLiteral("scan_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList shownNames() {
    QStringList names;
    // Taken before the list is fetched and held for the whole walk, so the count and the records
    // are read under one lock. Names keep the list's order, which lets a caller index them with
    // CurrentIndex().
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        const service_info_t *record = shown->GetItemInfo(i)->pServiceInfo;
        names << DvbStringToQString(record->m_pbServiceName, record->m_bSerNameLen);
    }
    return names;
}

// The TV count of the last scan report (100 %), -1 when none came.
int lastReportedTvCount() {
    const QStringList trail = MiddlewareReports::trail();
    for (int i = trail.size() - 1; i >= 0; --i) {
        // In "100%:4@474000" the part after the colon is "4@474000" and the part before the @ is
        // 4.
        if (trail[i].startsWith(QLatin1String("100%:"))) return trail[i].section(QLatin1Char(':'), 1).section(QLatin1Char('@'), 0, 0).toInt();
    }
    return -1;
}

// Whether the last status the window heard is locked on the frequency (and PLP, unless -1).
bool lockedOn(unsigned khz, int plp) {
    // Judges by the status the window holds, not by the stick, so it turns true only after the
    // report has reached the window. The decoded tuning counts only when the read returned 0.
    const tuner_status_t status = ZebController::GetTunerStatus();
    vstick_status_tuning_t tuning{};
    return vstick_read_status_tuning(&status, sizeof status, &tuning) == 0 && tuning.khz == khz &&
           (plp < 0 || tuning.plp_id == plp) && status.lockState == 1;
}

unsigned tunedKHz() {
    unsigned khz = 0;
    int plp = 0;
    // Zero stands for "no current tune", so a wait for a real frequency simply goes on.
    return vstick_current_tune(&khz, &plp) == 1 ? khz : 0;
}

}  // namespace

// The parent process runs the cases without "child" in their name; they start the child slots one
// at a time through runChild() and judge the exit code. Qt Test calls the child slots in the
// parent too, where they skip themselves. Children started by one case share its data folder, and
// the report file carries values between processes.
class TestZebPlayerScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void manualSearchFromTheMenu();
    void childManualSearch();
    void childRowRestored();
    void storedRowOutsideTheTable();
    void childStoredRowOutsideTheTable();
    void automaticSearchesKeepTheListInUse();
    void childSearchesThatEndWithoutASave();
    void childSearchFoundThenKilled();
    void childListInUseAfterTheKill();
    void childSearchFoundAndGetStarted();
    void searchAgainCancelledThenGetStarted();
    void childSearchAgainCancelledThenGetStarted();

private:
    static bool startPlaying(std::unique_ptr<ZebPlayer> &window);
    // These helpers check with QVERIFY and QCOMPARE, so a failed check returns from the helper and
    // not from the calling case; the failure is still recorded and endChild() turns it into exit
    // code 1.
    static void openManualPage(ZebPlayer *w);
    static void search(ZebPlayer *w, ManualSearchView *page);
    // SETTINGS, "Channel search", "Automatic"; the wizard's search starts in a scan folder.
    static void startAutomaticSearch(ZebPlayer *w);
    static void waitForListA(ZebPlayer *w, const QStringList &names);
    [[noreturn]] static void endChild();
};

void TestZebPlayerScan::initTestCase() {
    // A child works on the bundle its parent has installed.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerScan::init() {
    // init() runs before each slot, in a child as well. Without this return a child would wipe the
    // list, the settings and the report its parent or an earlier child left for it.
    if (zeb::uitest::isChild()) return;
    // Each case starts from empty application data, no report and a freshly stored list A.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QFile::remove(zeb::uitest::menus::reportFile());
    QVERIFY(zeb::uitest::menus::storeDemoList(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt")));
}

void TestZebPlayerScan::cleanupTestCase() {
    if (zeb::uitest::isChild()) return;
    QSharedMemory left(QStringLiteral("JQFoundationSingleApplication_Solvane TV Player"));
    // A killed child cannot detach from its single-instance segment, and on Unix the segment
    // outlives it. Attaching and detaching as the last user removes it.
    if (left.attach(QSharedMemory::ReadOnly)) left.detach();
}

// The exit code is what the parent sees of a child's checks: 1 once one has failed, otherwise 0.
// It does not return, so nothing after it in a case runs.
void TestZebPlayerScan::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Brings a child to the point where list A is loaded and the wizard is out of the way. It returns
// false instead of checking, so the calling case stops at its own QVERIFY. The stick is set up
// before ProgramStart(), so the program meets it configured.
bool TestZebPlayerScan::startPlaying(std::unique_ptr<ZebPlayer> &window) {
    qputenv("ZEB_REACHABILITY_HOST", "127.0.0.1");
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_scan";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    // Attached after the start, so the trail may lack earlier reports; the cases compare against
    // counts taken later.
    MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    // State 2 is the stick ready for use; the unplug case sees 0 while it is out and 2 again after
    // plugging.
    if (!waitFor([&] { return w->StickState() == 2 && w->m_bPlayStarted; }, kStickWaitMs)) return false;
    if (!waitFor([] { return PlayListDataBase::GetCurrentPlayList()->GetCount() > 0; }, kLoadWaitMs)) return false;
    // The automatic search opens this same overlay, so it has to be gone before a case can tell
    // that a search has shown it.
    w->WelcomeGetStartPro();
    return waitFor([&] { return !w->OverlayShown(w->m_pInitialView); }, 5000);
}

// SETTINGS, "Channel search", "Manual", clicked.
void TestZebPlayerScan::openManualPage(ZebPlayer *w) {
    w->MainButtonClicked();
    w->ShowSettingView();
    QTest::mouseClick(w->m_pSettingView->ui->ChannelSearchBt, Qt::LeftButton);
    SearchChannelView *chooser = w->m_pSearchChannelView;
    QVERIFY(chooser->isVisible());
    // The chooser begins 17 pixels left of the menu's right edge, so the two overlap by that much.
    QCOMPARE(chooser->x(), w->m_pSettingView->x() + w->m_pSettingView->width() - 17);
    QCOMPARE(chooser->height(), w->m_pSettingView->height());
    QTest::mouseClick(chooser->ui->ManualBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(w->m_pManualSearchView));
    QCOMPARE(w->m_pManualSearchView->size(), w->size());
    QVERIFY(!chooser->isVisible());
}

// Runs one search on the page's current tuning and returns when the page shows its end. The button
// works only on a Ready page, so this waits for the tune to get there first.
void TestZebPlayerScan::search(ZebPlayer *w, ManualSearchView *page) {
    QVERIFY(waitFor([&] { return page->ui->StartSearchBt->isEnabled() && page->SearchState() == ManualSearchView::Ready; }, kScanWaitMs));
    // Counted before the click: scanOver() may still hold from an earlier search, so the end
    // counts only once a newer report has come.
    const int reports = MiddlewareReports::trail().size();
    QTest::mouseClick(page->ui->StartSearchBt, Qt::LeftButton);
    QVERIFY(waitFor([&] { return MiddlewareReports::trail().size() > reports && MiddlewareReports::scanOver(); }, kScanWaitMs));
    // The page follows the middleware's report with some delay, so its own state is awaited
    // separately.
    QVERIFY(waitFor([&] { return page->SearchState() == ManualSearchView::Finished; }, kScanWaitMs));
    Q_UNUSED(w);
}

// ---- the manual page ----

void TestZebPlayerScan::manualSearchFromTheMenu() {
    // The second child starts on the data the first one left, so the order of the two is the test:
    // one leaves the page on row 1, the other must find it there.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childManualSearch"), kChildTimeoutMs), 0);
    QCOMPARE(readReport().value(QStringLiteral("row")), QStringLiteral("1"));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childRowRestored"), kChildTimeoutMs), 0);
}

void TestZebPlayerScan::childManualSearch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    const QMap<QString, QString> filesBefore = listFiles();
    QVERIFY(!filesBefore.isEmpty());
    const QString playing = shownNames().value(w->CurrentIndex());

    openManualPage(w);
    ManualSearchView *page = w->m_pManualSearchView;
    Ui::ManualSearchView *ui = page->ui.get();
    QCOMPARE(ui->ChannelComboBox->currentText(), QStringLiteral("21"));
    // CH21 is tuned at once; the bars show the signal there.
    QVERIFY(waitFor([] { return tunedKHz() == 474000; }, kScanWaitMs));
    QVERIFY(waitFor([&] { return ui->StrengtPprogressBar->value() > 0 && ui->QualityProgressBar->value() > 0; }, kScanWaitMs));
    search(w, page);
    // The page's text is held against the middleware's own count, so the test need not know how
    // many services the multiplex carries.
    const int found = lastReportedTvCount();
    QVERIFY(found > 0);
    QCOMPARE(ui->DTVChannelNumber->text(), QStringLiteral(" %1 services found").arg(found));
    QVERIFY(w->HideManualSearch.isActive());
    QCOMPARE(w->HideManualSearch.interval(), 5000);
    const QStringList names = shownNames();
    // List A may hold these services already; a count of exactly 1 shows that the search merged
    // them without doubling.
    for (const QString &name : {QStringLiteral("Zeb Eins"), QStringLiteral("Zeb Zwei")}) QCOMPARE(names.count(name), 1);
    QCOMPARE(names.count(QStringLiteral("Zeb Internet Radio")), 0);
    // The timer checked above hides the page after five seconds; three times that is allowed.
    QVERIFY(waitFor([&] { return !w->OverlayShown(page); }, 15000));

    // 490: no multiplex there; the page stays and list A is as it was.
    openManualPage(w);
    const QStringList namesBefore = shownNames();
    ui->FrequencyComboBox->lineEdit()->clear();
    QTest::keyClicks(ui->FrequencyComboBox->lineEdit(), QStringLiteral("490"));
    // Rows are 8 MHz apart from 474 on channel 21, so 490 is (490 - 474) / 8 = 2 rows on: channel
    // 23.
    QCOMPARE(ui->ChannelComboBox->currentText(), QStringLiteral("23"));
    QVERIFY(waitFor([] { return tunedKHz() == 490000; }, kScanWaitMs));
    search(w, page);
    QCOMPARE(ui->DTVChannelNumber->text(), QStringLiteral(" 0 services found"));
    // With nothing found the hide timer stays off, so the user can go on to another frequency.
    QVERIFY(!w->HideManualSearch.isActive());
    QTest::qWait(500);
    QVERIFY(w->OverlayShown(page));
    QCOMPARE(shownNames(), namesBefore);
    QCOMPARE(describe(listFiles()), describe(filesBefore));

    // Entries the page refuses: the hint, nothing tuned, "Search" disabled.
    const unsigned tunedBefore = tunedKHz();
    // The window's record of the last frequency it sent; it must stay the same while refused text
    // is typed.
    const u32 sentBefore = w->m_dwManualTunedFrequency;
    const QString hint = QStringLiteral("Enter a frequency from 470 to 862 MHz.");
    // No number, an empty field, and one value on each side of the allowed 470 to 862.
    for (const QString &typed : {QStringLiteral("abc"), QString(), QStringLiteral("100"), QStringLiteral("900")}) {
        ui->FrequencyComboBox->lineEdit()->clear();
        QTest::keyClicks(ui->FrequencyComboBox->lineEdit(), typed);
        QVERIFY2(!ui->StartSearchBt->isEnabled(), qPrintable(typed));
        QCOMPARE(ui->blankLabel->text(), hint);
        QCOMPARE(ui->SearchStateView->currentWidget(), ui->BlankPage);
        QCOMPARE(w->m_dwManualTunedFrequency, sentBefore);
    }
    // Going back to a valid row must tune again and clear the hint.
    ui->FrequencyComboBox->setCurrentIndex(0);
    QVERIFY(waitFor([] { return tunedKHz() == 474000; }, kScanWaitMs));
    QVERIFY(ui->blankLabel->text().isEmpty());
    // An empty bandwidth is refused like a bad frequency, while the frequency already sent stays
    // 474000.
    ui->BandwidthLineEdit->selectAll();
    QTest::keyClick(ui->BandwidthLineEdit, Qt::Key_Backspace);
    QVERIFY(!ui->StartSearchBt->isEnabled());
    QCOMPARE(ui->blankLabel->text(), hint);
    QCOMPARE(w->m_dwManualTunedFrequency, 474000u);
    Q_UNUSED(tunedBefore);
    QTest::keyClicks(ui->BandwidthLineEdit, QStringLiteral("8"));
    QVERIFY(ui->StartSearchBt->isEnabled());
    // The user waits for the signal before picking the next channel: the bars, at 0 since the
    // tune, show a report that came after it.
    QVERIFY(waitFor([&] { return ui->StrengtPprogressBar->value() > 0 && lockedOn(474000, -1); }, kScanWaitMs));

    // 482: both PLPs' services join the list; an edit during the scan changes nothing of that.
    ui->ChannelComboBox->setCurrentIndex(1);
    // Searched once the first PLP is locked and the bars show it, as the user waits for them.
    QVERIFY(waitFor([&] { return lockedOn(482000, 0) && ui->StrengtPprogressBar->value() > 0; }, kScanWaitMs));
    // Row 1 is channel 22 at 482 MHz. Both PLPs are expected from this one search, though only PLP
    // 0 was locked before it.
    search(w, page);
    const QStringList after482 = shownNames();
    for (const char *name : {"Zeb HD", "Zeb Sport HD", "Zeb Kino 10 Bit", "Zeb Kinder"})
        QVERIFY2(after482.count(QString::fromUtf8(name)) == 1,
                 qPrintable(after482.join(", ") + " / " + MiddlewareReports::trail().join(" ")));

    // "Exit" plays the current channel again.
    w->HideManualSearch.stop();
    // Decoder starts up to here are not counted, so the wait below accepts only one that follows
    // "Exit".
    const size_t startsBefore = MiddlewareReports::decoderStarts().size();
    QTest::mouseClick(ui->ExitButton, Qt::LeftButton);
    QVERIFY(!w->OverlayShown(page));
    QCOMPARE(page->SearchState(), int(ManualSearchView::NoStick));
    // The entry is cleared, so the chooser shows no choice left from this visit.
    QVERIFY(!w->m_pSearchChannelView->ui->ManualBt->isChecked());
    const service_info_t *current = w->CurrentItem()->pServiceInfo;
    DecoderEsInfo_t start{};
    QVERIFY(MiddlewareReports::waitForStart(current->m_stService.m_dwServiceId, startsBefore, kScanWaitMs, &start));
    QVERIFY(!playing.isEmpty());
    // Written while the page still exists; the parent expects "1", the row of 482 MHz.
    writeReport({{QStringLiteral("row"), QString::number(ui->ChannelComboBox->currentIndex())}});
    // Queued so that the close happens inside exec(); a close before it would come too early to
    // end the loop.
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerScan::childRowRestored() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    // Checked without opening the page: the stored row is in place once the program has started.
    QCOMPARE(w->m_pManualSearchView->ui->ChannelComboBox->currentText(), QStringLiteral("22"));
    QCOMPARE(w->m_pManualSearchView->ui->FrequencyComboBox->currentText(), QStringLiteral("482MHZ"));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerScan::storedRowOutsideTheTable() {
    {
        // The inner block destroys the settings object, which writes the file, before the child
        // starts and reads it.
        QSettings settings(zeb::uitest::menus::configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ManualSearch/ComboBoxIndex"), 40);
    }
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStoredRowOutsideTheTable"), kChildTimeoutMs), 0);
}

void TestZebPlayerScan::childStoredRowOutsideTheTable() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    openManualPage(w);
    // The stored row 40 is not used: the page falls back to its first row and tunes that row's
    // frequency.
    QCOMPARE(w->m_pManualSearchView->ui->ChannelComboBox->currentText(), QStringLiteral("21"));
    QVERIFY(waitFor([] { return tunedKHz() == 474000; }, kScanWaitMs));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// ---- the list in use and the automatic search ----

namespace {

// The frequencies of the demo set that lock.
const unsigned kDemoKHz[] = {474000, 482000, 546000};
// The scan reaches this frequency at about 60 %.
constexpr unsigned kPastHalfKHz = 666000;

// Reports that rebuild the window's lists and may reach it while a search runs: a late list load,
// a merged multiplex update.
struct LateReport {
    const char *name;
    u32 event;
    // May be null when length is 0, as in the first report below.
    const u8 *data;
    u32 length;
};
const u8 kMerged = 1;
const LateReport kLateReports[] = {
    {"list loaded", EVENT_CHANNEL_LIST_LOADED, nullptr, 0},
    {"update merged", EVENT_CHANNEL_UPDATE_RESULT, &kMerged, EVENT_CHANNEL_UPDATE_RESULT_SIZE},
};

// "37%:2@474000" gives 37. The trail keeps earlier searches, whose last entry may be 100%, so this
// is meaningful only after a report of the current search has come; startAutomaticSearch() waits
// for one.
int lastPercent() {
    const QStringList trail = MiddlewareReports::trail();
    return trail.isEmpty() ? -1 : trail.last().section(QLatin1Char('%'), 0, 0).toInt();
}

}  // namespace

void TestZebPlayerScan::startAutomaticSearch(ZebPlayer *w) {
    w->MainButtonClicked();
    w->ShowSettingView();
    QTest::mouseClick(w->m_pSettingView->ui->ChannelSearchBt, Qt::LeftButton);
    const int reports = MiddlewareReports::trail().size();
    QTest::mouseClick(w->m_pSearchChannelView->ui->AutomaticBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(w->m_pInitialView));
    QCOMPARE(w->m_pInitialView->GetCurrentPage(), int(InitialView::kSearchingPage));
    // Exactly one: the search has made its folder by the time its page shows, and none is left
    // from a search before it.
    QCOMPARE(scanFolders().size(), 1);
    QVERIFY(waitFor([&] { return MiddlewareReports::trail().size() > reports; }, kScanWaitMs));
}

// The common end of a search that was not saved: the wizard closes, list A is shown and in use
// again, and the scan folder is gone. The list and the folder are polled, as both may lag behind
// the wizard.
void TestZebPlayerScan::waitForListA(ZebPlayer *w, const QStringList &names) {
    QVERIFY(waitFor([&] { return !w->OverlayShown(w->m_pInitialView); }, kScanWaitMs));
    QVERIFY2(waitFor([&] { return shownNames() == names; }, kLoadWaitMs), qPrintable(shownNames().join(", ")));
    QCOMPARE(ZebPlayerManager::GetInstance()->GetCurrentChannelList(), listA());
    QVERIFY2(waitFor([] { return scanFolders().isEmpty(); }, kScanWaitMs), qPrintable(scanFolders().join(", ")));
}

void TestZebPlayerScan::automaticSearchesKeepTheListInUse() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSearchesThatEndWithoutASave"), kChildTimeoutMs), 0);
    // The child ends by SIGKILL, for which runChild() is expected to give -2 instead of an exit
    // code. The child after it relies on the folder and the report this one leaves.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSearchFoundThenKilled"), kChildTimeoutMs), -2);
    // A scan folder is left by the kill; the next start removes it.
    QCOMPARE(scanFolders().size(), 1);
    // The child wrote this snapshot before its search began, so the comparison covers the search
    // and the kill.
    QCOMPARE(describe(listFiles()), readReport().value(QStringLiteral("files")));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childListInUseAfterTheKill"), kChildTimeoutMs), 0);
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSearchFoundAndGetStarted"), kChildTimeoutMs), 0);
}

void TestZebPlayerScan::childSearchesThatEndWithoutASave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    const QStringList names = shownNames();
    // The reference for all endings below; each search must leave these files byte for byte the
    // same.
    const QString files = describe(listFiles());
    InitialView *wizard = w->m_pInitialView;

    // Nothing found (no frequency locks): the failed page's "Cancel" ends on list A.
    for (unsigned khz : kDemoKHz) vstick_set_signal(khz, 0, 0, 0);
    startAutomaticSearch(w);
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() == InitialView::kSearchFailedPage; }, kAutoScanWaitMs));
    QCOMPARE(describe(listFiles()), files);
    QTest::mouseClick(wizard->SearchFailed_CancelButton, Qt::LeftButton);
    waitForListA(w, names);
    QCOMPARE(describe(listFiles()), files);
    // The demo frequencies must lock again for the searches that follow.
    for (unsigned khz : kDemoKHz) vstick_clear_signal(khz);

    // Cancelled past 50 %: the stick holds the answer of a frequency there, so the click lands on
    // a running scan however slowly this process gets to it.
    vstick_hold_tune(kPastHalfKHz);
    startAutomaticSearch(w);
    QVERIFY(waitFor([] { return vstick_held_tune() == kPastHalfKHz; }, kAutoScanWaitMs));
    QVERIFY2(waitFor([] { return lastPercent() >= 50; }, kScanWaitMs), qPrintable(MiddlewareReports::trail().join(" ")));
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    // Each rebuilds from the search's emptied lists; list A's files stay as they are.
    for (const LateReport &report : kLateReports) {
        // Set by hand so that its clearing shows the window has handled the report; without it the
        // wait below would pass at once.
        w->m_bChannelLocked = true;
        QCOMPARE(EVENT_SendEvent(report.event, report.data, report.length), 1);
        QVERIFY2(waitFor([&] { return !w->ChannelLocked(); }, kScanWaitMs), report.name);
        QVERIFY2(describe(listFiles()) == files, qPrintable(QLatin1String(report.name) + QLatin1String(": ") + describe(listFiles())));
    }
    // The scan is still held where it was, so both reports arrived while it was running.
    QCOMPARE(vstick_held_tune(), kPastHalfKHz);
    QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kSearchingPage));
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    // Released after the click, so the cancel is given while the scan still waits for its answer.
    vstick_release_tune();
    waitForListA(w, names);
    QCOMPARE(describe(listFiles()), files);

    // The stick pulled mid-scan: the scan ends early and saves nothing into list A.
    startAutomaticSearch(w);
    QVERIFY(waitFor([] { return lastPercent() >= 20; }, kAutoScanWaitMs));
    vstick_unplug();
    QVERIFY(waitFor([&] { return w->StickState() == 0; }, kStickWaitMs));
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() != InitialView::kSearchingPage; }, kAutoScanWaitMs));
    // Leaves a second for a late save that would change list A's files.
    QTest::qWait(1000);
    QCOMPARE(describe(listFiles()), files);
    vstick_plug();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    // Which page follows depends on whether anything was found before the stick went, so both ways
    // back to list A are covered.
    if (wizard->GetCurrentPage() == InitialView::kSearchFailedPage) {
        QTest::mouseClick(wizard->SearchFailed_CancelButton, Qt::LeftButton);
    } else {
        wizard->ShowPage(InitialView::kBackToMenuAutoSearch);
    }
    waitForListA(w, names);
    QCOMPARE(describe(listFiles()), files);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    // Compared once more after the shutdown, which could itself have written the list.
    QCOMPARE(describe(listFiles()), files);
    endChild();
}

void TestZebPlayerScan::childSearchFoundThenKilled() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    const QString files = describe(listFiles());
    // Written before the search, because nothing can be handed over after the kill.
    writeReport({{QStringLiteral("files"), files}, {QStringLiteral("names"), shownNames().join(QLatin1Char('|'))}});
    startAutomaticSearch(w);
    QVERIFY(waitFor([&] { return w->m_pInitialView->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kAutoScanWaitMs));
    // The scan's list is saved where it scanned, not into list A.
    const QString scanned = channelListFolder() + scanFolders().value(0) + QStringLiteral("/channellist.txt");
    // A missing file has size 0, so this waits both for the file to appear and for its content.
    QVERIFY(waitFor([&] { return QFileInfo(scanned).size() > 0; }, kScanWaitMs));
    QCOMPARE(describe(listFiles()), files);
    // This signal cannot be handled, so no destructor, no save and no folder cleanup runs, as when
    // the program dies at the result page.
    std::raise(SIGKILL);
}

void TestZebPlayerScan::childListInUseAfterTheKill() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QMap<QString, QString> before = readReport();
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    // The start itself has to remove the folder the killed process left; no wait is granted here.
    QVERIFY(scanFolders().isEmpty());
    QCOMPARE(ZebPlayerManager::GetInstance()->GetCurrentChannelList(), listA());
    QCOMPARE(shownNames().join(QLatin1Char('|')), before.value(QStringLiteral("names")));
    // A plays.
    w->ChanageChannel();
    DecoderEsInfo_t start{};
    // With 0 as the starting count, any recorded start of this service will do.
    QVERIFY(MiddlewareReports::waitForStart(w->CurrentItem()->pServiceInfo->m_stService.m_dwServiceId, 0, kScanWaitMs, &start));
    QCOMPARE(describe(listFiles()), before.value(QStringLiteral("files")));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerScan::childSearchFoundAndGetStarted() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    const QString files = describe(listFiles());
    startAutomaticSearch(w);
    InitialView *wizard = w->m_pInitialView;
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kAutoScanWaitMs));
    QTest::mouseClick(wizard->SearchStartButton, Qt::LeftButton);
    QVERIFY(waitFor([&] { return !w->OverlayShown(wizard); }, kScanWaitMs));
    // The reserved name holds the scan and is the list in use.
    const QString reserved = ChnanelListDataBase::GetInstance()->GetChannelListPath(QString::fromLatin1(InitialView::kReservedListName));
    QVERIFY(!reserved.isEmpty());
    QCOMPARE(ZebPlayerManager::GetInstance()->GetCurrentChannelList(), reserved);
    // Folders named scan_ are removed at the next start, so a list that is to stay must not live
    // in one.
    QVERIFY(!QDir(reserved).dirName().startsWith(QLatin1String("scan_")));
    // The path may come with native separators, so it is converted before the file name is
    // appended.
    QVERIFY(waitFor([&] { return QFileInfo(QDir::fromNativeSeparators(reserved) + QStringLiteral("/channellist.txt")).size() > 0; }, kScanWaitMs));
    QVERIFY2(waitFor([] { return scanFolders().isEmpty(); }, kScanWaitMs), qPrintable(scanFolders().join(", ")));
    QCOMPARE(describe(listFiles()), files);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerScan::searchAgainCancelledThenGetStarted() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSearchAgainCancelledThenGetStarted"), kChildTimeoutMs), 0);
}

// A search that found every channel, then "Channel search" on its result page cancelled part-way:
// the page shows what the cancelled search found, and "Get started" keeps those channels, not the
// first search's.
void TestZebPlayerScan::childSearchAgainCancelledThenGetStarted() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;
    startAutomaticSearch(w);
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kAutoScanWaitMs));
    // The first search's full count, the upper bound for the second search below.
    const qint64 everything = w->m_nFoundChannels;

    // Held on the last frequency that locks: the two before it are found.
    const unsigned last = kDemoKHz[std::size(kDemoKHz) - 1];
    vstick_hold_tune(last);
    // Marks where the second search's reports begin, since the trail still holds the first
    // search's.
    const int reports = MiddlewareReports::trail().size();
    QTest::mouseClick(wizard->Search_ChannelSearchButton, Qt::LeftButton);
    QVERIFY(waitFor([&] { return vstick_held_tune() == last; }, kAutoScanWaitMs));
    // Adds up the TV counts in the second search's reports: "10%:3@474000" and "12%:4@482000" give
    // 7.
    const auto foundSoFar = [reports] {
        const QStringList trail = MiddlewareReports::trail().mid(reports);
        qint64 tv = 0;
        for (const QString &report : trail) tv += report.section(QLatin1Char(':'), 1).section(QLatin1Char('@'), 0, 0).toInt();
        return tv;
    };
    QVERIFY(waitFor([&] { return MiddlewareReports::trail().mid(reports).join(QLatin1Char(' ')).contains(QStringLiteral("@482000")); }, kScanWaitMs));
    // The window counts as it handles the reports, so its number is taken only once it has caught
    // up with the trail.
    QVERIFY(waitFor([&] { return w->m_nFoundChannels == foundSoFar(); }, kScanWaitMs));
    const qint64 found = w->m_nFoundChannels;
    // Strictly between 0 and the full count; otherwise the checks below could not tell the second
    // search's channels from the first's.
    QVERIFY2(found > 0 && found < everything, qPrintable(QStringLiteral("%1 of %2").arg(found).arg(everything)));
    QTest::mouseClick(wizard->CancelSearchButton, Qt::LeftButton);
    vstick_release_tune();
    // Cancelled from here, the search ends on the result page, while one cancelled after starting
    // from the menu goes back to list A.
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    QCOMPARE(qint64(wizard->SearchSucceedListWidget->count()), found);

    QTest::mouseClick(wizard->SearchStartButton, Qt::LeftButton);
    QVERIFY(waitFor([&] { return !w->OverlayShown(wizard); }, kScanWaitMs));
    const QString reserved = ChnanelListDataBase::GetInstance()->GetChannelListPath(QString::fromLatin1(InitialView::kReservedListName));
    QVERIFY(waitFor([&] { return QFileInfo(QDir::fromNativeSeparators(reserved) + QStringLiteral("/channellist.txt")).size() > 0; }, kScanWaitMs));
    // The middleware's own list must hold the second search's count; the full count here would
    // mean the first search's channels were kept.
    QCOMPARE(qint64(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL)), found);
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

ZEB_QTEST_MAIN(TestZebPlayerScan)
#include "tst_zebplayer_scan.moc"
