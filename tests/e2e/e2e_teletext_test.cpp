// Teletext end to end: after a scan of the demo set and a channel change, the play task opens the
// service's teletext; pages 101 (colours), 102 (double height) and 103 (mosaics) of the stream
// generator's carousel, selected through the ST_ calls, reach the host's FillBox and DrawBitmap and
// are composed into a picture that must equal its golden PNG. The header's page number, date and
// clock are left out of the picture. ZEB_UPDATE_GOLDEN=1 writes the goldens instead.

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder_es_info.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "play.h"
#include "st_teletext.h"
#include "ttx_builders.h"
#include "ttx_captures.h"
#include "zapper.h"

namespace e2e {
namespace {

constexpr u16 kService = 0x0101;  // "Zeb Eins"
constexpr u16 kTeletextPid = 0x0114;
constexpr int kFirstHiddenColumn = 17;  // the header from the page number on
constexpr u32 kLastStoredRow = 23;

std::string goldenPath(u32 page) { return zeb::test::sourcePath("tests/e2e/golden/teletext-p" + std::to_string(page) + ".png"); }

// The header's page number: the service's name fills columns 8 to 16, a space, then the number.
constexpr int kHeaderNumberColumn = 18;

// A composed page in RGBA through the palette, the header's changing part blanked.
std::vector<u8> rgbaOf(const ttxtest::Canvas::Picture &shown) {
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    std::vector<u8> rgba(static_cast<size_t>(ttxtest::kCanvasWidth) * ttxtest::kCanvasHeight * 4);
    for (int y = 0; y < ttxtest::kCanvasHeight; ++y) {
        for (int x = 0; x < ttxtest::kCanvasWidth; ++x) {
            const bool hidden = y < TTX_LINE_HEIGHT && x >= kFirstHiddenColumn * TTX_CELL_WIDTH;
            const size_t at = static_cast<size_t>(y) * ttxtest::kCanvasWidth + x;
            const u8 index = hidden ? 0 : shown.colour[at];
            std::memcpy(&rgba[at * 4], palette + index * 4, 4);
        }
    }
    return rgba;
}

// The first full page the canvas kept whose header shows `page`.
bool firstPictureOf(ttxtest::Canvas &canvas, u32 page, ttxtest::Canvas::Picture *out) {
    const std::string number = std::to_string(page);
    for (ttxtest::Canvas::Picture &shown : canvas.keptPages()) {
        if (shown.textAt(0, kHeaderNumberColumn, kHeaderNumberColumn + 2) != number) continue;
        *out = std::move(shown);
        return true;
    }
    return false;
}

// The multiplex file that carries the service.
std::string fileOf(u16 serviceId) {
    const zeb::tsgen::NetworkSpec net = demoNetwork();
    const zeb::tsgen::ServiceSpec *service = net.findService(serviceId);
    return service ? std::string(E2E_DEMO_FOLDER) + "/" + net.findMux(service->mux)->file : std::string();
}

// The rows (a bit for each packet number, the header's bit 0) that a file's teletext sends for a
// page of magazine 1, up to the last row the store keeps.
u32 rowsSent(const std::string &ts, u32 page) {
    u32 mask = 0;
    u32 sending = TTX_NO_PAGE;  // the page magazine 1 is sending
    for (const auto &pes : ttxtest::capturePes(ts, kTeletextPid)) {
        for (size_t at = ST_TELETEXT_PES_HEADER + 1; at + TTX_UNIT_SIZE <= pes.size(); at += TTX_UNIT_SIZE) {
            const u8 *unit = pes.data() + at;
            const u8 address0 = module_teletextHamming84(unit[4]), address1 = module_teletextHamming84(unit[5]);
            if (address0 == TTX_NO_PAGE || address1 == TTX_NO_PAGE || (address0 & 7) != 1) continue;
            const u32 packet = static_cast<u32>(address0 >> 3) | static_cast<u32>(address1) << 1;
            if (packet == 0) {
                const u8 units = module_teletextHamming84(unit[6]), tens = module_teletextHamming84(unit[7]);
                sending = units <= 9 && tens <= 9 ? tens * 10u + units : TTX_NO_PAGE;
            }
            if (sending == page % 100 && packet <= kLastStoredRow) mask |= 1u << packet;
        }
    }
    return mask;
}

// The rows the decoder's store holds for a page of magazine 1.
u32 rowsStored(u32 page) {
    std::vector<u8> units(TTX_STORED_ROWS * TTX_UNIT_SIZE);
    u32 count = 0, rows = 0;
    module_teletextGetPage(units.data(), 1, page % 100, &count, &rows);
    return rows;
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
    const std::string file = fileOf(kService);
    for (u32 page : {101u, 102u, 103u}) {
        SCOPED_TRACE(page);
        // The store keeps every page whether shown or not; a page is drawn at its selection from
        // what the store holds then. Selected once the store holds every row the carousel sends
        // for it, it is drawn whole. A busy machine may lose a round's rows (a chunk the
        // demultiplexer had no room for): the next round brings them. Draws of the page shown
        // before may still come after the selection, so the picture taken is the page's own.
        const u32 sent = rowsSent(file, page);
        ASSERT_TRUE(sent & 1) << file;
        ASSERT_TRUE(zeb::test::eventually([&] { return rowsStored(page) == sent; }, kZapWaitMs))
            << "rows stored 0x" << std::hex << rowsStored(page) << ", sent 0x" << sent;
        canvas_.clear();
        canvas_.keepFullPages();
        ST_teletextSetPage(page);
        ttxtest::Canvas::Picture drawn;
        ASSERT_TRUE(zeb::test::eventually([&] { return firstPictureOf(canvas_, page, &drawn); }, kZapWaitMs));
        const std::vector<u8> shown = rgbaOf(drawn);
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
