#include "singleapplicationcheck.h"

#include <QDebug>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {
// Held until the process ends; a lock left by an instance that died names a process that is gone
// and is taken over at the next start.
QLockFile *g_guard = nullptr;
// A start writes its process into the lock at once after creating it.
constexpr int kUnnamedLockStaleMs = 10000;
}

QString SingleApplicationLockPath(const QString &name) {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/JQFoundationSingleApplication_") + name + QStringLiteral(".lock");
}

bool SingleApplicationCheck(const QString &name) {
    if (g_guard) return true;
    g_guard = new QLockFile(SingleApplicationLockPath(name));
    // A lock naming no process (its start was killed before writing itself into it) is taken over
    // once older than this. A running holder keeps a file lock on it, which the take-over needs, so
    // however long it has run its guard stands.
    g_guard->setStaleLockTime(kUnnamedLockStaleMs);
    if (g_guard->tryLock(0)) return true;
    if (g_guard->error() == QLockFile::LockFailedError) return false;
    // A runtime folder that cannot hold the lock must not keep the user from watching.
    qWarning("single-instance lock %s cannot be made: started without it",
             qUtf8Printable(SingleApplicationLockPath(name)));
    return true;
}

bool CheckeIsInBlackList(const QString &manufacturer, const QString &model, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug() << "file not open!";
        return false;
    }
    QTextStream out(&file);
    out << "System Manufacturer: " << manufacturer << '\n';
    out << "System Model: " << model << '\n';
    return false;
}
