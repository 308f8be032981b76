#pragma once
// Test-side reading of transport streams: packets, PES reassembly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

std::vector<uint8_t> readBinary(const std::string &path);

struct TsHeader {
    uint16_t pid;
    bool unitStart;
    bool hasPayload;
    uint8_t continuity;
    std::optional<uint64_t> pcr;  // 27 MHz
    size_t payloadOffset;         // within the packet
};

// Throws std::runtime_error for a packet without sync byte or a broken adaptation field.
TsHeader parseHeader(const uint8_t *packet);

struct Pes {
    size_t firstPacket;  // index of the packet where it starts
    size_t lastPacket;
    std::optional<uint64_t> pts;
    std::vector<uint8_t> bytes;  // the whole PES packet
    // Bytes after the PES header.
    std::vector<uint8_t> payload() const;
};

// Every complete PES of a PID (one whose declared length is reached, or that ends where the next starts).
std::vector<Pes> collectPes(const std::vector<uint8_t> &ts, uint16_t pid);

}  // namespace zeb::test
