// "channellist.txt", the original service list on disk, and "configfile.txt", the key of the last
// service whose PMT arrived.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "byte_reader.h"
#include "channel.h"
#include "channel_list_file.h"
#include "epg.h"
#include "ks_trace.h"
#include "mw_startup.h"

namespace zeb::channel {
namespace {

constexpr u32 kTrace = CHANNEL_TRACE_MODULE;
constexpr size_t kPathBufferSize = 1024;
constexpr size_t kMaxDirectoryLength = kPathBufferSize - 1;
constexpr char kChannelListName[] = "channellist.txt";
constexpr char kLastServiceName[] = "configfile.txt";
constexpr char kDamagedSuffix[] = ".bad";

void appendLe32(std::vector<u8> &out, u32 value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<u8>(value >> shift));
}

void appendHeader(std::vector<u8> &out, u32 type, u32 length) {
    appendLe32(out, type);
    appendLe32(out, length);
    appendLe32(out, 0);
}

// Directory text (up to its length or its first NUL) followed directly by the name; nothing when
// it would not fit the 1024-byte path buffer with its terminator.
std::optional<std::string> buildPath(const char *directory, size_t length, const char *name) {
    const size_t used = strnlen(directory, length);
    if (used + std::strlen(name) + 1 > kPathBufferSize) return std::nullopt;
    return std::string(directory, used) + name;
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool writeAll(int fd, const u8 *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the bytes to a fresh file beside the target and renames it over the target, so the
// previous file stays whole until the new one is complete on disk.
bool replaceFile(const std::string &path, const std::vector<u8> &bytes) {
    static std::atomic<unsigned> s_sequence{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(s_sequence++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// The rest of the file, at most `limit` bytes.
std::vector<u8> readUpTo(std::FILE *file, u32 limit) {
    constexpr size_t kChunk = 64 * 1024;
    std::vector<u8> bytes;
    while (bytes.size() < limit) {
        const size_t want = std::min<size_t>(kChunk, limit - bytes.size());
        const size_t before = bytes.size();
        bytes.resize(before + want);
        const size_t got = std::fread(bytes.data() + before, 1, want, file);
        bytes.resize(before + got);
        if (got < want) break;
    }
    return bytes;
}

// The merging rule over a list being loaded, with the nodes of each id triple indexed so a file of
// many services merges in linear time; the first matching node in list order is the one replaced.
class MergeIndex {
public:
    // False when the service would be past kMaxServices.
    bool merge(ServiceList &list, const service_info_t &info) {
        const dvb_service_t &key = info.m_stService;
        std::vector<u32> &nodes = byIds_[idsOf(key)];
        for (const u32 node : nodes) {
            if (IsSameService(list[node], key)) {
                list[node] = info;
                return true;
            }
        }
        if (list.size() >= kMaxServices) return false;
        nodes.push_back(static_cast<u32>(list.size()));
        list.push_back(info);
        return true;
    }

private:
    static u64 idsOf(const dvb_service_t &key) {
        return static_cast<u64>(key.m_dwNetId) << 32 | static_cast<u64>(key.m_dwTsId) << 16 | key.m_dwServiceId;
    }
    std::unordered_map<u64, std::vector<u32>> byIds_;
};

// The start of the next header of a whole service record (type 2, length 300) at or after `from`;
// `size` when there is none.
size_t nextServiceRecord(const u8 *payload, size_t size, size_t from) {
    for (size_t at = from; at + kServiceRecordSize <= size; ++at) {
        ByteReader header(payload + at, kChannelListHeaderSize);
        if (header.u32le() == kServiceRecordType && header.u32le() == sizeof(service_info_t)) return at;
    }
    return size;
}

// Keeps a damaged list file as "channellist.txt.bad", where the next save cannot overwrite it, and
// tells the user; gives the loader's result for a damaged file.
int reportDamage(const std::string &path, const char *what, u32 damagedRecords) {
    const std::string keptAs = path + kDamagedSuffix;
    struct stat status {};
    bool kept;
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        File original(std::fopen(path.c_str(), "rb"));
        kept = original && replaceFile(keptAs, readUpTo(original.get(), UINT32_MAX));
    } else {
        // Something else in its place would make every save fail: it is moved aside whole.
        kept = std::rename(path.c_str(), keptAs.c_str()) == 0;
    }
    diag_printf_error(kTrace, "CHANNEL_GetAllServiceInfoFromFile()- %s: %s, %u damaged records, %s %s. \r\n",
                      path.c_str(), what, damagedRecords, kept ? "kept as" : "could not keep it as", keptAs.c_str());
    return CHANNEL_FILE_DAMAGED;
}

}  // namespace

std::vector<u8> EncodeChannelList(const ServiceList &list) {
    std::vector<u8> out;
    out.reserve(kChannelListHeaderSize + list.size() * kServiceRecordSize);
    appendHeader(out, kChannelListFileType, static_cast<u32>(list.size() * kServiceRecordSize));
    for (const service_info_t &info : list) {
        // "CHANNEL_SaveServiceInfoToBuff()"
        appendHeader(out, kServiceRecordType, sizeof(service_info_t));
        const auto *body = reinterpret_cast<const u8 *>(&info);
        out.insert(out.end(), body, body + sizeof(service_info_t));
    }
    return out;
}

std::optional<u32> DecodeChannelListHeader(const u8 *header, size_t size) {
    ByteReader reader(header, size);
    const u32 type = reader.u32le();
    const u32 payloadLength = reader.u32le();
    reader.skip(4);
    if (!reader.ok() || type != kChannelListFileType) return std::nullopt;
    return payloadLength;
}

ServiceList DecodeChannelListPayload(const u8 *payload, size_t size, ChannelListDamage *damage) {
    // "CHANNEL_GetServiceInfoFromBuff()"
    ChannelListDamage found;
    ServiceList list;
    MergeIndex index;
    size_t position = 0;
    while (position < size) {
        const size_t left = size - position;
        if (left <= kChannelListHeaderSize) {
            ++found.damagedRecords;
            break;
        }
        ByteReader record(payload + position, left);
        const u32 type = record.u32le();
        const u32 length = record.u32le();
        record.skip(4);
        const u64 declared = static_cast<u64>(length) + kChannelListHeaderSize;
        if (declared > left) {
            diag_printf_notify(kTrace, "CHANNEL_GetServiceInfoFromBuff()- record type %u length %u runs past the end. \r\n",
                               type, length);
            ++found.damagedRecords;
            position = nextServiceRecord(payload, size, position + 1);
            continue;
        }
        if (type != kServiceRecordType) {
            position += static_cast<size_t>(declared);
            continue;
        }
        if (length < sizeof(service_info_t)) {
            diag_printf_notify(kTrace, "CHANNEL_GetServiceInfoFromBuff()- record length %u too short. \r\n", length);
            ++found.damagedRecords;
            position += static_cast<size_t>(declared);
            continue;
        }
        service_info_t info;
        record.copy(&info, sizeof(info));
        if (!index.merge(list, info)) ++found.refusedServices;
        position += kServiceRecordSize;
    }
    if (found.refusedServices) {
        diag_printf_error(kTrace, "CHANNEL_GetServiceInfoFromBuff()- list full at %zu services, %u refused. \r\n",
                          kMaxServices, found.refusedServices);
    }
    if (damage) *damage = found;
    return list;
}

}  // namespace zeb::channel

using namespace zeb::channel;

extern "C" {

int CHANNEL_SaveAllServiceInfoToFile(const char *pcDirectory, u16 wLength) {
    const std::optional<std::string> path =
        (pcDirectory && wLength != 0) ? buildPath(pcDirectory, wLength, kChannelListName) : std::nullopt;
    if (!path) {
        diag_printf_error(kTrace, "CHANNEL_SaveAllServiceInfoToFile()- invalid parameters. \r\n");
        return -1;
    }
    std::vector<u8> bytes;
    try {
        bytes = EncodeChannelList(SnapshotOriginalList());
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTrace, "CHANNEL_SaveAllServiceInfoToFile()- failed to KS_Malloc( memory. \r\n");
        return -1;
    }
    if (!replaceFile(*path, bytes)) {
        diag_printf_error(kTrace, "CHANNEL_SaveServiceInfoToFile()- invalid parameters. \r\n");
        return -1;
    }
    return 0;
}

int CHANNEL_GetAllServiceInfoFromFile(const char *pcDirectory, u16 wLength) {
    const std::optional<std::string> path = (pcDirectory && wLength != 0 && wLength <= kMaxDirectoryLength)
                                                ? buildPath(pcDirectory, wLength, kChannelListName)
                                                : std::nullopt;
    File file(path ? std::fopen(path->c_str(), "rb") : nullptr);
    if (!file) {
        diag_printf_error(kTrace, "CHANNEL_GetAllServiceInfoFromFile()- invalid parameters. \r\n");
        return -1;
    }
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        file.reset();
        return reportDamage(*path, "not a regular file", 0);
    }
    if (status.st_size == 0) return 0;  // emptied by the eraser
    u8 header[kChannelListHeaderSize];
    const size_t headerSize = std::fread(header, 1, sizeof(header), file.get());
    const std::optional<u32> payloadLength = DecodeChannelListHeader(header, headerSize);
    if (!payloadLength) {
        file.reset();
        return reportDamage(*path, "not a service list file", 0);
    }
    try {
        // The file is read to its end: bytes past the header's length are records a damaged header
        // would otherwise drop unseen, and the next save would lose for good.
        const std::vector<u8> payload = readUpTo(file.get(), UINT32_MAX);
        file.reset();
        ChannelListDamage damage;
        ServiceList merged = DecodeChannelListPayload(payload.data(), payload.size(), &damage);
        // The programme database learns the services of the file (SDT version 0).
        for (const service_info_t &service : merged) {
            if (service.m_bIsVaild == 1) EPG_SaveServiceInfo(&service, 0);
        }
        ReplaceOriginalList(std::move(merged));
        if (payload.size() < *payloadLength) {
            return reportDamage(*path, "shorter than its header says", damage.damagedRecords);
        }
        if (payload.size() > *payloadLength) {
            return reportDamage(*path, "longer than its header says", damage.damagedRecords);
        }
        if (damage.damagedRecords) return reportDamage(*path, "damaged records skipped", damage.damagedRecords);
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTrace, "CHANNEL_GetAllServiceInfoFromFile()- failed to KS_Malloc( memory. \r\n");
    }
    return 0;
}

int CHANNEL_EraseAllServiceInfoFromFile(void) {
    char path[MW_FILE_PATH_SIZE];
    if (!MW_GetFileDirectorAndName(kChannelListName, path, sizeof(path))) {
        diag_printf_error(kTrace, "CHANNEL_EraseAllServiceInfoFromFile()- fail to get file directory and file name\r\n");
        return -1;
    }
    if (!File(std::fopen(path, "w"))) {
        diag_printf_error(kTrace, "CHANNEL_EraseAllServiceInfoFromFile()- invalid parameters. \r\n");
        return -1;
    }
    return 0;
}

int CHANNEL_SaveLastWatchedServiceToFile(const dvb_service_t *pstService) {
    char path[MW_FILE_PATH_SIZE];
    if (!MW_GetFileDirectorAndName(kLastServiceName, path, sizeof(path))) {
        diag_printf_error(kTrace, "GetLastWatchedServiceFromFile()- fail to get file directory and file name\r\n");
        return -1;
    }
    const auto *key = reinterpret_cast<const u8 *>(pstService);
    if (!pstService || !replaceFile(path, std::vector<u8>(key, key + sizeof(dvb_service_t)))) {
        diag_printf_error(kTrace, "GetLastWatchedServiceFromFile()- invalid parameters. \r\n");
        return -1;
    }
    return 0;
}

u32 CHANNEL_GetServiceInfoLen(const service_info_t *pstServiceInfo) {
    return pstServiceInfo ? static_cast<u32>(sizeof(service_info_t)) : 0;
}

}  // extern "C"
