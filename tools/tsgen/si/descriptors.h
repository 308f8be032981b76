#pragma once
// Descriptor builders (EN 300 468, ISO/IEC 13818-1): each returns the whole descriptor, tag and
// length included, and throws std::invalid_argument when a field does not fit its syntax.

#include "bytes.h"
#include "dvb_text.h"
#include "dvb_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::tsgen::desc {

// Any descriptor from its tag and body.
Bytes make(uint8_t tag, const Bytes &body);

// 0x0A; audio_type 0 undefined, 1 clean effects, 2 hearing impaired, 3 visual impaired commentary.
struct Language {
    std::string code;
    uint8_t audioType = 0;
};
Bytes iso639Language(const std::vector<Language> &languages);

// 0x40.
Bytes networkName(std::string_view name, const TextCoding &coding = {});

// 0x41.
struct ServiceListEntry {
    uint16_t serviceId;
    uint8_t serviceType;
};
Bytes serviceList(const std::vector<ServiceListEntry> &services);

// 0x48. The radio service_types the generator's descriptions name.
namespace service_type {
constexpr uint8_t kDigitalRadio = 0x02;
constexpr uint8_t kAdvancedCodecRadio = 0x0A;
}  // namespace service_type
Bytes service(uint8_t serviceType, std::string_view provider, std::string_view name, const TextCoding &coding = {});

// 0x4D.
Bytes shortEvent(std::string_view language, std::string_view name, std::string_view text, const TextCoding &coding = {});

// 0x4E: as many descriptors as the text needs (descriptor_number 0 to last_descriptor_number), no items.
std::vector<Bytes> extendedEvent(std::string_view language, std::string_view text, const TextCoding &coding = {});

// 0x52.
Bytes streamIdentifier(uint8_t componentTag);

// 0x54.
struct Content {
    uint8_t nibbles;  // content_nibble_level_1 << 4 | content_nibble_level_2
    uint8_t user = 0;
};
Bytes content(const std::vector<Content> &entries);

// 0x56: teletext_type 1 initial page, 2 subtitle page, 3 additional information, 4 programme
// schedule, 5 subtitle page for the hearing impaired; page is the two page digits as BCD (0x88).
struct TeletextPage {
    std::string language;
    uint8_t type;
    uint8_t magazine;  // 1 to 8
    uint8_t page;
};
Bytes teletext(const std::vector<TeletextPage> &pages);

// 0x58.
struct LocalTimeOffset {
    std::string country;  // e.g. "DEU"
    uint8_t regionId = 0;
    int offsetMinutes;  // negative west of Greenwich
    UtcSeconds timeOfChange;
    int nextOffsetMinutes;
};
Bytes localTimeOffset(const std::vector<LocalTimeOffset> &entries);

// 0x59: subtitling_type 0x10 to 0x14 normal (0x14 for HD), 0x20 to 0x24 hard of hearing.
struct Subtitling {
    std::string language;
    uint8_t type;
    uint16_t compositionPageId;
    uint16_t ancillaryPageId;
};
Bytes subtitling(const std::vector<Subtitling> &entries);

// 0x5A. Codes as in the descriptor: bandwidth 0 8 MHz, 1 7 MHz, 2 6 MHz, 3 5 MHz; constellation 0
// QPSK, 1 16-QAM, 2 64-QAM; code rates 0 1/2 ... 4 7/8; guard interval 0 1/32 ... 3 1/4;
// transmission mode 0 2k, 1 8k, 2 4k.
struct TerrestrialDelivery {
    uint32_t centreFrequencyHz;
    uint8_t bandwidth = 0;
    uint8_t constellation = 2;
    uint8_t hierarchy = 0;
    uint8_t codeRateHp = 2;
    uint8_t codeRateLp = 0;
    uint8_t guardInterval = 2;
    uint8_t transmissionMode = 1;
    bool otherFrequency = false;
};
Bytes terrestrialDelivery(const TerrestrialDelivery &d);

// 0x7F with descriptor_tag_extension 0x04. Codes: bandwidth 0 8 MHz, 1 7 MHz, 2 6 MHz, 3 5 MHz,
// 4 10 MHz, 5 1.712 MHz; guard interval 0 1/32, 1 1/16, 2 1/8, 3 1/4, 4 1/128, 5 19/128, 6 19/256;
// transmission mode 0 2k, 1 8k, 2 4k, 3 1k, 4 16k, 5 32k. A cell with more than one frequency
// sets tfs_flag. Without cells only the first four bytes of the body are written.
struct T2Cell {
    uint16_t cellId;
    std::vector<uint32_t> centreFrequenciesHz;
};
struct T2Delivery {
    uint8_t plpId;
    uint16_t t2SystemId;
    uint8_t sisoMiso = 0;
    uint8_t bandwidth = 0;
    uint8_t guardInterval = 6;
    uint8_t transmissionMode = 5;
    bool otherFrequency = false;
    std::vector<T2Cell> cells;
};
Bytes t2Delivery(const T2Delivery &d);

// 0x6A and 0x7A without their optional fields (DVB system B audio in stream_type 0x06).
Bytes ac3();
Bytes enhancedAc3();

// 0x83, the logical channel descriptor of EACEM/NorDig (10-bit number, reserved bits set).
struct LogicalChannel {
    uint16_t serviceId;
    bool visible;
    uint16_t number;
};
Bytes logicalChannels(const std::vector<LogicalChannel> &channels);

// Descriptor band code of a bandwidth in MHz for 0x5A (t2 false) or 0x7F/0x04 (t2 true).
uint8_t bandwidthCode(int megahertz, bool t2);

}  // namespace zeb::tsgen::desc
