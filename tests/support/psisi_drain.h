#pragma once
// Waits until the psisi task has handled everything posted before: the task traces a message of a
// type it does not know, and handles messages in order. `type` is a number no message uses (from
// 1000 up), new for each call.

#include <chrono>
#include <string>
#include <thread>

#include "psisi.h"
#include "trace_capture.h"

namespace zeb::test {

inline bool drainPsisiTask(const TraceCapture &trace, u32 type) {
    const std::string marker = "recv msg type is " + std::to_string(type) + ".";
    if (PSISI_SendCmd(0, type, nullptr, 0) != 1) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (trace.count(marker) == 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zeb::test
