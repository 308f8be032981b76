#pragma once
// A moment a task waits for besides its queue (an answer's time-out, a retry): the task receives
// with remainingMs() and, when the receive times out, asks expired().

#include "ks_os.h"
#include "ks_types.h"

namespace zeb {

class Deadline {
public:
    void arm(u64 ms) { at_ = KS_OsMsecCountGet() + ms; armed_ = true; }
    void clear() { armed_ = false; }
    bool armed() const { return armed_; }
    // KS_WAIT_FOREVER when not armed; 0 once due.
    u32 remainingMs() const {
        if (!armed_) return KS_WAIT_FOREVER;
        const u64 now = KS_OsMsecCountGet();
        return at_ > now ? static_cast<u32>(at_ - now) : 0;
    }
    // True once, when armed and due; it is then cleared.
    bool expired() {
        if (!armed_ || KS_OsMsecCountGet() < at_) return false;
        armed_ = false;
        return true;
    }

private:
    u64 at_ = 0;
    bool armed_ = false;
};

}  // namespace zeb
