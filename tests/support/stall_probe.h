#pragma once
// How long this process's threads are held back while a check runs. Playback is timed on the wall
// clock; a machine that holds threads back this long makes frames and display rounds late in
// truth, so checks of timing allow for what was measured here instead of failing on it.

#include <atomic>
#include <chrono>
#include <thread>

namespace zeb::test {

// A thread that asks to wake every 2 ms and keeps the longest it overslept.
class StallProbe {
public:
    static constexpr long long kStallMs = 50;
    StallProbe()
        : thread_([this] {
              using namespace std::chrono;
              while (!stop_) {
                  const auto asked = steady_clock::now() + milliseconds(2);
                  std::this_thread::sleep_until(asked);
                  const long long late = duration_cast<milliseconds>(steady_clock::now() - asked).count();
                  if (late > longestMs_) longestMs_ = late;
              }
          }) {}
    ~StallProbe() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long long longestMs() const { return longestMs_; }
    bool stalled() const { return longestMs_ >= kStallMs; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> longestMs_{0};
    std::thread thread_;
};

}  // namespace zeb::test
