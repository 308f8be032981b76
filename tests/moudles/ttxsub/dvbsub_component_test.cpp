// DVB subtitles through the component: PES packets in through ST_PesPacketSend, decoded on the
// segment task, pictures out through DrawBmp when the stand-in audio clock reaches them.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dvbsub_builder.h"
#include "png_reader.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_subtitle_ring.h"
#include "zeb_test.h"

namespace {

using namespace zeb::test::dvbsub;

constexpr i64 kSecond = 90000;

class Screen {
public:
    static Screen &get() {
        static Screen &screen = *new Screen;
        return screen;
    }
    static void registerAll() {
        ST_RegisterDisplayStart(&get(), [](void *) {});
        ST_RegisterDisplayEnd(&get(), [](void *) {});
        ST_RegisterTransparentBox(&get(), [](void *, const Rect_T *r) {
            get().add("clear " + std::to_string(r->width) + "x" + std::to_string(r->height));
        });
        ST_RegisterDrawBmp(&get(), [](void *, u16 w, u16 h, u16 x, u16 y, i64 size, const u8 *image) {
            const zeb::test::RgbaPicture p = zeb::test::decodePng(image, static_cast<size_t>(size));
            get().add("draw " + std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + std::to_string(x) +
                      "," + std::to_string(y) + " on " + std::to_string(w) + "x" + std::to_string(h));
        });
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

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

SubtitleEsInfo_T subtitles() {
    SubtitleEsInfo_T info{};
    info.kind = ST_SUBTITLE_KIND;  // PID 0: no PES filter
    info.compositionPageId = kPage;
    info.ancillaryPageId = kPage;
    return info;
}

class DvbSubComponent : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::registerAll();
        ASSERT_EQ(ST_Init(), 0);
        // The test runs the display rounds itself.
        ST_EngineStages_T stages{};
        stages.subtitleSegment = module_SubtitleSegment;
        stages.subtitlePacketEnd = module_SubtitlePacketEnd;
        module_SetEngineStages(&stages);
        ASSERT_EQ(ST_SubtitleOpen(subtitles()), 0);
        Screen::get().take();
    }
    // Sends a packet and waits until the segment task has decoded it.
    static void send(const Bytes &packet) {
        ASSERT_EQ(ST_PesPacketSend(packet.data(), packet.size()), 0);
        ASSERT_TRUE(zeb::test::eventually([] { return module_SubtitleBuffersInUse() == 0; }, 5000));
    }
    // A display round at audio clock `pts`, sent as the engine sends it, 400 ms ahead.
    static void tickAt(i64 pts) {
        ASSERT_EQ(Module_UpdatePTSByAudioQueue((pts + ST_AUDIO_PTS_LEAD) * 300), 0);
        module_SubtitleDisplayTick();
    }
    static Bytes subtitle(i64 pts, u8 version, u8 state) {
        return pes(pts, {pcs(version, state, {{0, 40, 500}}), rcs({0, 16, 4, 2, version, true, 1}), eds()});
    }
};

TEST_F(DvbSubComponent, ADisplaySetShowsWhenTheClockReachesItAndAnEmptyOneClears) {
    send(subtitle(10 * kSecond, 0, 1));
    tickAt(10 * kSecond - 4500);
    EXPECT_TRUE(Screen::get().take().empty());
    tickAt(10 * kSecond);
    EXPECT_EQ(Screen::get().take(), (std::vector<std::string>{"clear 720x576", "draw 16x4 at 40,500 on 720x576"}));
    send(pes(12 * kSecond, {pcs(1, 0, {}), eds()}));
    tickAt(12 * kSecond);
    EXPECT_EQ(Screen::get().take(), std::vector<std::string>{"clear 720x576"});
}

TEST_F(DvbSubComponent, APacketWithoutPtsShowsAtTheNextTick) {
    send(subtitle(-1, 0, 1));
    tickAt(77 * kSecond);
    EXPECT_EQ(Screen::get().take().size(), 2u);
}

// Closing releases the decoder: after a reopen only an acquisition point shows, and the display
// size is back to 720 x 576.
TEST_F(DvbSubComponent, CloseRestartsDecodingAndReopenResetsTheDisplaySize) {
    send(pes(kSecond, {dds(1920, 1080), pcs(0, 1, {}), eds()}));
    ASSERT_EQ(get_ddsdisplay_width(), 1920);
    ASSERT_EQ(ST_SubtitleClose(), 0);
    ASSERT_EQ(ST_SubtitleOpen(subtitles()), 0);
    EXPECT_EQ(get_ddsdisplay_width(), 720);
    EXPECT_EQ(get_ddsdisplay_heigth(), 576);
    Screen::get().take();
    send(subtitle(2 * kSecond, 1, 0));
    tickAt(2 * kSecond);
    EXPECT_TRUE(Screen::get().take().empty());
    send(subtitle(3 * kSecond, 2, 1));
    tickAt(3 * kSecond);
    EXPECT_EQ(Screen::get().take(), (std::vector<std::string>{"clear 720x576", "draw 16x4 at 40,500 on 720x576"}));
}

// A stream without end-of-display-set segments: each packet's display set shows at its PTS.
TEST_F(DvbSubComponent, AStreamWithoutEndSegmentsShowsEachDisplaySetAtItsTime) {
    send(pes(10 * kSecond, {pcs(0, 1, {{0, 40, 500}}), rcs({0, 16, 4, 2, 0, true, 1})}));
    tickAt(10 * kSecond - 4500);
    EXPECT_TRUE(Screen::get().take().empty());
    tickAt(10 * kSecond);
    EXPECT_EQ(Screen::get().take(), (std::vector<std::string>{"clear 720x576", "draw 16x4 at 40,500 on 720x576"}));
    send(pes(12 * kSecond, {pcs(1, 0, {})}));
    tickAt(12 * kSecond);
    EXPECT_EQ(Screen::get().take(), std::vector<std::string>{"clear 720x576"});
}

// A region wider than the 1920 x 1080 RGBA frame is not exported; its display set still clears.
TEST_F(DvbSubComponent, ARegionBeyondTheFrameIsRefused) {
    send(pes(kSecond, {pcs(0, 1, {{0, 0, 0}, {1, 0, 100}}), rcs({0, 1921, 2, 2, 0, true, 1}),
                       rcs({1, 8, 2, 2, 0, true, 1}), eds()}));
    tickAt(kSecond);
    EXPECT_EQ(Screen::get().take(), (std::vector<std::string>{"clear 720x576", "draw 8x2 at 0,100 on 720x576"}));
    send(pes(2 * kSecond, {pcs(1, 0, {{0, 0, 0}}), eds()}));
    tickAt(2 * kSecond);
    EXPECT_EQ(Screen::get().take(), std::vector<std::string>{"clear 720x576"});
}

}  // namespace
