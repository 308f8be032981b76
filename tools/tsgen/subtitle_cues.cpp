/*
 * Lays out the numbered cues that fit the stream's length, finds the one showing at a given time
 * and words it by language.
 */
#include "subtitle_cues.h"

namespace zeb::tsgen {

std::vector<SubtitleCue> subtitleCues(int durationSeconds) {
    std::vector<SubtitleCue> cues;
    for (int n = 1;; ++n) {
        const double start = 1.0 + 4.0 * (n - 1);
        // For 10 seconds the cues 1-4 and 5-8 fit; the next would end at 12, past 9.5.
        if (start + 3.0 > durationSeconds - 0.5) break;
        cues.push_back({n, start, start + 3.0});
    }
    return cues;
}

const SubtitleCue *cueAt(const std::vector<SubtitleCue> &cues, double t) {
    for (const SubtitleCue &c : cues)
        if (t >= c.start && t < c.end) return &c;
    return nullptr;
}

CueText cueText(int number, const std::string &language) {
    const std::string n = std::to_string(number);
    if (language == "deu") return {"Untertitel Nr. " + n, "Grüße aus Köln und Düsseldorf"};
    return {"Subtitle no. " + n, "Greetings from the Zeb studios"};
}

}  // namespace zeb::tsgen
