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
}

QString SingleApplicationLockPath(const QString &name) {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/JQFoundationSingleApplication_") + name + QStringLiteral(".lock");
}

bool SingleApplicationCheck(const QString &name) {
    if (g_guard) return true;
    g_guard = new QLockFile(SingleApplicationLockPath(name));
    // Only a running holder counts, however long it has run.
    g_guard->setStaleLockTime(0);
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
