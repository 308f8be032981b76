// The bundle's property list as the application manager reads its version from it.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "zebplayermanager.h"

namespace {

// In memory where there is such a folder: the property list is written for every input, which on
// disk took most of each run.
char g_inMemory[] = "/dev/shm/bundle-version-fuzz-XXXXXX";
char g_onDisk[] = "/tmp/bundle-version-fuzz-XXXXXX";
char *g_bundle = nullptr;

char *makeFolder() {
    if (access("/dev/shm", W_OK) == 0) g_bundle = mkdtemp(g_inMemory);
    if (!g_bundle) g_bundle = mkdtemp(g_onDisk);
    return g_bundle;
}

void removeBundle() { QDir(QString::fromLocal8Bit(g_bundle)).removeRecursively(); }

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString bundle() {
    static const QString path = [] {
        if (!makeFolder()) std::abort();
        std::atexit(removeBundle);
        qInstallMessageHandler(quiet);
        const QString folder = QString::fromLocal8Bit(g_bundle);
        QDir(folder).mkdir(QStringLiteral("Contents"));
        return folder;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const QString folder = bundle();
    QFile file(folder + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();
    ZebPlayerManager::GetInstance()->ReadBundleVersion(folder);
    return 0;
}
