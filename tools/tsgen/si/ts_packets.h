#pragma once
// Transport packets: sections and PES packets cut into 188-byte packets of one PID, with the
// continuity counter kept across calls.

#include "bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zeb::tsgen {

constexpr size_t kTsPacketSize = 188;
constexpr uint16_t kNullPid = 0x1FFF;
using TsPacket = std::array<uint8_t, kTsPacketSize>;

TsPacket nullPacket();

class TsPacketizer {
public:
    explicit TsPacketizer(uint16_t pid) : pid_(pid) {}

    uint16_t pid() const { return pid_; }

    // Sections back to back; a packet in which a section starts carries the pointer field; the end
    // of the last packet is stuffed with 0xFF.
    std::vector<TsPacket> sections(const std::vector<Bytes> &sections);

    // One PES packet; the last packet is padded with adaptation-field stuffing so the PES ends
    // exactly at its end.
    std::vector<TsPacket> pes(const Bytes &pesPacket);

private:
    TsPacket start(bool unitStart);

    uint16_t pid_;
    uint8_t continuity_ = 0;
};

// A PES packet: start code, stream_id, length, the optional header with PTS and data_alignment_indicator,
// `headerStuffing` bytes of 0xFF after the PTS, then the payload.
struct PesHeader {
    uint8_t streamId;
    std::optional<uint64_t> pts;  // 90 kHz, 33 bits
    bool dataAlignment = false;
    size_t headerStuffing = 0;
};
Bytes buildPes(const PesHeader &header, const Bytes &payload);

// The PES of one display set of DVB subtitles (EN 300 743): stream_id 0xBD, data_identifier 0x20,
// subtitle_stream_id 0, the segments, end_of_PES_data_field_marker.
Bytes buildDvbSubtitlePes(uint64_t pts, const Bytes &segments);

// 33-bit PTS field with its prefix '0010' and marker bits.
void putPts(Bytes &out, uint64_t pts);

}  // namespace zeb::tsgen
