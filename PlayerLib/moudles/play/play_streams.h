#pragma once
// The elementary streams of a PMT section as the play task keeps them: each stream's kind and
// language from its stream_type and first deciding descriptor, and the teletext and subtitle
// records built from the teletext and subtitling descriptors.

#include <cstddef>
#include <vector>

#include "play.h"

namespace zeb::play {

struct StreamChoice {
    u32 kind = PLAY_ES_OTHER;  // PlayEsType_e
    u32 language = PLAY_LANG_NONE;
    u16 pid = PLAY_NO_PID;
    u8 streamType = 0;
    bool commentary = false;  // audio for the visually impaired, not the main sound
};

struct PmtStreams {
    u16 serviceId = 0;
    std::vector<StreamChoice> streams;        // in PMT order
    std::vector<TeletextEsInfo_T> teletext;   // at most PLAY_MAX_TELETEXT
    std::vector<SubtitleEsInfo_T> subtitles;  // at most PLAY_MAX_SUBTITLES
};

// Reads a whole PMT section (with its CRC_32); false, with `out` cleared, when it is not one.
// Every descriptor loop is read within its stream's ES_info, and those within the section.
bool readPmtStreams(const u8 *section, size_t length, PmtStreams &out);

}  // namespace zeb::play
