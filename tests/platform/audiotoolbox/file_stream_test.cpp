// The file stream parser over ffmpeg's elementary streams: every frame comes out whole and in order,
// whatever the pieces the bytes arrive in and whatever garbage lies between frames, after the
// description the queue needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "audio_reference.h"
#include "audio_toolbox.h"
#include "latm2adts.h"
#include "zeb_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the file stream parser through its two callbacks and checks what comes out. parse() opens
// a stream with a Collector as its client, pushes the bytes in pieces, closes the stream and
// returns the Collector, which the tests then inspect. The listener logs each property and reads
// the description once the parser says it is ready; packetsProc copies the frames and expects some
// property to have come first. A clean run in one piece is the yardstick for the split and dirty
// runs.
struct Collector {
    std::vector<Bytes> packets;
    std::vector<u32> events;
    AudioStreamBasicDescription format{};
    Bytes cookie;
    OSStatus cookieStatus = 0;

    static void listener(void *client, AudioFileStreamID stream, AudioFileStreamPropertyID property,
                         AudioFileStreamPropertyFlags *) {
        auto *c = static_cast<Collector *>(client);
        c->events.push_back(property);
        if (property != kAudioFileStreamProperty_ReadyToProducePackets) return;
        u32 size = sizeof c->format;
        EXPECT_EQ(0, AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_DataFormat, &size, &c->format));
        u32 cookieSize = 0;
        // The status is kept, not expected to be 0: a codec without a cookie is a valid outcome,
        // and the test decides which error it must give.
        c->cookieStatus = AudioFileStreamGetPropertyInfo(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, nullptr);
        if (c->cookieStatus == 0) {
            c->cookie.resize(cookieSize);
            EXPECT_EQ(0, AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize,
                                                    c->cookie.data()));
        }
    }
    static void packetsProc(void *client, u32 bytes, u32 count, const void *data,
                            AudioStreamPacketDescription *descriptions) {
        auto *c = static_cast<Collector *>(client);
        EXPECT_FALSE(c->events.empty()) << "packets before the description";
        const auto *p = static_cast<const uint8_t *>(data);
        for (u32 i = 0; i < count; ++i) {
            const AudioStreamPacketDescription &d = descriptions[i];
            // Widened to 64 bits so that offset plus size cannot wrap round and pass. A failed
            // ASSERT leaves this callback, so the remaining packets of the call are not collected.
            ASSERT_LE(static_cast<u64>(d.mStartOffset) + d.mDataByteSize, bytes);
            // Copied, since the packets are compared after the stream is closed.
            c->packets.emplace_back(p + d.mStartOffset, p + d.mStartOffset + d.mDataByteSize);
        }
    }
};

// One row per codec: what to encode and the description expected back. A cookieBytes of 0 means
// that the cookie query itself must fail.
struct FormatCase {
    const char *codec;
    int channels;
    AudioFormatID format;
    u32 framesPerPacket;
    size_t cookieBytes;
};

class FileStreamFormats : public ::testing::TestWithParam<FormatCase> {};

// Feeds a file in pieces of the given sizes (cycling), with garbage before every piece when asked.
Collector parse(const std::string &file, const std::vector<size_t> &pieces, const Bytes &garbage = {}) {
    Collector c;
    AudioFileStreamID stream = nullptr;
    // The stream holds the address of c, so c must stay in place until the stream is closed.
    EXPECT_EQ(0, AudioFileStreamOpen(&c, Collector::listener, Collector::packetsProc, 0, &stream));
    size_t at = 0, k = 0;
    while (at < file.size()) {
        // The last piece is clipped to what is left: 1000 bytes in pieces {7, 500, 3} go in as 7,
        // 500, 3, 7, 483. The list must not be empty, nor hold only zeros, or the loop would never
        // end.
        const size_t n = std::min(pieces[k++ % pieces.size()], file.size() - at);
        if (!garbage.empty()) {
            EXPECT_EQ(0, AudioFileStreamParseBytes(stream, static_cast<u32>(garbage.size()), garbage.data(), 0));
        }
        EXPECT_EQ(0, AudioFileStreamParseBytes(stream, static_cast<u32>(n), file.data() + at, 0));
        at += n;
    }
    EXPECT_EQ(0, AudioFileStreamClose(stream));
    return c;
}

TEST_P(FileStreamFormats, WholeFramesInOrderWhateverThePieces) {
    const FormatCase fc = GetParam();
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), fc.codec, fc.channels, 2);
    ASSERT_FALSE(es.empty());
    const std::string file = zeb::test::readFile(es);

    const Collector whole = parse(file, {file.size()});
    // Two seconds at 48 kHz are 62 full frames even at 1536 samples each, the longest here, so 40
    // leaves a margin.
    ASSERT_GT(whole.packets.size(), 40u);
    // Every packet in order, together the file but its last frame (held until a header follows).
    Bytes joined;
    for (const Bytes &p : whole.packets) joined.insert(joined.end(), p.begin(), p.end());
    // Must come before std::equal, which would otherwise read past the end of the file if too much
    // came out.
    ASSERT_LT(joined.size(), file.size());
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), reinterpret_cast<const uint8_t *>(file.data())));
    EXPECT_LT(file.size() - joined.size(), 8192u);

    EXPECT_EQ(fc.format, whole.format.mFormatID);
    EXPECT_EQ(48000.0, whole.format.mSampleRate);
    EXPECT_EQ(fc.framesPerPacket, whole.format.mFramesPerPacket);
    EXPECT_EQ(static_cast<u32>(fc.channels), whole.format.mChannelsPerFrame);
    EXPECT_EQ(fc.cookieBytes, whole.cookie.size());
    if (fc.cookieBytes == 0) {
        EXPECT_EQ(kAudioFileStreamError_ValueUnknown, whole.cookieStatus);
    }
    // Ready has to be the last event, as the listener reads format and cookie at that moment.
    EXPECT_EQ(kAudioFileStreamProperty_ReadyToProducePackets, whole.events.back());

    for (const std::vector<size_t> &pieces : {std::vector<size_t>{1}, {7, 500, 3}, {512}, {4096, 1}}) {
        const Collector split = parse(file, pieces);
        EXPECT_EQ(whole.packets, split.packets) << "pieces of " << pieces[0];
    }
    // Garbage before each piece costs at most the one frame it lands in (or ends).
    const Collector dirty = parse(file, {3000}, {0xFF, 0xF0, 0x0B, 0x77, 0x00});
    size_t kept = 0;
    // Adds 1 for a packet equal to some frame of the clean run and 0 for an altered one, so kept
    // falls short of the packet count if any was damaged.
    for (const Bytes &p : dirty.packets) kept += std::count(whole.packets.begin(), whole.packets.end(), p) > 0;
    EXPECT_EQ(kept, dirty.packets.size()) << "a damaged frame was handed over";
    // The division rounds up to the number of pieces, each allowed one lost frame: 32000 bytes
    // make 11 pieces, so at most 11 frames may be missing.
    EXPECT_GE(kept + (file.size() + 2999) / 3000, whole.packets.size());
}

// The codec doubles as the test name, so it must be unique among the rows and hold only characters
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Codecs, FileStreamFormats,
                         ::testing::Values(FormatCase{"mp2", 2, kAudioFormatMPEGLayer2, 1152, 0},
                                           FormatCase{"aac", 2, kAudioFormatMPEG4AAC, 1024, 2},
                                           FormatCase{"ac3", 6, kAudioFormatAC3, 1536, 0},
                                           FormatCase{"eac3", 6, kAudioFormatEnhancedAC3, 1536, 0}),
                         [](const auto &info) { return std::string(info.param.codec); });

// HE-AAC of a broadcast capture (LATM there, ADTS after the converter): packets of 1024 frames at the core rate.
TEST(FileStream, HeAacIsDescribedAtItsCoreRate) {
    ZEB_REQUIRE_STREAM(ts, "au-dvbt-mpeg2-latm-teletext.ts");
    zeb::test::TempDir dir;
    const std::string loas = zeb::test::readFile(zeb::test::extractAudio(ts, dir.path(), "latm", "0:a:1"));
    ASSERT_FALSE(loas.empty());
    std::string adts;
    std::vector<u8> out(kLatm2AdtsOutputBytes);
    for (size_t at = 0; at < loas.size();) {
        i32 length = 0, consumed = 0;
        Latm2Adts(reinterpret_cast<const u8 *>(loas.data()) + at, static_cast<i32>(loas.size() - at), out.data(), &length, &consumed);
        adts.append(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(length));
        // Checked after the append, so output from the final call is kept; without the break, a
        // tail the converter cannot consume would loop forever.
        if (consumed <= 0) break;
        at += static_cast<size_t>(consumed);
    }
    const Collector c = parse(adts, {700});
    ASSERT_FALSE(c.packets.empty());
    EXPECT_EQ(kAudioFormatMPEG4AAC, c.format.mFormatID);
    EXPECT_EQ(1024u, c.format.mFramesPerPacket);
    // SBR doubles the rate on decoding, so a core of 24000 plays at 48000.
    EXPECT_EQ(24000.0, c.format.mSampleRate);
    ASSERT_EQ(2u, c.cookie.size());
    // The object type is the top five bits of the first byte; the lower three begin the rate
    // index. For LC at 24000 the byte is 0x13, and 0x13 >> 3 is 2.
    EXPECT_EQ(2, c.cookie[0] >> 3) << "object type: the ADTS profile LC";
}

TEST(FileStream, NoiseGivesNothingAndCallsAreChecked) {
    Collector c;
    AudioFileStreamID stream = nullptr;
    EXPECT_NE(0, AudioFileStreamOpen(&c, nullptr, Collector::packetsProc, 0, &stream));
    ASSERT_EQ(0, AudioFileStreamOpen(&c, Collector::listener, Collector::packetsProc, 0, &stream));
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes noise(200000);
    for (uint8_t &b : noise) b = static_cast<uint8_t>(random());
    // Noise full of sync words (at random distances: two headers a frame length apart make a frame).
    for (size_t i = 0; i + 1 < noise.size(); i += 20 + random() % 200) noise[i] = 0xFF, noise[i + 1] = 0xFD;
    // Bytes without a frame are no error: the call succeeds and neither callback runs.
    EXPECT_EQ(0, AudioFileStreamParseBytes(stream, static_cast<u32>(noise.size()), noise.data(), 0));
    EXPECT_TRUE(c.packets.empty());
    EXPECT_TRUE(c.events.empty());
    EXPECT_NE(0, AudioFileStreamParseBytes(stream, 10, nullptr, 0));
    u32 size = sizeof(AudioStreamBasicDescription);
    AudioStreamBasicDescription format{};
    // With no frame found there is no format to report, even though the size passed is right.
    EXPECT_EQ(kAudioFileStreamError_ValueUnknown,
              AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_DataFormat, &size, &format));
    EXPECT_EQ(0, AudioFileStreamClose(stream));
}

}  // namespace
