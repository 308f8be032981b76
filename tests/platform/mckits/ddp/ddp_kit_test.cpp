// The AC-3/E-AC-3 kit driven as the PCM path drives it: settings read and written back, the frame
// parser set up, then per frame an output buffer, the frame, the status and the format. Its PCM must
// be ffmpeg's `-ac 2 -f s16le` of the same stream within 1 LSB.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "audio_frame_header.h"
#include "audio_reference.h"
#include "mc_dec_ddp.h"
#include "zeb_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The frames of an elementary stream file, each an independent frame with its dependent substreams.
std::vector<Bytes> framesOf(const std::string &path) {
    const std::string file = zeb::test::readFile(path);
    const auto *data = reinterpret_cast<const uint8_t *>(file.data());
    std::vector<Bytes> frames;
    zeb::av::FrameHeader h;
    for (size_t at = 0; at < file.size();) {
        if (!zeb::av::parseFrameHeader(data + at, file.size() - at, h) || at + h.length > file.size()) {
            ++at;
            continue;
        }
        if (h.dependent && !frames.empty())
            frames.back().insert(frames.back().end(), data + at, data + at + h.length);
        else
            frames.emplace_back(data + at, data + at + h.length);
        at += h.length;
    }
    return frames;
}

class Kit {
public:
    Kit() : s_(open_DDPin_Audio_stream()) {}
    ~Kit() {
        if (!s_) return;
        s_->done(s_, 0);
        s_->free(s_);
    }
    mc_stream_object_t *operator->() const { return s_; }
    mc_stream_object_t *get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

    // The set-up of the PCM path.
    void setUp() {
        mc_ddp_parse_settings_t settings;
        ASSERT_EQ(0, s_->auxinfo(s_, 0, MC_DDP_GET_PARSE_SETTINGS, &settings, sizeof settings));
        settings.mode = 0;
        ASSERT_EQ(0, s_->auxinfo(s_, 0, MC_DDP_PUT_PARSE_SETTINGS, &settings, sizeof settings));
        ASSERT_EQ(0, s_->auxinfo(s_, 0, MC_DDP_APPLY_SETTINGS, nullptr, 0));
        ASSERT_EQ(0, s_->auxinfo(s_, 0, MC_DDP_INIT_FRAME_PARSER, nullptr, 0));
    }

    mc_ddp_pcm_format_t format() {
        mc_ddp_pcm_format_t *f = nullptr;
        EXPECT_EQ(0, s_->auxinfo(s_, 0, MC_DDP_GET_PCM_FORMAT, &f, sizeof f));
        return f ? *f : mc_ddp_pcm_format_t{};
    }

private:
    mc_stream_object_t *s_;
};

struct StreamCase {
    const char *name;
    const char *codec;
    int channels;
    u32 sourceChannels;
};

class DdpKitStreams : public ::testing::TestWithParam<StreamCase> {};

std::vector<int16_t> decodeAll(Kit &kit, const std::vector<Bytes> &frames, mc_ddp_pcm_format_t *format = nullptr) {
    std::vector<int16_t> pcm;
    for (const Bytes &frame : frames) {
        std::vector<uint8_t> buffer(16384);
        mc_ddp_output_t out{buffer.data(), 16384, 0};
        EXPECT_EQ(0, kit->auxinfo(kit.get(), 0, MC_DDP_SET_OUTPUT, &out, sizeof out));
        kit->copybytes(kit.get(), const_cast<uint8_t *>(frame.data()), static_cast<u32>(frame.size()));
        if (kit->auxinfo(kit.get(), 0, MC_DDP_GET_STATUS, nullptr, 0) & MC_DDP_STATUS_PCM_READY) {
            EXPECT_GT(out.size, 0u);
            pcm.insert(pcm.end(), reinterpret_cast<int16_t *>(buffer.data()),
                       reinterpret_cast<int16_t *>(buffer.data() + out.size));
        }
    }
    if (format) *format = kit.format();
    return pcm;
}

TEST_P(DdpKitStreams, PcmIsFfmpegsStereoWithinOneLsb) {
    const StreamCase c = GetParam();
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), c.codec, c.channels, 3);
    ASSERT_FALSE(es.empty());
    const std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(es, dir.path());
    ASSERT_FALSE(reference.empty());
    const std::vector<Bytes> frames = framesOf(es);
    ASSERT_GT(frames.size(), 50u);

    Kit kit;
    ASSERT_TRUE(kit);
    kit.setUp();
    mc_ddp_pcm_format_t format{};
    const std::vector<int16_t> pcm = decodeAll(kit, frames, &format);
    ASSERT_EQ(reference.size(), pcm.size());
    EXPECT_EQ(0, zeb::test::findStretch(reference, pcm));
    EXPECT_EQ(48000u, format.sample_rate);
    EXPECT_EQ(2u, format.bytes_per_sample);
    EXPECT_EQ(2u, format.channel_number);
    EXPECT_EQ(c.sourceChannels, format.source_channels);
    EXPECT_EQ(1536u, format.frames_per_block);
}

INSTANTIATE_TEST_SUITE_P(Tones, DdpKitStreams,
                         ::testing::Values(StreamCase{"ac3_stereo", "ac3", 2, 2}, StreamCase{"ac3_5_1", "ac3", 6, 6},
                                           StreamCase{"eac3_5_1", "eac3", 6, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DdpKit, FrenchCaptureEac3IsFfmpegsStereo) {
    ZEB_REQUIRE_STREAM(ts, "fr-dvbt-h264-eac3-dvbsub.ts");
    zeb::test::TempDir dir;
    const std::string es = zeb::test::extractAudio(ts, dir.path(), "eac3");
    ASSERT_FALSE(es.empty());
    const std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(es, dir.path());
    ASSERT_FALSE(reference.empty());
    Kit kit;
    kit.setUp();
    const std::vector<int16_t> pcm = decodeAll(kit, framesOf(es));
    // ffmpeg also conceals the capture's cut last frame; every whole frame is the same.
    ASSERT_LE(pcm.size(), reference.size());
    EXPECT_GE(pcm.size() + 1536 * 2, reference.size());
    EXPECT_EQ(0, zeb::test::findStretch(reference, pcm));
}

// Output never beyond the size given: what does not fit comes with the next chunks, nothing lost.
TEST(DdpKit, OutputNeverExceedsTheGivenSize) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "ac3", 6, 1);
    ASSERT_FALSE(es.empty());
    const std::vector<Bytes> frames = framesOf(es);
    Kit kit;
    kit.setUp();
    size_t total = 0;
    auto chunk = [&](const uint8_t *data, u32 size) {
        std::vector<uint8_t> buffer(4000 + 16, 0x5A);
        mc_ddp_output_t out{buffer.data(), 4000, 0};
        EXPECT_EQ(0, kit->auxinfo(kit.get(), 0, MC_DDP_SET_OUTPUT, &out, sizeof out));
        kit->copybytes(kit.get(), const_cast<uint8_t *>(data), size);
        EXPECT_LE(out.size, 4000u);
        EXPECT_EQ(0u, out.size % 4);
        for (size_t i = 4000; i < buffer.size(); ++i) EXPECT_EQ(0x5A, buffer[i]);
        total += out.size;
        return out.size;
    };
    for (const Bytes &frame : frames) chunk(frame.data(), static_cast<u32>(frame.size()));
    while (chunk(nullptr, 0) > 0) {
    }
    EXPECT_EQ(frames.size() * 6144, total);
}

// A programme change may bring another rate, or E-AC-3 after AC-3, on the same PID: the kit goes on
// at the rate it began with, the new frames resampled to it. The PCM queue plays at that rate; PCM
// at another would sound at the wrong pitch and move the clock at the wrong speed.
TEST(DdpKit, ARateOrCodecChangeKeepsTheFirstRate) {
    struct Row {
        const char *before, *after;
        int rate;
    };
    for (const Row row : {Row{"ac3", "ac3", 32000}, Row{"eac3", "ac3", 44100}, Row{"ac3", "eac3", 32000}}) {
        SCOPED_TRACE(std::string(row.before) + " to " + row.after + " at " + std::to_string(row.rate));
        zeb::test::TempDir dir;
        const std::string before = zeb::test::encodeTone(dir.path(), row.before, 2, 1, 192);
        const std::string after = zeb::test::encodeTone(dir.path(), row.after, 2, 2, 192, row.rate);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        Kit kit;
        kit.setUp();
        mc_ddp_pcm_format_t format{};
        const size_t first = decodeAll(kit, framesOf(before), &format).size() / 2;
        EXPECT_EQ(48000u, format.sample_rate);
        const size_t second = decodeAll(kit, framesOf(after), &format).size() / 2;
        EXPECT_EQ(48000u, format.sample_rate);
        // Two seconds at 48 kHz, give or take the resampler's delay and a frame at either end.
        EXPECT_NEAR(static_cast<double>(first + second), 3.0 * 48000, 2 * 1536.0);
    }
}

// A frame cut anywhere, garbage before and between frames, and bytes that are no frame at all.
TEST(DdpKit, SplitFramesAndGarbageDecodeLikeWholeFrames) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "eac3", 2, 1);
    ASSERT_FALSE(es.empty());
    const std::vector<Bytes> frames = framesOf(es);
    Kit whole;
    whole.setUp();
    const std::vector<int16_t> expected = decodeAll(whole, frames);

    std::vector<Bytes> pieces;
    const Bytes garbage = {0x0B, 0x77, 0x00, 0x01, 0xFF, 0xFF, 0x0B};
    for (const Bytes &frame : frames) {
        pieces.push_back(garbage);
        const size_t cut = frame.size() / 3;
        pieces.emplace_back(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
        pieces.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end());
    }
    Kit split;
    split.setUp();
    std::vector<int16_t> got = decodeAll(split, pieces);
    EXPECT_EQ(expected, got);
}

TEST(DdpKit, OptionsRefuseWrongSizesAndUnknownCodes) {
    Kit kit;
    mc_ddp_parse_settings_t settings{};
    mc_ddp_output_t out{};
    void *format = nullptr;
    EXPECT_EQ(-1, kit->auxinfo(kit.get(), 0, MC_DDP_GET_PARSE_SETTINGS, &settings, 512));
    EXPECT_EQ(-1, kit->auxinfo(kit.get(), 0, MC_DDP_PUT_PARSE_SETTINGS, nullptr, 1024));
    EXPECT_EQ(-1, kit->auxinfo(kit.get(), 0, MC_DDP_SET_OUTPUT, &out, 8));
    EXPECT_EQ(-1, kit->auxinfo(kit.get(), 0, MC_DDP_GET_PCM_FORMAT, &format, 4));
    EXPECT_EQ(-1, kit->auxinfo(kit.get(), 0, 0x12345, nullptr, 0));
    // Settings written come back as written.
    settings.mode = 7;
    settings.reserved[100] = 9;
    ASSERT_EQ(0, kit->auxinfo(kit.get(), 0, MC_DDP_PUT_PARSE_SETTINGS, &settings, sizeof settings));
    mc_ddp_parse_settings_t back{};
    ASSERT_EQ(0, kit->auxinfo(kit.get(), 0, MC_DDP_GET_PARSE_SETTINGS, &back, sizeof back));
    EXPECT_EQ(0, std::memcmp(&settings, &back, sizeof back));
    // No output buffer given: decoding goes on, the status says nothing was handed out.
    const uint8_t noise[64] = {0x0B, 0x77};
    EXPECT_EQ(64u, kit->copybytes(kit.get(), const_cast<uint8_t *>(noise), sizeof noise));
    EXPECT_EQ(0, kit->auxinfo(kit.get(), 0, MC_DDP_GET_STATUS, nullptr, 0));
}

}  // namespace
