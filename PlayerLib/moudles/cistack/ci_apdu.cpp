/*
 * Writes and reads the three parts of an APDU: tag, length_field and body. The two asn functions
 * hold the length coding, and both the cursor functions and decode_apdu go through them. A writer
 * appends at count and moves it on, so tag, length and body have to be written in that order. A
 * reader leaves the cursor alone and reports the index of the last byte it used, so the next part
 * starts one further. There is no shared state; each call works on the buffer it is given.
 */
#include "ci_apdu.h"

#include <cstring>

#include "byte_reader.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;

// Valid cursor for appending: a buffer and a non-negative position.
bool writable(const apdu_buf_t *buf) { return buf && buf->data && buf->count >= 0; }

// Most significant byte first: 0x9F8032 in 3 bytes becomes 9F 80 32. Bits above the given byte
// count are dropped.
void putBigEndian(u8 *dest, u32 value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) *dest++ = static_cast<u8>(value >> (8 * i));
}

// Whether the value of a length_field of `size` bytes fits the 32 bits it is read into: the bytes
// in front of its last four are 0.
bool fitsLength(const u8 *field, u32 size) {
    // The size includes the leading count byte, so the value starts at index 1. A field of 5 bytes
    // (0x84) has nothing to check; one of 7 bytes (0x86) must have zeros at indexes 1 and 2.
    for (u32 i = 1; i + 4 < size; ++i) {
        if (field[i] != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" {

u8 asnWriteApduLengthField(u8 *dest, u32 length) {
    u8 lengthBytes;
    // Picks the shortest form: 127 is written as 7F, 128 as 81 80 and 300 as 82 01 2C. Without
    // dest only the size is worked out, so a caller can measure first.
    if (length <= 0x7F) lengthBytes = 0;
    else if (length <= 0xFF) lengthBytes = 1;
    else if (length <= 0xFFFF) lengthBytes = 2;
    else if (length <= 0xFFFFFF) lengthBytes = 3;
    else lengthBytes = 4;
    if (dest) {
        if (lengthBytes == 0) {
            dest[0] = static_cast<u8>(length);
        } else {
            dest[0] = static_cast<u8>(0x80 | lengthBytes);
            putBigEndian(dest + 1, length, lengthBytes);
        }
    }
    return static_cast<u8>(lengthBytes + 1);
}

u8 asnReadApduLengthField(const u8 *src, u32 available, u32 *length) {
    if (!src) {
        if (length) *length = 0;
        return 0;
    }
    if (src[0] < 0x80) {
        if (length) *length = src[0];
        return 1;
    }
    // The count byte itself is included. A first byte of 0x80 gives a field of 1 with length 0,
    // and 0xFF gives the largest field, 128 bytes, which still fits the u8 result.
    const u32 fieldSize = (src[0] & 0x7Fu) + 1;
    if (fieldSize > available) {
        if (length) *length = 0;
        // The field is at most 128 bytes, so available is below 128 here and the cast loses
        // nothing.
        return static_cast<u8>(available);
    }
    zeb::ByteReader reader(src + 1, fieldSize - 1);
    u64 value = 0;
    while (!reader.atEnd()) value = (value << 8) | reader.u8();
    if (length) *length = static_cast<u32>(value);
    return static_cast<u8>(fieldSize);
}

const u8 *decode_apdu(const u8 *apdu, u32 size, u32 *tag, u32 *length) {
    if (!apdu || !tag || !length) {
        diag_printf_error(kTraceModule, "decode_apdu() - invalid parameter\r\n");
        return nullptr;
    }
    zeb::ByteReader reader(apdu, size);
    const u32 apduTag = reader.u24();
    // At least one byte must follow the tag, because asnReadApduLengthField looks at its first
    // byte without checking available. The outputs are set only after the last check, so a refused
    // APDU leaves them as they were.
    if (!reader.ok() || reader.atEnd()) return nullptr;
    const u32 available = static_cast<u32>(reader.remaining());
    u32 bodyLength = 0;
    const u8 fieldSize = asnReadApduLengthField(reader.current(), available, &bodyLength);
    // A field that runs past the data comes back as the available count with length 0.
    if (reader.peek() >= 0x80 && (reader.peek() & 0x7Fu) + 1 > available) return nullptr;
    // A longer value claims more than any data holds; its low 32 bits are not its length.
    if (!fitsLength(reader.current(), fieldSize)) return nullptr;
    *tag = apduTag;
    *length = bodyLength;
    // For 9F 80 32 03 and three body bytes this is apdu + 4, with tag 0x9F8032 and length 3.
    return apdu + APDU_TAG_SIZE + fieldSize;
}

int KS_ApduTagWrite(apdu_buf_t *buf, u32 tag) {
    if (!writable(buf)) {
        diag_printf_error(kTraceModule, "KS_ApduTagWrite() - invalid argument\r\n");
        return -1;
    }
    putBigEndian(buf->data + buf->count, tag, APDU_TAG_SIZE);
    buf->count += APDU_TAG_SIZE;
    return 0;
}

int KS_ApduLengthFieldWrite(apdu_buf_t *buf, u32 length) {
    if (!writable(buf)) {
        diag_printf_error(kTraceModule, "KS_ApduLengthFieldWrite() - invalid argument\r\n");
        return -1;
    }
    buf->count += asnWriteApduLengthField(buf->data + buf->count, length);
    return 0;
}

int appBodyFieldWrite(apdu_buf_t *buf, const u8 *body, u32 length) {
    // An empty body may come with a null pointer; then nothing is copied and count stays put.
    if (!writable(buf) || (!body && length)) {
        diag_printf_error(kTraceModule, "appBodyFieldWrite() - invalid argument\r\n");
        return -1;
    }
    if (length) std::memcpy(buf->data + buf->count, body, length);
    buf->count += static_cast<i32>(length);
    return 0;
}

u32 KS_ApduTagRead(const apdu_buf_t *buf, i32 position, i32 *last) {
    if (!buf || !buf->data || !last) {
        diag_printf_error(kTraceModule, "KS_ApduTagRead() - invalid argument\r\n");
        return 0;
    }
    // A tag reaching past count would be read from beyond the data: refused like one past count.
    if (position < 0 || buf->count - position < APDU_TAG_SIZE) {
        *last = buf->count;
        return 0;
    }
    // With position 4 the tag takes bytes 4 to 6 and the index reported is 6, so the length_field
    // is read at 7.
    zeb::ByteReader reader(buf->data + position, APDU_TAG_SIZE);
    *last = position + APDU_TAG_SIZE - 1;
    return reader.u24();
}

u32 KS_ApduLengthFieldRead(const apdu_buf_t *buf, i32 position, i32 *last) {
    if (!buf || !buf->data || !last) {
        diag_printf_error(kTraceModule, "KS_ApduLengthFieldRead() - invalid argument\r\n");
        return 0;
    }
    if (position < 0 || position >= buf->count) {
        *last = buf->count;
        return 0;
    }
    u32 length = 0;
    // A field cut short by count gives length 0 and takes up what is left, so the index reported
    // is then count - 1, not count.
    const u8 size = asnReadApduLengthField(buf->data + position, static_cast<u32>(buf->count - position), &length);
    *last = position + size - 1;
    return length;
}

}  // extern "C"
