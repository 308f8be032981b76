#pragma once
// Frame headers of the compressed audio a DVB service carries: MPEG-1/2 audio (ISO/IEC 11172-3,
// 13818-3), AAC in ADTS (ISO/IEC 13818-7), AC-3 and E-AC-3 (ETSI TS 102 366).

#include <cstddef>
#include <cstdint>

namespace zeb::av {

enum class FrameKind : uint8_t { None, MpegAudio, Adts, Ac3, Eac3 };

struct FrameHeader {
    FrameKind kind = FrameKind::None;
    uint32_t length = 0;      // bytes of the whole frame, header included
    uint32_t sampleRate = 0;  // Hz (for ADTS the core rate the header gives)
    uint32_t samples = 0;     // samples per channel the frame decodes to (at sampleRate)
    uint32_t channels = 0;    // coded channels (LFE counted)
    bool dependent = false;   // E-AC-3 dependent substream: belongs to the independent frame before it
    uint8_t mpegLayer = 0;    // 1 to 3
    uint8_t mpegVersion = 0;  // 1 (MPEG-1), 2 (MPEG-2), 25 (MPEG-2.5)
    uint8_t adtsProfile = 0;  // profile field (object type - 1)
    uint8_t adtsRateIndex = 0;
    uint8_t adtsChannelConfig = 0;
};

// Bytes a header needs before parseFrameHeader can decide.
constexpr size_t kFrameHeaderBytes = 8;

// Reads the header at data; false when no valid header of a known kind starts there or fewer than
// kFrameHeaderBytes bytes are given.
bool parseFrameHeader(const uint8_t *data, size_t size, FrameHeader &header);

}  // namespace zeb::av
