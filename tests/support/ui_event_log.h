#pragma once
// Records the events the user interface would receive (event bus module 2), with their payloads.
// The bus has no unregistration and delivers on its own task, so there is one log per process that
// is never destroyed; the first call starts the event bus.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "ks_types.h"

namespace zeb::test {

class UiEventLog {
public:
    struct Entry {
        u32 event;
        std::vector<u8> payload;
        std::chrono::steady_clock::time_point at;
    };

    static UiEventLog &instance();
    // Registers for these events (once each).
    void listen(std::initializer_list<u32> events);

    // Index of the next entry to come.
    size_t mark();
    std::vector<Entry> entries(size_t from = 0);
    // Waits until an entry from `from` on satisfies `match`; its index, or -1 after the time-out.
    long waitFor(size_t from, const std::function<bool(const Entry &)> &match, int timeoutMs);
    long waitForEvent(size_t from, u32 event, int timeoutMs) {
        return waitFor(from, [event](const Entry &e) { return e.event == event; }, timeoutMs);
    }

private:
    UiEventLog();
    static void record(u32 module, u32 event, void *user, const void *data, u32 length);
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::vector<u32> listening_;
};

}  // namespace zeb::test
