// The stick's status (tag 6) and lock-status (tag 66) answers as the tuner task hands them to the
// signal monitor: the record read, the lock debounce and the report to the callback. Each step
// takes a control byte (the answer's kind, the lock answer's outcome in between, a stop and start
// of the monitors as a channel change makes them) and an answer of any length cut from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ks_trace.h"
#include "signal_monitor.h"
#include "tuner.h"

namespace {

int g_user;
volatile u8 g_sink;

// The user interface's callback copies the record; this one reads every byte it is given, so a
// report past the answer is caught.
void report(const tuner_status_t *status, u32 length, void *user) {
    if (length < TUNER_STATUS_SIZE || user != &g_user) std::abort();
    const auto *bytes = reinterpret_cast<const u8 *>(status);
    const std::vector<u8> copy(bytes, bytes + length);
    g_sink = copy.back();
}

// The polls the monitors post go nowhere: no tuner task runs.
void dropRequest(u32, const void *, u32) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    Tuner_SetRequestSink(dropRequest);
    MONITOR_Init();
    MONITOR_SetSignNotifyCallback(report, &g_user);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    MONITOR_Stop(MONITOR_KIND_BOTH);
    MONITOR_Start(MONITOR_KIND_SIGNAL);
    while (input.remaining_bytes() > 0) {
        const u8 control = input.ConsumeIntegral<u8>();
        switch (control >> 6) {
        case 0: MONITOR_SetSignLockedStatus(control & 1); break;
        case 1:
            MONITOR_Stop(control % 3);
            MONITOR_Start(control / 3 % 3);
            break;
        default: break;
        }
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, 40);
        // An exact-size copy, so any read past the answer is caught.
        const std::vector<u8> answer = input.ConsumeBytes<u8>(length);
        MONITOR_NotifyStatus(control & 3, answer.empty() ? nullptr : answer.data(), static_cast<u32>(answer.size()));
    }
    return 0;
}
