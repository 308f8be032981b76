/*
 * Copies the tuner commands handed to its sink into one list under a mutex, so that a test can
 * read them or wait for them while other threads post.
 */
#include "tuner_request_spy.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace zeb::test {
namespace {

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<TunerRequest> g_requests;

}  // namespace

TunerBaseParam_t TunerRequest::tuning() const {
    TunerBaseParam_t t{};
    // A payload of any other size leaves the record zeroed, so the copy never reads past the
    // vector or fills the record partly.
    if (cmd == TUNER_CMD_LOCK && payload.size() == sizeof t) std::memcpy(&t, payload.data(), sizeof t);
    return t;
}

namespace TunerSpy {

void clear() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.clear();
}

std::vector<TunerRequest> requests() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_requests;
}

bool waitForCount(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> guard(g_lock);
    // The count is tested before sleeping, so requests posted before this call are enough; false
    // means the time ran out first.
    return g_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return g_requests.size() >= count; });
}

}  // namespace TunerSpy
}  // namespace zeb::test

namespace {

void keepRequest(u32 cmd, const void *data, u32 length) {
    zeb::test::TunerRequest request{cmd, {}, std::chrono::steady_clock::now()};
    if (data && length) request.payload.assign(static_cast<const u8 *>(data), static_cast<const u8 *>(data) + length);
    std::lock_guard<std::mutex> guard(zeb::test::g_lock);
    zeb::test::g_requests.push_back(std::move(request));
    zeb::test::g_changed.notify_all();
}

// The comma expression makes the call part of this constant's initialisation. The mutex, condition
// and list stand above it in the same file and so are initialised first.
[[maybe_unused]] const bool g_installed = (Tuner_SetRequestSink(keepRequest), true);

}  // namespace
