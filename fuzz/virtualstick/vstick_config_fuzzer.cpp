// Arbitrary text as a "stick.ini": every line is applied or refused with a message, and whatever
// the frequency sections say is read back through the frequency lookup.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stick_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vstick::Config cfg;
    std::vector<std::string> errors;
    vstick::parseConfig(std::string(reinterpret_cast<const char *>(data), size), cfg, errors);
    for (uint32_t khz : {0u, 474000u, 482000u, 0xFFFFFFFFu}) (void)cfg.frequency(khz);
    return 0;
}
