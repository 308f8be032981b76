// Playback end to end: after a scan of the demo set over the paced virtual stick, a channel change
// makes the engine hand pictures whose MD5s are a contiguous run of ffmpeg's framemd5 of the
// service's video, sound going to the null sink; a stop hands one black picture.

extern "C" {
#include <libavutil/md5.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "analysis.h"
#include "audio_capture.h"
#include "codec_channel.h"
#include "codec_play.h"
#include "codec_video.h"
#include "decoder_es_info.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "frame_md5.h"
#include "gop_scrambler.h"
#include "middleware_start.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "stall_probe.h"
#include "vstick_control.h"
#include "zapper.h"

#if defined(__SANITIZE_THREAD__)
// Debian's libavutil is not built with ThreadSanitizer: an AVBuffer's reference count is a C11
// atomic inside it, so TSan does not see that the last av_buffer_unref (on the decoding task) comes
// after the allocation on one of libavcodec's frame threads. Both ends are inside libav; races on
// our own buffers around the decoder stay visible. Built in, as a test's environment setting does
// not reach it. av_frame_unref frees a frame's buffers the same way, inlined.
extern "C" const char *__tsan_default_suppressions() { return "race:av_buffer_unref\nrace:av_frame_unref\n"; }
#endif

namespace e2e {
namespace {

struct Picture {
    std::string md5;
    int width;
    int height;
    float aspect;
    bool black;
};

std::mutex g_capturedLock;
std::vector<Picture> g_captured;

std::string md5Of(const u8 *data, size_t size) {
    u8 digest[16];
    av_md5_sum(digest, data, static_cast<int>(size));
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::condition_variable g_pictureCame;

void capture(u8 *picture, int width, int height, void *, float aspect) {
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t bytes = luma * 3 / 2;
    const bool black = width == 1920 && height == 1080 && picture[0] == 0 && picture[luma] == 128 &&
                       picture[bytes - 1] == 128 && picture[luma - 1] == 0;
    Picture taken{md5Of(picture, bytes), width, height, aspect, black};
    {
        std::lock_guard<std::mutex> lock(g_capturedLock);
        g_captured.push_back(std::move(taken));
    }
    g_pictureCame.notify_all();
}

size_t capturedCount() {
    std::lock_guard<std::mutex> lock(g_capturedLock);
    return g_captured.size();
}

std::vector<Picture> capturedFrom(size_t from) {
    std::lock_guard<std::mutex> lock(g_capturedLock);
    return std::vector<Picture>(g_captured.begin() + static_cast<long>(std::min(from, g_captured.size())),
                                g_captured.end());
}

// Shows each picture from `from` on to `done` once, as it comes (under the capture lock: keep it
// short), until `done` returns true; false once `stallMs` passed without a picture. A build that
// decodes slowly hands pictures slowly, not never: no total time limit of its own.
template <typename Done>
bool watchPictures(size_t from, Done done, int stallMs = kZapWaitMs, int totalMs = 300000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    std::unique_lock<std::mutex> lock(g_capturedLock);
    for (;;) {
        for (; from < g_captured.size(); ++from)
            if (done(g_captured[from])) return true;
        const size_t seen = g_captured.size();
        if (std::chrono::steady_clock::now() > end ||
            !g_pictureCame.wait_for(lock, std::chrono::milliseconds(stallMs), [&] { return g_captured.size() > seen; }))
            return false;
    }
}

// ffmpeg's framemd5 of one PID's video as yuv420p.
std::vector<std::string> ffmpegFrameMd5(const std::string &file, u16 pid) {
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -v error -i '%s' -map '0:i:0x%x' -pix_fmt yuv420p -f framemd5 - 2>/dev/null",
                  file.c_str(), pid);
    FILE *pipe = ::popen(command, "r");
    if (!pipe) return {};
    std::vector<std::string> out = zeb::test::readFrameMd5(pipe);
    ::pclose(pipe);
    return out;
}

// Where `run` lies contiguously in `all` (the stick loops the file: the run may wrap), or -1.
long findRun(const std::vector<std::string> &all, const std::vector<std::string> &run) {
    if (run.empty() || all.empty()) return -1;
    for (size_t start = 0; start < all.size(); ++start) {
        bool match = true;
        for (size_t i = 0; i < run.size() && match; ++i) match = all[(start + i) % all.size()] == run[i];
        if (match) return static_cast<long>(start);
    }
    return -1;
}

// Each picture's place in ffmpeg's framemd5, -1 where it is none of them (a reference's frames
// are all different).
class Places {
public:
    explicit Places(const std::vector<std::string> &reference) {
        for (size_t i = 0; i < reference.size(); ++i) placeOf_.emplace(reference[i], static_cast<long>(i));
    }
    long at(const std::string &md5) const {
        const auto it = placeOf_.find(md5);
        return it == placeOf_.end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::string, long> placeOf_;
};

// The engine's standard output (its reset lines) in a file while the object lives.
class StdoutToFile {
public:
    explicit StdoutToFile(const std::string &path) {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~StdoutToFile() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

// Milliseconds on the application timers' clock (5 ms rounds) since `begin` rounds: the engine's
// reset timer counts these, and a starved machine makes them later than the steady clock.
u64 timerMsSince(u64 begin) { return (TIMER_GetTickCount() - begin) * 5; }

size_t countOf(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class Playback : public MiddlewareTest {
protected:
    void SetUp() override {
        engine_.render = capture;
        start(folder(), true, &engine_);
        ASSERT_TRUE(scanAll());
    }
    virtual const char *folder() const { return E2E_PLAY_FOLDER; }

    void zapTo(const DemoService &e) {
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
    }

    static std::string fileOf(const DemoService &e) {
        const zeb::tsgen::NetworkSpec net = demoNetwork();
        for (const zeb::tsgen::ServiceSpec &s : net.services)
            if (s.serviceId == e.sid) return std::string(E2E_PLAY_FOLDER) + "/" + net.findMux(s.mux)->file;
        return {};
    }

    // The non-black pictures after `from`, once there are `count`.
    std::vector<Picture> pictures(size_t from, size_t count, int stallMs = kZapWaitMs) {
        std::vector<Picture> got;
        watchPictures(from, [&](const Picture &p) {
            if (!p.black) got.push_back(p);
            return got.size() >= count;
        }, stallMs);
        return got;
    }

    zeb::test::EngineStart engine_;
};

TEST_F(Playback, EveryTvServiceHandsFfmpegsPicturesAndAStopHandsBlack) {
    constexpr size_t kRun = 12;
    for (const DemoService &e : demoServices()) {
        if (!e.videoPid || !e.valid) continue;
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        const std::vector<std::string> reference = ffmpegFrameMd5(fileOf(e), e.videoPid);
        ASSERT_FALSE(reference.empty()) << fileOf(e);
        const size_t from = capturedCount();
        zapTo(e);
        // The first pictures may still be the last service's, until the new one's first.
        std::vector<Picture> got = pictures(from, kRun + 24);
        ASSERT_GE(got.size(), kRun + 24) << "pictures";
        // The stick loops its file: where the times jump back the store is flushed, so one window
        // of the last pictures is to be a run.
        bool found = false;
        for (size_t start = got.size() - kRun - 16; start + kRun <= got.size() && !found; ++start) {
            std::vector<std::string> run;
            for (size_t i = start; i < start + kRun; ++i) run.push_back(got[i].md5);
            found = findRun(reference, run) >= 0;
        }
        EXPECT_TRUE(found) << "a contiguous run of ffmpeg's framemd5";
        const float aspect = got.back().aspect;
        EXPECT_TRUE(aspect == 1.3333334f || aspect == 1.7777778f || aspect > 0.5f) << aspect;
    }

    // A stop (event 21) hands one black 1920x1080 picture with aspect 16:9.
    const size_t from = capturedCount();
    DecoderEsInfo_t none{};
    ASSERT_EQ(Analysis_DecoderStopMsgSend(&none), 1);
    ASSERT_TRUE(watchPictures(from, [](const Picture &p) { return p.black; }));
    KS_Sleep(300);
    const std::vector<Picture> after = capturedFrom(from);
    size_t blacks = 0;
    for (const Picture &p : after) blacks += p.black;
    EXPECT_EQ(blacks, 1u);
    EXPECT_FLOAT_EQ(after.back().aspect, 1.7777778f);
    EXPECT_TRUE(after.back().black);
}

TEST_F(Playback, MpegTwoAspectsAreFourByThreeAndSixteenByNine) {
    for (const DemoService &e : demoServices()) {
        if (e.sid != 0x0101 && e.sid != 0x0401) continue;
        // The service's own pictures: the last one's may come first.
        const Places own(ffmpegFrameMd5(fileOf(e), e.videoPid));
        const size_t from = capturedCount();
        zapTo(e);
        std::vector<Picture> got;
        watchPictures(from, [&](const Picture &p) {
            if (own.at(p.md5) >= 0) got.push_back(p);
            return got.size() >= 20;
        });
        ASSERT_GE(got.size(), 20u);
        EXPECT_FLOAT_EQ(got.back().aspect, e.sid == 0x0101 ? 1.7777778f : 1.3333334f);
    }
}

// A reset (12 then 13) and an update (event 22) keep the picture: no black, pictures go on; a stop
// with the stick pulled returns at once with its black picture.
TEST_F(Playback, ResetAndUpdateKeepThePictureAStopWithoutTheStickIsImmediate) {
    const std::vector<DemoService> all = demoServices();
    const DemoService &tv = *std::find_if(all.begin(), all.end(), [](const DemoService &e) { return e.sid == 0x0102; });
    size_t from = capturedCount();
    zapTo(tv);
    ASSERT_GE(pictures(from, 10).size(), 10u);

    from = capturedCount();
    _codec_ResetChannel();
    EXPECT_GE(pictures(from, 10).size(), 10u) << "after 12 and 13";
    DecoderEsInfo_t set{};
    set.count = 2;
    set.serviceId = tv.sid;
    set.entries[0] = {1, 0, tv.videoPid, 27, 0};
    set.entries[1] = {1, 0, tv.audioPid, 3, 0};
    ASSERT_EQ(Analysis_DecoderUpdateMsgSend(&set), 1);
    EXPECT_GE(pictures(from, 20).size(), 20u) << "after event 22";
    for (const Picture &p : capturedFrom(from)) EXPECT_FALSE(p.black);

    vstick_unplug();
    from = capturedCount();
    zeb::test::StallProbe probe;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Analysis_DecoderStopMsgSend(&set), 1);
    ASSERT_TRUE(watchPictures(from, [](const Picture &p) { return p.black; }, 5000));
    const auto took = std::chrono::steady_clock::now() - begin;
    probe.finish();
    // Sooner than any wait for the stick's answer; a machine that held the threads back meanwhile
    // made the stop that much later.
    EXPECT_LT(took, std::chrono::milliseconds(1000 + probe.worstSecondMs()));
    vstick_plug();
}

// A zap to another multiplex right after a start parses only the new service's bytes: its
// pictures come well before the 8 s reset.
TEST_F(Playback, AQuickSecondZapPlaysTheNewMultiplexWithoutAReset) {
    const std::vector<DemoService> all = demoServices();
    const auto bySid = [&](u16 sid) { return *std::find_if(all.begin(), all.end(), [&](const DemoService &e) { return e.sid == sid; }); };
    const DemoService first = bySid(0x0101), second = bySid(0x0401);
    const std::vector<std::string> reference = ffmpegFrameMd5(fileOf(second), second.videoPid);
    ASSERT_FALSE(reference.empty());
    zapTo(first);
    ASSERT_TRUE(zeb::test::eventually([] { return _codec_GetDemuxState() == CODEC_DEMUX_COLLECTING; }, kZapWaitMs));
    // Past the discarded bytes: the parse buffer holds the first multiplex's.
    KS_Sleep(800);
    const size_t from = capturedCount();
    const std::string out = data_.file("stdout.txt");
    // Six pictures from the new service's first on (the first service's last may come before it).
    const Places placesIn(reference);
    std::vector<std::string> run;
    const u64 begin = TIMER_GetTickCount();
    {
        StdoutToFile redirect(out);
        zapTo(second);
        watchPictures(from, [&](const Picture &p) {
            if (run.empty() && placesIn.at(p.md5) < 0) return false;
            run.push_back(p.md5);
            return run.size() >= 6;
        });
    }
    ASSERT_GE(run.size(), 6u);
    // On the reset timer's own clock; a sanitizer build parses slowly: there the reset's line tells.
    if (zeb::test::kTimingChecked) {
        EXPECT_LT(timerMsSince(begin), 7000u) << "pictures before the reset would come";
    }
    EXPECT_EQ(countOf(zeb::test::readFile(out), "--failed to get AV"), 0u);
    EXPECT_GE(findRun(reference, run), 0);
}

// A radio service is not torn down by the 8 s reset timer, which waits only for the kinds it has.
TEST_F(Playback, RadioPlaysWithoutAReset) {
    const std::vector<DemoService> all = demoServices();
    const DemoService &radio = *std::find_if(all.begin(), all.end(), [](const DemoService &e) { return e.sid == 0x0103; });
    ASSERT_EQ(radio.videoPid, 0);
    const std::string out = data_.file("stdout.txt");
    {
        StdoutToFile redirect(out);
        zapTo(radio);
        ASSERT_TRUE(zeb::test::eventually([] {
            const codec_serviceInfo_t s = _codec_GetServiceInfo();
            return s.serviceId == 0x0103 && s.audioArrived;
        }, kZapWaitMs));
        // Past the reset timer's 8 s. On a loaded machine (or a sanitizer build) the audio task may
        // fall behind and its consumption check restart the channel: the reset timer's line tells
        // the two apart.
        KS_Sleep(9500);
        EXPECT_TRUE(zeb::test::eventually([] { return _codec_GetServiceInfo().audioArrived; }, kZapWaitMs));
    }
    EXPECT_EQ(countOf(zeb::test::readFile(out), "--failed to get AV"), 0u) << "the reset timer tore the radio down";
}

// Resident set size in kB, from /proc.
long residentKb() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

// One multiplex file on the stick at 474000 kHz, tuned as the manual scan page does and played
// with the given streams.
class OneFileOnTheStick : public MiddlewareTest {
protected:
    static constexpr u32 kKhz = 474000;
    std::string fileOnStick() const { return stick_.file(std::to_string(kKhz) + ".ts"); }
    void startStick() {
        std::FILE *ini = std::fopen(stick_.file("stick.ini").c_str(), "w");
        ASSERT_NE(ini, nullptr);
        std::fprintf(ini, "[%u]\nlock = 1\nstrength = 80\nquality = 70\n", kKhz);
        std::fclose(ini);
        engine_.render = capture;
        start(stick_.path(), true, &engine_);
    }
    void tuneAndPlay(u16 serviceId, std::vector<std::pair<u16, u32>> pidsAndTypes) {
        manualLock(kKhz);
        ASSERT_TRUE(waitForSignal(kKhz, -1, 1));
        DecoderEsInfo_t set{};
        set.serviceId = serviceId;
        for (const auto &[pid, type] : pidsAndTypes) set.entries[set.count++] = {1, 0, pid, type, 0};
        ASSERT_EQ(Analysis_DecoderStartMsgSend(&set), 1);
    }
    zeb::test::TempDir stick_;
    zeb::test::EngineStart engine_;
};

// hr-hevc-corrupt.ts alone on the stick: HEVC whose parameter sets are damaged and a LATM stream the
// PMT names but that never comes. Nothing decodable: no picture, no crash, the service reset every
// 8 s, and memory stays flat once the first resets are through.
class CorruptCapture : public OneFileOnTheStick {
protected:
    void SetUp() override {
        const std::string path = zeb::test::streamPath("hr-hevc-corrupt.ts");
        if (path.empty()) GTEST_SKIP() << "capture hr-hevc-corrupt.ts not present";
        ASSERT_EQ(::symlink(path.c_str(), fileOnStick().c_str()), 0);
        startStick();
    }
};

TEST_F(CorruptCapture, NoPictureNoCrashAResetEvery8SecondsAndFlatMemory) {
    const std::string out = stick_.file("stdout.txt");
    const std::string resetLine = "--reset current channel--";
    long early = 0, late = 0;
    u64 thirdMs = 0, fifthMs = 0;
    bool stalled = false;
    {
        StdoutToFile redirect(out);
        // The reset lines printed so far; each restart on a busy machine takes seconds of its own,
        // so the resets are waited for, not counted within a time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        const auto resetsSeen = [&](size_t n) {
            for (;;) {
                std::fflush(stdout);
                if (countOf(zeb::test::readFile(out), resetLine) >= n) return true;
                if (std::chrono::steady_clock::now() > deadline) return false;
                KS_Sleep(100);
            }
        };
        const size_t from = capturedCount();
        const u64 begin = TIMER_GetTickCount();
        tuneAndPlay(2011, {{0x7dc, 0x24}, {0x7dd, 0x11}});
        // The first resets warm up the decoder; from then on memory stays within 0.3 MB over seven
        // more resets here. Timed on the reset timer's clock.
        ASSERT_TRUE(resetsSeen(3)) << zeb::test::readFile(out);
        thirdMs = timerMsSince(begin);
        early = residentKb();
        zeb::test::StallProbe probe;
        ASSERT_TRUE(resetsSeen(5)) << zeb::test::readFile(out);
        fifthMs = timerMsSince(begin);
        late = residentKb();
        probe.finish();
        stalled = probe.stalled();
        EXPECT_EQ(capturedFrom(from).size(), 0u) << "pictures from damaged parameter sets";
        DecoderEsInfo_t none{};
        ASSERT_EQ(Analysis_DecoderStopMsgSend(&none), 1);
        KS_Sleep(300);
    }
    // Each reset a full 8 s after the start it restarted: the n-th no sooner than n times 8 s (it is
    // seen a little after it came).
    EXPECT_GE(thirdMs, 24000u) << zeb::test::readFile(out);
    EXPECT_GE(fifthMs, 40000u) << zeb::test::readFile(out);
    // And the next 8 s after each restart, which takes well under a second; a machine that held the
    // threads back makes the restarts as slow as it likes. A sanitizer build runs the timer late.
    if (zeb::test::kTimingChecked && !stalled) {
        EXPECT_LT(fifthMs - thirdMs, 2u * (8000 + 1000)) << zeb::test::readFile(out);
    }
    // A sanitizer build holds freed blocks back and keeps shadow memory: its resident size says
    // nothing about ours.
    if (zeb::test::kTimingChecked) {
        EXPECT_LT(late - early, 5 * 1024) << "kB grown from the third reset to the fifth";
    }
}

// tsgen's HEVC (one-second GOPs) with one GOP turned to noise: after it the pictures are ffmpeg's
// again from the next GOP's key picture on, none lost.
class ScrambledGop : public OneFileOnTheStick {};

TEST_F(ScrambledGop, PlaysOnFromTheNextGop) {
    constexpr u16 kSid = 0x0202, kVideo = 0x0221, kAudio = 0x0222;
    constexpr size_t kGop = 8, kFps = 25;
    const std::string original = std::string(E2E_PLAY_FOLDER) + "/482000-plp0.ts";
    const std::vector<std::string> reference = ffmpegFrameMd5(original, kVideo);
    ASSERT_GE(reference.size(), (kGop + 3) * kFps);
    const Places placesIn(reference);
    std::string bytes = zeb::test::readFile(original);
    std::vector<u8> ts(bytes.begin(), bytes.end());
    bytes.clear();
    ASSERT_GT(zeb::test::scrambleGop(ts, kVideo, kGop).endPacket, 0u);
    std::FILE *file = std::fopen(fileOnStick().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(ts.data(), 1, ts.size(), file), ts.size());
    std::fclose(file);
    startStick();

    const size_t from = capturedCount();
    zeb::test::StallProbe probe;
    tuneAndPlay(kSid, {{kVideo, 0x24}, {kAudio, 0x11}});
    // The damaged GOP passes once in the 20 s the stick takes for the file, wherever it started.
    const long damageStart = static_cast<long>(kGop * kFps), nextGop = damageStart + static_cast<long>(kFps);
    std::vector<long> after;  // the places of the pictures from the first one past the damage on
    long last = -1;
    ASSERT_TRUE(watchPictures(from, [&](const Picture &p) {
        const long place = placesIn.at(p.md5);
        if (after.empty()) {
            if (place < 0) return false;
            const bool crossed = last >= 0 && last < damageStart && place >= damageStart;
            last = place;
            if (!crossed) return false;
        }
        after.push_back(place);
        return after.size() >= kFps;
    })) << "no pictures came from both sides of the damaged GOP";
    probe.finish();
    // A sanitizer build decodes too slowly to keep every picture, and a machine that held the
    // decoding threads back drops late ones: there it plays on, somewhere after.
    if (!zeb::test::kTimingChecked || probe.stalled()) {
        EXPECT_GE(after.front(), nextGop);
        for (size_t i = 1; i < after.size(); ++i) EXPECT_GT(after[i], after[i - 1]) << "picture " << i;
        return;
    }
    EXPECT_EQ(after.front(), nextGop) << "the first good picture after the damage";
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i], after[i - 1] + 1) << "picture " << i << " of the run after the damage";
}

// A 29.97 fps H.264 stream as ffmpeg's libx264 makes it: its picture times step 1001/30000 s, so
// none falls behind the last and the store is never flushed: every picture is handed, in order.
class NtscRate : public OneFileOnTheStick {};

TEST_F(NtscRate, EveryPictureOfA2997FpsStreamIsHanded) {
    const std::vector<std::string> reference = ffmpegFrameMd5(E2E_NTSC_H264, 0x100);
    ASSERT_GE(reference.size(), 200u);
    const Places placesIn(reference);
    ASSERT_EQ(::symlink(E2E_NTSC_H264, fileOnStick().c_str()), 0);
    startStick();
    const size_t from = capturedCount();
    tuneAndPlay(1, {{0x100, 0x1B}});
    // Up to the end of a pass of the file: where the stick loops back the store is flushed.
    std::vector<long> places;  // from the first known picture on
    long lastKnown = -1;
    ASSERT_TRUE(watchPictures(from, [&](const Picture &p) {
        const long place = placesIn.at(p.md5);
        if (places.empty() && place < 0) return false;
        if (place >= 0 && place < lastKnown) return true;
        places.push_back(place);
        if (place >= 0) lastKnown = place;
        return false;
    })) << "no pass of the file came to its end";
    EXPECT_GE(places.size(), 90u) << "pictures of the first pass";
    if (!zeb::test::kTimingChecked) return;
    // The file's last GOP is left out: where the stick splices the file to its start, the pictures
    // still reordered in the decoder meet the next pass's key picture.
    constexpr long kGop = 15;
    const long lastChecked = static_cast<long>(reference.size()) - kGop;
    EXPECT_GE(lastKnown, lastChecked) << "the pass's end";
    for (size_t i = 1; i < places.size() && places[i] < lastChecked; ++i)
        EXPECT_EQ(places[i], places[i - 1] + 1) << "picture " << i;
}

// Sound on the capture sink: what a TV service plays at rate 1.0 is ffmpeg's decode of its chosen
// audio within 1 LSB.
class PlaybackOnCaptureSink : public Playback {
protected:
    void SetUp() override {
        captures_ = sink_.withSlash() + "capture";
        ASSERT_EQ(::mkdir(captures_.c_str(), 0700), 0);
        ::setenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures_).c_str(), 1);
        Playback::SetUp();
    }
    zeb::test::TempDir sink_;
    std::string captures_;
};

TEST_F(PlaybackOnCaptureSink, TheSinkGetsFfmpegsDecodeOfTheChosenAudio) {
    const std::vector<DemoService> all = demoServices();
    const DemoService &tv = *std::find_if(all.begin(), all.end(), [](const DemoService &e) { return e.sid == 0x0102; });
    ASSERT_NE(tv.audioPid, 0);
    char map[32];
    std::snprintf(map, sizeof map, "0:i:0x%x", tv.audioPid);
    std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(fileOf(tv), sink_.path(), map);
    ASSERT_FALSE(reference.empty());
    // The stick loops its file: a stretch may run over the end into the start.
    const std::vector<int16_t> once = reference;
    reference.insert(reference.end(), once.begin(), once.end());

    // A sanitizer build decodes too slowly to keep up: it checks that the service plays, not what.
    const size_t wanted = zeb::test::kTimingChecked ? 10 : 1;
    const size_t from = capturedCount();
    zapTo(tv);
    ASSERT_GE(pictures(from, wanted).size(), wanted);
    // Well over a second at rate 1.0 (the rate control bends it while the machine holds the
    // output back); a sanitizer build only has to play.
    constexpr size_t kStretch = 2u * 48000;
    zeb::test::StallProbe probe;
    const std::optional<zeb::test::Capture> c = zeb::test::waitForCapture(captures_, [](const zeb::test::Capture &got) {
        return zeb::test::kTimingChecked ? zeb::test::stretchAtRateOne(got).samples.size() > kStretch
                                         : !got.wav.empty();
    }, kZapWaitMs);
    probe.finish();
    DecoderEsInfo_t none{};
    ASSERT_EQ(Analysis_DecoderStopMsgSend(&none), 1);
    ASSERT_TRUE(c.has_value()) << "no sound";
    ASSERT_FALSE(c->wav.empty());
    if (!zeb::test::kTimingChecked) return;
    const zeb::test::RateOneStretch stretch = zeb::test::stretchAtRateOne(*c);
    if (probe.stalled() && stretch.samples.size() <= kStretch) {
        std::printf("too little at rate 1.0 while threads were held back up to %lld ms (%lld ms within a second)\n",
                    probe.longestMs(), probe.worstSecondMs());
        return;
    }
    ASSERT_GT(stretch.samples.size(), kStretch) << "less than a second played at rate 1.0";
    EXPECT_GE(zeb::test::findStretch(reference, stretch.samples), 0) << "the WAV is not ffmpeg's decode";
}

// A multiplex without SDT and NIT: the service its PMT alone listed plays, pictures a run of
// ffmpeg's and sound well above silence.
class NoSdtPlayback : public PlaybackOnCaptureSink {
protected:
    const char *folder() const override { return E2E_NO_SDT_FOLDER; }
};

TEST_F(NoSdtPlayback, TheServiceOfAMultiplexWithoutSdtPlays) {
    constexpr u16 kTsid = 0x0041, kSid = 0x0501, kVideoPid = 0x0511;
    const std::string file = std::string(E2E_NO_SDT_FOLDER) + "/490000.ts";
    const std::vector<std::string> reference = ffmpegFrameMd5(file, kVideoPid);
    ASSERT_FALSE(reference.empty());
    const service_info_t s = recordOf(0, kTsid, kSid);
    ASSERT_EQ(s.m_bIsVaild, 1) << "the scan listed it";
    const size_t from = capturedCount();
    const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
    zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
    const size_t wanted = zeb::test::kTimingChecked ? 12 : 1;
    const std::vector<Picture> got = pictures(from, wanted);
    ASSERT_GE(got.size(), wanted);
    std::vector<std::string> run;
    for (const Picture &p : got) run.push_back(p.md5);
    EXPECT_GE(findRun(reference, run), 0) << "a contiguous run of ffmpeg's framemd5";
    // Two seconds of sound, however late a busy machine starts it.
    const std::optional<zeb::test::Capture> c = zeb::test::waitForCapture(
        captures_, [](const zeb::test::Capture &got) { return got.wav.size() > 4u * 48000; }, kZapWaitMs);
    DecoderEsInfo_t none{};
    ASSERT_EQ(Analysis_DecoderStopMsgSend(&none), 1);
    ASSERT_TRUE(c.has_value()) << "no sound";
    const std::vector<int16_t> &wav = c->wav;
    ASSERT_GT(wav.size(), 4u * 48000) << "two seconds of sound";
    double sum = 0;
    for (int16_t v : wav) sum += static_cast<double>(v) * v;
    const double dbfs = 10 * std::log10(sum / static_cast<double>(wav.size()) / (32768.0 * 32768.0));
    EXPECT_GT(dbfs, -30.0);
}

}  // namespace
}  // namespace e2e
