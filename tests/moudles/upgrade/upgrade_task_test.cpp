// The "sas_upgrade" task over the virtual stick opened without the link's threads: what it writes
// to the stick, the events it raises, and the firmware file checks. The stick's replies are handed
// in by the test through SAS_UPGRADE_Process, as the command reader would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "ci_mmi.h"
#include "ks_task.h"
#include "mw_event.h"
#include "sas_upgrade.h"
#include "stick_cmd_channel.h"
#include "stick_test_support.h"
#include "ui_event_log.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;

// One frame the host wrote: its APDU's length_field and the private message it carries.
struct SentMessage {
    Bytes lengthField;
    u16 privateTag = 0;
    Bytes data;
};

std::vector<SentMessage> sentMessages() {
    const Bytes all = commandBytes(BulkWriteSpy::writes());
    std::vector<SentMessage> out;
    zeb::ByteReader in(all.data(), all.size());
    while (in.remaining() > 0) {
        in.skip(3);  // marker
        zeb::ByteReader apdu = in.sub(in.u32());
        if (!in.ok()) break;
        apdu.u24();
        SentMessage m;
        const u8 first = apdu.u8();
        m.lengthField.push_back(first);
        for (int i = 0; i < (first & 0x80 ? first & 0x7F : 0); ++i) m.lengthField.push_back(apdu.u8());
        apdu.skip(3);  // message_nb, message_len
        m.privateTag = apdu.u16();
        const u16 length = apdu.u16();
        const u8 *data = apdu.bytes(length);
        if (data) m.data.assign(data, data + length);
        out.push_back(m);
    }
    return out;
}

std::vector<u16> sentTags() {
    std::vector<u16> tags;
    for (const SentMessage &m : sentMessages()) tags.push_back(m.privateTag);
    return tags;
}

class UpgradeTask : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.configure();
        (void)log_;  // starts the event bus
        KS_OSInitialise();
        ASSERT_EQ(UsbStick_CheckStatus(), 1);
        ASSERT_EQ(SAS_UPGRADE_Init(), 0);
        BulkWriteSpy::clear();
    }
    static void post(u32 command, const Bytes &payload = {}) {
        ASSERT_EQ(SAS_UPGRADE_SendMsg(command, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
    }
    static void postText(u32 command, const std::string &text) { post(command, Bytes(text.begin(), text.end())); }
    // The next event of this id from `from` on, its payload.
    Bytes nextEvent(size_t from, u32 event) {
        const long at = log_.waitForEvent(from, event, 5000);
        if (at < 0) return {0xEE, 0xEE};
        return log_.entries(static_cast<size_t>(at)).front().payload;
    }
    // A file of `size` bytes in the folder.
    std::string firmwareFile(const std::string &name, size_t size) {
        const std::string path = files_.file(name);
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        std::vector<u8> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<u8>(i * 7);
        EXPECT_EQ(::write(fd, bytes.data(), size), static_cast<ssize_t>(size));
        ::close(fd);
        return path;
    }
    // A firmware file of the smallest size sent whole to the stick, its download result now owed.
    void sendFirmware() {
        const std::string path = firmwareFile("fw.bin", SAS_SDL_MIN_FILE_SIZE);
        BulkWriteSpy::clear();
        post(SAS_UPGRADE_CMD_UPDATE_DONGLE, pathBytes(path));
        ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(100, 10000));
    }
    // What event 17 reported since `from`, read once a reset behind it has been handled.
    std::vector<Bytes> statusesUpToAReset(size_t from) {
        const size_t reset = log_.mark();
        post(SAS_UPGRADE_CMD_RESET);
        EXPECT_GE(log_.waitForEvent(reset, EVENT_STICK_RUN_LOADER, 5000), 0);
        return log_.payloads(EVENT_STICK_UPGRADE_STATUS, from);
    }
    static Bytes pathBytes(const std::string &path) { return Bytes(path.begin(), path.end()); }
    // Event 17 of a refused firmware file, and no block sent for it.
    void expectFileRefused(const Bytes &path) {
        const size_t from = log_.mark();
        BulkWriteSpy::clear();
        post(SAS_UPGRADE_CMD_UPDATE_DONGLE, path);
        EXPECT_EQ(nextEvent(from, EVENT_STICK_UPGRADE_STATUS), (Bytes{0, 0x60, 0, 0, 1}));
        EXPECT_TRUE(sentTags().empty());
    }

    StickFolder folder_;
    TempDir files_;
    UiEventLog &log_ = UiEventLog::instance();
};

TEST(UpgradeInit, CommandsNeedTheTaskAndItStartsOnce) {
    UiEventLog::instance();
    KS_OSInitialise();
    EXPECT_EQ(SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_RESET, nullptr, 0), -1);
    EXPECT_EQ(SAS_UPGRADE_Init(), 0);
    EXPECT_EQ(SAS_UPGRADE_Init(), 1);
    EXPECT_EQ(SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_RESET, nullptr, 0), 1);
    EXPECT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST, nullptr, 4), -1);
    const u8 result[4] = {};
    EXPECT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST, result, 0), -1);
}

TEST_F(UpgradeTask, BlockLengthFieldIsSizedByTheBlock) {
    struct Case {
        u32 n;
        Bytes lengthField;
    };
    const std::vector<Case> cases = {
        {1, {0x0A}},           {109, {0x76}},         {110, {0x81, 0x77}},
        {237, {0x81, 0xF6}},   {238, {0x82, 0x00, 0xF7}}, {4096, {0x82, 0x10, 0x09}},
    };
    std::vector<u8> data(4096);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        BulkWriteSpy::clear();
        ASSERT_EQ(sas_send_SDL_block(0x00064001, 2, 101, data.data(), c.n), 0);
        const Bytes frame = commandBytes(BulkWriteSpy::writes());
        const size_t d = c.lengthField.size();
        ASSERT_EQ(frame.size(), 7 + c.n + d + 20);
        EXPECT_EQ(Bytes(frame.begin() + 3, frame.begin() + 7),
                  (Bytes{0, 0, static_cast<u8>((c.n + d + 20) >> 8), static_cast<u8>(c.n + d + 20)}));
        EXPECT_EQ(Bytes(frame.begin() + 7, frame.begin() + 10), (Bytes{0x9F, 0x9A, 0x07}));
        EXPECT_EQ(Bytes(frame.begin() + 10, frame.begin() + 10 + static_cast<long>(d)), c.lengthField);
        const Bytes head(frame.begin() + 10 + static_cast<long>(d), frame.begin() + 27 + static_cast<long>(d));
        const Bytes expectedHead = {0xFF, 0xFF, 0xFF, 0x10, 0x00, static_cast<u8>((c.n + 10) >> 8), static_cast<u8>(c.n + 10),
                                    0x00, 0x06, 0x40, 0x01, 0x00, 101, 0x00, 2, static_cast<u8>(c.n >> 8), static_cast<u8>(c.n)};
        EXPECT_EQ(head, expectedHead);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + c.n, frame.begin() + 27 + static_cast<long>(d)));
    }
    if (HasFailure()) return;
    BulkWriteSpy::clear();
    EXPECT_EQ(sas_send_SDL_block(1, 1, 1, data.data(), 4097), -1);
    EXPECT_EQ(sas_send_SDL_block(1, 1, 1, nullptr, 1), -1);
    EXPECT_TRUE(BulkWriteSpy::writes().empty());
}

TEST_F(UpgradeTask, UpgradeRequestIsPrivateTag49WithItsElevenBytes) {
    const sas_upgrade_request_t request{0xAB123456, 0x0102, 0x0304, 0x0506, 0x0708};
    Bytes record(sizeof request);
    std::memcpy(record.data(), &request, sizeof request);
    post(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ, Bytes(record.begin(), record.end() - 1));  // too short: nothing
    post(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ);
    post(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ, record);
    ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(1, 5000));
    const std::vector<SentMessage> sent = sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].privateTag, SAS_PRIVATE_TAG_UPGRADE_REQUEST);
    EXPECT_EQ(sent[0].data, (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x12, 0x34, 0x56, 0x07, 0x08}));
}

TEST_F(UpgradeTask, RepliesAreReadOnlyWithinTheirBytes) {
    struct Case {
        Bytes reply;
        u8 available;
    };
    for (const Case &c : {Case{{0, 0, 0, 0}, 1}, Case{{0, 0, 0, 2}, 0}, Case{{0, 0, 0}, 0}, Case{{0, 0, 0, 0, 9}, 1}}) {
        const size_t from = log_.mark();
        ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST, c.reply.data(), static_cast<u32>(c.reply.size())), 0);
        EXPECT_EQ(nextEvent(from, EVENT_STICK_UPDATE_AVAILABLE), Bytes{c.available}) << c.reply.size() << " bytes";
    }
}

// Every download result of a sent file ends the download with one event 17: one too short for its
// word (nothing else will come) as a failure, never as a success.
TEST_F(UpgradeTask, EveryDownloadResultIsReported) {
    const Bytes lost = {0, 0x60, 0, 0, 2};
    struct Case {
        Bytes result;
        Bytes status;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {1}}, {{0, 0, 1, 2}, {0, 0, 0, 1, 2}}, {{0, 0, 0, 0, 9}, {1}},
        {{0, 0, 0}, lost},   {{0}, lost},                     {{}, lost},
    };
    const u8 none[1] = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result.size());
        sendFirmware();
        const size_t from = log_.mark();
        SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, c.result.empty() ? none : c.result.data(),
                            static_cast<u32>(c.result.size()));
        EXPECT_EQ(nextEvent(from, EVENT_STICK_UPGRADE_STATUS), c.status);
    }
}

// A download result that no sent file awaits (none sent, its upgrade already failed, or a second
// answer) reports nothing: it would turn a failed or never-run upgrade into a success.
TEST_F(UpgradeTask, ADownloadResultNoFileAwaitsReportsNothing) {
    const Bytes done = {0, 0, 0, 0};
    struct Case {
        const char *name;
        bool sent;
        bool stickLeft;
        bool answered;
        std::vector<Bytes> statuses;
    };
    const std::vector<Case> cases = {
        {"nothing sent", false, false, false, {}},
        {"the stick left before the result", true, true, false, {{0, 0x60, 0, 0, 2}}},
        {"a second result", true, false, true, {{1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = log_.mark();
        if (c.sent) sendFirmware();
        if (c.stickLeft) post(SAS_UPGRADE_CMD_RESET);
        if (c.answered) {
            ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, done.data(), 4), 0);
        }
        if (c.stickLeft) {
            ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_RUN_LOADER, 5000), 0);
        }
        ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, done.data(), 4), 0);
        EXPECT_EQ(statusesUpToAReset(from), c.statuses);
    }
}

// A stick that leaves after the last block and before its result fails the upgrade; once the result
// is in, or without a download, the stick leaving reports nothing more.
TEST_F(UpgradeTask, TheStickLeavingBeforeTheDownloadResultFailsTheUpgrade) {
    const std::string path = firmwareFile("fw.bin", SAS_SDL_MIN_FILE_SIZE);
    const Bytes done = {0, 0, 0, 0};
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "no answer");
        BulkWriteSpy::clear();
        const size_t from = log_.mark();
        post(SAS_UPGRADE_CMD_UPDATE_DONGLE, pathBytes(path));
        ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(100, 10000));
        if (answered) {
            ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, done.data(), 4), 0);
        }
        post(SAS_UPGRADE_CMD_RESET);
        // The reset raises event 15 after anything it reports.
        ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_RUN_LOADER, 5000), 0);
        EXPECT_EQ(log_.payloads(EVENT_STICK_UPGRADE_STATUS, from),
                  (std::vector<Bytes>{answered ? Bytes{1} : Bytes{0, 0x60, 0, 0, 2}}));
    }
    const size_t from = log_.mark();
    post(SAS_UPGRADE_CMD_RESET);
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_RUN_LOADER, 5000), 0);
    EXPECT_EQ(log_.count(EVENT_STICK_UPGRADE_STATUS, from), 0u);
}

TEST_F(UpgradeTask, TypeReplyOfAnyFormStillAsksForTheStickInformation) {
    post(SAS_UPGRADE_CMD_SAS_READY);
    ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(1, 5000));
    const std::string shortReply = "0041000200";
    ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_STICK_TYPE, reinterpret_cast<const u8 *>(shortReply.data()),
                                  static_cast<u32>(shortReply.size())), 0);
    const std::string otherType = "0042000200030001010004";
    ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_STICK_TYPE, reinterpret_cast<const u8 *>(otherType.data()),
                                  static_cast<u32>(otherType.size())), 0);
    ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(3, 5000));
    EXPECT_EQ(sentTags(), (std::vector<u16>{SAS_PRIVATE_TAG_GET_STICK_TYPE, SAS_PRIVATE_TAG_GET_STICK_INFO,
                                            SAS_PRIVATE_TAG_GET_STICK_INFO}));
    const std::vector<SentMessage> sent = sentMessages();
    EXPECT_EQ(sent[0].data, (Bytes{'G', 'T', 'Y', 'P'}));
    EXPECT_EQ(sent[1].data, (Bytes{'G', 'C', 'I', 'N'}));
}

TEST_F(UpgradeTask, LoaderEntryTurnsTheCiMenusOff) {
    static int s_menus = 0;
    register_ci_mmi_menu_display([](menu_t *, void *) { return ++s_menus; }, nullptr);
    menu_t menu{};
    ASSERT_EQ(mmi_menu_display(&menu), 1) << "menus reach the callback before";

    const size_t from = log_.mark();
    post(SAS_UPGRADE_CMD_SAS_READY);
    post(SAS_UPGRADE_CMD_REQ_NEW_SW_DATA, {0x02, 0x01, 0x0B, 0x00});
    EXPECT_EQ(nextEvent(from, EVENT_STICK_RUN_LOADER), Bytes{1});
    EXPECT_EQ(mmi_menu_display(&menu), -1);
    EXPECT_EQ(s_menus, 1) << "no menu reached the callback";
    // The stick leaving ends the loader state.
    const size_t out = log_.mark();
    post(SAS_UPGRADE_CMD_RESET);
    EXPECT_EQ(nextEvent(out, EVENT_STICK_RUN_LOADER), Bytes{0});
}

TEST_F(UpgradeTask, FirmwarePathsThatNameAnotherFileAreRefused) {
    const std::string good = firmwareFile("fw.bin", SAS_SDL_MIN_FILE_SIZE);
    // What a cut at a zero byte or at 1023 bytes would open is a good image: the refusals are real.
    Bytes withZero = pathBytes(good);
    withZero.push_back(0);
    withZero.insert(withZero.end(), {'.', 'o', 'l', 'd'});
    expectFileRefused(withZero);
    std::string longPath = files_.path();
    while (longPath.size() + 7 < SAS_UPGRADE_PATH_SIZE) longPath += "/.";
    longPath += "/fw.bin";
    ASSERT_GE(longPath.size(), SAS_UPGRADE_PATH_SIZE);
    ASSERT_EQ(::access(longPath.c_str(), R_OK), 0);
    expectFileRefused(pathBytes(longPath));
    expectFileRefused({});

    expectFileRefused(pathBytes(firmwareFile("short.bin", SAS_SDL_MIN_FILE_SIZE - 1)));
    expectFileRefused(pathBytes(files_.file("missing.bin")));
    // Above 65535 blocks the u16 count would wrap: a sparse file, never read.
    const std::string huge = files_.file("huge.bin");
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(SAS_SDL_MAX_FILE_SIZE) + 1), 0);
    ::close(fd);
    expectFileRefused(pathBytes(huge));

    // A path with its terminator names the file; the second, shorter path is opened exactly.
    const size_t from = log_.mark();
    BulkWriteSpy::clear();
    Bytes terminated = pathBytes(longPath.substr(0, 1000) + "/fw.bin");
    terminated.push_back(0);
    post(SAS_UPGRADE_CMD_UPDATE_DONGLE, terminated);
    ASSERT_TRUE(BulkWriteSpy::waitForCommandWrites(100, 10000));
    EXPECT_EQ(sentTags(), std::vector<u16>(100, SAS_PRIVATE_TAG_FIRMWARE_BLOCK));
    expectFileRefused(pathBytes(files_.file("short.bin")));
    EXPECT_EQ(log_.count(EVENT_STICK_UPGRADE_STATUS, from), 1u) << "only the refusal";
}

}  // namespace
