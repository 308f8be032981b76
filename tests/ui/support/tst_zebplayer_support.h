#pragma once
// What the main window's tests share: the built bundle's contents in the test's own tree, the
// window built on what it needs, and a wait that keeps the event loop turning.

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "ks_task.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "zebnetworkcheckthread.h"
#include "zeb_uitest.h"
#include "zebplayer.h"
#include "zebplayermanager.h"
#include "zebupdatemanager.h"

namespace zeb::uitest {

inline bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// A child process's findings, as key=value lines in the shared home folder.
inline QString childReportFile() { return homePath() + QStringLiteral("/child-report.txt"); }

inline void writeChildReport(const QMap<QString, QString> &values) {
    QByteArray text;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) text += (it.key() + '=' + it.value() + '\n').toUtf8();
    writeFile(childReportFile(), text);
}

inline QMap<QString, QString> readChildReport() {
    QMap<QString, QString> values;
    for (const QByteArray &line : readFile(childReportFile()).split('\n')) {
        const int at = line.indexOf('=');
        if (at > 0) values.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
    }
    return values;
}

// Each file copied beside its target and renamed over it: programs of one test running side by side
// install into the same tree.
inline void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            copyFolder(entry.filePath(), target);
            continue;
        }
        const QString beside = target + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QFile::remove(beside);
        if (QFile::copy(entry.filePath(), beside) && ::rename(QFile::encodeName(beside), QFile::encodeName(target)) != 0) {
            QFile::remove(beside);
        }
    }
}

// The built program's Info.plist, translations, skin and fonts in this test's Contents folder.
inline bool installBuiltBundle() {
    const QString built = QStringLiteral(ZEB_BUNDLE_DIR "/Contents");
    const QString contents = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    for (const char *folder : {"Language", "Resources", "Fonts"}) {
        copyFolder(built + QLatin1Char('/') + QLatin1String(folder), contents + QLatin1Char('/') + QLatin1String(folder));
    }
    const QString plist = contents + QStringLiteral("/Info.plist");
    const QString beside = plist + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QFile::remove(beside);
    return QFile::copy(built + QStringLiteral("/Info.plist"), beside) &&
           ::rename(QFile::encodeName(beside), QFile::encodeName(plist)) == 0;
}

// Only what the window needs to be built: the manager with the program's style sheet, the lists and
// the event bus.
inline std::unique_ptr<ZebPlayer> buildWindow() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
    PlayListDataBase::CreatePlayLists();
    KS_OSInitialise();
    EVENT_Init();
    return std::make_unique<ZebPlayer>();
}

// For cases about the window itself: the reachability reports end and the first-run wizard, which
// every report would bring back before the window plays, leaves as its timer would take it away.
inline void leaveFirstRun(ZebPlayer *window) {
    if (auto *check = window->findChild<ZebNetWorkCheckThread *>()) {
        check->Stop();
        check->wait();
    }
    // The update description's first fetch ends with such a report too (the test server refuses it).
    constexpr int kFirstFetchMs = 30000;
    if (auto *updates = window->findChild<ZebUpdateManager *>()) {
        waitFor([&] { return !updates->IsDownloading(); }, kFirstFetchMs);
    }
    QCoreApplication::processEvents();
    window->WelcomeGetStartPro();
}

// The demo's CA module opens its menu unasked once its first programme plays, and a user closes it
// with OK before watching. Cases about other things close it so as soon as it shows: open, it would
// hide the no-signal notice and take the keys, whenever the module's timing lets it in. Call once
// per process (initTestCase); the module's menus under test are left alone by not calling it.
class ModuleMenuCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type first: the filter also sees objects still under construction (a child added to
        // a parent whose constructor runs), which no cast may touch.
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return QObject::eventFilter(watched, event);
        auto *menu = qobject_cast<QWidget *>(watched);
        if (!menu || menu->objectName() != QLatin1String("CiListMenu")) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show) {
            if (auto *ok = menu->findChild<QAbstractButton *>(QStringLiteral("OkButton"))) {
                QMetaObject::invokeMethod(ok, &QAbstractButton::click, Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::Hide && menu->parentWidget()) {
            // The test servers have no window manager to give the window back its keys.
            QWidget *window = menu->parentWidget()->window();
            QMetaObject::invokeMethod(window, [window] { window->activateWindow(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

inline void closeModuleMenusAsShown() {
    static ModuleMenuCloser *closer = nullptr;
    if (closer) return;
    closer = new ModuleMenuCloser(qApp);
    qApp->installEventFilter(closer);
}

// An X server of the given screen ("WxH") for as long as the object lives. The server picks a free
// display number itself (-displayfd): xvfb-run -a guesses one from the lock files, and several
// started at once can pick the same.
class OwnDisplay {
public:
    explicit OwnDisplay(const QString &screen) {
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("%1x24").arg(screen),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        // The number arrives once the server accepts clients; a loaded machine can take a while.
        while (!number.endsWith('\n') && m_server.waitForReadyRead(kStartMs)) number += m_server.readAllStandardOutput();
        if (number.endsWith('\n')) m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~OwnDisplay() { end(); }
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;
    // ":N", or empty when the server did not start.
    QString name() const { return m_name; }
    // Ends the server now, as a session's end takes a display away.
    void end() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(kStartMs)) m_server.kill();
        m_server.waitForFinished();
    }
    // The environment of a window test's child on this display.
    QProcessEnvironment childEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        environment.remove(QStringLiteral("XAUTHORITY"));
        return environment;
    }

private:
    static constexpr int kStartMs = 30000;
    ChildProcess m_server;
    QString m_name;
};

// Runs the test function in a child on an X server of its own with the given screen ("WxH"), so
// that cases running at the same time do not move each other's pointer; its exit code, -2 when it
// crashed, -1 on a time-out, -3 when no server started.
inline int runOnOwnDisplay(const QString &testFunction, const QString &screen, int timeoutMs) {
    OwnDisplay display(screen);
    if (display.name().isEmpty()) return -3;
    ChildProcess child;
    startChild(child, testFunction, display.childEnvironment());
    return finishChild(child, timeoutMs);
}

// The i-th of the tests' channels "Channel A", "Channel B"...: one multiplex, services 0x100 up.
inline service_info_t namedService(int i) {
    service_info_t service{};
    service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + i);
    service.m_stService.m_dwNetId = 0x2000;
    service.m_stService.m_dwFrqn = 474000;
    const QByteArray name = QByteArray("Channel ") + char('A' + i);
    std::memcpy(service.m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
    service.m_bSerNameLen = static_cast<u8>(name.size());
    return service;
}

}  // namespace zeb::uitest
