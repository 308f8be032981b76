#pragma once
// The main of every Qt Test program of the application, and small helpers its tests share.

#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QtTest>

namespace zeb::uitest {

// Before the application object exists: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR at a fresh temporary folder (removed at exit), and the offscreen platform unless
// another one is set.
void prepareEnvironment();

// The temporary home folder of this run.
QString homePath();

// A process that is killed when this one ends, however it ends: a test program that Qt Test's
// watchdog aborts must not leave a child behind that holds ctest's output open.
class ChildProcess : public QProcess {
protected:
    void setupChildProcess() override;
};
// Starts one test function of this program in a child process with the environment and this run's
// home folder; its output goes to this process's.
void startChild(ChildProcess &child, const QString &testFunction, QProcessEnvironment environment);
// Waits for a started child: its exit code, -2 when it crashed or was killed, -1 when it did not
// end within `timeoutMs` (it is then killed). The wait ends before Qt Test's watchdog would abort
// the test function waiting.
int finishChild(ChildProcess &child, int timeoutMs);
// Runs one test function of this program in a child process that shares the home folder, for
// cases that end the process; its exit code as finishChild gives it.
int runChild(const QString &testFunction, int timeoutMs = 30000);
// Whether this process is such a child; the child-only test functions skip otherwise.
bool isChild();

// Turns Qt's run-time connection warnings ("No such signal", "No such slot", "Cannot queue
// arguments") into test failures; every other message goes on to Qt Test's own handler.
void failOnConnectionWarnings();

// Runs the test object as QTest::qExec does, with the connection check in place.
int run(QObject *testObject, int argc, char **argv);
// As run, then ends the process with its failure count, without the static destructors: for
// programs whose middleware tasks never end and may still use what those destructors free.
[[noreturn]] void runAndExit(QObject *testObject, int argc, char **argv);

// Whole file content; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes the bytes, creating the folders on the way; false when the file cannot be written.
bool writeFile(const QString &path, const QByteArray &bytes);

// Damages a kept file one way: "cut" (its first half is left), "garbage" (1 KiB of bytes that are
// no text, NULs among them, in its place), "64 MiB" (a file of that size in its place), "read-only",
// "folder" (an empty folder in its place), "0 bytes". False when it could not.
bool damageFile(const QString &path, const QString &damage);

// Tells whether a file was opened while it lives (inotify): that text shown as rich text would
// load an image it names, where plain text never opens a file.
class OpenWatch {
public:
    explicit OpenWatch(const QString &path);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;
    bool opened();

private:
    int fd_ = -1;
    bool opened_ = false;
};

// A small picture at a short path of this process's own, for markup that names it.
QString probePicture();
// Whether a label showing the markup as rich text opens the picture: the watch sees such loads.
bool richLabelOpens(const QString &picture);

// Puts the built program's translations (Contents/Language of the bundle at `bundleDir`) into this
// test's own bundle tree, where the application manager loads them from; false when one fails.
bool installBuiltLanguages(const QString &bundleDir);

// The rows of a test over the four on-screen languages: columns "language" (the index the
// application manager takes) and "code" ("de", "en", "cs", "sk").
void addLanguageRows();

// Source text to translation of one context, from every translation source of a language ("de",
// "en", "cs", "sk") under resources/translations, whatever feature folder holds it; a counted text gives
// its plural forms, one a line. A message with a disambiguation is keyed by its source,
// kDisambiguation and the disambiguation.
constexpr char16_t kDisambiguation = u'\x04';
QHash<QString, QString> translations(const QString &language, const QString &context);

// Compares a picture with the golden "<name>.png" of tests/ui/goldens, both scaled smoothly to the
// golden's size (`size` for a new one): equal when at most `outlierShare` of the pixels differ by
// more than `tolerance` in a channel. Empty when equal, else what differs. ZEB_UPDATE_GOLDENS=1
// writes the golden instead (and the comparison then holds).
QString compareWithGolden(const QImage &picture, const QString &name, int tolerance = 12,
                          double outlierShare = 0.005, QSize size = QSize(480, 270));

}  // namespace zeb::uitest

#define ZEB_QTEST_MAIN(TestClass)                           \
    int main(int argc, char **argv) {                       \
        ::zeb::uitest::prepareEnvironment();                \
        QApplication application(argc, argv);              \
        TestClass test;                                     \
        if (::zeb::uitest::isChild())                       \
            ::zeb::uitest::runAndExit(&test, argc, argv);   \
        return ::zeb::uitest::run(&test, argc, argv);       \
    }
