#pragma once
// The PSI/SI of one multiplex: PAT and PMTs (streams as ffmpeg muxed them plus our teletext and
// subtitle streams), the network's NIT, the SDT, the EIT present/following and 8-day schedule of
// its services (actual) and of the other multiplexes' services (other), TDT and TOT.

#include "network_description.h"
#include "si/bytes.h"
#include "si/dvb_time.h"
#include "ts_scan.h"

#include <cstdint>
#include <vector>

namespace zeb::tsgen {

struct PmtSection {
    uint16_t pid;
    Bytes section;
};

// A group of sections sent together (one transport-packet run).
struct SectionGroup {
    uint16_t pid;
    std::vector<Bytes> sections;
};

class MuxSi {
public:
    // Throws std::runtime_error when ffmpeg's multiplex does not hold a stream the description asks for.
    MuxSi(const NetworkSpec &net, const MuxSpec &mux, const TsScan &scan, UtcSeconds start);

    const std::vector<Bytes> &pat() const { return pat_; }
    const std::vector<PmtSection> &pmts() const { return pmts_; }
    const std::vector<Bytes> &nit() const { return nit_; }
    const std::vector<Bytes> &sdt() const { return sdt_; }
    // One group per service, both sections; this multiplex's services first.
    const std::vector<SectionGroup> &eitPresentFollowing() const { return eitPf_; }
    // One group per segment of three hours per service; `nearSchedule` for the first four days
    // (table 0x50, 0x60 for other multiplexes), `farSchedule` for the rest.
    const std::vector<SectionGroup> &nearSchedule() const { return nearSchedule_; }
    const std::vector<SectionGroup> &farSchedule() const { return farSchedule_; }

    Bytes tdt(UtcSeconds utc) const;
    Bytes tot(UtcSeconds utc) const;

    // Expected stream_type of each codec as ffmpeg muxes it (MP2 may also come as 0x04).
    static uint8_t streamType(VideoCodec codec);
    static uint8_t streamType(AudioCodec codec);

private:
    const NetworkSpec &net_;
    std::vector<Bytes> pat_;
    std::vector<PmtSection> pmts_;
    std::vector<Bytes> nit_;
    std::vector<Bytes> sdt_;
    std::vector<SectionGroup> eitPf_;
    std::vector<SectionGroup> nearSchedule_;
    std::vector<SectionGroup> farSchedule_;
};

// Days of schedule sent from midnight UTC of the start day.
constexpr int kScheduleDays = 8;

}  // namespace zeb::tsgen
