/*
 * Checks the writing and reading of APDU heads at three levels: the bare length field, decode_apdu
 * over a whole byte array, and the calls that work through an apdu_buf_t cursor. Each level is
 * tested with literal byte strings, so a writer and a reader that share the same mistake do not
 * pass by agreeing with each other. Besides good input the tests fix what a caller gets for null
 * arguments and for fields that reach past the data. The cases share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ci_apdu.h"

namespace {

using Bytes = std::vector<u8>;

struct LengthCase {
    u32 length;
    Bytes field;
};

class LengthField : public ::testing::TestWithParam<LengthCase> {};

// Calls the writer twice: with a null target it only returns the size, which a caller can use to
// size its buffer, and with a real target it must return the same size.
TEST_P(LengthField, WritesEachFormAndReadsItBack) {
    const LengthCase &c = GetParam();
    EXPECT_EQ(asnWriteApduLengthField(nullptr, c.length), c.field.size()) << "sizing writes nothing";

    // The longest field is 5 bytes, so at least three 0xEE bytes stay behind it to show an
    // overrun.
    u8 out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(asnWriteApduLengthField(out, c.length), c.field.size());
    EXPECT_EQ(Bytes(out, out + c.field.size()), c.field);
    EXPECT_EQ(out[c.field.size()], 0xEE) << "nothing written behind the field";

    u32 read = 0xDEAD;
    EXPECT_EQ(asnReadApduLengthField(c.field.data(), static_cast<u32>(c.field.size()), &read), c.field.size());
    EXPECT_EQ(read, c.length);
}

// The values sit on both sides of each change of size. 127 still fits the single byte 0x7F, while
// 128 needs 0x81 0x80: 0x81 says that one length byte follows. 65536 needs three length bytes,
// hence 0x83 and four bytes in all.
INSTANTIATE_TEST_SUITE_P(Boundaries, LengthField,
                         ::testing::Values(LengthCase{0, {0x00}}, LengthCase{127, {0x7F}},
                                           LengthCase{128, {0x81, 0x80}}, LengthCase{255, {0x81, 0xFF}},
                                           LengthCase{256, {0x82, 0x01, 0x00}},
                                           LengthCase{65535, {0x82, 0xFF, 0xFF}},
                                           LengthCase{65536, {0x83, 0x01, 0x00, 0x00}},
                                           LengthCase{16777216, {0x84, 0x01, 0x00, 0x00, 0x00}},
                                           LengthCase{0xFFFFFFFFu, {0x84, 0xFF, 0xFF, 0xFF, 0xFF}}));

TEST(LengthFieldRead, AcceptsEveryFirstByteAndRefusesFieldsPastTheData) {
    struct Case {
        Bytes source;
        u32 available;
        u32 length;
        u8 size;
    };
    // The return value is the number of bytes consumed, never the value read. 0x82 0x01 0x2C gives
    // 0x012C = 300 and size 3. When the field is cut short the size is what was available, here 2,
    // and the length is 0, so a caller has to compare sizes to tell this from a real length of 0.
    const Case cases[] = {
        {{0x80}, 1, 0, 1},               // no length bytes: length 0
        {{0x82, 0x01, 0x2C}, 3, 300, 3},
        {{0x82, 0x01}, 2, 0, 2},         // claims 3 bytes, has 2
        {{0x05}, 0, 5, 1},               // the first byte is always read
        {{0x81, 0x90, 0x77}, 3, 144, 2}, // bytes behind the field are not part of it
    };
    for (const Case &c : cases) {
        u32 length = 0xDEAD;
        EXPECT_EQ(asnReadApduLengthField(c.source.data(), c.available, &length), c.size);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(asnReadApduLengthField(c.source.data(), c.available, nullptr), c.size) << "size without output";
    }
}

TEST(DecodeApdu, GivesTagLengthAndBodyPosition) {
    const Bytes enterMenu = {0x9F, 0x80, 0x22, 0x00};
    u32 tag = 0, length = 99;
    EXPECT_EQ(decode_apdu(enterMenu.data(), 4, &tag, &length), enterMenu.data() + 4);
    EXPECT_EQ(tag, 0x9F8022u);
    EXPECT_EQ(length, 0u);

    // 0x81 0x90 is a length of 0x90 = 144 in two bytes, so the body starts at 3 + 2 = 5.
    Bytes menu = {0x9F, 0x88, 0x09, 0x81, 0x90};
    menu.resize(menu.size() + 144, 0x41);
    EXPECT_EQ(decode_apdu(menu.data(), static_cast<u32>(menu.size()), &tag, &length), menu.data() + 5);
    EXPECT_EQ(tag, 0x9F8809u);
    EXPECT_EQ(length, 144u);

    // The body is the caller's business: a length larger than the data still decodes.
    EXPECT_EQ(decode_apdu(menu.data(), 5, &tag, &length), menu.data() + 5);
    EXPECT_EQ(length, 144u);
}

TEST(DecodeApdu, RefusesMissingArgumentsAndHeadsPastTheData) {
    const Bytes apdu = {0x9F, 0x9A, 0x07, 0x84, 0x00, 0x00, 0x01, 0x00};
    u32 tag = 0, length = 0;
    EXPECT_EQ(decode_apdu(nullptr, 8, &tag, &length), nullptr);
    EXPECT_EQ(decode_apdu(apdu.data(), 8, nullptr, &length), nullptr);
    EXPECT_EQ(decode_apdu(apdu.data(), 8, &tag, nullptr), nullptr);
    EXPECT_EQ(decode_apdu(apdu.data(), 3, &tag, &length), nullptr) << "no length_field";
    // 0x84 announces four length bytes, so the head takes 3 + 1 + 4 = 8 bytes and 7 are not
    // enough. With all 8 present the result points just behind the data, although the 256 body
    // bytes are absent.
    EXPECT_EQ(decode_apdu(apdu.data(), 7, &tag, &length), nullptr) << "length_field cut short";
    EXPECT_EQ(decode_apdu(apdu.data(), 8, &tag, &length), apdu.data() + 8);
    EXPECT_EQ(length, 256u);
}

// Lengths of more than four bytes are read whole: one that needs more than 32 bits lies past any
// data and is not taken as its low 32 bits.
TEST(DecodeApdu, LongLengthFieldsKeepTheirValue) {
    struct Case {
        const char *what;
        Bytes head;
        bool decoded;
        u32 length;
    };
    const Case cases[] = {
        {"five length bytes, the first 0", {0x9F, 0x88, 0x09, 0x85, 0x00, 0x00, 0x00, 0x00, 0x05}, true, 5},
        {"2^32 + 5", {0x9F, 0x88, 0x09, 0x85, 0x01, 0x00, 0x00, 0x00, 0x05}, false, 0},
        {"2^64 - 1 over eight bytes",
         {0x9F, 0x88, 0x09, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
        {"2^64 + 5 over nine bytes",
         {0x9F, 0x88, 0x09, 0x89, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes apdu = c.head;
        // Five body bytes follow each head. A reader that kept only the low 32 bits of 2^32 + 5
        // would see a length of 5 that fits exactly, so the null result can only come from the
        // high bits.
        apdu.resize(apdu.size() + 5, 0x41);
        u32 tag = 0, length = 99;
        const u8 *body = decode_apdu(apdu.data(), static_cast<u32>(apdu.size()), &tag, &length);
        if (!c.decoded) {
            EXPECT_EQ(body, nullptr);
            continue;
        }
        EXPECT_EQ(body, apdu.data() + c.head.size());
        EXPECT_EQ(length, c.length);
    }
}

// When writing, count is the next free position and each call moves it on: 3 tag bytes, 2 length
// bytes and 200 body bytes make 205.
TEST(ApduCursor, BuildsTagLengthAndBody) {
    Bytes out(300, 0);
    apdu_buf_t cursor{out.data(), 0};
    const Bytes body(200, 0x5A);
    ASSERT_EQ(KS_ApduTagWrite(&cursor, 0x9F8803), 0);
    ASSERT_EQ(KS_ApduLengthFieldWrite(&cursor, 200), 0);
    ASSERT_EQ(appBodyFieldWrite(&cursor, body.data(), 200), 0);
    EXPECT_EQ(cursor.count, 205);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0x9F, 0x88, 0x03, 0x81, 0xC8}));
    EXPECT_EQ(out[204], 0x5A);

    i32 last = -1;
    // When reading, count is the number of valid bytes and is not moved. The position travels
    // through last instead, the index of the last byte read, so the next field starts at last + 1.
    apdu_buf_t reader{out.data(), cursor.count};
    EXPECT_EQ(KS_ApduTagRead(&reader, 0, &last), 0x9F8803u);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(KS_ApduLengthFieldRead(&reader, last + 1, &last), 200u);
    EXPECT_EQ(last, 4);
}

TEST(ApduCursor, RefusesMissingCursorOrDataAndLeavesCountAlone) {
    apdu_buf_t noData{nullptr, 7};
    const u8 body[2] = {1, 2};
    EXPECT_EQ(KS_ApduTagWrite(nullptr, 1), -1);
    EXPECT_EQ(KS_ApduTagWrite(&noData, 1), -1);
    EXPECT_EQ(KS_ApduLengthFieldWrite(&noData, 1), -1);
    EXPECT_EQ(appBodyFieldWrite(&noData, body, 2), -1);
    EXPECT_EQ(noData.count, 7);

    i32 last = 0;
    u8 data[4] = {};
    apdu_buf_t reader{data, 4};
    EXPECT_EQ(KS_ApduTagRead(nullptr, 0, &last), 0u);
    EXPECT_EQ(KS_ApduTagRead(&reader, 0, nullptr), 0u);
    EXPECT_EQ(KS_ApduLengthFieldRead(&noData, 0, &last), 0u);
}

// The array has 6 bytes but count says 5, so the byte at index 5 exists and must still not be
// used. A start at or beyond count, or a tag that does not fit, sets last to count.
TEST(ApduCursor, ReadsAtOrBeyondCountGiveZeroAndCount) {
    u8 data[6] = {0x9F, 0x80, 0x10, 0x82, 0x01, 0x00};
    apdu_buf_t reader{data, 5};
    i32 last = -1;
    EXPECT_EQ(KS_ApduLengthFieldRead(&reader, 5, &last), 0u);
    EXPECT_EQ(last, 5);
    last = -1;
    EXPECT_EQ(KS_ApduTagRead(&reader, 6, &last), 0u);
    EXPECT_EQ(last, 5);
    last = -1;
    EXPECT_EQ(KS_ApduTagRead(&reader, 3, &last), 0u) << "a tag reaching past count is not read";
    EXPECT_EQ(last, 5);
    last = -1;
    // The field would cover indexes 3 to 5. Unlike the cut tag, last becomes 4, the last valid
    // byte, because the two available bytes count as consumed.
    EXPECT_EQ(KS_ApduLengthFieldRead(&reader, 3, &last), 0u) << "field claims 3 bytes, 2 are valid";
    EXPECT_EQ(last, 4);
}

}  // namespace
