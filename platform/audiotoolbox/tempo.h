#pragma once
// Play rate without a change of pitch: libavfilter's atempo over 16-bit interleaved samples. The
// library is opened at run time, when the first queue starts.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace zeb::audio {

// Starts opening libavfilter in the background; a Tempo set up meanwhile waits for it.
void prefetchTempoFilter();

class Tempo {
public:
    Tempo() = default;
    ~Tempo();
    Tempo(const Tempo &) = delete;
    Tempo &operator=(const Tempo &) = delete;

    // Appends the samples at the given tempo (0.5 to 2) to out; the filter keeps some samples back,
    // so out may get fewer now and more later. False when the filter cannot be set up.
    bool process(const int16_t *samples, size_t frames, unsigned rate, unsigned channels, double tempo,
                 std::vector<int16_t> &out);
    // Appends what the filter still holds and starts anew (the rate went back to 1.0); false when it
    // held nothing.
    bool flush(std::vector<int16_t> &out);
    void reset();
    double tempo() const { return tempo_; }
    // The input frames that the samples appended since the last call played. The filter keeps input
    // back; it lines each window up with the sound before it, which holds output frame n at input
    // frame n * tempo (to a few ms) whatever it keeps back. After digital silence a window has
    // nothing to line up with, and sound that follows comes up to half a window (21 ms) later.
    double takeInputPlayed();

private:
    void drain(std::vector<int16_t> &out);
    bool setUp(unsigned rate, unsigned channels, double tempo);
    bool bend(double tempo);

    AVFilterGraph *graph_ = nullptr;
    AVFilterContext *source_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    AVFrame *frame_ = nullptr;
    unsigned rate_ = 0, channels_ = 0;
    double tempo_ = 0;
    int64_t pts_ = 0;
    double outFrames_ = 0;     // since the set-up
    double tempoOut_ = 0;      // output frames before the tempo last changed
    double tempoIn_ = 0;       // the input frames they played
    double inputPlayed_ = 0;   // of the input since the set-up, what the output so far plays
    double inputPending_ = 0;  // for takeInputPlayed
};

}  // namespace zeb::audio
