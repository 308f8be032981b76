#pragma once
// Puts our PSI/SI, teletext and DVB subtitles into ffmpeg's multiplex: ffmpeg's own PAT, PMTs and
// SDT become free room like its null packets, and only free room is written, so every audio and
// video packet keeps its place and the PCR stays true.

#include "dvb_subtitle_encoder.h"
#include "network_description.h"
#include "si/bytes.h"
#include "si/dvb_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::tsgen {

// The text pictures of one DVB subtitle stream, one per cue in cue order.
struct SubtitleTexts {
    const ServiceSpec *service;
    const DvbSubtitleSpec *stream;
    std::vector<GreyBitmap> cues;
};

struct MultiplexReport {
    size_t packets = 0;
    size_t freePackets = 0;     // null or replaced packets of ffmpeg's multiplex
    size_t insertedPackets = 0;
    double maxSiDelayMs = 0;    // longest wait of a table from due time to its last packet
    double maxPesLeadMs = 1e9;  // shortest time between a teletext/subtitle PES's last packet and its PTS
};

// Throws std::runtime_error when the multiplex cannot be read, lacks what the description asks
// for, or has too little free room for the teletext and subtitles to arrive in time.
std::vector<uint8_t> buildMultiplex(const NetworkSpec &net, const MuxSpec &mux, int durationSeconds, UtcSeconds start,
                                    const std::vector<uint8_t> &ffmpegTs, const std::vector<SubtitleTexts> &subtitles,
                                    MultiplexReport *report);

}  // namespace zeb::tsgen
