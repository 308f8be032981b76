#pragma once
// Damages one group of pictures of a transport stream's video PID: every payload byte after the PES
// headers, from the n-th packet with the random access indicator up to the next, is replaced by
// noise. Packet headers, adaptation fields and PES headers stay, so the PCR and the PES timing go
// on; the decoder sees garbage where the pictures were.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ts_packet.h"

namespace zeb::test {

struct ScrambledGop {
    size_t firstPacket = 0;  // packet index of the damaged GOP's key picture
    size_t endPacket = 0;    // packet index of the next GOP's key picture
    size_t keyPictures = 0;  // key pictures counted over the whole stream
};

// `gop` counts key pictures from 0. Returns endPacket 0 when the stream has no GOP after it.
inline ScrambledGop scrambleGop(std::vector<uint8_t> &ts, uint16_t pid, size_t gop) {
    ScrambledGop out;
    uint32_t noise = 0x2545F491u;
    bool inside = false;
    const size_t packets = ts.size() / 188;
    for (size_t i = 0; i < packets; ++i) {
        uint8_t *p = ts.data() + 188 * i;
        const zeb::ts::TsPacketView packet(p);
        if (!packet.synced() || packet.pid() != pid) continue;
        const bool unitStart = packet.payloadUnitStart();
        size_t payload = packet.payloadOffset();
        const bool randomAccess = packet.adaptationLength() > 0 && (p[5] & 0x40);
        if (randomAccess && unitStart) {
            if (out.keyPictures == gop) {
                inside = true;
                out.firstPacket = i;
            } else if (inside) {
                inside = false;
                out.endPacket = i;
            }
            ++out.keyPictures;
        }
        if (!inside || !packet.hasPayload() || payload >= 188) continue;
        if (unitStart && payload + 9 <= 188 && p[payload] == 0 && p[payload + 1] == 0 && p[payload + 2] == 1)
            payload += 9 + p[payload + 8];
        for (size_t b = payload; b < 188; ++b) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            p[b] = static_cast<uint8_t>(noise);
        }
    }
    return out;
}

}  // namespace zeb::test
