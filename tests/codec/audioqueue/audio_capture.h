#pragma once
// What a capture sink wrote (the WAV and its timing log) read back, and the audio clock sampled
// while it played, for the checks of the audio output.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_reference.h"
#include "stall_probe.h"
#include "st_subtitle_ring.h"

namespace zeb::test {

struct PeriodLine {
    long long us;
    unsigned long long firstFrame;
    double rate;
};

struct Capture {
    std::vector<int16_t> wav;
    std::vector<PeriodLine> log;
    unsigned rate = 0;  // from the WAV header
};

// The capture of the n-th queue made in dir (queue-NNN in the order of their serials).
inline std::vector<Capture> readCaptures(const std::string &dir) {
    std::vector<std::string> wavs;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
    std::sort(wavs.begin(), wavs.end());
    std::vector<Capture> captures;
    for (const std::string &w : wavs) {
        Capture c;
        c.wav = readStereoPcm(w);
        std::ifstream header(w, std::ios::binary);
        unsigned char bytes[28] = {};
        if (header.read(reinterpret_cast<char *>(bytes), sizeof bytes))
            c.rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | static_cast<unsigned>(bytes[27]) << 24;
        std::ifstream in(w.substr(0, w.size() - 4) + ".log");
        PeriodLine l{};
        while (in >> l.us >> l.firstFrame >> l.rate) c.log.push_back(l);
        captures.push_back(std::move(c));
    }
    return captures;
}

// Waits until the newest capture in dir holds what `enough` asks for, reading it back every 100 ms
// while it is written: that capture as it was then, or the newest (or none) after timeoutMs. A busy
// machine starts and plays sound late, and the consumption watch may restart it into a new capture:
// a test waits for the sound, not a time.
template <typename Enough>
std::optional<Capture> waitForCapture(const std::string &dir, Enough enough, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<Capture> captures = readCaptures(dir);
        if (!captures.empty() && enough(captures.back())) return std::move(captures.back());
        if (std::chrono::steady_clock::now() > end) {
            if (captures.empty()) return std::nullopt;
            return std::move(captures.back());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Samples a clock function every millisecond on its own thread: (steady-clock µs, value). A
// reading whose thread was held back during the call is left out: it has no one moment.
class ClockSampler {
public:
    template <typename F>
    explicit ClockSampler(F clock) : thread_([this, clock] {
          while (!stop_) {
              const auto before = std::chrono::steady_clock::now();
              const int64_t value = clock();
              const auto after = std::chrono::steady_clock::now();
              const long long us =
                  std::chrono::duration_cast<std::chrono::microseconds>(before.time_since_epoch()).count();
              if (after - before < std::chrono::microseconds(500)) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  samples_.push_back({us, value});
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
      }) {}
    ~ClockSampler() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The clock at time us, carried forward from the last sample before it; -1 when none valid.
    int64_t at(long long us) const {
        const std::pair<long long, int64_t> *best = nullptr;
        for (const auto &s : samples_)
            if (s.first <= us && s.second >= 0) best = &s;
            else if (s.first > us) break;
        if (!best || us - best->first > 20000) return -1;
        return best->second + (us - best->first) * 27;
    }
    // The last reading taken at or before time us (-1 among them where the clock was); -1 when
    // none. Readings of a held-back sampler are left out, so the last may be older than 20 ms.
    int64_t lastAt(long long us) const {
        int64_t last = -1;
        for (const auto &s : samples_) {
            if (s.first > us) break;
            last = s.second;
        }
        return last;
    }
    // Every sample taken; read once finished.
    const std::vector<std::pair<long long, int64_t>> &samples() const { return samples_; }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<long long, int64_t>> samples_;
    std::thread thread_;
};

// Where a capture's sink ran dry: (from, to) in steady-clock µs, between the end of what was
// written and the next period, which started late.
inline std::vector<std::pair<long long, long long>> dryGaps(const Capture &c, int rate = 48000) {
    std::vector<std::pair<long long, long long>> gaps;
    for (size_t i = 1; i < c.log.size(); ++i) {
        const long long end =
            c.log[i - 1].us + static_cast<long long>((c.log[i].firstFrame - c.log[i - 1].firstFrame) * 1000000 / rate);
        if (c.log[i].us - end > 1000) gaps.emplace_back(end, c.log[i].us);
    }
    return gaps;
}

// Onsets of the tone's clicks in interleaved stereo: the first frame of each loud burst.
inline std::vector<size_t> clickFrames(const std::vector<int16_t> &pcm, int rate = 48000) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int{s}));
    const int threshold = peak * 55 / 100;
    std::vector<size_t> onsets;
    size_t last = 0;
    for (size_t f = 0; f < pcm.size() / 2; ++f) {
        if (std::abs(int{pcm[2 * f]}) < threshold) continue;
        if (onsets.empty() || f - last > static_cast<size_t>(rate / 2)) onsets.push_back(f);
        last = f;
    }
    return onsets;
}


// The longest stretch of a capture played at rate 1.0 (the rate control may bend the rest): its
// samples, its first WAV frame and its range of log lines. A capture's first 4096 frames are left
// out: a decoder that starts on a stream differs from ffmpeg's, which decoded what came before,
// until its filter bank has run a frame or two.
struct RateOneStretch {
    std::vector<int16_t> samples;
    size_t from = 0, firstLine = 0, endLine = 0;
};

inline RateOneStretch stretchAtRateOne(const Capture &c) {
    RateOneStretch r;
    for (size_t i = 0; i < c.log.size();) {
        size_t j = i;
        while (j < c.log.size() && c.log[j].rate == 1.0) ++j;
        if (j - i > r.endLine - r.firstLine) r.firstLine = i, r.endLine = j;
        i = j + 1;
    }
    if (r.endLine == r.firstLine) return r;
    r.from = std::max<size_t>(c.log[r.firstLine].firstFrame, 4096);
    const size_t to = r.endLine < c.log.size() ? c.log[r.endLine].firstFrame : c.wav.size() / 2;
    if (to <= r.from) return r;
    r.samples.assign(c.wav.begin() + static_cast<std::ptrdiff_t>(2 * r.from),
                     c.wav.begin() + static_cast<std::ptrdiff_t>(2 * to));
    return r;
}

// The first frame, from `from` on, of the first silence the PCM queue played when its ring ran dry
// (a block of silence, or the part of one the stop left at the end); the capture's end when none.
inline size_t firstDrySilence(const Capture &c, size_t from) {
    const size_t frames = c.wav.size() / 2;
    size_t zeros = 0;
    for (size_t f = from; f < frames; ++f) {
        zeros = (c.wav[2 * f] == 0 && c.wav[2 * f + 1] == 0) ? zeros + 1 : 0;
        if (zeros >= 4096 || f + 1 == frames) return f + 1 - zeros;
    }
    return frames;
}

// The PCM queue's capture from frame 4096 on (past its three frames of silence and the decoder's
// first frames) up to the first silence it played when its ring ran dry; played at rate 1.0 all
// along.
inline RateOneStretch pcmStretch(const Capture &c) {
    RateOneStretch r;
    r.from = 4096;
    r.endLine = c.log.size();
    const size_t end = firstDrySilence(c, r.from);
    if (end > r.from)
        r.samples.assign(c.wav.begin() + static_cast<std::ptrdiff_t>(2 * r.from),
                         c.wav.begin() + static_cast<std::ptrdiff_t>(2 * end));
    return r;
}

struct ClickError {
    long long heardUs;
    double errorMs;
};

// For each click of the stretch (which lies at `offset` frames in a reference whose frame 0 has
// the time referencePts) heard later than skipUs after the capture began: the clock's error when
// it was heard. Samples are 48 kHz.
inline std::vector<ClickError> clickClockErrors(const Capture &c, const RateOneStretch &s, long offset,
                                                int64_t referencePts, const ClockSampler &sampler,
                                                long long skipUs) {
    std::vector<ClickError> errors;
    for (size_t f : clickFrames(s.samples)) {
        const size_t frame = s.from + f;
        size_t line = s.firstLine;
        while (line + 1 < s.endLine && c.log[line + 1].firstFrame <= frame) ++line;
        const long long heardUs =
            c.log[line].us + static_cast<long long>((frame - c.log[line].firstFrame) * 1000000 / 48000);
        const int64_t clock = sampler.at(heardUs);
        if (clock < 0 || heardUs < c.log.front().us + skipUs) continue;
        const int64_t expected = referencePts + (offset + static_cast<int64_t>(f)) * 27000000 / 48000;
        errors.push_back({heardUs, static_cast<double>(clock - expected) / 27000});
    }
    return errors;
}

// After a playback: one display round of the subtitle timing, run here, shows a picture due at
// `duePts` and holds one at `laterPts` (90 kHz, under 5 s ahead of the clock pushed last), which is
// what it does only when the engine pushed its clock. No picture is left queued.
inline bool subtitleRoundPacedByTheClock(int64_t duePts, int64_t laterPts) {
    SubtitleDisplayItem_T due{};
    due.pts = duePts;
    SubtitleDisplayItem_T later{};
    later.pts = laterPts;
    module_SaveSubtitleInfo(&due);
    module_SaveSubtitleInfo(&later);
    module_SubtitleDisplayTick();
    SubtitleDisplayItem_T next{};
    const bool paced = module_GetSubtitleInfo(&next, laterPts) == 0 && next.pts == laterPts;
    module_DropAllSubtitleInfo();
    return paced;
}

}  // namespace zeb::test
