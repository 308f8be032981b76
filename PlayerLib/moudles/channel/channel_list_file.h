#pragma once
// The bytes of "channellist.txt": a 12-byte file header (type 1, payload length, reserved) and one
// 312-byte record per service (type 2, body length 300, reserved, the service_info_t as in memory),
// all counts unsigned 32-bit little-endian.

#include <cstddef>
#include <optional>
#include <vector>

#include "channel_internal.h"

namespace zeb::channel {

constexpr u32 kChannelListFileType = 1;
constexpr u32 kServiceRecordType = 2;
constexpr size_t kChannelListHeaderSize = 12;
constexpr size_t kServiceRecordSize = kChannelListHeaderSize + sizeof(service_info_t);

// The whole file for a list, every record valid or not, in list order. Throws std::bad_alloc.
std::vector<u8> EncodeChannelList(const ServiceList &list);

// The payload length of a file header of type 1; nothing for a short header or another type.
std::optional<u32> DecodeChannelListHeader(const u8 *header, size_t size);

// Services past this count could not be reached by a 16-bit index.
constexpr size_t kMaxServices = 0xFFFF;

// What a payload walk could not use: damaged records (a service record too short to hold a
// service, a header running past the end, bytes too few for a record) and services refused past
// kMaxServices.
struct ChannelListDamage {
    u32 damagedRecords = 0;
    u32 refusedServices = 0;
};

// The services of a payload, merged in file order by the merging rule. Records of another type,
// or shorter than a service record, are skipped by their length; a header running past the end is
// skipped up to the next service record header, so the records behind it are kept. The walk
// always moves forward and ends.
ServiceList DecodeChannelListPayload(const u8 *payload, size_t size, ChannelListDamage *damage = nullptr);

}  // namespace zeb::channel
