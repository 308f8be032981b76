// PES assembly and delivery on hand-made streams.

#include <gtest/gtest.h>

#include "filter_test_support.h"

namespace {

using namespace demuxtest;
using zeb::test::counting;
using zeb::test::pesPacket;
using zeb::test::TsWriter;

// These tests build PES packets, cut them into TS packets, push those through the filter with feed
// and compare what Deliveries recorded for the handle. The filter must hand over a PES packet once
// and whole, or not at all when a part is lost or its end is unknown. The record is read right
// after feed, with no waiting. Packets taken from a TsWriter can be erased, doubled or changed
// before feeding, which is how the faulty streams are made.
constexpr u16 kPid = 0x0240;

class PesFilter : public ::testing::Test {
protected:
    void SetUp() override { Filter_Initialize(); }
};

// Does not clamp: the caller must keep from + n within b.
Bytes slice(const Bytes &b, size_t from, size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

TEST_F(PesFilter, PacketOverSeveralTsPacketsIsDeliveredOnceWithItsLength) {
    const u32 handle = openPesFilter(kPid);
    const Bytes pes = pesPacket(0xBD, counting(730));
    TsWriter ts;
    // The first packet has 739 bytes, 9 of header and 730 of data, so its PES_packet_length is
    // 733; the length field does not count the six bytes up to and including itself.
    ts.pes(kPid, pes).pes(kPid, pesPacket(0xBD, counting(10)));
    feed(ts.packets());
    const std::vector<Bytes> got = Deliveries::of(handle);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], pes);
    EXPECT_EQ(got[0].size(), ((pes[4] << 8) | pes[5]) + 6u);
}

TEST_F(PesFilter, UnboundedLengthIsNeverDelivered) {
    const u32 handle = openPesFilter(kPid);
    TsWriter ts;
    // The second start would be the only sign that the first packet has ended, and even that must
    // not cause a delivery.
    ts.pes(kPid, pesPacket(0xE0, counting(500), true)).pes(kPid, pesPacket(0xE0, counting(500), true));
    feed(ts.packets());
    EXPECT_TRUE(Deliveries::of(handle).empty());
}

TEST_F(PesFilter, ShortPacketsInsideTheirStartPacketAreDelivered) {
    const u32 handle = openPesFilter(kPid);
    // Back to back, as DVB subtitle clear sets and padding packets come.
    const Bytes a = pesPacket(0xBD, counting(20));
    const Bytes b = pesPacket(0xBE, {0xFF});
    const Bytes c = pesPacket(0xBD, counting(300));
    TsWriter ts;
    // b comes twice with c between and must be delivered both times: equal content alone does not
    // make a repeat.
    ts.pes(kPid, a).pes(kPid, b).pes(kPid, c).pes(kPid, b);
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{a, b, c, b}));
}

TEST_F(PesFilter, APacketSentTwiceInARowIsTakenOnce) {
    const Bytes pes = pesPacket(0xBD, counting(600));
    TsWriter ts;
    ts.pes(kPid, pes);
    ASSERT_EQ(ts.packets().size(), 4u);
    // Each position is a risk of its own: a second first packet could start the assembly over, a
    // middle one could be added twice or taken for a gap, and a second last one could deliver
    // again.
    for (size_t repeated = 0; repeated < 4; ++repeated) {
        SCOPED_TRACE(repeated);
        Deliveries::clear();
        const u32 handle = openPesFilter(kPid);
        std::vector<Bytes> packets = ts.packets();
        // The copy goes in beside its original with the same counter and the same bytes.
        packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(repeated), packets[repeated]);
        feed(packets);
        EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{pes});
        Filter_StopPesFilter(handle);
    }
}

TEST_F(PesFilter, LostPacketDropsThePesPacket) {
    const u32 handle = openPesFilter(kPid);
    const Bytes next = pesPacket(0xBD, counting(200));
    TsWriter ts;
    ts.pes(kPid, pesPacket(0xBD, counting(600)));
    // Removes the third of four packets after the writer has numbered them, which leaves a jump in
    // the continuity counter.
    ts.packets().erase(ts.packets().begin() + 2);
    ts.pes(kPid, next);
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{next});
}

TEST_F(PesFilter, HeaderSplitOverPacketsWithShortPayloads) {
    const u32 handle = openPesFilter(kPid);
    const Bytes pes = pesPacket(0xBD, counting(400));
    TsWriter ts;
    // Start packet with 3 bytes (00 00 01), a continuation with 1 byte, then one with the rest of
    // the head: PES_packet_length is known only in the third packet.
    ASSERT_EQ(pes.size(), 409u);
    ts.paddedPacket(kPid, slice(pes, 0, 3), true);
    ts.paddedPacket(kPid, slice(pes, 3, 1));
    // Brings bytes 4 and 5, the PES_packet_length of 403, so the full size of 409 is known from
    // here on.
    ts.paddedPacket(kPid, slice(pes, 4, 150));
    ts.paddedPacket(kPid, slice(pes, 154, 184));
    ts.paddedPacket(kPid, slice(pes, 338, pes.size() - 338));
    feed(ts.packets());
    EXPECT_EQ(Deliveries::of(handle), std::vector<Bytes>{pes});
}

TEST_F(PesFilter, TwoPidsAssembleIndependently) {
    const u16 otherPid = 0x0241;
    const u32 first = openPesFilter(kPid);
    const u32 second = openPesFilter(otherPid);
    // Different start values make the two payloads unequal, so bytes that went to the wrong PID
    // would show.
    const Bytes a = pesPacket(0xBD, counting(400, 1));
    const Bytes b = pesPacket(0xBD, counting(400, 2));
    // Both heads end after 4 bytes of their start packets and the packets interleave, so each
    // PID's head is completed by its own next packet.
    TsWriter ta;
    TsWriter tb;
    ta.paddedPacket(kPid, slice(a, 0, 4), true);
    tb.paddedPacket(otherPid, slice(b, 0, 4), true);
    // The remaining 405 bytes go out as 184, 184 and 37.
    for (size_t pos = 4; pos < a.size(); pos += 184) {
        const size_t n = std::min<size_t>(184, a.size() - pos);
        ta.paddedPacket(kPid, slice(a, pos, n));
        tb.paddedPacket(otherPid, slice(b, pos, n));
    }
    for (size_t i = 0; i < ta.packets().size(); ++i) feed({ta.packets()[i], tb.packets()[i]});
    EXPECT_EQ(Deliveries::of(first), std::vector<Bytes>{a});
    EXPECT_EQ(Deliveries::of(second), std::vector<Bytes>{b});
}

TEST_F(PesFilter, AdaptationFieldFillingThePacketIsIgnored) {
    const u32 handle = openPesFilter(kPid);
    const Bytes pes = pesPacket(0xBD, counting(100));
    TsWriter ts;
    ts.pes(kPid, pes);
    // Byte 4 is the adaptation_field_length because 109 bytes do not fill a packet and the rest is
    // stuffed. With 190 the payload would begin at byte 195 of 188.
    ts.packets()[0][4] = 190;  // adaptation_field_length beyond the packet
    feed(ts.packets());
    EXPECT_TRUE(Deliveries::of(handle).empty());
}

}  // namespace
