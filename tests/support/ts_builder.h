#pragma once
// Hand-made transport streams for tests: sections with their CRC, PES packets, and TS packets with
// a continuity counter per PID, pointer fields, 0xFF stuffing and adaptation fields.
//
//   zeb::test::TsWriter ts;
//   ts.sections(0x0000, {zeb::test::psiSection(0x00, 0x1234, body)});
//   ts.pes(0x0100, zeb::test::pesPacket(0xBD, data));
//   feed(ts.stream());

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace zeb::test {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kTsPacketSize = 188;

// A section with the long header (section_syntax_indicator 1): table_id_extension, version,
// section_number, last_section_number, the body and its CRC_32.
Bytes psiSection(uint8_t tableId, uint16_t tableIdExtension, const Bytes &body, uint8_t version = 0,
                 uint8_t sectionNumber = 0, uint8_t lastSectionNumber = 0);
// A section with the short header and no CRC (TDT and the like).
Bytes shortSection(uint8_t tableId, const Bytes &body);
// The section with one bit of its CRC_32 flipped.
Bytes withBadCrc(Bytes section);

// A PES packet: start code, stream_id, PES_packet_length (0 when unbounded), a 3-byte header with no
// optional fields, then data.
Bytes pesPacket(uint8_t streamId, const Bytes &data, bool unbounded = false);

// `n` bytes counting up from `first`, as recognisable filler.
Bytes counting(size_t n, uint8_t first = 0);

struct PacketOptions {
    bool pusi = false;
    // -1: no adaptation field. n >= 0: an adaptation field of length n (flags byte 0, then 0xFF).
    int adaptationLength = -1;
    bool payload = true;     // false: adaptation field only (adaptation_field_control 2)
    uint8_t scrambling = 0;  // transport_scrambling_control
};

class TsWriter {
public:
    // One packet with as much of payload as fits; the rest of the payload space is 0xFF. The
    // continuity counter of the PID advances when the packet carries a payload.
    TsWriter &packet(uint16_t pid, const Bytes &payload, const PacketOptions &options = {});
    // One packet whose payload is exactly these bytes (at most 184), the space before them filled
    // by an adaptation field when they are fewer.
    TsWriter &paddedPacket(uint16_t pid, const Bytes &payload, bool pusi = false);
    // The sections back to back from a new payload unit: pointer_field in each packet where a
    // section starts, 0xFF after the last one.
    TsWriter &sections(uint16_t pid, const std::vector<Bytes> &sections);
    // A PES packet from a new payload unit; the last packet is filled through its adaptation field.
    TsWriter &pes(uint16_t pid, const Bytes &pes);
    // Counts a packet of the PID as lost: the next one's counter jumps by one.
    TsWriter &skipCounter(uint16_t pid);

    const std::vector<Bytes> &packets() const { return packets_; }
    std::vector<Bytes> &packets() { return packets_; }
    // All packets back to back.
    Bytes stream() const;

private:
    uint8_t nextCounter(uint16_t pid);

    std::vector<Bytes> packets_;
    std::map<uint16_t, uint8_t> counters_;
};

}  // namespace zeb::test
