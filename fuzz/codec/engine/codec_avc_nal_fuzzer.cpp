// The H.264 path of the playback engine: chunks cut from the input go through the NAL accumulator
// into the H.264 decoder kit, pictures into the frame store.
//
// The decoder is opened once, as for a channel that stays tuned: opening it made and zeroed the
// decoder's large context for every input and took nearly all of each run. Each input then is the
// next stretch of that stream after a break (fifo emptied, pictures taken, timing restarted, the
// decoder's held pictures dropped), so a finding may need the inputs before it to show again. The
// held pictures went on from input to input: an input that ended with more blocks allocated than
// it freed was run again and the heap searched for leaks. Pictures are taken one slot at a time, as
// the display takes them: the slots keep their buffers, where a flush of the whole store made
// every picture allocate and clear its buffer afresh. The large records libavcodec makes for each
// parameter set are used again through large_block_reuse.cpp. The decoder runs on one thread and
// does not conceal errors (libav/one_thread_no_concealment.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "codec_video.h"

namespace {
constexpr u32 kH264 = 27;
constexpr i64 kChunkTime = 1080000;
// Every stored picture, earliest first, taken as the display takes it.
void showAll() {
    int width = 0, height = 0, index = 0;
    i64 time = 0;
    while (_codec_GetEarliestFrame(nullptr, &width, &height, &time, &index) == 0) _codec_FreeFrame(index);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // libavcodec's messages about broken pictures are not formatted at all (with libFuzzer's
    // -close_fd_mask they went nowhere anyway).
    av_log_set_level(AV_LOG_QUIET);
    if (_codec_OpenVideoDecoder(kH264) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte picks the chunk length, so start codes fall across chunk borders.
    if (size < 1) return 0;
    _codec_clearVideoEsFifo();
    showAll();
    _codec_VideoStarted(1);
    const size_t step = 1 + data[0] * 16;
    i64 time = 0;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        _codec_PutVideoEs(data + at, static_cast<u32>(n), time);
        time += kChunkTime;
        _codec_AvcDecodeEs();
        showAll();
    }
    _codec_clearVideoEsFifo();
    mc_stream_object_t *kit = _codec_GetAvcDecoder();
    kit->done(kit, 0);
    return 0;
}
