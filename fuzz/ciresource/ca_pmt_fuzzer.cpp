// Arbitrary bytes as a PMT section turned into a CA PMT. The section sits in its own allocation, so
// a read past it shows; a CA PMT that comes out must be a whole APDU whose body is no longer than
// the section allows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ci_cas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<u8> section(data, data + size);
    std::vector<u8> apdu(size + CAS_APDU_OVERHEAD);
    u32 length = static_cast<u32>(apdu.size());
    if (cas_format_ca_pmt(CAS_LIST_MANAGEMENT_ONLY, section.data(), static_cast<u32>(size), apdu.data(), &length) != 0) {
        return 0;
    }
    if (length < 4 + 6 || apdu[0] != 0x9F || apdu[1] != 0x80 || apdu[2] != 0x32) __builtin_trap();
    const u32 field = apdu[3] < 0x80 ? 1 : 1 + (apdu[3] & 0x7F);
    u32 body = apdu[3];
    if (apdu[3] >= 0x80) {
        body = 0;
        for (u32 i = 1; i < field; ++i) body = (body << 8) | apdu[3 + i];
    }
    if (3 + field + body != length || body > size + 8) __builtin_trap();
    if (apdu[3 + field] != CAS_LIST_MANAGEMENT_ONLY) __builtin_trap();
    return 0;
}
