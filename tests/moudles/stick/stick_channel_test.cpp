// The command channel against the virtual stick, and its reader fed by hand.
#include <gtest/gtest.h>

#include <thread>

#include "byte_reader.h"
#include "ccamsg.h"
#include "ks_task.h"
#include "mw_startup.h"
#include "stick_cmd_channel.h"
#include "stick_test_support.h"
#include "tuner.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;

// Sums the stick's three counters of badly built frames, so that one zero proves marker, lengths
// and content together.
unsigned violationCount() {
    vstick_violations_t v{};
    vstick_get_violations(&v);
    return v.bad_marker + v.length_mismatch + v.malformed;
}

// The stick opened without the link's threads, so the test alone reads and writes.
class StickChannel : public ::testing::Test {
protected:
    // The folder is configured before the status check brings up the stick. The spy is cleared
    // last, so the exact comparisons see only what the test itself writes.
    void SetUp() override {
        folder_.configure();
        ASSERT_EQ(UsbStick_CheckStatus(), 1);
        BulkWriteSpy::clear();
    }
    // Reads the stick's next reply frame through the reader.
    static Bytes readReply() {
        // The length goes in as the buffer size and comes back as the bytes read, so it is set
        // afresh for each try. After ten tries without data the result is empty, which callers
        // catch by checking the size before they index.
        for (int attempt = 0; attempt < 10; ++attempt) {
            u8 buffer[1024];
            u32 length = sizeof buffer;
            if (CamUsbReadCmd(buffer, &length, 200) > 0) return Bytes(buffer, buffer + length);
        }
        return {};
    }
    StickFolder folder_;
};

TEST_F(StickChannel, ResetRequestIsTheExactFrameAndTheStickAnswersIt) {
    ASSERT_EQ(sas_send_request_by_private_tag(SAS_PRIVATE_TAG_TUNER_RESET, "REST"), 0);
    // The lengths nest: 4 bytes of text, message_len 8 with the private tag and length,
    // length_field 11 with message_nb and message_len, and 15 for the whole APDU. The 7-byte head
    // makes it 22 bytes.
    const Bytes expected = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F, 0x9F, 0x9A, 0x07, 0x0B,
                            0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x52, 0x45, 0x53, 0x54};
    EXPECT_EQ(commandBytes(BulkWriteSpy::writes()), expected);
    const Bytes reply = readReply();
    ASSERT_GE(reply.size(), 22u);
    // The private tag sits at offset 14: 7 bytes of frame head, 3 of APDU tag, 1 of length_field,
    // 1 of message_nb and 2 of message_len.
    EXPECT_EQ(Bytes(reply.begin() + 14, reply.begin() + 16), (Bytes{0x00, 0x02})) << "reply tag 2";
    EXPECT_EQ(violationCount(), 0u);
}

TEST_F(StickChannel, TuneRequestFor474MHzIsTheExactFrame) {
    // The record holds kHz and the frame Hz, so the sender multiplies by 1000.
    const TunerBaseParam_t t = tuning(474000);
    ASSERT_EQ(sas_send_tuner_lock(&t, sizeof t), 0);
    const Bytes expected = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x1B,              // frame head, 27
                            0x9F, 0x9A, 0x07, 0x17, 0x00, 0x00, 0x14,              // SAS_async_msg, 20
                            0x00, 0x03, 0x00, 0x10,                                // private tag 3, 16
                            0x1C, 0x40, 0xAA, 0x80, 0x00, 0x00, 0x00, 0x00,        // 474000000 Hz, 0
                            0xFF, 0xFF, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00};       // no PLP, 8 MHz, T2
    EXPECT_EQ(commandBytes(BulkWriteSpy::writes()), expected);
    const Bytes reply = readReply();
    ASSERT_GE(reply.size(), 22u);
    EXPECT_EQ(Bytes(reply.begin() + 14, reply.end()), (Bytes{0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01}))
        << "tag 4, not locked: the folder has no multiplex for it";
    EXPECT_EQ(violationCount(), 0u);
}

TEST_F(StickChannel, TuneRecordsOutsideTheirLimitsAreRefused) {
    u8 record[200] = {};
    EXPECT_EQ(sas_send_tuner_lock(nullptr, 16), -1);
    EXPECT_EQ(sas_send_tuner_lock(record, 15), -1);
    // Beyond 16 bytes a record of n bytes gives a length_field of n + 11. 117 would make 128, one
    // above the 127 that the one-byte form can hold.
    EXPECT_EQ(sas_send_tuner_lock(record, 117), -1) << "its length would not fit the one-byte length_field";
    // The refusal comes before the first write, so no part of a frame reaches the stick.
    EXPECT_TRUE(BulkWriteSpy::writes().empty());
}

TEST_F(StickChannel, LongerTuneRecordCarriesItsRestAsASecondPrivateMessage) {
    u8 record[20] = {};
    record[16] = 0xAB;
    record[19] = 0xCD;
    // The first 16 bytes travel under tag 3 and the other 4 under tag 0 with a head of their own.
    // message_len counts both: (4 + 16) + (4 + 4) = 28, and the second message starts at offset 14
    // + 20 = 34.
    ASSERT_EQ(sas_send_tuner_lock(record, sizeof record), 0);
    const Bytes sent = commandBytes(BulkWriteSpy::writes());
    ASSERT_EQ(sent.size(), 7u + 35u);
    EXPECT_EQ(sent[6], 35) << "APDU of n + 15 bytes";
    EXPECT_EQ(sent[10], 31) << "length_field";
    EXPECT_EQ(Bytes(sent.begin() + 12, sent.begin() + 14), (Bytes{0x00, 0x1C})) << "message_len";
    EXPECT_EQ(Bytes(sent.begin() + 34, sent.end()), (Bytes{0x00, 0x00, 0x00, 0x04, 0xAB, 0x00, 0x00, 0xCD}));
}

TEST_F(StickChannel, FramesOfConcurrentSendersNeverInterleave) {
    // Short writes: each frame leaves in several pieces.
    BulkWriteSpy::limitWrites(5);
    // At 5 bytes a write, a 22-byte frame needs at least five writes, which gives the other
    // threads room to cut in unless a sender keeps the channel for its whole frame.
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([] {
            for (int n = 0; n < 15; ++n) EXPECT_EQ(sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_SIGNAL_STATUS, "GSTA"), 0);
        });
    }
    for (std::thread &t : senders) t.join();
    // The limit is static state of the spy and would otherwise carry over into later tests.
    BulkWriteSpy::limitWrites(0);
    EXPECT_EQ(violationCount(), 0u);
    const Bytes sent = commandBytes(BulkWriteSpy::writes());
    // 4 threads send 15 frames each. All have 22 bytes, so the marker must stand at every multiple
    // of 22; a mixed-in piece would shift it.
    ASSERT_EQ(sent.size(), 60u * 22u);
    for (size_t at = 0; at < sent.size(); at += 22) {
        ASSERT_EQ(Bytes(sent.begin() + at, sent.begin() + at + 3), (Bytes{0x2F, 0x63, 0xFE})) << "frame at " << at;
    }
}

TEST_F(StickChannel, CaPmtTravelsAsPrivateMessage2004) {
    const Bytes apdu = {0x9F, 0x80, 0x32, 0x06, 0x03, 0x00, 0x01, 0x01, 0x00, 0x00};
    ASSERT_EQ(sas_send_pid_ca_pmt(apdu.data(), static_cast<u32>(apdu.size())), 0);
    ASSERT_TRUE(eventually([] { return vstick_ca_pmt_count() == 1; }, 1000));
    Bytes received(64);
    ASSERT_EQ(vstick_ca_pmt(0, received.data(), received.size()), static_cast<long>(apdu.size()));
    received.resize(apdu.size());
    EXPECT_EQ(received, apdu);
    const Bytes sent = commandBytes(BulkWriteSpy::writes());
    // Tag 0x2004, then length 12: two zero bytes ahead of the 10 bytes of the APDU.
    EXPECT_EQ(Bytes(sent.begin() + 14, sent.begin() + 20), (Bytes{0x20, 0x04, 0x00, 0x0C, 0x00, 0x00}));
    EXPECT_EQ(violationCount(), 0u);
}

// --- The reader, fed by hand (no link threads run) ---

Bytes sasFrame(u16 tag, const Bytes &data, int messageLenDelta = 0) {
    // Built from the inside out, since each outer length needs the finished inner size.
    // messageLenDelta falsifies message_len alone and leaves the other lengths true. Data must
    // stay within 120 bytes for the one-byte length_field to remain at most 127.
    zeb::ByteWriter body;
    body.u8(0).u16(static_cast<u16>(data.size() + 4 + messageLenDelta)).u16(tag).u16(static_cast<u16>(data.size()));
    body.bytes(data.data(), data.size());
    zeb::ByteWriter apdu;
    apdu.u24(0x9F9A07).u8(static_cast<u8>(body.size())).bytes(body.data().data(), body.size());
    zeb::ByteWriter frame;
    frame.u8(0x2F).u8(0x63).u8(0xFE).u32(static_cast<u32>(apdu.size())).bytes(apdu.data().data(), apdu.size());
    return frame.take();
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StickReader, ChecksTheAsyncMessageLengthsBeforeDispatching) {
    struct Case {
        const char *what;
        Bytes body;  // from message_nb on
        int result;
    };
    // Each bad body breaks one rule. The second really carries the extra byte its message_len
    // claims, so only the mismatch with private_len can reject it. An unknown tag with consistent
    // lengths is no error and gives 0.
    const Case cases[] = {
        {"well formed", {0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0}, 0},
        {"message_len one more than private_len + 4", {0x00, 0x00, 0x09, 0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0}, -1},
        {"private data runs past the frame", {0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x04, 0, 0}, -1},
        {"shorter than the message head", {0x00, 0x00, 0x08, 0x00}, -1},
        {"unknown tag is dropped", {0x00, 0x00, 0x04, 0x00, 0x25, 0x00, 0x00}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProcessSASAsyncMessage(c.body.data(), static_cast<u32>(c.body.size())), c.result);
    }
}

// An operator message (tag 35) goes to the "ccamsg" task, which stores its text.
TEST(StickReader, AnOperatorMessageReachesTheMessageStore) {
    KS_OSInitialise();
    TempDir dir;
    const std::string folder = dir.withSlash();
    MW_SetFilePath(folder.c_str());
    ASSERT_EQ(CCAMsg_Init(), 0);
    // Destination 1, 13 bytes: text type 1, kind 5, 10 s, flashing, banner, 50 %, "Hello"; CRC-16.
    Bytes message = {0x10, 0x0D, 0x10, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x01, 0x32, 'H', 'e', 'l', 'l', 'o'};
    // Computed before the CRC is appended, over all 15 bytes: the 2 leading ones and the 13 that
    // the length byte 0x0D counts. It follows high byte first.
    const u16 crc = CRCCode16(message.data(), static_cast<u32>(message.size()));
    message.push_back(static_cast<u8>(crc >> 8));
    message.push_back(static_cast<u8>(crc));
    const Bytes frame = sasFrame(SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE, message);
    EXPECT_EQ(MsgFeed(0, frame.data(), static_cast<u32>(frame.size())), 0u);
    IrdMsgInfo_t record{};
    // Another task stores the message, so the test polls for it instead of reading once.
    ASSERT_TRUE(eventually([&] { return CCAMsg_File_GetMessage(&record, 0) == 0; }, 5000));
    EXPECT_EQ(record.m_wCrcValue, crc);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.m_szData), record.m_wDataLen), "Hello");
}

TEST(StickReader, ARejectedFrameDoesNotHoldUpTheNextOne) {
    ASSERT_EQ(Tuner_Init(), 0);
    const TunerBaseParam_t t = tuning(474000);
    ASSERT_EQ(TUNER_SendMsg(TUNER_CMD_LOCK, &t, sizeof t), 1);  // no stick: only the state moves
    ASSERT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKING; }, 1000));

    // Four zero bytes mean locked. The rejected frames carry them too, so one that slipped through
    // would move the tuner out of LOCKING.
    const Bytes locked = {0, 0, 0, 0};
    const Bytes enterMenuFrame = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x9F, 0x80, 0x22, 0x00};
    // Four kinds of input to skip in one read: stray bytes before a marker, a message_len that is
    // one too high, an APDU with another tag, and a request tag. Nothing may be kept of them, or
    // the next frame would be appended to leftovers.
    const Bytes dropped = Bytes{0x13, 0x37} + sasFrame(SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, locked, 1) + enterMenuFrame +
                          sasFrame(SAS_PRIVATE_TAG_GET_LOCK_STATUS, locked);  // a request tag coming back
    u32 kept = MsgFeed(0, dropped.data(), static_cast<u32>(dropped.size()));
    EXPECT_EQ(kept, 0u);
    // The tuner changes state in its own task, so a wrongly passed frame needs time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Tuner_GetStatus(), TUNER_STATUS_LOCKING) << "nothing of these reached the tuner";

    // The good frame, split in two reads.
    const Bytes good = sasFrame(SAS_PRIVATE_TAG_REPLY_TUNER_LOCK, locked);
    // MsgFeed returns how many bytes it holds, and the caller hands that count back with the next
    // piece. Of 22 bytes the first 17 are held; the last 5 complete the frame and bring the count
    // to 0.
    kept = MsgFeed(kept, good.data(), static_cast<u32>(good.size() - 5));
    EXPECT_EQ(kept, good.size() - 5);
    EXPECT_EQ(MsgFeed(kept, good.data() + good.size() - 5, 5), 0u);
    EXPECT_TRUE(eventually([] { return Tuner_GetStatus() == TUNER_STATUS_LOCKED; }, 1000));
}

}  // namespace
