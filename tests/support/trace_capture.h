/*
 * The hook registered with the trace service gets no object pointer, so the collected texts and
 * their lock are static; the hook appends under the lock and readers get copies.
 */
#pragma once
// Collects every text the trace service prints while a TraceCapture lives (one at a time).

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ks_trace.h"

namespace zeb::test {

class TraceCapture {
public:
    // Clears before registering, so texts of an earlier capture are gone and none printed after
    // registration is lost.
    TraceCapture() {
        clear();
        KS_RegistorDebugFun(&TraceCapture::hook);
    }
    ~TraceCapture() { KS_RegistorDebugFun(nullptr); }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }
    // Number of texts that contain `part`.
    size_t count(const std::string &part) const {
        // texts() takes the non-recursive lock itself, so it must not be held here. A text holding
        // `part` twice counts once.
        const std::vector<std::string> all = texts();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string &text) {
            return text.find(part) != std::string::npos;
        }));
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        texts_.clear();
    }

private:
    static long hook(u32, const char *text) {
        std::lock_guard<std::mutex> guard(lock_);
        texts_.emplace_back(text);
        return 0;
    }
    static inline std::mutex lock_;
    static inline std::vector<std::string> texts_;
};

}  // namespace zeb::test
