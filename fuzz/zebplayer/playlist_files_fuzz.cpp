// The custom and deleted list files as the application manager reads them. The first two bytes
// split the rest into "CustomPlayList.json" and "CustomPlayList.data"; the whole rest is also read
// as "DeletePlayList.json". Every restored name must end inside its 128-byte field.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "playlistdatabase.h"
#include "scratch_folder.h"
#include "zebplayermanager.h"

namespace {

// InitLizeChannelLogo and SetCurrentChannelList run once, in the static's initializer, so they
// come before the first list is read. The path ends in a slash, so callers append bare file names.
QString folder() {
    static const QString path = [] {
        const QString made = zeb::fuzz::ScratchFolder("playlist-files-fuzz") + QLatin1Char('/');
        ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
        manager->InitLizeChannelLogo();
        manager->SetCurrentChannelList(made);
        return made;
    }();
    return path;
}

// QFile's destructor flushes and closes the file on return, so the bytes are there when the
// manager reads them afterwards.
void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes);
}

// The search ends at SERVICE_NAME_MAX, so a field without a terminator is reported and not read
// past.
bool endsInside(const char *field) { return std::memchr(field, 0, SERVICE_NAME_MAX) != nullptr; }

void checkAndRelease(PlayListDataBase *list) {
    // From the last entry down, so taking one out can't shift the entries still to be checked.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        const PlaylistItemInfo *entry = list->GetItemInfo(i);
        if (!entry) std::abort();
        if (const service_info_t *service = entry->pServiceInfo) {
            if (!endsInside(service->m_pbServiceName) || !endsInside(service->m_pbProNetName)) std::abort();
        }
        list->DeleteNodeAndContent(i);
    }
    list->ClearNode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const QString dir = folder();
    const QByteArray rest(reinterpret_cast<const char *>(data) + 2, static_cast<int>(size - 2));
    // The modulo keeps the split within 0 to rest.size(), so either file may be empty, and the + 1
    // avoids a division by zero for a two-byte input. Bytes 01 02 before 100 more give 258 % 101 =
    // 56: 56 bytes of JSON and 44 of data.
    const int split = ((data[0] << 8) | data[1]) % (rest.size() + 1);
    write(dir + QStringLiteral("CustomPlayList.json"), rest.left(split));
    write(dir + QStringLiteral("CustomPlayList.data"), rest.mid(split));
    write(dir + QStringLiteral("DeletePlayList.json"), rest);

    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->ReadCustomPlayList();
    checkAndRelease(PlayListDataBase::GetCustomPlayList());
    manager->ReadDeletePlayList();
    checkAndRelease(PlayListDataBase::GetDeletePlayList());
    return 0;
}
