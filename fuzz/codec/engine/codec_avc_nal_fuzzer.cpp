// The H.264 path of the playback engine: chunks cut from the input go through the NAL accumulator
// into the H.264 decoder kit, pictures into the frame store.
#include <cstddef>
#include <cstdint>

#include "codec_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte picks the chunk length, so start codes fall across chunk borders.
    if (size < 1) return 0;
    // A fresh decoder and accumulator for every input.
    if (_codec_OpenVideoDecoder(27) != 0) return 0;
    _codec_VideoStarted(1);
    const size_t step = 1 + data[0] * 16;
    i64 time = 0;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        _codec_PutVideoEs(data + at, static_cast<u32>(n), time);
        time += 1080000;
        _codec_AvcDecodeEs();
        _codec_FreeFrame(CODEC_FRAME_SLOTS);
    }
    _codec_clearVideoEsFifo();
    return 0;
}
