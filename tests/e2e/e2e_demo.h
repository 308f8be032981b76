#pragma once
// What a scan of the demo set must find, read from the network description the stream generator
// made it from: every service with its key, tuning, name as broadcast, type and channel number.

#include <algorithm>
#include <string>
#include <vector>

#include "channel.h"
#include "ks_types.h"
#include "network_description.h"
#include "psi_sections.h"
#include "si/dvb_text.h"
#include "zeb_test.h"

namespace e2e {

struct DemoService {
    u16 onid;
    u16 tsid;
    u16 sid;
    u32 khz;
    u8 tunerType;  // 0 for DVB-T (found without DVB-T2 information), 3 for DVB-T2
    u8 plpId;
    std::vector<u8> name;  // as stored: as broadcast with its character table selector, or 0x15 and UTF-8
                           // for a selector holding a zero byte
    u8 type;               // the service list's type, CHANNEL_SERVICE_TYPE_*
    u16 lcn;
    bool valid;            // names holding "Internet" are kept out of the list
    u16 videoPid;          // 0 for radio
    u16 audioPid;          // the one decoded: the first German audio, else the first
};

// The service list's type of each service_type the demo set broadcasts; any other gives "other",
// which no scan result matches.
inline u8 listedType(u8 serviceType) {
    using namespace zeb::psi::service_type;
    switch (serviceType) {
    case kDigitalTelevision: case kAvcSdTelevision: return CHANNEL_SERVICE_TYPE_TV;
    case kDigitalRadio: case kAdvancedCodecRadio: return CHANNEL_SERVICE_TYPE_RADIO;
    case kAvcHdTelevision: case kHevcTelevision: return CHANNEL_SERVICE_TYPE_HD_TV;
    default: return CHANNEL_SERVICE_TYPE_OTHER;
    }
}

inline zeb::tsgen::NetworkSpec demoNetwork() {
    return zeb::tsgen::parseNetworkDescription(zeb::test::readFile(E2E_DEMO_DESCRIPTION));
}

inline std::vector<DemoService> demoServices() {
    const zeb::tsgen::NetworkSpec net = demoNetwork();
    std::vector<DemoService> out;
    for (const zeb::tsgen::ServiceSpec &s : net.services) {
        const zeb::tsgen::MuxSpec *mux = net.findMux(s.mux);
        const bool t2 = mux->system == zeb::tsgen::DeliverySystem::DvbT2;
        const auto broadcast = zeb::tsgen::encodeDvbText(s.name, s.nameCoding);
        const bool zeroInSelector = !broadcast.empty() && (broadcast[0] == 0x11 || (broadcast[0] == 0x10 && broadcast.size() > 1));
        const std::string name = zeroInSelector ? "\x15" + s.name : std::string(broadcast.begin(), broadcast.end());
        // A service that lists another's streams decodes those.
        const zeb::tsgen::ServiceSpec &streams = s.sharesStreamsOf ? *net.findService(*s.sharesStreamsOf) : s;
        u16 audio = streams.audio.empty() ? 0 : streams.audio.front().pid;
        for (const zeb::tsgen::AudioSpec &a : streams.audio) {
            if (a.language == "deu") {
                audio = a.pid;
                break;
            }
        }
        out.push_back({net.originalNetworkId, mux->transportStreamId, s.serviceId, mux->frequencyKhz,
                       static_cast<u8>(t2 ? 3 : 0), static_cast<u8>(t2 ? mux->plpId : 0),
                       std::vector<u8>(name.begin(), name.end()), listedType(s.serviceType), s.lcn.value_or(0),
                       s.name.find("Internet") == std::string::npos, streams.video ? streams.video->pid : u16{0},
                       audio});
    }
    return out;
}

// The frequencies of the demo set, in ascending order.
inline std::vector<u32> demoFrequencies() {
    std::vector<u32> out;
    for (const auto &m : demoNetwork().muxes) {
        if (std::find(out.begin(), out.end(), m.frequencyKhz) == out.end()) out.push_back(m.frequencyKhz);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace e2e
