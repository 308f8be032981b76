#pragma once
// One compressed audio stream decoded by libavcodec and turned into 16-bit interleaved stereo by
// libswresample with its default downmix matrix (what `ffmpeg -ac 2 -f s16le` does), at the rate of
// the first decoded frame, kept when the decoder is opened again for another codec. Not for
// concurrent use.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwrContext;

namespace zeb::av {

class StereoDecoder {
public:
    StereoDecoder() = default;
    ~StereoDecoder();
    StereoDecoder(const StereoDecoder &) = delete;
    StereoDecoder &operator=(const StereoDecoder &) = delete;

    // Opens the decoder; extradata (the codec configuration) may be empty. False when libavcodec
    // has no such decoder or cannot open it.
    bool open(AVCodecID codec, const uint8_t *extradata = nullptr, size_t extradataSize = 0);
    bool isOpen() const { return codec_ != nullptr; }

    // Decodes one whole packet and appends its samples (left, right, left, ...) to out. A packet the
    // decoder refuses adds nothing and returns false; the stream goes on with the next one.
    bool decode(const uint8_t *data, size_t size, std::vector<int16_t> &out);

    // Output rate in Hz, 0 before the first decoded frame.
    int sampleRate() const { return outRate_; }

private:
    bool convert(const AVFrame *frame, std::vector<int16_t> &out);
    void close();

    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwrContext *swr_ = nullptr;
    // Input format the resampler was made for.
    int inRate_ = 0;
    int inFormat_ = -1;
    AVChannelLayout inLayout_{};
    int outRate_ = 0;
};

}  // namespace zeb::av
