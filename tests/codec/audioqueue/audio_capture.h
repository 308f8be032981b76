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
#include <string>
#include <thread>
#include <vector>

#include "audio_reference.h"

namespace zeb::test {

struct PeriodLine {
    long long us;
    unsigned long long firstFrame;
    double rate;
};

struct Capture {
    std::vector<int16_t> wav;
    std::vector<PeriodLine> log;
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
        std::ifstream in(w.substr(0, w.size() - 4) + ".log");
        PeriodLine l{};
        while (in >> l.us >> l.firstFrame >> l.rate) c.log.push_back(l);
        captures.push_back(std::move(c));
    }
    return captures;
}

// Samples a clock function every millisecond on its own thread: (steady-clock µs, value).
class ClockSampler {
public:
    template <typename F>
    explicit ClockSampler(F clock) : thread_([this, clock] {
          while (!stop_) {
              const long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
              const int64_t value = clock();
              {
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

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<long long, int64_t>> samples_;
    std::thread thread_;
};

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

}  // namespace zeb::test
