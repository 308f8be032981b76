#pragma once
// When subtitles show and what they say: one cue every four seconds, shown for three, the same
// for DVB subtitles and teletext subtitle pages.

#include <string>
#include <vector>

namespace zeb::tsgen {

struct SubtitleCue {
    int number;        // 1, 2, ...
    double start;      // seconds of media time
    double end;
};

std::vector<SubtitleCue> subtitleCues(int durationSeconds);

// The cue at media time t, or nullptr between cues.
const SubtitleCue *cueAt(const std::vector<SubtitleCue> &cues, double t);

// The two lines of a cue in "deu" (German text with umlauts) or any other language (English).
struct CueText {
    std::string first;
    std::string second;
};
CueText cueText(int number, const std::string &language);

}  // namespace zeb::tsgen
