/*
 * Collects event bus deliveries in one growing vector that tests address by index. listen()
 * subscribes record() to UI events; record() appends each delivery and wakes the waiters. mark()
 * gives the index from which entries() and waitFor() look, so a test takes it before it triggers
 * something. One mutex guards both the entries and the list of subscribed events.
 */
#include "ui_event_log.h"

#include <algorithm>
#include <new>

#include "mw_event.h"

namespace zeb::test {

UiEventLog::UiEventLog() { EVENT_Init(); }

UiEventLog &UiEventLog::instance() {
    // Never destroyed: the "Event" task may deliver while the process exits.
    static UiEventLog *log = new UiEventLog();
    return *log;
}

void UiEventLog::listen(std::initializer_list<u32> events) {
    for (u32 event : events) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // An event listed before is skipped, so its callback is registered once. The inner
            // block ends before the registration, which therefore runs without lock_ held.
            if (std::find(listening_.begin(), listening_.end(), event) != listening_.end()) continue;
            listening_.push_back(event);
        }
        EVENT_RegisterNotifyCallback(&UiEventLog::record, this, EVENT_MODULE_UI, event);
    }
}

void UiEventLog::record(u32, u32 event, void *user, const void *data, u32 length) {
    auto *self = static_cast<UiEventLog *>(user);
    Entry entry{event, {}, std::chrono::steady_clock::now()};
    if (data && length) entry.payload.assign(static_cast<const u8 *>(data), static_cast<const u8 *>(data) + length);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->entries_.push_back(std::move(entry));
    self->changed_.notify_all();
}

size_t UiEventLog::mark() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

std::vector<UiEventLog::Entry> UiEventLog::entries(size_t from) {
    std::lock_guard<std::mutex> guard(lock_);
    if (from >= entries_.size()) return {};
    return std::vector<Entry>(entries_.begin() + static_cast<long>(from), entries_.end());
}

long UiEventLog::waitFor(size_t from, const std::function<bool(const Entry &)> &match, int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    long found = -1;
    // Kept outside the predicate, so a wake-up looks just at entries not yet tried. `match` runs
    // with lock_ held and must not call the log's locking methods.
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

}  // namespace zeb::test
