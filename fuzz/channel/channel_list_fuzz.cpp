// The "channellist.txt" reader over arbitrary file content: it must end, stay inside the bytes,
// and whatever it keeps must write and read back unchanged.

#include <cstdlib>
#include <cstring>

#include "channel_list_file.h"

using namespace zeb::channel;

namespace {

// Merging overwrites the first node of the same service, and a frequency of 0 matches every
// frequency, so a list may come out holding two nodes of one service; such a list folds on
// re-reading.
bool holdsOneServiceTwice(const ServiceList &list) {
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (IsSameService(list[i], list[j].m_stService)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::optional<u32> payloadLength = DecodeChannelListHeader(data, size);
    if (!payloadLength) return 0;
    // The loader walks every byte after the header, whatever length the header declares.
    const ServiceList list = DecodeChannelListPayload(data + kChannelListHeaderSize, size - kChannelListHeaderSize);

    const std::vector<u8> file = EncodeChannelList(list);
    if (file.size() != kChannelListHeaderSize + list.size() * kServiceRecordSize) std::abort();
    if (holdsOneServiceTwice(list)) return 0;
    const ServiceList again = DecodeChannelListPayload(file.data() + kChannelListHeaderSize,
                                                       file.size() - kChannelListHeaderSize);
    if (again.size() != list.size()) std::abort();
    for (size_t i = 0; i < list.size(); ++i) {
        if (std::memcmp(&again[i], &list[i], sizeof(service_info_t)) != 0) std::abort();
    }
    return 0;
}
