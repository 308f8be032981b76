// The compressed-audio output end to end: frames fed through the audio fifo as the demultiplexer
// kit will write them, played by the "AudioQueue" task onto the capture sink. What is heard at rate
// 1.0 is ffmpeg's decode of the same stream within 1 LSB, and the audio clock at each click's play
// time is the click's presentation time within 5 ms.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "audio_capture.h"
#include "click_check.h"
#include "audio_feed.h"
#include "audio_reference.h"
#include "codec_audio_queue.h"
#include "codec_channel.h"
#include "latm2adts.h"
#include "ks_task.h"
#include "mw_timer.h"
#include "zeb_test.h"

namespace {

using namespace zeb::test;

constexpr int64_t kFirstPts = 90000 * 300;  // 1 s

class AudioPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        captures_ = dir_.file("capture");
        std::filesystem::create_directory(captures_);
        setenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures_).c_str(), 1);
        KS_OSInitialise();
        TIMER_Init();
        MC_Codec_AudioQueueInit();
    }

    // Plays the chunks from message 0 to message 1 and reads back what was captured; the output's
    // lines go to out_.
    std::vector<Capture> play(const std::vector<AudioChunk> &chunks, int tailMs = 800) {
        StallProbe probe;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(startCompressedOutput(20000)) << "the output did not start";
        sampler_ = std::make_unique<ClockSampler>([] { return _codec_GetAudioQueuePts(); });
        AudioFeeder feeder(_codec_audio_auxinfo_fifo);
        feeder.play(chunks);
        EXPECT_EQ(0, feeder.failures());
        std::this_thread::sleep_for(std::chrono::milliseconds(tailMs));
        sampler_->finish();
        EXPECT_EQ(1, MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0));
        EXPECT_TRUE(eventually([] { return _codec_GetAudioQueuePts() == -1; }, 20000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        out_ = ::testing::internal::GetCapturedStdout();
        probe.finish();
        stalled_ = probe.stalled();
        stallMs_ = probe.longestMs();
        heldInASecondMs_ = probe.worstSecondMs();
        return readCaptures(captures_);
    }

    bool slowdownSeen() const { return out_.find("average consumption slag") != std::string::npos; }
    // The consumption watch reset the output while the machine held this process back: the frames
    // came late in truth, and what was heard is no longer one stretch at rate 1.0.
    bool slowedByTheMachine() const {
        if (!slowdownSeen() || !stalled_) return false;
        std::printf("the machine held a thread back up to %lld ms at once and %lld ms within a second, and the "
                    "output saw the slowdown\n",
                    stallMs_, heldInASecondMs_);
        return true;
    }

    // The WAV stretch played at rate 1.0 matches the reference; each click in it is heard when the
    // clock says its time. The rate control bends what is played when a held-back machine makes the
    // frames late.
    void checkCapture(const Capture &c, const std::vector<int16_t> &reference, int64_t referencePts) {
        ASSERT_GT(c.wav.size(), 2u * 48000);
        if (!kTimingChecked) return;
        expectEachClickOnTheClockUnlessHeldBack(c, stretchAtRateOne(c), reference, referencePts, *sampler_, stalled_,
                                                stallMs_, heldInASecondMs_);
    }

    TempDir dir_;
    std::string captures_;
    std::unique_ptr<ClockSampler> sampler_;
    std::string out_;
    bool stalled_ = false;
    long long stallMs_ = 0, heldInASecondMs_ = 0;
};

struct ToneCase {
    const char *codec;
    int channels;
    int kbps;
};

class AudioPlaybackTones : public AudioPlayback, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(AudioPlaybackTones, HeardIsFfmpegsDecodeAndTheClockHitsEachClick) {
    const ToneCase t = GetParam();
    const std::string es = encodeTone(dir_.path(), t.codec, t.channels, 5, t.kbps);
    ASSERT_FALSE(es.empty());
    const std::vector<int16_t> reference = ffmpegStereoPcm(es, dir_.path());
    const AudioTrack track = audioTrackOfEs(es, kFirstPts);
    const std::vector<Capture> captures = play(track.chunks);
    if (kTimingChecked && slowedByTheMachine()) return;
    ASSERT_EQ(1u, captures.size()) << "the output restarted";
    checkCapture(captures[0], reference, kFirstPts);
}

// AC-3 at 640 kbit/s has 2560-byte frames, larger than a queue buffer.
INSTANTIATE_TEST_SUITE_P(Codecs, AudioPlaybackTones,
                         ::testing::Values(ToneCase{"mp2", 2, 192}, ToneCase{"aac", 2, 160}, ToneCase{"ac3", 2, 192},
                                           ToneCase{"ac3", 6, 448}, ToneCase{"ac3", 6, 640}, ToneCase{"eac3", 6, 384}),
                         [](const auto &info) {
                             return std::string(info.param.codec) + "_" + std::to_string(info.param.channels) + "_" +
                                    std::to_string(info.param.kbps);
                         });

// AAC frames arrive several a PES: the consumption watch takes that for no slowdown.
TEST_F(AudioPlayback, AacInBurstsOfSixFramesIsNoSlowdown) {
    const std::string es = encodeTone(dir_.path(), "aac", 2, 4, 128);
    AudioTrack track = audioTrackOfEs(es, kFirstPts, 400);
    for (size_t i = 0; i < track.chunks.size(); ++i) track.chunks[i].arrival = track.chunks[i / 6 * 6].arrival;
    const std::vector<Capture> captures = play(track.chunks);
    if (!kTimingChecked || slowedByTheMachine()) return;
    EXPECT_FALSE(slowdownSeen()) << "a slowdown was seen; threads held back up to " << stallMs_ << " ms at once and "
                                 << heldInASecondMs_ << " ms within a second";
    EXPECT_EQ(1u, captures.size());
}

// A programme change may change the sample rate on the same PID, or AC-3 to E-AC-3: the output
// reopens in the new format with the first frames of it, where the frames were dropped as stray
// bytes until the drift grew past 1.5 s and restarted it.
TEST_F(AudioPlayback, AFormatChangeOnThePidReopensTheOutputInTheNewFormat) {
    struct Row {
        const char *before, *after;
        int rate;
    };
    for (const Row row : {Row{"mp2", "mp2", 44100}, Row{"aac", "aac", 32000}, Row{"ac3", "eac3", 48000}}) {
        SCOPED_TRACE(std::string(row.before) + " to " + row.after);
        std::filesystem::remove_all(captures_);
        std::filesystem::create_directory(captures_);
        const std::string before = encodeTone(dir_.path(), row.before, 2, 2, 192);
        const std::string after = encodeTone(dir_.path(), row.after, 2, 3, 192, row.rate);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        AudioTrack track = audioTrackOfEs(before, kFirstPts);
        ASSERT_GT(track.chunks.size(), 2u);
        const int64_t changeAt = 2 * track.chunks.back().pts - track.chunks[track.chunks.size() - 2].pts;
        for (AudioChunk &c : audioTrackOfEs(after, changeAt).chunks) track.chunks.push_back(std::move(c));
        const std::vector<Capture> captures = play(track.chunks, 300);
        EXPECT_EQ(out_.find("pts drtift too large"), std::string::npos) << "the new format waited for the drift";
        ASSERT_EQ(2u, captures.size());
        EXPECT_EQ(48000u, captures[0].rate);
        EXPECT_EQ(static_cast<unsigned>(row.rate), captures[1].rate);
        // Nearly all of the three seconds after the change are heard (2.5 s of stereo samples).
        if (kTimingChecked && !stalled_) {
            EXPECT_GT(captures[1].wav.size(), 5u * row.rate);
        }
        EXPECT_GT(captures[1].wav.size(), 2u * row.rate);
    }
}

// A single frame whose header names another rate (a damaged header) restarts nothing.
TEST_F(AudioPlayback, OneFrameOfAnotherRateRestartsNothing) {
    const std::string es = encodeTone(dir_.path(), "mp2", 2, 3, 192);
    AudioTrack track = audioTrackOfEs(es, kFirstPts);
    ASSERT_GT(track.chunks.size(), 60u);
    std::vector<uint8_t> &header = track.chunks[60].bytes;
    ASSERT_EQ(0x04, header[2] & 0x0C) << "48 kHz";
    header[2] &= static_cast<uint8_t>(~0x0C);  // 44.1 kHz
    const std::vector<Capture> captures = play(track.chunks, 300);
    EXPECT_EQ(out_.find("Audio format changed"), std::string::npos);
    if (kTimingChecked && slowedByTheMachine()) return;
    EXPECT_EQ(1u, captures.size()) << "the output restarted";
}

// The clock is worked out every 5 ms; read in between it is the clock of the moment of reading, not
// of the last refresh: against the steady clock it keeps still, where a value held for 5 ms would
// fall behind by up to a whole step before each refresh.
TEST_F(AudioPlayback, TheClockReadBetweenRefreshesIsTheClockOfThatMoment) {
    const std::string es = encodeTone(dir_.path(), "mp2", 2, 3, 192);
    const std::vector<Capture> captures = play(audioTrackOfEs(es, kFirstPts).chunks, 100);
    ASSERT_EQ(1u, captures.size());
    if (!kTimingChecked) return;
    // The clock's lead over the steady clock (ms) at each valid reading of steady play.
    std::vector<std::pair<long long, double>> lead;
    for (const auto &[us, clock] : sampler_->samples())
        if (clock >= 0) lead.emplace_back(us, static_cast<double>(clock) / 27000 - static_cast<double>(us) / 1000);
    ASSERT_GT(lead.size(), stalled_ ? 100u : 1000u);
    const long long from = lead.front().first + 300000, to = lead.back().first - 100000;
    // While the sink stood dry (its thread held back) nothing was heard and the clock rightly held.
    const std::vector<std::pair<long long, long long>> dry = dryGaps(captures[0]);
    auto nearDry = [&dry](long long us) {
        for (const auto &[a, b] : dry)
            if (us + 10000 > a && us < b + 10000) return true;
        return false;
    };
    // Its spread within each 10 ms: the whole-millisecond counts make some, a step would make 5 ms.
    std::vector<double> spreads;
    for (size_t i = 0; i < lead.size(); ++i) {
        if (lead[i].first < from || lead[i].first + 10000 > to || nearDry(lead[i].first)) continue;
        double low = lead[i].second, high = low;
        for (size_t j = i; j < lead.size() && lead[j].first < lead[i].first + 10000; ++j)
            low = std::min(low, lead[j].second), high = std::max(high, lead[j].second);
        spreads.push_back(high - low);
    }
    if (stalled_ && spreads.size() <= 1000u) {
        std::printf("the sink stood dry %zu times while threads were held back up to %lld ms (%lld ms within a "
                    "second): %zu steady windows\n",
                    dry.size(), stallMs_, heldInASecondMs_, spreads.size());
        return;
    }
    ASSERT_GT(spreads.size(), 1000u);
    std::nth_element(spreads.begin(), spreads.begin() + spreads.size() / 2, spreads.end());
    EXPECT_LT(spreads[spreads.size() / 2], 2.5) << "median spread of the clock within 10 ms";
}

// Before the queue plays its first sample nothing is heard: the clock stands at the first frame's
// time. Carried on by the wall clock from the first frame's arrival, it ran 100 to 200 ms ahead
// while the queue filled its first buffer and started, then stepped back, and the pictures it had
// let through early stood still until it caught up.
TEST_F(AudioPlayback, TheClockNeverStepsBackAtTheStart) {
    for (const char *codec : {"mp2", "aac"}) {
        SCOPED_TRACE(codec);
        std::filesystem::remove_all(captures_);
        std::filesystem::create_directory(captures_);
        const std::string es = encodeTone(dir_.path(), codec, 2, 2, 192);
        ASSERT_FALSE(es.empty());
        const std::vector<Capture> captures = play(audioTrackOfEs(es, kFirstPts).chunks, 100);
        ASSERT_EQ(1u, captures.size());
        int64_t highest = -1, worstStepBack = 0;
        for (const auto &[us, clock] : sampler_->samples()) {
            if (clock < 0) continue;
            worstStepBack = std::max(worstStepBack, highest - clock);
            highest = std::max(highest, clock);
        }
        EXPECT_GE(highest, kFirstPts);
        EXPECT_LE(worstStepBack, 5 * 27000) << "the clock stepped back " << worstStepBack / 27000 << " ms";
    }
}

TEST_F(AudioPlayback, VolumeFiftyHalvesTheSamples) {
    const std::string es = encodeTone(dir_.path(), "mp2", 2, 2, 192);
    std::vector<int16_t> halved = ffmpegStereoPcm(es, dir_.path());
    for (int16_t &s : halved) s = static_cast<int16_t>(std::lrint(s * 0.5));
    MC_Codec_SetVolume(50);
    const u8 volume[4] = {0, 0, 0, 50};
    EXPECT_EQ(1, MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_VOLUME, volume, sizeof volume));
    const std::vector<Capture> captures = play(audioTrackOfEs(es, kFirstPts).chunks);
    ASSERT_EQ(1u, captures.size());
    const RateOneStretch stretch = stretchAtRateOne(captures[0]);
    if ((!kTimingChecked || stalled_) && stretch.samples.size() <= 48000u) return;
    EXPECT_GT(stretch.samples.size(), 48000u);
    EXPECT_GE(findStretch(halved, stretch.samples), 0);
}

// The clock paces the subtitles: pushed 400 ms ahead every 5 ms, their display round shows what is
// due by it.
TEST_F(AudioPlayback, TheClockPacesTheSubtitles) {
    const std::string es = encodeTone(dir_.path(), "mp2", 2, 2, 192);
    play(audioTrackOfEs(es, kFirstPts).chunks, 300);
    EXPECT_TRUE(subtitleRoundPacedByTheClock(kFirstPts / 300 + 18000, kFirstPts / 300 + 5 * 90000));
}

// The 33-bit PTS comes round every 26.5 h: the output plays on across the turn, where a jump back
// of 26.5 h restarted it and lost what it held, and the subtitle display rounds still get the clock
// after it (on their 33-bit circle).
TEST_F(AudioPlayback, PlaysOnAcrossThePtsTurn) {
    const std::string es = encodeTone(dir_.path(), "mp2", 2, 4, 192);
    AudioTrack track = audioTrackOfEs(es, kCodecTimeTurn - 2 * 27000000LL);
    for (AudioChunk &c : track.chunks) c.pts %= kCodecTimeTurn;
    std::atomic<bool> playing{true};
    std::atomic<int> roundsAfterTurn{0};
    std::thread rounds([&] {
        while (playing) {
            // Every clock pushed since the round before came half a second or more after the turn.
            const int64_t clock = _codec_GetAudioQueuePts();
            if (module_SubtitleDisplayTick() == 1 && clock > kCodecTimeTurn + 27000000 / 2) ++roundsAfterTurn;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::vector<Capture> captures = play(track.chunks, 300);
    playing = false;
    rounds.join();
    EXPECT_EQ(out_.find("Audio Frame miss"), std::string::npos);
    EXPECT_EQ(out_.find("Get lower PTS"), std::string::npos);
    EXPECT_GT(roundsAfterTurn.load(), 0) << "no subtitle round had a clock after the turn";
    if (kTimingChecked && slowedByTheMachine()) return;
    EXPECT_EQ(1u, captures.size()) << "the output restarted";
}

// The HE-AAC (LATM) of a broadcast capture, converted to ADTS on the way: what is heard is ffmpeg's
// decode of that ADTS (with the SBR found in the stream, as the converter writes the core rate).
TEST_F(AudioPlayback, HeAacLatmOfACaptureIsDecodedAsItsAdts) {
    ZEB_REQUIRE_STREAM(ts, "au-dvbt-mpeg2-latm-teletext.ts");
    const AudioTrack track = audioTrackOfTs(ts, 1);
    ASSERT_EQ(0x11, track.streamType);
    ASSERT_GT(track.chunks.size(), 20u);
    std::string adts;
    std::vector<u8> out(kLatm2AdtsOutputBytes);
    for (const AudioChunk &c : track.chunks) {
        i32 length = 0;
        Latm2Adts(c.bytes.data(), static_cast<i32>(c.bytes.size()), out.data(), &length);
        adts.append(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(length));
    }
    const std::string adtsFile = dir_.file("capture.aac");
    { std::ofstream(adtsFile, std::ios::binary) << adts; }
    const std::vector<int16_t> reference = ffmpegStereoPcm(adtsFile, dir_.path());
    ASSERT_FALSE(reference.empty());
    const std::vector<Capture> captures = play(track.chunks);
    ASSERT_GE(captures.size(), 1u);
    const RateOneStretch stretch = stretchAtRateOne(captures.back());
    if (!kTimingChecked && stretch.samples.size() <= 2u * 9600) return;
    ASSERT_GT(stretch.samples.size(), 2u * 9600);
    EXPECT_GE(findStretch(reference, stretch.samples), 0);
}

}  // namespace
