// The preference list "com.Brivo Vidlet Player.config.plist" as the application manager reads and
// writes it, with the same mend of damaged lines as "Config.ini": the input is a stick identifier,
// a count and the file's text. Mending a mended file must change nothing, and the counts the
// manager then stores for the player and for that stick must read back as stored.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keptfiles.h"
#include "scratch_folder.h"
#include "zebplayermanager.h"

namespace {

// The manager takes its preference folder from the configuration location when it is made.
QString file() {
    static const QString path = [] {
        setenv("XDG_CONFIG_HOME", zeb::fuzz::ScratchFolder("settings-file-fuzz").toLocal8Bit().constData(), 1);
        ZebPlayerManager::GetInstance();
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/com.Brivo Vidlet Player.config.plist");
    }();
    return path;
}

QByteArray read(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return f.readAll();
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const QString path = file();
    FuzzedDataProvider input(data, size);
    const std::string id = input.ConsumeRandomLengthString(32);
    const int times = input.ConsumeIntegralInRange<int>(-1, 100);
    const std::string text = input.ConsumeRemainingBytesAsString();
    write(path, QByteArray(text.data(), static_cast<int>(text.size())));
    QFile::remove(path + QStringLiteral(".bad"));

    MendIniFile(path);
    const QByteArray mended = read(path);
    MendIniFile(path);
    if (read(path) != mended) std::abort();

    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    const QString device = QString::fromLatin1(id.data(), static_cast<int>(id.size()));
    manager->SetDeviceRegectUpdate(device, times);
    manager->SetPlayerRegectUpdate(times + 1);
    if (manager->GetDeviceRegectUpdate(device) != times || manager->GetPlayerRegectUpdate() != times + 1) std::abort();
    return 0;
}
