// Transport packets of sections and PES packets, read back by libdvbpsi and the test's PES reader.

#include "si/descriptors.h"
#include "si/tables.h"
#include "si/ts_packets.h"
#include "si_collector.h"
#include "ts_reader.h"

#include <dvbpsi/dr_40.h>

#include <gtest/gtest.h>

namespace zeb::tsgen {
namespace {

// Builds sections and PES packets, cuts them into transport packets, joins those into one byte
// stream and compares what a reader gets back with what went in. Packet order matters, since the
// readers follow sections across packets and the counters run in sequence. A packetizer keeps its
// continuity counter between calls, so one test shares a single packetizer while others take a
// fresh one per case. The subtitle test skips the packets and looks at the PES bytes directly.
std::vector<uint8_t> flatten(const std::vector<TsPacket> &packets) {
    std::vector<uint8_t> out;
    for (const TsPacket &p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Two one-section NITs back to back, the second starting at every offset around the end of the
// first packet's payload (where the pointer field cannot point any more).
TEST(TsPackets, SectionsStartingAtEveryOffsetArriveWhole) {
    // A NIT with just a network name takes 18 bytes plus the name, so the first section grows from
    // 168 to 217 bytes. The first packet holds 183 section bytes after its pointer field, which a
    // name of 165 letters fills exactly.
    for (size_t nameLength = 150; nameLength < 200; ++nameLength) {
        const std::string name(nameLength, 'n');
        std::vector<Bytes> sections = buildNit(true, 1, 0, {desc::networkName(name)}, {});
        const std::vector<Bytes> second = buildNit(true, 2, 0, {desc::networkName("second")}, {});
        sections.push_back(second[0]);
        TsPacketizer packetizer(kNitPid);
        test::SiCollector si;
        si.pushAll(flatten(packetizer.sections(sections)));
        ASSERT_TRUE(si.errors.empty()) << nameLength;
        ASSERT_EQ(si.nits.size(), 2u) << "second section at offset " << sections[0].size();
        auto decoded = test::decodeDescriptor(si.nits[1].descriptors.at(0), dvbpsi_DecodeNetworkNameDr);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->i_name_length, 6);
    }
}

TEST(TsPackets, PesOfEveryLengthEndsWithItsLastPacket) {
    TsPacketizer packetizer(0x0200);
    std::vector<uint8_t> stream;
    std::vector<Bytes> sent;
    for (size_t length = 160; length < 400; length += 7) {
        Bytes payload(length);
        // Neighbouring bytes differ by 7 and the start shifts with the length, so lost, repeated
        // or swapped bytes show up in the comparison.
        for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7 + length);
        sent.push_back(buildPes({0xBD, uint64_t(length) * 1000, true, 0}, payload));
        const std::vector<uint8_t> more = flatten(packetizer.pes(sent.back()));
        stream.insert(stream.end(), more.begin(), more.end());
    }
    const std::vector<test::Pes> got = test::collectPes(stream, 0x0200);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].bytes, sent[i]);
        // Rebuilds the time stamp from the index: packet 1 had 167 payload bytes, hence 167000.
        EXPECT_EQ(got[i].pts, (160 + 7 * i) * 1000);
    }
    // Continuity counters run on across calls.
    uint8_t expected = 0;
    for (size_t i = 0; i < stream.size(); i += 188) {
        const test::TsHeader h = test::parseHeader(&stream[i]);
        EXPECT_EQ(h.continuity, expected);
        // The counter has four bits, so 15 is followed by 0.
        expected = (expected + 1) & 0x0F;
    }
}

TEST(TsPackets, PtsKeepsAllThirtyThreeBits) {
    // 0x1FFFFFFFF is the largest 33-bit value, and 0x100000000 sets only the top bit, which 32-bit
    // arithmetic would lose.
    for (uint64_t pts : {uint64_t(0), uint64_t(1), uint64_t(0x1FFFFFFFF), uint64_t(0x123456789), uint64_t(0x100000000)}) {
        TsPacketizer packetizer(0x100);
        const auto got = test::collectPes(flatten(packetizer.pes(buildPes({0xE0, pts, false, 0}, Bytes(10)))), 0x100);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].pts, pts);
    }
}

TEST(TsPackets, DvbSubtitlePesWrapsTheSegments) {
    const Bytes segments{0x0F, 0x80, 0x00, 0x01, 0x00, 0x00};
    const Bytes pes = buildDvbSubtitlePes(90000, segments);
    EXPECT_EQ(pes[3], 0xBD);
    EXPECT_TRUE(pes[6] & 0x04);  // data_alignment_indicator
    test::Pes parsed{0, 0, {}, pes};
    const std::vector<uint8_t> payload = parsed.payload();
    EXPECT_EQ(payload, (std::vector<uint8_t>{0x20, 0x00, 0x0F, 0x80, 0x00, 0x01, 0x00, 0x00, 0xFF}));
}

}  // namespace
}  // namespace zeb::tsgen
