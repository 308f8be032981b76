/*
 * Frames table bodies as MPEG-2 sections. Callers split a loop with groupIntoSections, wrap each
 * group in a body and pass it to longSection; shortSection serves tables without the extended
 * header. The length field is written before the CRC exists, so both framers count its four bytes
 * in advance.
 */
#include "sections.h"

#include "byte_reader.h"
#include "crc32_mpeg.h"

#include <stdexcept>

namespace zeb::tsgen {

namespace {

// Has to run last: the CRC covers what the section holds at that moment, length field included,
// and goes out most significant byte first.
void appendCrc(Bytes &section) {
    const uint32_t crc = crc32Mpeg(section.data(), section.size());
    for (int shift = 24; shift >= 0; shift -= 8) section.push_back(static_cast<uint8_t>(crc >> shift));
}

}  // namespace

Bytes longSection(const LongSectionHeader &header, uint8_t sectionNumber, uint8_t lastSectionNumber, const Bytes &body) {
    // Counts the 5 header bytes after the length field, the body and the CRC, but not the 3 bytes
    // up to the length. An empty body gives 9, a 12-byte section.
    const size_t sectionLength = 5 + body.size() + 4;
    const size_t limit = header.tableId >= 0x4E && header.tableId <= 0x6F ? kMaxEitSection : kMaxSection;
    if (sectionLength + 3 > limit) throw std::invalid_argument("section too long");
    if (header.version > 31 || sectionNumber > lastSectionNumber) throw std::invalid_argument("bad section numbering");
    ByteWriter w;
    w.u8(header.tableId);
    w.u16(static_cast<uint16_t>(0x8000 | (header.psi ? 0 : 0x4000) | 0x3000 | sectionLength));
    w.u16(header.tableIdExtension);
    w.u8(static_cast<uint8_t>(0xC0 | header.version << 1 | (header.currentNext ? 1 : 0)));
    w.u8(sectionNumber).u8(lastSectionNumber);
    w.bytes(body.data(), body.size());
    Bytes out = w.take();
    appendCrc(out);
    return out;
}

Bytes shortSection(uint8_t tableId, const Bytes &body, bool withCrc) {
    const size_t sectionLength = body.size() + (withCrc ? 4 : 0);
    if (sectionLength + 3 > kMaxSection) throw std::invalid_argument("section too long");
    ByteWriter w;
    w.u8(tableId).u16(static_cast<uint16_t>(0x7000 | sectionLength)).bytes(body.data(), body.size());
    Bytes out = w.take();
    if (withCrc) appendCrc(out);
    return out;
}

// Greedy and in input order. Starting with one group means an empty list still yields a section.
// With 12 fixed bytes and a limit of 1024, 4-byte entries go 253 to a group.
std::vector<std::vector<Bytes>> groupIntoSections(const std::vector<Bytes> &entries, size_t fixedSize, size_t maxSection) {
    std::vector<std::vector<Bytes>> groups(1);
    size_t used = fixedSize;
    for (const Bytes &e : entries) {
        if (fixedSize + e.size() > maxSection) throw std::invalid_argument("loop entry too large for one section");
        if (used + e.size() > maxSection) {
            groups.emplace_back();
            used = fixedSize;
        }
        groups.back().push_back(e);
        used += e.size();
    }
    // section_number has 8 bits, so indices 0 to 255 are the most it can carry.
    if (groups.size() > 256) throw std::invalid_argument("table needs more than 256 sections");
    return groups;
}

}  // namespace zeb::tsgen
