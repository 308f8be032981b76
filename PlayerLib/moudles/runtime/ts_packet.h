#pragma once
// One 188-byte transport packet read in place: header fields, adaptation field, payload offset and
// PCR. Every accessor reads at a fixed offset below 188, so a view is safe once isTsPacket() said
// the buffer holds a whole packet; nothing else checks again.

#include <cstddef>
#include <cstdint>

namespace zeb::ts {

constexpr size_t kPacketSize = 188;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint16_t kPidMask = 0x1FFF;
constexpr uint16_t kNullPid = 0x1FFF;
constexpr uint64_t kPcrHz = 27000000;
// The PCR wraps with its 33-bit base.
constexpr uint64_t kPcrModulus = (uint64_t{1} << 33) * 300;

// A whole packet starts here: `size` bytes or more, the first the sync byte.
inline bool isTsPacket(const uint8_t *data, size_t size) { return data && size >= kPacketSize && data[0] == kSyncByte; }

class TsPacketView {
public:
    // `packet` holds kPacketSize bytes (isTsPacket()).
    explicit TsPacketView(const uint8_t *packet) : p_(packet) {}

    const uint8_t *data() const { return p_; }
    bool synced() const { return p_[0] == kSyncByte; }
    bool transportError() const { return (p_[1] & 0x80) != 0; }
    bool payloadUnitStart() const { return (p_[1] & 0x40) != 0; }
    uint16_t pid() const { return static_cast<uint16_t>(((p_[1] & 0x1Fu) << 8) | p_[2]); }
    uint8_t scrambling() const { return static_cast<uint8_t>(p_[3] >> 6); }
    bool hasAdaptationField() const { return (p_[3] & 0x20) != 0; }
    bool hasPayload() const { return (p_[3] & 0x10) != 0; }
    uint8_t continuityCounter() const { return static_cast<uint8_t>(p_[3] & 0x0F); }
    // discontinuity_indicator: the continuity counter may start anew with this packet.
    bool discontinuity() const { return hasAdaptationField() && p_[4] > 0 && (p_[5] & 0x80) != 0; }
    // adaptation_field_length, 0 without an adaptation field.
    uint8_t adaptationLength() const { return hasAdaptationField() ? p_[4] : 0; }
    // Where the payload starts; beyond the packet when the adaptation field length says so.
    uint32_t payloadOffset() const { return hasAdaptationField() ? 5u + p_[4] : 4u; }
    // An adaptation field that claims more than the packet holds carries nothing to believe.
    bool hasPcr() const { return hasAdaptationField() && p_[4] >= 7 && p_[4] <= kPacketSize - 5 && (p_[5] & 0x10) != 0; }
    // The PCR in 27 MHz ticks (base * 300 + extension); hasPcr() first.
    uint64_t pcr() const {
        const uint64_t base = (uint64_t{p_[6]} << 25) | (uint64_t{p_[7]} << 17) | (uint64_t{p_[8]} << 9) |
                              (uint64_t{p_[9]} << 1) | (p_[10] >> 7);
        const uint64_t extension = ((p_[10] & 0x01u) << 8) | p_[11];
        return base * 300 + extension;
    }

private:
    const uint8_t *p_;
};

}  // namespace zeb::ts
