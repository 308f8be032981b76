/*
 * Serialises PAT, PMT, NIT, SDT, EIT, TDT and TOT from plain structs. For PAT, NIT and SDT each
 * entry is encoded first, groupIntoSections divides the entries without cutting one, and
 * longSection frames each group with its index as section number. The fixed size given to the
 * grouping must match the bytes written around the loop, or a section can outgrow its limit and
 * longSection throws. The EIT schedule works differently: there the section number follows from an
 * event's start time.
 */
#include "tables.h"

#include "byte_reader.h"
#include "sections.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

// A descriptor loop with its 12-bit length in front (the four bits above it reserved, set).
void putDescriptorLoop(ByteWriter &w, const std::vector<Bytes> &descriptors) {
    // The sum comes first because the length precedes the descriptors; above 0x0FFF it would spill
    // into the reserved bits.
    size_t total = 0;
    for (const Bytes &d : descriptors) total += d.size();
    if (total > 0x0FFF) throw std::invalid_argument("descriptor loop too long");
    w.u16(static_cast<uint16_t>(0xF000 | total));
    for (const Bytes &d : descriptors) w.bytes(d.data(), d.size());
}

// Equals the bytes putDescriptorLoop writes for the same list, its 2-byte length included.
// buildNit budgets with it, so the two must change together.
size_t loopSize(const std::vector<Bytes> &descriptors) {
    size_t total = 2;
    for (const Bytes &d : descriptors) total += d.size();
    return total;
}

Bytes joined(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &p : parts) append(out, p);
    return out;
}

// Header (8) and CRC (4) of a long section.
constexpr size_t kLongSectionOverhead = 12;

// Twelve fixed bytes (id 2, start 5, duration 3, status and length 2) followed by the descriptors.
Bytes eventEntry(const EitEvent &e) {
    ByteWriter w;
    w.u16(e.eventId);
    putUtcTime(w, e.start);
    putBcdDuration(w, e.durationSeconds);
    size_t total = 0;
    for (const Bytes &d : e.descriptors) total += d.size();
    if (total > 0x0FFF || e.runningStatus > 7) throw std::invalid_argument("event descriptors too long");
    // Running status takes the top 3 bits, the CA flag bit 12 and the length the low 12: status 4,
    // no CA and 20 descriptor bytes give 0x8014.
    w.u16(static_cast<uint16_t>(e.runningStatus << 13 | (e.freeCaMode ? 0x1000 : 0) | total));
    for (const Bytes &d : e.descriptors) w.bytes(d.data(), d.size());
    return w.take();
}

// The service id travels as table_id_extension, the stream and network ids in the body.
// segmentLast and lastTableId are written as given, so the caller must keep them in step with the
// numbers it assigns.
Bytes eitSection(const EitService &s, uint8_t tableId, uint8_t sectionNumber, uint8_t lastSectionNumber,
                 uint8_t segmentLast, uint8_t lastTableId, const std::vector<Bytes> &events) {
    ByteWriter w;
    w.u16(s.transportStreamId).u16(s.originalNetworkId).u8(segmentLast).u8(lastTableId);
    for (const Bytes &e : events) w.bytes(e.data(), e.size());
    return longSection({tableId, s.serviceId, s.version}, sectionNumber, lastSectionNumber, w.data());
}

// EIT body before the events: transport_stream_id, original_network_id, segment_last_section_number, last_table_id.
constexpr size_t kEitFixed = kLongSectionOverhead + 6;

}  // namespace

// Entries are 4 bytes, so a section holds up to 253 programs, and an empty list still gives one
// section. 0xE000 sets the three reserved bits above the 13-bit PID.
std::vector<Bytes> buildPat(uint16_t transportStreamId, uint8_t version, const std::vector<PatProgram> &programs) {
    std::vector<Bytes> entries;
    for (const PatProgram &p : programs) {
        ByteWriter w;
        w.u16(p.programNumber).u16(static_cast<uint16_t>(0xE000 | p.pid));
        entries.push_back(w.take());
    }
    const auto groups = groupIntoSections(entries, kLongSectionOverhead, kMaxSection);
    std::vector<Bytes> out;
    for (size_t i = 0; i < groups.size(); ++i)
        out.push_back(longSection({0x00, transportStreamId, version, true, true}, static_cast<uint8_t>(i),
                                  static_cast<uint8_t>(groups.size() - 1), joined(groups[i])));
    return out;
}

// The result is one section, numbered 0 of 0, with no grouping: descriptors and streams together
// must fit in 1024 bytes, or longSection throws.
Bytes buildPmt(uint16_t programNumber, uint8_t version, uint16_t pcrPid, const std::vector<Bytes> &programDescriptors,
               const std::vector<PmtStream> &streams) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(0xE000 | pcrPid));
    putDescriptorLoop(w, programDescriptors);
    for (const PmtStream &s : streams) {
        w.u8(s.streamType).u16(static_cast<uint16_t>(0xE000 | s.pid));
        putDescriptorLoop(w, s.descriptors);
    }
    return longSection({0x02, programNumber, version, true, true}, 0, 0, w.data());
}

std::vector<Bytes> buildNit(bool actual, uint16_t networkId, uint8_t version, const std::vector<Bytes> &networkDescriptors,
                            const std::vector<NitTransportStream> &streams) {
    std::vector<Bytes> entries;
    for (const NitTransportStream &t : streams) {
        ByteWriter w;
        w.u16(t.transportStreamId).u16(t.originalNetworkId);
        putDescriptorLoop(w, t.descriptors);
        entries.push_back(w.take());
    }
    // Fixed part: network descriptor loop (in the first section only) and the loop length.
    const size_t fixed = kLongSectionOverhead + loopSize(networkDescriptors) + 2;
    // The grouping knows one fixed size for all sections, so the network descriptors are charged
    // to later ones too, although those carry an empty loop. With 100 descriptor bytes, fixed is
    // 12 + 102 + 2 = 116, which leaves 908 bytes for entries in each section.
    const auto groups = groupIntoSections(entries, fixed, kMaxSection);
    std::vector<Bytes> out;
    for (size_t i = 0; i < groups.size(); ++i) {
        ByteWriter w;
        putDescriptorLoop(w, i == 0 ? networkDescriptors : std::vector<Bytes>{});
        const Bytes loop = joined(groups[i]);
        w.u16(static_cast<uint16_t>(0xF000 | loop.size())).bytes(loop.data(), loop.size());
        out.push_back(longSection({static_cast<uint8_t>(actual ? 0x40 : 0x41), networkId, version}, static_cast<uint8_t>(i),
                                  static_cast<uint8_t>(groups.size() - 1), w.data()));
    }
    return out;
}

std::vector<Bytes> buildSdt(bool actual, uint16_t transportStreamId, uint16_t originalNetworkId, uint8_t version,
                            const std::vector<SdtService> &services) {
    std::vector<Bytes> entries;
    for (const SdtService &s : services) {
        ByteWriter w;
        // Six reserved bits, then the two EIT flags: both set gives 0xFF, present/following alone
        // 0xFD.
        w.u16(s.serviceId).u8(static_cast<uint8_t>(0xFC | (s.eitSchedule ? 2 : 0) | (s.eitPresentFollowing ? 1 : 0)));
        size_t total = 0;
        for (const Bytes &d : s.descriptors) total += d.size();
        if (total > 0x0FFF || s.runningStatus > 7) throw std::invalid_argument("SDT service entry out of range");
        w.u16(static_cast<uint16_t>(s.runningStatus << 13 | (s.freeCaMode ? 0x1000 : 0) | total));
        for (const Bytes &d : s.descriptors) w.bytes(d.data(), d.size());
        entries.push_back(w.take());
    }
    // The extra 3 bytes are the original network id and the reserved 0xFF written ahead of the
    // loop in each section.
    const auto groups = groupIntoSections(entries, kLongSectionOverhead + 3, kMaxSection);
    std::vector<Bytes> out;
    for (size_t i = 0; i < groups.size(); ++i) {
        ByteWriter w;
        w.u16(originalNetworkId).u8(0xFF);
        const Bytes loop = joined(groups[i]);
        w.bytes(loop.data(), loop.size());
        out.push_back(longSection({static_cast<uint8_t>(actual ? 0x42 : 0x46), transportStreamId, version},
                                  static_cast<uint8_t>(i), static_cast<uint8_t>(groups.size() - 1), w.data()));
    }
    return out;
}

// Both sections go out even when neither event exists, because last_section_number is fixed at 1.
// The table stands alone, so its own id is also the last_table_id.
std::vector<Bytes> buildEitPresentFollowing(const EitService &service, const std::optional<EitEvent> &present,
                                            const std::optional<EitEvent> &following) {
    const uint8_t tableId = service.actual ? 0x4E : 0x4F;
    std::vector<Bytes> out;
    const std::optional<EitEvent> *events[2] = {&present, &following};
    for (uint8_t n = 0; n < 2; ++n) {
        std::vector<Bytes> entry;
        if (*events[n]) entry.push_back(eventEntry(**events[n]));
        out.push_back(eitSection(service, tableId, n, 1, 1, tableId, entry));
    }
    return out;
}

// The start time alone fixes where an event goes. For an actual service, one starting 10 days and
// 7 hours after midnight falls in segment 10 * 8 + 2 = 82, which is segment 18 of table_id 0x52,
// with section numbers from 144. The list is taken by value since it is sorted here.
std::vector<std::vector<Bytes>> buildEitSchedule(const EitService &service, UtcSeconds today, std::vector<EitEvent> events) {
    constexpr int64_t kSegmentSeconds = 3 * 3600;
    constexpr int kSegments = 64 * 8;  // 16 table_ids of 32 segments
    const UtcSeconds midnight = utcMidnight(today);
    std::sort(events.begin(), events.end(), [](const EitEvent &a, const EitEvent &b) { return a.start < b.start; });

    std::map<int, std::vector<Bytes>> bySegment;
    for (const EitEvent &e : events) {
        // This test must precede the division, which truncates toward zero: an event one hour
        // before midnight would otherwise land in segment 0.
        if (e.start < midnight) continue;
        const int64_t segment = (e.start - midnight) / kSegmentSeconds;
        if (segment >= kSegments) continue;
        bySegment[static_cast<int>(segment)].push_back(eventEntry(e));
    }
    // rbegin() below needs at least one segment.
    if (bySegment.empty()) return {};
    const int lastSegment = bySegment.rbegin()->first;
    const uint8_t firstTableId = service.actual ? 0x50 : 0x60;
    const uint8_t lastTableId = static_cast<uint8_t>(firstTableId + lastSegment / 32);

    std::vector<std::vector<Bytes>> tables;
    for (int table = 0; table <= lastSegment / 32; ++table) {
        // Segments of this table up to its last one that is sent, each as its groups of events.
        const int tableLastSegment = std::min(31, lastSegment - table * 32);
        std::vector<std::vector<std::vector<Bytes>>> segments;
        for (int s = 0; s <= tableLastSegment; ++s) {
            auto found = bySegment.find(table * 32 + s);
            // A segment without events gets one empty group, not zero groups. That yields its
            // empty section and keeps the size() - 1 sums below from wrapping.
            segments.push_back(found == bySegment.end() ? std::vector<std::vector<Bytes>>(1)
                                                        : groupIntoSections(found->second, kEitFixed, kMaxEitSection));
            // A segment owns eight section numbers, so a ninth section would take the first number
            // of the next segment.
            if (segments.back().size() > 8) throw std::invalid_argument("more than eight sections in an EIT segment");
        }
        // Known once all segments are grouped, as it depends on how many sections the last one
        // needs. The highest possible value is 31 * 8 + 7 = 255, which still fits the byte.
        const uint8_t lastSection = static_cast<uint8_t>(tableLastSegment * 8 + segments.back().size() - 1);
        std::vector<Bytes> sections;
        for (int s = 0; s <= tableLastSegment; ++s) {
            // Numbers a segment doesn't use are skipped: segment 2 with three sections uses 16 to
            // 18 and reports 18 as its last, and segment 3 starts at 24.
            const uint8_t segmentLast = static_cast<uint8_t>(s * 8 + segments[s].size() - 1);
            for (size_t k = 0; k < segments[s].size(); ++k)
                sections.push_back(eitSection(service, static_cast<uint8_t>(firstTableId + table),
                                              static_cast<uint8_t>(s * 8 + k), lastSection, segmentLast, lastTableId,
                                              segments[s][k]));
        }
        tables.push_back(std::move(sections));
    }
    return tables;
}

// Carries just the 5 time bytes and no CRC, 8 bytes in all.
Bytes buildTdt(UtcSeconds utc) {
    ByteWriter w;
    putUtcTime(w, utc);
    return shortSection(0x70, w.data(), false);
}

// Unlike the TDT it has a descriptor loop, whose length field is written even for an empty list,
// and a CRC.
Bytes buildTot(UtcSeconds utc, const std::vector<Bytes> &descriptors) {
    ByteWriter w;
    putUtcTime(w, utc);
    putDescriptorLoop(w, descriptors);
    return shortSection(0x73, w.data(), true);
}

}  // namespace zeb::tsgen
