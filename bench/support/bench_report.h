#pragma once
// Benchmarks print one figure per line as "name: value unit", so runs can be compared with diff.

#include <chrono>
#include <cstdio>

namespace zeb::bench {

inline void report(const char *name, double value, const char *unit) { std::printf("%s: %.1f %s\n", name, value, unit); }

// Seconds taken by fn().
template <typename Fn>
double seconds(Fn &&fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace zeb::bench
