/*
 * Loads a whole capture into memory and cuts it into 188-byte transport packets, joining the
 * payloads of the wanted PID until a unit start opens the next PES packet. A file that cannot be
 * opened gives an empty result.
 */
#pragma once
// The teletext PES packets of one PID of a capture, reassembled from its transport packets.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_reader.h"

namespace ttxtest {

inline std::vector<std::vector<uint8_t>> capturePes(const std::string &path, uint16_t pid) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> ts((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> current;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        zeb::ByteReader r(ts.data() + at, 188);
        if (r.u8() != 0x47) continue;
        const uint16_t flags = r.u16();
        const uint8_t control = r.u8();
        if ((flags & 0x1FFF) != pid || (flags & 0x8000)) continue;  // other PID or transport error
        // The adaptation field's length byte does not count itself, so the skip lands on the
        // payload.
        if (control & 0x20) r.skip(r.u8());
        if (!(control & 0x10) || !r.ok()) continue;
        if (flags & 0x4000) {
            if (!current.empty()) packets.push_back(current);
            current.clear();
        }
        const uint8_t *payload = r.current();
        current.insert(current.end(), payload, payload + r.remaining());
    }
    // No later unit start closes the last packet.
    if (!current.empty()) packets.push_back(current);
    return packets;
}

}  // namespace ttxtest
