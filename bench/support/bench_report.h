#pragma once
// Benchmarks print one figure per line as "name: value unit", so runs can be compared with diff.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace zeb::bench
