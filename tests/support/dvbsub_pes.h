#pragma once
// DVB subtitle PES packets of the captures: the packets of a raw PES file, and what their first
// segment says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zeb::test {

// The PES packets of a raw PES file, each as long as its PES_packet_length says.
inline std::vector<std::vector<uint8_t>> pesPackets(const std::string &content) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    while (at + 6 <= content.size()) {
        const auto *p = reinterpret_cast<const uint8_t *>(content.data() + at);
        const size_t length = (size_t{p[4]} << 8 | p[5]) + 6;
        if (at + length > content.size()) break;
        out.emplace_back(p, p + length);
        at += length;
    }
    return out;
}

// Where the segments of a subtitle PES start (after the data identifier and stream id).
inline size_t firstSegment(const std::vector<uint8_t> &pes) { return pes.size() > 8 ? 9 + pes[8] + 2 : pes.size(); }

// The page of the packet's first segment, -1 without one.
inline int firstPage(const std::vector<uint8_t> &pes) {
    const size_t at = firstSegment(pes);
    if (at + 6 > pes.size() || pes[at] != 0x0F) return -1;
    return pes[at + 2] << 8 | pes[at + 3];
}

// A page composition in the acquisition-point or mode-change state: where decoding starts.
inline bool isAcquisitionPoint(const std::vector<uint8_t> &pes) {
    const size_t at = firstSegment(pes);
    if (at + 8 > pes.size() || pes[at] != 0x0F || pes[at + 1] != 0x10) return false;
    const int state = (pes[at + 7] >> 2) & 3;
    return state == 1 || state == 2;
}

}  // namespace zeb::test
