#pragma once
// The middleware started as the program starts it, over the virtual stick serving a folder of
// multiplexes, and driven only through its public entry points: scan and zapper commands in, events
// and the signal callback out, the stick seen through its test controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel.h"
#include "ks_types.h"
#include "search.h"
#include "signal_monitor.h"
#include "ui_event_log.h"
#include "zeb_test.h"

namespace zeb::test {
struct EngineStart;
}

namespace e2e {

using Bytes = std::vector<u8>;
using zeb::test::UiEventLog;

// Generous waits: the tests also run on a loaded two-core machine and under sanitizers.
constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 120000;
constexpr int kZapWaitMs = 30000;

// Faster than real time but no faster than the demultiplexer takes it: with an unpaced stream its
// queue stays full of the previous tuning's packets, whose tables then pass for the new one's.
constexpr unsigned kFastRate = 40000000;

// The last status answers the signal monitor reported, as the user interface's callback sees them.
struct SignalReport {
    u32 khz;
    u8 plpId;
    u8 lock;
};

class MiddlewareTest : public ::testing::Test {
protected:
    // Configures the stick with `folder` and starts the middleware in the program's order, with the
    // playback engine when given (a fixture built with it); waits until the stick is ready.
    void start(const std::string &folder, bool paced = false, const zeb::test::EngineStart *engine = nullptr);
    void TearDown() override;

    static void searchCmd(u32 cmd, const Bytes &payload = {});
    static void searchCmd(u32 cmd, const std::string &text) { searchCmd(cmd, Bytes(text.begin(), text.end())); }
    static void zapperCmd(u32 cmd, const Bytes &payload = {});
    // The manual scan page's tuning of a typed frequency: 8 MHz, DVB-T2, no PLP.
    static void manualLock(u32 khz);

    // Waits for the final report (100 percent) or event 1 after `from`; the entry's index or -1.
    long waitForScanEnd(size_t from, int timeoutMs = kScanWaitMs);
    // Every event 0 from `from` on.
    std::vector<SearchProgressInfo_t> progressReports(size_t from);
    // Waits until the signal callback reports the frequency (and PLP, unless -1) with that lock.
    bool waitForSignal(u32 khz, int plpId, u8 lock, int timeoutMs = kStickWaitMs);
    // Runs an automatic scan to its end; false when it did not end with the final report.
    bool scanAll();

    // Returns once every event posted before has been delivered to all its callbacks: a marker
    // event (9, which nothing in the middleware sends) comes after them.
    void settleEvents();

    // Tune requests the stick received (private tag 3) since the start.
    static size_t tunesSent();

    // The original list in list order.
    static std::vector<service_info_t> originalList();

    UiEventLog &log_ = UiEventLog::instance();
    zeb::test::TempDir data_;  // the middleware's data directory
    const char *dataDirectory_ = nullptr;
    const char *databaseDirectory_ = nullptr;  // "SqliteDateBase/" in it
};

service_info_t recordOf(u16 onid, u16 tsid, u16 sid);

// The 24-bit tag of an APDU, 0 when it is shorter than a tag.
u32 tagOf(const Bytes &apdu);

// An APDU the stick's CA module received, with the milliseconds since its configuration.
struct ModuleApdu {
    unsigned long long ms;
    Bytes apdu;
};
// What the module received on its session to the resource, in order; only those of one tag.
std::vector<ModuleApdu> moduleReceived(u32 resource);
std::vector<ModuleApdu> moduleReceivedTag(u32 resource, u32 tag);

// Fills `folder` with links to the multiplexes of `demo` and a stick.ini of the demo's settings,
// its own [ci] section left out, followed by a [ci] section of these lines.
void demoFolderWithCi(const zeb::test::TempDir &folder, const std::string &demo, const std::string &ciLines);

}  // namespace e2e
