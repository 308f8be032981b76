#include "tempo.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <cstring>

namespace zeb::audio {

Tempo::~Tempo() { reset(); }

void Tempo::reset() {
    avfilter_graph_free(&graph_);
    av_frame_free(&frame_);
    source_ = sink_ = nullptr;
    rate_ = channels_ = 0;
    tempo_ = 0;
    pts_ = 0;
}

bool Tempo::setUp(unsigned rate, unsigned channels, double tempo) {
    reset();
    graph_ = avfilter_graph_alloc();
    frame_ = av_frame_alloc();
    if (!graph_ || !frame_) return false;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, static_cast<int>(channels));
    char layoutText[64] = {};
    av_channel_layout_describe(&layout, layoutText, sizeof layoutText);
    av_channel_layout_uninit(&layout);
    char args[256];
    std::snprintf(args, sizeof args, "sample_rate=%u:sample_fmt=s16:channel_layout=%s:time_base=1/%u", rate,
                  layoutText, rate);
    char tempoArgs[64];
    std::snprintf(tempoArgs, sizeof tempoArgs, "tempo=%.6f", tempo);
    AVFilterContext *atempo = nullptr;
    if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&atempo, avfilter_get_by_name("atempo"), "tempo", tempoArgs, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) < 0 ||
        avfilter_link(source_, 0, atempo, 0) < 0 || avfilter_link(atempo, 0, sink_, 0) < 0 ||
        avfilter_graph_config(graph_, nullptr) < 0) {
        reset();
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    tempo_ = tempo;
    return true;
}

bool Tempo::process(const int16_t *samples, size_t frames, unsigned rate, unsigned channels, double tempo,
                    std::vector<int16_t> &out) {
    if (!graph_ || rate != rate_ || channels != channels_ || tempo != tempo_) {
        flush(out);  // what the old set-up holds is not lost
        if (!setUp(rate, channels, tempo)) return false;
    }
    av_frame_unref(frame_);
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&frame_->ch_layout, static_cast<int>(channels));
    frame_->nb_samples = static_cast<int>(frames);
    frame_->pts = pts_;
    pts_ += static_cast<int64_t>(frames);
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    std::memcpy(frame_->data[0], samples, frames * channels * sizeof(int16_t));
    if (av_buffersrc_add_frame(source_, frame_) < 0) return false;
    drain(out);
    return true;
}

void Tempo::drain(std::vector<int16_t> &out) {
    while (av_buffersink_get_frame(sink_, frame_) >= 0) {
        const auto *data = reinterpret_cast<const int16_t *>(frame_->data[0]);
        out.insert(out.end(), data, data + static_cast<size_t>(frame_->nb_samples) * channels_);
        av_frame_unref(frame_);
    }
}

bool Tempo::flush(std::vector<int16_t> &out) {
    if (!graph_) return false;
    const size_t before = out.size();
    if (av_buffersrc_add_frame(source_, nullptr) >= 0) drain(out);
    reset();
    return out.size() > before;
}

}  // namespace zeb::audio
