#pragma once
// Hand-made PSI/SI bodies for the tests: descriptor loops with their 12-bit length fields, the
// descriptors the parsers act on, and the table bodies that go into zeb::test::psiSection.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "crc32_mpeg.h"
#include "ts_builder.h"

namespace psitest {

using zeb::test::Bytes;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes u16be(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
inline Bytes u32be(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
inline Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// 4 reserved bits and a 12-bit length, then the bytes.
inline Bytes withLength12(const Bytes &bytes, int declared = -1) {
    const uint16_t length = static_cast<uint16_t>(declared < 0 ? bytes.size() : static_cast<size_t>(declared));
    return cat({u16be(static_cast<uint16_t>(0xF000 | (length & 0x0FFF))), bytes});
}

inline Bytes descriptor(uint8_t tag, const Bytes &body) { return cat({{tag, static_cast<uint8_t>(body.size())}, body}); }

inline Bytes loop(std::initializer_list<Bytes> descriptors) { return withLength12(cat(descriptors)); }

inline Bytes serviceDescriptor(uint8_t type, const std::string &provider, const std::string &name) {
    return descriptor(0x48, cat({{type, static_cast<uint8_t>(provider.size())}, text(provider),
                                 {static_cast<uint8_t>(name.size())}, text(name)}));
}

// centre_frequency in Hz, carried in units of 10 Hz; bandwidth field 0 = 8 MHz.
inline Bytes terrestrialDelivery(uint32_t hz, uint8_t bandwidthField) {
    return descriptor(0x5A, cat({u32be(hz / 10), {static_cast<uint8_t>(bandwidthField << 5 | 0x1F), 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}));
}

struct T2Cell {
    uint16_t cellId;
    std::vector<uint32_t> hz;                 // one without tfs_flag
    std::vector<uint32_t> subcellTransposerHz;
};

inline Bytes t2Delivery(uint8_t plpId, uint8_t bandwidthField, bool tfs, const std::vector<T2Cell> &cells) {
    Bytes body = {0x04, plpId, 0x80, 0x01, static_cast<uint8_t>(bandwidthField << 2), static_cast<uint8_t>(tfs ? 1 : 0)};
    for (const T2Cell &cell : cells) {
        body = cat({body, u16be(cell.cellId)});
        Bytes frequencies;
        for (uint32_t hz : cell.hz) frequencies = cat({frequencies, u32be(hz / 10)});
        body = tfs ? cat({body, {static_cast<uint8_t>(frequencies.size())}, frequencies}) : cat({body, frequencies});
        Bytes subcells;
        for (uint32_t hz : cell.subcellTransposerHz) subcells = cat({subcells, {0x01}, u32be(hz / 10)});
        body = cat({body, {static_cast<uint8_t>(subcells.size())}, subcells});
    }
    return descriptor(0x7F, body);
}

struct Lcn {
    uint16_t serviceId;
    bool visible;
    uint16_t number;
};

// service_id, visible flag, five reserved bits set as broadcast, 10-bit number.
inline Bytes lcnEntry(const Lcn &c) {
    return cat({u16be(c.serviceId), {static_cast<uint8_t>((c.visible ? 0x80 : 0) | 0x7C | (c.number >> 8)), static_cast<uint8_t>(c.number)}});
}

inline Bytes lcnDescriptor(const std::vector<Lcn> &channels) {
    Bytes body;
    for (const Lcn &c : channels) {
        body = cat({body, lcnEntry(c)});
    }
    return descriptor(0x83, body);
}

// One channel list of the second logical channel form: list id, name, the offset where its entries
// end (from the start of the descriptor body), two spare bytes, then the entries. A list without
// entries is list id, name and an end of 0.
inline Bytes lcnListBody(size_t listStart, uint8_t listId, const std::string &name, const std::vector<Lcn> &channels) {
    const Bytes head = cat({{listId, static_cast<uint8_t>(name.size())}, text(name)});
    if (channels.empty()) return cat({head, {0x00}});
    Bytes entries;
    for (const Lcn &c : channels) {
        entries = cat({entries, lcnEntry(c)});
    }
    const size_t end = listStart + head.size() + 3 + entries.size();
    return cat({head, {static_cast<uint8_t>(end), 'D', 'E'}, entries});
}

inline Bytes patBody(const std::vector<std::pair<uint16_t, uint16_t>> &programs) {
    Bytes body;
    for (const auto &[number, pid] : programs) body = cat({body, u16be(number), u16be(static_cast<uint16_t>(0xE000 | pid))});
    return body;
}

struct EsEntry {
    uint8_t type;
    uint16_t pid;
    Bytes descriptors;  // without the length
};

inline Bytes pmtBody(uint16_t pcrPid, const Bytes &programDescriptors, const std::vector<EsEntry> &streams) {
    Bytes body = cat({u16be(static_cast<uint16_t>(0xE000 | pcrPid)), withLength12(programDescriptors)});
    for (const EsEntry &es : streams) body = cat({body, {es.type}, u16be(static_cast<uint16_t>(0xE000 | es.pid)), withLength12(es.descriptors)});
    return body;
}

struct SdtEntry {
    uint16_t serviceId;
    uint8_t eitFlags;      // low two bits
    uint8_t runningStatus;
    bool freeCa;
    Bytes descriptors;
};

inline Bytes sdtBody(uint16_t originalNetworkId, const std::vector<SdtEntry> &services) {
    Bytes body = cat({u16be(originalNetworkId), {0xFF}});
    for (const SdtEntry &s : services) {
        const uint16_t statusAndLength = static_cast<uint16_t>(s.runningStatus << 13 | (s.freeCa ? 0x1000 : 0) | s.descriptors.size());
        body = cat({body, u16be(s.serviceId), {static_cast<uint8_t>(0xFC | s.eitFlags)}, u16be(statusAndLength), s.descriptors});
    }
    return body;
}

struct NitEntry {
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    Bytes descriptors;
};

inline Bytes nitBody(const Bytes &networkDescriptors, const std::vector<NitEntry> &streams) {
    Bytes loopBytes;
    for (const NitEntry &ts : streams) {
        loopBytes = cat({loopBytes, u16be(ts.transportStreamId), u16be(ts.originalNetworkId), withLength12(ts.descriptors)});
    }
    return cat({withLength12(networkDescriptors), withLength12(loopBytes)});
}

// A local_time_offset entry: offsets as BCD "hhmm", time_of_change as MJD and BCD hh mm ss.
inline Bytes localTimeOffset(const std::string &country, bool negative, uint16_t offsetBcd, uint16_t mjd,
                             uint32_t timeBcd, uint16_t nextOffsetBcd) {
    return cat({text(country), {static_cast<uint8_t>(0x02 | (negative ? 1 : 0))}, u16be(offsetBcd), u16be(mjd),
                {static_cast<uint8_t>(timeBcd >> 16), static_cast<uint8_t>(timeBcd >> 8), static_cast<uint8_t>(timeBcd)},
                u16be(nextOffsetBcd)});
}

inline Bytes utcTime(uint16_t mjd, uint32_t timeBcd) {
    return cat({u16be(mjd), {static_cast<uint8_t>(timeBcd >> 16), static_cast<uint8_t>(timeBcd >> 8), static_cast<uint8_t>(timeBcd)}});
}

// A TDT: table 0x70 with the UTC_time.
inline Bytes tdtSection(uint16_t mjd, uint32_t timeBcd) { return zeb::test::shortSection(0x70, utcTime(mjd, timeBcd)); }

// A TOT with its CRC_32: UTC_time (MJD, BCD hh mm ss) and the descriptor loop.
inline Bytes totSection(uint16_t mjd, uint32_t timeBcd, const Bytes &descriptors) {
    Bytes section = zeb::test::shortSection(0x73, cat({utcTime(mjd, timeBcd), withLength12(descriptors), {0, 0, 0, 0}}));
    const uint32_t crc = zeb::crc32Mpeg(section.data(), section.size() - 4);
    const Bytes crcBytes = u32be(crc);
    std::copy(crcBytes.begin(), crcBytes.end(), section.end() - 4);
    return section;
}

}  // namespace psitest
