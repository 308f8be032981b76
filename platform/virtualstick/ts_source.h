#pragma once
// The transport stream a locked tuner delivers: the packets of one .ts file, looped, and the time
// at which each packet is due, taken from the file's PCRs (or a fixed rate). Each pass after the
// first carries on the clock and the continuity counters of the one before, as a broadcast does:
// its PCRs, PTSs and DTSs are the file's plus the passes' length, so a looped recording plays on
// without a step back in time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vstick {

constexpr size_t kTsPacketSize = 188;

struct PcrPoint {
    uint64_t packet;  // index of the packet that carries the PCR
    uint64_t pcr;     // 27 MHz ticks
};

// One file opened for reading, with the PCRs of its first PCR-carrying PID.
class TsFile {
public:
    TsFile() = default;
    ~TsFile();
    TsFile(const TsFile &) = delete;
    TsFile &operator=(const TsFile &) = delete;

    // Opens and scans the file; false with a message when it cannot be read or holds no packet.
    bool open(const std::string &path, std::string &error);
    uint64_t packets() const { return packets_; }
    const std::vector<PcrPoint> &pcrs() const { return pcrs_; }
    // Copies count packets from packet index first on, wrapping at the end of the file; the
    // packets of a later pass carry its clock and counters on.
    bool read(uint64_t first, size_t count, uint8_t *out) const;
    // One pass in 90 kHz units by the file's own clock; 0 without two usable PCRs (then the
    // passes are served as the file has them).
    uint64_t passTicks90() const { return passTicks90_; }

private:
    void carryOn(uint64_t pass, uint8_t *packet) const;

    int fd_ = -1;
    uint64_t offset_ = 0;  // of the first packet (the first sync byte)
    uint64_t packets_ = 0;
    std::vector<PcrPoint> pcrs_;
    uint64_t passTicks90_ = 0;
    std::vector<uint32_t> payloadPackets_;  // per PID: packets with a payload in one pass
};

// When each packet is due, in seconds from the start of the stream, counting packets across loops.
class TsTimeline {
public:
    // A constant rate (bits per second).
    static TsTimeline fixedRate(uint64_t packets, uint32_t bitsPerSecond);
    // The file's PCR clock; segments between PCRs that jump back or by more than 2 s take the
    // file's mean rate, which also extends the clock before the first and after the last PCR.
    // Without two usable PCRs it is fixedRate(packets, fallbackBitsPerSecond).
    static TsTimeline fromPcrs(uint64_t packets, const std::vector<PcrPoint> &pcrs, uint32_t fallbackBitsPerSecond);

    double due(uint64_t packet) const;
    // How many packets are due at or before t.
    uint64_t dueCount(double t) const;
    // Mean bits per second of one loop.
    double bitRate() const;
    // Seconds of one pass; whether they come from the file's PCRs.
    double loopSeconds() const { return loop_; }
    bool byPcr() const { return !at_.empty(); }

private:
    double inLoop(uint64_t i) const;  // i in [0, packets], relative to packet 0
    double raw(uint64_t i) const;

    uint64_t packets_ = 1;
    double secondsPerPacket_ = 0;
    std::vector<uint64_t> at_;     // packet indices of the clock points
    std::vector<double> seconds_;  // their times
    double base_ = 0;              // raw(0)
    double loop_ = 0;              // duration of one pass through the file
};

}  // namespace vstick
