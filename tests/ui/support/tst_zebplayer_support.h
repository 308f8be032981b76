#pragma once
// What the main window's tests share: the built bundle's contents in the test's own tree, the
// window built on what it needs, and a wait that keeps the event loop turning.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

#include "ks_task.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "zebnetworkcheckthread.h"
#include "zeb_uitest.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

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

inline void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            copyFolder(entry.filePath(), target);
        } else {
            QFile::remove(target);
            QFile::copy(entry.filePath(), target);
        }
    }
}

// The built program's Info.plist, translations, skin and fonts in this test's Contents folder.
inline bool installBuiltBundle() {
    const QString built = QStringLiteral(ZEB_BUNDLE_DIR "/Contents");
    const QString contents = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QFile::remove(contents + QStringLiteral("/Info.plist"));
    if (!QFile::copy(built + QStringLiteral("/Info.plist"), contents + QStringLiteral("/Info.plist"))) return false;
    for (const char *folder : {"Language", "Resources", "Fonts"}) {
        copyFolder(built + QLatin1Char('/') + QLatin1String(folder), contents + QLatin1Char('/') + QLatin1String(folder));
    }
    return true;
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
    QCoreApplication::processEvents();
    window->WelcomeGetStartPro();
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
    ~OwnDisplay() {
        m_server.terminate();
        if (!m_server.waitForFinished(kStartMs)) m_server.kill();
        m_server.waitForFinished();
    }
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;
    // ":N", or empty when the server did not start.
    QString name() const { return m_name; }

private:
    static constexpr int kStartMs = 30000;
    QProcess m_server;
    QString m_name;
};

// Runs the test function in a child on an X server of its own with the given screen ("WxH"), so
// that cases running at the same time do not move each other's pointer; its exit code, -2 when it
// crashed, -1 on a time-out, -3 when no server started.
inline int runOnOwnDisplay(const QString &testFunction, const QString &screen, int timeoutMs) {
    OwnDisplay display(screen);
    if (display.name().isEmpty()) return -3;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEB_UI_CHILD_HOME"), homePath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.remove(QStringLiteral("XAUTHORITY"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::CrashExit ? -2 : child.exitCode();
}

}  // namespace zeb::uitest
