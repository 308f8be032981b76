// Section assembly and delivery on hand-made streams.

#include <gtest/gtest.h>

#include "filter_test_support.h"

namespace {

using namespace demuxtest;
using zeb::test::counting;
using zeb::test::psiSection;
using zeb::test::shortSection;
using zeb::test::TsWriter;
using zeb::test::withBadCrc;

// Sections are packed into TS packets, fed to the filter and compared with what Deliveries
// recorded for each handle. The tests cover how the filter joins a section from several packets,
// splits several out of one, matches value and mask pairs, and gives up on damaged input. Many
// open the filter with the CRC check off, so that a broken section is held back by the assembly
// rules and not by its checksum. psiSection adds 12 bytes to its data, 8 of header and 4 of CRC,
// which is where the packet counts come from.
constexpr u16 kPid = 0x0100;

class SectionFilter : public ::testing::Test {
protected:
    void SetUp() override { Filter_Initialize(); }
};

TEST_F(SectionFilter, SectionOverThreePacketsIsDeliveredOnce) {
    const u32 handle = openSectionFilter(kPid, {}, true);
    const Bytes section = psiSection(0x02, 0x0001, counting(400));
    TsWriter ts;
    ts.sections(kPid, {section});
    // 412 bytes of section and one pointer_field byte: 184 + 184 + 45.
    ASSERT_EQ(ts.packets().size(), 3u);
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{section});
}

TEST_F(SectionFilter, APacketSentTwiceInARowIsTakenOnce) {
    const Bytes section = psiSection(0x02, 0x0001, counting(400));
    TsWriter ts;
    ts.sections(kPid, {section});
    ASSERT_EQ(ts.packets().size(), 3u);
    for (size_t repeated = 0; repeated < 3; ++repeated) {
        SCOPED_TRACE(repeated);
        Deliveries::clear();
        const u32 handle = openSectionFilter(kPid, {}, true);
        std::vector<Bytes> packets = ts.packets();
        packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(repeated), packets[repeated]);
        feed(packets);
        EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{section});
        // The next round opens a filter of its own, so no slot of this round stays behind to take
        // part in it.
        Filter_StopSectionFilter(handle);
    }
}

TEST_F(SectionFilter, APacketWithTheLastCounterButOtherBytesBreaksTheSection) {
    // With the CRC check on, the changed byte alone could hold the section back and the counter
    // rule would go untested.
    const u32 handle = openSectionFilter(kPid, {}, false);
    TsWriter ts;
    ts.sections(kPid, {psiSection(0x02, 0x0001, counting(400))});
    std::vector<Bytes> packets = ts.packets();
    Bytes other = packets[1];
    other.back() ^= 0xFF;
    // The altered packet goes in first and is taken as the continuation. The real one then repeats
    // its counter with different bytes, so it is neither a repeat to skip nor the next in order.
    packets.insert(packets.begin() + 1, other);
    feed(packets);
    EXPECT_TRUE(Deliveries::of(handle).empty());
}

TEST_F(SectionFilter, LostPacketDropsTheSectionAndTheNextUnitStartsAnew) {
    const u32 handle = openSectionFilter(kPid, {}, false);
    const Bytes broken = psiSection(0x02, 0x0001, counting(400));
    const Bytes next = psiSection(0x02, 0x0002, counting(400, 7));
    TsWriter ts;
    ts.sections(kPid, {broken});
    // Takes out the middle packet of three, so the end of the section arrives after a counter
    // jump.
    ts.packets().erase(ts.packets().begin() + 1);
    ts.skipCounter(kPid).sections(kPid, {next});
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{next});
}

TEST_F(SectionFilter, PacketWithTheEndOfOneSectionAndTheStartOfTheNext) {
    const u32 handle = openSectionFilter(kPid, {}, true);
    const Bytes first = psiSection(0x42, 0x0001, counting(250));
    const Bytes second = psiSection(0x42, 0x0001, counting(250, 3), 0, 1, 1);
    TsWriter ts;
    ts.sections(kPid, {first, second});
    const std::vector<Bytes> &packets = ts.packets();
    ASSERT_EQ(packets.size(), 3u);
    ASSERT_EQ(packets[1][1] & 0x40, 0x40) << "the second packet starts a section";
    // Each section has 262 bytes. The first packet holds 183 of them after its pointer_field, so
    // 79 are left over and the second section starts behind those.
    ASSERT_GT(packets[1][4], 0) << "pointer_field > 0";

    feed({packets[0], packets[1]});
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{first}) << "the second is not complete yet";
    feed({packets[2]});
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{first, second}));
}

TEST_F(SectionFilter, SeveralSectionsInOnePacketAndStuffingAfterThem) {
    const u32 handle = openSectionFilter(kPid, {}, false);
    const Bytes a = psiSection(0x4E, 0x0001, counting(20));
    const Bytes b = psiSection(0x4E, 0x0002, counting(30));
    const Bytes c = psiSection(0x4E, 0x0003, counting(10));
    TsWriter ts;
    // a and b take 32 and 42 bytes; with the pointer_field that leaves 109 bytes of 0xFF, which is
    // not a table_id but marks the rest of the packet as stuffing.
    ts.sections(kPid, {a, b}).sections(kPid, {c});
    ASSERT_EQ(ts.packets().size(), 2u);
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{a, b, c})) << "0xFF after b is not a section";
}

TEST_F(SectionFilter, CrcCheckDecidesWhetherABadSectionIsDelivered) {
    struct Case {
        bool crcCheck;
        bool badCrc;
        bool delivered;
    };
    // The third case is the control: with the check on, a good section still passes, so the first
    // case fails because of its CRC and nothing else.
    for (const Case &c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        Deliveries::clear();
        const u32 handle = openSectionFilter(kPid, {}, c.crcCheck);
        const Bytes good = psiSection(0x00, 0x0010, counting(300));
        const Bytes section = c.badCrc ? withBadCrc(good) : good;
        TsWriter ts;
        ts.sections(kPid, {section});
        feed(ts.packets());
        EXPECT_EQ(Deliveries::of(handle).size(), c.delivered ? 1u : 0u)
            << "crc check " << c.crcCheck << ", bad crc " << c.badCrc;
        Filter_StopSectionFilter(handle);
    }
}

TEST_F(SectionFilter, TableIdAndExtensionMaskPassesOnlyThatTable) {
    // Pairs are value and mask for successive section bytes. Bytes 1 and 2 hold the section_length
    // and are masked out; bytes 3 and 4 are the extension 0x1234.
    const u32 handle = openSectionFilter(kPid, {{0x02, 0xFF}, {0, 0}, {0, 0}, {0x12, 0xFF}, {0x34, 0xFF}}, true);
    const Bytes wanted = psiSection(0x02, 0x1234, counting(12));
    TsWriter ts;
    // Each unwanted section misses in one byte: 0x1235 in byte 4, table 0x03 in byte 0, 0x0034 in
    // byte 3.
    ts.sections(kPid, {psiSection(0x02, 0x1235, counting(12)), wanted, psiSection(0x03, 0x1234, counting(12)),
                       psiSection(0x02, 0x0034, counting(12))});
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{wanted});
}

TEST_F(SectionFilter, MaskBeyondAShortSectionDoesNotReadPastIt) {
    // A TDT of 8 bytes followed by stuffing: a mask on byte 8 would see 0xFF past the section.
    const u32 beyond = openSectionFilter(kPid, {{0x70, 0xFF}, {}, {}, {}, {}, {}, {}, {}, {0xFF, 0xFF}}, false);
    // The same pair with mask 0 asks nothing of byte 8, so a section that ends before it must
    // still pass.
    const u32 zeroBeyond = openSectionFilter(kPid, {{0x70, 0xFF}, {}, {}, {}, {}, {}, {}, {}, {0xFF, 0x00}}, false);
    const Bytes tdt = shortSection(0x70, {0xE9, 0xC4, 0x15, 0x33, 0x07});
    TsWriter ts;
    ts.sections(kPid, {tdt});
    feed(ts.packets());
    EXPECT_TRUE(Deliveries::of(beyond).empty());
    EXPECT_EQ(Deliveries::of(zeroBeyond), std::vector<Bytes>{tdt});
}

TEST_F(SectionFilter, SectionCutShortByTheNextUnitIsDroppedAndTheNextDelivered) {
    const u32 handle = openSectionFilter(kPid, {}, false);
    // A header that claims 1000 bytes, but the next packet's pointer_field says it ended already.
    Bytes truncated = psiSection(0x4F, 0x0001, counting(1000));
    // The header still announces 1012 bytes in all, so the assembly keeps waiting for more when
    // the next unit starts.
    truncated.resize(150);
    const Bytes tdt = shortSection(0x70, {0xE9, 0xC4, 0x15, 0x33, 0x07});
    TsWriter ts;
    ts.sections(kPid, {truncated});
    ts.sections(kPid, {tdt});
    // Sent again to show that filtering goes on normally after the dropped section.
    ts.sections(kPid, {tdt});
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{tdt, tdt}));
}

TEST_F(SectionFilter, LargestSectionLengthFitsItsBuffer) {
    const u32 handle = openSectionFilter(kPid, {}, true);
    // section_length 0xFFF: 4098 bytes over 23 packets.
    const Bytes largest = psiSection(0x50, 0x0001, counting(4098 - 12));
    ASSERT_EQ(((largest[1] & 0x0F) << 8) | largest[2], 0xFFF);
    TsWriter ts;
    // The small section after it shows that the assembly still works once its buffer has been
    // filled completely.
    ts.sections(kPid, {largest}).sections(kPid, {psiSection(0x50, 0x0001, counting(5))});
    feed(ts.packets());
    const std::vector<Bytes> got = Deliveries::of(handle);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], largest);
}

TEST_F(SectionFilter, UnusablePacketsAreIgnored) {
    const u32 handle = openSectionFilter(kPid, {}, false);
    const Bytes section = psiSection(0x02, 0x0001, counting(40));
    struct Case {
        const char *name;
        // Damages the one packet that carries the whole 52-byte section, so nothing else could
        // deliver it.
        void (*spoil)(Bytes &packet);
    };
    const Case cases[] = {
        {"no sync byte", [](Bytes &p) { p[0] = 0x46; }},
        {"no payload", [](Bytes &p) { p[3] = static_cast<u8>((p[3] & 0xCF) | 0x20); }},
        {"pointer past the packet", [](Bytes &p) { p[4] = 183; }},
        {"adaptation field fills the packet", [](Bytes &p) {
             // The mask 0xCF clears the two adaptation_field_control bits and keeps the continuity
             // counter; 0x30 then says that both an adaptation field and a payload follow.
             p[3] = static_cast<u8>((p[3] & 0xCF) | 0x30);
             // 4 header bytes, the length byte and 183 more make 188, so no byte is left for the
             // payload.
             p[4] = 183;
         }},
    };
    for (const Case &c : cases) {
        TsWriter ts;
        ts.sections(kPid, {section});
        c.spoil(ts.packets()[0]);
        feed(ts.packets());
        EXPECT_TRUE(Deliveries::of(handle).empty()) << c.name;
    }
    const Bytes shortPacket(100, 0x47);
    // A length other than 188 and a null pointer must both be turned away before any packet byte
    // is read.
    TSPacketCallbackDataGet(static_cast<u32>(shortPacket.size()), shortPacket.data());
    TSPacketCallbackDataGet(188, nullptr);
    EXPECT_TRUE(Deliveries::all().empty());
}

TEST_F(SectionFilter, EverySlotOfThePidGetsItsMatchingSections) {
    const u32 pat = openSectionFilter(kPid, {{0x00, 0xFF}}, true);
    const u32 any = openSectionFilter(kPid, {}, false);
    const u32 disabled = openSectionFilter(kPid, {}, false);
    // The slot stays open but must get nothing, although its empty pair list matches both
    // sections.
    ASSERT_EQ(Filter_DisableSectionFilter(disabled), 0);
    const Bytes a = psiSection(0x00, 0x0001, counting(10));
    const Bytes b = psiSection(0x01, 0x0001, counting(10));
    TsWriter ts;
    ts.sections(kPid, {a, b});
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(pat), std::vector<Bytes>{a});
    EXPECT_EQ(Deliveries::of(any), (std::vector<Bytes>{a, b}));
    EXPECT_TRUE(Deliveries::of(disabled).empty());
}

TEST_F(SectionFilter, PesFilterOfTheSamePidNeverSeesSections) {
    const u32 section = openSectionFilter(kPid, {}, false);
    // The PES filter shares the PID but is opened second; the payload is read as sections, the
    // kind of the filter opened first.
    const u32 pes = openPesFilter(kPid);
    // Two sections whose bytes read as a PES packet: 00 00 01 E0, PES_packet_length 0x0010.
    const Bytes first = {0x00, 0x00, 0x01, 0xE0};
    // As a section this is table 0x00 with a section_length of 30, so 33 bytes in all; the high
    // four bits of byte 1 are not part of the length.
    Bytes second = {0x00, 0x10, 30};
    const Bytes filler = counting(30);
    second.insert(second.end(), filler.begin(), filler.end());
    TsWriter ts;
    ts.sections(kPid, {first, second});
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(section), (std::vector<Bytes>{first, second}));
    EXPECT_TRUE(Deliveries::of(pes).empty());
}

TEST_F(SectionFilter, AssemblyStartsOverWhenTheOtherKindTakesTheLead) {
    const u32 pes = openPesFilter(kPid);
    const u32 section = openSectionFilter(kPid, {}, false);
    const Bytes small = zeb::test::pesPacket(0xBD, counting(100));
    const Bytes large = psiSection(0x4E, 0x0001, counting(1000));
    TsWriter ts;
    ts.pes(kPid, small);
    // A PES buffer of 497 bytes, 184 of them filled, is held when the section filter takes over.
    ts.packets().pop_back();
    // Only the first packet of this 309-byte PES packet stays, so the feed leaves it half
    // assembled.
    ts.pes(kPid, zeb::test::pesPacket(0xBD, counting(300))).packets().pop_back();
    feed(ts.packets());
    // With the PES filter off, the section filter decides how the PID is read. The 1012-byte
    // section would not fit a buffer sized for the PES packet, so the assembly has to start from
    // nothing.
    ASSERT_EQ(Filter_DisablePesFilter(pes), 0);
    TsWriter sections;
    sections.sections(kPid, {large});
    feed(sections.packets());
    EXPECT_EQ(Deliveries::of(section), std::vector<Bytes>{large});

    // And back: a section buffer is no PES buffer.
    ASSERT_EQ(Filter_EnablePesFilter(pes), 0);
    TsWriter half;
    // Three of the six packets, so a section is left half assembled when the PES filter comes
    // back.
    half.sections(kPid, {large}).packets().resize(3);
    ASSERT_EQ(Filter_DisablePesFilter(pes), 0);
    feed(half.packets());
    ASSERT_EQ(Filter_EnablePesFilter(pes), 0);
    TsWriter pesAgain;
    // Two packets, so that the very first one after the change is checked too: it must not be
    // added to the held section.
    pesAgain.pes(kPid, small).pes(kPid, small);
    feed(pesAgain.packets());
    EXPECT_EQ(Deliveries::of(pes), (std::vector<Bytes>{small, small}));
}

}  // namespace
