/*
 * Gives a UI test program a private home folder, runs single test functions of it in child
 * processes, and turns Qt's warnings about broken signal connections into test failures.
 * prepareEnvironment() comes first, since it sets the g_homePath that homePath() and startChild()
 * use. A child gets that path through an environment variable, which also marks it as a child, so
 * parent and child work in one folder. The other helpers stand alone: they damage files, watch for
 * a file being opened, compare pictures with stored goldens and read translation sources.
 */
#include "zeb_uitest.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace zeb::uitest {

namespace {

const char kHomeVariable[] = "ZEB_UI_CHILD_HOME";
constexpr int kDefaultWatchdogMs = 5 * 60 * 1000;
// Time left after a child's wait for killing it and failing the case before the watchdog fires.
constexpr int kWatchdogMarginMs = 15000;

// Set only in the process that created the folder. A child leaves it empty, so its exit cannot
// delete the home its parent still uses.
std::unique_ptr<QTemporaryDir> g_home;
QString g_homePath;
QtMessageHandler g_testLogHandler = nullptr;

bool isConnectionWarning(const QString &message) {
    return message.contains(QLatin1String("No such signal")) || message.contains(QLatin1String("No such slot")) ||
           message.contains(QLatin1String("Cannot queue arguments"));
}

// Hands every message on first, so the test log stays complete, and only then judges it.
void connectionCheck(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_testLogHandler) g_testLogHandler(type, context, message);
    if (type != QtWarningMsg || !isConnectionWarning(message)) return;
    // A failure can only be booked on a running test function, and the context's file is null when
    // Qt was given no source location.
    if (QTest::currentTestFunction()) {
        QTest::qFail(qPrintable(QStringLiteral("connection warning: ") + message), context.file ? context.file : "",
                     context.line);
    } else {
        std::fprintf(stderr, "connection warning outside a test function: %s\n", qPrintable(message));
        // With no test function to fail, ending the process is what keeps the warning from passing
        // unnoticed.
        std::abort();
    }
}

// How long to wait for a child: `timeoutMs`, but short enough that the wait ends, and kills the
// child, before Qt Test's watchdog aborts the test function waiting for it.
int childWaitMs(int timeoutMs) {
    // Qt Test's own default when the variable is unset or not a positive number.
    bool ok = false;
    // With the variable unset the watchdog counts as 300000 ms, so a wait of 600000 becomes 285000
    // while one of 60000 stays as it is. A watchdog shorter than the margin gives 0, not a
    // negative number, which QProcess would take as waiting without end.
    int watchdogMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &ok);
    if (!ok || watchdogMs <= 0) watchdogMs = kDefaultWatchdogMs;
    return std::min(timeoutMs, std::max(0, watchdogMs - kWatchdogMarginMs));
}

}  // namespace

// Call before the application object is built: Qt reads QT_QPA_PLATFORM in its constructor, and
// paths looked up earlier would still point into the user's real home.
void prepareEnvironment() {
    QString home = qEnvironmentVariable(kHomeVariable);
    if (home.isEmpty()) {
        const QByteArray base = qgetenv("ZEB_TEST_TMP");
        const QString root = base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base);
        QDir().mkpath(root);
        g_home = std::make_unique<QTemporaryDir>(root + QStringLiteral("/zebui-XXXXXX"));
        home = g_home->path();
    }
    g_homePath = home;
    for (const char *sub : {"data", "config", "cache", "runtime"}) QDir(home).mkdir(QLatin1String(sub));
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
    // A platform already chosen is kept; a child on an X server of its own arrives here with xcb
    // set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString homePath() { return g_homePath; }

// The function name is the child's only argument, so Qt Test runs just that function there. The
// home variable goes in last and replaces one the caller's environment may hold.
void startChild(ChildProcess &child, const QString &testFunction, QProcessEnvironment environment) {
    environment.insert(QLatin1String(kHomeVariable), g_homePath);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
}

// Returns the child's exit code, -2 after a crash and -1 after a time-out. The kill made here is
// reported as the time-out, not as a crash; a child that never started also gives -1.
int finishChild(ChildProcess &child, int timeoutMs) {
    if (!child.waitForFinished(childWaitMs(timeoutMs))) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::CrashExit ? -2 : child.exitCode();
}

int runChild(const QString &testFunction, int timeoutMs) {
    ChildProcess child;
    startChild(child, testFunction, QProcessEnvironment::systemEnvironment());
    return finishChild(child, timeoutMs);
}

bool isChild() { return qEnvironmentVariableIsSet(kHomeVariable); }

// Runs in the new process before the program is loaded. The kernel then kills the child once the
// thread that started it ends, so a parent aborted by the watchdog leaves no child behind; start
// children from a thread that outlives them.
void ChildProcess::setupChildProcess() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Not to be called twice in a row: the second call would get connectionCheck itself back as the
// previous handler, and it would call itself endlessly.
void failOnConnectionWarnings() { g_testLogHandler = qInstallMessageHandler(connectionCheck); }

int run(QObject *testObject, int argc, char **argv) {
    // Qt Test installs its own message handler when it starts; the check goes in front of it.
    QTest::qInit(testObject, argc, argv);
    failOnConnectionWarnings();
    const int failures = QTest::qRun();
    QTest::qCleanup();
    return failures;
}

// Leaves without running static destructors or exit handlers, hence the flush of the C streams
// before _exit, which would drop their buffered output.
void runAndExit(QObject *testObject, int argc, char **argv) {
    const int failures = run(testObject, argc, argv);
    std::fflush(nullptr);
    _exit(failures);
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Puts one named kind of damage on an existing file; false for an unknown name or a failed step.
// Contents are replaced by removing the file and writing a new one, so a process holding the old
// file open keeps the old bytes.
bool damageFile(const QString &path, const QString &damage) {
    const QByteArray bytes = readFile(path);
    const auto replace = [&](const QByteArray &with) { return QFile::remove(path) && writeFile(path, with); };
    if (damage == QLatin1String("cut")) return replace(bytes.left(bytes.size() / 2));
    if (damage == QLatin1String("0 bytes")) return replace(QByteArray());
    if (damage == QLatin1String("garbage")) {
        QByteArray garbage(1024, '\0');
        // A fixed pattern, the same in each run: 7, 138, 18 and so on, repeating after 251 bytes.
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + 7) % 251);
        return replace(garbage);
    }
    if (damage == QLatin1String("64 MiB")) {
        // Growing an empty file gives the size without writing 64 MiB from memory; the added range
        // reads as zeros.
        if (!replace(QByteArray())) return false;
        QFile file(path);
        return file.resize(64LL * 1024 * 1024);
    }
    if (damage == QLatin1String("read-only")) return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    if (damage == QLatin1String("folder")) return QFile::remove(path) && QDir().mkpath(path);
    return false;
}

// The file must exist already, and only openings from here on count. Non-blocking, so that
// opened() can look without waiting for an event.
OpenWatch::OpenWatch(const QString &path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

OpenWatch::~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
}

// Empties the queue of pending events; once an opening was seen, the answer stays true.
bool OpenWatch::opened() {
    alignas(inotify_event) char events[4096];
    while (fd_ >= 0 && ::read(fd_, events, sizeof events) > 0) opened_ = true;
    return opened_;
}

// The path holds no space, because richLabelOpens() puts it into an img tag without quotes.
QString probePicture() {
    const QString path = QStringLiteral("/tmp/zp%1.png").arg(QCoreApplication::applicationPid());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(path);
    return path;
}

// The watch starts before the label gets its text, and the grab forces a layout and paint, so a
// load at either point is seen.
bool richLabelOpens(const QString &picture) {
    OpenWatch watch(picture);
    QLabel rich;
    rich.setTextFormat(Qt::RichText);
    rich.setText(QStringLiteral("<img src=%1>").arg(picture));
    rich.grab();
    return watch.opened();
}

bool installBuiltLanguages(const QString &bundleDir) {
    const QString to = QCoreApplication::applicationDirPath() + QStringLiteral("/../Language/");
    QDir().mkpath(to);
    const QFileInfoList files = QDir(bundleDir + QStringLiteral("/Contents/Language")).entryInfoList(QDir::Files);
    if (files.isEmpty()) return false;
    for (const QFileInfo &file : files) {
        // QFile::copy does not overwrite, so a file from an earlier run has to go first.
        QFile::remove(to + file.fileName());
        if (!QFile::copy(file.filePath(), to + file.fileName())) return false;
    }
    return true;
}

// An empty string means the picture matches; otherwise the text says why not.
QString compareWithGolden(const QImage &picture, const QString &name, int tolerance, double outlierShare,
                          QSize size) {
    const QString path = QStringLiteral(ZEB_UI_GOLDENS "/") + name + QStringLiteral(".png");
    if (picture.isNull()) return QStringLiteral("no picture to compare with ") + path;
    if (qEnvironmentVariableIntValue("ZEB_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The size parameter matters only here, when a golden is written; a comparison scales the
        // picture to the size the golden has.
        const QImage golden = picture.convertToFormat(QImage::Format_RGB32)
                                  .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return golden.save(path) ? QString() : QStringLiteral("cannot write ") + path;
    }
    const QImage golden(path);
    if (golden.isNull()) return QStringLiteral("no golden at ") + path + QStringLiteral(" (ZEB_UPDATE_GOLDENS=1 makes it)");
    const QImage scaled = picture.convertToFormat(QImage::Format_RGB32)
                              .scaled(golden.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage expected = golden.convertToFormat(QImage::Format_RGB32);
    qint64 outliers = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const QRgb *got = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        const QRgb *want = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            // A pixel's distance is its largest channel difference: (10, 20, 30) against (12, 20,
            // 25) gives 5, an outlier at tolerance 4 but not at 5.
            const int d = std::max({std::abs(qRed(got[x]) - qRed(want[x])), std::abs(qGreen(got[x]) - qGreen(want[x])),
                                    std::abs(qBlue(got[x]) - qBlue(want[x]))});
            worst = std::max(worst, d);
            if (d > tolerance) ++outliers;
        }
    }
    // Rounded down: a share of 0.001 of 640 x 480 pixels allows 307 outliers.
    const qint64 allowed = static_cast<qint64>(outlierShare * expected.width() * expected.height());
    if (outliers <= allowed) return QString();
    const QString failed = path + QStringLiteral(".failed.png");
    scaled.save(failed);
    return QStringLiteral("%1 pixels beyond %2 (allowed %3, worst %4); this run's picture: %5")
        .arg(outliers)
        .arg(tolerance)
        .arg(allowed)
        .arg(worst)
        .arg(failed);
}

}  // namespace zeb::uitest

namespace zeb::uitest {

namespace {

// A translation's text; a counted one's plural forms, one a line.
QString translationText(QXmlStreamReader &xml) {
    QStringList forms;
    QString text;
    // Starts on the translation's opening tag and stops at its closing one; the atEnd() check ends
    // the loop on broken XML. White space between plural forms lands in text, which is dropped
    // once there are forms.
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() != QLatin1String("translation")) {
        if (xml.atEnd()) break;
        if (xml.isCharacters()) text += xml.text();
        if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) forms << xml.readElementText();
    }
    return forms.isEmpty() ? text : forms.join(QLatin1Char('\n'));
}

}  // namespace

void addLanguageRows() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

// Maps source texts to translations for one context, over all files ending in the language code,
// such as "*_de.ts". When a key occurs again, the later one read replaces the earlier.
QHash<QString, QString> translations(const QString &language, const QString &context) {
    QHash<QString, QString> map;
    QDirIterator files(QStringLiteral(ZEB_TRANSLATIONS_DIR), {QStringLiteral("*_%1.ts").arg(language)}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader xml(&file);
        QString name, source;
        while (!xml.atEnd()) {
            // False here means a closing tag, not the end of the file, so the walk goes on.
            // Enclosing elements match no branch below and are simply entered; name and source
            // keep their last values until the translation that needs them.
            if (!xml.readNextStartElement()) continue;
            if (xml.name() == QLatin1String("name")) name = xml.readElementText();
            else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            // A message comes before its translation: the disambiguation belongs to its key.
            else if (xml.name() == QLatin1String("comment")) source += QChar(kDisambiguation) + xml.readElementText();
            else if (xml.name() == QLatin1String("translation") && name == context) map.insert(source, translationText(xml));
        }
    }
    return map;
}

}  // namespace zeb::uitest
