/*
 * Writes and reads the channel's numbers of 2, 3 and 4 bytes, most significant byte first, with
 * one template behind the three writers.
 */
#include "byte_reader.h"
#include "stick_cmd_channel.h"

namespace {

template <typename T>
T writeBigEndian(u8 *dest, T value, int bytes) {
    if (dest) {
        for (int i = bytes - 1; i >= 0; --i) *dest++ = static_cast<u8>(value >> (8 * i));
    }
    return value;
}

}  // namespace

extern "C" {

u16 asnWriteInt16(u8 *dest, u16 value) { return writeBigEndian(dest, value, 2); }
// The buffer gets the low three bytes only, yet the whole value is returned: 0x01020304 writes 02
// 03 04.
u32 asnWriteInt24(u8 *dest, u32 value) { return writeBigEndian(dest, value, 3); }
u32 asnWriteInt32(u8 *dest, u32 value) { return writeBigEndian(dest, value, 4); }

u16 asnReadInt16(const u8 *src) { return zeb::ByteReader(src, 2).u16(); }
u32 asnReadInt24(const u8 *src) { return zeb::ByteReader(src, 3).u24(); }
u32 asnReadInt32(const u8 *src) { return zeb::ByteReader(src, 4).u32(); }

}  // extern "C"
