/*
 * Decodes PSI/SI sections and their descriptors without copying the payload: the spans in the
 * results point into the caller's buffer, which has to outlive them. The PAT, PMT, SDT and NIT
 * decoders first take the long header apart, then walk their entries and check that every
 * descriptor loop divides evenly into descriptors. TDT and TOT use the short header instead.
 * Turning a stored loop into typed descriptors is a separate, later step. The decoders append
 * while they read, so after a false return the output may be partly filled and is not to be used.
 */
#include "psi_sections.h"

#include <cstring>

#include "byte_reader.h"
#include "channel.h"
#include "dvb_time.h"
#include "tuner.h"

namespace zeb::psi {

namespace {

// Cut off the end of a long section's body; the TOT, a short section, has to have as many bytes
// left after its loop.
constexpr size_t kCrcSize = 4;
// The fixed bytes of one entry of the PMT's, SDT's and NIT's loops: the most entries a body holds.
constexpr size_t kPmtStreamHeadBytes = 5;
constexpr size_t kSdtServiceHeadBytes = 5;
constexpr size_t kNitStreamHeadBytes = 6;
// The long form's five bytes after section_length, up to last_section_number.
constexpr size_t kLongHeaderRest = 5;

// Lengths and PIDs share their 16 bits with flags or reserved bits on top, which have to be masked
// off: 0xF006 is a length of 6, 0xE100 is PID 0x0100.
uint16_t low12(uint16_t v) { return static_cast<uint16_t>(v & 0x0FFF); }
uint16_t low13(uint16_t v) { return static_cast<uint16_t>(v & 0x1FFF); }

// Covers only what is still unread, so it has to be taken before anything is read from the loop.
Span spanOf(ByteReader &reader) { return Span{reader.current(), reader.remaining()}; }

// A reader over the next loop of a 12-bit length field; sets the error when the loop runs past.
ByteReader loopOf(ByteReader &reader) { return reader.sub(low12(reader.u16())); }

// The short-form section (TDT, TOT): a reader over the bytes after section_length, up to the
// declared end.
bool shortSectionBody(const uint8_t *data, size_t size, ByteReader &body) {
    // Skips table_id and masks the flags off section_length: 70 70 05 gives a body of five bytes.
    // For a TOT the body still contains the CRC_32.
    ByteReader reader(data, size);
    reader.skip(1);
    body = loopOf(reader);
    return reader.ok();
}

// Terrestrial delivery system descriptor: centre_frequency in units of 10 Hz, 3-bit bandwidth.
bool decodeTerrestrialDelivery(ByteReader body, DeliveryDescriptor &out) {
    const uint32_t centre = body.u32();
    const uint8_t bandwidthField = static_cast<uint8_t>(body.u8() >> 5);
    if (!body.ok()) return false;
    out.tunings = DeliveryTunings(bandwidthFromField(bandwidthField), TUNER_TYPE_TERRESTRIAL);
    // Units of 10 Hz become kHz: 47400000 is 474 MHz and is added as 474000. A refused frequency
    // fails the descriptor.
    return out.tunings.add(centre / 100);
}

// T2_delivery_system_descriptor, counted from descriptor_tag_extension. Short forms (up to the
// bandwidth byte and flags) carry no frequency.
bool decodeT2Delivery(ByteReader body, DeliveryDescriptor &out) {
    // Too short to hold the bandwidth byte. This is still a success, and the descriptor is kept
    // without tunings.
    if (body.remaining() < 5) return true;
    body.skip(4);  // descriptor_tag_extension, plp_id, T2_system_id
    // The bandwidth is the four bits below the top two: 0x07 gives field 1, which is 7 MHz.
    const uint8_t bandwidth = bandwidthFromField(static_cast<uint8_t>((body.u8() >> 2) & 0x0F));
    // With no cell data to follow, the bandwidth just read is dropped and the tunings stay as they
    // were.
    if (body.remaining() < 2) return true;
    const bool tfs = body.u8() & 0x01;
    out.tunings = DeliveryTunings(bandwidth, TUNER_TYPE_DVBT2);
    bool fits = true;
    // The call stands before "&& fits" so that later frequencies are still added after one was
    // refused; a single refusal still makes the result false.
    auto add = [&](uint32_t centre) { fits = out.tunings.add(centre / 100) && fits; };
    while (body.ok() && !body.atEnd()) {
        body.skip(2);  // cell_id
        if (tfs) {
            // With the low flag bit set, a cell lists several frequencies behind a length byte;
            // otherwise it has exactly one without a length.
            ByteReader frequencies = body.sub(body.u8());
            while (frequencies.remaining() >= 4) add(frequencies.u32());
        } else {
            add(body.u32());
        }
        // Every cell ends with a subcell length byte, zero when there are none. Transposer
        // frequencies go into the same list as the main ones.
        ByteReader subcells = body.sub(body.u8());
        while (subcells.remaining() >= 5) {
            subcells.skip(1);  // cell_id_extension
            add(subcells.u32());  // transposer_frequency
        }
    }
    return body.ok() && fits;
}

bool decodeServiceList(ByteReader body, ServiceListDescriptor &out) {
    // The list gets the start of the body once and then only offsets into it. The loop does not
    // move the reader, so remaining() stays the full size: a body of seven bytes gives offsets 0
    // and 3, and the odd last byte is ignored.
    out.entries.setBody(body.current());
    for (size_t at = 0; at + 3 <= body.remaining(); at += 3) {
        if (!out.entries.add(at)) return false;
    }
    return true;
}

bool decodeService(ByteReader body, ServiceDescriptor &out) {
    out.serviceType = body.u8();
    const uint8_t providerLength = body.u8();
    // The span is made before its length is known to fit. The check at the end rejects a name that
    // runs past the body, so neither name may be read before that.
    out.providerName = Span{body.current(), providerLength};
    body.skip(providerLength);
    const uint8_t nameLength = body.u8();
    out.serviceName = Span{body.current(), nameLength};
    body.skip(nameLength);
    return body.ok();
}

bool decodeLogicalChannels(ByteReader body, LogicalChannelDescriptor &out) {
    // Set for this form only; the list form leaves the field at its default.
    out.lookUpByNetworkId = true;
    out.channels.setBody(body.current());
    for (size_t at = 0; at + 4 <= body.remaining(); at += 4) {
        if (!out.channels.add(at)) return false;
    }
    return true;
}

// The second logical channel form: a run of channel lists, each list_id, name length n, the name,
// then the byte at n + 2 holding the offset (from the descriptor body) where its entries end, two
// more bytes and the 4-byte entries. A list whose end leaves no room for an entry is 3 + n bytes.
bool decodeLogicalChannelLists(const Span &body, LogicalChannelDescriptor &out) {
    const size_t len = body.size;
    const uint8_t *b = body.data;
    out.channels.setBody(b);
    size_t a = 0;
    while (a + 5 <= len) {
        // With a = 0 and a name of three bytes, the end offset is read from byte 5 and the entries
        // start at byte 8.
        const size_t n = b[a + 1];
        if (a + n + 2 >= len) return false;  // the name runs past the descriptor
        const size_t end = b[a + n + 2];
        if (end > len) return false;  // the list runs past the descriptor
        // Also protects the unsigned subtraction further down, which would wrap if the end lay
        // before the first entry. This path moves on by at least three bytes, so the walk ends
        // even when the end offset points backwards.
        if (end < a + n + 7) {
            a += n + 3;
            continue;
        }
        // With a = 0, n = 3 and an end of 14, entries are added at 8 and 12 if the body has at
        // least 16 bytes. The second test keeps a whole entry within the descriptor.
        for (size_t e = a + n + 5; e + 2 <= end && e + 4 <= len; e += 4) {
            if (!out.channels.add(e)) return false;
        }
        a += n + 7 + (end - a - n - 7) / 4 * 4;
    }
    return true;
}

bool decodeLocalTimeOffsets(ByteReader body, std::vector<LocalTimeOffset> &out) {
    // One entry is 13 bytes: country 3, region 1, offset 2, time of change 5, next offset 2. A
    // shorter rest is ignored.
    while (body.remaining() >= 13) {
        LocalTimeOffset entry{};
        body.copy(entry.countryCode, sizeof entry.countryCode);
        // Six bits of region id, one reserved bit and the sign in the lowest bit: 0x03 is region 0
        // with a negative offset.
        const uint8_t region = body.u8();
        entry.countryRegionId = static_cast<uint8_t>(region >> 2);
        entry.negative = region & 0x01;
        // Hours and minutes are BCD: 01 30 is 90 minutes. Two statements keep the reads in order,
        // which a single sum would not guarantee. The value stays positive, with the sign in its
        // own field.
        entry.offsetMinutes = dvbtime::bcdValue(body.u8()) * 60;
        entry.offsetMinutes += dvbtime::bcdValue(body.u8());
        entry.timeOfChangeSeconds = dvbtime::readUtcTime(body);
        entry.nextOffsetMinutes = dvbtime::bcdValue(body.u8()) * 60;
        entry.nextOffsetMinutes += dvbtime::bcdValue(body.u8());
        out.push_back(entry);
    }
    return body.ok();
}

// Used only to size the list in advance, so it should name the same tags as decodeOne; a
// difference costs an allocation or some spare room, not a descriptor.
bool handledTag(uint8_t tag) {
    switch (tag) {
    case kServiceListDescriptor: case kServiceDescriptor: case kTerrestrialDeliveryDescriptor:
    case kExtensionDescriptor: case kLogicalChannelDescriptor: case kLogicalChannelListDescriptor:
        return true;
    default:
        return false;
    }
}

// One handled descriptor; false when its body does not fit.
bool decodeOne(uint8_t tag, ByteReader body, std::vector<Descriptor> &out) {
    // Sorts out unhandled tags, which succeed without an entry, and empty bodies, which are
    // recorded by tag alone. The decoders below therefore start with at least one byte.
    switch (tag) {
    case kServiceListDescriptor: case kServiceDescriptor: case kTerrestrialDeliveryDescriptor:
    case kExtensionDescriptor: case kLogicalChannelDescriptor: case kLogicalChannelListDescriptor:
        if (body.atEnd()) {
            out.emplace_back(EmptyDescriptor{tag});
            return true;
        }
        break;
    default:
        return true;
    }
    switch (tag) {
    case kServiceListDescriptor: {
        ServiceListDescriptor d;
        if (!decodeServiceList(body, d)) return false;
        out.emplace_back(std::move(d));
        return true;
    }
    case kServiceDescriptor: {
        ServiceDescriptor d;
        if (!decodeService(body, d)) return false;
        out.emplace_back(d);
        return true;
    }
    case kTerrestrialDeliveryDescriptor:
    case kExtensionDescriptor: {
        // The first body byte tells which extension it is. Those other than T2 delivery are passed
        // over without failing the loop.
        if (tag == kExtensionDescriptor && body.peek() != kT2DeliveryExtension) return true;
        DeliveryDescriptor d;
        if (!(tag == kExtensionDescriptor ? decodeT2Delivery(body, d) : decodeTerrestrialDelivery(body, d))) return false;
        out.emplace_back(std::move(d));
        return true;
    }
    case kLogicalChannelDescriptor:
    case kLogicalChannelListDescriptor: {
        LogicalChannelDescriptor d;
        if (tag == kLogicalChannelDescriptor) {
            if (!decodeLogicalChannels(body, d)) return false;
        } else if (!decodeLogicalChannelLists(Span{body.current(), body.remaining()}, d)) {
            return false;
        }
        out.emplace_back(std::move(d));
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

bool decodeLongSection(const uint8_t *data, size_t size, LongSection &out) {
    ByteReader reader(data, size);
    out.tableId = reader.u8();
    out.sectionLength = low12(reader.u16());
    ByteReader section = reader.sub(out.sectionLength);
    // The length has to cover the rest of the header and the CRC_32, nine bytes; exactly nine
    // gives an empty body. Without this test the subtraction for the body size could wrap.
    if (!reader.ok() || out.sectionLength < kLongHeaderRest + kCrcSize) return false;
    out.tableIdExtension = section.u16();
    const uint8_t versionByte = section.u8();
    // Two reserved bits, five of version and the current/next flag: 0xC3 is version 1, current.
    out.version = static_cast<uint8_t>((versionByte >> 1) & 0x1F);
    out.currentNext = versionByte & 0x01;
    out.sectionNumber = section.u8();
    out.lastSectionNumber = section.u8();
    // Ends by section_length rather than by the buffer, so bytes after the section are ignored. A
    // length of 13 leaves a body of four bytes.
    out.body = Span{section.current(), section.remaining() - kCrcSize};
    return section.ok();
}

bool decodePat(const uint8_t *data, size_t size, Pat &out) {
    out.programs.clear();
    if (!decodeLongSection(data, size, out.section)) return false;
    // Entries are four bytes each. As the size divides evenly, the loop below needs no error test
    // of its own.
    if (out.section.body.size % 4 != 0) return false;
    ByteReader body(out.section.body.data, out.section.body.size);
    out.programs.reserve(out.section.body.size / 4);
    while (!body.atEnd()) {
        const uint16_t programNumber = body.u16();
        // Program number 0, whose PID is that of the network information, is kept like any other
        // entry.
        out.programs.push_back({programNumber, low13(body.u16())});
    }
    return body.ok();
}

bool decodePmt(const uint8_t *data, size_t size, Pmt &out) {
    out.streams.clear();
    if (!decodeLongSection(data, size, out.section)) return false;
    ByteReader body(out.section.body.data, out.section.body.size);
    out.pcrPid = low13(body.u16());
    ByteReader program = loopOf(body);
    out.programDescriptors = spanOf(program);
    if (!checkDescriptorLoop(out.programDescriptors)) return false;
    out.streams.reserve(body.remaining() / kPmtStreamHeadBytes);  // at most this many: one allocation
    while (body.ok() && !body.atEnd()) {
        const uint8_t streamType = body.u8();
        const uint16_t pid = low13(body.u16());
        // The head 1B E1 00 F0 06 gives stream type 0x1B, PID 0x0100 and a loop of six descriptor
        // bytes; the body reader then stands at the next stream.
        ByteReader es = loopOf(body);
        out.streams.push_back({streamType, pid, spanOf(es)});
        // Checked here so that later walks over the stored span meet no descriptor longer than its
        // loop.
        if (!checkDescriptorLoop(out.streams.back().descriptors)) return false;
    }
    return body.ok();
}

bool decodeSdt(const uint8_t *data, size_t size, Sdt &out) {
    out.services.clear();
    if (!decodeLongSection(data, size, out.section)) return false;
    ByteReader body(out.section.body.data, out.section.body.size);
    out.originalNetworkId = body.u16();
    body.skip(1);  // reserved_future_use
    out.services.reserve(body.remaining() / kSdtServiceHeadBytes);
    while (body.ok() && !body.atEnd()) {
        const uint16_t serviceId = body.u16();
        const uint8_t eitFlags = body.u8();
        // Only peeked, because these four bits share two bytes with the loop length read next.
        // They hold the running status and the scrambling flag: 0x8 is status 4, unscrambled.
        const uint8_t status = static_cast<uint8_t>(body.peek() >> 4);
        ByteReader loop = loopOf(body);
        out.services.push_back({serviceId, eitFlags, status, spanOf(loop)});
        if (!checkDescriptorLoop(out.services.back().descriptors)) return false;
    }
    return body.ok();
}

bool decodeNit(const uint8_t *data, size_t size, Nit &out) {
    out.transportStreams.clear();
    if (!decodeLongSection(data, size, out.section)) return false;
    ByteReader body(out.section.body.data, out.section.body.size);
    ByteReader network = loopOf(body);
    out.networkDescriptors = spanOf(network);
    if (!checkDescriptorLoop(out.networkDescriptors)) return false;
    // The transport streams have a length of their own, so both readers can fail and both are
    // tested at the end.
    ByteReader streams = loopOf(body);
    out.transportStreams.reserve(streams.remaining() / kNitStreamHeadBytes);
    while (streams.ok() && !streams.atEnd()) {
        const uint16_t transportStreamId = streams.u16();
        const uint16_t originalNetworkId = streams.u16();
        ByteReader loop = loopOf(streams);
        out.transportStreams.push_back({transportStreamId, originalNetworkId, spanOf(loop)});
        if (!checkDescriptorLoop(out.transportStreams.back().descriptors)) return false;
    }
    return body.ok() && streams.ok();
}

bool decodeTdt(const uint8_t *data, size_t size, Tdt &out) {
    ByteReader body;
    if (!shortSectionBody(data, size, body)) return false;
    // Taken before the time is read, as reading moves the reader past these bytes.
    out.utcTime = body.current();
    out.utcSeconds = dvbtime::readUtcTime(body);
    return body.ok();
}

bool decodeTot(const uint8_t *data, size_t size, Tot &out) {
    out.offsets.clear();
    ByteReader body;
    if (!shortSectionBody(data, size, body)) return false;
    out.utcTime = body.current();
    out.utcSeconds = dvbtime::readUtcTime(body);
    ByteReader loop = loopOf(body);
    // Tested before any offset is decoded: the loop has to fit and leave room for the CRC_32.
    if (!body.ok() || body.remaining() < kCrcSize) return false;
    while (loop.ok() && !loop.atEnd()) {
        const uint8_t tag = loop.u8();
        ByteReader descriptor = loop.sub(loop.u8());
        // Other descriptors are stepped over by their length.
        if (tag == kLocalTimeOffsetDescriptor && !decodeLocalTimeOffsets(descriptor, out.offsets)) return false;
    }
    return loop.ok();
}

// Steps by tag and length alone, without looking into the bodies. An empty loop passes; a
// descriptor with length 4 and only three bytes left fails.
bool checkDescriptorLoop(Span loop) {
    ByteReader reader(loop.data, loop.size);
    while (reader.ok() && !reader.atEnd()) {
        reader.skip(1);
        reader.skip(reader.u8());
    }
    return reader.ok();
}

bool decodeDescriptors(Span loop, std::vector<Descriptor> &out) {
    out.clear();
    ByteReader reader(loop.data, loop.size);
    // The handled descriptors counted first: one allocation for the list, none for a loop of others.
    size_t count = 0;
    // Walks on a copy, so the real reader is still at the start for the second pass.
    for (ByteReader walk = reader; walk.ok() && !walk.atEnd();) {
        count += handledTag(walk.u8());
        walk.skip(walk.u8());
    }
    if (count) out.reserve(count);
    while (reader.ok() && !reader.atEnd()) {
        const uint8_t tag = reader.u8();
        ByteReader body = reader.sub(reader.u8());
        // The body is decoded only if it lay within the loop. Unhandled descriptors leave no
        // entry, so positions in the list need not match those in the loop.
        if (reader.ok() && !decodeOne(tag, body, out)) return false;
    }
    return reader.ok();
}

uint8_t internalServiceType(uint8_t serviceType) {
    using namespace service_type;
    // High definition services get a type of their own, and the time-shifted and reference forms
    // count as the television they belong to. Unlisted types become "other" rather than an error.
    switch (serviceType) {
    case kDigitalTelevision: case kNvodReference: case kNvodTimeShifted:
    case kAvcSdTelevision: case kAvcSdNvodTimeShifted: case kAvcSdNvodReference:
        return CHANNEL_SERVICE_TYPE_TV;
    case kDigitalRadio: case kFmRadio: case kAdvancedCodecRadio:
        return CHANNEL_SERVICE_TYPE_RADIO;
    case kDataBroadcast:
        return CHANNEL_SERVICE_TYPE_DATA;
    case kMpeg2HdTelevision: case kAvcHdTelevision: case kAvcHdNvodTimeShifted: case kAvcHdNvodReference:
    case kAvcStereoHdTelevision: case kAvcStereoHdNvodTimeShifted: case kAvcStereoHdNvodReference:
    case kHevcTelevision:
        return CHANNEL_SERVICE_TYPE_HD_TV;
    default:
        return CHANNEL_SERVICE_TYPE_OTHER;
    }
}

uint8_t bandwidthFromField(uint8_t field) {
    // 0xB0 stands for 1.712 MHz.
    static constexpr uint8_t kBandwidths[] = {8, 7, 6, 5, 10, 0xB0};
    // Serves both the three-bit terrestrial and the four-bit T2 field, so values past the table do
    // occur and give 0. The others are in MHz: field 0 is 8.
    return field < sizeof kBandwidths ? kBandwidths[field] : 0;
}

}  // namespace zeb::psi
