// Firmware download: blocks of up to 4096 bytes, one result at the end or at the first error, and
// re-enumeration with the new version after a success.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "stick_test_host.h"
#include "zeb_test.h"

using namespace vstick_test;

namespace {

struct Block {
    uint32_t total;
    uint16_t count;
    uint16_t id;
    size_t offset;
    uint16_t n;
};

// The blocks of a file of the given size, as the host splits it.
std::vector<Block> blocksOf(uint32_t size) {
    std::vector<Block> blocks;
    const auto count = static_cast<uint16_t>((size + 4095) / 4096);
    for (uint16_t id = 1; id <= count; ++id) {
        const size_t offset = (id - 1) * size_t{4096};
        blocks.push_back({size, count, id, offset, static_cast<uint16_t>(std::min<size_t>(4096, size - offset))});
    }
    return blocks;
}

std::string versionIn(const Reply &info) {
    const std::string text(info.data.begin(), info.data.end());
    const size_t first = text.find('#');
    return text.substr(first + 1, text.find('#', first + 1) - first - 1);
}

class FirmwareTest : public ::testing::Test {
protected:
    void start(const std::string &ini = "") {
        writeText(dir.file("stick.ini"), "[stick]\nreset_absence_ms = 100\nversion = 1.0.0\n"
                                         "upgraded_version = 2.0.0\nreply_coalesce = 1\n" + ini);
        ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
        ASSERT_TRUE(host.open());
    }
    void send(const std::vector<Block> &blocks) {
        for (const Block &b : blocks) {
            const Bytes frame = firmwareBlockFrame(b.total, b.count, b.id, file.data() + b.offset, b.n);
            ASSERT_EQ(host.send(frame), static_cast<int>(frame.size()));
        }
    }
    // Every reply frame waiting now, read in one coalesced read.
    std::vector<Reply> waitingReplies() {
        std::vector<Reply> replies;
        auto first = host.reply(1000);
        if (!first) return replies;
        replies.push_back(*first);
        while (auto more = host.reply(50)) replies.push_back(*more);
        return replies;
    }

    zeb::test::TempDir dir;
    TestHost host;
    Bytes file = Bytes(409601 + 4096);
};

}  // namespace

TEST_F(FirmwareTest, BlockFramesHaveTheirDocumentedShape) {
    const Bytes full = firmwareBlockFrame(409600, 100, 1, file.data(), 4096);
    EXPECT_EQ(full.size(), 7u + 4119u);
    EXPECT_EQ(Bytes(full.begin() + 10, full.begin() + 13), (Bytes{0x82, 0x10, 0x09}));
    const Bytes last = firmwareBlockFrame(409601, 101, 101, file.data(), 1);
    EXPECT_EQ(last[10], 0x0A);
}

TEST_F(FirmwareTest, AWholeFileGivesOneSuccessAndANewVersionAfterReEnumeration) {
    for (const uint32_t size : {409600u, 409601u}) {
        SCOPED_TRACE(size);
        start();
        const auto before = host.ask(wordFrame(17, "GCIN"));
        ASSERT_TRUE(before);
        EXPECT_EQ(versionIn(*before), "1.0.0");
        for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
        send(blocksOf(size));
        const unsigned generation = vstick_generation();

        const auto result = host.reply();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->tag, 4097);
        EXPECT_EQ(result->data, u32be(0));
        EXPECT_FALSE(host.reply(200)) << "one result only";
        EXPECT_EQ(host.lastResult(), -ENODEV) << "the stick re-enumerates once the result is read";

        for (int i = 0; i < 100 && vstick_generation() == generation; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(vstick_generation(), generation + 1);
        host.close();
        ASSERT_TRUE(host.open());
        const auto after = host.ask(wordFrame(17, "GCIN"));
        ASSERT_TRUE(after);
        EXPECT_EQ(versionIn(*after), "2.0.0");
        vstick_violations_t v{};
        vstick_get_violations(&v);
        EXPECT_EQ(v.bad_marker + v.length_mismatch + v.malformed, 0u);
        host.close();
    }
}

TEST_F(FirmwareTest, ABadBlockEndsTheDownloadWithOneErrorResult) {
    std::vector<Block> skipped = blocksOf(409600);
    skipped.erase(skipped.begin() + 2);
    std::vector<Block> otherTotal = blocksOf(409600);
    otherTotal[5].total = 409601;
    std::vector<Block> shortBlock = blocksOf(409600);
    shortBlock[7].n = 4000;
    std::vector<Block> badCount = blocksOf(409600);
    for (Block &b : badCount) b.count = 99;
    std::vector<Block> noStart = blocksOf(409600);
    noStart.erase(noStart.begin());
    struct Case {
        const char *what;
        std::vector<Block> blocks;
        uint32_t result;
        const char *ini;
    } const cases[] = {
        {"a block missing", skipped, 1, ""},
        {"no first block", noStart, 1, ""},
        {"another total size", otherTotal, 2, ""},
        {"a block shorter than its place", shortBlock, 2, ""},
        {"a count that does not fit the size", badCount, 2, ""},
        {"a firmware the stick refuses", blocksOf(409600), 3, "firmware_accept = never\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(c.ini);
        send(c.blocks);
        const std::vector<Reply> replies = waitingReplies();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].tag, 4097);
        EXPECT_EQ(replies[0].data, u32be(c.result));
        EXPECT_TRUE(vstick_is_plugged()) << "no re-enumeration after a failure";
        host.close();
    }
}

TEST_F(FirmwareTest, ABlockWhoseLengthDisagreesIsAViolationAndAnError) {
    start();
    Bytes frame = firmwareBlockFrame(409600, 100, 1, file.data(), 4096);
    frame[7 + 3 + 3 + 3 + 2 + 2 + 4 + 2 + 2 + 1] = 0xFF;  // n = 0x10FF, more than the block holds
    ASSERT_EQ(host.send(frame), static_cast<int>(frame.size()));
    const std::vector<Reply> replies = waitingReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, u32be(2));
    vstick_violations_t v{};
    vstick_get_violations(&v);
    EXPECT_EQ(v.malformed, 1u);
}
