// The command channel: the stick's frame reading, its answers and their exact layouts, what it
// records without answering, and the protocol violations it counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "stick_test_host.h"
#include "zeb_test.h"

using namespace vstick_test;

namespace {

std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// A copy of the stick's counters at this moment; it does not reset them.
vstick_violations_t violations() {
    vstick_violations_t v{};
    vstick_get_violations(&v);
    return v;
}

// Holds a folder for stick.ini and the host side of the connection. Members are destroyed in
// reverse order, so the host goes before the folder the stick was configured with.
class CommandChannelTest : public ::testing::Test {
protected:
    // Nothing is opened here: tests differ in their stick.ini, so each calls start() itself, some
    // once for every case in a loop.
    void SetUp() override {}
    // Configures the stick with the given stick.ini and opens it.
    void start(const std::string &ini = "") {
        // An empty text writes no file and removes none: a stick.ini from an earlier start in the
        // same test stays in force. In a loop the case that wants the defaults therefore has to
        // come first.
        if (!ini.empty()) writeText(dir.file("stick.ini"), ini);
        // The configuration comes before open(), so that the stick the host opens already has the
        // new settings.
        ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
        ASSERT_TRUE(host.open());
    }
    void expectNoViolation() {
        const vstick_violations_t v = violations();
        EXPECT_EQ(v.bad_marker, 0u);
        EXPECT_EQ(v.length_mismatch, 0u);
        EXPECT_EQ(v.malformed, 0u);
    }
    void expectSilence() {
        // A missing reply alone could also be a failed read; the last result has to be a timeout
        // to count as silence.
        EXPECT_FALSE(host.reply(50));
        EXPECT_EQ(host.lastResult(), -ETIMEDOUT);
    }

    zeb::test::TempDir dir;
    TestHost host;
};

}  // namespace

TEST_F(CommandChannelTest, ResetFrameOfTheWorkedExampleGetsItsExactAnswer) {
    start();
    // Three marker bytes are followed by a four-byte length, 0x0F = 15, for what comes after it:
    // the APDU tag 9F 9A 07, the length field 0x0B and 11 bytes of body. The body is message_nb (1
    // byte), message_len 8, the private tag 1, private_len 4 and the word. Message_len covers the
    // tag, private_len and the word: 2 + 2 + 4 = 8. The whole is 7 + 15 = 22 bytes.
    const Bytes rest = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F, 0x9F, 0x9A, 0x07, 0x0B,
                        0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x52, 0x45, 0x53, 0x54};
    EXPECT_EQ(rest, wordFrame(1, "REST")) << "the test's own builder agrees with the example";
    ASSERT_EQ(host.send(rest), 22);
    char buf[1024];
    // Read straight from the endpoint and not through host.reply(), so that the raw bytes of the
    // frame are compared and not a parsed form of it.
    const int n = usb_bulk_read(host.handle(), 0x82, buf, sizeof buf, 1000);
    const Bytes answer = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F, 0x9F, 0x9A, 0x07, 0x0B,
                          0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(n, 22);
    EXPECT_EQ(Bytes(buf, buf + n), answer);
    expectNoViolation();
}

TEST_F(CommandChannelTest, WordRequestsGetTheirReplyTagsAndLayouts) {
    // The values come back in two replies. GCIN joins serial, version, ca_id and chip_id with '#',
    // and GTYP writes type_a to type_d as four digits each, without the 0x, between fixed digits.
    start("[stick]\nserial = SN42\nversion = V2.0\nca_id = 0B00\nchip_id = 0012ABCD\n"
          "type_a = 0x1111\ntype_b = 0x2222\ntype_c = 0x3333\ntype_d = 0x4444\n");
    struct Case {
        uint16_t tag;
        const char *word;
        uint16_t replyTag;
        Bytes data;
    } const cases[] = {
        {1, "REST", 2, u32be(0)},
        {7, "STBY", 8, u32be(0)},
        {9, "RESU", 10, u32be(0)},
        {9, "RESU", 10, u32be(1)},  // not in standby any more
        {5, "GSTA", 6, Bytes(16, 0)},
        {65, "GLST", 66, Bytes(16, 0)},
        {17, "GCIN", 18, Bytes{'S', 'N', '4', '2', '#', 'V', '2', '.', '0', '#', '0', 'B', '0', '0', '#',
                               '0', '0', '1', '2', 'A', 'B', 'C', 'D'}},
        {23, "GTYP", 24, Bytes{'0', '0', '4', '1', '1', '1', '1', '1', '2', '2', '2', '2', '3', '3', '3', '3',
                               '0', '1', '4', '4', '4', '4'}},
    };
    // The order of the table matters, as one stick answers all of it: STBY puts it in standby, the
    // first RESU ends that and gets 0, and the second finds no standby and gets 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const auto reply = host.ask(wordFrame(c.tag, c.word));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tag, c.replyTag);
        EXPECT_EQ(reply->data, c.data);
    }
    expectNoViolation();
}

TEST_F(CommandChannelTest, FramesAreReassembledFromAnyWriteBoundaries) {
    start();
    const Bytes rest = wordFrame(1, "REST");
    const Bytes gcin = wordFrame(17, "GCIN");
    // The 22 bytes go out in 22 writes; the stick has to keep the partial frame between them and
    // answer once it is complete.
    for (size_t i = 0; i < rest.size(); ++i) ASSERT_EQ(host.send(Bytes{rest[i]}), 1);
    auto reply = host.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->tag, 2);

    // Two frames in one write, and a third split across two writes with the second frame.
    const Bytes both = concat({rest, gcin, Bytes(rest.begin(), rest.begin() + 5)});
    ASSERT_EQ(host.send(both), static_cast<int>(both.size()));
    ASSERT_EQ(host.send(Bytes(rest.begin() + 5, rest.end())), static_cast<int>(rest.size() - 5));
    // The answers come in the order of the requests. The last one shows that the five bytes at the
    // end of the first write were kept and joined with the second.
    for (const uint16_t tag : {2, 18, 2}) {
        reply = host.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tag, tag);
    }
    EXPECT_EQ(host.send(Bytes{}), 0) << "a zero-length packet is taken";
    expectNoViolation();
}

TEST_F(CommandChannelTest, ViolationsAreCountedAndTheNextFrameIsStillRead) {
    const Bytes rest = wordFrame(1, "REST");
    Bytes longMessage = rest;
    longMessage[13] = 0x09;  // message_len = private_len + 5
    Bytes shortField = rest;
    shortField[10] = 0x0A;  // length_field one below the body
    Bytes hugeLength = rest;
    // Byte 3 is the highest of the four length bytes, so the frame claims more than 4 billion
    // bytes. The stick must not wait for them.
    hugeLength[3] = 0xFF;
    struct Case {
        const char *what;
        // Each entry puts something wrong in front of a good REST frame and names the one counter
        // it should raise by one. The junk run of 3000 bytes ends in the first marker byte
        // followed by a wrong one, which must not count as a second violation.
        Bytes bytes;
        vstick_violations_t expected;
    } const cases[] = {
        {"junk before a frame", concat({Bytes{'x', 'y', 'z'}, rest}), {1, 0, 0}},
        {"a long junk run with a stray marker byte counts once", concat({Bytes(3000, 0x55), Bytes{0x2F, 0x00}, rest}), {1, 0, 0}},
        {"message_len one too long", concat({longMessage, rest}), {0, 1, 0}},
        {"length_field one too short", concat({shortField, rest}), {0, 1, 0}},
        {"frame length beyond any frame", concat({hugeLength, rest}), {0, 1, 0}},
        {"unknown private tag", concat({wordFrame(35, "REST"), rest}), {0, 0, 1}},
        {"wrong word", concat({wordFrame(1, "RSET"), rest}), {0, 0, 1}},
        {"message_nb not 0", concat({apduFrame(0x9F9A07, {1, 0, 8, 0, 1, 0, 4, 'R', 'E', 'S', 'T'}), rest}), {0, 0, 1}},
        {"unknown APDU", concat({apduFrame(0x9F8030, {}), rest}), {0, 0, 1}},
        {"tune body of 15 bytes", concat({privateFrame(3, Bytes(15, 0)), rest}), {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Closed and started afresh, since the expected counts are those of one case alone.
        host.close();
        start();
        ASSERT_EQ(host.send(c.bytes), static_cast<int>(c.bytes.size()));
        const auto reply = host.reply();
        ASSERT_TRUE(reply) << "the frame behind is answered";
        EXPECT_EQ(reply->tag, 2);
        // The reply just read belongs to the good frame; silence after it shows that the bad one
        // got no answer.
        expectSilence();
        const vstick_violations_t v = violations();
        EXPECT_EQ(v.bad_marker, c.expected.bad_marker);
        EXPECT_EQ(v.length_mismatch, c.expected.length_mismatch);
        EXPECT_EQ(v.malformed, c.expected.malformed);
    }
}

TEST_F(CommandChannelTest, RepliesAreServedWholeSplitOrCoalesced) {
    struct Case {
        const char *ini;
        int maxRead;
        // Bulk reads needed for both replies. Split at 5, the frame of 22 bytes takes 5 reads and
        // the one of 41 takes 9, as a read does not cross into the next frame. Coalesced, the 63
        // bytes make 9 reads of 7, where separate frames would need 4 + 6.
        size_t readsForTwo;
    } const cases[] = {
        {"", 1024, 2},
        {"[stick]\nreply_split = 5\n", 5, 5 + 9},  // frames of 22 and 41 bytes, each read from one frame
        {"[stick]\nreply_coalesce = 1\n", 1024, 1},
        {"[stick]\nreply_coalesce = 1\nreply_split = 7\n", 7, 9},  // 63 bytes in reads of 7
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        host.close();
        // The short serial is part of the GCIN reply and so of its 41 bytes; changing it changes
        // the expected number of reads.
        start(std::string("[stick]\nserial = SN4\n") + c.ini);
        const Bytes two = concat({wordFrame(1, "REST"), wordFrame(17, "GCIN")});
        ASSERT_EQ(host.send(two), static_cast<int>(two.size()));
        const auto reset = host.reply();
        const auto info = host.reply();
        ASSERT_TRUE(reset && info);
        EXPECT_EQ(reset->tag, 2);
        EXPECT_EQ(info->tag, 18);
        EXPECT_EQ(host.readSizes().size(), c.readsForTwo);
        for (const int size : host.readSizes()) EXPECT_LE(size, c.maxRead);
    }
}

TEST_F(CommandChannelTest, LongRepliesComeInReadsOfAtMost1024Bytes) {
    start();
    // Long enough for two full reads of 1024 bytes and a shorter third one, with the frame's
    // header added.
    const std::string info(3000, 'i');
    ASSERT_EQ(vstick_send_operator_info(info.c_str()), 0);
    const auto reply = host.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->tag, 82);
    EXPECT_EQ(text(reply->data), info);
    ASSERT_EQ(host.readSizes().size(), 3u);
    EXPECT_EQ(host.readSizes()[0], 1024);
}

TEST_F(CommandChannelTest, OperatorInformationArrivesUnasked) {
    start();
    ASSERT_EQ(vstick_send_operator_info("42##X"), 0);
    const auto reply = host.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->tag, 82);
    EXPECT_EQ(text(reply->data), "42##X");
    // With the stick unplugged there is nobody to send to, and the call reports that with -1.
    vstick_unplug();
    EXPECT_EQ(vstick_send_operator_info("later"), -1);
}

TEST_F(CommandChannelTest, CaPmtAndEnterMenuAreRecordedNotAnswered) {
    start();
    // The length byte 0x1E says that 30 bytes follow, which with the four bytes of tag and length
    // makes the 34 checked below. Byte 4 is the list management, 3 for "only"; the second message
    // changes it to 5, "update".
    const Bytes caPmt = {0x9F, 0x80, 0x32, 0x1E, 0x03, 0x00, 0x01, 0xC3, 0x00, 0x07, 0x01, 0x09,
                         0x04, 0x00, 0x00, 0xE1, 0x01, 0x1B, 0xE1, 0x00, 0x00, 0x00, 0x0F, 0xE1,
                         0x02, 0x00, 0x07, 0x01, 0x09, 0x04, 0x00, 0x00, 0xE1, 0x03};
    ASSERT_EQ(caPmt.size(), 34u);
    const Bytes message = concat({Bytes{0x00, 0x00}, caPmt});
    const Bytes frame = privateFrame(0x2004, message);
    // Bytes 14 to 19 hold the private tag 0x2004, its length 0x24 = 36 (two zero bytes and the 34
    // of the CA PMT) and those two zeros. The offsets hold while the body is short enough for a
    // one-byte length field.
    ASSERT_EQ(Bytes(frame.begin() + 14, frame.begin() + 20), (Bytes{0x20, 0x04, 0x00, 0x24, 0x00, 0x00}));
    ASSERT_EQ(host.send(frame), static_cast<int>(frame.size()));
    Bytes update = caPmt;
    update[4] = 0x05;
    ASSERT_GT(host.send(privateFrame(0x2004, concat({Bytes{0x00, 0x00}, update}))), 0);
    // This APDU has no body, so the frame's length is 4: three bytes of tag and a zero length.
    const Bytes enterMenu = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x9F, 0x80, 0x22, 0x00};
    ASSERT_EQ(host.send(enterMenu), 11);
    expectSilence();

    ASSERT_EQ(vstick_ca_pmt_count(), 2u);
    uint8_t got[64];
    ASSERT_EQ(vstick_ca_pmt(0, got, sizeof got), 34);
    EXPECT_EQ(Bytes(got, got + 34), caPmt);
    ASSERT_EQ(vstick_ca_pmt(1, got, sizeof got), 34);
    EXPECT_EQ(got[4], 0x05);
    EXPECT_EQ(vstick_ca_pmt(1, got, 10), 34) << "too small a buffer still tells the length";
    EXPECT_EQ(vstick_ca_pmt(2, got, sizeof got), -1);
    EXPECT_EQ(vstick_enter_menu_count(), 1u);
    expectNoViolation();

    // A CA PMT whose APDU lengths disagree is not recorded.
    Bytes broken = caPmt;
    // The CA PMT now claims 31 bytes where 30 follow. The frame around it is built with correct
    // lengths, so the error lies inside the message and counts as malformed.
    broken[3] = 0x1F;
    ASSERT_GT(host.send(privateFrame(0x2004, concat({Bytes{0x00, 0x00}, broken}))), 0);
    EXPECT_EQ(vstick_ca_pmt_count(), 2u);
    EXPECT_EQ(violations().malformed, 1u);
}

namespace {

constexpr unsigned kRm = 0x00010041;
constexpr unsigned kMmi = 0x00400041;

// The module's next request to its session layer; kind 0 when none came.
vstick_ci_request_t nextRequest(unsigned waitMs = 200) {
    vstick_ci_request_t request{};
    // On a timeout kind is set to 0 whatever the call left in the record, so callers can test kind
    // alone.
    if (!vstick_ci_next_request(&request, waitMs)) request.kind = 0;
    return request;
}

// A CA PMT of one program without streams, as the host frames it (list management "only").
Bytes caPmtFrame(uint16_t program) {
    // Six bytes follow the length: list management 3, the program number with its high byte first,
    // a version byte and an empty program info length.
    const Bytes caPmt = {0x9F, 0x80, 0x32, 0x06, 0x03, static_cast<uint8_t>(program >> 8),
                         static_cast<uint8_t>(program), 0xC1, 0x00, 0x00};
    return privateFrame(0x2004, concat({Bytes{0x00, 0x00}, caPmt}));
}

}  // namespace

TEST_F(CommandChannelTest, TheFirstCaPmtOfTheProgramRunsTheModulesScriptUnasked) {
    // The script is tied to program 0x0101, the number that caPmtFrame() puts into the message.
    start("[ci]\nmmi_page = menu|Main menu|Smart card|Press OK|Status\nmmi_open_on_ca_pmt = 0x0101\n");
    // The test is the session layer: the module connects and opens its resource manager session.
    vstick_ci_attach();
    auto request = nextRequest();
    ASSERT_EQ(request.kind, VSTICK_CI_OPEN);
    ASSERT_EQ(request.resource, kRm);
    // Grants the session as number 1 with status 0; the profile reply below is delivered on that
    // number.
    vstick_ci_session_answer(kRm, 1, 0);

    // Before the host has answered the profile, the opening waits; another program does nothing.
    ASSERT_GT(host.send(caPmtFrame(0x0102)), 0);
    ASSERT_GT(host.send(caPmtFrame(0x0101)), 0);
    EXPECT_EQ(nextRequest(100).kind, 0);

    // The host's profile_reply: the module opens its sessions, then the MMI session of the script.
    const Bytes profileReply = {0x9F, 0x80, 0x11, 0x00};
    vstick_ci_deliver(1, profileReply.data(), profileReply.size());
    std::vector<unsigned> opened;
    // Gathers the requests to open sessions until none comes within the wait. They are left
    // unanswered here; the MMI session is the one the test goes on with.
    for (request = nextRequest(); request.kind == VSTICK_CI_OPEN; request = nextRequest(100)) {
        opened.push_back(request.resource);
    }
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), kMmi);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kMmi), 1);
    // Session number 7 is the test's choice, and the same number closes the session further down.
    vstick_ci_session_answer(kMmi, 7, 0);
    request = nextRequest();
    ASSERT_EQ(request.kind, VSTICK_CI_APDU);
    EXPECT_EQ(Bytes(request.apdu, request.apdu + request.length), (Bytes{0x9F, 0x88, 0x01, 0x02, 0x01, 0x01}))
        << "display_control set_mmi_mode high level";

    // Only the first: the same program again opens nothing more.
    vstick_ci_session_closed(7);
    ASSERT_GT(host.send(caPmtFrame(0x0101)), 0);
    EXPECT_EQ(nextRequest(100).kind, 0);
    // Recording does not depend on the script: program 0x0102 and both messages for 0x0101 are
    // counted.
    EXPECT_EQ(vstick_ca_pmt_count(), 3u);
    expectNoViolation();
}

TEST_F(CommandChannelTest, UpdateCheckFollowsTheAcceptanceRule) {
    // Tag 49: hardware version, hardware model, software model, OUI (3 bytes), load sequence.
    const Bytes request = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x90, 0x4A, 0x00, 0x07};
    // In match mode type_c is held against the hardware version (1), type_a against the hardware
    // model (2) and type_b against the software model (3). With type_b = 4 the last case differs
    // in one value and is refused. Result 0 accepts and 1 refuses; without a setting the stick
    // accepts.
    struct Case {
        const char *ini;
        uint32_t result;
    } const cases[] = {
        {"", 0},
        {"[stick]\nupgrade_accept = never\n", 1},
        {"[stick]\nupgrade_accept = match\ntype_c = 1\ntype_a = 2\ntype_b = 3\n", 0},
        {"[stick]\nupgrade_accept = match\ntype_c = 1\ntype_a = 2\ntype_b = 4\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        host.close();
        start(c.ini);
        const auto reply = host.ask(privateFrame(49, request));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tag, 50);
        EXPECT_EQ(reply->data, u32be(c.result));
    }
    expectNoViolation();
}
