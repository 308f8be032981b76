/*
 * Decodes one binary EIT section into an EitSection without touching the database or shared state.
 * decodeEitSection checks the header, then walks the event loop; readDescriptors passes each
 * descriptor to the reader for its tag, which adds to the event. Lengths from the stream are
 * compared with the bytes at hand before use, and a damaged descriptor costs its own content or
 * the rest of its loop, not the whole section.
 */
#include "epg_eit_section.h"

#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "epg_text.h"
#include "epg_time.h"
#include "ks_trace.h"

namespace zeb::epg {

namespace {

constexpr u32 kTrace = KS_TRACE_MOD_EPG;
constexpr u8 kShortEventTag = 0x4D;
constexpr u8 kExtendedEventTag = 0x4E;
constexpr u8 kContentTag = 0x54;
// Fixed part of an event: 2 bytes event_id, 5 start time, 3 duration, and 2 for status, CA mode
// and descriptor length.
constexpr size_t kEventHeader = 12;

// Lower case makes "ENG" and "eng" one language in the comparisons and in the stored rows.
void lowerLanguage(const u8 *code, char out[3]) {
    for (int i = 0; i < 3; ++i) {
        const u8 c = code[i];
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
}

bool sameLanguage(const char a[3], const char b[3]) { return std::memcmp(a, b, 3) == 0; }

void readShortEvent(const u8 *body, size_t length, EitEvent &event) {
    if (length < 4) return;
    ShortEvent entry{};
    lowerLanguage(body, entry.language);
    if (event.shortEvents.size() >= kMaxShortEvents) return;
    for (const ShortEvent &e : event.shortEvents) {
        if (sameLanguage(e.language, entry.language)) return;
    }
    const size_t nameLength = body[3];
    // A descriptor without a usable name is ignored entirely, so a later one of the same language
    // can still supply the entry.
    if (nameLength == 0 || nameLength + 4 > length) return;
    if (nameLength + 4 < length) entry.name = storedText(body + 4, nameLength, kShortTextLimit);
    if (nameLength + 5 < length) {
        const size_t textLength = body[nameLength + 4];
        // Layout is language (3), name length (1), name, text length (1), text. A name of 5 and a
        // text of 10 need 20 bytes; if the text runs over, the name is kept without it.
        if (nameLength + 5 + textLength <= length) {
            entry.text = storedText(body + nameLength + 5, textLength, kShortTextLimit);
        }
    }
    event.shortEvents.push_back(std::move(entry));
}

void readExtendedEvent(const u8 *body, size_t length, EitEvent &event) {
    if (length < 1) return;
    char language[3] = {0, 0, 0};
    bool startsSet = true;
    if (length >= 4) {
        lowerLanguage(body + 1, language);
        startsSet = (body[0] >> 4) == 0;
    }
    auto entry = std::find_if(event.extendedEvents.begin(), event.extendedEvents.end(),
                              [&](const ExtendedEvent &e) { return sameLanguage(e.language, language); });
    const bool known = entry != event.extendedEvents.end();
    // When the list is full, follow-up pieces of a language already present are still joined; new
    // languages and descriptors numbered 0 are dropped.
    if (event.extendedEvents.size() >= kMaxExtendedEvents && (startsSet || !known)) return;
    size_t at = 0;
    if (length >= 6) {
        // Steps over the item list, whose length is in byte 4: with 7 bytes of items, the text
        // length is at 12 and the text begins at 13.
        at = 5 + size_t{body[4]};
    } else if (length >= 4) {
        at = 4;
    } else {
        at = 1 + size_t{body[0]};
    }
    if (at + 1 >= length) return;
    const size_t textLength = body[at];
    if (at + 1 + textLength > length) return;
    const u8 *text = body + at + 1;
    if (known) {
        appendStoredText(entry->text, text, textLength, kExtendedTextLimit);
    } else if (textLength != 0) {
        ExtendedEvent fresh{};
        std::memcpy(fresh.language, language, 3);
        fresh.text = storedText(text, textLength, kExtendedTextLimit);
        event.extendedEvents.push_back(std::move(fresh));
    }
}

void readContent(const u8 *body, size_t length, EitEvent &event) {
    if (length < 1) return;
    // A later content descriptor replaces the entries of an earlier one. Entries are byte pairs,
    // so a length of 5 gives two and the odd byte is ignored.
    event.contents.clear();
    for (size_t i = 0; i + 1 < length && event.contents.size() < kMaxContents; i += 2) {
        event.contents.push_back({body[i], body[i + 1]});
    }
}

void readDescriptors(ByteReader loop, EitEvent &event) {
    while (loop.remaining() >= 2) {
        const u8 tag = loop.peek(0);
        const size_t length = loop.peek(1);
        // A descriptor longer than the loop ends the reading; what earlier descriptors supplied is
        // kept.
        if (length + 2 > loop.remaining()) break;
        loop.skip(2);
        const u8 *body = loop.bytes(length);
        switch (tag) {
        case kShortEventTag: readShortEvent(body, length, event); break;
        case kExtendedEventTag: readExtendedEvent(body, length, event); break;
        case kContentTag: readContent(body, length, event); break;
        default: break;
        }
    }
}

}  // namespace

int eitKindOf(u8 tableId) {
    if (tableId == 0x4E) return 1;
    if (tableId == 0x4F) return 2;
    if (tableId >= 0x50 && tableId <= 0x5F) return 3;
    if (tableId >= 0x60 && tableId <= 0x6F) return 4;
    return 0;
}

bool decodeEitSection(const u8 *section, size_t length, const LocalOffset &offset, EitSection &out) {
    out = EitSection{};
    // The smallest accepted size is 18 bytes: 14 of header and 4 of CRC. On false, out may hold
    // part of the header and must not be used.
    if (!section || length <= 17) return false;
    ByteReader reader(section, length);
    out.tableId = reader.u8();
    out.kind = eitKindOf(out.tableId);
    if (!out.kind) {
        diag_printf_error(kTrace, "EPG_ProcessEitTable()- invalid table id. \r\n");
        return false;
    }
    const size_t sectionLength = reader.u16() & 0x0FFF;
    // The lower bound also keeps sectionLength - 15 below from wrapping around. For a section of
    // 100 bytes, section_length is 97 and the event loop has 82.
    if (sectionLength < 16 || sectionLength + 3 > length) {
        diag_printf_error(kTrace, "EPG_ProcessEitTable()- section_length %zu, %zu bytes received. \r\n", sectionLength,
                          length);
        return false;
    }
    out.serviceId = reader.u16();
    const u8 versionByte = reader.u8();
    // Bits 1 to 5 hold the version, bit 0 the current flag: 0xC7 gives version 3, current.
    out.version = static_cast<u8>((versionByte >> 1) & 0x1F);
    if (!(versionByte & 0x01)) {
        // current_next_indicator 0: the next sub-table, sent ahead, is not valid yet.
        diag_printf_call(kTrace, "EPG_ProcessEitTable()- version %d not yet valid. \r\n", out.version);
        return false;
    }
    reader.skip(2);  // section_number, last_section_number
    out.transportStreamId = reader.u16();
    out.originalNetworkId = reader.u16();
    reader.skip(2);  // segment_last_section_number, last_table_id
    diag_printf_call(kTrace, "EPG_ProcessEitTable() - Sid= %d, vno.= %d.\r\n", out.serviceId, out.version);
    // The event loop: section_length less the 11 header bytes after it and the CRC.
    ByteReader loop = reader.sub(sectionLength - 15);
    if (!reader.ok()) return false;
    while (loop.remaining() >= kEventHeader) {
        EitEvent event;
        event.eventId = loop.u16();
        const u8 *start = loop.bytes(5);
        const u8 *duration = loop.bytes(3);
        const u16 flags = loop.u16();
        const u64 utc = EPG_GetTimeStamp(start, 5);
        // Added as signed numbers because the offset can be negative. It is chosen by the event's
        // own UTC start, so events of one section can get different offsets.
        event.start = static_cast<u64>(static_cast<i64>(utc) + offset.at(utc));
        event.duration = EPG_GetBCDTimestamp(duration, 3);
        // Three bits of status, one of CA mode, twelve of length: 0x8123 gives status 4, mode 0
        // and 291 bytes of descriptors.
        event.runningStatus = static_cast<u8>(flags >> 13);
        event.freeCaMode = static_cast<u8>((flags >> 12) & 1);
        const size_t descriptorsLength = flags & 0x0FFF;
        if (descriptorsLength > loop.remaining()) {
            // Its descriptors run past the section: the event is taken without them, and is the last.
            out.events.push_back(std::move(event));
            break;
        }
        readDescriptors(loop.sub(descriptorsLength), event);
        out.events.push_back(std::move(event));
    }
    return true;
}

}  // namespace zeb::epg
