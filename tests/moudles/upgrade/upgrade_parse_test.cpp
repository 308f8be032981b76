// The upgrade task's readers: type reply, stick information sequence, new software numbers, loader
// requests, and the version comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas_upgrade_parse.h"

namespace {

using namespace zeb::upgrade;
using Bytes = std::vector<u8>;

// Points into the string itself, so the text must outlive the pointer and stay unchanged
// meanwhile.
const u8 *bytesOf(const std::string &text) { return reinterpret_cast<const u8 *>(text.data()); }
u32 sizeOf(const std::string &text) { return static_cast<u32>(text.size()); }

// The reply is hexadecimal text without separators: four characters each for type, a, b and c, two
// for flag, four for d. The first 18 are required; d is read only when flag is not 0 and its four
// characters are there.
TEST(UpgradeParse, TypeReplyFieldsAtTheirOffsets) {
    struct Case {
        std::string text;
        bool stored;
        TypeReply expected;
    };
    // In 0042ffffABCD12340199zz the last field is "99zz": reading stops at the first character
    // that is no hexadecimal digit and leaves 0x99. A leading blank is passed over, so " 002"
    // still gives 2.
    const std::vector<Case> cases = {
        {"0041000200030001010004", true, {0x41, 2, 3, 1, 1, 4}},
        {"00410002000300010100", true, {0x41, 2, 3, 1, 1, 0}},    // 20 bytes: no word D
        {"004100020003000101", true, {0x41, 2, 3, 1, 1, 0}},      // 18 bytes
        {"0041000200030001000004", true, {0x41, 2, 3, 1, 0, 0}},  // flag 0: no word D
        {"0042ffffABCD12340199zz", true, {0x42, 0xFFFF, 0xABCD, 0x1234, 1, 0x99}},
        {"zz41 00200030001010004", true, {0, 2, 3, 1, 1, 4}},  // unreadable fields are 0
        {"00410002000300010", false, {}},                          // 17 bytes: nothing
        {"", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TypeReply reply;
        // A stale value shows that text which is too short resets the reply as well as returning
        // false.
        reply.type = 0x77;
        EXPECT_EQ(parseTypeReply(bytesOf(c.text), sizeOf(c.text), reply), c.stored);
        EXPECT_EQ(reply.type, c.expected.type);
        EXPECT_EQ(reply.a, c.expected.a);
        EXPECT_EQ(reply.b, c.expected.b);
        EXPECT_EQ(reply.c, c.expected.c);
        EXPECT_EQ(reply.flag, c.expected.flag);
        EXPECT_EQ(reply.d, c.expected.d);
    }
}

// The number is looked for only in the token between the first "##" and the next '#', or the end
// of the text. In "A1##V-1-105#-7" that token is "V-1-105", so the result is 105 and the later
// "-7" plays no part.
TEST(UpgradeParse, SoftwareSequenceBehindTheFirstDoubleHash) {
    struct Case {
        std::string text;
        bool found;
        u16 sequence;
    };
    // The zero-byte case passes its length of 9, since a string built from the bare literal would
    // end at the zero. The literal is split so that the 5 does not become part of the octal
    // escape.
    const std::vector<Case> cases = {
        {"A1##X-5#rest", true, 5},
        {"A1##V-1-105#-7", true, 105},  // after the token's last '-'
        {"A1##X-1234#", true, 123},     // three characters at most
        {"A1##X- 42", true, 42},        // blanks first, text ending without '#'
        {"A1##X-+9#", true, 9},
        {"A1#X-5#", false, 0},          // no "##"
        {"A1##X5#Y-6", false, 0},       // no '-' in the first token
        {"A1##X-#", false, 0},          // nothing after the '-'
        {std::string("A1##X-\0" "5#", 9), false, 0},  // the text ends at its zero byte
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        u16 sequence = 0;
        EXPECT_EQ(parseSoftwareSequence(bytesOf(c.text), sizeOf(c.text), sequence), c.found);
        EXPECT_EQ(sequence, c.sequence);
    }
    // Read within the length given: the digits behind it are not part of the text.
    const std::string cut = "A1##X-56";
    u16 sequence = 0;
    ASSERT_TRUE(parseSoftwareSequence(bytesOf(cut), sizeOf(cut) - 1, sequence));
    EXPECT_EQ(sequence, 5);
}

// Decimal numbers separated by '#'. The first field that does not fit the pattern ends the reading
// and the rest stay 0: "1#2#x#4#5" loses its 4 and 5 too, and in "1 # 2" the blank before the '#'
// already stops it.
TEST(UpgradeParse, NewSoftwareNumbers) {
    struct Case {
        std::string text;
        std::array<int, 5> numbers;
    };
    const std::vector<Case> cases = {
        {"1#2#3#4#6", {1, 2, 3, 4, 6}},
        {"65530#-1#7", {65530, -1, 7, 0, 0}},
        {"1#2#x#4#5", {1, 2, 0, 0, 0}},
        {"1 # 2", {1, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNewSoftwareParam(bytesOf(c.text), sizeOf(c.text)), c.numbers);
    }
    // A null pointer gives zeros even with a length that is not 0.
    EXPECT_EQ(parseNewSoftwareParam(nullptr, 5), (std::array<int, 5>{}));
}

// Byte 0 selects the form: with 2 the command is at byte 1, with 0 it is read further in, and
// another value such as 7 returns 0 and changes nothing. A refused enter clears the command, while
// a cut error code or data request keeps the one before.
TEST(UpgradeParse, LoaderRequests) {
    struct Case {
        const char *name;
        Bytes request;
        // Mostly 5 in the cut requests, so that a kept command can be told from a cleared one.
        u8 commandBefore;
        int result;
        LoaderState after;
    };
    // Byte order differs by command: the error code 0x60, 0, 0, 3 is read most significant byte
    // first as 0x60000003, while the data request turns 0x10, 0x02 into 0x0210.
    const std::vector<Case> cases = {
        {"enter", {2, 1, 11, 0}, 0, 0, {1, 0, 0, 0}},
        {"enter without 11", {2, 1, 12, 0}, 0, -1, {0, 0, 0, 0}},
        {"enter cut short", {2, 1, 11}, 5, -1, {0, 0, 0, 0}},
        {"error code", {2, 11, 0x60, 0, 0, 3}, 0, 0, {11, 0, 0, 0x60000003}},
        {"error code cut short", {2, 11, 0, 0}, 5, -1, {5, 0, 0, 0}},
        {"data request, least significant byte first", {2, 2, 0x10, 0x02, 0x00, 0x10, 0x00, 0x01}, 0, 0,
         {2, 0x01001000, 0x0210, 0}},
        {"data request cut short", {2, 2, 0x10, 0x02, 0x00, 0x10, 0x00}, 5, -1, {5, 0, 0, 0}},
        {"second form alone", {2}, 5, -1, {5, 0, 0, 0}},
        {"other command", {2, 7}, 1, 0, {7, 0, 0, 0}},
        {"first form, enter", {0, 0, 2, 1, 11, 0}, 0, 0, {1, 0, 0, 0}},
        {"first form, enter without 11", {0, 0, 2, 1, 12, 0}, 0, -1, {0, 0, 0, 0}},
        {"first form, enter under 6 bytes", {0, 0, 2, 1, 11}, 0, -1, {0, 0, 0, 0}},
        {"first form, other command", {0, 0, 2, 7, 0, 0}, 1, 0, {0, 0, 0, 0}},
        {"first form keeps an entered loader at byte 2", {0, 5, 11, 0, 0, 0}, 1, 0, {1, 0, 0, 0}},
        {"first form cut after byte 0", {0}, 5, -1, {5, 0, 0, 0}},
        {"first form cut after byte 1", {0, 0}, 5, -1, {5, 0, 0, 0}},
        {"first form cut after byte 2", {0, 0, 2}, 5, -1, {5, 0, 0, 0}},
        {"unknown form", {7, 1, 11, 0}, 5, 0, {5, 0, 0, 0}},
        {"nothing", {}, 5, -1, {5, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoaderState state;
        state.command = c.commandBefore;
        // An empty vector's data() may or may not be null, so the empty request passes null
        // explicitly.
        EXPECT_EQ(ParseUpgradeReqData(c.request.empty() ? nullptr : c.request.data(), static_cast<u32>(c.request.size()), state),
                  c.result);
        EXPECT_EQ(state.command, c.after.command);
        EXPECT_EQ(state.dataOffset, c.after.dataOffset);
        EXPECT_EQ(state.dataLength, c.after.dataLength);
        EXPECT_EQ(state.errorCode, c.after.errorCode);
    }
}

// An offer is newer when its other words equal the stick's and its sequence is 1 to 99 steps
// ahead, counted across the wrap. From 65530, 94 is 94 + 65535 - 65530 = 99 steps and accepted, 95
// is 100 and refused. Sequences 0 and 0xFFFF on either side give 0.
TEST(UpgradeParse, VersionComparison) {
    // The stick's words C 1, A 2, B 3 and D 4; the new record as command 9 fills it from N1 to N5.
    const auto stick = [](u16 sequence) { return SoftwareRecord{1, 2, 3, sequence, 3, 4}; };
    // Index 3 holds the sequence, and B is stored twice, at 2 and 4. The last word is fixed at 4
    // as in the stick's record, so it never decides a case here.
    const auto offer = [](u16 n1, u16 n2, u16 n3, u16 n5) { return SoftwareRecord{n1, n2, n3, n5, n3, 4}; };
    struct Case {
        u16 stickSequence;
        SoftwareRecord newSW;
        u8 newer;
    };
    const std::vector<Case> cases = {
        {5, offer(1, 2, 3, 6), 1},
        {5, offer(1, 2, 3, 105), 0},
        {5, offer(1, 2, 3, 104), 1},
        {65530, offer(1, 2, 3, 20), 1},  // 20 + 65535 - 65530 = 25
        {65530, offer(1, 2, 3, 94), 1},
        {65530, offer(1, 2, 3, 95), 0},  // 100 steps
        {6, offer(1, 2, 3, 5), 0},
        {5, offer(1, 2, 3, 5), 0},
        {0, offer(1, 2, 3, 6), 0},
        {0xFFFF, offer(1, 2, 3, 6), 0},
        {5, offer(1, 2, 3, 0), 0},
        {5, offer(1, 2, 3, 0xFFFF), 0},
        {5, offer(9, 2, 3, 6), 0},
        {5, offer(1, 9, 3, 6), 0},
        {5, offer(1, 2, 9, 6), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stickSequence << " -> " << c.newSW[3]);
        EXPECT_EQ(CompareStickSWVersion(c.newSW, stick(c.stickSequence)), c.newer);
    }
    SoftwareRecord otherB = stick(5);
    // Sequence 6 against 5 was newer in the first case, so the 0 here comes from index 4 alone.
    otherB[4] = 7;  // B stored apart from [2]
    EXPECT_EQ(CompareStickSWVersion(offer(1, 2, 3, 6), otherB), 0);
}

}  // namespace
