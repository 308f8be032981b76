/*
 * Walks the packets once, collecting PCRs, the first PAT, the PMTs it names and the smallest PTS
 * per PID. PMT PIDs are known only after the PAT has been read, so PMT packets ahead of it do not
 * count. Scanning fails if programs, their streams or a PCR are still absent at the end. The
 * lookups on the result then work from the collected tables without touching the packets again.
 */
#include "ts_scan.h"

#include "byte_reader.h"
#include "crc32_mpeg.h"
#include "ts_packet.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

constexpr size_t kPacket = zeb::ts::kPacketSize;

// Collects the sections of one PID; a section is handed out once it is whole and its CRC holds.
class SectionAssembler {
public:
    // Takes the payload of one packet and yields at most one section, the one the pointer field
    // leads to; further sections in the same packet are not returned. After a result or a rejected
    // section it waits for the next unit start.
    std::optional<std::vector<uint8_t>> feed(bool unitStart, ByteReader payload) {
        if (unitStart) {
            payload.skip(payload.u8());  // the pointer field: the tail of an earlier section is not needed
            buffer_.clear();
            collecting_ = payload.ok();
        }
        if (!collecting_) return std::nullopt;
        const size_t n = payload.remaining();
        const uint8_t *rest = payload.bytes(n);
        buffer_.insert(buffer_.end(), rest, rest + n);
        if (buffer_.size() < 3) return std::nullopt;
        if (buffer_[0] == 0xFF) {  // stuffing, no section
            collecting_ = false;
            return std::nullopt;
        }
        ByteReader head(buffer_.data(), buffer_.size());
        head.skip(1);
        // The length field does not count the three bytes up to its own end: a PAT with one
        // program says 13 and takes 16.
        const size_t length = (head.u16() & 0x0FFFu) + 3;
        if (buffer_.size() < length) return std::nullopt;
        collecting_ = false;
        buffer_.resize(length);
        // Eight header bytes and four of CRC are the minimum, which also keeps the size() - 4 in
        // the readers from wrapping. The CRC taken over a section including its own CRC field is
        // 0.
        if (length < 12 || crc32Mpeg(buffer_.data(), length) != 0) return std::nullopt;
        return buffer_;
    }

private:
    std::vector<uint8_t> buffer_;
    bool collecting_ = false;
};

// Joins 3, 15 and 15 bits, shifting out the marker bit that ends each part. Bytes 21 00 05 BF 21
// give 0, 2 and 24464, so 2 * 32768 + 24464 = 90000, one second.
uint64_t readPts(ByteReader &r) {
    const uint64_t a = r.u8();
    const uint64_t b = r.u16();
    const uint64_t c = r.u16();
    return (a >> 1 & 0x07) << 30 | (b >> 1) << 15 | c >> 1;
}

void readPat(const std::vector<uint8_t> &section, TsScan &scan) {
    // The first PAT that lists a program settles the list; repeats are ignored, so streams already
    // filled in by PMTs survive.
    if (section[0] != 0x00 || !scan.programs.empty()) return;
    ByteReader r(section.data(), section.size() - 4);
    r.skip(8);
    while (r.remaining() >= 4) {
        const uint16_t number = r.u16();
        const uint16_t pid = r.u16() & 0x1FFF;
        // Program number 0 points to the network information, not to a program. The PCR PID stays
        // 0x1FFF until the PMT arrives.
        if (number != 0) scan.programs.push_back({number, pid, 0x1FFF, {}});
    }
}

void readPmt(const std::vector<uint8_t> &section, ScannedProgram &program) {
    ByteReader r(section.data(), section.size() - 4);
    if (r.u8() != 0x02) return;
    r.skip(2);
    if (r.u16() != program.programNumber) return;
    r.skip(3);
    const uint16_t pcrPid = r.u16() & 0x1FFF;
    r.skip(r.u16() & 0x0FFF);
    std::vector<ScannedStream> streams;
    while (r.ok() && r.remaining() >= 5) {
        const uint8_t type = r.u8();
        const uint16_t pid = r.u16() & 0x1FFF;
        r.skip(r.u16() & 0x0FFF);
        streams.push_back({type, pid});
    }
    // The program is changed only after the whole section has parsed, so a malformed one leaves
    // the earlier state intact.
    if (!r.ok()) return;
    program.pcrPid = pcrPid;
    program.streams = std::move(streams);
}

}  // namespace

uint64_t TsScan::pcrAt(size_t packetIndex, uint32_t muxrate) const {
    if (pcrByPacket.empty() || muxrate == 0) return 0;
    auto after = pcrByPacket.upper_bound(packetIndex);
    const auto &ref = after == pcrByPacket.begin() ? *after : *std::prev(after);
    // At 10 Mbit/s a packet lasts 1504 * 27000000 / 10000000 = 4060.8 ticks, so ten packets add
    // 40608.
    const long double ticksPerPacket = static_cast<long double>(kPacket * 8) * 27000000.0L / muxrate;
    // Converted before subtracting, because a packet ahead of the first PCR gives a negative
    // distance that size_t would wrap.
    const long double pcr = static_cast<long double>(ref.second) +
                            (static_cast<long double>(packetIndex) - static_cast<long double>(ref.first)) * ticksPerPacket;
    return pcr < 0 ? 0 : static_cast<uint64_t>(pcr + 0.5L);
}

std::optional<uint64_t> TsScan::firstPts() const {
    std::optional<uint64_t> first;
    for (const ScannedProgram &p : programs)
        for (const ScannedStream &s : p.streams) {
            // PIDs with PES data that no PMT lists are left out.
            auto found = firstPtsByPid.find(s.pid);
            if (found != firstPtsByPid.end() && (!first || found->second < *first)) first = found->second;
        }
    return first;
}

const ScannedProgram *TsScan::program(uint16_t programNumber) const {
    for (const ScannedProgram &p : programs)
        if (p.programNumber == programNumber) return &p;
    return nullptr;
}

TsScan scanTransportStream(const uint8_t *data, size_t size) {
    if (size == 0 || size % kPacket != 0) throw std::runtime_error("not a whole number of transport packets");
    TsScan scan;
    scan.packetCount = size / kPacket;
    SectionAssembler pat;
    std::map<uint16_t, SectionAssembler> pmts;
    for (size_t i = 0; i < scan.packetCount; ++i) {
        const zeb::ts::TsPacketView packet(data + i * kPacket);
        if (!packet.synced()) throw std::runtime_error("lost sync at packet " + std::to_string(i));
        const bool unitStart = packet.payloadUnitStart();
        const uint16_t pid = packet.pid();
        // Recorded before the payload check, since a packet may carry a PCR and no payload.
        if (packet.hasPcr()) scan.pcrByPacket[i] = packet.pcr();
        if (!packet.hasPayload() || packet.payloadOffset() > kPacket) continue;
        ByteReader r(data + i * kPacket + packet.payloadOffset(), kPacket - packet.payloadOffset());
        if (pid == 0x0000) {
            if (auto section = pat.feed(unitStart, r)) readPat(*section, scan);
            continue;
        }
        bool isPmt = false;
        for (ScannedProgram &p : scan.programs)
            if (p.pmtPid == pid) {
                isPmt = true;
                if (auto section = pmts[pid].feed(unitStart, r)) readPmt(*section, p);
            }
        if (isPmt || !unitStart || pid == 0x1FFF) continue;
        // Only a payload that opens with the PES start code 00 00 01 is read for a PTS.
        if (r.u8() != 0 || r.u8() != 0 || r.u8() != 1) continue;
        r.skip(3);  // stream_id, PES_packet_length
        r.skip(1);
        const uint8_t flags = r.u8();
        r.skip(1);
        if (!(flags & 0x80)) continue;
        const uint64_t pts = readPts(r);
        if (!r.ok()) continue;
        auto found = scan.firstPtsByPid.find(pid);
        if (found == scan.firstPtsByPid.end()) scan.firstPtsByPid[pid] = pts;
        else found->second = std::min(found->second, pts);
    }
    if (scan.programs.empty()) throw std::runtime_error("no PAT with programs");
    for (const ScannedProgram &p : scan.programs)
        if (p.streams.empty()) throw std::runtime_error("no PMT for program " + std::to_string(p.programNumber));
    if (scan.pcrByPacket.empty()) throw std::runtime_error("no PCR");
    return scan;
}

}  // namespace zeb::tsgen
