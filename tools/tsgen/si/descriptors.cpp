/*
 * Builds SI descriptors as byte strings. A typical builder checks its fields, writes the body into
 * a ByteWriter and hands it to finish, which calls make to put tag and length in front. Text is
 * first encoded with the chosen character table and then written by putText behind a length byte.
 * The length of a descriptor is a single byte, so make is the last check on every body built here,
 * and lists that grow too long throw there and are not split. Only extendedEvent spreads its input
 * over several descriptors.
 */
#include "descriptors.h"

#include <stdexcept>
#include <string>

namespace zeb::tsgen::desc {

namespace {

// Counts bytes, not letters, and writes them unchanged. The fixed width matters because the code
// has no length byte in the descriptor. localTimeOffset also uses it for country codes.
void putLanguage(ByteWriter &w, std::string_view code) {
    if (code.size() != 3) throw std::invalid_argument("language code must have three letters: '" + std::string(code) + "'");
    w.bytes(code.data(), 3);
}

Bytes finish(uint8_t tag, ByteWriter &body) { return make(tag, body.data()); }

// A length-prefixed SI string.
void putText(ByteWriter &w, const Bytes &text) {
    // The selector bytes of the character table count towards this limit too.
    if (text.size() > 255) throw std::invalid_argument("SI text longer than 255 bytes");
    w.u8(static_cast<uint8_t>(text.size())).bytes(text.data(), text.size());
}

}  // namespace

Bytes make(uint8_t tag, const Bytes &body) {
    if (body.size() > 255) throw std::invalid_argument("descriptor 0x" + std::to_string(tag) + " longer than 255 bytes");
    ByteWriter w;
    w.u8(tag).u8(static_cast<uint8_t>(body.size())).bytes(body.data(), body.size());
    return w.take();
}

// An entry takes four bytes, so 63 languages fit (252 bytes) and a 64th makes make throw.
Bytes iso639Language(const std::vector<Language> &languages) {
    ByteWriter w;
    for (const Language &l : languages) {
        putLanguage(w, l.code);
        w.u8(l.audioType);
    }
    return finish(0x0A, w);
}

Bytes networkName(std::string_view name, const TextCoding &coding) { return make(0x40, encodeDvbText(name, coding)); }

// Three bytes per service, so one descriptor holds at most 85 of them.
Bytes serviceList(const std::vector<ServiceListEntry> &services) {
    ByteWriter w;
    for (const ServiceListEntry &s : services) w.u16(s.serviceId).u8(s.serviceType);
    return finish(0x41, w);
}

// Provider and name are encoded separately, so each carries its own selector bytes.
Bytes service(uint8_t serviceType, std::string_view provider, std::string_view name, const TextCoding &coding) {
    ByteWriter w;
    w.u8(serviceType);
    putText(w, encodeDvbText(provider, coding));
    putText(w, encodeDvbText(name, coding));
    return finish(0x48, w);
}

// Language and the two length bytes take 5 of the 255 bytes, which leaves 250 for name and text
// together, selectors included. Longer texts throw; extendedEvent is the one that splits.
Bytes shortEvent(std::string_view language, std::string_view name, std::string_view text, const TextCoding &coding) {
    ByteWriter w;
    putLanguage(w, language);
    putText(w, encodeDvbText(name, coding));
    putText(w, encodeDvbText(text, coding));
    return finish(0x4D, w);
}

std::vector<Bytes> extendedEvent(std::string_view language, std::string_view text, const TextCoding &coding) {
    // Body: number byte, language (3), length_of_items (1, zero), text length (1), text.
    constexpr size_t kMaxText = 255 - 6;
    // A full piece of 249 bytes plus the six fixed bytes gives exactly the 255 that make accepts.
    const std::vector<Bytes> pieces = encodeDvbTextPieces(text, coding, kMaxText);
    // Number and last number are four bits each, so 15 is the highest index.
    if (pieces.size() > 16) throw std::invalid_argument("extended event text needs more than 16 descriptors");
    std::vector<Bytes> out;
    // Cannot wrap below zero: encodeDvbTextPieces returns at least one piece, even for an empty
    // text.
    const uint8_t last = static_cast<uint8_t>(pieces.size() - 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
        ByteWriter w;
        // The high nibble is this descriptor's number and the low nibble the last one: three
        // pieces give 0x02, 0x12 and 0x22.
        w.u8(static_cast<uint8_t>(i << 4 | last));
        putLanguage(w, language);
        w.u8(0);
        putText(w, pieces[i]);
        out.push_back(finish(0x4E, w));
    }
    return out;
}

Bytes streamIdentifier(uint8_t componentTag) { return make(0x52, {componentTag}); }

Bytes content(const std::vector<Content> &entries) {
    ByteWriter w;
    for (const Content &c : entries) w.u8(c.nibbles).u8(c.user);
    return finish(0x54, w);
}

// The magazine has three bits, so magazine 8 is written as 0. Type 2 in magazine 8 gives 2 << 3 |
// 0 = 0x10. The page byte is copied as it is and must already be BCD.
Bytes teletext(const std::vector<TeletextPage> &pages) {
    ByteWriter w;
    for (const TeletextPage &p : pages) {
        if (p.magazine < 1 || p.magazine > 8 || p.type > 0x1F) throw std::invalid_argument("teletext page out of range");
        putLanguage(w, p.language);
        w.u8(static_cast<uint8_t>(p.type << 3 | (p.magazine & 7))).u8(p.page);
    }
    return finish(0x56, w);
}

Bytes localTimeOffset(const std::vector<LocalTimeOffset> &entries) {
    ByteWriter w;
    for (const LocalTimeOffset &e : entries) {
        if (e.regionId > 0x3F) throw std::invalid_argument("country_region_id out of range");
        // One polarity bit covers both offsets, so they cannot point in opposite directions. Zero
        // goes with either sign.
        if ((e.offsetMinutes < 0 && e.nextOffsetMinutes > 0) || (e.offsetMinutes > 0 && e.nextOffsetMinutes < 0))
            throw std::invalid_argument("local time offset and next offset must share their sign");
        putLanguage(w, e.country);
        // Testing both offsets matters when one is zero: -60 followed by 0 sets the bit and writes
        // 01 00 and 00 00.
        const bool west = e.offsetMinutes < 0 || e.nextOffsetMinutes < 0;
        w.u8(static_cast<uint8_t>(e.regionId << 2 | 0x02 | (west ? 1 : 0)));
        // The sign is already in the polarity bit, and putBcdHoursMinutes rejects negative values,
        // so the magnitude is passed.
        putBcdHoursMinutes(w, west ? -e.offsetMinutes : e.offsetMinutes);
        putUtcTime(w, e.timeOfChange);
        putBcdHoursMinutes(w, west ? -e.nextOffsetMinutes : e.nextOffsetMinutes);
    }
    return finish(0x58, w);
}

Bytes subtitling(const std::vector<Subtitling> &entries) {
    ByteWriter w;
    for (const Subtitling &s : entries) {
        putLanguage(w, s.language);
        w.u8(s.type).u16(s.compositionPageId).u16(s.ancillaryPageId);
    }
    return finish(0x59, w);
}

Bytes terrestrialDelivery(const TerrestrialDelivery &d) {
    // The fields are packed with shifts, so a value beyond its width would spill into its
    // neighbours.
    if (d.bandwidth > 7 || d.constellation > 3 || d.hierarchy > 7 || d.codeRateHp > 7 || d.codeRateLp > 7 ||
        d.guardInterval > 3 || d.transmissionMode > 3)
        throw std::invalid_argument("terrestrial delivery field out of range");
    ByteWriter w;
    // The frequency is coded in units of 10 Hz; a remainder below that is dropped.
    w.u32(d.centreFrequencyHz / 10);
    // bandwidth, priority (HP), time_slicing_indicator and MPE-FEC_indicator (1: not used), reserved
    w.u8(static_cast<uint8_t>(d.bandwidth << 5 | 0x10 | 0x08 | 0x04 | 0x03));
    // With the default fields this byte is 2 << 6 | 0 | 2 = 0x82 and the next one 2 << 3 | 1 << 1
    // = 0x12.
    w.u8(static_cast<uint8_t>(d.constellation << 6 | d.hierarchy << 3 | d.codeRateHp));
    w.u8(static_cast<uint8_t>(d.codeRateLp << 5 | d.guardInterval << 3 | d.transmissionMode << 1 | (d.otherFrequency ? 1 : 0)));
    // Reserved bits, set to one.
    w.u32(0xFFFFFFFF);
    return finish(0x5A, w);
}

Bytes t2Delivery(const T2Delivery &d) {
    if (d.sisoMiso > 3 || d.bandwidth > 15 || d.guardInterval > 7 || d.transmissionMode > 7)
        throw std::invalid_argument("T2 delivery field out of range");
    ByteWriter w;
    w.u8(0x04).u8(d.plpId).u16(d.t2SystemId);
    if (!d.cells.empty()) {
        // The tfs flag applies to the whole descriptor and stands before the cells, so they are
        // scanned first. One cell with several frequencies gives all cells the form with a length
        // byte, even those with a single frequency.
        bool tfs = false;
        for (const T2Cell &c : d.cells) tfs = tfs || c.centreFrequenciesHz.size() > 1;
        w.u8(static_cast<uint8_t>(d.sisoMiso << 6 | d.bandwidth << 2 | 0x03));
        // The defaults give 6 << 5 | 5 << 2 = 0xD4, with both flags clear.
        w.u8(static_cast<uint8_t>(d.guardInterval << 5 | d.transmissionMode << 2 | (d.otherFrequency ? 2 : 0) | (tfs ? 1 : 0)));
        for (const T2Cell &c : d.cells) {
            if (c.centreFrequenciesHz.empty()) throw std::invalid_argument("T2 cell without frequency");
            w.u16(c.cellId);
            if (tfs) {
                // Length in bytes of the frequency list. The cast would wrap at 64 frequencies,
                // but their 256 bytes already exceed what make accepts, so such a list throws.
                w.u8(static_cast<uint8_t>(4 * c.centreFrequenciesHz.size()));
                for (uint32_t f : c.centreFrequenciesHz) w.u32(f / 10);
            } else {
                w.u32(c.centreFrequenciesHz[0] / 10);
            }
            w.u8(0);  // subcell_info_loop_length
        }
    }
    return finish(0x7F, w);
}

Bytes ac3() { return make(0x6A, {0x00}); }

Bytes enhancedAc3() { return make(0x7A, {0x00}); }

Bytes logicalChannels(const std::vector<LogicalChannel> &channels) {
    ByteWriter w;
    for (const LogicalChannel &c : channels) {
        if (c.number > 0x3FF) throw std::invalid_argument("logical channel number beyond 1023");
        // The top bit is the visible flag, then come five reserved ones and the ten-bit number:
        // channel 5 gives 0xFC05 when visible and 0x7C05 when hidden.
        w.u16(c.serviceId).u16(static_cast<uint16_t>((c.visible ? 0x8000 : 0) | 0x7C00 | c.number));
    }
    return finish(0x83, w);
}

// The two delivery systems share the codes for 5 to 8 MHz. 10 MHz exists only for T2, so without
// t2 it leaves the switch and throws like an unknown width.
uint8_t bandwidthCode(int megahertz, bool t2) {
    switch (megahertz) {
        case 8: return 0;
        case 7: return 1;
        case 6: return 2;
        case 5: return 3;
        case 10:
            if (t2) return 4;
            break;
        default: break;
    }
    throw std::invalid_argument("unsupported bandwidth " + std::to_string(megahertz) + " MHz");
}

}  // namespace zeb::tsgen::desc
