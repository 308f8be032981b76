/*
 * Serves the packets of one file as an endless stream and works out when each is due. open() finds
 * the first packet and scans the file for PCRs and payload counts; read() turns a running packet
 * index into a file position and a pass number, and has carryOn() shift the clocks and counters of
 * later passes. TsTimeline holds no file: built from a rate or from PCR points, it converts
 * between packet index and seconds both ways. Both classes count packets across passes. read()
 * needs a successful open() first, since it divides by the packet count.
 */
#include "ts_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ts_packet.h"

namespace vstick {

namespace {

constexpr uint8_t kSync = zeb::ts::kSyncByte;
constexpr uint64_t kPcrModulus = zeb::ts::kPcrModulus;
constexpr double kPcrHz = static_cast<double>(zeb::ts::kPcrHz);
constexpr double kLongestPcrGap = 2.0;  // seconds; a longer step is a discontinuity

// pread() may return fewer bytes than asked, hence the loop; reaching the end of the file early
// counts as failure. It leaves the file position alone, so reads do not depend on the calls before
// them.
bool preadAll(int fd, uint8_t *out, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// PTS and DTS are 33-bit counters at 90 kHz, so they wrap after about 26.5 hours.
constexpr uint64_t kPtsModulus = uint64_t{1} << 33;

// A PES header's PTS or DTS field (5 bytes, marker bits kept).
uint64_t readTimestamp(const uint8_t *p) {
    // The 33 bits lie in groups of 3, 15 and 15, each followed by a marker bit that the masks and
    // the last shift drop. Bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second.
    return (uint64_t{p[0] & 0x0Eu} << 29) | (uint64_t{p[1]} << 22) | (uint64_t{p[2] & 0xFEu} << 14) |
           (uint64_t{p[3]} << 7) | (p[4] >> 1);
}

// Inverse of readTimestamp(). The masks 0xF1 and 0x01 keep the prefix and marker bits already in
// the packet, so it must hold a valid field beforehand.
void writeTimestamp(uint8_t *p, uint64_t v) {
    p[0] = static_cast<uint8_t>((p[0] & 0xF1) | ((v >> 29) & 0x0E));
    p[1] = static_cast<uint8_t>(v >> 22);
    p[2] = static_cast<uint8_t>((p[2] & 0x01) | ((v >> 14) & 0xFE));
    p[3] = static_cast<uint8_t>(v >> 7);
    p[4] = static_cast<uint8_t>((p[4] & 0x01) | ((v << 1) & 0xFE));
}

// A PCR is a 33-bit base at 90 kHz times 300 plus a 9-bit extension: 27000001 splits into base
// 90000 and extension 1. 0x7E keeps the reserved bits between them. The caller must have checked
// that the packet has a PCR, as bytes 6 to 11 are overwritten blindly.
void writePcr(uint8_t *packet, uint64_t pcr) {
    const uint64_t base = pcr / 300, extension = pcr % 300;
    packet[6] = static_cast<uint8_t>(base >> 25);
    packet[7] = static_cast<uint8_t>(base >> 17);
    packet[8] = static_cast<uint8_t>(base >> 9);
    packet[9] = static_cast<uint8_t>(base >> 1);
    packet[10] = static_cast<uint8_t>(((base & 1) << 7) | (packet[10] & 0x7E) | (extension >> 8));
    packet[11] = static_cast<uint8_t>(extension);
}

// Audio, video and private stream 1: the PES streams whose headers carry PTS and DTS.
bool timedStream(uint8_t streamId) { return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF); }

}  // namespace

TsFile::~TsFile() {
    // Also closes the descriptor when open() failed after opening the file.
    if (fd_ >= 0) ::close(fd_);
}

// Call it once per object, since the scan builds on the initial offset_ and pcrs_.
bool TsFile::open(const std::string &path, std::string &error) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    // Start at the first sync byte that the next packet confirms.
    uint8_t head[2 * kTsPacketSize] = {};
    const size_t headSize = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
    if (headSize > 0 && !preadAll(fd_, head, headSize, 0)) {
        error = path + ": cannot read";
        return false;
    }
    for (size_t i = 0; i < kTsPacketSize && i < headSize; ++i) {
        // When the file is too short to hold a next packet, a sync byte alone is enough. If none
        // matches, offset_ stays 0.
        if (head[i] == kSync && (i + kTsPacketSize >= headSize || head[i + kTsPacketSize] == kSync)) {
            offset_ = i;
            break;
        }
    }
    // An incomplete packet at the end is left out: 1000 bytes with offset 4 give 996 / 188 = 5
    // packets, and 56 bytes stay unused.
    packets_ = size > offset_ ? (size - offset_) / kTsPacketSize : 0;
    if (packets_ == 0) {
        error = path + ": no whole transport-stream packet";
        return false;
    }
    std::vector<uint8_t> block(kTsPacketSize * 4096);
    payloadPackets_.assign(zeb::ts::kPidMask + 1, 0);
    int pcrPid = -1;
    for (uint64_t first = 0; first < packets_;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(packets_ - first, 4096));
        if (!preadAll(fd_, block.data(), count * kTsPacketSize, offset_ + first * kTsPacketSize)) {
            error = path + ": cannot read";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const zeb::ts::TsPacketView packet(&block[i * kTsPacketSize]);
            // Only packets with a payload advance the continuity counter, so only these count for
            // carryOn().
            if (packet.synced() && packet.hasPayload()) ++payloadPackets_[packet.pid()];
            if (!packet.synced() || !packet.hasPcr()) continue;
            // The first PID with a PCR sets the clock; PCRs of other PIDs may belong to programs
            // with clocks of their own.
            if (pcrPid < 0) pcrPid = packet.pid();
            if (packet.pid() == pcrPid) pcrs_.push_back({first + i, packet.pcr()});
        }
        first += count;
    }
    // The fallback rate of 1 has no effect: without usable PCRs byPcr() is false and passTicks90_
    // stays 0.
    const TsTimeline clock = TsTimeline::fromPcrs(packets_, pcrs_, 1);
    if (clock.byPcr()) passTicks90_ = static_cast<uint64_t>(std::llround(clock.loopSeconds() * 90000.0));
    return true;
}

void TsFile::carryOn(uint64_t pass, uint8_t *packet) const {
    const zeb::ts::TsPacketView view(packet);
    if (!view.synced() || view.pid() == zeb::ts::kNullPid) return;
    // One shift in whole 90 kHz ticks serves PCR, PTS and DTS, so their distances stay exact. With
    // a pass of 900000 ticks, pass 3 shifts by 2700000, or 30 s.
    const uint64_t shift90 = pass * passTicks90_ % kPtsModulus;
    const uint32_t counted = payloadPackets_[view.pid()];
    // With 1000 payload packets per pass, a PID that starts at 5 ends at (5 + 999) mod 16 = 12; in
    // pass 1 its first packet gets (5 + 1000) mod 16 = 13 and follows on.
    packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | ((view.continuityCounter() + pass * counted) & 0x0F));
    if (view.hasPcr()) writePcr(packet, (view.pcr() + shift90 * 300) % zeb::ts::kPcrModulus);
    if (!view.payloadUnitStart() || !view.hasPayload()) return;
    const uint32_t at = view.payloadOffset();
    // Start code, stream id, length, flags, flags, header length, then PTS and DTS.
    if (at + 19 > kTsPacketSize) return;
    uint8_t *pes = packet + at;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !timedStream(pes[3]) || (pes[6] & 0xC0) != 0x80) return;
    // 2 means a PTS alone, 3 a PTS followed by a DTS, so bit 2 covers the PTS in both cases.
    const unsigned flags = pes[7] >> 6;
    if (flags & 2) writeTimestamp(pes + 9, (readTimestamp(pes + 9) + shift90) % kPtsModulus);
    if (flags == 3) writeTimestamp(pes + 14, (readTimestamp(pes + 14) + shift90) % kPtsModulus);
}

// Splits the request where the file ends. With 1000 packets, first 2995 and count 10, it reads 5
// packets from index 995 as pass 2, then 5 from index 0 as pass 3. On failure, out may already be
// partly filled.
bool TsFile::read(uint64_t first, size_t count, uint8_t *out) const {
    while (count > 0) {
        const uint64_t index = first % packets_;
        const uint64_t pass = first / packets_;
        const size_t run = static_cast<size_t>(std::min<uint64_t>(count, packets_ - index));
        if (!preadAll(fd_, out, run * kTsPacketSize, offset_ + index * kTsPacketSize)) return false;
        if (pass > 0 && passTicks90_ > 0)
            for (size_t i = 0; i < run; ++i) carryOn(pass, out + i * kTsPacketSize);
        out += run * kTsPacketSize;
        count -= run;
        first += run;
    }
    return true;
}

TsTimeline TsTimeline::fixedRate(uint64_t packets, uint32_t bitsPerSecond) {
    TsTimeline t;
    t.packets_ = std::max<uint64_t>(packets, 1);
    // The lower bounds of 1 here and above rule out a division by zero. A packet has 1504 bits, so
    // 1504000 bits per second gives 1 ms each.
    t.secondsPerPacket_ = kTsPacketSize * 8.0 / std::max<uint32_t>(bitsPerSecond, 1);
    t.loop_ = t.secondsPerPacket_ * static_cast<double>(t.packets_);
    return t;
}

TsTimeline TsTimeline::fromPcrs(uint64_t packets, const std::vector<PcrPoint> &pcrs, uint32_t fallbackBitsPerSecond) {
    TsTimeline t = fixedRate(packets, fallbackBitsPerSecond);
    // Steps between PCRs in seconds, negative where the clock jumps.
    std::vector<double> steps;
    double goodSeconds = 0;
    uint64_t goodPackets = 0;
    for (size_t k = 1; k < pcrs.size(); ++k) {
        // Adding the modulus makes a wrap of the counter a normal step: from 27000 ticks before
        // the wrap to 27000 after it is 54000 ticks, or 2 ms. A small jump back turns into a huge
        // step, which the gap limit rejects.
        const double step = static_cast<double>((pcrs[k].pcr + kPcrModulus - pcrs[k - 1].pcr) % kPcrModulus) / kPcrHz;
        const uint64_t distance = pcrs[k].packet - pcrs[k - 1].packet;
        const bool good = step > 0 && step <= kLongestPcrGap && distance > 0;
        steps.push_back(good ? step : -1);
        if (good) {
            goodSeconds += step;
            goodPackets += distance;
        }
    }
    if (goodPackets == 0) return t;
    t.secondsPerPacket_ = goodSeconds / static_cast<double>(goodPackets);
    t.at_.push_back(pcrs[0].packet);
    t.seconds_.push_back(0);
    for (size_t k = 1; k < pcrs.size(); ++k) {
        const uint64_t distance = pcrs[k].packet - pcrs[k - 1].packet;
        // Keeps the indices in at_ strictly rising, as raw() divides by their differences.
        if (distance == 0) continue;
        const double step = steps[k - 1] > 0 ? steps[k - 1] : t.secondsPerPacket_ * static_cast<double>(distance);
        t.at_.push_back(pcrs[k].packet);
        t.seconds_.push_back(t.seconds_.back() + step);
    }
    // Packets before the first PCR have negative raw times. With that PCR at packet 100 and 1 ms
    // per packet, raw(0) is -0.1, and subtracting it puts packet 0 at time 0.
    t.base_ = t.raw(0);
    t.loop_ = t.raw(t.packets_) - t.base_;
    return t;
}

double TsTimeline::raw(uint64_t i) const {
    if (at_.empty()) return secondsPerPacket_ * static_cast<double>(i);
    if (i <= at_.front()) return seconds_.front() - secondsPerPacket_ * static_cast<double>(at_.front() - i);
    if (i >= at_.back()) return seconds_.back() + secondsPerPacket_ * static_cast<double>(i - at_.back());
    // Gives the k with at_[k] <= i < at_[k + 1]; the returns above make sure that k + 1 exists.
    // Between packet 100 at 0 s and packet 200 at 0.1 s, packet 150 falls at 0.05 s.
    const size_t k = static_cast<size_t>(std::upper_bound(at_.begin(), at_.end(), i) - at_.begin()) - 1;
    const double share = static_cast<double>(i - at_[k]) / static_cast<double>(at_[k + 1] - at_[k]);
    return seconds_[k] + (seconds_[k + 1] - seconds_[k]) * share;
}

double TsTimeline::inLoop(uint64_t i) const { return raw(i) - base_; }

double TsTimeline::due(uint64_t packet) const {
    return static_cast<double>(packet / packets_) * loop_ + inLoop(packet % packets_);
}

// Inverse of due(): at 1 ms per packet, t = 0.0025 gives 3, for packets 0, 1 and 2. A negative t
// returns early because it cannot be converted to an unsigned count.
uint64_t TsTimeline::dueCount(double t) const {
    if (t < 0) return 0;
    const auto loops = static_cast<uint64_t>(std::floor(t / loop_));
    const double rest = t - static_cast<double>(loops) * loop_;
    // First packet of this loop that is not yet due.
    uint64_t lo = 0, hi = packets_;
    // The binary search relies on inLoop() never falling as the index grows, which the positive
    // steps in fromPcrs() ensure.
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (inLoop(mid) <= rest) lo = mid + 1;
        else hi = mid;
    }
    return loops * packets_ + lo;
}

double TsTimeline::bitRate() const {
    return static_cast<double>(packets_ * kTsPacketSize * 8) / loop_;
}

}  // namespace vstick
