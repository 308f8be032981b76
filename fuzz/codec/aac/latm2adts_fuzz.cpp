// Latm2Adts over arbitrary bytes, call after call as a caller walks a stream: it must stay inside its
// buffers, always make progress or stop, and write only well-formed ADTS frames.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "latm2adts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<u8> input(data, data + size);  // exact size, so ASan sees any read past it
    std::vector<u8> output(kLatm2AdtsOutputBytes);
    size_t at = 0;
    while (at < input.size()) {
        i32 outputLength = -1, consumed = -1;
        const int result = Latm2Adts(input.data() + at, static_cast<i32>(input.size() - at), output.data(),
                                     &outputLength, &consumed);
        if (outputLength < 0 || outputLength > kLatm2AdtsOutputBytes) std::abort();
        if (outputLength > 0 ? result != outputLength
                             : result != LATM2ADTS_NO_FRAME && result != LATM2ADTS_NO_PAYLOAD)
            std::abort();
        if (consumed < 0 || static_cast<size_t>(consumed) > input.size() - at) std::abort();
        for (i32 f = 0; f < outputLength;) {
            const i32 length = ((output[f + 3] & 3) << 11) | (output[f + 4] << 3) | (output[f + 5] >> 5);
            if (output[f] != 0xFF || (output[f + 1] & 0xF6) != 0xF0 || length < 8 || f + length > outputLength)
                std::abort();
            f += length;
        }
        if (consumed == 0) break;
        at += static_cast<size_t>(consumed);
    }
    return 0;
}
