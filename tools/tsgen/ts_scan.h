#pragma once
// Reads what the generator needs from ffmpeg's multiplex: its programs (PAT and PMTs), the PCR
// clock along the packets and where the presentation times start.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zeb::tsgen {

struct ScannedStream {
    uint8_t streamType;
    uint16_t pid;
};

struct ScannedProgram {
    uint16_t programNumber;
    uint16_t pmtPid;
    uint16_t pcrPid;
    std::vector<ScannedStream> streams;
};

struct TsScan {
    size_t packetCount = 0;
    std::vector<ScannedProgram> programs;    // in PAT order
    std::map<size_t, uint64_t> pcrByPacket;  // packet index -> PCR (27 MHz), any PID
    std::map<uint16_t, uint64_t> firstPtsByPid;  // smallest PTS (90 kHz) of each PID's PES

    // PCR at a packet: from the last PCR at or before it (else the first after it), moved by the
    // packets between them at the given rate.
    uint64_t pcrAt(size_t packetIndex, uint32_t muxrate) const;
    // Smallest PTS of the programs' elementary streams.
    std::optional<uint64_t> firstPts() const;
    const ScannedProgram *program(uint16_t programNumber) const;
};

// Throws std::runtime_error for data that is not whole 188-byte packets with sync bytes, or that
// lacks a PAT, a PMT of a listed program, or a PCR.
TsScan scanTransportStream(const uint8_t *data, size_t size);

}  // namespace zeb::tsgen
