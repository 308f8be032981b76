#pragma once
// Every request a module posts to the tuner (Tuner_SendCmd), kept instead of reaching a tuner
// task. An executable that links the object library tuner_request_spy has it set as the tuner's
// request sink before main, so the calls of the middleware land here; tests answer them by posting
// the stick's answers to the module themselves.

#include <chrono>
#include <vector>

#include "ks_types.h"
#include "tuner.h"

namespace zeb::test {

struct TunerRequest {
    u32 cmd;
    std::vector<u8> payload;
    std::chrono::steady_clock::time_point at;
    // The tuning record of a lock request (zeros for anything else).
    TunerBaseParam_t tuning() const;
};

namespace TunerSpy {
void clear();
std::vector<TunerRequest> requests();
// Waits until at least `count` requests were posted since the last clear().
bool waitForCount(size_t count, int timeoutMs);
}  // namespace TunerSpy

}  // namespace zeb::test
