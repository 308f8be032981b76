#pragma once
// Where an audio queue's samples go, chosen by ZEB_AUDIO_OUTPUT (see audio_toolbox.h). A sink takes
// 16-bit interleaved samples, paces the writer in real time and tells how many frames were heard.
// Used by one queue thread; framesHeard may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zeb::audio {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Blocks while the device holds enough; false when the device failed (the samples are lost).
    virtual bool write(const int16_t *samples, size_t frames, double playRate) = 0;
    // Frames played so far (written minus those still waiting in the device).
    virtual uint64_t framesHeard() = 0;
};

// The sink for a queue of this rate and channel count, as ZEB_AUDIO_OUTPUT says; never null (a
// device that does not open gives the null sink and one line on stderr).
std::unique_ptr<AudioSink> openSink(unsigned rate, unsigned channels);

// The null sink: consumes in real time on the steady clock, starting anew after running dry.
std::unique_ptr<AudioSink> openNullSink(unsigned rate, unsigned channels);

}  // namespace zeb::audio
