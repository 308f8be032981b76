// The bundle's property list as the application manager reads its version from it.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scratch_folder.h"
#include "zebplayermanager.h"

namespace {

// The static's initializer makes the folder and its Contents subfolder once per process; later
// inputs reuse them and only replace the property list.
QString bundle() {
    static const QString path = [] {
        const QString folder = zeb::fuzz::ScratchFolder("bundle-version-fuzz");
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
    // Closed before the manager reads: QFile buffers its writes, so a file still open could look
    // short or empty to the reader.
    file.close();
    ZebPlayerManager::GetInstance()->ReadBundleVersion(folder);
    return 0;
}
