// Every decoder the video kits open in a fuzz target goes through here first:
// - one thread: a finding must show again on the same input, and libFuzzer counts coverage of the
//   calling thread;
// - no error concealment: libavcodec mends a broken picture by guessing every missing macroblock,
//   and nearly every fuzz input is broken; that guessing took three quarters of each run. What the
//   kits and the engine do with the pictures (sizes, times, copies, hand-over) is the same;
// - no picture larger than the engine's store holds (3 MiB of I420): the engine never shows one, and
//   inputs declaring such sizes made libavcodec make and zero its tables and pictures for them on
//   every input, halving the inputs a minute on a grown corpus with the same coverage.
// The kits call avcodec_open2 directly, so this definition is the one they reach; it passes on to
// libavcodec's.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
// CODEC_PICTURE_BUFFER_BYTES of I420 (1.5 bytes a pixel).
constexpr int64_t kLargestStoredPixels = 3145728 * 2 / 3;
}

extern "C" int avcodec_open2(AVCodecContext *context, const AVCodec *codec, AVDictionary **options) {
    using Open = int (*)(AVCodecContext *, const AVCodec *, AVDictionary **);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "avcodec_open2"));
    if (!open) {
        std::fprintf(stderr, "no avcodec_open2 in libavcodec\n");
        std::abort();
    }
    if (context) {
        context->thread_count = 1;
        context->error_concealment = 0;
        context->max_pixels = kLargestStoredPixels;
    }
    return open(context, codec, options);
}
