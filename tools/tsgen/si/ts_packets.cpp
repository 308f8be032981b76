/*
 * Cuts sections and PES packets into 188-byte transport packets and builds the PES packets
 * themselves. A TsPacketizer holds one PID and its continuity counter, which runs on across calls,
 * so a PID's data should keep going through the same object. Sections and PES fill a short last
 * packet differently: trailing 0xFF bytes for the former, an adaptation field for the latter.
 */
#include "ts_packets.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zeb::tsgen {

TsPacket nullPacket() {
    TsPacket p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = 0x1F;
    p[2] = 0xFF;
    p[3] = 0x10;
    return p;
}

// Steps the 4-bit counter once per packet, 15 wrapping to 0. The 0xFF fill serves as stuffing
// wherever the caller copies nothing.
TsPacket TsPacketizer::start(bool unitStart) {
    TsPacket p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | pid_ >> 8);
    p[2] = static_cast<uint8_t>(pid_);
    p[3] = static_cast<uint8_t>(0x10 | continuity_);
    continuity_ = (continuity_ + 1) & 0x0F;
    return p;
}

// Sections are packed back to back. Lengths of 100 and 200 give a first packet with pointer 0 and
// 183 bytes, then one with 117 bytes and 67 of stuffing. An empty list gives no packets.
std::vector<TsPacket> TsPacketizer::sections(const std::vector<Bytes> &sections) {
    Bytes data;
    std::vector<size_t> starts;
    for (const Bytes &s : sections) {
        starts.push_back(data.size());
        append(data, s);
    }
    std::vector<TsPacket> out;
    size_t pos = 0;
    auto nextStart = starts.begin();
    while (pos < data.size()) {
        while (nextStart != starts.end() && *nextStart < pos) ++nextStart;
        // The pointer field takes one payload byte, so a start is reachable up to 182 bytes ahead.
        const bool startsHere = nextStart != starts.end() && *nextStart - pos < 183;
        TsPacket p = start(startsHere);
        size_t offset = 4;
        if (startsHere) p[offset++] = static_cast<uint8_t>(*nextStart - pos);
        // A section starting just past the room left waits for the next packet's pointer field.
        size_t room = kTsPacketSize - offset;
        // At exactly 183 bytes ahead, a full 184-byte payload would take in the section's first
        // byte with no pointer to it; the last byte stays 0xFF instead.
        if (!startsHere && nextStart != starts.end() && *nextStart - pos == 183) room = 183;
        const size_t n = std::min(room, data.size() - pos);
        std::memcpy(p.data() + offset, data.data() + pos, n);
        pos += n;
        out.push_back(p);
    }
    return out;
}

std::vector<TsPacket> TsPacketizer::pes(const Bytes &pesPacket) {
    std::vector<TsPacket> out;
    size_t pos = 0;
    while (pos < pesPacket.size()) {
        TsPacket p = start(pos == 0);
        const size_t left = pesPacket.size() - pos;
        size_t offset = 4;
        if (left < 184) {
            // Adaptation field of 184 - left bytes: its length byte, flags, stuffing.
            const size_t afLength = 183 - left;
            // With 100 bytes left the length is 83 and data starts at offset 88; with 183 left it
            // is 0, and the length byte alone fills the gap.
            p[3] = static_cast<uint8_t>(p[3] | 0x20);
            p[4] = static_cast<uint8_t>(afLength);
            if (afLength > 0) p[5] = 0x00;
            offset = 5 + afLength;
        }
        const size_t n = kTsPacketSize - offset;
        std::memcpy(p.data() + offset, pesPacket.data() + pos, n);
        pos += n;
        out.push_back(p);
    }
    return out;
}

// Spreads 33 bits as 3, 15 and 15, each part followed by a marker bit of 1; larger values wrap.
// 90000 gives 21 00 05 BF 21 in hex.
void putPts(Bytes &out, uint64_t pts) {
    pts &= (uint64_t(1) << 33) - 1;
    out.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    out.push_back(static_cast<uint8_t>(pts >> 22));
    out.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    out.push_back(static_cast<uint8_t>(pts >> 7));
    out.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
}

Bytes buildPes(const PesHeader &header, const Bytes &payload) {
    Bytes optional;
    putPts(optional, header.pts.value_or(0));
    if (!header.pts) optional.clear();
    optional.insert(optional.end(), header.headerStuffing, 0xFF);
    // Counts what follows the length field: 3 bytes of flags and header length, the optional
    // fields and the payload.
    const size_t length = 3 + optional.size() + payload.size();
    if (length > 0xFFFF || optional.size() > 255) throw std::invalid_argument("PES packet too long");
    Bytes out{0x00, 0x00, 0x01, header.streamId, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.push_back(static_cast<uint8_t>(0x80 | (header.dataAlignment ? 0x04 : 0)));
    out.push_back(header.pts ? 0x80 : 0x00);
    out.push_back(static_cast<uint8_t>(optional.size()));
    append(out, optional);
    append(out, payload);
    return out;
}

// The segments sit between two leading bytes, data identifier and stream id, and the closing 0xFF
// marker.
Bytes buildDvbSubtitlePes(uint64_t pts, const Bytes &segments) {
    Bytes payload{0x20, 0x00};
    append(payload, segments);
    payload.push_back(0xFF);
    return buildPes({0xBD, pts, true, 0}, payload);
}

}  // namespace zeb::tsgen
