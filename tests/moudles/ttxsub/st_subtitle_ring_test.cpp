// Subtitle display timing with a stand-in audio clock: the picture ring, the clock ring, the display
// round and the page time-out, stepped by the test (the display task's own round is switched off).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ks_os.h"
#include "mw_timer.h"
#include "st_frame.h"
#include "st_subtitle_ring.h"
#include "thread_state.h"

namespace {

constexpr i64 kSecond = 90000;         // 90 kHz
constexpr i64 kClockPerPts = 300;      // 27 MHz ticks per 90 kHz tick
constexpr i64 kWrap = i64{1} << 33;

// Records the display calls, in order.
class Host {
public:
    static Host &get() {
        static Host &host = *new Host;
        return host;
    }
    void add(std::string call) {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }
    bool empty() {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_.empty();
    }
    static void registerAll() {
        ST_RegisterDisplayStart(&get(), [](void *) {});
        ST_RegisterDisplayEnd(&get(), [](void *) {});
        ST_RegisterTransparentBox(&get(), [](void *, const Rect_T *r) {
            get().add("clear " + std::to_string(r->width) + "x" + std::to_string(r->height));
        });
        ST_RegisterDrawBmp(&get(), [](void *, u16 w, u16 h, u16 x, u16 y, i64 size, const u8 *image) {
            get().add("draw " + std::to_string(image[0]) + " at " + std::to_string(x) + "," + std::to_string(y) +
                      " on " + std::to_string(w) + "x" + std::to_string(h) + " size " + std::to_string(size));
        });
    }

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A queued picture whose one-byte image carries `tag`, so the drawn picture is known.
SubtitleDisplayItem_T picture(i64 pts, u8 tag, u8 clearFirst = 0, i64 timeoutMs = 3000) {
    auto *image = static_cast<u8 *>(module_MemoryAllocate(1));
    image[0] = tag;
    SubtitleDisplayItem_T item{};
    item.pts = pts;
    item.timeoutMs = timeoutMs;
    item.image = image;
    item.size = 1;
    item.x = 10;
    item.y = 400;
    item.displayWidth = 720;
    item.displayHeight = 576;
    item.clearFirst = clearFirst;
    return item;
}

void save(const SubtitleDisplayItem_T &item) { module_SaveSubtitleInfo(&item); }

// Tags of the pictures given out at audio PTS `at`, in order.
std::vector<int> takeAll(i64 at) {
    std::vector<int> tags;
    SubtitleDisplayItem_T item{};
    while (module_GetSubtitleInfo(&item, at) == 0) {
        tags.push_back(item.image ? item.image[0] : -1);
        module_MemoryFree(item.image);
    }
    return tags;
}

// What the engine sends for an audio clock of `pts` (90 kHz): 27 MHz, 400 ms ahead.
i64 sent(i64 pts) { return (pts + ST_AUDIO_PTS_LEAD) * kClockPerPts; }

// One display round at the audio clock (90 kHz) the engine reports just before.
void tickAt(i64 pts) {
    ASSERT_EQ(Module_UpdatePTSByAudioQueue(sent(pts)), 0);
    module_SubtitleDisplayTick();
}

// Waits for what another thread does: long enough for a loaded machine, reached only when it
// never comes.
template <typename Pred>
bool waitFor(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void stepMs(int ms) {
    for (int t = 0; t < ms; t += TIMER_TICK_MS) TIMER_Tick();
}

class StSubtitleTiming : public ::testing::Test {
protected:
    void SetUp() override {
        Host::registerAll();
        ASSERT_EQ(ST_Init(), 0);
        // The test runs the display rounds itself.
        const ST_EngineStages_T none{};
        module_SetEngineStages(&none);
        SubtitleEsInfo_T info{};
        info.kind = ST_SUBTITLE_KIND;  // PID 0: no PES filter
        ASSERT_EQ(ST_SubtitleOpen(info), 0);
        Host::get().take();
    }
};

TEST_F(StSubtitleTiming, APictureWaitsUpToFiveSecondsAheadAndShowsWhenDueLateOrFurther) {
    const i64 clock = 100 * kSecond;
    struct Case {
        const char *what;
        i64 pts;
        bool shown;
    };
    const Case cases[] = {
        {"due now", clock, true},
        {"late", clock - 30 * kSecond, true},
        {"4.9 s ahead", clock + 49 * kSecond / 10, false},
        {"5.1 s ahead", clock + 51 * kSecond / 10, true},
        {"PTS 0", 0, true},
        {"1 s ahead across the 33-bit wrap", 5000, false},
    };
    for (const Case &c : cases) {
        save(picture(c.pts, 7));
        const i64 at = c.pts == 5000 ? kWrap - kSecond + 5000 : clock;
        EXPECT_EQ(takeAll(at).size(), c.shown ? 1u : 0u) << c.what;
        module_CleanAllSubtitleInfo();
        takeAll(kWrap - 1);
    }
    SubtitleDisplayItem_T item{};
    EXPECT_EQ(module_GetSubtitleInfo(&item, 0), -1) << "no clock";
    EXPECT_EQ(module_GetSubtitleInfo(nullptr, clock), -1);
}

TEST_F(StSubtitleTiming, TheHundredAndFirstPictureDropsTheOldest) {
    for (int i = 0; i < ST_SUBTITLE_RING_ITEMS + 1; ++i) save(picture(kSecond, static_cast<u8>(i)));
    const std::vector<int> tags = takeAll(kSecond);
    ASSERT_EQ(tags.size(), static_cast<size_t>(ST_SUBTITLE_RING_ITEMS));
    EXPECT_EQ(tags.front(), 1);
    EXPECT_EQ(tags.back(), ST_SUBTITLE_RING_ITEMS);
}

TEST_F(StSubtitleTiming, APidChangeKeepsOnlyPtsZeroPictures) {
    module_SetAudioPid(0x100);
    save(picture(2 * kSecond, 1));
    save(picture(0, 2));
    save(picture(3 * kSecond, 3));
    EXPECT_EQ(module_SetAudioPid(0x100), 0x100);
    EXPECT_EQ(ST_SetAudioPid(0x101), 0x101);
    EXPECT_EQ(module_GetAudioPid(), 0x101);
    EXPECT_EQ(takeAll(3 * kSecond), std::vector<int>{2});
}

TEST_F(StSubtitleTiming, APidChangeEmptiesTheClockRing) {
    module_SetAudioPid(0x200);
    ASSERT_EQ(Module_UpdatePTSByAudioQueue(sent(10 * kSecond)), 0);
    module_SetAudioPid(0x201);
    save(picture(0, 9));
    module_SubtitleDisplayTick();
    EXPECT_TRUE(Host::get().take().empty()) << "no clock left, nothing shows";
    tickAt(kSecond);
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 9 at 10,400 on 720x576 size 1"});
}

// A round works with the newest entry and empties the ring: with 120 entries sent, a picture at the
// last one's clock shows, one 100 ms after it waits, and the next round without a new entry shows
// nothing, as when the engine's clock stops.
TEST_F(StSubtitleTiming, TheClockRingRefusesOutOfRangeAndARoundTakesTheNewestEntry) {
    EXPECT_EQ(Module_UpdatePTSByAudioQueue(-kClockPerPts), -1);
    EXPECT_EQ(Module_UpdatePTSByAudioQueue(kWrap * kClockPerPts), -1);
    EXPECT_EQ(Module_UpdatePTSByAudioQueue((kWrap - 1) * kClockPerPts + 299), 0);
    module_SetAudioPid(0x300);
    module_SetAudioPid(0x301);  // empty ring
    const int sentCount = ST_AUDIO_PTS_RING_ENTRIES + 20;
    for (int i = 1; i <= sentCount; ++i) ASSERT_EQ(Module_UpdatePTSByAudioQueue(sent(i * kSecond)), 0);
    save(picture(sentCount * kSecond, 1));
    save(picture(sentCount * kSecond + kSecond / 10, 2));
    module_SubtitleDisplayTick();
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 1 at 10,400 on 720x576 size 1"});
    module_DropAllSubtitleInfo();
    save(picture(0, 3));
    module_SubtitleDisplayTick();
    EXPECT_TRUE(Host::get().take().empty()) << "the clock stopped";
    tickAt(kSecond);
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 3 at 10,400 on 720x576 size 1"});
}

// Near 0 and near the 33-bit wrap the clock a round works with stays on the circle the pictures'
// times compare on: a picture at that clock shows, one 20 ms after it waits.
TEST_F(StSubtitleTiming, TheClockLessItsLeadStaysOnTheThirtyThreeBitCircle) {
    struct Case {
        const char *what;
        i64 sentPts;  // 90 kHz, the lead included
        i64 clock;
    };
    const Case cases[] = {
        {"a second in", ST_AUDIO_PTS_LEAD + kSecond, kSecond},
        {"at 0: the tick after it stands in for 0, which means no clock", ST_AUDIO_PTS_LEAD, 1},
        {"under the lead: before the wrap", 10000, kWrap + 10000 - ST_AUDIO_PTS_LEAD},
        {"the last PTS before the wrap", kWrap - 1, kWrap - 1 - ST_AUDIO_PTS_LEAD},
    };
    for (const Case &c : cases) {
        save(picture(c.clock, 1));
        save(picture((c.clock + 20 * 90) % kWrap, 2));
        ASSERT_EQ(Module_UpdatePTSByAudioQueue(c.sentPts * kClockPerPts), 0);
        module_SubtitleDisplayTick();
        EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 1 at 10,400 on 720x576 size 1"}) << c.what;
        module_DropAllSubtitleInfo();
    }
}

// The engine sends its moving clock 400 ms ahead every 5 ms (compressed audio) or every 2 ms (PCM);
// each 50 ms round works with that clock as it stands, within a few milliseconds, whatever the rate:
// a picture 5 ms behind it shows, one 5 ms ahead waits.
TEST_F(StSubtitleTiming, EachRoundWorksWithTheAudioClockAsItStandsAtEitherPushRate) {
    constexpr i64 kWithinMs = 5;
    const i64 base = 1000 * kSecond;
    const u64 start = KS_OsMsecCountGet();
    const auto clockNow = [&] { return base + static_cast<i64>(KS_OsMsecCountGet() - start) * 90; };
    for (const int periodMs : {5, 2}) {
        std::atomic<bool> stop{false};
        // A push's clock is stamped when it arrives: a pusher held back between reading the clock
        // and sending it sends a stale one. pushes is odd while a push is under way; heldPush says
        // whether the last one was held back.
        std::atomic<u64> pushes{0};
        std::atomic<bool> heldPush{false};
        std::thread engine([&] {
            while (!stop) {
                ++pushes;
                const i64 clock = clockNow();
                Module_UpdatePTSByAudioQueue(sent(clock));
                heldPush = clockNow() - clock > 90;
                ++pushes;
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
        // Long enough to fill the ring at either rate.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // A round takes the ring's entries: one with no push begun after the last round's (the
        // pusher held back the while) rightly shows nothing, waiting for the clock.
        u64 pushesAtLastRound = 0;
        for (int round = 0; round < 10; ++round) {
            const i64 before = clockNow();
            save(picture(before - kWithinMs * 90, 1));
            save(picture(before + kWithinMs * 90 + 90, 2));
            const u64 pushesBefore = pushes;
            const bool held = heldPush;
            module_SubtitleDisplayTick();
            const i64 after = clockNow();
            const bool onePush = pushesBefore == pushes && pushesBefore % 2 == 0;
            const bool pushedSince = pushesBefore >= (pushesAtLastRound + 1) / 2 * 2 + 2;
            pushesAtLastRound = pushes;
            // A round held up longer, one on a stale push, or one with no push since the last, is
            // not timed.
            if (after - before < kWithinMs * 90 && onePush && !held && pushedSince) {
                EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 1 at 10,400 on 720x576 size 1"})
                    << "every " << periodMs << " ms, round " << round;
            }
            Host::get().take();
            module_DropAllSubtitleInfo();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop = true;
        engine.join();
    }
}

// A picture shows on the first round whose clock reaches it; a clear-first one clears the area and
// arms the time-out, which clears it again; a later picture of the page does not clear.
TEST_F(StSubtitleTiming, ShowsOnTheFirstTickThatReachesItAndClearsAtTheTimeOut) {
    const i64 pts = 50 * kSecond;
    save(picture(pts, 1, 1, 3000));
    save(picture(pts + kSecond / 10, 2));
    tickAt(pts - kSecond / 20);
    EXPECT_TRUE(Host::get().take().empty());
    tickAt(pts);
    EXPECT_EQ(Host::get().take(), (std::vector<std::string>{"clear 720x576", "draw 1 at 10,400 on 720x576 size 1"}));
    tickAt(pts + kSecond / 20);
    EXPECT_TRUE(Host::get().take().empty());
    tickAt(pts + kSecond / 10);
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 2 at 10,400 on 720x576 size 1"});
    stepMs(2995);
    EXPECT_TRUE(Host::get().take().empty());
    stepMs(5);
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"clear 720x576"}) << "1920 x 1080 clipped";
    stepMs(4000);
    EXPECT_TRUE(Host::get().take().empty()) << "one-shot";
}

TEST_F(StSubtitleTiming, AClearOnlyItemClearsAndRestartsTheTimeOut) {
    save(picture(10 * kSecond, 1, 1, 3000));
    tickAt(10 * kSecond);
    Host::get().take();
    stepMs(2000);
    SubtitleDisplayItem_T clear{};
    clear.pts = 11 * kSecond;
    clear.timeoutMs = 3000;
    clear.displayWidth = 720;
    clear.displayHeight = 576;
    clear.clearFirst = 1;
    save(clear);
    tickAt(11 * kSecond);
    EXPECT_EQ(Host::get().take(), std::vector<std::string>{"clear 720x576"});
    stepMs(2995);
    EXPECT_TRUE(Host::get().take().empty()) << "the time-out restarted";
    stepMs(5);
    EXPECT_EQ(Host::get().take().size(), 1u);
}

// The display task's own rounds: one that found no clock lets the task sleep, as no picture can show
// without one; the next clock wakes it and the queued picture shows, also when the audio PID
// changed while it slept.
TEST_F(StSubtitleTiming, WithoutAClockTheTaskSleepsAndTheNextClockWakesIt) {
    static std::atomic<int> rounds{0};
    static std::atomic<pid_t> task{0};
    ST_EngineStages_T stages{};
    // Counts finished rounds: one seen counted has drawn all it will.
    stages.displayTick = [] {
        task = zeb::test::currentThreadId();
        const int more = module_SubtitleDisplayTick();
        ++rounds;
        return more;
    };
    for (const bool pidChange : {false, true}) {
        module_SetAudioPid(0x400);
        module_SetAudioPid(0x401);  // an empty clock ring
        const int before = rounds;
        module_SetEngineStages(&stages);
        ASSERT_TRUE(waitFor([&] { return rounds > before; }));
        ASSERT_TRUE(zeb::test::waitUntilAsleep(task, std::chrono::seconds(60)));
        const int asleep = rounds;
        save(picture(0, 4));
        if (pidChange) module_SetAudioPid(0x402);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(rounds, asleep) << "a round without a clock";
        EXPECT_TRUE(Host::get().take().empty());
        ASSERT_EQ(Module_UpdatePTSByAudioQueue(sent(kSecond)), 0);
        EXPECT_TRUE(waitFor([] { return !Host::get().empty(); })) << (pidChange ? "after a PID change" : "");
        // The round that drew has ended before the test goes on, or the process ends.
        const int drawn = rounds;
        EXPECT_TRUE(waitFor([&] { return rounds > drawn; }));
        EXPECT_EQ(Host::get().take(), std::vector<std::string>{"draw 4 at 10,400 on 720x576 size 1"});
        const ST_EngineStages_T none{};
        module_SetEngineStages(&none);
    }
}

TEST_F(StSubtitleTiming, ClosingSubtitlesDropsQueuedPictures) {
    save(picture(kSecond, 1));
    save(picture(0, 2));
    EXPECT_EQ(ST_SubtitleClose(), 0);
    EXPECT_EQ(takeAll(kSecond), std::vector<int>{2});
}

}  // namespace
