/*
 * Checks the byte-level helpers against small hand-written buffers: the big- and little-endian
 * reader, the bit reader, the writer and the MPEG CRC. The readers share one error rule: a read
 * past the end returns 0 and marks the reader as failed.
 */
#include <gtest/gtest.h>

#include "byte_reader.h"

namespace {

TEST(ByteReader, ReadsBigEndianAndStopsStickyAtTheEnd) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    zeb::ByteReader r(data, sizeof data);
    EXPECT_EQ(r.u8(), 0x12);
    EXPECT_EQ(r.u16(), 0x3456);
    EXPECT_EQ(r.u24(), 0x789ABCu);
    EXPECT_TRUE(r.ok());
    // The reads above took 1 + 2 + 3 of the 7 bytes. The failed read does not consume the last
    // one, as remaining() shows at the end.
    EXPECT_EQ(r.u16(), 0) << "only one byte is left";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0) << "the error is sticky";
    EXPECT_EQ(r.remaining(), 1u);
}

TEST(ByteReader, SubReaderBoundsInnerLengths) {
    const uint8_t data[] = {0x03, 0xAA, 0xBB, 0xCC, 0x05, 0x01};
    zeb::ByteReader r(data, sizeof data);
    zeb::ByteReader inner = r.sub(r.u8());
    EXPECT_EQ(inner.remaining(), 3u);
    inner.skip(3);
    EXPECT_TRUE(inner.ok());
    // The first sub() moved the outer reader past its 3 bytes, so this length is 5 with a single
    // byte left.
    zeb::ByteReader tooLong = r.sub(r.u8());
    EXPECT_FALSE(tooLong.ok());
    EXPECT_FALSE(r.ok()) << "a length past the end fails the outer reader too";
}

TEST(ByteReader, LittleEndianAndCopy) {
    const uint8_t data[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x01};
    zeb::ByteReader r(data, sizeof data);
    EXPECT_EQ(r.u16le(), 0x1234);
    EXPECT_EQ(r.u32le(), 0x12345678u);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.copy(out, 4));
    EXPECT_EQ(out[0], 0) << "a short copy zero-fills";
}

TEST(BitReader, ReadsFieldsMostSignificantFirst) {
    const uint8_t data[] = {0b10110010, 0xFF};
    zeb::BitReader b(data, sizeof data);
    EXPECT_EQ(b.read(1), 1u);
    EXPECT_EQ(b.read(3), 0b011u);
    EXPECT_EQ(b.read(4), 0b0010u);
    EXPECT_EQ(b.read(8), 0xFFu);
    EXPECT_TRUE(b.ok());
    EXPECT_EQ(b.read(1), 0u);
    EXPECT_FALSE(b.ok());
}

TEST(ByteWriter, RoundTripsThroughTheReader) {
    zeb::ByteWriter w;
    w.u8(1).u16(0).u24(0xABCDEF).u32(0xDEADBEEF);
    // Offset 1 is the 16-bit placeholder written after the first byte; patching it leaves the size
    // unchanged.
    w.patch16(1, 0x4242);
    zeb::ByteReader r(w.data().data(), w.size());
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u16(), 0x4242);
    EXPECT_EQ(r.u24(), 0xABCDEFu);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
    EXPECT_TRUE(r.atEnd());
}

}  // namespace

#include "crc32_mpeg.h"

namespace {

TEST(Crc32Mpeg, MatchesTheStandardCheckValueAndZeroesOverASection) {
    EXPECT_EQ(zeb::crc32Mpeg("123456789", 9), 0x0376E6E7u);
    // A PAT section of one program with its CRC_32: the CRC over all of it is 0.
    const uint8_t pat[] = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE1, 0x00};
    const uint32_t crc = zeb::crc32Mpeg(pat, sizeof pat);
    uint8_t section[sizeof pat + 4];
    std::memcpy(section, pat, sizeof pat);
    // The CRC goes in most significant byte first; in another byte order the CRC over the whole
    // section would not come out as 0.
    for (int i = 0; i < 4; ++i) section[sizeof pat + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(zeb::crc32Mpeg(section, sizeof section), 0u);
}

}  // namespace
