#pragma once
// How long this process's threads are held back while a check runs. Playback is timed on the wall
// clock; a machine that holds threads back this long makes frames and display rounds late in
// truth, so checks of timing allow for what was measured here instead of failing on it.

#include <atomic>
#include <chrono>
#include <deque>
#include <utility>
#include <thread>

namespace zeb::test {

// A thread that asks to wake every 2 ms and keeps the longest it overslept, and the most it
// overslept in total within any one second: a thread held back a quarter of a second, at once or
// in many short waits, is what makes a pass or a display round late on the wall clock.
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
    void run() {
        using namespace std::chrono;
        std::deque<std::pair<steady_clock::time_point, long long>> lastSecond;
        long long sum = 0;
        while (!stop_) {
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
