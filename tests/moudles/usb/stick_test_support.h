#pragma once
// Helpers for tests that run the middleware over the virtual stick.
//
// A test executable that uses them links the object library stick_test_support and the link option
// -Wl,--wrap=usb_bulk_write, so every bulk write of the middleware passes through BulkWriteSpy.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ks_types.h"
#include "tuner.h"
#include "zeb_test.h"

namespace zeb::test {

using Bytes = std::vector<u8>;

// The tuning record the zapper builds for a DVB-T2 frequency without a PLP, 8 MHz.
TunerBaseParam_t tuning(unsigned khz);

// Transport-stream packets of PID 0x100 with a running continuity counter.
Bytes tsPackets(size_t count);

// A folder for the virtual stick: stick.ini (short reset absence, pacing as asked, plus extra
// lines) and fixture multiplexes; configure() loads it into the stick.
class StickFolder {
public:
    explicit StickFolder(const std::string &extraIni = "", const std::string &pacing = "none");
    // Writes <khz>.ts with `packets` packets.
    void addMultiplex(unsigned khz, size_t packets = 1024);
    void configure();
    const TempDir &dir() const { return dir_; }

private:
    TempDir dir_;
};

// Records the stick events 5, 6 and 7 as the user interface would receive them (module 2).
// The bus has no unregistration and delivers on its own task, so there is one log per process that
// is never destroyed; the first call starts the event bus.
class StickEventLog {
public:
    struct Entry {
        u32 event;
        std::chrono::steady_clock::time_point at;
    };
    static StickEventLog &instance();

    // Index of the next event to come.
    size_t mark();
    // Waits until the events recorded from `from` on are `expected` (and more may follow).
    bool waitFor(size_t from, const std::vector<u32> &expected, int timeoutMs);
    std::vector<u32> events(size_t from);
    Entry at(size_t index);

private:
    StickEventLog();
    static void record(u32 module, u32 event, void *user, const void *data, u32 length);
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// Every bulk write the middleware makes, as the stick receives it.
struct BulkWrite {
    int endpoint;
    Bytes bytes;
    int result;
};

namespace BulkWriteSpy {
void clear();
std::vector<BulkWrite> writes();
// Lets at most `bytes` of each write through (0: all), so writes come back short, and makes each
// limited write take a little time.
void limitWrites(int bytes);
// Waits until `count` writes to the command endpoint with a result of 0 or more were seen.
bool waitForCommandWrites(size_t count, int timeoutMs);
}  // namespace BulkWriteSpy

// The whole frames written, joined from the command-endpoint writes (zero-length packets left out).
Bytes commandBytes(const std::vector<BulkWrite> &writes);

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
