// The main window and the program's start and stop. Every case that starts the middleware runs in a
// child process of its own (the middleware starts once per process): start on the virtual stick
// serving the demo set, close, the scan and the channel change, the list updates, the saved and the
// locale's language; the single-instance guard runs the built program itself.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>
#include <thread>

#include "channel.h"
#include "dt_clock.h"
#include "globalapplication.h"
#include "layer.h"
#include "ks_task.h"
#include "messagebox.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "progressview.h"
#include "refreshepgdatethread.h"
#include "settings.h"
#include "singleapplicationcheck.h"
#include "viocecontralbt.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayer.h"
#include "tst_zebplayer_support.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::buildWindow;
using zeb::uitest::waitFor;

// The waits are nested so that the innermost one gives up first. The longest child, childScan, can
// use 20 s for the start, 120 s for the scan, 20 s for the tune and about 30 s of short waits,
// roughly 190 s in all. That stays below the 240 s after which the parent stops waiting, so a
// failing check is reported by the child itself.
constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 120000;
constexpr int kChildTimeoutMs = 240000;
// A program's start on a loaded machine, up to its single-instance check.
constexpr int kStartWaitMs = 120000;
// A cell of the event table that no module of the program uses.
constexpr u32 kObserverModule = EVENT_MAX_MODULES - 1;

// Counted in observe, which can be called off the main thread, while childScan polls them in its
// waits; hence atomics. They count over the whole process, so a case compares with a value it took
// before, not with zero.
std::atomic<int> g_decoderStarts{0};
std::atomic<int> g_updateResults{0};

// Counts arrivals only and ignores the payload: an update result of 0 raises g_updateResults just
// as a result of 1 does.
void observe(u32, u32 event, void *, const void *, u32) {
    if (event == EVENT_SET_DECODER_PLAY_START) ++g_decoderStarts;
    if (event == EVENT_CHANNEL_UPDATE_RESULT) ++g_updateResults;
}

// The child's findings for the parent, one "key=value" a line, in the shared home.
QString reportFile() { return zeb::uitest::homePath() + QStringLiteral("/child-report.txt"); }

// Joins the first 24 bytes of each row's service in list order, so comparing two results checks
// length, order and identity in one go: three rows give 72 bytes, and a missing or swapped row
// makes the arrays differ. The bytes are raw memory, so a changed layout of m_stService has to be
// followed here.
QByteArray serviceKeys(PlayListDataBase *list) {
    QByteArray keys;
    for (int i = 0; i < list->GetCount(); ++i) {
        keys.append(reinterpret_cast<const char *>(&list->GetItemInfo(i)->pServiceInfo->m_stService), 24);
    }
    return keys;
}

}  // namespace

// The cases come in pairs. A parent slot starts this same program again with the name of its child
// slot, then judges the exit code and, where there is one, the report the child wrote. Qt Test
// also calls the child slots in the parent's own run, so each of them skips itself when isChild()
// is false. A new pair needs both halves, and the name in the runChild string has to match the
// child slot exactly.
class TestZebPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void placement_data();
    void placement();
    void testServerOption_data();
    void testServerOption();

    void startShowsTheLogoPageAndCloseEndsCleanly();
    void childStartAndClose();
    void scanFillsTheListsAndTunesRowZero();
    void childScan();
    void restoredLanguage_data();
    void restoredLanguage();
    void childRestore();
    void languageSwitchRetranslates_data();
    void languageSwitchRetranslates();
    void childLanguageSwitch();
    void fullServiceNamesStayWithinTheirField();
    void childFullServiceName();
    void everyWiredSignalReachesItsSlotOnce();
    void childWiredSignals();
    void runTimeFile();
    void childRunTime();
    void stickTextsAreReadWithinTheirFields();
    void childStickTexts();
    void stickRemovalClearsTheWindow();
    void childStickRemoval();
    void secondInstanceIsRefused();
    void wakeResetsTheStick();
    void childWake();

private:
    // Child side: the demo set on the virtual stick, then the program's start.
    bool startProgram(std::unique_ptr<ZebPlayer> &window);
    // Child side: ends the child with 0 when every check held.
    [[noreturn]] static void endChild();
    static void writeReport(const QStringList &lines);
    static QMap<QString, QString> readReport();
    static QString dataFolder();
};

// Runs in the parent and again in each child. Closing the module menus is needed in both, while
// the bundle is installed once, by the parent, before any child starts.
void TestZebPlayer::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

// Qt Test calls this before each test function and each data row. The child has to leave early:
// its parent has set ZEB_TEST_LOCALE and ZEB_TEST_SETTINGS after its own init, and clearing them
// here again would take the row's values away before the child slot reads them.
void TestZebPlayer::init() {
    if (zeb::uitest::isChild()) return;
    // Each child starts with no data folder, no settings and no report.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QFile::remove(reportFile());
    qunsetenv("ZEB_TEST_LOCALE");
    qunsetenv("ZEB_TEST_SETTINGS");
}

// Ends with a slash, so callers append relative names such as Configure/Config.ini. The folder
// lies below AppDataLocation, which init removes as a whole, so settings left by one row cannot
// reach the next.
QString TestZebPlayer::dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Brivo Vidlet Player/");
}

// One entry per line, so a value must not contain a line break; it would be cut there when read
// back.
void TestZebPlayer::writeReport(const QStringList &lines) {
    zeb::uitest::writeFile(reportFile(), lines.join(QLatin1Char('\n')).toUtf8());
}

QMap<QString, QString> TestZebPlayer::readReport() {
    QMap<QString, QString> values;
    for (const QByteArray &line : zeb::uitest::readFile(reportFile()).split('\n')) {
        // Splits at the first equals sign only, so "a=b=c" gives the key "a" with the value "b=c".
        // An empty line or one without a key is dropped, and "close=" is kept with an empty value.
        const int at = line.indexOf('=');
        if (at > 0) values.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
    }
    return values;
}

// Sets up the virtual stick before ProgramStart, so the program meets the demo set from its first
// look at the device. Returns false when the stick cannot be configured, the start returns
// non-zero, or the stick has not reached state 2 within 20 s. The window then belongs to the
// caller.
bool TestZebPlayer::startProgram(std::unique_ptr<ZebPlayer> &window) {
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    // Laid out like the arguments of a real main: a writable name and a null pointer behind the
    // last argument, which the count of 1 leaves out.
    char name[] = "tst_zebplayer";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    // Registered only once the program is up, so an event that passed during the start is not in
    // the counters.
    EVENT_RegisterNotifyCallback(&observe, nullptr, kObserverModule, EVENT_SET_DECODER_PLAY_START);
    EVENT_RegisterNotifyCallback(&observe, nullptr, kObserverModule, EVENT_CHANNEL_UPDATE_RESULT);
    return waitFor([&] { return window->StickState() == 2; }, kStickWaitMs);
}

// A failed QVERIFY or QCOMPARE returns from the child slot before this call; the check of
// currentTestFailed covers failures that were recorded without leaving the slot. The call does not
// return, so the destructors of the slot's locals, the window among them, do not run on this path.
void TestZebPlayer::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// The width is 1338 only on a screen wider than that, otherwise 1195. The height is 753 plus the
// title bar only if the screen is higher than that sum, otherwise 708 plus the title bar. Halves
// are rounded down. For 1920 x 1080 with a bar of 20: x is (1920 - 1338) / 2 = 291, the height is
// 753 + 20 = 773, and y is (1080 - 753) / 2 = 163, centred without the bar.
void TestZebPlayer::placement_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<QRect>("window");
    QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << 20 << QRect(291, 163, 1338, 773);
    QTest::newRow("1280 x 720: minimum size") << QRect(0, 0, 1280, 720) << 20 << QRect(42, 6, 1195, 728);
    QTest::newRow("1338 wide is not wider") << QRect(0, 0, 1338, 1080) << 0 << QRect(71, 163, 1195, 753);
    // The limit is strict: 753 + 20 = 773 is not less than a screen height of 773, so the small
    // height 708 + 20 = 728 applies and y is (773 - 708) / 2 = 32. The next row, one pixel higher,
    // gets the large height.
    QTest::newRow("height with the title bar") << QRect(0, 0, 1920, 773) << 20 << QRect(291, 32, 1338, 728);
    QTest::newRow("one pixel higher") << QRect(0, 0, 1920, 774) << 20 << QRect(291, 10, 1338, 773);
    // The screen's own origin is added to the centred position: 1920 + (1601 - 1338) / 2 = 1920 +
    // 131 = 2051.
    QTest::newRow("second screen, odd remainders") << QRect(1920, 0, 1601, 901) << 0 << QRect(2051, 74, 1338, 753);
}

void TestZebPlayer::placement() {
    QFETCH(QRect, screen);
    QFETCH(int, titleBar);
    QFETCH(QRect, window);
    QCOMPARE(ZebPlayer::InitialGeometry(screen, titleBar), window);
}

void TestZebPlayer::testServerOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("server");
    QTest::newRow("none") << QStringList{"ZebPlayer"} << QString();
    QTest::newRow("dash") << QStringList{"ZebPlayer", "-korvel_test_server", "http://127.0.0.1:8080/"}
                          << "http://127.0.0.1:8080/";
    QTest::newRow("slash") << QStringList{"ZebPlayer", "/korvel_test_server", "http://127.0.0.1/a"} << "http://127.0.0.1/a";
    // Nothing follows the option here, so there is no value to take and the result stays empty.
    QTest::newRow("last position ignored") << QStringList{"ZebPlayer", "-korvel_test_server"} << QString();
    QTest::newRow("twice: the second wins")
        << QStringList{"ZebPlayer", "-korvel_test_server", "http://127.0.0.1/1", "/korvel_test_server", "http://127.0.0.1/2"}
        << "http://127.0.0.1/2";
    QTest::newRow("capitals not recognised") << QStringList{"ZebPlayer", "-KORVEL_TEST_SERVER", "http://127.0.0.1/"}
                                             << QString();
    QTest::newRow("a value is not an option")
        << QStringList{"ZebPlayer", "-korvel_test_server", "-korvel_test_server", "http://127.0.0.1/"}
        << "-korvel_test_server";
}

void TestZebPlayer::testServerOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, server);
    // The byte arrays own the text and argv only points into them, so they have to stay alive and
    // unchanged until the call is over. The closing null pointer is not counted, which is why the
    // count comes from bytes and not from argv.
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments) bytes.push_back(argument.toLatin1());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes) argv.push_back(argument.data());
    argv.push_back(nullptr);
    QCOMPARE(TestServerArgument(static_cast<int>(bytes.size()), argv.data()), server);
}

// The files are read after the child has ended, so they show what the whole run, stop included,
// left on disk. The data path comes from the child's report, which makes this a check of the path
// the program really uses.
void TestZebPlayer::startShowsTheLogoPageAndCloseEndsCleanly() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStartAndClose"), kChildTimeoutMs), 0);
    const auto report = readReport();
    QCOMPARE(report.value(QStringLiteral("standbys")), QStringLiteral("1"));
    const QString data = report.value(QStringLiteral("data"));
    QVERIFY(!data.isEmpty());
    QCOMPARE(zeb::uitest::readFile(data + QStringLiteral("SystemInfo.txt")),
             QByteArray("System Manufacturer: \nSystem Model: \n"));
    const QJsonDocument names =
        QJsonDocument::fromJson(zeb::uitest::readFile(data + QStringLiteral("Configure/ChannelListName.json")));
    QVERIFY(names.isArray());
    QVERIFY(names.array().isEmpty());
}

void TestZebPlayer::childStartAndClose() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Brivo Vidlet Player (v" ZEB_PROJECT_VERSION ")"));
    auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QVERIFY(pages);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("mediaView"));
    for (const char *name : {"TitleWidget", "MaxNorSatcke", "VideoView", "ViedeoWidget", "SolvaneLogoView"}) {
        QVERIFY2(window->findChild<QWidget *>(QLatin1String(name)), name);
    }
    const QString data = ZebPlayerManager::GetInstance()->GetDataPath();
    // main's loop: it ends when the window closes.
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    // The report is written after the stop, so the standby count includes what the stop does to
    // the stick. The parent expects exactly one.
    ProgramStop(window);
    writeReport({QStringLiteral("data=") + data,
                 QStringLiteral("standbys=%1").arg(vstick_standby_count())});
    endChild();
}

void TestZebPlayer::scanFillsTheListsAndTunesRowZero() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childScan"), kChildTimeoutMs), 0);
}

void TestZebPlayer::childScan() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    ZebPlayer *w = window.get();
    zeb::uitest::leaveFirstRun(w);
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();

    w->AutoSearchSearchBtClicked();
    QVERIFY(waitFor([&] { return all->GetCount() > 0; }, kScanWaitMs));
    const int services = static_cast<int>(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL));
    QVERIFY(services > 1);
    QCOMPARE(all->GetCount(), services);
    for (int i = 0; i < services; ++i) {
        const service_info_t *record = all->GetItemInfo(i)->pServiceInfo;
        QCOMPARE(int(record->m_bIsVaild), 1);
        // The record's name may fill its field without a terminator, so its length is bounded by
        // the field size. The row's own copy is measured with a bound one larger: a full name of
        // 128 bytes gives 128 on both sides, but a copy that lost its terminator would give 129.
        QCOMPARE(qstrnlen(all->GetItemInfo(i)->pChannelsItem->channelsName, SERVICE_NAME_MAX + 1),
                 qstrnlen(record->m_pbServiceName, SERVICE_NAME_MAX));
    }
    // The custom list holds the same services in the same order, yet in items of its own, as the
    // next check shows. The list on show then matches the custom one.
    QCOMPARE(serviceKeys(custom), serviceKeys(all));
    QVERIFY(custom->GetItemInfo(0) != all->GetItemInfo(0));
    QCOMPARE(serviceKeys(shown), serviceKeys(custom));
    QCOMPARE(w->CurrentIndex(), 0);

    // Before the start-up flow hands over, the change only tunes: zapper command 7.
    const u32 khz = shown->GetItemInfo(0)->pServiceInfo->m_stService.m_dwFrqn;
    QVERIFY(w->DeviceNotReadyBox->isVisible());
    unsigned tuned = 0;
    int plp = 0;
    // The tuned frequency is read from the virtual stick, not from the window, so this proves that
    // the change to row 0 arrived at the device.
    QVERIFY(waitFor([&] { return vstick_current_tune(&tuned, &plp) == 1 && tuned == khz; }, kStickWaitMs));
    QVERIFY(waitFor([&] { return !w->DeviceNotReadyBox->isVisible(); }, 5000));
    // An event that must not come cannot be waited for. The half second gives a late decoder start
    // the time to show up before the counter is checked.
    QTest::qWait(500);
    QCOMPARE(g_decoderStarts.load(), 0);

    // A multiplex that changed: locked, command 6 confirms, its result (event 24) unlocks.
    // The lock is read right after the window's slot: the result can follow within one turn of events.
    const int results = g_updateResults.load();
    bool lockedOnNotice = false;
    // Slots run in the order they were connected. The window connected its own when it was built,
    // so this one runs after it and finds the lock already set. It writes to a local variable,
    // hence the disconnect once the wait is over.
    const QMetaObject::Connection seen = QObject::connect(w->Controller(), &ZebController::ChannelNeedUpdateSig, w,
                                                          [&] { lockedOnNotice = w->ChannelLocked(); });
    QCOMPARE(EVENT_SendEvent(EVENT_CHANNEL_NEED_UPDATE, nullptr, 0), 1);
    QVERIFY(waitFor([&] { return g_updateResults.load() > results && !w->ChannelLocked(); }, 10000));
    QObject::disconnect(seen);
    QVERIFY(lockedOnNotice);

    // Event 24: 0 only unlocks, 1 rebuilds the lists.
    w->m_bChannelLocked = true;
    // The address of row 0 is the sign of a rebuild: a result of 0 has to leave the same item in
    // place, while a result of 1 has to replace it and end with the same number of services.
    const PlaylistItemInfo *before = all->GetItemInfo(0);
    const u8 no = 0;
    QCOMPARE(EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &no, 1), 1);
    QVERIFY(waitFor([&] { return !w->ChannelLocked(); }, 5000));
    QCOMPARE(all->GetItemInfo(0), before);
    w->m_bChannelLocked = true;
    const u8 yes = 1;
    QCOMPARE(EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &yes, 1), 1);
    QVERIFY(waitFor([&] { return !w->ChannelLocked(); }, 5000));
    QVERIFY(all->GetItemInfo(0) != before);
    QCOMPARE(all->GetCount(), services);

    // A forced tune moves the current row to the service without a zapper command.
    const dvb_service_t target = shown->GetItemInfo(2)->pServiceInfo->m_stService;
    QCOMPARE(EVENT_SendEvent(EVENT_FORCE_TUNE, &target, sizeof target), 1);
    QVERIFY(waitFor([&] { return w->CurrentIndex() == 2; }, 5000));
    endChild();
}

// The languages are numbered 0 German, 1 English, 2 Czech, 3 Slovak. Without saved settings only
// the exact locales de_DE and sk_SK give 0 and 3; others, de_AT and C among them, fall to 2. A
// saved true key outranks the locale, as the English rows on de_DE show. The list type is 1 unless
// sorting was saved as off.
void TestZebPlayer::restoredLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("listType");
    QTest::newRow("de_DE") << "de_DE" << "" << 0 << 1;
    QTest::newRow("sk_SK") << "sk_SK" << "" << 3 << 1;
    QTest::newRow("cs_CZ") << "cs_CZ" << "" << 2 << 1;
    QTest::newRow("de_AT") << "de_AT" << "" << 2 << 1;
    QTest::newRow("C") << "C" << "" << 2 << 1;
    // The first true key switches the language, which leaves its own key alone true.
    QTest::newRow("English and Slovak both true")
        << "de_DE" << "OSDLanguageSetting/OSDEnglishChecked=true;OSDLanguageSetting/OSDSlovakiaChecked=true" << 1 << 1;
    QTest::newRow("English alone") << "de_DE" << "OSDLanguageSetting/OSDEnglishChecked=true" << 1 << 1;
    QTest::newRow("sorting off") << "de_DE" << "ChannelSorting/Activate=false" << 0 << 0;
    QTest::newRow("sorting on") << "sk_SK" << "ChannelSorting/Activate=true" << 3 << 1;
}

void TestZebPlayer::restoredLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, settings);
    QFETCH(int, language);
    QFETCH(int, listType);
    // The environment carries the row into the child, which inherits it. Several settings are
    // joined by semicolons, and an empty text means that no settings file is written beforehand.
    qputenv("ZEB_TEST_LOCALE", locale.toUtf8());
    qputenv("ZEB_TEST_SETTINGS", settings.toUtf8());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childRestore")), 0);
    const auto report = readReport();
    QCOMPARE(report.value(QStringLiteral("language")).toInt(), language);
    QCOMPARE(report.value(QStringLiteral("listType")).toInt(), listType);
    QSettings saved(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    saved.beginGroup(QStringLiteral("OSDLanguageSetting"));
    const char *keys[] = {"OSDDeutschChecked", "OSDEnglishChecked", "OSDCzechChecked", "OSDSlovakiaChecked"};
    // Exactly one of the four keys may be true. For language 3 the first three have to read false
    // and OSDSlovakiaChecked true; a key that is absent also reads as false.
    for (int i = 0; i < 4; ++i) QCOMPARE(saved.value(QLatin1String(keys[i])).toBool(), i == language);
}

void TestZebPlayer::childRestore() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Both the locale and the saved settings have to be in place before buildWindow, since the
    // window picks its language while it is built.
    QLocale::setDefault(QLocale(qEnvironmentVariable("ZEB_TEST_LOCALE")));
    const QStringList presets = qEnvironmentVariable("ZEB_TEST_SETTINGS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!presets.isEmpty()) {
        // The block ends before the window is built: QSettings writes its pending values at the
        // latest in its destructor, so the window finds them in the file.
        QSettings preset(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
        for (const QString &entry : presets) {
            const QStringList pair = entry.split(QLatin1Char('='));
            preset.setValue(pair.at(0), pair.at(1) == QLatin1String("true"));
        }
    }
    std::unique_ptr<ZebPlayer> window = buildWindow();
    writeReport({QStringLiteral("language=%1").arg(ZebPlayerManager::GetInstance()->GetOSDLanguage()),
                 QStringLiteral("listType=%1").arg(window->PlayListType())});
    endChild();
}

void TestZebPlayer::languageSwitchRetranslates_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("noStick");
    QTest::addColumn<QString>("close");
    QTest::newRow("German") << 0 << "Bitte USB-Stick einstecken!" << "Schließen";
    QTest::newRow("English") << 1 << "Please insert USB Stick!" << "Close";
    QTest::newRow("Czech") << 2 << "Vložte prosím USB stick!" << "Zavřít";
    QTest::newRow("Slovak") << 3 << "Vložte, prosím, USB stick!" << "Zavrieť";
}

void TestZebPlayer::languageSwitchRetranslates() {
    QFETCH(int, language);
    QFETCH(QString, noStick);
    QFETCH(QString, close);
    // The variable carries the language's number here, not a locale name; childLanguageSwitch uses
    // it as an index into its slot names.
    qputenv("ZEB_TEST_LOCALE", QByteArray::number(language));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childLanguageSwitch")), 0);
    const auto report = readReport();
    QCOMPARE(report.value(QStringLiteral("noStick")), noStick);
    QCOMPARE(report.value(QStringLiteral("close")), close);
    QCOMPARE(report.value(QStringLiteral("notReadyTitle")).isEmpty(), false);
    QSettings saved(dataFolder() + QStringLiteral("Configure/Config.ini"), QSettings::IniFormat);
    saved.beginGroup(QStringLiteral("OSDLanguageSetting"));
    const char *keys[] = {"OSDDeutschChecked", "OSDEnglishChecked", "OSDCzechChecked", "OSDSlovakiaChecked"};
    for (int i = 0; i < 4; ++i) QCOMPARE(saved.value(QLatin1String(keys[i])).toBool(), i == language);
}

void TestZebPlayer::childLanguageSwitch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // The window starts in Czech, so the German, English and Slovak rows need a real change of
    // language, and the Czech row covers choosing the language that is already active.
    QLocale::setDefault(QLocale(QStringLiteral("cs_CZ")));
    std::unique_ptr<ZebPlayer> window = buildWindow();
    const int language = qEnvironmentVariableIntValue("ZEB_TEST_LOCALE");
    // Through the page's button slots, as a click on the on-screen language page.
    const char *buttonSlots[] = {"OSDDeutschBtClicked", "OSDEnglishBtClicked", "OSDCzechBtClicked", "OSDSlovakiaBtClicked"};
    // Called by name, so the result is false when no such slot exists. Window and caller share a
    // thread, which makes the call direct: the texts are already translated when the report reads
    // them.
    QVERIFY(QMetaObject::invokeMethod(window.get(), buttonSlots[language]));
    writeReport({QStringLiteral("noStick=") + window->NoStickBox->findChild<QLabel *>(QStringLiteral("Contentlabel"))->text(),
                 QStringLiteral("close=") + window->findChild<QPushButton *>(QStringLiteral("closeBt"))->toolTip(),
                 QStringLiteral("notReadyTitle=") +
                     window->DeviceNotReadyBox->findChild<QLabel *>(QStringLiteral("TitleLabel"))->text()});
    endChild();
}

void TestZebPlayer::fullServiceNamesStayWithinTheirField() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childFullServiceName"), kChildTimeoutMs), 0);
}

void TestZebPlayer::childFullServiceName() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    // A name that fills its 128 bytes, followed in the record by the provider's name.
    service_info_t service{};
    service.m_stService.m_dwNetId = 0x2001;
    service.m_stService.m_dwTsId = 7;
    service.m_stService.m_dwServiceId = 0x77;
    service.m_stService.m_dwFrqn = 474000;
    service.m_bIsVaild = 1;
    service.m_bSerType = CHANNEL_SERVICE_TYPE_TV;
    service.m_bIsVisible = 1;
    // The field is filled to its last byte with no terminator. A read that runs on would pick up
    // the provider's 'B's, and the comparisons with 128 'A's below would fail.
    std::memset(service.m_pbServiceName, 'A', SERVICE_NAME_MAX);
    service.m_bSerNameLen = SERVICE_NAME_MAX;
    std::memset(service.m_pbProNetName, 'B', SERVICE_NAME_MAX);
    QCOMPARE(CHANNEL_UpdateServiceInfoToList(&service, SERVICE_LIST_ORIGINAL), 0);
    window->CreateChannelList(0);
    PlayListDataBase *all = PlayListDataBase::GetAllServicePlayList();
    QCOMPARE(all->GetCount(), 1);
    // No length is passed, so this QByteArray reads up to a terminator. Equality therefore proves
    // two things: the row's name has all 128 letters, and it is terminated. The record read
    // further down has no terminator, so its length is given there.
    QCOMPARE(QByteArray(all->GetItemInfo(0)->pChannelsItem->channelsName), QByteArray(SERVICE_NAME_MAX, 'A'));
    // The change logs the name, read within its field.
    window->m_bPlayStarted = true;
    window->m_nCurrentIndex = 0;
    window->ZebPlayerCreatePlayList(0);
    QCOMPARE(QByteArray(window->CurrentItem()->pServiceInfo->m_pbServiceName, SERVICE_NAME_MAX),
             QByteArray(SERVICE_NAME_MAX, 'A'));
    endChild();
}

void TestZebPlayer::everyWiredSignalReachesItsSlotOnce() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childWiredSignals")), 0);
}

void TestZebPlayer::childWiredSignals() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    // The refresher's passes reach RefreshUI queued too: stopped, only the controller's calls count.
    window->m_pRefreshEpgDateThread->SetStop(true);
    window->m_pRefreshEpgDateThread->wait();
    // Each controller signal reaches the window as one queued call.
    struct CallCounter : QObject {
        int calls = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            calls += event->type() == QEvent::MetaCall;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);
    // First handles what is still queued, the stopped refresher's last calls included, then resets
    // the counter, raises the signal and lets the event loop run for 300 ms. The wait has its full
    // length even when the first call comes at once; otherwise a signal connected twice would be
    // counted as one.
    auto callsAfter = [&](const std::function<void()> &raise) {
        QCoreApplication::processEvents();
        counter.calls = 0;
        raise();
        QTest::qWait(300);
        return counter.calls;
    };
    struct Row {
        u32 event;
        u32 payload;
        int calls;  // 0: no receiver in the window (views that do not exist yet)
    };
    const Row rows[] = {
        {EVENT_SEARCH_PROGRESS, EVENT_SEARCH_PROGRESS_SIZE, 1}, {EVENT_SEARCH_END, 0, 1},
        {EVENT_STICK_INSERT, 0, 1}, {EVENT_STICK_READY, 0, 1}, {EVENT_STICK_REMOVE, 0, 1},
        {EVENT_SERVICE_NOT_IN_LIST, 0, 1}, {EVENT_SERVICE_NOT_IN_TS, 0, 1},
        {EVENT_CHANNEL_LIST_LOADED, 0, 1}, {EVENT_MORE_ES_INFO, EVENT_MORE_ES_INFO_SIZE, 0},
        {EVENT_STICK_INFO, EVENT_STICK_INFO_SIZE, 1}, {EVENT_STICK_UPDATE_AVAILABLE, 1, 1},
        {EVENT_STICK_RUN_LOADER, 1, 1}, {EVENT_STICK_STORED, 1, 1}, {EVENT_STICK_UPGRADE_STATUS, 1, 1},
        {EVENT_NO_UPGRADE_SW, 0, 1}, {EVENT_STICK_TRIGGER_STATUS, 1, 1}, {EVENT_CHANNEL_NEED_UPDATE, 0, 1},
        {EVENT_CHANNEL_UPDATE_RESULT, 1, 1}, {EVENT_CHANNEL_FORCE_SCAN, 0, 1},
        {EVENT_CURRENT_TIME, EVENT_CURRENT_TIME_SIZE, 0}, {EVENT_FORCE_TUNE, EVENT_FORCE_TUNE_SIZE, 1},
    };
    for (const Row &row : rows) {
        // The payload is zero bytes of the size the row names. A row with size 0 sends a null
        // pointer instead of an empty buffer.
        const QByteArray payload(static_cast<int>(row.payload), '\0');
        const int calls = callsAfter([&] {
            EVENT_SendEvent(row.event, row.payload ? payload.constData() : nullptr, row.payload);
        });
        QVERIFY2(calls == row.calls, qPrintable(QStringLiteral("event %1: %2 calls").arg(row.event).arg(calls)));
    }
    // The monitor's and the EPG's callbacks, raised on a task of their own as the middleware does.
    ZebController *controller = window->Controller();
    // The thread is joined before the count begins, so the callback has finished, and the local
    // objects captured by reference are still alive while it runs.
    auto onTask = [](const std::function<void()> &raise) { return [raise] { std::thread(raise).join(); }; };
    const tuner_status_t status{};
    QCOMPARE(callsAfter(onTask([&] { ZebController::CallBackSignalQualityStrength(&status, TUNER_STATUS_SIZE, controller); })), 1);
    QCOMPARE(callsAfter(onTask([&] { ZebController::CallBackEpgEventInfoChange(controller, 1, EPG_EventChangeInfo_t{}); })), 1);
    const KS_WallTime_t nextDay{2031, 5, 6, 0, 12, 0, 0};
    dt_set_local_time(&nextDay);
    QCOMPARE(callsAfter(onTask([&] { ZebController::CallBackEpgDateTimeChange(controller); })), 1);
    endChild();
}

void TestZebPlayer::runTimeFile() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childRunTime")), 0);
    // The whole content is compared, the tab before the line end included, so the file must hold
    // this single entry and nothing from an earlier run.
    QCOMPARE(zeb::uitest::readFile(dataFolder() + QStringLiteral("RunTime.txt")),
             QByteArray("App run time: 1 seconds\t\n"));
}

void TestZebPlayer::childRunTime() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = buildWindow();
    // From the end of the build, which a busy machine stretches.
    window->m_runTime.restart();
    // The time is written in whole seconds: 1.1 s gives 1. The extra 100 ms keep the sleep above
    // the first full second, and about 900 ms remain before the text would say 2.
    QTest::qSleep(1100);
    window->SaveRunTime();
    endChild();
}

void TestZebPlayer::stickTextsAreReadWithinTheirFields() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStickTexts")), 0);
    const auto report = readReport();
    // The field holds "X-1.0-7". The part up to the first dash is dropped and the later dash is
    // kept, which leaves "1.0-7".
    QCOMPARE(report.value(QStringLiteral("version")), QStringLiteral("1.0-7"));
    QCOMPARE(report.value(QStringLiteral("loadSequence")), QStringLiteral("2"));
    QCOMPARE(report.value(QStringLiteral("deviceId")), QString(50, QLatin1Char('D')));
}

void TestZebPlayer::childStickTexts() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = buildWindow();
    // Every field full to its last byte, no terminator: a read past it would take the next field.
    dongle_info info;
    std::memset(&info, 'S', sizeof info);
    // Eight bytes are the seven characters and their terminator, so this text ends inside its
    // field. The display serial below gets no terminator at all; only its size can end the read.
    std::memcpy(info.softwareVersion, "X-1.0-7", 8);
    std::memset(info.chipId, 0, sizeof info.chipId);
    std::memcpy(info.chipId, "1F", 2);
    std::memset(info.displaySerial, 'D', sizeof info.displaySerial);
    QCOMPARE(EVENT_SendEvent(EVENT_STICK_INFO, &info, sizeof info), 1);
    QVERIFY(waitFor([&] { return !window->m_strStickDeviceId.isEmpty(); }, 5000));
    writeReport({QStringLiteral("version=") + window->m_strStickVersion,
                 QStringLiteral("loadSequence=") + window->m_strStickLoadSequence,
                 QStringLiteral("deviceId=") + window->m_strStickDeviceId});
    endChild();
}

// The no-stick page takes the whole window: what was up over the picture, the own-window warning
// included, goes with the stick.
void TestZebPlayer::stickRemovalClearsTheWindow() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStickRemoval")), 0);
}

void TestZebPlayer::childStickRemoval() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->ShowStickNotReadyMessageBox();
    window->ShowProgress();
    window->Showviocecontral();
    // Each of the three is first shown to be up. Without that, the checks after the removal would
    // also pass for something that never appeared.
    QVERIFY(window->DeviceNotReadyBox->isVisible());
    QVERIFY(window->OverlayShown(window->m_pProgressView));
    QVERIFY(window->OverlayShown(window->m_pVioceContralBt));
    // The slot is called directly on the window's thread, so its work is done on return and the
    // checks need no waiting.
    window->StickPullOutOrInSlot(EVENT_STICK_REMOVE);
    QVERIFY(window->OverlayShown(window->m_pLoadLayer));
    QVERIFY(!window->DeviceNotReadyBox->isVisible());
    QVERIFY(!window->OverlayShown(window->m_pProgressView));
    QVERIFY(!window->OverlayShown(window->m_pVioceContralBt));
    endChild();
}

void TestZebPlayer::secondInstanceIsRefused() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the virtual stick cannot be preloaded in front of a sanitizer runtime");
#endif
    const QString program = QStringLiteral(ZEB_BUNDLE_DIR "/Contents/MacOS/ZebPlayer");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The preloaded library stands in for the hardware, so the built program can run on a machine
    // without a stick. The control socket belongs to the environment, and the other user below
    // gets one of its own.
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEB_VSTICK_LIBRARY));
    environment.insert(QStringLiteral("VSTICK_DIR"), QStringLiteral(ZEB_DEMO_FOLDER));
    environment.insert(QStringLiteral("VSTICK_CONTROL"), zeb::uitest::homePath() + QStringLiteral("/vstick.sock"));
    auto start = [&](QProcess &process, const QProcessEnvironment &with) {
        process.setProcessEnvironment(with);
        // Both outputs are merged, so the refusal text is found whether it was printed to standard
        // output or to standard error.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        return process.waitForStarted(10000);
    };
    // True when three seconds pass without an exit. Each success therefore costs the full three
    // seconds.
    auto runs = [](QProcess &process) { return !process.waitForFinished(3000); };
    // A slow start may not have reached its check yet: wait until the lock names the process.
    const QString lockName = QFileInfo(SingleApplicationLockPath(QStringLiteral("Solvane TV Player"))).fileName();
    // Reads who holds the lock without trying to take it. The process number has to match as well:
    // after a kill the file still names the dead process, and its mere presence would be mistaken
    // for a start that has got as far as its check. Only the file name comes from
    // SingleApplicationLockPath, because the runtime folder differs between the two users.
    auto holdsLock = [&](const QProcess &process, const QString &runtime) {
        QLockFile lock(runtime + QLatin1Char('/') + lockName);
        qint64 pid = 0;
        QString host;
        QString application;
        return lock.getLockInfo(&pid, &host, &application) && pid == process.processId();
    };
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);

    QProcess first;
    QVERIFY(start(first, environment));
    QTRY_VERIFY_WITH_TIMEOUT(holdsLock(first, runtime), kStartWaitMs);
    QVERIFY(runs(first));
    QProcess second;
    QVERIFY(start(second, environment));
    QVERIFY(second.waitForFinished(kStartWaitMs));
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255);
    QVERIFY(second.readAll().contains("Application already running"));
    QVERIFY(first.state() == QProcess::Running);

    // Another user, with a home and a runtime folder of its own, runs a player beside it.
    const QString otherHome = zeb::uitest::homePath() + QStringLiteral("/other-user");
    QProcessEnvironment other = environment;
    for (const char *sub : {"data", "config", "cache", "runtime"}) QVERIFY(QDir().mkpath(otherHome + '/' + sub));
    // A runtime folder has to be open to its owner alone, mode 0700, as Qt checks before it uses
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(otherHome + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    other.insert(QStringLiteral("HOME"), otherHome);
    other.insert(QStringLiteral("XDG_DATA_HOME"), otherHome + QStringLiteral("/data"));
    other.insert(QStringLiteral("XDG_CONFIG_HOME"), otherHome + QStringLiteral("/config"));
    other.insert(QStringLiteral("XDG_CACHE_HOME"), otherHome + QStringLiteral("/cache"));
    other.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherHome + QStringLiteral("/runtime"));
    other.insert(QStringLiteral("VSTICK_CONTROL"), otherHome + QStringLiteral("/vstick.sock"));
    QProcess otherUser;
    QVERIFY(start(otherUser, other));
    QTRY_VERIFY_WITH_TIMEOUT(holdsLock(otherUser, otherHome + QStringLiteral("/runtime")), kStartWaitMs);
    QVERIFY(runs(otherUser));
    otherUser.kill();
    QVERIFY(otherUser.waitForFinished(10000));

    // A killed instance leaves its lock behind; the next start takes it over and runs.
    first.kill();
    // The wait also collects the ended process. Until then its number still exists, and a lock
    // that names a living process does not count as stale.
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    QVERIFY(start(third, environment));
    QTRY_VERIFY_WITH_TIMEOUT(holdsLock(third, runtime), kStartWaitMs);
    QVERIFY(runs(third));
    third.kill();
    QVERIFY(third.waitForFinished(10000));
}

namespace {

// logind as the window sees it on the system bus: the inhibitor call and the sleep signal. It lives
// on a thread of its own, so the window's blocking calls on the main thread get their answers.
class LogindStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QString what;
    QString mode;

public slots:
    // Exported on the bus by name and parameter types, so the four strings have to stay even
    // though the two in the middle are not used. If no pipe can be made, the answer carries an
    // invalid descriptor.
    QDBusUnixFileDescriptor Inhibit(const QString &inhibitWhat, const QString &, const QString &,
                                    const QString &inhibitMode) {
        what = inhibitWhat;
        mode = inhibitMode;
        int ends[2];
        if (::pipe(ends) != 0) return QDBusUnixFileDescriptor();
        // QDBusUnixFileDescriptor keeps a duplicate of what it is given, so both ends of the pipe
        // are closed here; otherwise each call would leave two descriptors open.
        QDBusUnixFileDescriptor held(ends[0]);
        ::close(ends[0]);
        ::close(ends[1]);
        return held;
    }
};

std::mutex g_stickEventsLock;
std::vector<u32> g_stickEvents;

// Keeps the order of arrival, since childWake checks the sequence and not just the number of
// events.
void recordStickEvent(u32, u32 event, void *, const void *, u32) {
    std::lock_guard<std::mutex> hold(g_stickEventsLock);
    g_stickEvents.push_back(event);
}

}  // namespace

void TestZebPlayer::wakeResetsTheStick() {
    const QString socket = zeb::uitest::homePath() + QStringLiteral("/system_bus");
    QProcess bus;
    // A private daemon plays the system bus. The session configuration is used because it lets an
    // ordinary user own the name org.freedesktop.login1, which the usual system configuration
    // refuses.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--address=unix:path=") + socket});
    if (!bus.waitForStarted(5000)) QSKIP("no dbus-daemon");
    // A started process does not yet accept connections; the socket file appears once the daemon
    // has set up its address.
    QVERIFY(waitFor([&] { return QFile::exists(socket); }, 5000));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socket));
    // The exit code is kept and compared last. A failing comparison returns at once, and the
    // variable and the daemon have to be cleared away before that.
    const int code = zeb::uitest::runChild(QStringLiteral("childWake"), kChildTimeoutMs);
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    bus.kill();
    bus.waitForFinished();
    QCOMPARE(code, 0);
}

void TestZebPlayer::childWake() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    QDBusConnection standInBus =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("logind"));
    QVERIFY(standInBus.isConnected());
    QThread thread;
    thread.start();
    // Needed for the early return of a failed check: destroying a QThread that still runs ends the
    // program.
    const auto stopThread = qScopeGuard([&] {
        thread.quit();
        thread.wait();
    });
    LogindStandIn logind;
    logind.moveToThread(&thread);
    // The object is published before the name is taken, so whoever finds the service also finds
    // the object. Both have to happen before startProgram, because the window asks for its
    // inhibitor during the start.
    QVERIFY(standInBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(standInBus.registerService(QStringLiteral("org.freedesktop.login1")));

    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    QCOMPARE(logind.what, QStringLiteral("idle"));
    QCOMPARE(logind.mode, QStringLiteral("block"));
    // Registered after startProgram has seen the stick ready, which keeps the events of the start
    // out of the recorded sequence.
    for (u32 event : {u32(EVENT_STICK_INSERT), u32(EVENT_STICK_REMOVE), u32(EVENT_STICK_READY)}) {
        EVENT_RegisterNotifyCallback(&recordStickEvent, nullptr, kObserverModule, event);
    }
    QDBusMessage woke = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                   QStringLiteral("org.freedesktop.login1.Manager"),
                                                   QStringLiteral("PrepareForSleep"));
    // logind sends PrepareForSleep with true before the sleep and with false after it, so false
    // alone stands for the wake.
    woke << false;
    QVERIFY(standInBus.send(woke));
    // Three seconds, the reset, three seconds, the check: the stick leaves and comes back ready.
    QVERIFY(waitFor([] {
        std::lock_guard<std::mutex> hold(g_stickEventsLock);
        return g_stickEvents.size() >= 3;
    }, 30000));
    QTest::qWait(500);
    QList<u32> seen;
    {
        // The list is copied under the lock and checked outside it, as events may still be coming
        // in.
        std::lock_guard<std::mutex> hold(g_stickEventsLock);
        seen = QList<u32>(g_stickEvents.begin(), g_stickEvents.end());
    }
    qDebug() << "stick events after the wake" << seen;
    // The reset's leave and return; the check three seconds later may announce the stick once more.
    QCOMPARE(seen.mid(0, 3), (QList<u32>{EVENT_STICK_REMOVE, EVENT_STICK_INSERT, EVENT_STICK_READY}));
    // A later insert or ready event is allowed, but a second removal would mean that the stick had
    // been reset again.
    QVERIFY(!seen.mid(3).contains(EVENT_STICK_REMOVE));
    QVERIFY(waitFor([&] { return window->StickState() == 2; }, kStickWaitMs));
    standInBus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    endChild();
}

// Parent and child both start here; the arguments handed to run decide which slots are called. The
// environment is prepared before the application object exists, because Qt reads settings such as
// the platform plugin from it during construction.
int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayer test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer.moc"
