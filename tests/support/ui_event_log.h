#pragma once
// Records the events the user interface (module 2) and the decoder bridge (module 4) would get,
// with their payloads and arrival times, in the order the event bus delivers them. One log per
// process, never destroyed (the bus has no unregistration); the first call starts the event bus.
// A middleware start registers its own module 4 callbacks over the log's: observeAt() then watches
// the decoder events from a cell of their own.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "mw_event.h"

namespace zeb::test {

class UiEventLog {
public:
    struct Entry {
        u32 event;
        std::vector<u8> payload;
        std::chrono::steady_clock::time_point at;
    };

    static UiEventLog &instance() {
        static UiEventLog &log = *new UiEventLog;
        return log;
    }

    // Also records the event as delivered to that module's cell.
    void observeAt(u32 module, u32 event) { EVENT_RegisterNotifyCallback(&UiEventLog::record, this, module, event); }

    // Index of the next event to come.
    size_t mark() {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_.size();
    }
    // Waits until `count` events of this id came from `from` on.
    bool waitFor(u32 event, size_t count, size_t from = 0,
                 std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, wait, [&] { return countLocked(event, from) >= count; });
    }
    // Waits until an entry from `from` on satisfies `match`; its index, or -1 after the time-out.
    long waitUntil(size_t from, const std::function<bool(const Entry &)> &match, int timeoutMs) {
        std::unique_lock<std::mutex> guard(lock_);
        long found = -1;
        size_t checked = from;
        changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (; checked < entries_.size(); ++checked) {
                if (match(entries_[checked])) {
                    found = static_cast<long>(checked);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The index of the first event of this id from `from` on, waiting for it; -1 after the time-out.
    long waitForEvent(size_t from, u32 event, int timeoutMs) {
        return waitUntil(from, [event](const Entry &e) { return e.event == event; }, timeoutMs);
    }
    size_t count(u32 event, size_t from = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        return countLocked(event, from);
    }
    std::vector<Entry> entries(size_t from = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        if (from >= entries_.size()) return {};
        return std::vector<Entry>(entries_.begin() + static_cast<long>(from), entries_.end());
    }
    // Payloads of this id from `from` on.
    std::vector<std::vector<u8>> payloads(u32 event, size_t from = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::vector<u8>> out;
        for (size_t i = from; i < entries_.size(); ++i) {
            if (entries_[i].event == event) out.push_back(entries_[i].payload);
        }
        return out;
    }
    std::vector<u32> events(size_t from = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<u32> out;
        for (size_t i = from; i < entries_.size(); ++i) out.push_back(entries_[i].event);
        return out;
    }
    // The last payload of this id, read as a record.
    template <typename Record>
    bool last(u32 event, Record *out) {
        const std::vector<std::vector<u8>> all = payloads(event);
        if (all.empty() || all.back().size() < sizeof(Record)) return false;
        std::memcpy(out, all.back().data(), sizeof(Record));
        return true;
    }

private:
    UiEventLog() {
        EVENT_Init();
        for (u32 event = 0; event < EVENT_COUNT; ++event) {
            const bool decoder = event >= EVENT_SET_DECODER_PLAY_START && event <= EVENT_SET_DECODER_PLAY_UPDATE;
            EVENT_RegisterNotifyCallback(&UiEventLog::record, this, decoder ? EVENT_MODULE_DECODER : EVENT_MODULE_UI,
                                         event);
        }
    }
    static void record(u32, u32 event, void *user, const void *data, u32 length) {
        auto *self = static_cast<UiEventLog *>(user);
        const auto *bytes = static_cast<const u8 *>(data);
        Entry entry{event, bytes ? std::vector<u8>(bytes, bytes + length) : std::vector<u8>{}, std::chrono::steady_clock::now()};
        std::lock_guard<std::mutex> guard(self->lock_);
        self->entries_.push_back(std::move(entry));
        self->changed_.notify_all();
    }
    size_t countLocked(u32 event, size_t from) const {
        size_t n = 0;
        for (size_t i = from; i < entries_.size(); ++i) n += entries_[i].event == event ? 1 : 0;
        return n;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

}  // namespace zeb::test
