// Network description files: any text is either a description or refused with std::invalid_argument.

#include "network_description.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        const zeb::tsgen::NetworkSpec net = zeb::tsgen::parseNetworkDescription(std::string_view(reinterpret_cast<const char *>(data), size));
        for (const zeb::tsgen::MuxSpec &m : net.muxes) (void)net.servicesOf(m);
    } catch (const std::invalid_argument &) {
    }
    return 0;
}
