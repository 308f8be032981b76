/*
 * Checks AudioBitStream as a reader, as a writer and as a recorder of what another stream reads.
 * Positions count in bits from the top of each byte. Running past the end is no crash in either
 * direction: a reader supplies ones and clears ok(), a writer drops the bits but still counts
 * them.
 */
#include <gtest/gtest.h>

#include "audio_bit_stream.h"

namespace {

TEST(AudioBitStream, ReadsMostSignificantBitFirstAcrossBytes) {
    const u8 data[] = {0xA5, 0x3C, 0x81, 0x02, 0x03, 0x04};
    AudioBitStream r;
    r.Init(data, sizeof data);
    EXPECT_EQ(r.GetBit(), 1u);
    EXPECT_EQ(r.GetVal(3), 0x2u);
    EXPECT_EQ(r.GetVal(8), 0x53u);
    EXPECT_EQ(r.GetVal(4), 0xCu);
    // LatmGetValue: bytesForValue 2 (the top bits of 0x81), then the next 24 bits.
    EXPECT_EQ(r.LATMGetValue(), 0x04080Cu);
    EXPECT_EQ(r.BitCount(), 16u + 2 + 24);
    EXPECT_TRUE(r.ok());
}

TEST(AudioBitStream, ReadingPastTheEndYieldsOnesAndClearsOk) {
    const u8 data[] = {0x00};
    AudioBitStream r;
    r.Init(data, sizeof data);
    EXPECT_EQ(r.GetVal(4), 0u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.GetVal(8), 0x0Fu) << "four real zero bits, then four missing ones";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.GetByte(), 255u);
    EXPECT_EQ(r.GetVal(32), 0xFFFFFFFFu);
    EXPECT_EQ(r.BitsLeft(), 0u);
    r.SkipBits(1u << 30);
    EXPECT_FALSE(r.ok());
}

TEST(AudioBitStream, WriterStopsStoringAtItsEnd) {
    u8 out[3] = {0, 0, 0x77};
    AudioBitStream w;
    w.InitWriter(out, 2);
    w.SetBits(0xFFF, 12);
    w.SetBit(0);
    // Twelve ones and a zero leave three bits to fill: 1111 0 111 is 0xF7.
    w.SetByteAlign(1);
    w.SetByte(0x12);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xF7);
    EXPECT_EQ(out[2], 0x77) << "the third byte lies beyond the writer";
    EXPECT_EQ(w.BitCount(), 24u);
}

TEST(AudioBitStream, RecordingWriterKeepsEveryBitReadUntilRemoved) {
    const u8 data[] = {0x12, 0x34, 0x56};
    u8 kept[2] = {};
    AudioBitStream r;
    r.Init(data, sizeof data);
    AudioBitStream *copy = AudioBitStream::CreateInit(kept, sizeof kept);
    r.GetVal(5);
    r.GetVal(7);
    copy->SetByteAlign(0);
    // The recorder is reached through this static member, not through r, so it must be reset
    // before kept goes out of scope. The padding is written while the recorder is still in place.
    AudioBitStream::pAudioStreamTmp.reset();
    r.GetVal(8);
    EXPECT_EQ(kept[0], 0x12);
    EXPECT_EQ(kept[1], 0x30) << "twelve bits read, padded with zeros";
}

}  // namespace
