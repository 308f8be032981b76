// The application object, the single-instance guard (one per user's runtime folder) and the
// system information file. The guard is tested with the built program as well (tst_zebplayer).

#include <QDateTime>
#include <QDir>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

#include "globalapplication.h"
#include "singleapplicationcheck.h"
#include "zeb_uitest.h"

namespace {

constexpr const char *kSecondVariable = "ZEB_GUARD_SECOND";
constexpr const char *kRuntimeVariable = "ZEB_GUARD_RUNTIME";

class ReleaseCounter : public QWidget {
public:
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

}  // namespace

class TestGlobalApplication : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void instanceIsTheApplication();
    void releaseReachesItsReceiver();
    void guardHeldOncePerProcess();
    void childGuard();
    void guardsLeftByCrashedInstancesDoNotBlock();
    void childGuardThenCrash();
    void leftLocksWithoutAHolderDoNotBlock_data();
    void leftLocksWithoutAHolderDoNotBlock();
    void childHoldGuard();
    void childTakeGuard();
    void systemInformationFile();
    void systemInformationFileThatCannotBeWritten();
};

void TestGlobalApplication::initTestCase() {}

void TestGlobalApplication::instanceIsTheApplication() {
    QCOMPARE(GlobalApplication::Instance(), qobject_cast<GlobalApplication *>(qApp));
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), nullptr);
}

void TestGlobalApplication::releaseReachesItsReceiver() {
    ReleaseCounter widget;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
    QCOMPARE(widget.releases, 1);
}

// The guard runs in a child: held there, and in a process of its own with the same runtime folder
// refused; a second call in the holder answers at once.
void TestGlobalApplication::guardHeldOncePerProcess() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childGuard")), 0);
}

void TestGlobalApplication::childGuard() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    if (qEnvironmentVariableIsSet(kSecondVariable)) {
        // The test home's runtime folder, or the one the holder chose for this start.
        if (qEnvironmentVariableIsSet(kRuntimeVariable)) qputenv("XDG_RUNTIME_DIR", qgetenv(kRuntimeVariable));
        ::_exit(SingleApplicationCheck(QStringLiteral("Guard Test")) ? 0 : 1);
    }
    QVERIFY(SingleApplicationCheck(QStringLiteral("Guard Test")));
    QVERIFY(SingleApplicationCheck(QStringLiteral("Another Name")));
    qputenv(kSecondVariable, "1");
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childGuard")), 1);
    // Another user, or the same one with another runtime folder, runs a player of its own.
    const QString other = zeb::uitest::homePath() + QStringLiteral("/other-runtime");
    QVERIFY(QDir().mkpath(other));
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(kRuntimeVariable, QFile::encodeName(other));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childGuard")), 0);
}

// An instance that crashed leaves its lock: the next start, in the same runtime folder, takes it.
void TestGlobalApplication::guardsLeftByCrashedInstancesDoNotBlock() {
    for (int start = 0; start < 10; ++start) {
        const int exitCode = zeb::uitest::runChild(QStringLiteral("childGuardThenCrash"));
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("start %1 was refused").arg(start)));
        QVERIFY(QFile::exists(SingleApplicationLockPath(QStringLiteral("Crash Test"))));
    }
}

void TestGlobalApplication::childGuardThenCrash() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Ends without releasing the guard, as a crash does.
    ::_exit(SingleApplicationCheck(QStringLiteral("Crash Test")) ? 0 : 1);
}

// A start killed between creating its lock and writing its process into it leaves a lock that
// names nobody. Once older than a start takes to write it, and held by no process, it is taken
// over; a running holder keeps its guard however old its lock file looks.
void TestGlobalApplication::leftLocksWithoutAHolderDoNotBlock_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty, left by a killed start") << QByteArray() << false << 0;
    QTest::newRow("no process number") << QByteArrayLiteral("\nZebPlayer\n") << false << 0;
    QTest::newRow("held by a running instance") << QByteArray() << true << 1;
}

void TestGlobalApplication::leftLocksWithoutAHolderDoNotBlock() {
    QFETCH(QByteArray, content);
    QFETCH(bool, held);
    QFETCH(int, expected);
    const QString path = SingleApplicationLockPath(QStringLiteral("Left Test"));
    QFile::remove(path);
    zeb::uitest::ChildProcess holder;
    if (held) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEB_GUARD_HOLD"), QStringLiteral("1"));
        zeb::uitest::startChild(holder, QStringLiteral("childHoldGuard"), environment);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 20000);
    } else {
        QVERIFY(zeb::uitest::writeFile(path, content));
    }
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    const int taken = zeb::uitest::runChild(QStringLiteral("childTakeGuard"));
    if (held) {
        holder.kill();
        holder.waitForFinished();
    }
    QCOMPARE(taken, expected);
}

void TestGlobalApplication::childHoldGuard() {
    if (!zeb::uitest::isChild() || !qEnvironmentVariableIsSet("ZEB_GUARD_HOLD")) QSKIP("runs in its own process");
    if (!SingleApplicationCheck(QStringLiteral("Left Test"))) ::_exit(1);
    // Held until the test ends and kills it.
    for (;;) QThread::sleep(1);
}

void TestGlobalApplication::childTakeGuard() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    ::_exit(SingleApplicationCheck(QStringLiteral("Left Test")) ? 0 : 1);
}

void TestGlobalApplication::systemInformationFile() {
    const QString path = zeb::uitest::homePath() + QStringLiteral("/SystemInfo.txt");
    QVERIFY(zeb::uitest::writeFile(path, "an older, longer content\nthat goes\n"));
    QVERIFY(!CheckeIsInBlackList(QString(), QString(), path));
    QCOMPARE(zeb::uitest::readFile(path), QByteArray("System Manufacturer: \nSystem Model: \n"));
    QVERIFY(!CheckeIsInBlackList(QStringLiteral("Maker"), QStringLiteral("Model 7"), path));
    QCOMPARE(zeb::uitest::readFile(path), QByteArray("System Manufacturer: Maker\nSystem Model: Model 7\n"));
}

void TestGlobalApplication::systemInformationFileThatCannotBeWritten() {
    QTest::ignoreMessage(QtDebugMsg, "file not open!");
    QVERIFY(!CheckeIsInBlackList(QString(), QString(),
                                 zeb::uitest::homePath() + QStringLiteral("/missing/folder/SystemInfo.txt")));
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestGlobalApplication test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_globalapplication.moc"
