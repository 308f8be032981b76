#include "singleapplicationcheck.h"

#include <QDebug>
#include <QFile>
#include <QSharedMemory>
#include <QTextStream>

namespace {
// Lives until the process ends; the segment goes with the last process attached to it.
QSharedMemory *g_guard = nullptr;
}

bool SingleApplicationCheck(const QString &name) {
    if (g_guard) return true;
    g_guard = new QSharedMemory(QStringLiteral("JQFoundationSingleApplication_") + name);
    // Attaching and detaching removes a segment that a crashed instance left behind; one that a
    // running instance holds stays. The removal deletes the key file too, and the key made from the
    // new file's inode can meet another crashed instance's segment: a few rounds clear them, while a
    // running instance's keeps every create failing.
    for (int pass = 0; pass < 8; ++pass) {
        if (g_guard->attach(QSharedMemory::ReadOnly)) g_guard->detach();
        if (g_guard->create(1, QSharedMemory::ReadWrite)) return true;
        if (g_guard->error() != QSharedMemory::AlreadyExists) return false;
    }
    return false;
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
