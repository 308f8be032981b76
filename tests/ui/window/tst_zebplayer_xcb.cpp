// The main window on an X display: its place on a 1920 x 1080 and a 1280 x 720 screen, the logo
// page as a screenshot against a small golden, and the program's end when its display goes or a
// signal asks it to end. Each case runs the window in a child process on an X server of its own
// (Xvfb), so the outer display does not matter.

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QWindow>
#include <QtTest>

#include <signal.h>

#include "chnanellistdatabase.h"
#include "globalapplication.h"
#include "programstart.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"

namespace {

QString reportFile() { return zeb::uitest::homePath() + QStringLiteral("/xcb-report.txt"); }
QString readyFile() { return zeb::uitest::homePath() + QStringLiteral("/xcb-ready.txt"); }

// The child's start (its window shown); its end once the display went; the child's own wait for that.
constexpr int kStartMs = 120000;
constexpr int kEndMs = 60000;
constexpr int kChildWaitMs = 2 * kEndMs;
// Qt's exit status when the connection to the X server breaks.
constexpr int kDisplayGoneStatus = 1;
constexpr int kEndRequests[] = {SIGTERM, SIGHUP, SIGINT};

}  // namespace

class TestZebPlayerXcb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placedOnTheScreen_data();
    void placedOnTheScreen();
    void childPlaced();
    void endsWhenItsDisplayGoes();
    void childUntilTheDisplayGoes();
    void endsWithTheStopWhenAskedToEnd_data();
    void endsWithTheStopWhenAskedToEnd();
    void childUntilAskedToEnd();

private:
    void startChildProgram(zeb::uitest::ChildProcess &child, const zeb::uitest::OwnDisplay &display,
                           const QString &testFunction, QString &listNames);
    void startProgramWithAList(std::unique_ptr<ZebPlayer> &window);
};

void TestZebPlayerXcb::initTestCase() {
    if (!zeb::uitest::isChild()) QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerXcb::placedOnTheScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("screenshot");
    QTest::newRow("1920 x 1080: preferred size, centred") << "1920x1080" << 1338 << 753 << true;
    QTest::newRow("1280 x 720: minimum size") << "1280x720" << 1195 << 708 << false;
}

void TestZebPlayerXcb::placedOnTheScreen() {
    QFETCH(QString, screen);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, screenshot);
    QFile::remove(reportFile());
    qputenv("ZEB_TEST_SCREENSHOT", screenshot ? "1" : "0");
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childPlaced"), screen, 120000), 0);
    const QList<QByteArray> report = zeb::uitest::readFile(reportFile()).split(' ');
    QCOMPARE(report.size(), 6);
    const int screenWidth = report[0].toInt();
    const int screenHeight = report[1].toInt();
    const int titleBar = report[5].toInt();
    // The window's maximum size is the screen's.
    QCOMPARE(report[4].toInt(), qMin(height + titleBar, screenHeight));
    QCOMPARE(report[3].toInt(), width);
    QCOMPARE(report[2].split(',').value(0).toInt(), (screenWidth - width) / 2);
    QCOMPARE(report[2].split(',').value(1).toInt(), (screenHeight - height) / 2);
}

void TestZebPlayerXcb::childPlaced() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(200);
    const QRect screen = window->screen()->geometry();
    const QRect placed = window->geometry();
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    zeb::uitest::writeFile(reportFile(), QStringLiteral("%1 %2 %3,%4 %5 %6 %7")
                                             .arg(screen.width())
                                             .arg(screen.height())
                                             .arg(placed.x())
                                             .arg(placed.y())
                                             .arg(placed.width())
                                             .arg(placed.height())
                                             .arg(titleBar)
                                             .toUtf8());
    QCOMPARE(window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
             QStringLiteral("mediaView"));
    if (qEnvironmentVariableIntValue("ZEB_TEST_SCREENSHOT") == 1) {
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QString differs = zeb::uitest::compareWithGolden(shot, QStringLiteral("zebplayer_logo_page"));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
    ProgramExit(QTest::currentTestFailed() ? 1 : 0);
}

// A session's end takes the display from the running program. Qt then ends the process with
// exit(); the process must end, not hang in static destructors under the middleware's tasks, which
// kept the stick and the single-instance guard until it was killed by hand, and save what the stop
// saves (here a list's name only the stop writes).
void TestZebPlayerXcb::endsWhenItsDisplayGoes() {
    zeb::uitest::OwnDisplay display(QStringLiteral("1280x720"));
    zeb::uitest::ChildProcess child;
    QString listNames;
    startChildProgram(child, display, QStringLiteral("childUntilTheDisplayGoes"), listNames);
    if (QTest::currentTestFailed()) return;
    display.end();
    QCOMPARE(zeb::uitest::finishChild(child, kEndMs), kDisplayGoneStatus);
    QVERIFY(zeb::uitest::readFile(listNames).contains("Wohnzimmer"));
}

void TestZebPlayerXcb::childUntilTheDisplayGoes() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    startProgramWithAList(window);
    if (QTest::currentTestFailed()) return;
    // Qt ends the process from this wait once the display went.
    QTest::qWait(kChildWaitMs);
    QFAIL("the program outlived its display");
}

// A shutdown, a session's end, a closed terminal or Ctrl+C ask the program to end with a signal. It
// must end as after the user's close, with the stop's save (a list's name only the stop writes),
// not die where it stands.
void TestZebPlayerXcb::endsWithTheStopWhenAskedToEnd_data() {
    QTest::addColumn<int>("request");
    for (const int request : kEndRequests) QTest::addRow("SIG%s", sigabbrev_np(request)) << request;
}

void TestZebPlayerXcb::endsWithTheStopWhenAskedToEnd() {
    QFETCH(int, request);
    zeb::uitest::OwnDisplay display(QStringLiteral("1280x720"));
    zeb::uitest::ChildProcess child;
    QString listNames;
    startChildProgram(child, display, QStringLiteral("childUntilAskedToEnd"), listNames);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(::kill(static_cast<pid_t>(child.processId()), request), 0);
    QCOMPARE(zeb::uitest::finishChild(child, kEndMs), 0);
    QVERIFY(zeb::uitest::readFile(listNames).contains("Wohnzimmer"));
}

void TestZebPlayerXcb::childUntilAskedToEnd() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // As a program started from a terminal: a shell may have started this child ignoring some.
    for (const int request : kEndRequests) ::signal(request, SIG_DFL);
    std::unique_ptr<ZebPlayer> window;
    startProgramWithAList(window);
    if (QTest::currentTestFailed()) return;
    // What main does after the start.
    QApplication::exec();
    ProgramStop(window);
    ProgramExit(QTest::currentTestFailed() ? 1 : 0);
}

// Starts the test function in a child on the display and waits until the child's program runs;
// `listNames` is then the list names file the child's stop writes.
void TestZebPlayerXcb::startChildProgram(zeb::uitest::ChildProcess &child, const zeb::uitest::OwnDisplay &display,
                                         const QString &testFunction, QString &listNames) {
    QFile::remove(readyFile());
    QVERIFY(!display.name().isEmpty());
    zeb::uitest::startChild(child, testFunction, display.childEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(readyFile()) || child.state() == QProcess::NotRunning, kStartMs);
    QVERIFY2(QFile::exists(readyFile()), "the child did not start the program");
    listNames = QString::fromUtf8(zeb::uitest::readFile(readyFile()));
}

// In the child: the whole program's start, with a list only the stop saves, then the ready file.
void TestZebPlayerXcb::startProgramWithAList(std::unique_ptr<ZebPlayer> &window) {
    char name[] = "tst_zebplayer_xcb";
    char *argv[] = {name, nullptr};
    QVERIFY(ProgramStart(1, argv, window) == 0);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString listNames = ZebPlayerManager::GetInstance()->GetDataPath() + QStringLiteral("Configure/ChannelListName.json");
    // The cases share a home: what an earlier child saved must not pass for this one's stop.
    QFile::remove(listNames);
    ChnanelListDataBase::GetInstance()->InsertChannelList(QStringLiteral("Wohnzimmer"), QStringLiteral("Wohnzimmer"));
    // Renamed into place: the parent reads the file as soon as it exists.
    const QString partial = readyFile() + QStringLiteral(".part");
    QVERIFY(zeb::uitest::writeFile(partial, listNames.toUtf8()));
    QVERIFY(QFile::rename(partial, readyFile()));
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayerXcb test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_xcb.moc"
