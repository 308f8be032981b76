// The audio queue on the capture sink: what it plays is ffmpeg's `-ac 2 -f s16le` of the same
// stream within 1 LSB, at the volume and rate set, with a sample time that follows what was heard.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_reference.h"
#include "audio_toolbox.h"
#include "zeb_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Sets ZEB_AUDIO_OUTPUT for the scope of a test.
class AudioOutput {
public:
    explicit AudioOutput(const std::string &value) { setenv("ZEB_AUDIO_OUTPUT", value.c_str(), 1); }
    ~AudioOutput() { setenv("ZEB_AUDIO_OUTPUT", "null", 1); }
};

// Plays an elementary stream as the engine does: packets packed into three 2048-byte buffers that
// cycle, the queue made at the parser's description and started by the first full buffer.
class Player {
public:
    static constexpr u32 kBufferBytes = 2048;

    ~Player() { close(); }

    void close() {
        if (queue_) {
            EXPECT_EQ(0, AudioQueueStop(queue_, 1));
            EXPECT_EQ(0, AudioQueueDispose(queue_, 1));
            queue_ = nullptr;
        }
        if (stream_) AudioFileStreamClose(stream_);
        stream_ = nullptr;
    }

    void play(const std::string &file, float volume = 1.0f, float rate = 1.0f) {
        volume_ = volume;
        rate_ = rate;
        ASSERT_EQ(0, AudioFileStreamOpen(this, listener, packets, 0, &stream_));
        ASSERT_EQ(0, AudioFileStreamParseBytes(stream_, static_cast<u32>(file.size()), file.data(), 0));
        if (fill_ > 0) enqueue();
        ASSERT_NE(nullptr, queue_);
    }

    // Waits until every enqueued buffer came back.
    bool drain(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        return returned_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return !inUse_[0] && !inUse_[1] && !inUse_[2]; });
    }

    AudioQueueRef queue() const { return queue_; }
    AudioQueueTimelineRef timeline() const { return timeline_; }
    const AudioStreamBasicDescription &format() const { return format_; }

private:
    static void listener(void *client, AudioFileStreamID stream, AudioFileStreamPropertyID property,
                         AudioFileStreamPropertyFlags *) {
        auto *p = static_cast<Player *>(client);
        if (property != kAudioFileStreamProperty_ReadyToProducePackets) return;
        u32 size = sizeof p->format_;
        ASSERT_EQ(0, AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_DataFormat, &size, &p->format_));
        ASSERT_EQ(0, AudioQueueNewOutput(&p->format_, output, p, nullptr, nullptr, 0, &p->queue_));
        for (auto &b : p->buffers_) ASSERT_EQ(0, AudioQueueAllocateBuffer(p->queue_, kBufferBytes, &b));
        u32 cookieSize = 0;
        if (AudioFileStreamGetPropertyInfo(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, nullptr) == 0) {
            Bytes cookie(cookieSize);
            ASSERT_EQ(0, AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, cookie.data()));
            ASSERT_EQ(0, AudioQueueSetProperty(p->queue_, kAudioQueueProperty_MagicCookie, cookie.data(), cookieSize));
        }
        const u32 bypass = p->rate_ == 1.0f ? 1 : 0;
        ASSERT_EQ(0, AudioQueueSetProperty(p->queue_, kAudioQueueProperty_TimePitchBypass, &bypass, sizeof bypass));
        ASSERT_EQ(0, AudioQueueSetParameter(p->queue_, kAudioQueueParam_PlayRate, p->rate_));
        ASSERT_EQ(0, AudioQueueSetParameter(p->queue_, kAudioQueueParam_Volume, p->volume_));
    }

    static void packets(void *client, u32, u32 count, const void *data, AudioStreamPacketDescription *descriptions) {
        auto *p = static_cast<Player *>(client);
        for (u32 i = 0; i < count; ++i) {
            const AudioStreamPacketDescription &d = descriptions[i];
            if (p->fill_ + d.mDataByteSize > kBufferBytes) p->enqueue();
            AudioQueueBufferRef b = p->buffers_[p->current_];
            std::memcpy(static_cast<uint8_t *>(b->mAudioData) + p->fill_, static_cast<const uint8_t *>(data) + d.mStartOffset,
                        d.mDataByteSize);
            p->descriptions_.push_back({static_cast<i64>(p->fill_), 0, d.mDataByteSize});
            p->fill_ += d.mDataByteSize;
        }
    }

    static void output(void *user, AudioQueueRef, AudioQueueBufferRef buffer) {
        auto *p = static_cast<Player *>(user);
        std::lock_guard<std::mutex> lock(p->mutex_);
        for (int i = 0; i < 3; ++i)
            if (p->buffers_[i] == buffer) p->inUse_[i] = false;
        p->returned_.notify_all();
    }

    void enqueue() {
        AudioQueueBufferRef b = buffers_[current_];
        b->mAudioDataByteSize = fill_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inUse_[current_] = true;
        }
        ASSERT_EQ(0, AudioQueueEnqueueBuffer(queue_, b, static_cast<u32>(descriptions_.size()), descriptions_.data()));
        if (!started_) {
            ASSERT_EQ(0, AudioQueuePrime(queue_, 2, nullptr));
            ASSERT_EQ(0, AudioQueueStart(queue_, nullptr));
            ASSERT_EQ(0, AudioQueueCreateTimeline(queue_, &timeline_));
            started_ = true;
        }
        current_ = (current_ + 1) % 3;
        fill_ = 0;
        descriptions_.clear();
        std::unique_lock<std::mutex> lock(mutex_);
        returned_.wait(lock, [this] { return !inUse_[current_]; });
    }

    AudioFileStreamID stream_ = nullptr;
    AudioQueueRef queue_ = nullptr;
    AudioQueueTimelineRef timeline_ = nullptr;
    AudioStreamBasicDescription format_{};
    AudioQueueBufferRef buffers_[3] = {};
    bool inUse_[3] = {};
    int current_ = 0;
    u32 fill_ = 0;
    std::vector<AudioStreamPacketDescription> descriptions_;
    bool started_ = false;
    float volume_ = 1.0f, rate_ = 1.0f;
    std::mutex mutex_;
    std::condition_variable returned_;
};

struct LogLine {
    long long us;
    unsigned long long firstFrame;
    double rate;
};

std::vector<LogLine> readLog(const std::string &path) {
    std::vector<LogLine> lines;
    std::ifstream in(path);
    LogLine l{};
    while (in >> l.us >> l.firstFrame >> l.rate) lines.push_back(l);
    return lines;
}

long long steadyUs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// Frames the capture log says were heard by steady-clock time us: each period's frames play from
// its line's time on at `rate` frames a second, up to the next period's first frame.
double heardAt(const std::vector<LogLine> &log, unsigned long long totalFrames, long long us, double rate) {
    double heard = 0;
    for (size_t i = 0; i < log.size() && log[i].us <= us; ++i) {
        const unsigned long long end = i + 1 < log.size() ? log[i + 1].firstFrame : totalFrames;
        heard = std::min(static_cast<double>(end), static_cast<double>(log[i].firstFrame) + (us - log[i].us) * rate / 1e6);
    }
    return heard;
}

// The only capture a test made.
std::string captureFile(const std::string &dir, const std::string &extension) {
    std::string found;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension) {
            EXPECT_TRUE(found.empty()) << "more than one capture";
            found = entry.path().string();
        }
    return found;
}

// Plays a stream onto the capture sink, runs `whilePlayed` once every buffer came back, and returns
// the samples captured.
std::vector<int16_t> playCaptured(const zeb::test::TempDir &dir, const std::string &file,
                                  const std::function<void(const Player &)> &whilePlayed = {}) {
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    {
        AudioOutput output("capture:" + captures);
        Player player;
        player.play(file);
        EXPECT_TRUE(player.drain(10000));
        if (whilePlayed) whilePlayed(player);
    }
    return zeb::test::readStereoPcm(captureFile(captures, ".wav"));
}

struct QueueCase {
    const char *codec;
    int channels;
};

class QueueCapture : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueCapture, PlaysFfmpegsStereoWithinOneLsb) {
    const QueueCase qc = GetParam();
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), qc.codec, qc.channels, 2);
    ASSERT_FALSE(es.empty());
    const std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(es, dir.path());
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    {
        AudioOutput output("capture:" + captures);
        Player player;
        player.play(zeb::test::readFile(es));
        ASSERT_TRUE(player.drain(10000));
        AudioTimeStamp t{};
        ASSERT_EQ(0, AudioQueueGetCurrentTime(player.queue(), player.timeline(), &t, nullptr));
        EXPECT_TRUE(t.mFlags & kAudioTimeStampSampleTimeValid);
        EXPECT_GT(t.mSampleTime, 0.0);
    }
    const std::vector<int16_t> wav = zeb::test::readStereoPcm(captureFile(captures, ".wav"));
    ASSERT_GT(wav.size(), reference.size() / 2);
    EXPECT_EQ(0, zeb::test::findStretch(reference, wav));
    const std::vector<LogLine> log = readLog(captureFile(captures, ".log"));
    ASSERT_FALSE(log.empty());
    for (const LogLine &l : log) EXPECT_EQ(1.0, l.rate);
    // A period every 10 ms of 48 kHz, in real time.
    EXPECT_EQ(480u, log[1].firstFrame - log[0].firstFrame);
    EXPECT_NEAR(10000, log[2].us - log[1].us, 50);
}

INSTANTIATE_TEST_SUITE_P(Codecs, QueueCapture,
                         ::testing::Values(QueueCase{"mp2", 2}, QueueCase{"aac", 2}, QueueCase{"ac3", 2},
                                           QueueCase{"ac3", 6}, QueueCase{"eac3", 6}),
                         [](const auto &info) {
                             return std::string(info.param.codec) + "_" + std::to_string(info.param.channels);
                         });

// The channels change mid-stream (a film in 5.1 between programmes in stereo, a mono news
// bulletin): what plays is ffmpeg's decode of the whole stream.
struct ChangeCase {
    const char *codec;
    int channels, laterChannels;
};

class ChannelChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChannelChange, PlaysAsFfmpegDecodesTheWholeStream) {
    const ChangeCase cc = GetParam();
    zeb::test::TempDir dir;
    std::string file;
    for (int channels : {cc.channels, cc.laterChannels, cc.channels}) {
        const std::string es = zeb::test::encodeTone(dir.path(), cc.codec, channels, 1);
        ASSERT_FALSE(es.empty());
        file += zeb::test::readFile(es);
    }
    const std::string joined = dir.file(std::string("joined.") + (cc.codec == std::string("aac") ? "adts" : cc.codec));
    std::ofstream(joined, std::ios::binary) << file;
    const std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(joined, dir.path());
    const std::vector<int16_t> wav = playCaptured(dir, file);
    ASSERT_GT(wav.size(), reference.size() * 9 / 10);
    EXPECT_EQ(0, zeb::test::findStretch(reference, wav));
}

INSTANTIATE_TEST_SUITE_P(Codecs, ChannelChange,
                         ::testing::Values(ChangeCase{"mp2", 1, 2}, ChangeCase{"aac", 1, 6},
                                           ChangeCase{"ac3", 2, 6}, ChangeCase{"eac3", 2, 6}),
                         [](const auto &info) {
                             return std::string(info.param.codec) + "_" + std::to_string(info.param.channels) + "_" +
                                    std::to_string(info.param.laterChannels);
                         });

// Offset and length of each frame of an ADTS stream.
std::vector<std::pair<size_t, size_t>> adtsFrames(const std::string &file) {
    std::vector<std::pair<size_t, size_t>> frames;
    const auto *p = reinterpret_cast<const uint8_t *>(file.data());
    for (size_t at = 0; at + 7 <= file.size();) {
        const size_t length = (size_t{p[at + 3]} & 3) << 11 | size_t{p[at + 4]} << 3 | p[at + 5] >> 5;
        if (p[at] != 0xFF || (p[at + 1] & 0xF0) != 0xF0 || length < 7) break;
        frames.emplace_back(at, length);
        at += length;
    }
    return frames;
}

// A packet the decoder refuses (an AAC frame whose payload a reception error hit) plays as silence
// of the packet's length: what follows, and the sample time, stay where the stream's times put them.
TEST(AudioQueue, ARefusedPacketPlaysAsSilenceOfItsLength) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "aac", 2, 2);
    std::string file = zeb::test::readFile(es);
    const auto frames = adtsFrames(file);
    ASSERT_GT(frames.size(), 40u);
    std::mt19937 random(3);
    for (size_t k = 10; k < frames.size(); k += 10)
        for (size_t at = frames[k].first + 7; at < frames[k].first + frames[k].second; ++at)
            file[at] = static_cast<char>(random());
    // Every frame but the last, which waits for a header after it.
    const double played = static_cast<double>(frames.size() - 1) * 1024;
    const std::vector<int16_t> wav = playCaptured(dir, file, [played](const Player &player) {
        double heard = 0;
        EXPECT_TRUE(zeb::test::eventually(
            [&] {
                AudioTimeStamp t{};
                if (AudioQueueGetCurrentTime(player.queue(), player.timeline(), &t, nullptr) == 0) heard = t.mSampleTime;
                return heard >= played - 1;
            },
            3000))
            << "the sample time stopped at " << heard << " of " << played;
        EXPECT_NEAR(played, heard, 1);
    });
    ASSERT_EQ(played * 2, static_cast<double>(wav.size()));
    for (size_t k = 10; k + 1 < frames.size(); k += 10)
        EXPECT_TRUE(std::all_of(wav.begin() + static_cast<long>(k * 2048), wav.begin() + static_cast<long>((k + 1) * 2048),
                                [](int16_t sample) { return sample == 0; }))
            << "frame " << k << " is not silent";
}

// Volume is a gain: 0.5 halves every sample.
TEST(AudioQueue, HalfVolumeHalvesTheSamples) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "mp2", 2, 1);
    const std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(es, dir.path());
    std::vector<int16_t> halved(reference.size());
    for (size_t i = 0; i < reference.size(); ++i) halved[i] = static_cast<int16_t>(std::lrint(reference[i] * 0.5));
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    {
        AudioOutput output("capture:" + captures);
        Player player;
        player.play(zeb::test::readFile(es), 0.5f);
        ASSERT_TRUE(player.drain(10000));
    }
    EXPECT_EQ(0, zeb::test::findStretch(halved, zeb::test::readStereoPcm(captureFile(captures, ".wav"))));
}

// A rate other than 1.0 plays through atempo: fewer (or more) samples, the rate in the log.
TEST(AudioQueue, PlayRateBendsTheDurationAndIsLogged) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "mp2", 2, 2);
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    {
        AudioOutput output("capture:" + captures);
        Player player;
        player.play(zeb::test::readFile(es), 1.0f, 1.25f);
        ASSERT_TRUE(player.drain(10000));
    }
    const size_t frames = zeb::test::readStereoPcm(captureFile(captures, ".wav")).size() / 2;
    EXPECT_NEAR(2 * 48000 / 1.25, static_cast<double>(frames), 4800);
    for (const LogLine &l : readLog(captureFile(captures, ".log"))) EXPECT_FLOAT_EQ(1.25, l.rate);
}

// A 48 kHz stereo 16-bit PCM queue that counts the buffers it gave back. With `rateAfter` set, the
// buffer given back as number `rateAfter` sets `laterRate` for the buffers after it (on the queue's
// thread, before it takes the next one).
struct PcmQueue {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    AudioQueueRef queue = nullptr;
    int rateAfter = 0;
    float laterRate = 1.0f;

    static void setRate(AudioQueueRef q, float rate) {
        const u32 bypass = rate == 1.0f ? 1 : 0;
        ASSERT_EQ(0, AudioQueueSetProperty(q, kAudioQueueProperty_TimePitchBypass, &bypass, sizeof bypass));
        ASSERT_EQ(0, AudioQueueSetParameter(q, kAudioQueueParam_PlayRate, rate));
    }

    AudioQueueRef open() {
        AudioStreamBasicDescription f{};
        f.mSampleRate = 48000;
        f.mFormatID = kAudioFormatLinearPCM;
        f.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
        f.mFramesPerPacket = 1;
        f.mChannelsPerFrame = 2;
        f.mBytesPerFrame = f.mBytesPerPacket = 4;
        f.mBitsPerChannel = 16;
        AudioQueueRef q = nullptr;
        const OSStatus err = AudioQueueNewOutput(&f, [](void *user, AudioQueueRef, AudioQueueBufferRef) {
            auto *r = static_cast<PcmQueue *>(user);
            std::lock_guard<std::mutex> lock(r->m);
            if (++r->count == r->rateAfter) setRate(r->queue, r->laterRate);
            r->cv.notify_all();
        }, this, nullptr, kCFRunLoopCommonModes, 0, &q);
        queue = err ? nullptr : q;
        return queue;
    }
};

// 16-bit PCM passes as it is, and the sample time counts the frames heard in real time.
TEST(AudioQueue, PcmPassesAsItIsAndTheSampleTimeFollowsTheClock) {
    zeb::test::TempDir dir;
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    AudioOutput output("capture:" + captures);
    PcmQueue returned;
    AudioQueueRef q = returned.open();
    ASSERT_NE(nullptr, q);
    AudioQueueTimelineRef timeline = nullptr;
    ASSERT_EQ(0, AudioQueueCreateTimeline(q, &timeline));
    AudioTimeStamp t{};
    EXPECT_EQ(kAudioQueueErr_InvalidRunState, AudioQueueGetCurrentTime(q, timeline, &t, nullptr));
    std::vector<int16_t> written;
    AudioQueueBufferRef buffers[10];
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(0, AudioQueueAllocateBuffer(q, 9600 * 4, &buffers[i]));  // 200 ms each
        auto *s = static_cast<int16_t *>(buffers[i]->mAudioData);
        for (int k = 0; k < 9600 * 2; ++k) s[k] = static_cast<int16_t>(i * 1000 + k % 777 - (k & 1) * 300);
        written.insert(written.end(), s, s + 9600 * 2);
        buffers[i]->mAudioDataByteSize = 9600 * 4;
        ASSERT_EQ(0, AudioQueueEnqueueBuffer(q, buffers[i], 0, nullptr));
    }
    EXPECT_EQ(kAudioQueueErr_InvalidBuffer, AudioQueueEnqueueBuffer(q, buffers[0], 0, nullptr));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, AudioQueueStart(q, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(0, AudioQueueGetCurrentTime(q, timeline, &t, nullptr));
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_LE(t.mSampleTime, std::chrono::duration<double>(answered - start).count() * 48000);
    {
        std::unique_lock<std::mutex> lock(returned.m);
        ASSERT_TRUE(returned.cv.wait_for(lock, std::chrono::seconds(5), [&] { return returned.count == 10; }));
    }
    EXPECT_EQ(0, AudioQueueStop(q, 1));
    EXPECT_EQ(0, AudioQueueDisposeTimeline(q, timeline));
    EXPECT_EQ(0, AudioQueueDispose(q, 1));
    EXPECT_EQ(written, zeb::test::readStereoPcm(captureFile(captures, ".wav")));
    // The sample time is what the sink had played when it was asked, within a millisecond; where
    // a busy machine let the sink run dry, the sink's log shows the pause too.
    const std::vector<LogLine> log = readLog(captureFile(captures, ".log"));
    const double low = heardAt(log, written.size() / 2, steadyUs(asked), 48000);
    const double high = heardAt(log, written.size() / 2, steadyUs(answered), 48000);
    EXPECT_GE(t.mSampleTime, low - 48);
    EXPECT_LE(t.mSampleTime, high + 48);
    EXPECT_GT(t.mSampleTime, 0);
}

// At a bent rate the tempo filter keeps samples back and lines each window up with the sound
// before it: the sample time is the source frame heard, not the last one put into the filter, also
// across a change of rate (the filter bent anew, started, or emptied back to 1.0). A tone with a
// 4 ms click now and then, as the broadcast sound of the playback benchmark; when each click is heard
// (by the capture log) the sample time is the click's own frame.
struct RateCase {
    const char *name;
    float rate;
    float laterRate;  // from buffer kChange on
};

class BentRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(BentRate, TheSampleTimeIsTheFrameHeard) {
    const RateCase rc = GetParam();
    zeb::test::TempDir dir;
    const std::string captures = dir.file("capture");
    fs::create_directory(captures);
    AudioOutput output("capture:" + captures);
    constexpr int kBuffers = 40, kFrames = 1152, kChange = 20;  // MPEG audio's frame size
    // Just before the change (samples the filter holds when it comes), early and late at the new rate.
    const std::vector<long> clicks = {kFrames * kChange - 500, kFrames * kChange + 4800, kFrames * 32 + 700};
    PcmQueue returned;
    AudioQueueRef q = returned.open();
    ASSERT_NE(nullptr, q);
    PcmQueue::setRate(q, rc.rate);
    returned.rateAfter = kChange;
    returned.laterRate = rc.laterRate;
    for (int i = 0; i < kBuffers; ++i) {
        AudioQueueBufferRef b = nullptr;
        ASSERT_EQ(0, AudioQueueAllocateBuffer(q, kFrames * 4, &b));
        auto *s = static_cast<int16_t *>(b->mAudioData);
        for (int k = 0; k < kFrames; ++k) {
            const long frame = static_cast<long>(i) * kFrames + k;
            double v = 0.2 * std::sin(2 * M_PI * 440 * frame / 48000.0);
            for (long at : clicks)
                if (frame >= at && frame < at + 192) v += 0.6 * std::sin(2 * M_PI * 2000 * (frame - at) / 48000.0);
            s[2 * k] = s[2 * k + 1] = static_cast<int16_t>(std::lrint(32767 * v));
        }
        b->mAudioDataByteSize = kFrames * 4;
        ASSERT_EQ(0, AudioQueueEnqueueBuffer(q, b, 0, nullptr));
    }
    // The sample time every millisecond, with the moment it was read (a reading whose thread was
    // held back in between has no one moment and is left out).
    std::vector<std::pair<long long, double>> times;
    std::atomic<bool> done{false};
    ASSERT_EQ(0, AudioQueueStart(q, nullptr));
    std::thread sampler([&] {
        while (!done) {
            const auto before = std::chrono::steady_clock::now();
            AudioTimeStamp t{};
            const bool read = AudioQueueGetCurrentTime(q, nullptr, &t, nullptr) == 0;
            const auto after = std::chrono::steady_clock::now();
            if (read && after - before < std::chrono::microseconds(500)) times.emplace_back(steadyUs(before), t.mSampleTime);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        std::unique_lock<std::mutex> lock(returned.m);
        EXPECT_TRUE(returned.cv.wait_for(lock, std::chrono::seconds(20), [&] { return returned.count == kBuffers; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    sampler.join();
    EXPECT_EQ(0, AudioQueueStop(q, 1));
    EXPECT_EQ(0, AudioQueueDispose(q, 1));

    const std::vector<int16_t> wav = zeb::test::readStereoPcm(captureFile(captures, ".wav"));
    const std::vector<LogLine> log = readLog(captureFile(captures, ".log"));
    ASSERT_FALSE(log.empty());
    EXPECT_FLOAT_EQ(rc.rate, static_cast<float>(log.front().rate));
    EXPECT_FLOAT_EQ(rc.laterRate, static_cast<float>(log.back().rate));
    std::vector<long long> heard;  // play time of each click's first loud frame (the tone stays under 0.3)
    for (size_t frame = 0; frame < wav.size() / 2; ++frame) {
        if (std::abs(int{wav[2 * frame]}) < 16000) continue;
        size_t line = 0;
        while (line + 1 < log.size() && log[line + 1].firstFrame <= frame) ++line;
        const long long us = log[line].us + static_cast<long long>((frame - log[line].firstFrame) * 1e6 / 48000);
        if (heard.empty() || us - heard.back() > 50000) heard.push_back(us);
    }
    ASSERT_EQ(clicks.size(), heard.size()) << "clicks heard at " << ::testing::PrintToString(heard);
    for (size_t i = 0; i < clicks.size(); ++i) {
        // The readings just before and just after: the sample time at the moment heard lies between.
        const auto next = std::lower_bound(times.begin(), times.end(), std::make_pair(heard[i], 0.0));
        ASSERT_TRUE(next != times.begin() && next != times.end());
        // Within 10 ms: the filter's overlapping windows move an onset by part of its 43 ms window;
        // what it holds made 20 to 50 ms.
        const double before = (next - 1)->second, after = next->second;
        EXPECT_GE(static_cast<double>(clicks[i]), before - 48 * 10) << "click " << i << " heard after frame " << before;
        EXPECT_LE(static_cast<double>(clicks[i]), after + 48 * 10) << "click " << i << " heard before frame " << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, BentRate,
                         ::testing::Values(RateCase{"rate_95", 0.95f, 0.95f}, RateCase{"rate_105", 1.05f, 1.05f},
                                           RateCase{"rate_110", 1.1f, 1.1f}, RateCase{"from_100_to_105", 1.0f, 1.05f},
                                           RateCase{"from_105_to_100", 1.05f, 1.0f},
                                           RateCase{"from_110_to_105", 1.1f, 1.05f},
                                           RateCase{"from_105_to_110", 1.05f, 1.1f},
                                           RateCase{"from_97_to_95", 0.97f, 0.95f}),
                         [](const auto &info) { return std::string(info.param.name); });

// Without the device asked for: ALSA says nothing, one line of ours, and the null sink plays.
TEST(AudioQueue, AMissingDeviceFallsBackToTheNullSinkWithOneLine) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "mp2", 2, 1);
    AudioOutput output("alsa:zeb_no_such_device");
    ::testing::internal::CaptureStderr();
    {
        Player player;
        player.play(zeb::test::readFile(es));
        ASSERT_TRUE(player.drain(10000));
        AudioTimeStamp t{};
        ASSERT_EQ(0, AudioQueueGetCurrentTime(player.queue(), player.timeline(), &t, nullptr));
        EXPECT_GT(t.mSampleTime, 0);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_NE(std::string::npos, err.find("null sink")) << err;
    EXPECT_EQ(std::string::npos, err.find("ALSA lib")) << err;
}

// Start, stop and dispose while buffers play and return, over and over.
TEST(AudioQueue, StopAndDisposeWhilePlayingStorm) {
    zeb::test::TempDir dir;
    const std::string es = zeb::test::encodeTone(dir.path(), "aac", 2, 1);
    const std::string file = zeb::test::readFile(es);
    for (int round = 0; round < 20; ++round) {
        Player player;
        player.play(file.substr(0, 3000 + 997 * static_cast<size_t>(round)));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 7));
        player.close();
    }
}

TEST(AudioQueue, CallsAreChecked) {
    AudioStreamBasicDescription f{};
    f.mFormatID = ZEB_FOUR_CC('x', 'x', 'x', 'x');
    AudioQueueRef q = nullptr;
    auto noop = [](void *, AudioQueueRef, AudioQueueBufferRef) {};
    EXPECT_EQ(kAudioQueueErr_CodecNotFound, AudioQueueNewOutput(&f, noop, nullptr, nullptr, nullptr, 0, &q));
    f.mFormatID = kAudioFormatMPEGLayer2;
    f.mSampleRate = 48000;
    ASSERT_EQ(0, AudioQueueNewOutput(&f, noop, nullptr, nullptr, nullptr, 0, &q));
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(0, AudioQueueAllocateBuffer(q, 2048, &b));
    EXPECT_EQ(kAudioQueueErr_BufferEmpty, AudioQueueEnqueueBuffer(q, b, 0, nullptr));
    b->mAudioDataByteSize = 4096;
    EXPECT_EQ(kAudioQueueErr_InvalidParameter, AudioQueueEnqueueBuffer(q, b, 0, nullptr));
    EXPECT_EQ(kAudioQueueErr_InvalidPropertyValue, AudioQueueSetParameter(q, kAudioQueueParam_PlayRate, 3.0f));
    EXPECT_EQ(kAudioQueueErr_InvalidPropertyValue, AudioQueueSetParameter(q, kAudioQueueParam_Volume, 1.5f));
    u32 running = 7, size = sizeof running;
    EXPECT_EQ(0, AudioQueueGetProperty(q, kAudioQueueProperty_IsRunning, &running, &size));
    EXPECT_EQ(0u, running);
    EXPECT_EQ(0, AudioQueueFreeBuffer(q, b));
    EXPECT_EQ(kAudioQueueErr_InvalidBuffer, AudioQueueFreeBuffer(q, b));
    EXPECT_EQ(0, AudioQueueDispose(q, 1));
}

}  // namespace
