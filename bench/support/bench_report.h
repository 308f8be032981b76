#pragma once
// Benchmarks print one figure per line as "name: value unit", so runs can be compared with diff.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace zeb::bench {

inline void report(const char *name, double value, const char *unit) { std::printf("%s: %.1f %s\n", name, value, unit); }

// Path of a real capture: in ZEB_STREAMS_DIR of the environment, else of the build's setting.
inline std::string streamPath(const char *name) {
    const char *dir = std::getenv("ZEB_STREAMS_DIR");
    return std::string(dir && *dir ? dir : ZEB_STREAMS_DIR) + "/" + name;
}

// Seconds taken by fn().
template <typename Fn>
double seconds(Fn &&fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of each of two loops run in turns (a, b, a, b, ...): an anchor run only after ours
// would see another load of the machine than ours did.
template <typename A, typename B>
std::pair<double, double> bestSecondsInTurns(int runs, A &&a, B &&b) {
    std::pair<double, double> best{1e30, 1e30};
    for (int run = 0; run < runs; ++run) {
        best.first = std::min(best.first, seconds(a));
        best.second = std::min(best.second, seconds(b));
    }
    return best;
}

}  // namespace zeb::bench
