#pragma once
// One EIT section (EN 300 468) read into event records: the header, and per event its times,
// status, short events (at most 10 languages, the first descriptor of a language wins), extended
// events (at most 10 languages, the pieces of a language joined) and content entries (at most 16).
// Pure: shared by the EIT tasks, the benchmark and the fuzz target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ks_types.h"

namespace zeb::epg {

constexpr size_t kMaxShortEvents = 10;
constexpr size_t kMaxExtendedEvents = 10;
constexpr size_t kMaxContents = 16;
constexpr size_t kShortTextLimit = 254;
constexpr size_t kExtendedTextLimit = 1023;

struct ShortEvent {
    char language[3];
    std::string name;  // stored form (see epg_text.h)
    std::string text;
};

struct ExtendedEvent {
    char language[3];
    std::string text;
};

struct Content {
    u8 nibbles;  // content_nibble_level_1 << 4 | content_nibble_level_2
    u8 user;     // user_nibble_1 << 4 | user_nibble_2
};

struct EitEvent {
    u16 eventId = 0;
    u64 start = 0;  // local seconds since 1970
    u32 duration = 0;
    u8 runningStatus = 0;
    u8 freeCaMode = 0;
    std::vector<ShortEvent> shortEvents;
    std::vector<ExtendedEvent> extendedEvents;
    std::vector<Content> contents;
};

struct EitSection {
    u8 tableId = 0;
    int kind = 0;  // 1 p/f actual, 2 p/f other, 3 schedule actual, 4 schedule other
    u16 serviceId = 0;
    u16 transportStreamId = 0;
    u16 originalNetworkId = 0;
    u8 version = 0;
    std::vector<EitEvent> events;
};

// The local time offset of the start times: before a known change of offset the one before it,
// from then on the one after it.
struct LocalOffset {
    i64 seconds = 0;
    u64 changeUtc = UINT64_MAX;  // none known
    i64 afterSeconds = 0;
    i64 at(u64 utc) const { return utc >= changeUtc ? afterSeconds : seconds; }
};

// The kind of an EIT table_id, 0 for other tables.
int eitKindOf(u8 tableId);

// Reads the section (CRC already checked by the filter); each start time gets the offset that holds
// at it added. False, with a trace line, for a table that is not an EIT, a section shorter than its
// header, a section_length beyond the bytes received or a section of the next version sent ahead.
// Events past the section's end are not read.
bool decodeEitSection(const u8 *section, size_t length, const LocalOffset &offset, EitSection &out);

}  // namespace zeb::epg
