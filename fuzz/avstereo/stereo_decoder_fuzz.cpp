// Arbitrary bytes as a compressed audio stream: frames are cut where parseFrameHeader finds one
// whole inside the input (a byte is skipped where it finds none, the walk ends at a frame that runs
// past the input), and each frame goes to the stereo decoder of its kind, as the audio queue and
// the AC-3 kit pass them on. Every header must describe a frame of at least six bytes with a rate
// and a sample count, and every decode may add at most the samples its frames can hold.
//
// A decoder is opened once for each kind, as for a stream that stays tuned; an input is the next
// stretch of its stream.

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio_frame_header.h"
#include "stereo_decoder.h"

namespace {

using zeb::av::FrameHeader;
using zeb::av::FrameKind;

AVCodecID codecOf(const FrameHeader &h) {
    switch (h.kind) {
        case FrameKind::MpegAudio:
            return h.mpegLayer == 1 ? AV_CODEC_ID_MP1 : h.mpegLayer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3;
        case FrameKind::Adts: return AV_CODEC_ID_AAC;
        case FrameKind::Ac3: return AV_CODEC_ID_AC3;
        case FrameKind::Eac3: return AV_CODEC_ID_EAC3;
        default: return AV_CODEC_ID_NONE;
    }
}

zeb::av::StereoDecoder *decoderOf(AVCodecID codec) {
    static zeb::av::StereoDecoder decoders[6];
    static const AVCodecID kCodecs[6] = {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3,
                                         AV_CODEC_ID_AAC, AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3};
    for (size_t i = 0; i < 6; ++i) {
        if (kCodecs[i] != codec) continue;
        if (!decoders[i].isOpen() && !decoders[i].open(codec)) return nullptr;
        return &decoders[i];
    }
    return nullptr;
}

void checkHeader(const FrameHeader &h) {
    if (h.kind == FrameKind::None || h.length < 6 || h.sampleRate == 0 || h.samples == 0 || h.samples > 6144) std::abort();
    if (h.kind == FrameKind::MpegAudio && (h.mpegLayer < 1 || h.mpegLayer > 3)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so any read past the stream is caught.
    const std::vector<uint8_t> stream(data, data + size);
    std::vector<int16_t> out;
    size_t at = 0;
    while (at < size) {
        FrameHeader h;
        if (!zeb::av::parseFrameHeader(stream.data() + at, size - at, h)) {
            ++at;
            continue;
        }
        checkHeader(h);
        if (h.length > size - at) break;
        const std::vector<uint8_t> frame(stream.begin() + at, stream.begin() + at + h.length);
        at += h.length;
        zeb::av::StereoDecoder *decoder = decoderOf(codecOf(h));
        if (!decoder) continue;
        out.clear();
        decoder->decode(frame.data(), frame.size(), out);
        // A packet decodes to a few frames at most; each frame's samples go to the first frame's
        // rate, so a rate far below the stream's may grow them by its ratio (96 kHz to 7350 Hz).
        if (out.size() % 2 != 0 || out.size() > size_t{2} * 6144 * 16 * 14) std::abort();
    }
    return 0;
}
