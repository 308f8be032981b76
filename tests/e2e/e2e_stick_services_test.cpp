// The stick's services with the middleware started as the program starts it, over the virtual stick:
// the type and identity asked at arrival, the upgrade check, firmware uploads that the stick checks
// itself (firmware_check), the loader dialogue, and the operator message store.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "byte_reader.h"
#include "ccamsg.h"
#include "ci_mmi.h"
#include "e2e_fixture.h"
#include "firmware_image.h"
#include "mw_event.h"
#include "sas_upgrade.h"
#include "stick_cmd_channel.h"
#include "stick_info.h"
#include "stick_test_support.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace e2e {
namespace {

namespace BulkWriteSpy = zeb::test::BulkWriteSpy;

constexpr int kUpgradeWaitMs = 30000;
const Bytes kFileRefused = {0, 0x60, 0x00, 0x00, 0x01};
const Bytes kBlockFailed = {0, 0x60, 0x00, 0x00, 0x02};
const Bytes kUpgraded = {1};

std::string versionOf(const Bytes &stickInfo) {
    if (stickInfo.size() != sizeof(dongle_info)) return "?";
    dongle_info info;
    std::memcpy(&info, stickInfo.data(), sizeof info);
    return std::string(info.field[1], strnlen(info.field[1], DONGLE_INFO_FIELD_SIZE));
}

// The private tags of the frames the host wrote, in order.
std::vector<u16> sentTags() {
    const Bytes all = zeb::test::commandBytes(BulkWriteSpy::writes());
    std::vector<u16> tags;
    zeb::ByteReader in(all.data(), all.size());
    while (in.remaining() > 0) {
        in.skip(3);
        zeb::ByteReader apdu = in.sub(in.u32());
        if (!in.ok()) break;
        apdu.u24();
        const u8 field = apdu.u8();
        apdu.skip((field & 0x80 ? field & 0x7F : 0) + 3u);
        tags.push_back(apdu.u16());
    }
    return tags;
}

class StickServicesE2E : public MiddlewareTest {
protected:
    // The stick "A1#V2.0#0B00#12345678" with type words C 1, A 2, B 3, D 4, checking its images.
    void startWith(const std::string &ini = "") {
        std::ofstream(stick_.file("stick.ini"))
            << "[stick]\nserial = A1\nversion = V2.0\nca_id = 0B00\nchip_id = 12345678\ntype_c = 1\ntype_a = 2\n"
               "type_b = 3\ntype_d = 4\nfirmware_check = yes\n"
            << ini;
        ASSERT_NO_FATAL_FAILURE(start(stick_.path()));
        // The program's start opens the stick before MW_Init registers the stick handlers and starts
        // the upgrade task, so the first arrival may pass them by: the stick comes once more.
        const size_t out = log_.mark();
        vstick_unplug();
        ASSERT_GE(log_.waitForEvent(out, EVENT_STICK_REMOVE, kStickWaitMs), 0);
        // What the earlier arrival still had on its way is delivered before the stick comes back.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        settleEvents();
        BulkWriteSpy::clear();
        const size_t back = log_.mark();
        vstick_plug();
        const long ready = log_.waitForEvent(back, EVENT_STICK_READY, kStickWaitMs);
        ASSERT_GE(ready, 0);
        // The detection thread asks "GCIN" at once, the upgrade task once the type reply is in: after
        // both answers the task is in status 1.
        ASSERT_TRUE(log_.waitFor(EVENT_STICK_INFO, 2, static_cast<size_t>(ready), std::chrono::milliseconds(kStickWaitMs)));
    }
    static void post(u32 command, const Bytes &payload = {}) {
        ASSERT_EQ(SAS_UPGRADE_SendMsg(command, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
    }
    static void postText(u32 command, const std::string &text) { post(command, Bytes(text.begin(), text.end())); }
    Bytes nextEvent(size_t from, u32 event, int timeoutMs = kUpgradeWaitMs) {
        const long at = log_.waitForEvent(from, event, timeoutMs);
        if (at < 0) return {0xEE};
        return log_.entries(static_cast<size_t>(at)).front().payload;
    }
    std::string writeImage(const std::string &name, const Bytes &image) {
        const std::string path = files_.file(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), static_cast<long>(image.size()));
        return path;
    }
    // Sends the file and returns event 17's payload.
    Bytes upload(const std::string &path) {
        const size_t from = log_.mark();
        postText(SAS_UPGRADE_CMD_UPDATE_DONGLE, path);
        return nextEvent(from, EVENT_STICK_UPGRADE_STATUS);
    }
    // The version in the stick's answer to a fresh "GCIN".
    std::string askVersion() {
        const size_t from = log_.mark();
        EXPECT_EQ(GetDongleInfo(), 0);
        return versionOf(nextEvent(from, EVENT_STICK_INFO, kStickWaitMs));
    }
    // After a success the stick leaves and returns: events 6, 5, 7 and a stick information.
    void expectReEnumeratedWith(size_t from, const std::string &version) {
        ASSERT_GE(log_.waitUntil(from, [](const UiEventLog::Entry &e) { return e.event == EVENT_STICK_INFO; }, kStickWaitMs), 0);
        std::vector<u32> stickEvents;
        for (const auto &e : log_.entries(from)) {
            if (e.event == EVENT_STICK_REMOVE || e.event == EVENT_STICK_INSERT || e.event == EVENT_STICK_READY)
                stickEvents.push_back(e.event);
        }
        EXPECT_EQ(stickEvents, (std::vector<u32>{EVENT_STICK_REMOVE, EVENT_STICK_INSERT, EVENT_STICK_READY}));
        const long info = log_.waitForEvent(from, EVENT_STICK_INFO, kStickWaitMs);
        ASSERT_GE(info, 0);
        EXPECT_EQ(versionOf(log_.entries(static_cast<size_t>(info)).front().payload), version);
    }

    zeb::test::TempDir stick_;
    zeb::test::TempDir files_;
};

TEST_F(StickServicesE2E, AReadyStickIsAskedItsTypeThenItsIdentity) {
    startWith();
    // The spy notes a write once it returned, which may be after its answer came.
    std::vector<u16> tags;
    const auto sent = [&](u16 tag) { return std::count(tags.begin(), tags.end(), tag); };
    zeb::test::eventually([&] {
        tags = sentTags();
        return sent(SAS_PRIVATE_TAG_GET_STICK_INFO) >= 2 && sent(SAS_PRIVATE_TAG_GET_STICK_TYPE) >= 1;
    }, kStickWaitMs);
    const auto type = std::find(tags.begin(), tags.end(), SAS_PRIVATE_TAG_GET_STICK_TYPE);
    ASSERT_NE(type, tags.end());
    // The detection thread's "GCIN" and the upgrade task's "GTYP" race; the task's own "GCIN" follows
    // the type reply.
    EXPECT_GE(std::count(type, tags.end(), SAS_PRIVATE_TAG_GET_STICK_INFO), 1) << ::testing::PrintToString(tags);
    EXPECT_EQ(sent(SAS_PRIVATE_TAG_GET_STICK_INFO), 2) << ::testing::PrintToString(tags);
    EXPECT_EQ(sent(SAS_PRIVATE_TAG_GET_STICK_TYPE), 1);
    EXPECT_EQ(versionOf(log_.payloads(EVENT_STICK_INFO).back()), "V2.0");
}

class StickUpgradeCheckE2E : public StickServicesE2E, public ::testing::WithParamInterface<std::pair<const char *, u8>> {};

TEST_P(StickUpgradeCheckE2E, TheRequestCarriesTheRecordAndTheAnswerIsEvent14) {
    startWith(std::string("upgrade_accept = ") + GetParam().first + "\n");
    const sas_upgrade_request_t request{0x00C0FFEE, 0x0001, 0x0002, 0x0003, 0x0105};
    Bytes record(sizeof request);
    std::memcpy(record.data(), &request, sizeof request);
    const size_t from = log_.mark();
    post(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ, record);
    EXPECT_EQ(nextEvent(from, EVENT_STICK_UPDATE_AVAILABLE), Bytes{GetParam().second});
    ASSERT_EQ(vstick_upgrade_request_count(), 1u);
    Bytes body(11);
    ASSERT_EQ(vstick_upgrade_request(0, body.data(), body.size()), 11);
    EXPECT_EQ(body, (Bytes{0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xC0, 0xFF, 0xEE, 0x01, 0x05}));
}

INSTANTIATE_TEST_SUITE_P(Answers, StickUpgradeCheckE2E,
                         ::testing::Values(std::make_pair("always", u8{1}), std::make_pair("never", u8{0})),
                         [](const auto &info) { return std::string(info.param.first); });

struct UploadCase {
    const char *name;
    size_t size;
    bool readOnly;
};

class StickUploadE2E : public StickServicesE2E, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(StickUploadE2E, ACheckedImageGoesInBlocksAndTheStickComesBackWithItsVersion) {
    startWith();
    const Bytes image = zeb::test::checkedFirmwareImage(GetParam().size, "V3.0");
    const std::string path = writeImage("fw.bin", image);
    if (GetParam().readOnly) {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    }
    const size_t from = log_.mark();
    ASSERT_EQ(upload(path), kUpgraded);
    expectReEnumeratedWith(from, "V3.0");

    const size_t count = (GetParam().size + 4095) / 4096;
    ASSERT_EQ(vstick_firmware_block_count(), count);
    for (size_t i = 0; i < count; ++i) {
        vstick_firmware_block_t block{};
        ASSERT_EQ(vstick_firmware_block(i, &block), 0);
        ASSERT_EQ(block.id, i + 1);
        ASSERT_EQ(block.count, count);
        ASSERT_EQ(block.total, GetParam().size);
        ASSERT_EQ(block.length, std::min<size_t>(4096, GetParam().size - i * 4096));
        const Bytes field(block.length_field, block.length_field + block.length_field_size);
        if (block.length == 4096) ASSERT_EQ(field, (Bytes{0x82, 0x10, 0x09}));
        else EXPECT_EQ(field, Bytes{static_cast<u8>(block.length + 9)});
    }
    Bytes joined(image.size());
    ASSERT_EQ(vstick_firmware_image(joined.data(), joined.size()), static_cast<long>(image.size()));
    EXPECT_EQ(zeb::test::zlibCrc32(joined), zeb::test::zlibCrc32(image));
}

INSTANTIATE_TEST_SUITE_P(Sizes, StickUploadE2E,
                         ::testing::Values(UploadCase{"blocks100_readonly", 409600, true},
                                           UploadCase{"blocks101", 409601, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StickServicesE2E, ATooShortFileSendsNoBlock) {
    startWith();
    EXPECT_EQ(upload(writeImage("fw.bin", zeb::test::checkedFirmwareImage(409599, "V3.0"))), kFileRefused);
    EXPECT_EQ(vstick_firmware_block_count(), 0u);
    EXPECT_EQ(upload(files_.file("missing.bin")), kFileRefused);
}

TEST_F(StickServicesE2E, AnImageWithOneByteChangedFailsAndTheVersionStays) {
    startWith();
    Bytes image = zeb::test::checkedFirmwareImage(409600, "V3.0");
    image[123456] ^= 0x20;
    const size_t from = log_.mark();
    EXPECT_EQ(upload(writeImage("fw.bin", image)), (Bytes{0, 0, 0, 0, VSTICK_FIRMWARE_BAD_IMAGE}));
    EXPECT_EQ(askVersion(), "V2.0");
    EXPECT_EQ(log_.count(EVENT_STICK_REMOVE, from), 0u) << "the stick stays";
}

TEST_F(StickServicesE2E, PullingTheStickMidTransferFailsAndASecondUpgradeSucceeds) {
    startWith();
    const std::string path = writeImage("fw.bin", zeb::test::checkedFirmwareImage(409600, "V3.0"));
    // A slow bus, so the stick can be pulled while the blocks go.
    BulkWriteSpy::limitWrites(1024);
    std::atomic<bool> pulled{false};
    std::thread puller([&] {
        pulled = zeb::test::eventually([] { return vstick_firmware_block_count() >= 20; }, kUpgradeWaitMs);
        vstick_unplug();
    });
    const size_t from = log_.mark();
    const Bytes result = upload(path);
    puller.join();
    ASSERT_TRUE(pulled);
    EXPECT_EQ(result, kBlockFailed);
    EXPECT_LT(vstick_firmware_block_count(), 100u);
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_REMOVE, kStickWaitMs), 0);
    BulkWriteSpy::limitWrites(0);

    const size_t back = log_.mark();
    vstick_plug();
    ASSERT_TRUE(log_.waitFor(EVENT_STICK_INFO, 2, back, std::chrono::milliseconds(kStickWaitMs)));
    EXPECT_EQ(versionOf(log_.payloads(EVENT_STICK_INFO, back).back()), "V2.0");
    const size_t again = log_.mark();
    ASSERT_EQ(upload(path), kUpgraded);
    expectReEnumeratedWith(again, "V3.0");
}

// The download's result lost on its way still ends the upgrade, as a failure: the stick pulled
// after the last block and before its answer became readable, or an answer too short to read.
TEST_F(StickServicesE2E, AStickPulledBeforeItsResultFailsTheUpgrade) {
    startWith("reply_delay_ms = 3000\n");
    const std::string path = writeImage("fw.bin", zeb::test::checkedFirmwareImage(409600, "V3.0"));
    const size_t from = log_.mark();
    postText(SAS_UPGRADE_CMD_UPDATE_DONGLE, path);
    ASSERT_TRUE(zeb::test::eventually([] { return vstick_firmware_block_count() >= 100; }, kUpgradeWaitMs));
    vstick_unplug();
    EXPECT_EQ(nextEvent(from, EVENT_STICK_UPGRADE_STATUS), kBlockFailed);
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_REMOVE, kStickWaitMs), 0);
    EXPECT_EQ(log_.count(EVENT_STICK_UPGRADE_STATUS, from), 1u);
}

// The short answer is handed in as the command reader would, ahead of the stick's own, which is
// held back and then awaited by no file.
TEST_F(StickServicesE2E, ADownloadResultTooShortToReadIsAFailure) {
    startWith("reply_delay_ms = 3000\n");
    const std::string path = writeImage("fw.bin", zeb::test::checkedFirmwareImage(409600, "V3.0"));
    const size_t from = log_.mark();
    postText(SAS_UPGRADE_CMD_UPDATE_DONGLE, path);
    ASSERT_TRUE(zeb::test::eventually([] { return vstick_firmware_block_count() >= 100; }, kUpgradeWaitMs));
    const u8 shortResult[3] = {0, 0, 0};
    ASSERT_EQ(SAS_UPGRADE_Process(SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, shortResult, sizeof shortResult), 0);
    EXPECT_EQ(nextEvent(from, EVENT_STICK_UPGRADE_STATUS), kBlockFailed);
    EXPECT_FALSE(zeb::test::eventually([&] { return log_.count(EVENT_STICK_UPGRADE_STATUS, from) > 1; }, 5000));
}

TEST_F(StickServicesE2E, LoaderCommandsReachTheNewSoftwareQuestion) {
    startWith();
    struct Offer {
        const char *numbers;  // N1 to N5 against the stick's C 1, A 2, B 3 and sequence 5
        u8 newer;
    };
    size_t from = log_.mark();
    post(SAS_UPGRADE_CMD_REQ_CAM_NEW_VER, {0, 0, 0, 0, 0, 0});
    postText(SAS_UPGRADE_CMD_SAVE_CAM_INFO, "A1##X-5#V2.0#0B00");
    EXPECT_EQ(nextEvent(from, EVENT_STICK_STORED), Bytes{1});
    ASSERT_GE(log_.waitForEvent(from, EVENT_NO_UPGRADE_SW, kUpgradeWaitMs), 0);
    EXPECT_LT(log_.waitForEvent(from, EVENT_STICK_STORED, 0), log_.waitForEvent(from, EVENT_NO_UPGRADE_SW, 0));
    // A newer version keeps the question open; one that is not newer closes it.
    for (const Offer &o : {Offer{"1#2#3#4#6", 1}, Offer{"1#2#3#4#105", 0}}) {
        SCOPED_TRACE(o.numbers);
        from = log_.mark();
        postText(SAS_UPGRADE_CMD_NOTIFY_NEW_SW_PARAM, o.numbers);
        EXPECT_EQ(nextEvent(from, EVENT_STICK_UPDATE_AVAILABLE), Bytes{o.newer});
    }
    from = log_.mark();
    postText(SAS_UPGRADE_CMD_NOTIFY_NEW_SW_PARAM, "1#2#3#4#6");
    post(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ, Bytes(sizeof(sas_upgrade_request_t)));
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_UPDATE_AVAILABLE, kUpgradeWaitMs), 0);
    EXPECT_EQ(log_.count(EVENT_STICK_UPDATE_AVAILABLE, from), 1u) << "only the upgrade check's answer";
}

TEST_F(StickServicesE2E, TheLoaderTurnsCiMenusOffUntilTheStickLeaves) {
    static std::atomic<int> s_menus{0};
    register_ci_mmi_menu_display([](menu_t *, void *) { return ++s_menus; }, nullptr);
    startWith();
    const size_t from = log_.mark();
    post(SAS_UPGRADE_CMD_REQ_NEW_SW_DATA, {0x02, 0x01, 0x0B, 0x00});
    EXPECT_EQ(nextEvent(from, EVENT_STICK_RUN_LOADER), Bytes{1});
    menu_t menu{};
    EXPECT_EQ(mmi_menu_display(&menu), -1);
    EXPECT_EQ(s_menus.load(), 0);
    const size_t out = log_.mark();
    vstick_unplug();
    EXPECT_EQ(nextEvent(out, EVENT_STICK_RUN_LOADER), Bytes{0});
    settleEvents();
    EXPECT_EQ(mmi_menu_display(&menu), 1) << "menus again once the stick left";
}

TEST_F(StickServicesE2E, TheStoreIsMadeAtStartAndARescanRequestRaisesEvent25) {
    startWith();
    const std::string store = zeb::test::readFile(data_.file(CCAMSG_FILE_NAME));
    ASSERT_EQ(store.size(), static_cast<size_t>(CCAMSG_FILE_SIZE));
    for (u32 slot = 0; slot < CCAMSG_MAX_MSG; ++slot) {
        EXPECT_EQ(store[slot * sizeof(IrdMsgInfo_t) + offsetof(IrdMsgInfo_t, m_bStatus)], CCAMSG_STATUS_EMPTY) << slot;
    }
    for (u32 entry = 0; entry < CCAMSG_MAX_CRC; ++entry) {
        const size_t at = CCAMSG_CRC_OFFSET + entry * sizeof(MsgCRCInfo_t);
        EXPECT_EQ(static_cast<u8>(store[at]), CCAMSG_CRC_EMPTY) << entry;
        EXPECT_EQ(store.substr(at + 2, 2), std::string(2, '\0')) << entry;
    }
    // Destination 1, type 5, recovery 2, with its CRC-16; then the same with one CRC bit wrong.
    Bytes rescan = {0x10, 0x02, 0x50, 0x20};
    const u16 crc = CRCCode16(rescan.data(), static_cast<u32>(rescan.size()));
    rescan.push_back(static_cast<u8>(crc >> 8));
    rescan.push_back(static_cast<u8>(crc));
    Bytes wrong = rescan;
    wrong.back() ^= 1;
    const size_t from = log_.mark();
    ASSERT_EQ(CCAMsg_SasDataProc(wrong.data(), static_cast<u32>(wrong.size())), 0);
    ASSERT_EQ(CCAMsg_SasDataProc(rescan.data(), static_cast<u32>(rescan.size())), 0);
    ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_FORCE_SCAN, kStickWaitMs), 0);
    settleEvents();
    EXPECT_EQ(log_.count(EVENT_CHANNEL_FORCE_SCAN, from), 1u);
}

// The stick's operator text message (tag 35 on the command channel) lands in the store once; one
// with a wrong CRC, a text above 512 bytes or kind 6 leaves nothing. Each send is followed by a
// rescan request, whose event says the ones before it were handled.
TEST_F(StickServicesE2E, AnOperatorMessageOnTheCommandChannelIsStoredOnce) {
    startWith();
    Bytes rescan = {0x10, 0x02, 0x50, 0x20};
    const u16 rescanCrc = CRCCode16(rescan.data(), static_cast<u32>(rescan.size()));
    rescan.push_back(static_cast<u8>(rescanCrc >> 8));
    rescan.push_back(static_cast<u8>(rescanCrc));
    const auto handled = [&](size_t from) {
        ASSERT_EQ(vstick_send_private(SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE, rescan.data(), rescan.size()), 0);
        ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_FORCE_SCAN, kStickWaitMs), 0);
    };
    const auto stored = [] {
        u32 all = 0;
        CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &all);
        return all;
    };

    char answer[64] = {};
    size_t from = log_.mark();
    ASSERT_EQ(vstick_control("operator-message 5 10 0 1 50 Hello", answer, sizeof answer), 0) << answer;
    ASSERT_EQ(std::strncmp(answer, "ok crc=0x", 9), 0) << answer;
    const u16 crc = static_cast<u16>(std::strtoul(answer + 9, nullptr, 16));
    ASSERT_EQ(vstick_control("operator-message 5 10 0 1 50 Hello", answer, sizeof answer), 0) << answer;
    ASSERT_NO_FATAL_FAILURE(handled(from));
    IrdMsgInfo_t record{};
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 0), 0);
    EXPECT_EQ(record.m_bStatus, CCAMSG_STATUS_NEW);
    EXPECT_EQ(record.m_wMsgType, 5u);
    EXPECT_EQ(record.m_wDuration, 10);
    EXPECT_EQ(record.m_bFlashing, 0);
    EXPECT_EQ(record.m_bBanner, 1);
    EXPECT_EQ(record.m_bCoverage, 50);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.m_szData), record.m_wDataLen), "Hello");
    EXPECT_EQ(record.m_wCrcValue, crc);
    EXPECT_EQ(stored(), 1u) << "the repeat is stored once";

    // One bit of the CRC wrong: the message as the stick frames it, sent as its own private message.
    Bytes wrong = {0x10, 0x0D, 0x10, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x01, 0x32, 'H', 'u', 'l', 'l', 'o'};
    const u16 wrongCrc = CRCCode16(wrong.data(), static_cast<u32>(wrong.size())) ^ 1;
    wrong.push_back(static_cast<u8>(wrongCrc >> 8));
    wrong.push_back(static_cast<u8>(wrongCrc));
    from = log_.mark();
    ASSERT_EQ(vstick_send_private(SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE, wrong.data(), wrong.size()), 0);
    const std::string tooLong = "operator-message 1 0 0 0 0 " + std::string(513, 'x');
    ASSERT_EQ(vstick_control(tooLong.c_str(), answer, sizeof answer), 0) << answer;
    ASSERT_EQ(vstick_control("operator-message 6 10 0 1 50 Six", answer, sizeof answer), 0) << answer;
    ASSERT_NO_FATAL_FAILURE(handled(from));
    EXPECT_EQ(stored(), 1u);
}

}  // namespace
}  // namespace e2e
