#pragma once
// Byte-level decoding of the PSI/SI tables the middleware reads: PAT, PMT, SDT, NIT, TDT and TOT
// (ISO/IEC 13818-1, EN 300 468) and the descriptors it acts on.
//
// Every length a section carries is read through one bounds-checked reader. A decode either
// succeeds whole or fails, so callers apply nothing of a section that does not fit. Decoded
// records point into the section bytes and are valid as long as those are.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <variant>
#include <vector>

namespace zeb::psi {

struct Span {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// The long section header (section_syntax_indicator 1) and the bytes between it and the CRC_32.
struct LongSection {
    uint8_t tableId = 0;
    uint16_t sectionLength = 0;
    uint16_t tableIdExtension = 0;  // transport_stream_id, program_number, service_id, network_id
    uint8_t version = 0;
    bool currentNext = false;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    Span body;
};

// The section at data: section_length + 3 must fit in size and hold the 5 header bytes after the
// length and the CRC_32. The CRC itself is checked by the section filter, not here.
bool decodeLongSection(const uint8_t *data, size_t size, LongSection &out);

struct PatProgram {
    uint16_t programNumber;
    uint16_t pid;
};

struct Pat {
    LongSection section;  // tableIdExtension = transport_stream_id
    std::vector<PatProgram> programs;
};

// The stream_type values the middleware tells apart.
namespace stream_type {
constexpr uint8_t kMpeg1Video = 0x01;
constexpr uint8_t kMpeg2Video = 0x02;
constexpr uint8_t kMpeg1Audio = 0x03;
constexpr uint8_t kMpeg2Audio = 0x04;
constexpr uint8_t kPrivateData = 0x06;  // PES private data: teletext, subtitles, AC-3 by descriptor
constexpr uint8_t kDsmccB = 0x0B;       // DSM-CC (data)
constexpr uint8_t kAacAdts = 0x0F;
constexpr uint8_t kAacLatm = 0x11;
constexpr uint8_t kH264 = 0x1B;
constexpr uint8_t kHevc = 0x24;
constexpr uint8_t kAvs = 0x42;
constexpr uint8_t kAc3 = 0x81;      // user private, AC-3 in common use
constexpr uint8_t kDts = 0x82;      // user private, DTS in common use
constexpr uint8_t kEac3 = 0x87;     // user private, E-AC-3 in common use
}  // namespace stream_type

struct PmtStream {
    uint8_t streamType;  // stream_type::
    uint16_t pid;
    Span descriptors;
};

struct Pmt {
    LongSection section;  // tableIdExtension = program_number
    uint16_t pcrPid = 0;
    Span programDescriptors;
    std::vector<PmtStream> streams;
};

struct SdtService {
    uint16_t serviceId;
    uint8_t eitFlags;  // the loop's third byte as broadcast: EIT_schedule_flag bit 1, EIT_present_following_flag bit 0
    uint8_t status;    // running_status << 1 | free_CA_mode
    Span descriptors;
};

struct Sdt {
    LongSection section;  // tableIdExtension = transport_stream_id
    uint16_t originalNetworkId = 0;
    std::vector<SdtService> services;
};

struct NitTransportStream {
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    Span descriptors;
};

struct Nit {
    LongSection section;  // tableIdExtension = network_id
    Span networkDescriptors;
    std::vector<NitTransportStream> transportStreams;
};

struct LocalTimeOffset {
    char countryCode[3];
    uint8_t countryRegionId;
    bool negative;                 // local_time_offset_polarity
    int offsetMinutes;             // local_time_offset, without sign
    uint64_t timeOfChangeSeconds;  // seconds since 1970, UTC
    int nextOffsetMinutes;         // next_time_offset, without sign
};

struct Tdt {
    const uint8_t *utcTime = nullptr;  // the 5 bytes of UTC_time
    uint64_t utcSeconds = 0;
};

struct Tot {
    const uint8_t *utcTime = nullptr;
    uint64_t utcSeconds = 0;
    std::vector<LocalTimeOffset> offsets;  // every entry of every local_time_offset_descriptor, in order
};

// Each decode clears `out` first; on false its content is unspecified.
bool decodePat(const uint8_t *data, size_t size, Pat &out);
bool decodePmt(const uint8_t *data, size_t size, Pmt &out);
bool decodeSdt(const uint8_t *data, size_t size, Sdt &out);
bool decodeNit(const uint8_t *data, size_t size, Nit &out);
bool decodeTdt(const uint8_t *data, size_t size, Tdt &out);
bool decodeTot(const uint8_t *data, size_t size, Tot &out);

// ---- descriptors the service lists and the scan are fed from ----

constexpr uint8_t kServiceListDescriptor = 0x41;
constexpr uint8_t kServiceDescriptor = 0x48;
constexpr uint8_t kTerrestrialDeliveryDescriptor = 0x5A;
constexpr uint8_t kLocalTimeOffsetDescriptor = 0x58;
constexpr uint8_t kExtensionDescriptor = 0x7F;
constexpr uint8_t kT2DeliveryExtension = 0x04;
constexpr uint8_t kLogicalChannelDescriptor = 0x83;
constexpr uint8_t kLogicalChannelListDescriptor = 0x86;

// The most bytes a descriptor body holds: an offset into it fits one byte, and it bounds every
// list of entries below, so decoding a descriptor allocates nothing.
constexpr size_t kDescriptorBodyMax = 255;

// Walks a list by index, handing out each entry by value as the list reads it.
template <typename List, typename T>
class EntryIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    EntryIterator(const List *list, size_t index) : list_(list), index_(index) {}
    T operator*() const { return (*list_)[index_]; }
    EntryIterator &operator++() {
        ++index_;
        return *this;
    }
    bool operator==(const EntryIterator &other) const { return index_ == other.index_; }
    bool operator!=(const EntryIterator &other) const { return index_ != other.index_; }

private:
    const List *list_;
    size_t index_;
};

// Entries read where they lie in the descriptor body, which is not copied: one offset each, each
// entry decoded by Read when it is looked at. Valid as long as the section bytes are.
template <typename T, size_t Capacity, T (*Read)(const uint8_t *entry)>
class BodyEntries {
public:
    using value_type = T;
    using const_iterator = EntryIterator<BodyEntries, T>;

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T operator[](size_t i) const { return Read(body_ + offsets_[i]); }

    void setBody(const uint8_t *body) { body_ = body; }
    // The entry at body + offset; false once the list is full or the offset is beyond a body.
    bool add(size_t offset) {
        if (count_ == Capacity || offset >= kDescriptorBodyMax) return false;
        offsets_[count_++] = static_cast<uint8_t>(offset);
        return true;
    }

    BodyEntries() = default;
    // Copies only the offsets in use.
    BodyEntries(const BodyEntries &other) : body_(other.body_), count_(other.count_) { copyFrom(other); }
    BodyEntries &operator=(const BodyEntries &other) {
        body_ = other.body_;
        count_ = other.count_;
        copyFrom(other);
        return *this;
    }

private:
    void copyFrom(const BodyEntries &other) {
        for (size_t i = 0; i < count_; ++i) offsets_[i] = other.offsets_[i];
    }

    const uint8_t *body_ = nullptr;
    size_t count_ = 0;
    uint8_t offsets_[Capacity];
};

struct ServiceListEntry {
    uint16_t serviceId;
    uint8_t serviceType;
};
// service_id, service_type.
inline ServiceListEntry readServiceListEntry(const uint8_t *entry) {
    return ServiceListEntry{static_cast<uint16_t>(entry[0] << 8 | entry[1]), entry[2]};
}
struct ServiceListDescriptor {
    BodyEntries<ServiceListEntry, kDescriptorBodyMax / 3, readServiceListEntry> entries;  // 3 bytes an entry
};

struct ServiceDescriptor {
    uint8_t serviceType = 0;
    Span providerName;
    Span serviceName;
};

// A tuning found in a delivery descriptor, frequency already in kHz.
struct DeliveryTuning {
    uint32_t frequencyKHz;
    uint8_t bandwidth;  // the bandwidth table's value; 0 when unknown
    uint8_t tunerType;  // TUNER_TYPE_DVBT2 or TUNER_TYPE_TERRESTRIAL (tuner.h)
};
// The tunings of one delivery descriptor: its frequencies, held in place (a frequency takes at
// least 4 bytes of the body), with the bandwidth and tuner type they share.
class DeliveryTunings {
public:
    using value_type = DeliveryTuning;
    using const_iterator = EntryIterator<DeliveryTunings, DeliveryTuning>;
    static constexpr size_t kCapacity = kDescriptorBodyMax / 4;

    DeliveryTunings() = default;
    DeliveryTunings(uint8_t bandwidth, uint8_t tunerType) : bandwidth_(bandwidth), tunerType_(tunerType) {}
    // Copies only the frequencies in use.
    DeliveryTunings(const DeliveryTunings &other)
        : bandwidth_(other.bandwidth_), tunerType_(other.tunerType_), count_(other.count_) {
        copyFrom(other);
    }
    DeliveryTunings &operator=(const DeliveryTunings &other) {
        bandwidth_ = other.bandwidth_;
        tunerType_ = other.tunerType_;
        count_ = other.count_;
        copyFrom(other);
        return *this;
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    DeliveryTuning operator[](size_t i) const { return DeliveryTuning{frequenciesKHz_[i], bandwidth_, tunerType_}; }

    // False once the list is full.
    bool add(uint32_t frequencyKHz) {
        if (count_ == kCapacity) return false;
        frequenciesKHz_[count_++] = frequencyKHz;
        return true;
    }

private:
    void copyFrom(const DeliveryTunings &other) {
        for (size_t i = 0; i < count_; ++i) frequenciesKHz_[i] = other.frequenciesKHz_[i];
    }

    uint8_t bandwidth_ = 0;
    uint8_t tunerType_ = 0;
    size_t count_ = 0;
    uint32_t frequenciesKHz_[kCapacity];
};

struct DeliveryDescriptor {
    DeliveryTunings tunings;
};

struct LogicalChannel {
    uint16_t serviceId;
    bool visible;
    uint16_t number;
};
// service_id, visible_service_flag, reserved bits (broadcast as ones), 10-bit logical channel number.
inline LogicalChannel readLogicalChannel(const uint8_t *entry) {
    return LogicalChannel{static_cast<uint16_t>(entry[0] << 8 | entry[1]), (entry[2] & 0x80) != 0,
                          static_cast<uint16_t>((entry[2] & 0x03) << 8 | entry[3])};
}
struct LogicalChannelDescriptor {
    BodyEntries<LogicalChannel, kDescriptorBodyMax / 4, readLogicalChannel> channels;  // 4 bytes a channel
    bool lookUpByNetworkId = false;  // 0x83: a service not found by its key is looked for by its ids
};

// A descriptor that carried nothing to act on (length 0): its handler only traces.
struct EmptyDescriptor {
    uint8_t tag;
};

using Descriptor =
    std::variant<EmptyDescriptor, ServiceListDescriptor, ServiceDescriptor, DeliveryDescriptor, LogicalChannelDescriptor>;

// Walks a descriptor loop and decodes, in order, the descriptors of the tags above (0x58 aside);
// other tags are skipped. False when a descriptor or an inner length runs past its bounds.
bool decodeDescriptors(Span loop, std::vector<Descriptor> &out);

// Every descriptor header of the loop fits in the loop.
bool checkDescriptorLoop(Span loop);

// The service_type values of a service descriptor that the service list tells apart.
namespace service_type {
constexpr uint8_t kDigitalTelevision = 0x01;
constexpr uint8_t kDigitalRadio = 0x02;
constexpr uint8_t kNvodReference = 0x04;
constexpr uint8_t kNvodTimeShifted = 0x05;
constexpr uint8_t kFmRadio = 0x07;
constexpr uint8_t kAdvancedCodecRadio = 0x0A;
constexpr uint8_t kDataBroadcast = 0x0C;
constexpr uint8_t kMpeg2HdTelevision = 0x11;
constexpr uint8_t kAvcSdTelevision = 0x16;
constexpr uint8_t kAvcSdNvodTimeShifted = 0x17;
constexpr uint8_t kAvcSdNvodReference = 0x18;
constexpr uint8_t kAvcHdTelevision = 0x19;
constexpr uint8_t kAvcHdNvodTimeShifted = 0x1A;
constexpr uint8_t kAvcHdNvodReference = 0x1B;
constexpr uint8_t kAvcStereoHdTelevision = 0x1C;  // frame-compatible plano-stereoscopic
constexpr uint8_t kAvcStereoHdNvodTimeShifted = 0x1D;
constexpr uint8_t kAvcStereoHdNvodReference = 0x1E;
constexpr uint8_t kHevcTelevision = 0x1F;
}  // namespace service_type

// service_type of a service descriptor to the service record's type (CHANNEL_SERVICE_TYPE_*).
uint8_t internalServiceType(uint8_t serviceType);

// The bandwidth field of a delivery descriptor to the tuning record's bandwidth byte; 0 when unknown.
uint8_t bandwidthFromField(uint8_t field);

}  // namespace zeb::psi
