#include "tempo.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version_major.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace zeb::audio {

namespace {

// libavfilter and the hundred libraries it needs cost a start about 250 ms and 22 MB; only a bent
// rate uses it, so it is opened when a queue starts, off the caller's thread.
struct FilterApi {
    void *handle = nullptr;
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_get_by_name) getByName = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_graph_config) graphConfig = nullptr;
    decltype(&av_buffersrc_add_frame) addFrame = nullptr;
    decltype(&av_buffersink_get_frame) getFrame = nullptr;
    decltype(&avfilter_graph_send_command) sendCommand = nullptr;
};

template <typename F>
bool resolve(void *handle, const char *name, F &fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    return fn != nullptr;
}

FilterApi load() {
    FilterApi api;
    const char *name = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
    api.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!api.handle) {
        std::fprintf(stderr, "audio: %s does not open (%s): rates other than 1.0 play at 1.0\n", name, dlerror());
        return api;
    }
    const bool all = resolve(api.handle, "avfilter_graph_alloc", api.graphAlloc) &&
                     resolve(api.handle, "avfilter_graph_free", api.graphFree) &&
                     resolve(api.handle, "avfilter_graph_create_filter", api.createFilter) &&
                     resolve(api.handle, "avfilter_get_by_name", api.getByName) &&
                     resolve(api.handle, "avfilter_link", api.link) &&
                     resolve(api.handle, "avfilter_graph_config", api.graphConfig) &&
                     resolve(api.handle, "av_buffersrc_add_frame", api.addFrame) &&
                     resolve(api.handle, "av_buffersink_get_frame", api.getFrame) &&
                     resolve(api.handle, "avfilter_graph_send_command", api.sendCommand);
    if (!all) {
        std::fprintf(stderr, "audio: %s lacks a function: rates other than 1.0 play at 1.0\n", name);
        api = FilterApi{};
    }
    return api;
}

std::once_flag loadOnce;
FilterApi loaded;

// Waits for the load if it is under way; null when the library is not there.
const FilterApi *filterApi() {
    std::call_once(loadOnce, [] { loaded = load(); });
    return loaded.graphAlloc ? &loaded : nullptr;
}

// The loading thread is detached: a process that ends with _exit (the middleware's tasks never
// end) leaves no thread unjoined. An exit through the static destructors waits for the load, so
// none runs on while the process tears down.
struct Prefetch {
    std::once_flag started;
    std::mutex mutex;
    std::condition_variable done;
    bool loading = false;
    ~Prefetch() {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return !loading; });
    }
};

Prefetch prefetch;

}  // namespace

void prefetchTempoFilter() {
    std::call_once(prefetch.started, [] {
        {
            std::lock_guard<std::mutex> lock(prefetch.mutex);
            prefetch.loading = true;
        }
        std::thread([] {
            filterApi();
            std::lock_guard<std::mutex> lock(prefetch.mutex);  // held: the waiter may end `prefetch` once woken
            prefetch.loading = false;
            prefetch.done.notify_all();
        }).detach();
    });
}

Tempo::~Tempo() { reset(); }

void Tempo::reset() {
    if (graph_) filterApi()->graphFree(&graph_);
    av_frame_free(&frame_);
    source_ = sink_ = nullptr;
    rate_ = channels_ = 0;
    tempo_ = 0;
    pts_ = 0;
    outFrames_ = inputPlayed_ = 0;
    tempoOut_ = tempoIn_ = 0;
}

double Tempo::takeInputPlayed() {
    const double played = inputPending_;
    inputPending_ = 0;
    return played;
}

bool Tempo::setUp(unsigned rate, unsigned channels, double tempo) {
    reset();
    const FilterApi *api = filterApi();
    if (!api) return false;
    graph_ = api->graphAlloc();
    frame_ = av_frame_alloc();
    if (!graph_ || !frame_) return false;
    // No worker threads: atempo does not use them, and the graph is made and freed each time the
    // rate bends and comes back, on the queue's thread, which a pool's start and join would hold up.
    graph_->nb_threads = 1;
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
    if (api->createFilter(&source_, api->getByName("abuffer"), "in", args, nullptr, graph_) < 0 ||
        api->createFilter(&atempo, api->getByName("atempo"), "tempo", tempoArgs, nullptr, graph_) < 0 ||
        api->createFilter(&sink_, api->getByName("abuffersink"), "out", nullptr, nullptr, graph_) < 0 ||
        api->link(source_, 0, atempo, 0) < 0 || api->link(atempo, 0, sink_, 0) < 0 ||
        api->graphConfig(graph_, nullptr) < 0) {
        reset();
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    tempo_ = tempo;
    return true;
}

bool Tempo::bend(double tempo) {
    char arg[32];
    std::snprintf(arg, sizeof arg, "%.6f", tempo);
    if (filterApi()->sendCommand(graph_, "tempo", "tempo", arg, nullptr, 0, 0) < 0) return false;
    tempoIn_ += (outFrames_ - tempoOut_) * tempo_;
    tempoOut_ = outFrames_;
    tempo_ = tempo;
    return true;
}

bool Tempo::process(const int16_t *samples, size_t frames, unsigned rate, unsigned channels, double tempo,
                    std::vector<int16_t> &out) {
    // A new tempo bends the running filter: made anew, it would play what it holds at once and
    // start again from its first window.
    if (!graph_ || rate != rate_ || channels != channels_ || (tempo != tempo_ && !bend(tempo))) {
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
    if (filterApi()->addFrame(source_, frame_) < 0) return false;
    drain(out);
    return true;
}

void Tempo::drain(std::vector<int16_t> &out) {
    const FilterApi *api = filterApi();
    while (api->getFrame(sink_, frame_) >= 0) {
        const auto *data = reinterpret_cast<const int16_t *>(frame_->data[0]);
        out.insert(out.end(), data, data + static_cast<size_t>(frame_->nb_samples) * channels_);
        outFrames_ += frame_->nb_samples;
        av_frame_unref(frame_);
    }
    const double played =
        std::clamp(tempoIn_ + (outFrames_ - tempoOut_) * tempo_, inputPlayed_, static_cast<double>(pts_));
    inputPending_ += played - inputPlayed_;
    inputPlayed_ = played;
}

bool Tempo::flush(std::vector<int16_t> &out) {
    if (!graph_) return false;
    const size_t before = out.size();
    if (filterApi()->addFrame(source_, nullptr) >= 0) drain(out);
    // The last of the output plays the rest of the input.
    inputPending_ += static_cast<double>(pts_) - inputPlayed_;
    reset();
    return out.size() > before;
}

}  // namespace zeb::audio
