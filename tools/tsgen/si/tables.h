#pragma once
// Table builders: whole tables as lists of finished sections, CRC included.

#include "bytes.h"
#include "dvb_time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zeb::tsgen {

constexpr uint16_t kPatPid = 0x0000;
constexpr uint16_t kNitPid = 0x0010;
constexpr uint16_t kSdtPid = 0x0011;
constexpr uint16_t kEitPid = 0x0012;
constexpr uint16_t kTdtPid = 0x0014;

struct PatProgram {
    uint16_t programNumber;  // 0 for the network PID
    uint16_t pid;
};
std::vector<Bytes> buildPat(uint16_t transportStreamId, uint8_t version, const std::vector<PatProgram> &programs);

struct PmtStream {
    uint8_t streamType;
    uint16_t pid;
    std::vector<Bytes> descriptors;
};
Bytes buildPmt(uint16_t programNumber, uint8_t version, uint16_t pcrPid, const std::vector<Bytes> &programDescriptors,
               const std::vector<PmtStream> &streams);

struct NitTransportStream {
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    std::vector<Bytes> descriptors;
};
// Table 0x40 (actual) or 0x41 (other). The network descriptors go into the first section.
std::vector<Bytes> buildNit(bool actual, uint16_t networkId, uint8_t version, const std::vector<Bytes> &networkDescriptors,
                            const std::vector<NitTransportStream> &streams);

struct SdtService {
    uint16_t serviceId;
    bool eitSchedule = true;
    bool eitPresentFollowing = true;
    uint8_t runningStatus = 4;  // running
    bool freeCaMode = false;
    std::vector<Bytes> descriptors;
};
// Table 0x42 (actual) or 0x46 (other).
std::vector<Bytes> buildSdt(bool actual, uint16_t transportStreamId, uint16_t originalNetworkId, uint8_t version,
                            const std::vector<SdtService> &services);

struct EitEvent {
    uint16_t eventId;
    UtcSeconds start;
    uint32_t durationSeconds;
    uint8_t runningStatus = 0;  // 0 undefined, 1 not running, 4 running
    bool freeCaMode = false;
    std::vector<Bytes> descriptors;
};

struct EitService {
    uint16_t serviceId;
    uint16_t transportStreamId;
    uint16_t originalNetworkId;
    uint8_t version = 0;
    bool actual = true;
};

// Present/following (0x4E actual, 0x4F other): section 0 the present event, section 1 the following;
// an absent event leaves its section without events.
std::vector<Bytes> buildEitPresentFollowing(const EitService &service, const std::optional<EitEvent> &present,
                                            const std::optional<EitEvent> &following);

// Schedule (0x50.. actual, 0x60.. other): each table_id covers four days in 32 segments of three
// hours from midnight UTC of `today`'s day; every segment up to the last one with events is sent,
// an empty one as a section without events. Events are sorted by start; those that start before
// that midnight or more than 64 days on are left out. Each returned entry is one table_id's sections.
std::vector<std::vector<Bytes>> buildEitSchedule(const EitService &service, UtcSeconds today, std::vector<EitEvent> events);

Bytes buildTdt(UtcSeconds utc);
Bytes buildTot(UtcSeconds utc, const std::vector<Bytes> &descriptors);

}  // namespace zeb::tsgen
