// Walks a buffer of APDUs the way the CI resources do: decode a head, count the bytes left, go on
// behind the body. Also drives the cursor readers at positions taken from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ci_apdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so any read past the input is caught.
    std::vector<u8> bytes(data, data + size);
    const u8 *apdu = bytes.data();
    i64 left = static_cast<i64>(size);
    while (left > 0) {
        u32 tag = 0;
        u32 length = 0;
        const u8 *body = decode_apdu(apdu, static_cast<u32>(left), &tag, &length);
        if (!body) break;
        left -= (body - apdu) + static_cast<i64>(length);
        if (left < 0) break;
        volatile u8 sink = 0;
        for (u32 i = 0; i < length; ++i) sink = sink ^ body[i];
        apdu = body + length;
    }

    apdu_buf_t cursor{bytes.data(), static_cast<i32>(size)};
    for (size_t i = 0; i + 1 < size; i += 2) {
        i32 last = 0;
        const i32 position = static_cast<i8>(bytes[i]);
        KS_ApduTagRead(&cursor, position, &last);
        KS_ApduLengthFieldRead(&cursor, static_cast<i32>(bytes[i + 1]), &last);
    }
    u32 length = 0;
    if (size) asnReadApduLengthField(bytes.data(), static_cast<u32>(size), &length);
    return 0;
}
