// Real captures through the filters. The expected counts come from an independent analysis of
// each file.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "crc32_mpeg.h"
#include "filter_test_support.h"
#include "zeb_test.h"

namespace {

using namespace demuxtest;

class Capture : public ::testing::Test {
protected:
    // Starts each test with no filter open, so the slots and handles of a previous test are gone.
    void SetUp() override { Filter_Initialize(); }

    static void feedFile(const std::string &path) {
        const std::string content = zeb::test::readFile(path);
        // A failed ASSERT leaves only this function. The calling test goes on without deliveries,
        // and its own counts then fail as well.
        ASSERT_FALSE(content.empty()) << path;
        feed(Bytes(content.begin(), content.end()));
    }
};

// The section ends with its own CRC, so the CRC over all of its bytes is 0 when none is damaged.
bool goodCrc(const Bytes &section) { return zeb::crc32Mpeg(section.data(), section.size()) == 0; }

TEST_F(Capture, EveryPsiSectionOfTheItalianMultiplexArrivesWithAGoodCrc) {
    ZEB_REQUIRE_STREAM(path, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    struct Table {
        u16 pid;
        u8 tableId;
        size_t sections;
    };
    const Table tables[] = {
        {0x0000, 0x00, 4},  {0x0010, 0x40, 2},  {0x0011, 0x42, 2},  {0x0100, 0x02, 3},
        {0x0101, 0x02, 15}, {0x0102, 0x02, 14}, {0x0103, 0x02, 3},  {0x0104, 0x02, 14},
        {0x0105, 0x02, 14}, {0x0118, 0x02, 14}, {0x012C, 0x02, 3},
    };
    // Without the CRC check, so a section the assembly spoilt would show up.
    std::map<u32, const Table *> handles;
    // The mask 0xFF compares all eight bits of the table_id. Every filter has to be open before
    // the file is fed, since packets are not kept for filters opened later. The handle leads back
    // to the expected row, which stays valid because the table outlives the map.
    for (const Table &t : tables) handles[openSectionFilter(t.pid, {{t.tableId, 0xFF}}, false)] = &t;
    feedFile(path);
    for (const auto &[handle, table] : handles) {
        const std::vector<Bytes> got = Deliveries::of(handle);
        EXPECT_EQ(got.size(), table->sections) << "PID " << std::hex << table->pid;
        for (const Bytes &section : got) EXPECT_TRUE(goodCrc(section)) << "PID " << std::hex << table->pid;
    }
}

TEST_F(Capture, BadCrcSectionsAreDroppedOnlyWhenTheCheckIsOn) {
    ZEB_REQUIRE_STREAM(path, "sat-tei-crc-cc-errors-teletext.ts");
    // Two filters on the same PID and table differ only in the CRC check. The unchecked one gets
    // 10 sections and the checked one 8, so the check drops the 2 damaged ones without taking them
    // from the other filter.
    const u32 patChecked = openSectionFilter(0x0000, {{0x00, 0xFF}}, true);
    const u32 patUnchecked = openSectionFilter(0x0000, {{0x00, 0xFF}}, false);
    const u32 pmt = openSectionFilter(0x003C, {{0x02, 0xFF}}, true);
    const u32 sdt = openSectionFilter(0x0011, {{0x42, 0xFF}}, true);
    feedFile(path);
    const std::vector<Bytes> checked = Deliveries::of(patChecked);
    EXPECT_EQ(checked.size(), 8u);
    for (const Bytes &section : checked) EXPECT_TRUE(goodCrc(section));
    EXPECT_EQ(Deliveries::of(patUnchecked).size(), 10u);
    EXPECT_TRUE(Deliveries::of(pmt).empty()) << "every PMT section of this file has a bad CRC";
    EXPECT_EQ(Deliveries::of(sdt).size(), 2u);
}

TEST_F(Capture, LostSyncLeavesTheGoodEitSections) {
    ZEB_REQUIRE_STREAM(path, "uk-eit-syncloss.ts");
    // With no pairs the filter takes any table_id, so the CRC check alone decides what arrives.
    // The feeding helper cuts the file on a fixed 188-byte grid and does not search for the sync
    // byte, so misplaced packets reach the demultiplexer as they are.
    const u32 eit = openSectionFilter(0x0012, {}, true);
    feedFile(path);
    const std::vector<Bytes> got = Deliveries::of(eit);
    EXPECT_EQ(got.size(), 2u);
    // 0x4F is the present/following EIT of another transport stream.
    for (const Bytes &section : got) EXPECT_EQ(section[0], 0x4F);
}

TEST_F(Capture, TruncatedSectionDoesNotSwallowTheTimeTables) {
    ZEB_REQUIRE_STREAM(path, "tdt-truncated-section.ts");
    // As the TDT filter of the PSI/SI module: table_id 0x70, no CRC check.
    const u32 tdt = openSectionFilter(0x0014, {{0x70, 0xFF}}, false);
    // Accepts any table_id, so a section wrongly put together from the stray bytes would show up
    // here if its CRC happened to fit.
    const u32 checked = openSectionFilter(0x0014, {}, true);
    feedFile(path);
    const std::vector<Bytes> got = Deliveries::of(tdt);
    EXPECT_EQ(got.size(), 30u) << "one TDT per packet";
    for (const Bytes &section : got) {
        // 3 header bytes and 5 bytes of UTC time. ASSERT, because the next line reads bytes 3 and
        // 4. 0xE9C4 is 59844, which is 19257 days after 1970-01-01.
        ASSERT_EQ(section.size(), 8u);
        EXPECT_EQ((section[3] << 8) | section[4], 0xE9C4) << "MJD of 2022-09-22";
    }
    EXPECT_TRUE(Deliveries::of(checked).empty()) << "TDTs carry no CRC; the stray bytes fail it";
}

TEST_F(Capture, TeletextPesPacketsOfTheItalianMultiplex) {
    ZEB_REQUIRE_STREAM(path, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    const u32 teletext = openPesFilter(0x0240);
    feedFile(path);
    const std::vector<Bytes> got = Deliveries::of(teletext);
    EXPECT_EQ(got.size(), 67u);
    for (const Bytes &pes : got) {
        // 736 is 4 * 184, the full payloads of four packets. ASSERT guards the index below; byte 3
        // is the stream_id, right after the start code 00 00 01.
        ASSERT_EQ(pes.size(), 736u);
        EXPECT_EQ(pes[3], 0xBD) << "private_stream_1";
    }
}

TEST_F(Capture, ShortPesPacketsOfTheSubtitlePids) {
    ZEB_REQUIRE_STREAM(path, "fr-dvbt-h264-eac3-dvbsub.ts");
    // The capture starts inside a subtitle PES of PID 0x8C; what follows are 7-byte padding packets
    // that end in their start packets.
    const u32 first = openPesFilter(0x008C);
    const u32 second = openPesFilter(0x008E);
    feedFile(path);
    // Start code 00 00 01, stream_id 0xBE for padding, a length of 1 and a single 0xFF byte, 7
    // bytes in all.
    const Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x00, 0x01, 0xFF};
    // Exactly one delivery: the rest of the PES packet whose start lies before the capture must
    // not come out as a packet of its own.
    EXPECT_EQ(Deliveries::of(first), std::vector<Bytes>{padding});
    EXPECT_EQ(Deliveries::of(second), (std::vector<Bytes>{padding, padding, padding}));
}

}  // namespace
