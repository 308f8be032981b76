// The ADTS reader of the converter over arbitrary bytes: payloads stay inside the frame and the
// buffer, and the walk always ends.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "aac_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<u8> input(data, data + size);
    std::vector<u8> payload(kAacPayloadBufferBytes);
    AACConverter converter;
    size_t at = 0;
    while (at < input.size()) {
        i32 payloadLength = -1;
        const int used = converter.ReadADTSPacket(input.data() + at, static_cast<i32>(input.size() - at),
                                                  payload.data(), &payloadLength);
        if (used < 0 || static_cast<size_t>(used) > input.size() - at) std::abort();
        if (payloadLength < 0 || payloadLength > kAdtsMaxPayloadBytes || payloadLength > used) std::abort();
        if (used == 0) break;
        at += static_cast<size_t>(used);
    }
    return 0;
}
