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

private:
    void drain(std::vector<int16_t> &out);
    bool setUp(unsigned rate, unsigned channels, double tempo);

    AVFilterGraph *graph_ = nullptr;
    AVFilterContext *source_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    AVFrame *frame_ = nullptr;
    unsigned rate_ = 0, channels_ = 0;
    double tempo_ = 0;
    int64_t pts_ = 0;
};

}  // namespace zeb::audio
