// The program's kept files against damage, killed saves and a full disk, on the virtual stick
// serving the demo set. A first run scans and saves the demo set and watches its first channel; its
// data folder is the copy the damage cases start from. Each damage case damages one file one way
// and starts the program in a child process: the same channel plays, the damage is kept beside as
// ".bad", and a second start shows the whole list again; a custom list record without its service
// record is left out at the start. The killed-save cases end a first run at each file it makes
// appear; the full-disk cases put the data folder on a small tmpfs; the moved-home case starts with
// the data folder copied to another home.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "globalapplication.h"
#include "initialview.h"
#include "keptfiles.h"
#include "messagebox.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::MiddlewareReports;
using zeb::uitest::waitFor;

constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 180000;
constexpr int kPlayWaitMs = 60000;
constexpr int kChildTimeoutMs = 300000;
// Set by ctest to one kept file: the cases of that file only.
constexpr const char *kFileVariable = "ZEB_STORED_FILE";
constexpr const char *kServiceVariable = "ZEB_STORED_SERVICE";
constexpr const char *kMountVariable = "ZEB_STORED_MOUNT";
constexpr const char *kKillsElsewhereVariable = "ZEB_STORED_KILLS_ELSEWHERE";
// Set by ctest to "k/n": the killed saves whose call is the k-th of every n, so that the starts
// they make are shared by n entries.
constexpr const char *kKillShareVariable = "ZEB_STORED_KILL_SHARE";
// Set for a start whose data folder lies in another home.
constexpr const char *kMovedDataHomeVariable = "ZEB_STORED_DATA_HOME";
// The data folder's tmpfs: the full-disk cases' home.
constexpr const char *kSmallDisk = "size=200k";

QString appFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString dataFolder() { return appFolder() + QStringLiteral("/Brivo Vidlet Player/"); }

QString firstRunFolder() { return zeb::uitest::homePath() + QStringLiteral("/first-run"); }

// The names of the shown list, in order.
QString shownNames() {
    QStringList names;
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        const service_info_t *service = shown->GetItemInfo(i)->pServiceInfo;
        names << QString::fromUtf8(service->m_pbServiceName, int(qstrnlen(service->m_pbServiceName, SERVICE_NAME_MAX)));
    }
    return names.join(QLatin1Char('|'));
}

// Files under the folder, relative to it, that a save left half-way: Qt's temporaries, the
// middleware's, locks. A temporary whose random name came out as a word is kept on purpose, as a
// user's copy would be.
QStringList leftovers(const QString &folder) {
    static const QRegularExpression pattern(QStringLiteral("\\.([A-Za-z0-9]{6})$|\\.tmp\\.\\d+\\.\\d+$|\\.lock$"));
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QRegularExpressionMatch match = pattern.match(it.fileName());
        const QString letters = match.captured(1);
        const bool wordKept = !letters.isEmpty() && !IsQtTemporarySuffix(letters);
        if (match.hasMatch() && !wordKept && !path.contains(QLatin1String("SqliteDateBase"))) {
            found << QDir(folder).relativeFilePath(path);
        }
    }
    return found;
}

// The files the program keeps for the user, by their path below the data folder.
QMap<QString, QByteArray> keptFiles() {
    QMap<QString, QByteArray> files;
    QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dataFolder()).relativeFilePath(path);
        // The trace log, the run-time notes and the programme database change as they should.
        static const QStringList notKept = {QStringLiteral("trace.log"), QStringLiteral("RunTime.txt"),
                                            QStringLiteral("SystemInfo.txt")};
        if (relative.startsWith(QLatin1String("SqliteDateBase")) || notKept.contains(relative)) continue;
        files.insert(relative, zeb::uitest::readFile(path));
    }
    return files;
}

// The first file that differs, with both contents; empty when none does.
QString firstDifference(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after) {
    QStringList paths = before.keys() + after.keys();
    paths.removeDuplicates();
    for (const QString &path : paths) {
        if (before.value(path) == after.value(path) && before.contains(path) == after.contains(path)) continue;
        return QStringLiteral("%1: was %2, is %3")
            .arg(path, QString::fromLatin1(before.value(path).left(400).toPercentEncoding(" =[]/\n")),
                 QString::fromLatin1(after.value(path).left(400).toPercentEncoding(" =[]/\n")));
    }
    return QString();
}

// Writes until the disk is full.
void fillDisk(const QString &path) {
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
}

bool mountTmpfs(const QString &folder, const QString &options) {
    QDir().mkpath(folder);
    return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                       options, QStringLiteral("tmpfs"), folder}) == 0;
}

}  // namespace

class TestZebPlayerStoredLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void damagedFile_data();
    void damagedFile();
    void recordWithoutService();
    void killedSave_data();
    void killedSave();
    void fullDiskAtFirstSave();
    void fullDiskWithSavedList();
    void movedHome();
    void childFirstRun();
    void childStart();
    void childFullDisk();
    void childStartZapQuit();

private:
    // With `ms`, how long the start took up to the window shown.
    static bool startProgram(std::unique_ptr<ZebPlayer> &window, qint64 *ms = nullptr);
    static void closeProgram(std::unique_ptr<ZebPlayer> &window);
    [[noreturn]] static void endChild();
    // Starts the program in a child; its report.
    QMap<QString, QString> start();
    // The first run scanned, up to "Get started".
    static void scanAndGetStarted(ZebPlayer *w);
    // A start whose list is whole (the first run's channel plays, its whole list shown) or absent
    // (the scan offered, no list): never half a list.
    void expectWholeOrAbsent(const QMap<QString, QString> &report);
    // Whether ctest gave this entry the killed save of that call.
    static bool inKillShare(int call);
    // The longest a start that takes over nothing may take, against a usual start.
    static qint64 slowestUsual(qint64 usualMs) { return 3 * usualMs + 5000; }

    QMap<QString, QString> firstRun_;
};

void TestZebPlayerStoredLists::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childFirstRun"), kChildTimeoutMs), 0);
    firstRun_ = zeb::uitest::readChildReport();
    QVERIFY(firstRun_.value(QStringLiteral("service")).toUInt() > 0);
    QVERIFY(firstRun_.value(QStringLiteral("names")).count(QLatin1Char('|')) > 2);
    QDir(firstRunFolder()).removeRecursively();
    zeb::uitest::copyFolder(dataFolder(), firstRunFolder());
}

void TestZebPlayerStoredLists::init() {
    if (zeb::uitest::isChild()) return;
    QDir(dataFolder()).removeRecursively();
    zeb::uitest::copyFolder(firstRunFolder(), dataFolder());
    QFile::remove(zeb::uitest::childReportFile());
}

bool TestZebPlayerStoredLists::startProgram(std::unique_ptr<ZebPlayer> &window, qint64 *ms) {
    QElapsedTimer started;
    started.start();
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_storedlists";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    if (ms) *ms = started.elapsed();
    MiddlewareReports::attach();
    return true;
}

void TestZebPlayerStoredLists::closeProgram(std::unique_ptr<ZebPlayer> &window) {
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    ProgramStop(window);
}

void TestZebPlayerStoredLists::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

QMap<QString, QString> TestZebPlayerStoredLists::start() {
    qputenv(kServiceVariable, firstRun_.value(QStringLiteral("service")).toUtf8());
    QFile::remove(zeb::uitest::childReportFile());
    const int code = zeb::uitest::runChild(QStringLiteral("childStart"), kChildTimeoutMs);
    QMap<QString, QString> report = zeb::uitest::readChildReport();
    report.insert(QStringLiteral("exit"), QString::number(code));
    return report;
}

// ---- the first run: scan, save, watch ----

void TestZebPlayerStoredLists::scanAndGetStarted(ZebPlayer *w) {
    InitialView *view = w->m_pInitialView;
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, kStickWaitMs));
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kWelcomePage; }, 5000));
    view->on_ChannelsearchButton_clicked();
    QVERIFY(waitFor([&] { return view->GetCurrentPage() == InitialView::kSearchSucceedPage; }, kScanWaitMs));
    const QString mount = qEnvironmentVariable(kMountVariable);
    if (!mount.isEmpty()) fillDisk(mount + QStringLiteral("/filler"));
    view->on_SearchStartButton_clicked();
}

void TestZebPlayerStoredLists::childFirstRun() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    qint64 startMs = 0;
    QVERIFY(startProgram(window, &startMs));
    ZebPlayer *w = window.get();
    scanAndGetStarted(w);
    if (QTest::currentTestFailed()) endChild();
    QVERIFY(waitFor([] { return !MiddlewareReports::decoderStarts().empty(); }, kPlayWaitMs));
    const QString folder = ZebPlayerManager::GetInstance()->GetCurrentChannelList();
    QVERIFY(waitFor([&] { return QFile::exists(folder + QStringLiteral("channellist.txt")); }, 10000));
    zeb::uitest::writeChildReport({{QStringLiteral("service"), QString::number(MiddlewareReports::decoderStarts().front().serviceId)},
                                   {QStringLiteral("names"), shownNames()},
                                   {QStringLiteral("folder"), QDir(folder).dirName()},
                                   {QStringLiteral("startMs"), QString::number(startMs)}});
    closeProgram(window);
    endChild();
}

// ---- a start: what plays, what the list holds ----

void TestZebPlayerStoredLists::childStart() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const unsigned service = qEnvironmentVariable(kServiceVariable).toUInt();
    if (qEnvironmentVariableIsSet(kMovedDataHomeVariable)) qputenv("XDG_DATA_HOME", qgetenv(kMovedDataHomeVariable));
    std::unique_ptr<ZebPlayer> window;
    qint64 startMs = 0;
    QVERIFY(startProgram(window, &startMs));
    ZebPlayer *w = window.get();
    // The channel plays, or the scan is offered: no list to load.
    const auto played = [&] {
        for (const DecoderEsInfo_t &set : MiddlewareReports::decoderStarts()) {
            if (set.serviceId == service) return true;
        }
        return false;
    };
    waitFor([&] { return played() || w->m_pInitialView->GetCurrentPage() == InitialView::kWelcomePage; }, kPlayWaitMs);
    if (!played()) QTest::qWait(2000);
    zeb::uitest::writeChildReport({{QStringLiteral("played"), QString::number(played())},
                                   {QStringLiteral("startMs"), QString::number(startMs)},
                                   {QStringLiteral("page"), QString::number(w->m_pInitialView->GetCurrentPage())},
                                   {QStringLiteral("names"), shownNames()},
                                   {QStringLiteral("saveFailed"), QString::number(w->SaveFailedBox && w->SaveFailedBox->isVisible())}});
    closeProgram(window);
    endChild();
}

// ---- each kept file damaged each way ----

void TestZebPlayerStoredLists::damagedFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("kept");
    const QString only = qEnvironmentVariable(kFileVariable);
    struct Row {
        const char *file;
        // ".bad" beside after cut, garbage, 64 MiB, read-only, folder, 0 bytes
        bool kept[6];
    };
    // Config.ini: an empty file is whole, and a folder in its place is left (the choices hold for
    // the run); channellist.txt: the middleware takes an empty file for an emptied list.
    const Row rows[] = {{"Configure/Config.ini", {true, true, true, false, false, false}},
                        {"Configure/ChannelListName.json", {true, true, true, false, true, true}},
                        {"<list>/CustomPlayList.json", {true, true, true, false, true, true}},
                        {"<list>/CustomPlayList.data", {true, true, true, false, true, true}},
                        {"<list>/DeletePlayList.json", {true, true, true, false, true, true}},
                        {"<list>/channellist.txt", {true, true, true, false, true, false}}};
    const char *damages[] = {"cut", "garbage", "64 MiB", "read-only", "folder", "0 bytes"};
    for (const Row &row : rows) {
        const QString file = QString::fromLatin1(row.file);
        if (!only.isEmpty() && !file.endsWith(only)) continue;
        for (int d = 0; d < 6; ++d) {
            const QString tag = QFileInfo(file).fileName() + QLatin1Char(' ') + QLatin1String(damages[d]);
            QTest::newRow(qPrintable(tag)) << file << QString::fromLatin1(damages[d]) << row.kept[d];
        }
    }
}

void TestZebPlayerStoredLists::damagedFile() {
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(bool, kept);
    QString path = dataFolder() + file;
    path.replace(QStringLiteral("<list>"), QStringLiteral("ChannelList/") + firstRun_.value(QStringLiteral("folder")));
    // A settings file cut on a line end is whole, only shorter.
    if (file.endsWith(QLatin1String("Config.ini")) && damage == QLatin1String("cut")) {
        const QByteArray text = zeb::uitest::readFile(path);
        kept = !text.left(text.size() / 2).endsWith('\n');
    }
    QVERIFY(zeb::uitest::damageFile(path, damage));

    const QMap<QString, QString> damaged = start();
    QCOMPARE(damaged.value(QStringLiteral("exit")), QStringLiteral("0"));
    QVERIFY2(damaged.value(QStringLiteral("played")) == QLatin1String("1"),
             qPrintable(QStringLiteral("page %1, list %2").arg(damaged.value("page"), damaged.value("names"))));
    QCOMPARE(QFileInfo::exists(path + QStringLiteral(".bad")), kept);
    QCOMPARE(damaged.value(QStringLiteral("saveFailed")), QStringLiteral("0"));

    // Every record comes back: the list read, completed or rebuilt is the one that was saved.
    const QMap<QString, QString> again = start();
    QCOMPARE(again.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(again.value(QStringLiteral("played")), QStringLiteral("1"));
    QCOMPARE(again.value(QStringLiteral("names")), firstRun_.value(QStringLiteral("names")));
}

// ---- a custom list record that lost its service record ----

// Every part of the program plays or compares an entry's service: the record is left out, the start
// goes on, and the list is completed from the service list.
void TestZebPlayerStoredLists::recordWithoutService() {
    const QString path = dataFolder() + QStringLiteral("ChannelList/") + firstRun_.value(QStringLiteral("folder")) +
                         QStringLiteral("/CustomPlayList.json");
    QJsonObject root = QJsonDocument::fromJson(zeb::uitest::readFile(path)).object();
    QJsonArray records = root.value(QStringLiteral("PlaylistItemInfo")).toArray();
    QVERIFY(!records.isEmpty());
    QJsonObject first = records.first().toObject();
    first.insert(QStringLiteral("service_info_t"), QJsonObject());
    records.replace(0, first);
    root.insert(QStringLiteral("PlaylistItemInfo"), records);
    QVERIFY(zeb::uitest::writeFile(path, QJsonDocument(root).toJson()));

    const QMap<QString, QString> report = start();
    QCOMPARE(report.value(QStringLiteral("exit")), QStringLiteral("0"));
    QStringList shown = report.value(QStringLiteral("names")).split(QLatin1Char('|'));
    QStringList saved = firstRun_.value(QStringLiteral("names")).split(QLatin1Char('|'));
    shown.sort();
    saved.sort();
    QCOMPARE(shown, saved);
}

// ---- a kill as each file of the first run appears ----

void TestZebPlayerStoredLists::killedSave_data() {
    QTest::addColumn<int>("call");
    if (qEnvironmentVariableIsSet(kKillsElsewhereVariable)) {
        QTest::newRow("elsewhere") << 0;
        return;
    }
    // A first run that counts the calls: where each file appears, in order.
    QDir(dataFolder()).removeRecursively();
    const QString log = zeb::uitest::homePath() + QStringLiteral("/saves.log");
    QFile::remove(log);
    qputenv("LD_PRELOAD", ZEB_KILL_AT_SAVE_LIBRARY);
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    qputenv("ZEB_KILL_FOLDER", QFile::encodeName(dataFolder()));
    qputenv("ZEB_KILL_LOG", QFile::encodeName(log));
    const int code = zeb::uitest::runChild(QStringLiteral("childFirstRun"), kChildTimeoutMs);
    qunsetenv("ZEB_KILL_LOG");
    qunsetenv("LD_PRELOAD");
    QCOMPARE(code, 0);
    for (const QByteArray &line : zeb::uitest::readFile(log).split('\n')) {
        const int space = line.indexOf(' ');
        if (space <= 0) continue;
        const int call = line.left(space).toInt();
        if (!inKillShare(call)) continue;
        const QString target = QDir(dataFolder()).relativeFilePath(QString::fromUtf8(line.mid(space + 1)));
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(call).arg(target))) << call;
    }
}

// Killed as the K-th file of the first run appears (the settings' writes among them): the next start
// shows its window as soon as a start does, takes over what the kill left and removes it, and its
// list is whole or absent, never half.
void TestZebPlayerStoredLists::killedSave() {
    if (qEnvironmentVariableIsSet(kKillsElsewhereVariable)) QSKIP("the killed saves run in a ctest entry of their own");
    QFETCH(int, call);
    QDir(dataFolder()).removeRecursively();
    qputenv("LD_PRELOAD", ZEB_KILL_AT_SAVE_LIBRARY);
    qputenv("ZEB_KILL_AT", QByteArray::number(call));
    const int code = zeb::uitest::runChild(QStringLiteral("childFirstRun"), kChildTimeoutMs);
    qunsetenv("LD_PRELOAD");
    qunsetenv("ZEB_KILL_AT");
    QCOMPARE(code, -2);
    const QMap<QString, QString> report = start();
    QCOMPARE(report.value(QStringLiteral("exit")), QStringLiteral("0"));
    expectWholeOrAbsent(report);
    QCOMPARE(leftovers(dataFolder()), QStringList());
    const qint64 startMs = report.value(QStringLiteral("startMs")).toLongLong();
    qint64 usual = firstRun_.value(QStringLiteral("startMs")).toLongLong();
    // The machine's load may have grown since the first run: a start over the bound is set against
    // a start of the first run's list made now, which has nothing left by a kill to take over.
    if (startMs > slowestUsual(usual)) {
        QDir(dataFolder()).removeRecursively();
        zeb::uitest::copyFolder(firstRunFolder(), dataFolder());
        const QMap<QString, QString> now = start();
        QCOMPARE(now.value(QStringLiteral("exit")), QStringLiteral("0"));
        usual = std::max(usual, now.value(QStringLiteral("startMs")).toLongLong());
    }
    QVERIFY2(startMs <= slowestUsual(usual), qPrintable(QStringLiteral("%1 ms, usually %2 ms").arg(startMs).arg(usual)));
}

bool TestZebPlayerStoredLists::inKillShare(int call) {
    const QStringList share = qEnvironmentVariable(kKillShareVariable).split(QLatin1Char('/'));
    if (share.size() != 2 || share.at(1).toInt() < 1) return true;
    return (call - 1) % share.at(1).toInt() == share.at(0).toInt() - 1;
}

void TestZebPlayerStoredLists::expectWholeOrAbsent(const QMap<QString, QString> &report) {
    if (report.value(QStringLiteral("played")) == QLatin1String("1")) {
        QCOMPARE(report.value(QStringLiteral("names")), firstRun_.value(QStringLiteral("names")));
    } else {
        QCOMPARE(report.value(QStringLiteral("page")).toInt(), int(InitialView::kWelcomePage));
        QCOMPARE(report.value(QStringLiteral("names")), QString());
    }
}

// ---- a full disk ----

// The data folder on a 200 KiB tmpfs, full when "Get started" saves: a message on screen, no file
// of 0 bytes; once space is freed the save at close writes the list, and the next start plays it.
void TestZebPlayerStoredLists::fullDiskAtFirstSave() {
    QDir(appFolder()).removeRecursively();
    if (!mountTmpfs(appFolder(), QLatin1String(kSmallDisk))) QSKIP("mounting a tmpfs is not permitted here");
    qputenv(kMountVariable, QFile::encodeName(appFolder()));
    const int code = zeb::uitest::runChild(QStringLiteral("childFullDisk"), kChildTimeoutMs);
    qunsetenv(kMountVariable);
    const QMap<QString, QString> report = zeb::uitest::readChildReport();
    QCOMPARE(code, 0);
    QCOMPARE(report.value(QStringLiteral("saveFailed")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("emptyFiles")), QString());
    QCOMPARE(leftovers(dataFolder()), QStringList());
    const QMap<QString, QString> next = start();
    QProcess::execute(QStringLiteral("umount"), {appFolder()});
    QCOMPARE(next.value(QStringLiteral("played")), QStringLiteral("1"));
    QCOMPARE(next.value(QStringLiteral("names")), firstRun_.value(QStringLiteral("names")));
}

void TestZebPlayerStoredLists::childFullDisk() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    ZebPlayer *w = window.get();
    scanAndGetStarted(w);
    if (QTest::currentTestFailed()) endChild();
    const bool shown = waitFor([&] { return w->SaveFailedBox && w->SaveFailedBox->isVisible(); }, 10000);
    QStringList empty;
    QDirIterator it(dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.size() == 0 && !file.filePath().contains(QLatin1String("SqliteDateBase"))) empty << file.fileName();
    }
    zeb::uitest::writeChildReport({{QStringLiteral("saveFailed"), QString::number(shown)},
                                   {QStringLiteral("emptyFiles"), empty.join(QLatin1Char(' '))}});
    // The user frees space and closes the program.
    const QString mount = qEnvironmentVariable(kMountVariable);
    QFile::remove(mount + QStringLiteral("/filler"));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,size=64m"), mount}), 0);
    closeProgram(window);
    endChild();
}

// A saved list on a disk that is full: start, zap, quit change none of the kept files. The
// programme database has a disk of its own: the pages it gives back would let a write through.
void TestZebPlayerStoredLists::fullDiskWithSavedList() {
    const QMap<QString, QByteArray> before = keptFiles();
    QDir(appFolder()).removeRecursively();
    if (!mountTmpfs(appFolder(), QStringLiteral("size=64m"))) QSKIP("mounting a tmpfs is not permitted here");
    const QString database = dataFolder() + QStringLiteral("SqliteDateBase");
    QVERIFY(mountTmpfs(database, QStringLiteral("size=64m")));
    zeb::uitest::copyFolder(firstRunFolder(), dataFolder());
    fillDisk(appFolder() + QStringLiteral("/filler"));
    const int code = zeb::uitest::runChild(QStringLiteral("childStartZapQuit"), kChildTimeoutMs);
    const QMap<QString, QString> report = zeb::uitest::readChildReport();
    const QMap<QString, QByteArray> after = keptFiles();
    QProcess::execute(QStringLiteral("umount"), {database});
    QProcess::execute(QStringLiteral("umount"), {appFolder()});
    QCOMPARE(code, 0);
    QCOMPARE(report.value(QStringLiteral("zapped")), QStringLiteral("1"));
    QCOMPARE(firstDifference(before, after), QString());
}

// The whole data folder copied to another home, the old one gone: the list in use, stored with its
// old absolute path, is found below today's "ChannelList" and plays.
void TestZebPlayerStoredLists::movedHome() {
    const QByteArray ownDataHome = qgetenv("XDG_DATA_HOME");
    const QString relative = QDir(QFile::decodeName(ownDataHome)).relativeFilePath(appFolder());
    const QString movedDataHome = zeb::uitest::homePath() + QStringLiteral("/moved-home/.local/share");
    const QString movedApp = movedDataHome + QLatin1Char('/') + relative;
    QDir(movedApp).removeRecursively();
    zeb::uitest::copyFolder(firstRunFolder(), movedApp + QStringLiteral("/Brivo Vidlet Player/"));
    QVERIFY(QDir(dataFolder()).removeRecursively());
    qputenv(kMovedDataHomeVariable, QFile::encodeName(movedDataHome));
    const QMap<QString, QString> report = start();
    qunsetenv(kMovedDataHomeVariable);
    QCOMPARE(report.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(report.value(QStringLiteral("played")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("names")), firstRun_.value(QStringLiteral("names")));
    QVERIFY(!QFileInfo::exists(dataFolder()));
}

void TestZebPlayerStoredLists::childStartZapQuit() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window));
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([] { return !MiddlewareReports::decoderStarts().empty(); }, kPlayWaitMs));
    const unsigned first = MiddlewareReports::decoderStarts().back().serviceId;
    w->PlaylistItemClicked(1);
    const bool zapped = waitFor([&] { return MiddlewareReports::decoderStarts().back().serviceId != first; }, kPlayWaitMs);
    zeb::uitest::writeChildReport({{QStringLiteral("zapped"), QString::number(zapped)}});
    closeProgram(window);
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerStoredLists test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_storedlists.moc"
