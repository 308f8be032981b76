#pragma once
// Walks the APDUs one after another in a block the session layer delivered.

#include <algorithm>

#include "ci_apdu.h"
#include "ks_types.h"

namespace zeb::ci {

// Calls visit(tag, body, bodyLength) for each APDU of the block; false when an APDU's head or
// body does not lie within what remains (the walk stops there, that APDU is not visited).
template <typename Visit>
bool walkApdus(const u8 *data, u64 length, Visit visit) {
    u64 left = data ? length : 0;
    while (left > 0) {
        u32 tag = 0;
        u32 bodyLength = 0;
        const u8 *body = decode_apdu(data, static_cast<u32>(std::min<u64>(left, 0xFFFFFFFFu)), &tag, &bodyLength);
        if (!body) return false;
        const u64 headLength = static_cast<u64>(body - data);
        if (headLength + bodyLength > left) return false;
        visit(tag, body, bodyLength);
        data = body + bodyLength;
        left -= headLength + bodyLength;
    }
    return true;
}

// The bytes of the APDU at the start of the block, head and body, when they lie within it; else 0.
inline u32 wholeApduLength(const u8 *apdu, u32 length) {
    u32 tag = 0;
    u32 bodyLength = 0;
    const u8 *body = decode_apdu(apdu, length, &tag, &bodyLength);
    if (!body) return 0;
    const u64 total = static_cast<u64>(body - apdu) + bodyLength;
    return total <= length ? static_cast<u32>(total) : 0;
}

// Calls visit(apdu, apduLength) for each whole APDU of the block, head and body; false when one does
// not lie within what remains (the walk stops there, that APDU is not visited).
template <typename Visit>
bool splitApdus(const u8 *data, u32 length, Visit visit) {
    while (data && length > 0) {
        const u32 one = wholeApduLength(data, length);
        if (one == 0) return false;
        visit(data, one);
        data += one;
        length -= one;
    }
    return true;
}

}  // namespace zeb::ci
