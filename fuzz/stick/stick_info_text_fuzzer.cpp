// The stick's own texts as the command reader hands them over: input byte 0 even, the rest is its
// identity text (tag 18: "#"-separated fields and a chip id); odd, its operator service information
// (tag 82: "##"-separated fields). No event task runs, so the record sent with event 13 is dropped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ks_trace.h"
#include "stick_info.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // An exact-size copy, not terminated, so any read past the text is caught.
    const std::vector<uint8_t> text(data + 1, data + size);
    const auto length = static_cast<u32>(text.size());
    if ((data[0] & 1) == 0) {
        SAS_Dongle_SaveDongleInfo(text.data(), length);
    } else {
        SAS_Dongle_SaveCustomiseInfo(text.data(), length);
    }
    return 0;
}
