#pragma once
// Frame headers of the audio the demultiplexer cuts into single frames: MPEG-1/2 audio, AAC in ADTS,
// AAC in LOAS/LATM, AC-3 and E-AC-3. Each reader looks at the bytes at one position only.

#include <cstddef>
#include <cstdint>

namespace mckit {

enum class AudioFormat { Mpeg, Adts, Loas, Ac3 };

struct FrameHeader {
    enum Result { NeedMore, Invalid, Valid } result = Invalid;
    size_t length = 0;          // whole frame with its header
    uint32_t samples = 0;       // 0: unknown
    uint32_t sampleRate = 0;
    bool dependent = false;     // E-AC-3 dependent substream: belongs to the frame before it
};

// What LOAS frames without their own configuration fall back to.
struct LatmConfig {
    uint32_t samples = 0;
    uint32_t sampleRate = 0;
};

// Reads the header at p (avail bytes from there). latm is read and updated for LOAS.
FrameHeader readFrameHeader(AudioFormat format, const uint8_t *p, size_t avail, LatmConfig &latm);

// Two headers of one stream agree (sample rate, and layer or bit-stream kind).
bool sameStream(AudioFormat format, const uint8_t *a, const uint8_t *b);

// A frame's duration in 27 MHz ticks, counted in 90 kHz units rounded to the nearest as MPEG
// systems time stamps are; 0 when unknown.
int64_t frameTicks(const FrameHeader &header);

}  // namespace mckit
