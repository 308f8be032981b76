/*
 * Turns grey text pictures into DVB subtitle segments through one libavcodec context that the
 * constructor opens and the other calls share. show() cuts the picture down to four palette
 * entries, describes it as a single bitmap rectangle and encodes that; clear() encodes a subtitle
 * without rectangles. Failures come out as exceptions.
 */
#include "dvb_subtitle_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <stdexcept>

namespace zeb::tsgen {

struct DvbSubtitleEncoder::Codec {
    AVCodecContext *context = nullptr;
    // Also runs when the constructor throws half way, since codec_ is then already built.
    ~Codec() { avcodec_free_context(&context); }
};

DvbSubtitleEncoder::DvbSubtitleEncoder(int displayWidth, int displayHeight) : codec_(std::make_unique<Codec>()) {
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_DVB_SUBTITLE);
    if (!encoder) throw std::runtime_error("libavcodec has no DVB subtitle encoder");
    codec_->context = avcodec_alloc_context3(encoder);
    if (!codec_->context) throw std::runtime_error("out of memory");
    codec_->context->width = displayWidth;
    codec_->context->height = displayHeight;
    codec_->context->time_base = AVRational{1, 90000};
    if (avcodec_open2(codec_->context, encoder, nullptr) < 0) throw std::runtime_error("cannot open the DVB subtitle encoder");
}

// Defaulted here because unique_ptr can delete Codec only where its definition is known.
DvbSubtitleEncoder::~DvbSubtitleEncoder() = default;

namespace {

Bytes encode(AVCodecContext *context, AVSubtitle &subtitle) {
    // One MiB is the upper limit for a display set; the buffer then shrinks to the bytes written.
    Bytes out(1 << 20);
    const int n = avcodec_encode_subtitle(context, out.data(), static_cast<int>(out.size()), &subtitle);
    if (n < 0) throw std::runtime_error("DVB subtitle encoding failed");
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

Bytes DvbSubtitleEncoder::show(const GreyBitmap &bitmap, int x, int y, int timeoutSeconds) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pixels.size() != static_cast<size_t>(bitmap.width * bitmap.height))
        throw std::invalid_argument("bad subtitle bitmap");
    // Four levels of ink: the encoder then writes a 2-bit region.
    std::vector<uint8_t> indices(bitmap.pixels.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t g = bitmap.pixels[i];
        // For example, 47 gives 0, 48 gives 1, 128 gives 2 and 200 gives 3.
        indices[i] = g < 48 ? 0 : g < 128 ? 1 : g < 200 ? 2 : 3;
    }
    uint32_t palette[256] = {0x00000000u, 0xFF000000u, 0xFF9F9F9Fu, 0xFFFFFFFFu};

    AVSubtitleRect rect{};
    rect.x = x;
    rect.y = y;
    rect.w = bitmap.width;
    rect.h = bitmap.height;
    rect.nb_colors = 4;
    rect.type = SUBTITLE_BITMAP;
    // The rectangle only borrows these local arrays, so it must not be freed with
    // avsubtitle_free() or outlive this call.
    rect.data[0] = indices.data();
    rect.linesize[0] = bitmap.width;
    rect.data[1] = reinterpret_cast<uint8_t *>(palette);
    AVSubtitleRect *rects[1] = {&rect};

    AVSubtitle subtitle{};
    subtitle.format = 0;
    // In milliseconds: 5 seconds become 5000.
    subtitle.end_display_time = static_cast<uint32_t>(timeoutSeconds * 1000);
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    return encode(codec_->context, subtitle);
}

Bytes DvbSubtitleEncoder::clear() {
    AVSubtitle subtitle{};
    subtitle.format = 0;
    subtitle.end_display_time = 1000;
    return encode(codec_->context, subtitle);
}

}  // namespace zeb::tsgen
