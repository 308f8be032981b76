/*
 * Runs packets through a libavcodec decoder and converts the frames that come out to 16-bit stereo
 * at the end of the caller's vector. open must succeed before decode, which passes each frame to
 * convert; convert builds the resampler on the first frame and again when the input format
 * changes. The output rate is set by the first frame and survives close, while the rest is
 * released.
 */
#include "stereo_decoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace zeb::av {

StereoDecoder::~StereoDecoder() { close(); }

// The libav free functions accept null and reset the pointer, so this also serves a half-finished
// open and may run twice.
void StereoDecoder::close() {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    av_channel_layout_uninit(&inLayout_);
    inRate_ = 0;
    inFormat_ = -1;
}

bool StereoDecoder::open(AVCodecID id, const uint8_t *extradata, size_t extradataSize) {
    // The output rate stays: a reopen is another codec of the same stream, played at that rate.
    close();
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec) return false;
    codec_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_) {
        close();
        return false;
    }
    if (extradata && extradataSize > 0) {
        // libavcodec may read past the end of extradata and wants zeroed padding there. The buffer
        // must come from av_malloc's family because avcodec_free_context frees it.
        codec_->extradata = static_cast<uint8_t *>(av_mallocz(extradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!codec_->extradata) {
            close();
            return false;
        }
        std::memcpy(codec_->extradata, extradata, extradataSize);
        codec_->extradata_size = static_cast<int>(extradataSize);
    }
    if (avcodec_open2(codec_, codec, nullptr) < 0) {
        close();
        return false;
    }
    return true;
}

bool StereoDecoder::decode(const uint8_t *data, size_t size, std::vector<int16_t> &out) {
    // The upper limit keeps size plus the padding that av_new_packet adds within an int.
    if (!codec_ || size == 0 || size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    const int sent = avcodec_send_packet(codec_, packet_);
    // The decoder holds its own reference to what it still needs, so the packet can be reused at
    // once.
    av_packet_unref(packet_);
    if (sent < 0) return false;
    bool ok = true;
    // A packet may yield no frame or several; reading until EAGAIN leaves the decoder ready to
    // accept the next packet.
    for (;;) {
        const int got = avcodec_receive_frame(codec_, frame_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (got < 0) {
            ok = false;
            break;
        }
        // convert stands first so that a failed frame does not keep later ones from being
        // converted.
        ok = convert(frame_, out) && ok;
        av_frame_unref(frame_);
    }
    return ok;
}

bool StereoDecoder::convert(const AVFrame *frame, std::vector<int16_t> &out) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return false;
    if (!swr_ || frame->sample_rate != inRate_ || frame->format != inFormat_ ||
        av_channel_layout_compare(&frame->ch_layout, &inLayout_) != 0) {
        // The first frame fixes the output rate; a later change of the input is resampled to it.
        if (outRate_ == 0) outRate_ = frame->sample_rate;
        swr_free(&swr_);
        av_channel_layout_uninit(&inLayout_);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};
        // An unspecified order gives only a channel count; the default layout for that count
        // supplies the positions the downmix needs.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
            return false;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, outRate_, &in,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            // With swr_ null again, the next frame retries the set-up.
            swr_free(&swr_);
            av_channel_layout_uninit(&in);
            return false;
        }
        // Keeps the layout as the frame gave it, not the filled-in one, so the next frame of
        // unspecified order compares equal and causes no rebuild.
        av_channel_layout_copy(&inLayout_, &frame->ch_layout);
        av_channel_layout_uninit(&in);
        inRate_ = frame->sample_rate;
        inFormat_ = frame->format;
    }
    // An upper bound. The vector grows by it and is then cut to what was made: from 100 values,
    // room 1056 and made 1024 give 2212, then 2148. On failure it returns to 100.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0) return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * 2);
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data() + at);
    const int made = swr_convert(swr_, &dst, room, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    out.resize(at + static_cast<size_t>(made > 0 ? made : 0) * 2);
    return made >= 0;
}

}  // namespace zeb::av
