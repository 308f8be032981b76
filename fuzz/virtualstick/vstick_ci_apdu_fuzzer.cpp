// Arbitrary bytes as an APDU block the host sends on the CA module's resource-manager session. The
// module must never crash, whatever the host sends; its answers are drained.

#include <cstddef>
#include <cstdint>

#include "vstick_control.h"

namespace {

constexpr unsigned kResourceManager = 0x00010041;
constexpr unsigned kSession = 1;

bool prepared() {
    vstick_configure(nullptr);
    vstick_ci_attach();
    vstick_ci_request_t request{};
    while (vstick_ci_next_request(&request, 0)) {
    }
    vstick_ci_session_answer(kResourceManager, kSession, 0);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = prepared();
    (void)ready;
    vstick_ci_deliver(kSession, data, size);
    static vstick_ci_request_t request{};
    while (vstick_ci_next_request(&request, 0)) {
    }
    return 0;
}
