#pragma once
// What the benchmarks that build the player's window in their own process share: the built
// bundle's translations, skin and fonts beside the benchmark, and a wait that keeps the events
// running.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>

namespace zeb::bench {

// The player's translations, skin and fonts of the bundle at `bundle` beside this program, where
// the manager looks.
inline void installBundle(const QString &bundle) {
    const QString from = bundle + QStringLiteral("/Contents/");
    const QString to = QCoreApplication::applicationDirPath() + QStringLiteral("/../");
    std::function<void(const QString &, const QString &)> copy = [&](const QString &a, const QString &b) {
        QDir().mkpath(b);
        for (const QFileInfo &entry : QDir(a).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir()) {
                copy(entry.filePath(), b + QLatin1Char('/') + entry.fileName());
            } else {
                QFile::remove(b + QLatin1Char('/') + entry.fileName());
                QFile::copy(entry.filePath(), b + QLatin1Char('/') + entry.fileName());
            }
        }
    };
    for (const char *folder : {"Language", "Resources", "Fonts"}) copy(from + folder, to + folder);
    QFile::remove(to + QStringLiteral("Info.plist"));
    QFile::copy(from + QStringLiteral("Info.plist"), to + QStringLiteral("Info.plist"));
}

// Runs the events until done() or timeoutMs; whether done.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace zeb::bench
