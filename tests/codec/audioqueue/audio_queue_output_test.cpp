// The audio output's rules on their own: the rate table, the drift and clock-age limits, and the
// audio fifo callback's handling of each chunk.

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_feed.h"
#include "audio_reference.h"
#include "codec_audio_queue.h"
#include "ks_task.h"
#include "mw_timer.h"
#include "zeb_test.h"

namespace {

using zeb::test::AudioChunk;
using zeb::test::AudioFeeder;

struct RateCase {
    int entries;
    bool timeError;
    i64 driftMs10;  // drift in tenths of a millisecond
    i64 delayMs;
    double rate;
};

TEST(AudioOutputRules, PlayRateByDriftAndRing) {
    const RateCase cases[] = {
        // Buffered beyond the start delay: faster, more so with a full ring; never with 2 entries.
        {2, false, 20000, 1000, 1.0},
        {3, false, 10010, 1000, 1.05},
        {10, false, 15000, 1000, 1.05},
        {11, false, 15000, 1000, 1.1},
        {3, true, 15000, 1000, 1.0},
        // Below the band: slower the less is buffered (delay 1000 ms).
        {1, false, 150, 1000, 0.6},
        {1, false, 400, 1000, 0.95},
        {1, false, 800, 1000, 0.97},
        {1, false, 950, 1000, 0.98},
        {1, false, 1000, 1000, 1.0},
        {1, false, 5000, 1000, 1.0},
        {1, true, 150, 1000, 1.0},
    };
    for (const RateCase &c : cases)
        EXPECT_DOUBLE_EQ(c.rate, codec_audio::chooseRate(c.entries, c.timeError, c.driftMs10 * 2700, c.delayMs))
            << "entries " << c.entries << " drift " << c.driftMs10 / 10.0 << " ms";
}

TEST(AudioOutputRules, DriftAndClockAgeLimits) {
    EXPECT_FALSE(codec_audio::driftTooLarge(40500000));
    EXPECT_FALSE(codec_audio::driftTooLarge(-40500000));
    EXPECT_TRUE(codec_audio::driftTooLarge(40500001));
    EXPECT_TRUE(codec_audio::driftTooLarge(-40500001));
    EXPECT_EQ(5000 + 1000 * 27000, codec_audio::clockFrom(5000, 100, 1100));
    EXPECT_EQ(-1, codec_audio::clockFrom(5000, 100, 1101));
    EXPECT_EQ(-1, codec_audio::clockFrom(-1, 100, 100));
}

// The callback with the task running but no output started (message 0 never sent): what it keeps
// stays in the ring.
class AudioFifoCallback : public ::testing::Test {
protected:
    void SetUp() override {
        KS_OSInitialise();
        TIMER_Init();
        MC_Codec_AudioQueueInit();
    }
    static AudioChunk chunk(std::vector<uint8_t> bytes, int64_t pts) {
        AudioChunk c;
        c.bytes = std::move(bytes);
        c.pts = pts;
        return c;
    }
    AudioFeeder feeder_{_codec_audio_auxinfo_fifo};
    u32 unread() { return fifor_usable_bytes(&feeder_.pair()->reader); }
};

TEST_F(AudioFifoCallback, AChunkWithoutTimeIsNeverPlayed) {
    EXPECT_EQ(0, feeder_.write(chunk(std::vector<uint8_t>(300, 0x11), -1), 300));
    EXPECT_EQ(0u, codec_audio::esRingCount());
    EXPECT_EQ(0u, unread());
    EXPECT_EQ(0, feeder_.write(chunk(std::vector<uint8_t>(300, 0x11), 0), 300));
    EXPECT_EQ(1u, codec_audio::esRingCount());
    _codec_clearAudioEsFifo();
    EXPECT_EQ(0u, codec_audio::esRingCount());
}

// The task blocks between messages: each message it is sent is handled, those of a burst too,
// although the burst woke it once.
TEST_F(AudioFifoCallback, EveryMessageOfABurstIsHandled) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, feeder_.write(chunk(std::vector<uint8_t>(100, 0x11), 1000 * (i + 1)), 100));
    ASSERT_EQ(4u, codec_audio::esRingCount()) << "without an output the chunks wait";
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_VOLUME, nullptr, 0);
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_VOLUME, nullptr, 0);
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0);
    EXPECT_TRUE(zeb::test::eventually([] { return codec_audio::esRingCount() == 0; }, 60000))
        << "the stop at the burst's end empties the ring";
}

// The clock timer runs while an output exists, a restart included, and not without one; the clock
// is -1 as soon as the output is gone.
TEST_F(AudioFifoCallback, TheClockTimerRunsOnlyWhileAnOutputExists) {
    using zeb::test::runningAppTimers;
    const int before = runningAppTimers();
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0);
    EXPECT_TRUE(zeb::test::eventually([&] { return runningAppTimers() == before + 1; }, 60000));
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0);
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0);
    EXPECT_TRUE(zeb::test::eventually([&] { return runningAppTimers() == before; }, 60000));
    EXPECT_EQ(-1, _codec_GetAudioQueuePts());
}

// A chunk whose window fails loses its bytes, so the next chunk is read from its own start.
TEST_F(AudioFifoCallback, AFailedWindowDropsItsChunk) {
    EXPECT_EQ(-1, feeder_.write(chunk(std::vector<uint8_t>(300, 0x22), 1000), 301));
    EXPECT_EQ(0u, unread());
    EXPECT_EQ(0, feeder_.write(chunk(std::vector<uint8_t>(200, 0x33), 2000), 200));
    EXPECT_EQ(0u, unread());
    EXPECT_EQ(1u, codec_audio::esRingCount());
    // Other options and sizes are refused without touching the fifo.
    uint8_t info[82] = {};
    mc_stream_object_t *w = &feeder_.pair()->writer;
    EXPECT_EQ(0, w->auxinfo(w, 0, 0x1234, info, sizeof info));
    EXPECT_EQ(-1, w->auxinfo(w, 0, 0xD1000, info, 81));
}

// LATM frames that reuse a configuration not yet seen are dropped until one carries it.
TEST_F(AudioFifoCallback, LatmBeforeItsConfigurationIsDropped) {
    zeb::test::TempDir dir;
    const std::string adts = zeb::test::encodeTone(dir.path(), "aac", 2, 1);
    // ffmpeg's TS muxer writes LATM only from raw AAC, as MP4 keeps it.
    const std::string m4a = dir.file("tone.m4a"), ts = dir.file("latm.ts");
    ASSERT_TRUE(zeb::test::runFfmpeg({"-i", adts, "-c", "copy", m4a}));
    ASSERT_TRUE(zeb::test::runFfmpeg({"-i", m4a, "-c", "copy", "-f", "mpegts", "-mpegts_flags", "latm", ts}));
    const zeb::test::AudioTrack track = zeb::test::audioTrackOfTs(ts, 0);
    ASSERT_EQ(0x11, track.streamType);
    ASSERT_GT(track.chunks.size(), 10u);
    size_t withConfig = 0;
    while (withConfig < track.chunks.size() && (track.chunks[withConfig].bytes[3] & 0x80)) ++withConfig;
    ASSERT_LT(withConfig, track.chunks.size());
    // A frame that says "same configuration as before" first: dropped.
    AudioChunk reuse = track.chunks[withConfig + 1];
    reuse.bytes[3] |= 0x80;
    EXPECT_EQ(0, feeder_.write(reuse, static_cast<int32_t>(reuse.bytes.size())));
    EXPECT_EQ(0u, codec_audio::esRingCount());
    // From the first frame with its configuration on, every frame goes into the ring as ADTS.
    for (size_t i = withConfig; i < track.chunks.size(); ++i)
        EXPECT_EQ(0, feeder_.write(track.chunks[i], static_cast<int32_t>(track.chunks[i].bytes.size())));
    EXPECT_EQ(track.chunks.size() - withConfig, codec_audio::esRingCount());
}

TEST(AudioOutputVolume, KeptWithinZeroToHundred) {
    EXPECT_EQ(100, MC_Codec_GetVolume());
    MC_Codec_SetVolume(50);
    EXPECT_EQ(50, MC_Codec_GetVolume());
    MC_Codec_SetVolume(150);
    EXPECT_EQ(100, MC_Codec_GetVolume());
    MC_Codec_SetVolume(-3);
    EXPECT_EQ(0, MC_Codec_GetVolume());
}

}  // namespace
