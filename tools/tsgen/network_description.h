#pragma once
// What a network description file asks for: the network, its multiplexes and their services.
// tools/tsgen/networks/demo.ini shows every key.

#include "si/dvb_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::tsgen {

enum class DeliverySystem { DvbT, DvbT2 };

struct MuxSpec {
    std::string name;
    std::string file;  // output file name, e.g. "482000-plp1.ts"
    DeliverySystem system = DeliverySystem::DvbT;
    uint32_t frequencyKhz = 0;
    int bandwidthMhz = 8;
    uint8_t plpId = 0;  // DVB-T2 only
    uint16_t t2SystemId = 1;
    uint16_t cellId = 0;
    uint16_t transportStreamId = 0;
    uint32_t muxrate = 0;  // bit/s
    bool sdtAndNit = true;  // false: PAT and PMTs only name the services (a headend without SDT)
};

enum class VideoCodec { Mpeg2, H264, Hevc, Hevc10 };
enum class AudioCodec { Mp2, AacLatm, Ac3, Eac3 };

struct VideoSpec {
    VideoCodec codec = VideoCodec::H264;
    int width = 720;
    int height = 576;
    int fps = 25;
    int bitrateKbps = 2500;
    bool wide = true;  // 16:9 pixel aspect for 720x576 (64:45), else square or 4:3 (16:15)
    uint16_t pid = 0;
};

struct AudioSpec {
    AudioCodec codec = AudioCodec::Mp2;
    std::string language = "deu";
    int bitrateKbps = 192;
    int channels = 2;
    uint8_t audioType = 0;  // ISO 639 descriptor audio_type
    uint16_t pid = 0;
};

struct DvbSubtitleSpec {
    std::string language = "deu";
    bool hardOfHearing = false;
    uint16_t pid = 0;
};

struct TeletextSpec {
    std::string language = "deu";
    int subtitlePage = 0;  // e.g. 888; 0 for none
    uint16_t pid = 0;
};

struct ServiceSpec {
    uint16_t serviceId = 0;
    std::string mux;
    std::string name;
    std::string provider;
    uint8_t serviceType = 0x01;
    TextCoding nameCoding;
    std::optional<uint16_t> lcn;
    bool visible = true;
    uint16_t pmtPid = 0;
    std::optional<VideoSpec> video;
    std::vector<AudioSpec> audio;
    std::vector<DvbSubtitleSpec> subtitles;
    std::optional<TeletextSpec> teletext;
    std::optional<uint16_t> sharesStreamsOf;  // lists another service's streams instead of its own
    std::string epgGenre = "mixed";           // news, sport, movies, kids, music, mixed
    std::vector<std::string> epgLanguages{"deu", "eng"};
    TextCoding epgCoding;
};

struct NetworkSpec {
    uint16_t networkId = 0;
    uint16_t originalNetworkId = 0;
    std::string name;
    TextCoding nameCoding;
    std::string country = "DEU";
    int durationSeconds = 10;
    std::vector<MuxSpec> muxes;
    std::vector<ServiceSpec> services;

    const MuxSpec *findMux(std::string_view name) const;
    const ServiceSpec *findService(uint16_t serviceId) const;
    std::vector<const ServiceSpec *> servicesOf(const MuxSpec &mux) const;
};

// Parses and checks a description; throws std::invalid_argument naming the line of the fault.
NetworkSpec parseNetworkDescription(std::string_view text);

const char *videoCodecName(VideoCodec codec);
const char *audioCodecName(AudioCodec codec);

}  // namespace zeb::tsgen
