/*
 * Builds test streams in two steps: free functions make sections and PES packets as plain bytes,
 * and TsWriter cuts those into 188-byte packets. sections() and pes() decide where to cut and what
 * starts a payload unit; both end in packet(), which writes the header and stuffing and appends to
 * the packet list that stream() joins. The counters per PID live in the writer, so the order of
 * calls is the order on the wire.
 */
#include "ts_builder.h"

#include <algorithm>

#include "byte_reader.h"
#include "crc32_mpeg.h"

namespace zeb::test {

namespace {

constexpr size_t kPayloadSpace = kTsPacketSize - 4;

}  // namespace

Bytes psiSection(uint8_t tableId, uint16_t tableIdExtension, const Bytes &body, uint8_t version,
                 uint8_t sectionNumber, uint8_t lastSectionNumber) {
    ByteWriter w;
    w.u8(tableId).u16(0).u16(tableIdExtension);
    w.u8(static_cast<uint8_t>(0xC1 | ((version & 0x1F) << 1))).u8(sectionNumber).u8(lastSectionNumber);
    w.bytes(body.data(), body.size());
    // The length counts what follows its own field, CRC included: an empty body gives 8 + 4 - 3 =
    // 9, so 0xB009. It must be patched in before the CRC, which covers it.
    w.patch16(1, static_cast<uint16_t>(0xB000 | ((w.size() + 4 - 3) & 0x0FFF)));
    const uint32_t crc = crc32Mpeg(w.data().data(), w.size());
    w.u32(crc);
    return w.take();
}

Bytes shortSection(uint8_t tableId, const Bytes &body) {
    ByteWriter w;
    w.u8(tableId).u16(static_cast<uint16_t>(0x7000 | (body.size() & 0x0FFF)));
    w.bytes(body.data(), body.size());
    return w.take();
}

Bytes withBadCrc(Bytes section) {
    section.back() ^= 0x01;
    return section;
}

Bytes pesPacket(uint8_t streamId, const Bytes &data, bool unbounded) {
    ByteWriter w;
    w.u8(0).u8(0).u8(1).u8(streamId);
    // The length also counts the three header bytes below: 10 data bytes give 13. Bounded data may
    // have at most 65532 bytes.
    w.u16(unbounded ? 0 : static_cast<uint16_t>(data.size() + 3));
    w.u8(0x80).u8(0x00).u8(0x00);  // '10' marker bits, no PTS, no header data
    w.bytes(data.data(), data.size());
    return w.take();
}

Bytes counting(size_t n, uint8_t first) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
    return out;
}

uint8_t TsWriter::nextCounter(uint16_t pid) {
    // The map holds the counter of the next packet; a new PID starts at 0, and 15 is followed by
    // 0.
    uint8_t &counter = counters_[pid];
    const uint8_t current = counter;
    counter = (counter + 1) & 0x0F;
    return current;
}

TsWriter &TsWriter::skipCounter(uint16_t pid) {
    nextCounter(pid);
    return *this;
}

TsWriter &TsWriter::packet(uint16_t pid, const Bytes &payload, const PacketOptions &options) {
    const bool adaptation = options.adaptationLength >= 0;
    const uint8_t control = static_cast<uint8_t>((adaptation ? 2 : 0) | (options.payload ? 1 : 0));
    // Packets without payload repeat the counter of the one before.
    const uint8_t counter = options.payload ? nextCounter(pid) : static_cast<uint8_t>((counters_[pid] + 15) & 0x0F);
    Bytes p;
    p.reserve(kTsPacketSize);
    p.push_back(0x47);
    p.push_back(static_cast<uint8_t>((options.pusi ? 0x40 : 0) | ((pid >> 8) & 0x1F)));
    p.push_back(static_cast<uint8_t>(pid));
    p.push_back(static_cast<uint8_t>((options.scrambling << 6) | (control << 4) | counter));
    if (adaptation) {
        p.push_back(static_cast<uint8_t>(options.adaptationLength));
        // The length byte is already in, so at most 183 bytes remain. Length 0 leaves that byte
        // alone, without flags.
        const size_t fieldBytes = std::min<size_t>(static_cast<size_t>(options.adaptationLength), kTsPacketSize - p.size());
        if (fieldBytes > 0) {
            p.push_back(0x00);
            p.insert(p.end(), fieldBytes - 1, 0xFF);
        }
    }
    const size_t room = kTsPacketSize - p.size();
    const size_t take = options.payload ? std::min(room, payload.size()) : 0;
    p.insert(p.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(take));
    p.resize(kTsPacketSize, 0xFF);
    packets_.push_back(std::move(p));
    return *this;
}

TsWriter &TsWriter::paddedPacket(uint16_t pid, const Bytes &payload, bool pusi) {
    PacketOptions options;
    options.pusi = pusi;
    // The length byte takes one byte itself: 100 payload bytes give length 83, and 4 + 1 + 83 +
    // 100 = 188. With 183 bytes the length is 0; with 184 there is no field.
    if (payload.size() < kPayloadSpace) options.adaptationLength = static_cast<int>(kPayloadSpace - 1 - payload.size());
    return packet(pid, payload, options);
}

TsWriter &TsWriter::sections(uint16_t pid, const std::vector<Bytes> &sections) {
    Bytes all;
    std::vector<size_t> starts;
    for (const Bytes &s : sections) {
        starts.push_back(all.size());
        all.insert(all.end(), s.begin(), s.end());
    }
    size_t pos = 0;
    auto nextStart = starts.begin();
    while (pos < all.size()) {
        while (nextStart != starts.end() && *nextStart < pos) ++nextStart;
        // Past the last start, all.size() stands for "none here": the first packet took 183 bytes,
        // so a further one means at least 184 in all, too many for either case below.
        const size_t toStart = nextStart != starts.end() ? *nextStart - pos : all.size();
        Bytes payload;
        PacketOptions options;
        size_t take = kPayloadSpace;
        // With the pointer_field 183 bytes remain, so at least one byte of the new section must
        // fit behind the running one: toStart 182 still does, 183 does not.
        if (toStart < kPayloadSpace - 1) {
            // A section starts here: pointer_field, then the end of the running one and the new one.
            options.pusi = true;
            payload.push_back(static_cast<uint8_t>(toStart));
            take = kPayloadSpace - 1;
        } else if (toStart == kPayloadSpace - 1) {
            // The running section ends one byte short of the packet end: stuffing, and the next
            // section starts in the next packet.
            take = toStart;
        }
        take = std::min(take, all.size() - pos);
        payload.insert(payload.end(), all.begin() + static_cast<std::ptrdiff_t>(pos),
                       all.begin() + static_cast<std::ptrdiff_t>(pos + take));
        packet(pid, payload, options);
        pos += take;
    }
    return *this;
}

TsWriter &TsWriter::pes(uint16_t pid, const Bytes &pes) {
    size_t pos = 0;
    // Runs once even for an empty PES. 200 bytes become 184 and 16, the second packet with an
    // adaptation field of length 167.
    do {
        const size_t take = std::min(pes.size() - pos, kPayloadSpace);
        paddedPacket(pid, Bytes(pes.begin() + static_cast<std::ptrdiff_t>(pos), pes.begin() + static_cast<std::ptrdiff_t>(pos + take)),
                     pos == 0);
        pos += take;
    } while (pos < pes.size());
    return *this;
}

Bytes TsWriter::stream() const {
    Bytes out;
    out.reserve(packets_.size() * kTsPacketSize);
    for (const Bytes &p : packets_) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace zeb::test
