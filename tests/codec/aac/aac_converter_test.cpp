/*
 * Checks AACConverter in both directions: finding LOAS frames and reading their LATM
 * configuration, and writing and reading ADTS. A configuration taken in by ReadLATMData stays in
 * the converter, where Config() exposes it and WriteADTSHeader builds from it, so the read has to
 * come before the header. Reading ADTS packets fills the same Config(). Input comes from the loas
 * helpers, from adtsFrame or from literal bytes, and the expected headers are written out byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "aac_converter.h"
#include "loas_builder.h"

namespace {

struct LoasSearchCase {
    const char *name;
    std::vector<u8> data;
    int offset;
    i32 frameLength;
};

TEST(AACConverterLoas, FindsTheSyncOfAFrameThatEndsTheDataOrIsFollowedByAnother) {
    // A LOAS header is 11 sync bits (0x56 and the top three bits of the next byte) and a 13-bit
    // length of what follows its three bytes. In the false-sync case the frame at 0 would end at 3
    // + 1 = 4, where 0x00 is no sync, so the search goes on and finds offset 5, whose end at 9 is
    // confirmed. The last case reports its length although the frame runs past the data: 0xE1,
    // 0x02 gives 0x102.
    const LoasSearchCase cases[] = {
        {"frame reaching the end", {0x56, 0xE0, 0x05, 1, 2, 3, 4, 5}, 0, 5},
        {"too short", {0x56, 0xE0}, -1, 0},
        {"second byte below 0xE0", {0x56, 0xDF, 0x00, 0, 0, 0, 0, 0, 0}, -1, 0},
        {"followed by another sync", {0x56, 0xE0, 0x01, 9, 0x56, 0xE0, 0x00, 0, 0, 0}, 0, 1},
        {"a false sync inside garbage is passed over one byte later",
         {0x56, 0xE0, 0x01, 9, 0x00, 0x56, 0xE0, 0x01, 7, 0x56, 0xE0, 0x00, 0, 0, 0}, 5, 1},
        {"13-bit length", {0x00, 0x56, 0xE1, 0x02}, 1, 0x102},
    };
    for (const auto &c : cases) {
        AACConverter converter;
        i32 frameLength = 0;
        EXPECT_EQ(converter.ReadLOASHeader(c.data.data(), static_cast<i32>(c.data.size()), &frameLength), c.offset)
            << c.name;
        // The length is compared only for a hit; the 0 in the -1 rows is not a promise about the
        // output.
        if (c.offset >= 0) {
            EXPECT_EQ(frameLength, c.frameLength) << c.name;
        }
    }
}

TEST(AACConverterLoas, ReadsTheConfigurationOfAFrame) {
    AACConverter converter;
    loas::Config sbr;
    sbr.objectType = 5;
    sbr.frequencyIndex = 6;
    sbr.extensionFrequencyIndex = 3;
    const auto frame = loas::frame({loas::pattern(10, 1)}, true, sbr);
    ASSERT_EQ(converter.ReadLATMData(frame.data(), static_cast<i32>(frame.size())), 1);
    const AudioSpecificConfig &config = converter.Config();
    // With SBR signalled explicitly, the leading type 5 goes to extensionAudioObjectType, and the
    // core type that follows the extension rate is kept here.
    EXPECT_EQ(config.audioObjectType, 2);
    EXPECT_EQ(config.samplingFrequencyIndex, 6);
    EXPECT_EQ(config.samplingFrequency, 24000u);
    EXPECT_EQ(config.channelConfiguration, 2);
    EXPECT_EQ(config.sbrPresentFlag, 1);
    EXPECT_EQ(config.extensionAudioObjectType, 5);
    EXPECT_EQ(config.extensionSamplingFrequency, 48000u);
    // 5 + 4 + 4 + 4 + 5 + 3 bits, padded: the raw bytes as read.
    ASSERT_EQ(config.configLength, 4);
    // In bits: 00101 (type 5), 0110 (24 kHz), 0010 (stereo), 0011 (48 kHz), 00010 (type 2), 000.
    // These 25 bits need a fourth byte, which holds one real bit and seven of padding.
    EXPECT_EQ(std::vector<u8>(config.config, config.config + 4), (std::vector<u8>{0x2B, 0x11, 0x88, 0x00}));

    const auto same = loas::frame({loas::pattern(10, 1)}, false);
    EXPECT_EQ(converter.ReadLATMData(same.data(), static_cast<i32>(same.size())), 0) << "no configuration in it";
}

TEST(AACConverterAdts, HeaderOfAacLcStereo48kHz) {
    AACConverter converter;
    const auto frame = loas::frame({loas::pattern(4, 1)}, true);
    ASSERT_EQ(converter.ReadLATMData(frame.data(), static_cast<i32>(frame.size())), 1);
    u8 header[7] = {};
    // The third argument is the payload size alone; the header's length field counts its own 7
    // bytes too.
    EXPECT_EQ(converter.WriteADTSHeader(header, sizeof header, 2033), 7);
    // aac_frame_length 2040 = 0b00111 1111 1000.
    EXPECT_EQ(std::vector<u8>(header, header + 7), (std::vector<u8>{0xFF, 0xF1, 0x4C, 0x80, 0xFF, 0x1F, 0xFC}));
}

TEST(AACConverterAdts, PacketFitsTheThirteenBitFrameLengthAndTheBuffer) {
    AACConverter converter;
    std::vector<u8> payload(8200, 0xAB), out(9000);
    // 8184 + 7 = 8191 is the largest value 13 bits hold; one byte more is refused with 0. In the
    // last call 94 + 7 = 101 exceeds the 100 bytes offered.
    EXPECT_EQ(converter.WriteADTSPacket(out.data(), static_cast<i32>(out.size()), payload.data(), 8184), 8191);
    EXPECT_EQ(out[7], 0xAB);
    EXPECT_EQ(converter.WriteADTSPacket(out.data(), static_cast<i32>(out.size()), payload.data(), 8185), 0);
    EXPECT_EQ(converter.WriteADTSPacket(out.data(), 100, payload.data(), 94), 0) << "buffer too small";
}

// Builds a stereo ADTS frame whose length field covers header, CRC and payload; the total must
// stay below 8192 or its top bits spill into the neighbouring fields. For 20 bytes without CRC the
// length is 27, giving 0x80, 0x03, 0x7F. The two CRC bytes are fixed, not computed from the frame.
std::vector<u8> adtsFrame(bool withCrc, size_t payloadBytes, u8 seed) {
    const size_t header = withCrc ? 9 : 7;
    const size_t length = header + payloadBytes;
    std::vector<u8> f = {0xFF, static_cast<u8>(withCrc ? 0xF0 : 0xF1), 0x50 /* LC, 44.1 kHz */,
                         static_cast<u8>(0x80 | (length >> 11)), static_cast<u8>(length >> 3),
                         static_cast<u8>((length << 5) | 0x1F), 0xFC};
    const auto body = loas::pattern(payloadBytes, seed);
    return loas::join({f, withCrc ? std::vector<u8>{0xC1, 0xC2} : std::vector<u8>(), body});
}

TEST(AACConverterAdts, ReadsPayloadsAndConfigurationOfAdtsFrames) {
    AACConverter converter;
    const auto stream = loas::join({{0x00, 0x11}, adtsFrame(false, 20, 1), adtsFrame(true, 30, 2), adtsFrame(false, 5, 3)});
    std::vector<u8> payload(kAacPayloadBufferBytes);
    i32 payloadLength = 0;
    i32 position = 0;
    std::vector<i32> lengths;
    while (position < static_cast<i32>(stream.size())) {
        // The return value counts everything passed over, so the first call also covers the two
        // leading garbage bytes: 29 + 39 + 12 = 80, the whole stream.
        const int used = converter.ReadADTSPacket(stream.data() + position, static_cast<i32>(stream.size()) - position,
                                                  payload.data(), &payloadLength);
        if (payloadLength == 0) break;
        lengths.push_back(payloadLength);
        if (lengths.size() == 2) {
            EXPECT_EQ(payload[0], loas::pattern(1, 2)[0]) << "the CRC is not payload";
        }
        position += used;
    }
    EXPECT_EQ(lengths, (std::vector<i32>{20, 30, 5}));
    EXPECT_EQ(position, static_cast<i32>(stream.size()));
    EXPECT_EQ(converter.Config().audioObjectType, 2);
    EXPECT_EQ(converter.Config().samplingFrequency, 44100u);
    EXPECT_EQ(converter.Config().channelConfiguration, 2);
    EXPECT_EQ(converter.Config().configLength, 2);
    // ADTS carries no AudioSpecificConfig, so the converter makes one: 00010 (LC), 0100 (44.1
    // kHz), 0010 (stereo), 000 is 0x12, 0x10.
    EXPECT_EQ(converter.Config().config[0], 0x12);
    EXPECT_EQ(converter.Config().config[1], 0x10);

    // Unlike ReadADTSPacket, ReadADTSData does not search: the sync must be at the first byte.
    EXPECT_FALSE(converter.ReadADTSData(stream.data(), static_cast<i32>(stream.size())));
    EXPECT_TRUE(converter.ReadADTSData(stream.data() + 2, static_cast<i32>(stream.size()) - 2));
    const auto cut = adtsFrame(false, 20, 1);
    // Only 15 of the frame's 27 bytes are offered. payloadLength still holds 5 from the loop, so
    // the 0 shows that a failed call resets it.
    EXPECT_EQ(converter.ReadADTSPacket(cut.data(), 15, payload.data(), &payloadLength), 0) << "incomplete";
    EXPECT_EQ(payloadLength, 0);
}

}  // namespace
