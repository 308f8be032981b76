// Teletext end to end: after a scan of the demo set and a channel change, the play task opens the
// service's teletext; pages 101 (colours), 102 (double height) and 103 (mosaics) of the stream
// generator's carousel, selected through the ST_ calls, reach the host's FillBox and DrawBitmap and
// are composed into a picture that must equal its golden PNG. The header's page number, date and
// clock are left out of the picture. ZEB_UPDATE_GOLDEN=1 writes the goldens instead.

#include <png.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decoder_es_info.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "play.h"
#include "st_teletext.h"
#include "ttx_builders.h"
#include "zapper.h"

namespace e2e {
namespace {

constexpr u16 kService = 0x0101;  // "Zeb Eins"
constexpr u16 kTeletextPid = 0x0114;
constexpr int kFirstHiddenColumn = 17;  // the header from the page number on
constexpr int kCarouselMs = 3000;       // longer than a round of magazine 1's pages

std::string goldenPath(u32 page) { return zeb::test::sourcePath("tests/e2e/golden/teletext-p" + std::to_string(page) + ".png"); }

// The composed page in RGBA through the palette, the header's changing part blanked.
std::vector<u8> picture(ttxtest::Canvas &canvas) {
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    std::vector<u8> rgba(static_cast<size_t>(ttxtest::kCanvasWidth) * ttxtest::kCanvasHeight * 4);
    for (int y = 0; y < ttxtest::kCanvasHeight; ++y) {
        for (int x = 0; x < ttxtest::kCanvasWidth; ++x) {
            const bool hidden = y < TTX_LINE_HEIGHT && x >= kFirstHiddenColumn * TTX_CELL_WIDTH;
            const u8 index = hidden ? 0 : canvas.colourAt(x, y);
            std::memcpy(&rgba[(static_cast<size_t>(y) * ttxtest::kCanvasWidth + x) * 4], palette + index * 4, 4);
        }
    }
    return rgba;
}

png_image imageHeader() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = ttxtest::kCanvasWidth;
    image.height = ttxtest::kCanvasHeight;
    image.format = PNG_FORMAT_RGBA;
    return image;
}

std::vector<u8> readPng(const std::string &path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<u8> rgba(PNG_IMAGE_SIZE(image));
    if (image.width != static_cast<png_uint_32>(ttxtest::kCanvasWidth) || !png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return rgba;
}

class Teletext : public MiddlewareTest {
protected:
    void SetUp() override { canvas_.registerWith(); }

    void zapAndOpen() {
        start(E2E_DEMO_FOLDER);
        ASSERT_TRUE(scanAll());
        const std::vector<DemoService> all = demoServices();
        const auto demo = std::find_if(all.begin(), all.end(), [](const DemoService &e) { return e.sid == kService; });
        ASSERT_NE(demo, all.end());
        const service_info_t s = recordOf(demo->onid, demo->tsid, kService);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        const size_t from = log_.mark();
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
        ASSERT_GE(log_.waitUntil(from, [&](const zeb::test::UiEventLog::Entry &entry) {
            DecoderEsInfo_t set{};
            if (entry.event != EVENT_SET_DECODER_PLAY_START || entry.payload.size() != sizeof set) return false;
            std::memcpy(&set, entry.payload.data(), sizeof set);
            return set.serviceId == kService;
        }, kZapWaitMs), 0);
        MoreInfoEntry_t choice{};
        choice.kind = MORE_INFO_TELETEXT;
        choice.pid = kTeletextPid;
        choice.streamType = 0x06;
        ASSERT_EQ(PLAY_SendMsg(PLAY_CMD_TELETEXT_OPEN, &choice, sizeof choice), 1);
        ASSERT_TRUE(zeb::test::eventually([] { return module_GetObjectType() == TELECAPTION_MODE; }, kZapWaitMs));
    }

    // Never destroyed: the component's tasks may still draw while the test ends.
    ttxtest::Canvas &canvas_ = *new ttxtest::Canvas;
};

TEST_F(Teletext, Pages101To103EqualTheirGoldens) {
    zapAndOpen();
    for (u32 page : {101u, 102u, 103u}) {
        SCOPED_TRACE(page);
        // A page is drawn at its selection from what the store holds then, and again at its row 23,
        // which the carousel's pages lack: selected once the carousel went round, it is drawn whole.
        ST_teletextSetPage(page);
        std::this_thread::sleep_for(std::chrono::milliseconds(kCarouselMs));
        canvas_.clear();
        ST_teletextSetPage(page);
        ASSERT_TRUE(zeb::test::eventually([&] { return canvas_.fullPages() >= 1; }, kZapWaitMs));
        const std::vector<u8> shown = picture(canvas_);
        if (std::getenv("ZEB_UPDATE_GOLDEN")) {
            png_image image = imageHeader();
            ASSERT_TRUE(png_image_write_to_file(&image, goldenPath(page).c_str(), 0, shown.data(), 0, nullptr));
            continue;
        }
        const std::vector<u8> golden = readPng(goldenPath(page));
        ASSERT_EQ(golden.size(), shown.size()) << goldenPath(page);
        EXPECT_TRUE(golden == shown) << "page " << page << " differs from " << goldenPath(page);
    }
}

}  // namespace
}  // namespace e2e
