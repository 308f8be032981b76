// DVB subtitles end to end: after a scan the zapper switches to a generated service in real time,
// the play task opens its subtitles as the media panel asks, and a test thread stands in for the
// playback engine's audio clock. Each cue shows within a tick of its PTS and clears 3 s later.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "filter.h"
#include "mw_event.h"
#include "play.h"
#include "st_api.h"
#include "st_subtitle_ring.h"
#include "stall_probe.h"
#include "stick_pass.h"
#include "vstick_control.h"
#include "zapper.h"
#include "ts_packet.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr u16 kOnid = 0xFF20;
constexpr u16 kTsid = 0x0001;
constexpr u16 kSid = 0x0201;
constexpr u16 kAudioPid = 0x0212;
constexpr u16 kSubtitlePid = 0x0215;
constexpr i64 kPushPeriodMs = 5;              // as the engine's clock timer
constexpr i64 kClockLag = 90000;              // the stand-in clock runs 1 s behind the audio arriving
constexpr i64 kDriftLimit = 200 * 90;
// A display round every 50 ms, and room for the scheduling of a loaded machine.
constexpr auto kWithinATick = std::chrono::milliseconds(50 + 50);

struct SubtitleTime {
    i64 pts;
    bool shows;  // a display set with regions; else it clears
};

// The display sets of the subtitle PID in the generated file, by PTS.
std::vector<SubtitleTime> subtitleTimes(const std::string &file) {
    const std::string ts = zeb::test::readFile(file);
    std::vector<SubtitleTime> out;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const u8 *>(ts.data() + at);
        const zeb::ts::TsPacketView packet(p);
        if (packet.pid() != kSubtitlePid || !packet.payloadUnitStart()) continue;
        size_t o = packet.payloadOffset();
        if (o + 14 > 188 || p[o + 3] != 0xBD || !(p[o + 7] & 0x80)) continue;
        const u8 *t = p + o + 9;
        const i64 pts = i64{(t[0] >> 1) & 7} << 30 | i64{t[1]} << 22 | i64{t[2] >> 1} << 15 | i64{t[3]} << 7 | t[4] >> 1;
        size_t seg = o + 9 + p[o + 8] + 2;  // the page composition, after a display definition
        while (seg + 6 <= 188 && p[seg] == 0x0F && p[seg + 1] != 0x10) seg += 6 + (p[seg + 4] << 8 | p[seg + 5]);
        if (seg + 6 > 188 || p[seg] != 0x0F) continue;
        const int length = p[seg + 4] << 8 | p[seg + 5];
        out.push_back({pts, length > 2});
    }
    return out;
}

// The stand-in audio clock: steady, 1 s behind the audio as it arrives (set again when the file
// starts over or the arrival drifts off by more than 200 ms), sent 400 ms ahead every 5 ms as the
// engine sends its own.
struct AudioClock {
    std::mutex lock;
    i64 lastPts = -1;
    Clock::time_point arrival;
    i64 anchorPts = -1;  // the clock at anchorAt
    Clock::time_point anchorAt;
    std::atomic<i64> pushed{0};
    std::atomic<bool> stop{false};
    std::vector<std::pair<Clock::time_point, i64>> history;  // under lock

    // The clock at `at`, -1 before any audio; under lock.
    i64 clockAt(Clock::time_point at) const {
        if (anchorPts < 0) return -1;
        return anchorPts + std::chrono::duration_cast<std::chrono::microseconds>(at - anchorAt).count() * 90 / 1000;
    }
    i64 now() {
        std::lock_guard<std::mutex> guard(lock);
        return clockAt(Clock::now());
    }

    // When the clock last came to pts, before `until` (the file loops, so it may have come there
    // before), between two pushes or after the last as the clock ran.
    Clock::time_point reached(i64 pts, Clock::time_point until) {
        std::lock_guard<std::mutex> guard(lock);
        Clock::time_point at = Clock::time_point::max();
        const std::pair<Clock::time_point, i64> *previous = nullptr;
        for (const auto &entry : history) {
            const auto &[when, value] = entry;
            if (when > until) break;
            if (value >= pts && (!previous || previous->second < pts)) {
                at = when;
                if (previous && value > previous->second)
                    at = previous->first + std::chrono::microseconds((pts - previous->second) * 1000 / 90);
            }
            previous = &entry;
        }
        // Past the last push before `until` it ran on, as the display round carries it on.
        if (previous && previous->second < pts) {
            const Clock::time_point ranOn = previous->first + std::chrono::microseconds((pts - previous->second) * 1000 / 90);
            if (ranOn <= until) at = ranOn;
        }
        return at;
    }

    static int onAudioPes(u32, const u8 *data, u32 length);
    void run() {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPushPeriodMs));
            std::lock_guard<std::mutex> guard(lock);
            if (lastPts < 0) continue;
            const Clock::time_point at = Clock::now();
            const i64 since = std::chrono::duration_cast<std::chrono::milliseconds>(at - arrival).count();
            const i64 following = lastPts + std::min<i64>(since, 1000) * 90 - kClockLag;
            if (anchorPts < 0 || std::abs(clockAt(at) - following) > kDriftLimit) {
                anchorPts = following;
                anchorAt = at;
            }
            const i64 now = clockAt(at);
            pushed = now;
            history.emplace_back(at, now);
            Module_UpdatePTSByAudioQueue((now + ST_AUDIO_PTS_LEAD) * 300);
        }
    }
};
AudioClock *g_clock = nullptr;

int AudioClock::onAudioPes(u32, const u8 *data, u32 length) {
    if (length < 14 || !(data[7] & 0x80)) return 0;
    const u8 *t = data + 9;
    const i64 pts = i64{(t[0] >> 1) & 7} << 30 | i64{t[1]} << 22 | i64{t[2] >> 1} << 15 | i64{t[3]} << 7 | t[4] >> 1;
    std::lock_guard<std::mutex> guard(g_clock->lock);
    // Forward, or back when the file starts over.
    if (pts > g_clock->lastPts || pts < g_clock->lastPts - 90000) {
        g_clock->lastPts = pts;
        g_clock->arrival = Clock::now();
    }
    return 0;
}

// What the screen was asked to do, with the clock at that moment.
struct ScreenCall {
    bool draw;
    i64 clock;
    Clock::time_point when;
};
std::mutex g_screenLock;
std::vector<ScreenCall> g_screen;

void record(bool draw) {
    std::lock_guard<std::mutex> guard(g_screenLock);
    g_screen.push_back({draw, g_clock ? g_clock->now() : 0, Clock::now()});
}

std::vector<ScreenCall> screenCalls() {
    std::lock_guard<std::mutex> guard(g_screenLock);
    return g_screen;
}

// The generated service played in real time with the stand-in clock running; the subtitles are
// opened by each case.
class Subtitles : public MiddlewareTest {
protected:
    // Registers the screen, scans, and starts the clock's audio tap and its pushes.
    void play(AudioClock &clock) {
        g_clock = &clock;
        {
            std::lock_guard<std::mutex> guard(g_screenLock);
            g_screen.clear();
        }
        ST_RegisterTransparentBox(&clock, [](void *, const Rect_T *) { record(false); });
        ST_RegisterDrawBmp(&clock, [](void *, u16, u16, u16, u16, i64, const u8 *) { record(true); });
        start(E2E_SUBTITLE_FOLDER);
        ASSERT_TRUE(scanAll());
        vstick_set_pacing(VSTICK_PACE_PCR, kFastRate);
        Filter_PesParam_t tap{};
        tap.pid = kAudioPid;
        tap.callback = AudioClock::onAudioPes;
        ASSERT_EQ(Filter_StartPesFilter(&tap, &tap_), 0);
        pusher_ = std::thread([] { g_clock->run(); });
    }

    // Zaps to the service and waits for event 12 to offer its subtitles.
    MoreInfoEntry_t zapForSubtitles() {
        const size_t from = log_.mark();
        const service_info_t s = recordOf(kOnid, kTsid, kSid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
        MoreInfoEntry_t subtitle{};
        log_.waitUntil(from, [&](const zeb::test::UiEventLog::Entry &e) {
            MoreInfo_t all{};
            if (e.event != EVENT_MORE_ES_INFO || e.payload.size() != sizeof all) return false;
            std::memcpy(&all, e.payload.data(), sizeof all);
            for (u16 i = 0; i < all.count && i < MORE_INFO_MAX; ++i) {
                if (all.entries[i].kind == MORE_INFO_SUBTITLE && all.entries[i].pid == kSubtitlePid) subtitle = all.entries[i];
            }
            return subtitle.pid == kSubtitlePid;
        }, kZapWaitMs);
        return subtitle;
    }

    void TearDown() override {
        if (g_clock) g_clock->stop = true;
        if (pusher_.joinable()) pusher_.join();
        if (tap_) Filter_StopPesFilter(tap_);
        tap_ = 0;
        MiddlewareTest::TearDown();
    }

private:
    u32 tap_ = 0;
    std::thread pusher_;
};

TEST_F(Subtitles, EachCueShowsWithinATickOfItsPtsAndClearsThreeSecondsLater) {
    static AudioClock clock;
    const std::string file = std::string(E2E_SUBTITLE_FOLDER) + "/474000.ts";
    std::vector<SubtitleTime> times = subtitleTimes(file);
    ASSERT_GE(times.size(), 4u) << "two cues, each shown and cleared";
    // The stick's next pass carries the clock on: its cues come a pass later.
    const i64 pass = e2e::passTicks90(file);
    ASSERT_GT(pass, 0);
    const size_t once = times.size();
    for (size_t i = 0; i < once; ++i) times.push_back({times[i].pts + pass, times[i].shows});

    ASSERT_NO_FATAL_FAILURE(play(clock));
    const MoreInfoEntry_t subtitle = zapForSubtitles();
    ASSERT_EQ(subtitle.pid, kSubtitlePid) << "event 12 offers the subtitles";
    ASSERT_TRUE(zeb::test::eventually([] { return g_clock->pushed.load() > 0; }, kZapWaitMs)) << "audio flows";
    zeb::test::StallProbe probe;
    const i64 opened = clock.pushed.load();
    ASSERT_EQ(PLAY_SendMsg(PLAY_CMD_SUBTITLE_OPEN, &subtitle, sizeof subtitle), 1);

    // Three cues shown and cleared, the file looping after its second.
    auto drawsFollowedByClears = [] {
        int pairs = 0;
        bool drawn = false;
        for (const ScreenCall &c : screenCalls()) {
            if (c.draw) drawn = true;
            else if (drawn) ++pairs, drawn = false;
        }
        return pairs;
    };
    const bool seen = zeb::test::eventually([&] { return drawsFollowedByClears() >= 3; }, 60000);
    clock.stop = true;
    probe.finish();
    ASSERT_TRUE(seen) << "three cues shown and cleared";
    // A machine that held the display round's or the clock's thread back makes a round late by
    // as much.
    const long long allowedMs = kWithinATick.count() + (probe.stalled() ? probe.worstSecondMs() : 0);

    // Each draw, and the first clear after it, came on the display round after the clock first
    // reached a subtitle PTS of its kind; a cue already due when the subtitles opened is left out.
    bool drawn = false;
    int checked = 0;
    for (const ScreenCall &c : screenCalls()) {
        if (!c.draw && !drawn) continue;
        drawn = c.draw;
        i64 nearest = -1;
        for (const SubtitleTime &t : times) {
            if (t.shows == c.draw && t.pts <= c.clock && t.pts > nearest) nearest = t.pts;
        }
        ASSERT_GE(nearest, 0);
        // Sent before the subtitles opened: the clock runs 1 s behind the audio, which comes
        // ahead of its time, and subtitles come 700 ms ahead of theirs.
        if (nearest > opened && nearest <= opened + 3 * 90000) continue;
        const auto late =
            std::chrono::duration_cast<std::chrono::milliseconds>(c.when - clock.reached(nearest, c.when));
        EXPECT_LE(late.count(), allowedMs) << (c.draw ? "draw" : "clear") << " of PTS " << nearest << "; threads held "
                                           << probe.worstSecondMs() << " ms within a second";
        EXPECT_GE(late.count(), 0);
        ++checked;
    }
    EXPECT_GE(checked, 3);
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        if (times[i].shows && !times[i + 1].shows) {
            EXPECT_EQ(times[i + 1].pts - times[i].pts, 3 * 90000);
        }
    }
}

// A kept subtitle choice: the media panel sends the open as the stream list arrives, before the
// decoders' clock runs and while the zap's closes may still be on their way. The next cue shows.
TEST_F(Subtitles, AnOpenAsTheStreamListArrivesShowsTheNextCue) {
    static AudioClock clock;
    ASSERT_NO_FATAL_FAILURE(play(clock));
    const MoreInfoEntry_t subtitle = zapForSubtitles();
    ASSERT_EQ(subtitle.pid, kSubtitlePid) << "event 12 offers the subtitles";
    ASSERT_EQ(PLAY_SendMsg(PLAY_CMD_SUBTITLE_OPEN, &subtitle, sizeof subtitle), 1);
    // The file loops after 12 s with a cue at 1 s and one at 5 s.
    const bool drawn = zeb::test::eventually([] {
        for (const ScreenCall &c : screenCalls()) {
            if (c.draw) return true;
        }
        return false;
    }, 30000);
    EXPECT_TRUE(drawn) << "no cue drawn after an open as the stream list arrived";
}

}  // namespace
}  // namespace e2e
