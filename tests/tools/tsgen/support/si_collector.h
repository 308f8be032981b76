#pragma once
// PSI/SI as libdvbpsi decodes it from transport packets: an independent reader for the tests of
// the generator. Tables come as plain copies, descriptors raw (decode them with decodeDescriptor).

// libdvbpsi's headers rely on these being included first.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/descriptor.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

struct RawDescriptor {
    uint8_t tag;
    std::vector<uint8_t> body;
};

struct DecodedPat {
    uint16_t transportStreamId;
    std::vector<std::pair<uint16_t, uint16_t>> programs;  // program_number, PID
};

struct DecodedPmt {
    uint16_t programNumber;
    uint16_t pcrPid;
    struct Stream {
        uint8_t type;
        uint16_t pid;
        std::vector<RawDescriptor> descriptors;
    };
    std::vector<Stream> streams;
};

struct DecodedNit {
    uint8_t tableId;
    uint16_t networkId;
    uint8_t version;
    std::vector<RawDescriptor> descriptors;
    struct Stream {
        uint16_t transportStreamId;
        uint16_t originalNetworkId;
        std::vector<RawDescriptor> descriptors;
    };
    std::vector<Stream> streams;
};

struct DecodedSdt {
    uint8_t tableId;
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    struct Service {
        uint16_t serviceId;
        bool eitSchedule;
        bool eitPresentFollowing;
        uint8_t runningStatus;
        std::vector<RawDescriptor> descriptors;
    };
    std::vector<Service> services;
};

struct DecodedEvent {
    uint16_t eventId;
    uint64_t start;  // 40 bits as sent: MJD and BCD time
    uint32_t duration;  // 24 bits of BCD
    uint8_t runningStatus;
    bool freeCa;
    std::vector<RawDescriptor> descriptors;
};

struct DecodedEit {
    uint8_t tableId;
    uint16_t serviceId;
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    uint8_t lastTableId;
    std::vector<DecodedEvent> events;
};

struct DecodedTime {
    uint8_t tableId;  // 0x70 TDT, 0x73 TOT
    uint64_t utc;     // 40 bits as sent
    std::vector<RawDescriptor> descriptors;
};

class SiCollector {
public:
    SiCollector();
    ~SiCollector();
    SiCollector(const SiCollector &) = delete;
    SiCollector &operator=(const SiCollector &) = delete;

    // One transport packet; PMTs are followed once a PAT has named them.
    void push(const uint8_t *packet);
    void pushAll(const std::vector<uint8_t> &ts);

    std::vector<DecodedPat> pats;
    std::vector<DecodedPmt> pmts;
    std::vector<DecodedNit> nits;
    std::vector<DecodedSdt> sdts;
    std::vector<DecodedEit> eits;
    std::vector<DecodedTime> times;
    std::vector<std::string> errors;  // libdvbpsi's error and warning messages (CRC faults among them)

    // Internal to the callbacks.
    struct Handles;

private:
    std::unique_ptr<Handles> handles_;
};

// A descriptor decoded by one of libdvbpsi's descriptor decoders, copied out; nullopt when the
// decoder refuses it. Not for decoders whose result holds pointers (see decodeExtendedEvent).
template <typename T>
std::optional<T> decodeDescriptor(const RawDescriptor &d, T *(*decode)(dvbpsi_descriptor_t *)) {
    dvbpsi_descriptor_t *raw = dvbpsi_NewDescriptor(d.tag, static_cast<uint8_t>(d.body.size()), const_cast<uint8_t *>(d.body.data()));
    std::optional<T> out;
    if (T *decoded = decode(raw)) out = *decoded;
    dvbpsi_DeleteDescriptors(raw);
    return out;
}

struct ExtendedEvent {
    int number;
    int last;
    std::string language;
    std::vector<uint8_t> text;
};
std::optional<ExtendedEvent> decodeExtendedEvent(const RawDescriptor &d);

// "YYYY-MM-DDThh:mm:ssZ" of a 40-bit MJD/BCD time.
std::string formatMjdTime(uint64_t mjdBcd);
// Seconds since 1970 of a 40-bit MJD/BCD time, and seconds of a 24-bit BCD duration.
int64_t mjdTimeSeconds(uint64_t mjdBcd);
uint32_t bcdDurationSeconds(uint32_t bcd);

// All descriptors of a loop with the tag.
std::vector<const RawDescriptor *> withTag(const std::vector<RawDescriptor> &loop, uint8_t tag);

}  // namespace zeb::test
