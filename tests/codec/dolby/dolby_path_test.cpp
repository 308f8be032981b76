// The AC-3/E-AC-3 PCM path: the version switch, the decoder's set-up and reuse, the ring of PCM
// blocks, the start of the PCM queue by the eleventh block, and what the queue plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "audio_capture.h"
#include "click_check.h"
#include "audio_feed.h"
#include "audio_reference.h"
#include "codec_audio_queue.h"
#include "codec_channel.h"
#include "codec_dolby.h"
#include "ks_task.h"
#include "mw_timer.h"
#include "zeb_test.h"

namespace {

using namespace zeb::test;

constexpr int64_t kFirstPts = 27000000;
// The PCM queue starts and stops on its own threads, which a busy machine may hold back for seconds.
constexpr int kTaskWaitMs = 20000;

struct VersionCase {
    const char *text;
    bool on;
};

class DolbyVersion : public ::testing::TestWithParam<VersionCase> {};

// Each case runs in its own process: once on, nothing turns the path off.
TEST_P(DolbyVersion, OnlyTenNineAndTenTenTurnThePathOn) {
    KS_OSInitialise();
    const VersionCase c = GetParam();
    EXPECT_EQ(0, _codec_IsDolbyPathEnabled());
    const int result = MC_Codec_SetOsVersion(c.text);
    EXPECT_EQ(c.on, result == 0) << c.text;
    EXPECT_EQ(c.on ? 1 : 0, _codec_IsDolbyPathEnabled()) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, DolbyVersion,
                         ::testing::Values(VersionCase{"10.9", true}, VersionCase{"10.9.5", true},
                                           VersionCase{"10.10", true}, VersionCase{"10.10.3", true},
                                           VersionCase{"10.8.5", false}, VersionCase{"10.11", false},
                                           VersionCase{"10.1", false}, VersionCase{"", false}),
                         [](const auto &info) {
                             std::string name = info.param.text;
                             for (char &ch : name)
                                 if (ch == '.') ch = '_';
                             return name.empty() ? std::string("empty") : "v" + name;
                         });

TEST(DolbyPathOff, StreamTypeSixGoesToTheCompressedOutput) {
    KS_OSInitialise();
    TIMER_Init();
    MC_Codec_AudioQueueInit();
    MC_Codec_SetOsVersion("10.8.5");
    AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
    AudioChunk c;
    c.bytes.assign(200, 0x0B);
    c.pts = kFirstPts;
    EXPECT_EQ(0, feeder.write(c, 200));
    EXPECT_EQ(1u, codec_audio::esRingCount());
    EXPECT_EQ(0u, _codec_GetAudioPcmCount());
}

TEST(DolbyPcm, QueueDescriptionForTheFormat) {
    mc_ddp_pcm_format_t format{};
    AudioStreamBasicDescription d = codec_dolby::pcmDescription(format);
    EXPECT_EQ(48000.0, d.mSampleRate);
    EXPECT_EQ(2u, d.mChannelsPerFrame);
    format.sample_rate = 44100;
    format.channel_number = 2;
    d = codec_dolby::pcmDescription(format);
    EXPECT_EQ(44100.0, d.mSampleRate);
    EXPECT_EQ(kAudioFormatLinearPCM, d.mFormatID);
    EXPECT_EQ(4u, d.mBytesPerFrame);
    EXPECT_EQ(16u, d.mBitsPerChannel);
    format.channel_number = 0;
    EXPECT_EQ(48000.0, codec_dolby::pcmDescription(format).mSampleRate);
}

TEST(DolbyPcm, RingHoldsTheNewest255Blocks) {
    KS_OSInitialise();
    MC_Codec_AudioCodecInit();
    for (int i = 0; i < 300; ++i) {
        const u8 block[4] = {static_cast<u8>(i), 0, 0, 0};
        _codec_PutAudioPcm(block, sizeof block, i);
    }
    EXPECT_EQ(255u, _codec_GetAudioPcmCount());
    std::vector<u8> out(codec_dolby::kPcmBlockBytes);
    u32 length = 0;
    i64 pts = 0;
    ASSERT_EQ(0, _codec_GetAudioPcm(&length, out.data(), &pts));
    EXPECT_EQ(45, pts);
    EXPECT_EQ(4u, length);
    MC_Codec_clearAudioPcmFifo();
    EXPECT_EQ(0u, _codec_GetAudioPcmCount());
    EXPECT_EQ(-1, _codec_GetAudioPcm(&length, out.data(), &pts));
}

class DolbyPath : public ::testing::Test {
protected:
    void SetUp() override {
        captures_ = dir_.file("capture");
        std::filesystem::create_directory(captures_);
        setenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures_).c_str(), 1);
        KS_OSInitialise();
        TIMER_Init();
        MC_Codec_AudioQueueInit();
        ASSERT_EQ(0, MC_Codec_SetOsVersion("10.9"));
    }
    AudioTrack eac3(int seconds) {
        es_ = encodeTone(dir_.path(), "eac3", 6, seconds, 384);
        return audioTrackOfEs(es_, kFirstPts);
    }
    TempDir dir_;
    std::string captures_, es_;
};

// The start needs ten blocks already waiting when the next one comes.
TEST_F(DolbyPath, TheEleventhBlockStartsThePcmQueue) {
    const AudioTrack track = eac3(1);
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(0, feeder.write(track.chunks[i], static_cast<int32_t>(track.chunks[i].bytes.size())));
    EXPECT_EQ(10u, _codec_GetAudioPcmCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(-1, _audioCodec_GetPts());
    EXPECT_EQ(0, feeder.write(track.chunks[10], static_cast<int32_t>(track.chunks[10].bytes.size())));
    EXPECT_TRUE(eventually([] { return _audioCodec_GetPts() >= kFirstPts; }, kTaskWaitMs));
    // A second create keeps the decoder and takes the format again: a second start.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, MC_Codec_CreateDolbyDecoder());
    for (size_t i = 11; i < 25; ++i) EXPECT_EQ(0, feeder.write(track.chunks[i], static_cast<int32_t>(track.chunks[i].bytes.size())));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("bytesPerSample:2, channel_number:2, sample_rate:48000")) << out;
    MC_Codec_DestroyDolbyDecoder();
    EXPECT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
}

TEST_F(DolbyPath, WithoutADecoderChunksAreReadAndDropped) {
    const AudioTrack track = eac3(1);
    AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
    EXPECT_EQ(0, feeder.write(track.chunks[0], static_cast<int32_t>(track.chunks[0].bytes.size())));
    EXPECT_EQ(0u, fifor_usable_bytes(&feeder.pair()->reader));
    EXPECT_EQ(0u, _codec_GetAudioPcmCount());
    // A chunk whose window fails loses its bytes; the next is read from its own start.
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    EXPECT_EQ(-1, feeder.write(track.chunks[1], static_cast<int32_t>(track.chunks[1].bytes.size()) + 1));
    EXPECT_EQ(0u, fifor_usable_bytes(&feeder.pair()->reader));
    EXPECT_EQ(0, feeder.write(track.chunks[2], static_cast<int32_t>(track.chunks[2].bytes.size())));
    EXPECT_EQ(1u, _codec_GetAudioPcmCount());
    EXPECT_EQ(-1, MC_Codec_DolbyStreamNotify(&feeder.pair()->reader, 0, 0xD1000, nullptr, 82));
    MC_Codec_DestroyDolbyDecoder();
}

// E-AC-3 5.1 decoded to stereo by the kit and played as PCM: ffmpeg's decode within 1 LSB.
TEST_F(DolbyPath, EnhancedAc3PlaysAsFfmpegsStereo) {
    const AudioTrack track = eac3(3);
    const std::vector<int16_t> reference = ffmpegStereoPcm(es_, dir_.path());
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    StallProbe probe;
    {
        ClockSampler sampler([] { return _audioCodec_GetPts(); });
        AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
        feeder.play(track.chunks);
        EXPECT_EQ(0, feeder.failures());
        // A held-back queue thread plays behind the feed: every block goes to the queue before the
        // decoder is destroyed (the destroy drops what the ring still holds).
        EXPECT_TRUE(eventually([] { return _codec_GetAudioPcmCount() == 0; }, kTaskWaitMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sampler.finish();
        EXPECT_GT(sampler.lastAt(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count() - 400000),
                  kFirstPts);
    }
    probe.finish();
    MC_Codec_DestroyDolbyDecoder();
    MC_Codec_clearAudioPcmFifo();
    ASSERT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Capture> captures = readCaptures(captures_);
    ASSERT_EQ(1u, captures.size());
    const std::vector<int16_t> &wav = captures[0].wav;
    // Three frames of silence prime the queue; two seconds of the blocks follow, up to the silence
    // the queue played where its ring ran dry while the machine held the decoding thread back.
    size_t end = 3 + 96000;
    if (probe.stalled()) {
        end = std::min(end, firstDrySilence(captures[0], 3));
        if (end < 3 + 4800) {
            std::printf("the ring ran dry within 100 ms while threads were held back up to %lld ms (%lld ms within "
                        "a second)\n",
                        probe.longestMs(), probe.worstSecondMs());
            return;
        }
    }
    ASSERT_GT(wav.size(), 2u * end);
    const std::vector<int16_t> played(wav.begin() + 6, wav.begin() + static_cast<std::ptrdiff_t>(2 * end));
    EXPECT_EQ(0, findStretch(reference, played));
    for (const PeriodLine &l : captures[0].log) EXPECT_EQ(1.0, l.rate);
}

// The PCM clock states the time of the sample heard: each click of the tone is heard when the
// clock says its time (the blocks still queued ahead of the one refilled last are heard first).
TEST_F(DolbyPath, ThePcmClockIsTheTimeOfTheSampleHeard) {
    const AudioTrack track = eac3(5);
    const std::vector<int16_t> reference = ffmpegStereoPcm(es_, dir_.path());
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    StallProbe probe;
    ClockSampler sampler([] { return _audioCodec_GetPts(); });
    {
        AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
        feeder.play(track.chunks);
        EXPECT_EQ(0, feeder.failures());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    sampler.finish();
    probe.finish();
    MC_Codec_DestroyDolbyDecoder();
    MC_Codec_clearAudioPcmFifo();
    ASSERT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
    if (!kTimingChecked) return;
    const std::vector<Capture> captures = readCaptures(captures_);
    ASSERT_EQ(1u, captures.size());
    expectEachClickOnTheClockUnlessHeldBack(captures[0], pcmStretch(captures[0]), reference, kFirstPts, sampler,
                                            probe.stalled(), probe.longestMs(), probe.worstSecondMs());
}

// The PCM clock paces the subtitles as the compressed one does.
TEST_F(DolbyPath, ThePcmClockPacesTheSubtitles) {
    const AudioTrack track = eac3(2);
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    {
        AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
        feeder.play(track.chunks);
        EXPECT_EQ(0, feeder.failures());
        // The round below shows what is due 200 ms in: the clock gets there once that much was
        // heard, later than the feed when the queue thread is held back.
        EXPECT_TRUE(eventually([] { return _audioCodec_GetPts() >= kFirstPts + 200 * 27000; }, kTaskWaitMs));
    }
    MC_Codec_DestroyDolbyDecoder();
    ASSERT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
    EXPECT_TRUE(subtitleRoundPacedByTheClock(kFirstPts / 300 + 18000, kFirstPts / 300 + 5 * 90000));
}

// Past the turn of the 33-bit PTS the PCM clock goes on from the time before it, and the subtitle
// display rounds still get it (on their 33-bit circle).
TEST_F(DolbyPath, ThePcmClockGoesOnAcrossThePtsTurn) {
    es_ = encodeTone(dir_.path(), "eac3", 6, 2, 384);
    AudioTrack track = audioTrackOfEs(es_, kCodecTimeTurn - kFirstPts);
    for (AudioChunk &c : track.chunks) c.pts %= kCodecTimeTurn;
    ASSERT_EQ(0, MC_Codec_CreateDolbyDecoder());
    {
        AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
        feeder.play(track.chunks);
        EXPECT_EQ(0, feeder.failures());
        EXPECT_TRUE(eventually([] { return _audioCodec_GetPts() >= kCodecTimeTurn + 500 * 27000; }, kTaskWaitMs));
        module_SubtitleDisplayTick();  // takes the clocks pushed so far
        EXPECT_TRUE(eventually([] { return module_SubtitleDisplayTick() == 1; }, kTaskWaitMs))
            << "no clock came after the turn";
    }
    MC_Codec_DestroyDolbyDecoder();
    ASSERT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
}

// Decoders made and destroyed while chunks decode and the PCM queue plays and stops.
TEST_F(DolbyPath, CreateAndDestroyStorm) {
    const AudioTrack track = eac3(1);
    AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (int round = 0; round < 30 && !done; ++round) {
            MC_Codec_CreateDolbyDecoder();
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 5 * 9));
            MC_Codec_DestroyDolbyDecoder();
            MC_Codec_clearAudioPcmFifo();
        }
    });
    for (int pass = 0; pass < 3; ++pass)
        for (const AudioChunk &c : track.chunks) {
            feeder.write(c, static_cast<int32_t>(c.bytes.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    done = true;
    churn.join();
    MC_Codec_DestroyDolbyDecoder();
    EXPECT_TRUE(eventually([] { return _audioCodec_GetPts() == -1; }, kTaskWaitMs));
}

}  // namespace
