#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace zeb::test {

// Path of a real broadcast capture, or "" when it is absent. The captures are in the folder named by
// the environment's ZEB_STREAMS_DIR, else by the CMake setting of that name (<source>/../shared/streams).
// Each call is noted, with the running test, in <ZEB_TEST_TMP>/capture-tests.log, which scripts/test
// counts.
std::string streamPath(const std::string &name);
std::string streamsDir();

// Path inside the source tree.
std::string sourcePath(const std::string &relative);

// A fresh empty folder, removed with its content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() followed by a '/', the form the middleware's path setters take.
    std::string withSlash() const { return path_ + "/"; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole file content; empty when it cannot be read.
std::string readFile(const std::string &path);

// Polls `condition` every 5 ms until it holds or the time is up.
template <typename Condition>
bool eventually(Condition condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace zeb::test

// Skips the current test cleanly when the capture is absent; else sets `var` to its path.
#define ZEB_REQUIRE_STREAM(var, name)                                       \
    const std::string var = ::zeb::test::streamPath(name);                  \
    if (var.empty()) GTEST_SKIP() << "capture " << (name) << " not present"
