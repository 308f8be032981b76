// The application object, the single-instance guard within one process and the system information
// file. The guard between processes is tested with the built program (tst_zebplayer).

#include <QMouseEvent>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

#include "globalapplication.h"
#include "singleapplicationcheck.h"
#include "zeb_uitest.h"

namespace {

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
    void systemInformationFile();
    void systemInformationFileThatCannotBeWritten();
};

void TestGlobalApplication::initTestCase() {
    if (zeb::uitest::isChild()) return;
    // The guard's key is made from a file in the temporary folder: this run has its own.
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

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

void TestGlobalApplication::guardHeldOncePerProcess() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childGuard")), 0);
    // The child ended without releasing its segment: attaching and detaching removes it.
    QSharedMemory left(QStringLiteral("JQFoundationSingleApplication_Guard Test"));
    QVERIFY(left.attach(QSharedMemory::ReadOnly));
    QVERIFY(left.detach());
    QVERIFY(!left.attach(QSharedMemory::ReadOnly));
}

void TestGlobalApplication::childGuard() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    QVERIFY(SingleApplicationCheck(QStringLiteral("Guard Test")));
    // Held now: another holder of the same key is refused.
    QSharedMemory other(QStringLiteral("JQFoundationSingleApplication_Guard Test"));
    QVERIFY(!other.create(1));
    QCOMPARE(other.error(), QSharedMemory::AlreadyExists);
    // A second check in this process answers at once, whatever the name.
    QVERIFY(SingleApplicationCheck(QStringLiteral("Another Name")));
}

// Crashed instances leave their segments. Removing one deletes the key file as well, and the new
// file's inode can make the key of another crashed instance's segment: each start, in a folder of
// its own as the test programs have, must still get the guard.
void TestGlobalApplication::guardsLeftByCrashedInstancesDoNotBlock() {
    const QByteArray ownTmp = qgetenv("TMPDIR");
    for (int start = 0; start < 30; ++start) {
        QTemporaryDir folder(zeb::uitest::homePath() + QStringLiteral("/crashed-XXXXXX"));
        QVERIFY(folder.isValid());
        qputenv("TMPDIR", QFile::encodeName(folder.path()));
        const int exitCode = zeb::uitest::runChild(QStringLiteral("childGuardThenCrash"));
        qputenv("TMPDIR", ownTmp);
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("start %1 was refused").arg(start)));
    }
}

void TestGlobalApplication::childGuardThenCrash() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Ends without releasing the guard, as a crash does.
    ::_exit(SingleApplicationCheck(QStringLiteral("Crash Test")) ? 0 : 1);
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
