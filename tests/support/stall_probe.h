#pragma once
// How long this process's threads are held back while a check runs. Playback is timed on the wall
// clock; a machine that holds threads back this long makes frames and display rounds late in
// truth, so checks of timing allow for what was measured here instead of failing on it.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <thread>

namespace zeb::test {

// A thread that asks to wake every 2 ms and keeps the longest it overslept, and the most it
// overslept in total within any one second: a thread held back a quarter of a second, at once or
// in many short waits, is what makes a pass or a display round late on the wall clock. The probe
// is one thread: every 20 ms it also reads how long each thread of the process waited for a CPU
// (/proc schedstat), as a busy machine may hold the playing threads back and not the probe.
class StallProbe {
public:
    static constexpr long long kStallMs = 50;
    static constexpr long long kHeldInASecondMs = 250;
    StallProbe() : thread_([this] { run(); }) {}
    ~StallProbe() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long long longestMs() const { return longestUs_ / 1000; }
    long long worstSecondMs() const { return worstSecondUs_ / 1000; }
    bool stalled() const { return longestMs() >= kStallMs || worstSecondMs() >= kHeldInASecondMs; }

private:
    using Waits = std::map<std::string, long long>;  // tid: ns waited for a CPU so far

    static Waits runQueueWaits() {
        Waits waits;
        std::error_code error;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const std::string tid = task.path().filename().string();
            std::FILE *f = std::fopen((task.path() / "schedstat").c_str(), "r");
            if (!f) continue;
            unsigned long long ran = 0, waited = 0;
            if (std::fscanf(f, "%llu %llu", &ran, &waited) == 2) waits[tid] = static_cast<long long>(waited);
            std::fclose(f);
        }
        return waits;
    }

    // The most any thread waited for a CPU in the last second (µs), from 20 ms readings.
    void noteRunQueueWaits(std::deque<std::pair<std::chrono::steady_clock::time_point, Waits>> &readings) {
        const auto now = std::chrono::steady_clock::now();
        readings.emplace_back(now, runQueueWaits());
        while (now - readings.front().first > std::chrono::seconds(1)) readings.pop_front();
        const Waits &first = readings.front().second;
        for (const auto &[tid, waited] : readings.back().second) {
            const auto then = first.find(tid);
            const long long us = (waited - (then == first.end() ? waited : then->second)) / 1000;
            if (us > worstSecondUs_) worstSecondUs_ = us;
        }
    }

    void run() {
        using namespace std::chrono;
        std::deque<std::pair<steady_clock::time_point, long long>> lastSecond;
        std::deque<std::pair<steady_clock::time_point, Waits>> waits;
        long long sum = 0;
        for (unsigned round = 0; !stop_; ++round) {
            if (round % 10 == 0) noteRunQueueWaits(waits);
            const auto asked = steady_clock::now() + milliseconds(2);
            std::this_thread::sleep_until(asked);
            const auto woke = steady_clock::now();
            const long long late = duration_cast<microseconds>(woke - asked).count();
            if (late > longestUs_) longestUs_ = late;
            lastSecond.emplace_back(woke, late);
            sum += late;
            while (woke - lastSecond.front().first > seconds(1)) {
                sum -= lastSecond.front().second;
                lastSecond.pop_front();
            }
            if (sum > worstSecondUs_) worstSecondUs_ = sum;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long long> longestUs_{0};
    std::atomic<long long> worstSecondUs_{0};
    std::thread thread_;
};

}  // namespace zeb::test
