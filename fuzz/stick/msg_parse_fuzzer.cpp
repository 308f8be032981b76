// Feeds the command reader's reassembly with the input cut into reads of varying size (split,
// joined, garbage and huge-length frames), as the USB command thread does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ks_trace.h"
#include "stick_cmd_channel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The dispatch posts to a tuner task that does not run; its refusals would flood the output.
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    u32 kept = 0;
    while (input.remaining_bytes() > 0) {
        const size_t readSize = input.ConsumeIntegralInRange<size_t>(1, 1024);
        // An exact-size copy, so any read past the chunk is caught.
        const std::vector<uint8_t> chunk = input.ConsumeBytes<uint8_t>(readSize);
        kept = MsgFeed(kept, chunk.data(), static_cast<u32>(chunk.size()));
        if (kept >= CAM_CMD_MSG_BUFFER_SIZE) std::abort();
    }
    return 0;
}
