// Firmware download: blocks of up to 4096 bytes, one result at the end or at the first error, and
// re-enumeration with the new version after a success.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "firmware_image.h"
#include "stick_test_host.h"
#include "zeb_test.h"

using namespace vstick_test;

namespace {

// All but offset are written into the frame as they stand; offset only says where in the file the
// data comes from. The tests can therefore falsify one field and leave the data and the other
// fields intact.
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
    // Rounds up: 409600 bytes give 100 blocks, while 409601 give 101, the last holding a single
    // byte. A size of 0 gives no blocks.
    const auto count = static_cast<uint16_t>((size + 4095) / 4096);
    // Block ids count from 1, so id 1 starts at offset 0 and the last id equals count.
    for (uint16_t id = 1; id <= count; ++id) {
        const size_t offset = (id - 1) * size_t{4096};
        blocks.push_back({size, count, id, offset, static_cast<uint16_t>(std::min<size_t>(4096, size - offset))});
    }
    return blocks;
}

std::string versionIn(const Reply &info) {
    const std::string text(info.data.begin(), info.data.end());
    const size_t first = text.find('#');
    // Takes what stands between the first two '#': in "A1#3.1#0B00" they are at 2 and 6, so 3
    // characters from position 3 give "3.1". With no '#' at all, the unsigned arithmetic wraps
    // round and the whole text is returned.
    return text.substr(first + 1, text.find('#', first + 1) - first - 1);
}

// Shared setup for the downloads: start() configures and opens the stick, and send() cuts its data
// out of file, so a test that wants other contents must change file before sending. The folder is
// declared before the host and thus outlives it, so the host closes its handle before the folder
// goes.
class FirmwareTest : public ::testing::Test {
protected:
    // The extra text is appended after the fixed keys and so still belongs to [stick]. A test that
    // calls this again must close the host first, because open() overwrites the handle it holds.
    void start(const std::string &ini = "") {
        writeText(dir.file("stick.ini"), "[stick]\nreset_absence_ms = 100\nversion = 1.0.0\n"
                                         "upgraded_version = 2.0.0\nreply_coalesce = 1\n" + ini);
        // A failed assertion here or in send() leaves only the helper, not the test that called
        // it.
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
        // The first reply may take up to a second, and each later one only 50 ms, so the list ends
        // at the first such silence. No reply at all gives an empty list.
        auto first = host.reply(1000);
        if (!first) return replies;
        replies.push_back(*first);
        while (auto more = host.reply(50)) replies.push_back(*more);
        return replies;
    }

    zeb::test::TempDir dir;
    TestHost host;
    // Zero-filled, with one block to spare beyond the largest size used, so block data taken from
    // it stays inside the buffer.
    Bytes file = Bytes(409601 + 4096);
};

// The stick's current version, asked anew after it came back.
std::string currentVersion(TestHost &host) {
    // A handle from before the re-enumeration no longer works, so the stick has to be searched for
    // and opened again before it can be asked.
    host.close();
    if (!host.open()) return "no stick";
    const auto info = host.ask(wordFrame(17, "GCIN"));
    return info ? versionIn(*info) : "no answer";
}

}  // namespace

TEST_F(FirmwareTest, BlockFramesHaveTheirDocumentedShape) {
    const Bytes full = firmwareBlockFrame(409600, 100, 1, file.data(), 4096);
    // Marker and size take 7 bytes. The rest is 23 bytes of fields and 4096 of data, 4119 in all.
    EXPECT_EQ(full.size(), 7u + 4119u);
    // The length field starts after the 7 outer bytes and the 3-byte tag. It holds 4096 + 9 =
    // 4105, which is 0x1009, in the long form; a block of one byte needs only the single byte
    // 0x0A.
    EXPECT_EQ(Bytes(full.begin() + 10, full.begin() + 13), (Bytes{0x82, 0x10, 0x09}));
    const Bytes last = firmwareBlockFrame(409601, 101, 101, file.data(), 1);
    EXPECT_EQ(last[10], 0x0A);
}

TEST_F(FirmwareTest, AWholeFileGivesOneSuccessAndANewVersionAfterReEnumeration) {
    // The first size fills its 100 blocks exactly; the second spills one byte into block 101.
    for (const uint32_t size : {409600u, 409601u}) {
        SCOPED_TRACE(size);
        start();
        const auto before = host.ask(wordFrame(17, "GCIN"));
        ASSERT_TRUE(before);
        EXPECT_EQ(versionIn(*before), "1.0.0");
        // A changing pattern replaces the zeros, so the blocks differ from those of an untouched
        // buffer.
        for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
        send(blocksOf(size));
        // The generation is taken before the result is read, because reading it is what lets the
        // stick leave. Taken later, it might already be the new one.
        const unsigned generation = vstick_generation();

        const auto result = host.reply();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->tag, 4097);
        EXPECT_EQ(result->data, u32be(0));
        EXPECT_FALSE(host.reply(200)) << "one result only";
        // This tells a vanished stick from a plain timeout: reply() returns nothing in both cases,
        // and only the last read result differs.
        EXPECT_EQ(host.lastResult(), -ENODEV) << "the stick re-enumerates once the result is read";

        // Waits up to a second in steps of 10 ms, against a configured absence of 100 ms. The
        // comparison after it demands exactly one re-enumeration.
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
        // The next round calls start(), which opens the host again, so this handle has to be
        // released first.
        host.close();
    }
}

TEST_F(FirmwareTest, ABadBlockEndsTheDownloadWithOneErrorResult) {
    std::vector<Block> skipped = blocksOf(409600);
    // Index 2 is the block with id 3, so the stick sees id 4 straight after id 2.
    skipped.erase(skipped.begin() + 2);
    std::vector<Block> otherTotal = blocksOf(409600);
    otherTotal[5].total = 409601;
    std::vector<Block> shortBlock = blocksOf(409600);
    // The block with id 8 now carries 4000 bytes. Its own frame is consistent, and only its place
    // in the file calls for 4096.
    shortBlock[7].n = 4000;
    std::vector<Block> badCount = blocksOf(409600);
    // All blocks agree on 99, but 409600 bytes need 100, so the error lies in the relation between
    // count and size.
    for (Block &b : badCount) b.count = 99;
    std::vector<Block> noStart = blocksOf(409600);
    noStart.erase(noStart.begin());
    struct Case {
        const char *what;
        std::vector<Block> blocks;
        // The tests expect 1 for a block out of sequence, 2 for numbers that contradict each
        // other, and 3 for a complete file that the stick turns down.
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
        // The remaining blocks are still sent after the bad one, so this also checks that they do
        // not each cause another result.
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
    // The sum before the final 1 is 28, where the two-byte n begins, and the 1 selects its low
    // byte. The data itself keeps its 4096 bytes.
    frame[7 + 3 + 3 + 3 + 2 + 2 + 4 + 2 + 2 + 1] = 0xFF;  // n = 0x10FF, more than the block holds
    ASSERT_EQ(host.send(frame), static_cast<int>(frame.size()));
    const std::vector<Reply> replies = waitingReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, u32be(2));
    vstick_violations_t v{};
    vstick_get_violations(&v);
    // Unlike a block that merely does not fit the file, this one is also counted as a violation,
    // and exactly once.
    EXPECT_EQ(v.malformed, 1u);
}

TEST_F(FirmwareTest, WithTheCheckOnlyAnIntactImageChangesTheVersion) {
    const Bytes good = zeb::test::checkedFirmwareImage(409601, "3.1.4");
    Bytes flipped = good;
    // Byte 200000 lies in the block with id 49, so the damage sits in the middle of the file while
    // all the block fields remain correct.
    flipped[200000] ^= 0x01;
    Bytes noMagic = good;
    // The trailer ends the image, so counting its size back from the end gives its first byte.
    noMagic[good.size() - VSTICK_FIRMWARE_TRAILER_SIZE] = 'X';
    struct Case {
        const char *what;
        Bytes image;
        uint32_t result;
        // The version expected afterwards. An accepted image brings its own, 3.1.4, and not the
        // 2.0.0 that start() configures as upgraded_version; a refused one leaves 1.0.0.
        const char *version;
    } const cases[] = {
        {"intact", good, 0, "3.1.4"},
        {"one bit changed", flipped, VSTICK_FIRMWARE_BAD_IMAGE, "1.0.0"},
        {"no trailer", noMagic, VSTICK_FIRMWARE_BAD_IMAGE, "1.0.0"},
        {"a version with '#'", zeb::test::checkedFirmwareImage(409600, "3#1"), VSTICK_FIRMWARE_BAD_IMAGE, "1.0.0"},
        {"an empty version", zeb::test::checkedFirmwareImage(409600, ""), VSTICK_FIRMWARE_BAD_IMAGE, "1.0.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start("firmware_check = yes\n");
        // send() reads from this member, so the image has to be in place before the blocks go out.
        file = c.image;
        send(blocksOf(static_cast<uint32_t>(file.size())));
        const auto result = host.reply();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->data, u32be(c.result));
        if (c.result == 0) {
            EXPECT_EQ(host.reply(200), std::nullopt);
            // The absence must be seen before the return is waited for. A check for presence alone
            // could pass before the stick has left.
            EXPECT_TRUE(zeb::test::eventually([] { return vstick_is_plugged() == 0; }, 2000)) << "re-enumerates";
            EXPECT_TRUE(zeb::test::eventually([] { return vstick_is_plugged() == 1; }, 2000));
        }
        EXPECT_EQ(currentVersion(host), c.version);
        // The stick joined the blocks into a copy of the file.
        Bytes joined(file.size());
        // The copy is kept for refused images too, since this runs for each case: it depends on
        // the last block having arrived, not on the check.
        ASSERT_EQ(vstick_firmware_image(joined.data(), joined.size()), static_cast<long>(file.size()));
        EXPECT_EQ(joined, file);
        // ... and keeps its summary where it outlives the host's process.
        char summary[48];
        // The CRC is computed here over the file as sent, so a damaged image is expected to have
        // the checksum of its damaged bytes.
        std::snprintf(summary, sizeof summary, "size=%zu crc32=%08x\n", file.size(),
                      static_cast<unsigned>(zeb::test::zlibCrc32(file)));
        EXPECT_EQ(zeb::test::readFile(dir.file(VSTICK_FIRMWARE_SUMMARY_FILE)), summary);
        host.close();
    }
}

TEST_F(FirmwareTest, ACutDownloadChangesNothingAndTheBlocksAreRecorded) {
    start("firmware_check = yes\n");
    file = zeb::test::checkedFirmwareImage(409601, "3.1.4");
    std::vector<Block> blocks = blocksOf(409601);
    // Keeps 40 of the 101 blocks, so the last one, which would bring the result, is not sent.
    blocks.resize(40);
    send(blocks);
    vstick_unplug();
    vstick_plug();
    // currentVersion also reopens the host, which the checks and the second download below need
    // after the unplug.
    EXPECT_EQ(currentVersion(host), "1.0.0");
    EXPECT_EQ(vstick_firmware_image(nullptr, 0), -1) << "no download reached its last block";
    EXPECT_EQ(zeb::test::readFile(dir.file(VSTICK_FIRMWARE_SUMMARY_FILE)), "") << "no summary of a cut download";
    EXPECT_EQ(host.reply(200), std::nullopt) << "no result for a cut download";

    // The records survive the unplug and plug. Indexes count from 0 and ids from 1, so index 39
    // holds id 40, and index 40 is already out of range.
    ASSERT_EQ(vstick_firmware_block_count(), 40u);
    vstick_firmware_block_t block{};
    ASSERT_EQ(vstick_firmware_block(39, &block), 0);
    EXPECT_EQ(block.id, 40u);
    EXPECT_EQ(block.count, 101u);
    EXPECT_EQ(block.total, 409601u);
    EXPECT_EQ(block.length, 4096u);
    EXPECT_EQ(Bytes(block.length_field, block.length_field + block.length_field_size), (Bytes{0x82, 0x10, 0x09}));
    EXPECT_EQ(vstick_firmware_block(40, &block), -1);

    // A whole download afterwards succeeds.
    send(blocksOf(409601));
    const auto result = host.reply();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data, u32be(0));
    // The second download adds to the record instead of replacing it: 40 old blocks and 101 new
    // ones make 140 the last index.
    ASSERT_EQ(vstick_firmware_block(140, &block), 0);
    EXPECT_EQ(block.id, 101u);
    EXPECT_EQ(Bytes(block.length_field, block.length_field + block.length_field_size), Bytes{0x0A});
}

TEST_F(FirmwareTest, UpdateCheckBodiesAreRecorded) {
    start();
    const Bytes body = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xAB, 0xCD, 0xEF, 0x00, 0x09};
    // The body goes out under tag 49 and is answered under 50, but what this test is after is the
    // copy the stick keeps of its 11 bytes.
    const auto answer = host.ask(privateFrame(49, body));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->tag, 50);
    ASSERT_EQ(vstick_upgrade_request_count(), 1u);
    Bytes recorded(11);
    EXPECT_EQ(vstick_upgrade_request(0, recorded.data(), recorded.size()), 11);
    EXPECT_EQ(recorded, body);
    // One request was recorded, so index 1 is past the end and gives -1.
    EXPECT_EQ(vstick_upgrade_request(1, recorded.data(), recorded.size()), -1);
    ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
    EXPECT_EQ(vstick_upgrade_request_count(), 0u) << "a configuration starts the records anew";
}
