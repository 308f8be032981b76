// Teletext: the packet decoder and its page store, the rendering of pages and subtitle rows, page
// navigation and page links, through the component's own tasks and the host's callbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demux.h"
#include "pes.h"
#include "st_dvbsub.h"
#include "st_subtitle_ring.h"
#include "st_teletext.h"
#include "ttx_builders.h"
#include "zeb_test.h"

namespace {

using namespace ttxtest;
using zeb::test::eventually;

constexpr int kWaitMs = 5000;
constexpr u8 kSyncMagazine = 7;

TeletextEsInfo_T teletextInfo() {
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    return info;  // PID 0: no PES filter, packets come through ST_PesPacketSend
}

u8 glyph(char c) { return module_teletextGlyphOf(static_cast<u8>(c)); }

// Rows of a stored page: bit Y set for each packet held; the count as the store gives it.
struct Stored {
    u32 count = 0;
    u32 rows = 0;
    std::vector<u8> units;
};
Stored stored(u32 magazine, u32 page) {
    Stored s;
    s.units.resize(TTX_STORED_ROWS * TTX_UNIT_SIZE);
    module_teletextGetPage(s.units.data(), magazine, page, &s.count, &s.rows);
    return s;
}

// Subtitle row pictures as the sink receives them.
struct Picture {
    std::vector<u8> rgba;
    u16 width, height, x, y;
    u8 clearFirst;
};
std::mutex g_picturesLock;
std::vector<Picture> g_pictures;

void keepPicture(const ST_TeletextRowPicture_T *p) {
    Picture copy{{}, p->width, p->height, p->x, p->y, p->clearFirst};
    if (p->rgba) copy.rgba.assign(p->rgba, p->rgba + static_cast<size_t>(p->width) * p->height * 4);
    std::lock_guard<std::mutex> guard(g_picturesLock);
    g_pictures.push_back(std::move(copy));
}

std::vector<Picture> pictures() {
    std::lock_guard<std::mutex> guard(g_picturesLock);
    return g_pictures;
}

// The text of a subtitle picture read back through the font: ink is where the pixel has the
// colour of palette index `ink`.
std::string pictureText(const Picture &p, u32 ink) {
    const u8 *colour = module_dataColorRGB + ink * 4;
    std::string text;
    for (int cell = 0; cell * TTX_CELL_WIDTH < p.width; ++cell) {
        std::array<u16, TTX_LINE_HEIGHT> rows{};
        const int heightFactor = p.height / TTX_LINE_HEIGHT;
        for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
            for (int px = 0; px < TTX_CELL_WIDTH; ++px) {
                const u8 *pixel = &p.rgba[(static_cast<size_t>(line * heightFactor) * p.width + cell * TTX_CELL_WIDTH + px) * 4];
                if (std::memcmp(pixel, colour, 4) == 0) rows[line] |= static_cast<u16>(0x8000u >> px);
            }
        }
        char found = '?';
        for (int g = 1; g < 256; ++g) {
            const u32 cp = module_teletextCodePointOf(static_cast<u8>(g));
            if (cp && cp < 0x80 && std::equal(rows.begin(), rows.end(), module_teletextGlyphRows(TTX_FONT_ALPHA, static_cast<u8>(g)))) {
                found = static_cast<char>(cp);
                break;
            }
        }
        text.push_back(found);
    }
    return text;
}

// Hands a page to the renderer on the test's thread, as the OSD task would.
void renderNow(const std::vector<Bytes> &units, bool fullPage = true) {
    Bytes packets;
    for (const Bytes &u : units) packets.insert(packets.end(), u.begin(), u.end());
    const ST_TeletextOsdMsg_T msg{2, fullPage ? 1u : 0u, units.size(), packets.data()};
    module_teletextOsdStage(&msg);
}

// What may come between two rows of a page of `magazine`, and whether the rows after it still
// belong to that page. Rows of a magazine belong to the page of its last header (of any
// magazine's in serial mode); a header that cannot be read, or a packet whose address cannot be
// read and might be a header, leaves them without a page until the next good header. Damage is
// two bit errors in one byte, beyond Hamming 8/4 correction.
struct Interruption {
    const char *name;
    bool serial;  // C11 of the page's header
    Bytes unit;
    bool endsPage;
};

constexpr size_t kMagazineAddress = 4, kRowAddress = 5, kPageUnits = 6, kControlBits = 13;

Bytes damaged(Bytes unit, size_t at) {
    unit[at] ^= 0x03;
    return unit;
}

std::vector<Interruption> interruptions(u8 magazine, u8 nextTens, u8 nextUnits) {
    const u8 other = magazine == 1 ? 2 : 1;
    HeaderFlags serial;
    serial.serial = true;
    const Bytes next = header(magazine, nextTens, nextUnits, "next");
    const Bytes otherNext = header(other, nextTens, nextUnits, "other");
    const Bytes otherSerial = header(other, nextTens, nextUnits, "other", serial);
    return {
        {"header of the next page", false, next, true},
        {"header with its page number damaged", false, damaged(next, kPageUnits), true},
        {"header with its control bits damaged", false, damaged(next, kControlBits), true},
        {"time filling header", false, header(magazine, 0xF, 0xF, "filler"), true},
        {"header with its row address damaged", false, damaged(next, kRowAddress), true},
        {"header with its magazine address damaged", false, damaged(next, kMagazineAddress), true},
        {"unit with both address bytes damaged", false, damaged(damaged(next, kMagazineAddress), kRowAddress), true},
        {"odd row with its row address damaged", false, damaged(row(magazine, 3, "odd"), kRowAddress), false},
        {"row 4 with its magazine address damaged", false, damaged(row(magazine, 4, "four"), kMagazineAddress), false},
        {"parallel: header of another magazine", false, otherNext, false},
        {"parallel: damaged header of another magazine", false, damaged(otherNext, kPageUnits), false},
        {"parallel: another magazine's header with its row address damaged", false, damaged(otherNext, kRowAddress), false},
        {"serial: header of another magazine", true, otherSerial, true},
        {"serial: damaged header of another magazine", true, damaged(otherSerial, kPageUnits), true},
        {"serial: another magazine's header with its row address damaged", true, damaged(otherSerial, kRowAddress), true},
        {"serial: time filling header of another magazine", true, header(other, 0xF, 0xF, "filler", serial), true},
    };
}

class Teletext : public ::testing::Test {
protected:
    void SetUp() override {
        DemuxInit();
        PES_Init();
        canvas_.registerWith();
        ASSERT_EQ(ST_Init(), 0);
        ASSERT_EQ(ST_TeletextOpen(teletextInfo()), 0);
    }
    // The component's tasks run on: closing the object is what stops them drawing into the
    // canvas before it goes.
    void TearDown() override { ST_ObjectClose(); }
    void send(const std::vector<Bytes> &units) {
        const Bytes packet = pes(units);
        ASSERT_EQ(ST_PesPacketSend(packet.data(), packet.size()), 0);
    }
    virtual ~Teletext() = default;
    // Returns once the main task has decoded everything sent before.
    virtual void sync() {
        const std::string text = "sync " + std::to_string(++syncs_);
        send({header(kSyncMagazine, 9, 9, "sync"), row(kSyncMagazine, 1, text)});
        ASSERT_TRUE(eventually(
            [&] {
                const Stored s = stored(kSyncMagazine, 99);
                if (!(s.rows & 2)) return false;
                const u8 *unit = s.units.data() + TTX_UNIT_SIZE;
                for (size_t i = 0; i < text.size(); ++i) {
                    if (module_teletextInvChar(unit[6 + i]) != static_cast<u8>(text[i])) return false;
                }
                return true;
            },
            kWaitMs));
    }
    // A whole page: header and rows 1 to 23 with `rows` given by number.
    std::vector<Bytes> page(u8 magazine, u8 tens, u8 units, const std::vector<std::pair<u8, std::string>> &rows,
                            const std::string &headerText = "header") {
        std::vector<Bytes> out{header(magazine, tens, units, headerText)};
        for (const auto &r : rows) out.push_back(row(magazine, r.first, r.second));
        return out;
    }
    Canvas canvas_;
    int syncs_ = 0;
};

// ---- Bytes ------------------------------------------------------------------------------------

TEST(TeletextBytes, HammingCorrectsOneBitAndRefusesTwo) {
    for (u8 n = 0; n < 16; ++n) {
        const u8 code = ham(n);
        EXPECT_EQ(module_teletextHamming84(code), n);
        for (int bit = 0; bit < 8; ++bit) {
            EXPECT_EQ(module_teletextHamming84(static_cast<u8>(code ^ (1 << bit))), n) << "one bit corrected";
            for (int other = bit + 1; other < 8; ++other) {
                EXPECT_EQ(module_teletextHamming84(static_cast<u8>(code ^ (1 << bit) ^ (1 << other))), 0xFF);
            }
        }
    }
}

TEST(TeletextBytes, CharactersWithBadParityBecomeSpaces) {
    for (u8 c = 0; c < 0x80; ++c) {
        EXPECT_EQ(module_teletextInvChar(parity(c)), c);
        EXPECT_EQ(module_teletextInvChar(static_cast<u8>(parity(c) ^ 0x10)), 0x20);
    }
}

// ---- Page store -------------------------------------------------------------------------------

TEST_F(Teletext, OneTransportPacketOfThreeUnitsStoresThree) {
    const Bytes packet = pes({header(2, 3, 4, "x"), row(2, 1, "one"), row(2, 2, "two")});
    ASSERT_EQ(packet.size(), 184u);
    ASSERT_EQ(ST_PesPacketSend(packet.data(), packet.size()), 0);
    sync();
    const Stored s = stored(2, 34);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.rows, 0x7u);
}

// The rows of a page stay under a header of the same page, unless it erases or updates the page
// or is another sub-page of it (a rotating page need not send every row on every sub-page).
TEST_F(Teletext, ErasePageUpdateAndSubPageHeadersDropTheOldRows) {
    const struct {
        bool c4, c8;
        u16 subcode;  // of the second header; the first has 0001
        u32 rows;     // after the second header and its row 3
    } cases[] = {{false, false, 0x0001, 0xF}, {true, false, 0x0001, 0x9}, {false, true, 0x0001, 0x9},
                 {true, true, 0x0001, 0x9},   {false, false, 0x0002, 0x9}, {false, false, 0x3F7F, 0x9}};
    u8 units = 0;
    for (const auto &c : cases) {
        HeaderFlags first;
        first.subcode = 0x0001;
        send({header(3, 1, units, "first", first), row(3, 1, "a"), row(3, 2, "b")});
        HeaderFlags flags;
        flags.c4 = c.c4;
        flags.c8 = c.c8;
        flags.subcode = c.subcode;
        send({header(3, 1, units, "second", flags), row(3, 3, "c")});
        sync();
        EXPECT_EQ(stored(3, 10 + units).rows, c.rows) << "C4 " << c.c4 << " C8 " << c.c8 << " sub-code " << c.subcode;
        ++units;
    }
}

TEST_F(Teletext, RowsWithoutAGoodHeaderOfTheirMagazineAreDropped) {
    // Before any header of magazine 2.
    send({row(2, 5, "lost")});
    sync();
    EXPECT_EQ(stored(2, 0).rows, 0u);

    // After a header whose C7-C14 byte cannot be corrected, rows do not go to the page before it.
    send({header(2, 1, 0, "good"), row(2, 1, "kept")});
    Bytes damaged = header(2, 1, 1, "damaged");
    damaged[12] ^= 0x03;
    send({damaged, row(2, 2, "lost")});
    Bytes damagedSubcode = header(2, 1, 2, "damaged");
    damagedSubcode[9] ^= 0x81;
    send({damagedSubcode, row(2, 3, "lost")});
    sync();
    EXPECT_EQ(stored(2, 10).rows, 0x3u);
    EXPECT_EQ(stored(2, 11).rows, 0u);
    EXPECT_EQ(stored(2, 12).rows, 0u);

    // Pages with a hex digit are not stored, nor do they land on a decimal page (15A is not 160).
    send({header(1, 5, 0xA, "hex"), row(1, 1, "lost")});
    send({header(4, 0xF, 0xF, "time filling"), row(4, 1, "lost")});
    sync();
    EXPECT_EQ(stored(1, 60).rows, 0u);
    for (u32 page = 0; page < 100; ++page) EXPECT_EQ(stored(4, page).rows, 0u) << page;
}

TEST_F(Teletext, RowsAfterAHeaderThatEndsThePageAreNotFiledToIt) {
    u8 number = 10;  // each case on a page of its own, 1/10 onwards; the next page is 1/60
    for (const Interruption &c : interruptions(1, 6, 0)) {
        SCOPED_TRACE(c.name);
        HeaderFlags flags;
        flags.serial = c.serial;
        send({header(1, number / 10, number % 10, "page", flags), row(1, 1, "row 1"), c.unit, row(1, 2, "row 2")});
        sync();
        EXPECT_EQ(stored(1, number).rows, c.endsPage ? 0x3u : 0x7u);
        ++number;
    }
}

TEST_F(Teletext, UnitsThatAreNotTeletextAreSkipped) {
    Bytes shortUnit = row(5, 1, "short");
    shortUnit[1] = 0x2B;
    const Bytes stuffing{0xFF, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
    send({header(5, 0, 0, "h"), shortUnit, stuffing, row(5, 2, "two")});
    // A stuffing unit whose length runs past the packet ends it.
    send({row(5, 3, "three"), Bytes{0xFF, 0x80, 0xFF}});
    sync();
    EXPECT_EQ(stored(5, 0).rows, 0xDu);
}

// ---- Hand-over and rendering -------------------------------------------------------------------

TEST_F(Teletext, Row23OfTheSelectedPageHandsItOverOnce) {
    std::vector<std::pair<u8, std::string>> rows;
    for (u8 r = 1; r <= 22; ++r) rows.push_back({r, "row " + std::to_string(r)});
    send(page(1, 0, 0, rows));
    sync();
    EXPECT_EQ(canvas_.fullPages(), 0) << "no row 23 yet";
    send({row(1, 23, "last row")});
    ASSERT_TRUE(eventually([&] { return canvas_.fullPages() == 1; }, kWaitMs));
    send({row(1, 5, "again"), row(2, 23, "other page")});
    send({row(1, 23, "last row")});
    ASSERT_TRUE(eventually([&] { return canvas_.fullPages() >= 2; }, kWaitMs));
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(canvas_.fullPages(), 2);
    EXPECT_EQ(canvas_.textAt(1, 0, 8), "row 1    ");
    EXPECT_EQ(canvas_.textAt(5, 0, 8), "again    ");
    EXPECT_EQ(canvas_.textAt(0, 8, 13), "header");
}

// A page need not send row 23: the next header of its magazine ends it (any magazine's in serial
// mode, a filler page with hex digits too, a damaged one too); a header of another magazine does
// not in parallel mode.
TEST_F(Teletext, APageWithoutRow23IsHandedOverWhenAHeaderEndsIt) {
    struct Case {
        const char *name;
        u8 magazine;
        u8 tens;
        u8 units;
        bool serial;
        int pages;
        size_t damagedByte = 0;
        bool erase = false;
        u16 subcode = 0;
    };
    const Case cases[] = {
        {"next page of its magazine", 1, 0, 1, false, 1},
        {"the same page again, erased", 1, 0, 0, false, 1, 0, true},
        {"the next sub-page of the page", 1, 0, 0, false, 1, 0, false, 1},
        {"filler page of its magazine", 1, 0x0F, 0x0F, false, 1},
        {"next page of its magazine, page number damaged", 1, 0, 1, false, 1, kPageUnits},
        {"next page of its magazine, row address damaged", 1, 0, 1, false, 1, kRowAddress},
        {"another magazine, serial", 3, 0, 0, true, 1},
        {"another magazine, parallel", 3, 0, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        canvas_.clear();
        send(page(1, 0, 0, {{1, "no row 23"}, {22, "row 22"}}));
        sync();
        EXPECT_EQ(canvas_.fullPages(), 0) << "the page has not ended";
        HeaderFlags flags;
        flags.serial = c.serial;
        flags.c4 = c.erase;
        flags.subcode = c.subcode;
        const Bytes next = header(c.magazine, c.tens, c.units, "next", flags);
        send({c.damagedByte ? damaged(next, c.damagedByte) : next});
        sync();
        if (c.pages) {
            ASSERT_TRUE(eventually([&] { return canvas_.fullPages() == c.pages; }, kWaitMs));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(canvas_.fullPages(), c.pages);
        if (c.pages) {
            EXPECT_EQ(canvas_.textAt(1, 0, 8), "no row 23");
        }
    }
}

TEST_F(Teletext, ASelectedPageIsShownFromTheStoreAtTheNextUnit) {
    send(page(2, 4, 2, {{1, "stored page"}}));
    sync();
    ST_teletextSetPage(242);
    sync();
    ASSERT_TRUE(eventually([&] { return canvas_.fullPages() == 1; }, kWaitMs));
    EXPECT_EQ(canvas_.textAt(1, 0, 10), "stored page");
}

// A page may still be composed, or wait in the queue, when the next is handed over: each is
// composed with nothing of the one before.
TEST_F(Teletext, EachPageIsComposedWithNothingOfThePageBefore) {
    renderNow(page(1, 0, 1, {{1, "first page"}, {3, "its third row"}}));
    renderNow(page(1, 0, 2, {{2, "second page"}}));
    EXPECT_EQ(canvas_.textAt(1, 0, 12), std::string(13, ' '));
    EXPECT_EQ(canvas_.textAt(2, 0, 10), "second page");
    EXPECT_EQ(canvas_.textAt(3, 0, 12), std::string(13, ' '));
}

TEST_F(Teletext, AMissingPageShowsTheSearchTitleAndAHeaderAloneIsNotDrawn) {
    send({header(1, 5, 0, "header only")});
    sync();
    ST_teletextSetPage(150);
    sync();
    ASSERT_TRUE(eventually(
        [&] {
            for (const Canvas::Draw &d : canvas_.draws()) {
                if (d.x == 86 && d.y == 0 && d.width >= 13 * TTX_CELL_WIDTH) return true;
            }
            return false;
        },
        kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(canvas_.fullPages(), 0);
}

// A page selected while the main task hands another one over is shown at the next unit, without
// waiting for its row 23: the host selects it from inside the hand-over (the search title's erase).
std::atomic<bool> g_selectOnErase{false};
std::atomic<int> g_fullPages{0};

TEST_F(Teletext, APageSelectedDuringAHandOverIsNotLost) {
    ST_RegisterDrawBitmap(this, [](void *, u16, u16, u16 x, u16 y, const Bitmap_T *b) {
        if (x == 86 && y == 0 && b->width == 25 * TTX_CELL_WIDTH && g_selectOnErase.exchange(false)) ST_teletextSetPage(160);
        if (y == TTX_LINE_HEIGHT && b->height == TTX_PLANE_LINES) ++g_fullPages;
    });
    send(page(1, 5, 0, {{1, "page 150"}}, "same clock"));
    send(page(1, 6, 0, {{1, "page 160"}}, "same clock"));
    ST_teletextSetPage(170);  // missing: the search title is drawn
    sync();
    g_selectOnErase = true;
    ST_teletextSetPage(150);  // found: its hand-over erases the title, and the host selects 160
    sync();
    EXPECT_FALSE(g_selectOnErase.load()) << "the title was erased";
    EXPECT_EQ(ST_teletextGetPage(), 160u);
    EXPECT_TRUE(eventually([] { return g_fullPages.load() == 2; }, kWaitMs)) << "150, then 160 at the next unit";
}

// The clock digit (column 39) of successive headers of any page.
TEST_F(Teletext, TheHeaderClockIsRedrawnOnEachNewSecond) {
    auto clockDraws = [&] {
        int n = 0;
        for (const Canvas::Draw &d : canvas_.draws()) n += (d.x == 32 * TTX_CELL_WIDTH && d.y == 0) ? 1 : 0;
        return n;
    };
    // Before any page was shown a new second draws nothing.
    send({header(3, 0, 0, "                        12:00:01")});
    send({header(3, 0, 0, "                        12:00:02")});
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(clockDraws(), 0);

    send(page(1, 0, 0, {{23, "x"}}, "                        12:00:07"));
    ASSERT_TRUE(eventually([&] { return canvas_.fullPages() == 1; }, kWaitMs));
    // Each header in a PES packet of its own, so the block ends with it.
    for (const char *clock : {"12:00:08", "12:00:09", "12:00:10", "12:00:13", "12:00:15"}) {
        send({header(3, 0, 0, std::string(24, ' ') + clock)});
    }
    ASSERT_TRUE(eventually([&] { return clockDraws() == 3; }, kWaitMs));
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(clockDraws(), 3);
    EXPECT_EQ(canvas_.textAt(0, 32, 39), "12:00:10");
}

TEST_F(Teletext, SpacingAttributesAndGlyphs) {
    Bytes damaged = row(1, 2, "XYZ");
    damaged[6 + 1] ^= 0x08;
    const std::vector<Bytes> units = {
        header(1, 0, 0, "header"),
        row(1, 1, "\x01" "ABC\x1d\x07" "on red"),  // red ink; new background red from its own cell
        damaged,
        row(1, 3, "\x11" "A\x7f\x1a\x7f"),        // mosaic red: a capital, a block, separated block
        row(1, 4, "\x08" "flash\x09" "steady"),
        row(1, 5, "\x0d" "BIG"),  // row 6 is absent and hidden; row 7 still drawn
        row(1, 7, "Seven"),
    };
    renderNow(units);
    ASSERT_EQ(canvas_.fullPages(), 1);
    auto inkColour = [&](int column, int rowNumber) {
        for (int y = 0; y < TTX_LINE_HEIGHT; ++y) {
            for (int x = 0; x < TTX_CELL_WIDTH; ++x) {
                const int px = column * TTX_CELL_WIDTH + x, py = rowNumber * TTX_LINE_HEIGHT + y;
                if (canvas_.inkAt(px, py)) return static_cast<int>(canvas_.colourAt(px, py));
            }
        }
        return -1;
    };
    auto paper = [&](int column, int rowNumber) { return canvas_.colourAt(column * TTX_CELL_WIDTH, rowNumber * TTX_LINE_HEIGHT + 19); };

    EXPECT_EQ(canvas_.alphaGlyphAt(1, 1), glyph('A'));
    EXPECT_EQ(inkColour(1, 1), TTX_COLOUR(1));
    EXPECT_EQ(paper(3, 1), TTX_BLACK);
    EXPECT_EQ(paper(4, 1), TTX_COLOUR(1)) << "new background acts on its own cell";
    EXPECT_EQ(inkColour(6, 1), TTX_WHITE);

    EXPECT_EQ(canvas_.textAt(2, 0, 2), "X Z") << "a byte with bad parity is a space";

    EXPECT_EQ(canvas_.alphaGlyphAt(1, 3), glyph('A')) << "mosaic capitals are letters";
    EXPECT_EQ(inkColour(1, 3), TTX_COLOUR(1));
    const auto block = canvas_.cellInk(2, 3);
    for (u16 line : block) EXPECT_EQ(line, 0xFFF0) << "a solid mosaic fills the cell";
    const auto separated = canvas_.cellInk(4, 3);
    EXPECT_NE(separated[0], 0);
    EXPECT_NE(separated[0], 0xFFF0) << "separated sixths leave a gap at the side";
    EXPECT_EQ(separated[5], 0) << "and at the bottom";

    EXPECT_EQ(inkColour(1, 4), (40 + 8 * 0 + 7)) << "flashing white on black";
    EXPECT_EQ(inkColour(7, 4), TTX_WHITE);

    EXPECT_NE(canvas_.cellInk(1, 6), (std::array<u16, TTX_LINE_HEIGHT>{})) << "lower half of the double height";
    EXPECT_EQ(canvas_.textAt(7, 0, 4), "Seven");
}

TEST_F(Teletext, NationalOptionOfTheHeaderPicksTheCharacters) {
    const struct {
        u8 option;
        u32 codePoint;  // of 0x7B
    } cases[] = {{0, 0x00BC}, {1, 0x00E4}, {2, 0x00E4}, {3, 0x00E0}, {4, 0x00E2}, {5, 0x00FC}, {6, 0x00E1}};
    for (const auto &c : cases) {
        HeaderFlags flags;
        flags.option = c.option;
        renderNow({header(1, 0, 0, "h", flags), row(1, 1, "{")});
        EXPECT_EQ(module_teletextCodePointOf(static_cast<u8>(canvas_.alphaGlyphAt(0, 1))), c.codePoint) << int(c.option);
    }
}

// ---- Navigation and links -------------------------------------------------------------------

TEST_F(Teletext, UpAndDownStopAtTheEndsAndOriginalGoesBack) {
    ST_teletextSetPage(899);
    ST_teletextUpPage();
    EXPECT_EQ(ST_teletextGetPage(), 899u);
    ST_teletextSetPage(100);
    ST_teletextDownPage();
    EXPECT_EQ(ST_teletextGetPage(), 100u);
    ST_teletextUpPage();
    EXPECT_EQ(ST_teletextGetPage(), 101u);
    ST_teletextSetPage(99);
    ST_teletextSetPage(900);
    EXPECT_EQ(ST_teletextGetPage(), 101u);

    ST_teletextSetPage(100);
    ST_teletextSetPage(200);
    ST_teletextSetPage(300);
    ST_teletextOriginalPage();
    EXPECT_EQ(ST_teletextGetPage(), 200u);
    ST_teletextOriginalPage();
    EXPECT_EQ(ST_teletextGetPage(), 300u);
    ST_teletextHomePage();
    EXPECT_EQ(ST_teletextGetPage(), 100u);
}

TEST_F(Teletext, InSubtitleModeHomeAndSetMoveButUpDownAndOriginalDoNot) {
    ASSERT_EQ(ST_TeletextSubtitleOpen(8, 0x88, teletextInfo()), 0);
    EXPECT_EQ(ST_teletextGetPage(), 888u);
    ST_teletextUpPage();
    ST_teletextDownPage();
    EXPECT_EQ(ST_teletextGetPage(), 888u);
    ST_teletextSetPage(150);
    EXPECT_EQ(ST_teletextGetPage(), 150u);
    ST_teletextOriginalPage();
    EXPECT_EQ(ST_teletextGetPage(), 150u);
    ST_teletextHomePage();
    EXPECT_EQ(ST_teletextGetPage(), 100u);
    EXPECT_EQ(ST_TeletextSubtitleClose(), 0);
    EXPECT_EQ(ST_teletextGetPage(), 100u);
}

TEST_F(Teletext, PageNumbersInTheTextBecomeLinks) {
    const struct {
        const char *text;
        std::vector<u32> pages;
    } cases[] = {
        {"News 123", {123}},        {"1234", {}},         {"0123", {}},          {"923", {}},
        {"p.123 p.456", {123, 456}}, {"12", {}},           {"\x02" "777\x07 x", {777}},
    };
    for (const auto &c : cases) {
        renderNow({header(1, 0, 0, "h"), row(1, 1, c.text)});
        std::vector<u32> pages(50);
        pages.resize(module_teletextLinks(pages.data(), 50));
        std::sort(pages.begin(), pages.end());
        EXPECT_EQ(pages, c.pages) << c.text;
    }
}

TEST_F(Teletext, TheSelectedLinkBlinksAndLeadsToItsPage) {
    renderNow({header(1, 0, 0, "h"), row(1, 2, "See 345")});
    teletextDownLink();
    const u16 x = 4 * TTX_CELL_WIDTH, y = 2 * TTX_LINE_HEIGHT;
    ASSERT_TRUE(eventually(
        [&] {
            int n = 0;
            for (const Canvas::Draw &d : canvas_.draws()) n += (d.x == x && d.y == y && d.width == 36) ? 1 : 0;
            return n >= 2;
        },
        kWaitMs));
    teletextOkLink();
    EXPECT_EQ(ST_teletextGetPage(), 345u);
}

// The link task's rounds go on only while a link is selected; otherwise it sleeps until a selection
// wakes it (the blink test above starts from a sleeping task).
TEST_F(Teletext, TheLinkRoundAsksForTheNextOnlyWhileALinkIsSelected) {
    renderNow({header(1, 0, 0, "h"), row(1, 2, "See 345")});
    EXPECT_EQ(module_showLinkStage(), 0) << "nothing selected";
    teletextDownLink();
    EXPECT_EQ(module_showLinkStage(), 1);
    module_teletextRefurbishLink();
    EXPECT_EQ(module_showLinkStage(), 0) << "the old highlight drawn plain, nothing selected";
}

// The host may free its surface once the close returns: a link highlight being drawn then is
// waited for, and none follows.
std::atomic<bool> g_inDraw{false};
std::atomic<int> g_linkDraws{0};

TEST_F(Teletext, ACloseWaitsForTheDrawInProgressAndNoneFollows) {
    ST_RegisterDrawBitmap(this, [](void *, u16, u16, u16, u16, const Bitmap_T *b) {
        if (b->width != 36) return;  // only the link's three digits
        g_inDraw = true;
        ++g_linkDraws;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_inDraw = false;
    });
    renderNow({header(1, 0, 0, "h"), row(1, 2, "See 345")});
    teletextDownLink();
    ASSERT_TRUE(eventually([] { return g_inDraw.load(); }, kWaitMs));
    ASSERT_EQ(ST_ObjectClose(), 0);
    EXPECT_FALSE(g_inDraw.load()) << "the close returned while the link task was drawing";
    const int drawn = g_linkDraws.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * ST_LINK_PERIOD_MS));
    EXPECT_EQ(g_linkDraws.load(), drawn);
}

TEST_F(Teletext, ThePaletteIsTheTeletextOneWhileAnObjectIsOpen) {
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    EXPECT_EQ(bits, 8);
    ASSERT_EQ(palette, module_dataColorRGB);
    const u8 red[4] = {255, 0, 0, 255}, halfBlue[4] = {0, 0, 0x77, 255};
    EXPECT_EQ(std::memcmp(palette + TTX_COLOUR(1) * 4, red, 4), 0);
    EXPECT_EQ(std::memcmp(palette + 12 * 4, halfBlue, 4), 0);
    ST_ObjectClose();
    ST_GetCurPalette(&palette, &bits);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(palette, module_dataColorRGB);
}

// ---- Teletext subtitles ----------------------------------------------------------------------

class TeletextSubtitles : public Teletext {
protected:
    void SetUp() override {
        Teletext::SetUp();
        module_teletextSetRowSink(keepPicture);
        ASSERT_EQ(ST_TeletextSubtitleOpen(8, 0x88, teletextInfo()), 0);
        teletextRegisterVBIOutput([](const u8 *, u64) { ++decoded(); });
    }
    static std::atomic<int> &decoded() {
        static std::atomic<int> count{0};
        return count;
    }
    // Nothing is stored in this mode: the VBI output hook, called after every packet, tells when
    // the main task is through.
    void sync() override {
        const int before = decoded().load();
        send({});
        ASSERT_TRUE(eventually([&] { return decoded().load() > before; }, kWaitMs));
    }
};

TEST_F(TeletextSubtitles, RowsOfTheSubtitlePageBecomePictures) {
    HeaderFlags erase;
    erase.c4 = true;
    send({header(0, 8, 8, "", erase, 0x03), row(0, 20, "\x0d\x0b\x0bHello\x0a\x0a", 0x03),
          row(0, 22, "\x04\x0b\x0b" "Blue\x0a\x0a", 0x03), row(0, 24, "\x0b\x0bLast\x0a\x0a", 0x03)});
    send({header(0, 8, 7, "other"), row(0, 21, "\x0b\x0bNot this\x0a\x0a")});
    send({header(1, 8, 8, "other"), row(1, 21, "\x0b\x0bNor this\x0a\x0a")});
    ASSERT_TRUE(eventually([&] { return pictures().size() >= 4; }, kWaitMs));
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Picture> got = pictures();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].rgba.empty()) << "the erase header clears at once";
    EXPECT_EQ(got[0].clearFirst, 1);
    EXPECT_EQ(pictureText(got[1], TTX_WHITE), " Hello ");
    EXPECT_EQ(got[1].height, 2 * TTX_LINE_HEIGHT) << "double height";
    EXPECT_EQ(got[1].x, 121 + 2 * TTX_CELL_WIDTH);
    EXPECT_EQ(got[1].y, 24 + 20 * TTX_LINE_HEIGHT - 3);
    EXPECT_EQ(pictureText(got[2], TTX_WHITE), " Blue ") << "blue on black is shown white";
    EXPECT_EQ(pictureText(got[3], TTX_WHITE), " Last ");
    EXPECT_EQ(got[3].y, 24 + 24 * TTX_LINE_HEIGHT - 1);

    // The same row again draws nothing; a changed one draws anew.
    send({header(0, 8, 8, "", {}, 0x03), row(0, 20, "\x0d\x0b\x0bHello\x0a\x0a", 0x03)});
    send({row(0, 20, "\x0d\x0b\x0b" "Again\x0a\x0a", 0x03)});
    ASSERT_TRUE(eventually([&] { return pictures().size() >= 5; }, kWaitMs));
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(pictures().size(), 5u);
    EXPECT_EQ(pictureText(pictures()[4], TTX_WHITE), " Again ");
}

TEST_F(TeletextSubtitles, RowsAfterAHeaderThatEndsTheSubtitlePageAreNotShown) {
    const auto shown = [](const std::string &text) {
        for (const Picture &p : pictures()) {
            if (!p.rgba.empty() && pictureText(p, TTX_WHITE).find(text) != std::string::npos) return true;
        }
        return false;
    };
    int number = 0;
    for (const Interruption &c : interruptions(0, 8, 9)) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++number);
        HeaderFlags flags;
        flags.serial = c.serial;
        send({header(0, 8, 8, "", flags, 0x03), row(0, 20, "\x0b\x0bkept" + id + "\x0a\x0a", 0x03), c.unit,
              row(0, 22, "\x0b\x0blost" + id + "\x0a\x0a", 0x03)});
        // Rows are drawn in order: once a row sent after it shows, the lost one would have too.
        send({header(0, 8, 8, "", flags, 0x03), row(0, 21, "\x0b\x0b" "end" + id + "\x0a\x0a", 0x03)});
        ASSERT_TRUE(eventually([&] { return shown("end" + id); }, kWaitMs));
        EXPECT_TRUE(shown("kept" + id));
        EXPECT_EQ(shown("lost" + id), !c.endsPage);
    }
}

// What the display round shows the host: "clear WxH" and "draw WxH at x,y" (size from the PNG's
// IHDR).
struct BmpHost {
    std::mutex lock;
    std::vector<std::string> calls;
    static BmpHost &get() {
        static BmpHost &host = *new BmpHost;
        return host;
    }
    static u32 be32(const u8 *p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }
    void registerWith() {
        ST_RegisterTransparentBox(this, [](void *h, const Rect_T *r) {
            static_cast<BmpHost *>(h)->add("clear " + std::to_string(r->width) + "x" + std::to_string(r->height));
        });
        ST_RegisterDrawBmp(this, [](void *h, u16, u16, u16 x, u16 y, i64 size, const u8 *png) {
            const std::string dims = size >= 24 ? std::to_string(be32(png + 16)) + "x" + std::to_string(be32(png + 20)) : "?";
            static_cast<BmpHost *>(h)->add("draw " + dims + " at " + std::to_string(x) + "," + std::to_string(y));
        });
    }
    void add(std::string call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

std::atomic<int> g_osdMessages{0};
void countedOsd(const ST_TeletextOsdMsg_T *msg) {
    module_teletextOsdStage(msg);
    ++g_osdMessages;
}

// Without a sink the rows go as PNGs into the picture ring and show at the next display round
// that has an audio clock; the test runs the rounds.
class TeletextSubtitleRing : public TeletextSubtitles {
protected:
    void SetUp() override {
        TeletextSubtitles::SetUp();
        BmpHost::get().registerWith();
        ST_EngineStages_T stages{};
        stages.teletextPacket = module_teletextMainStage;
        stages.teletextOsd = countedOsd;
        stages.showLink = module_showLinkStage;
        module_SetEngineStages(&stages);
        module_teletextSetRowSink(nullptr);
        module_SetAudioPid(static_cast<u16>(module_GetAudioPid() + 1));  // an empty clock ring
        module_DropAllSubtitleInfo();
        BmpHost::get().take();
    }
    // The component's own stages again.
    void TearDown() override {
        TeletextSubtitles::TearDown();
        ST_EngineStages_T stages{};
        stages.teletextPacket = module_teletextMainStage;
        stages.teletextOsd = module_teletextOsdStage;
        stages.showLink = module_showLinkStage;
        stages.displayTick = module_SubtitleDisplayTick;
        stages.subtitleSegment = module_SubtitleSegment;
        module_SetEngineStages(&stages);
    }
    // Sends units and waits until the OSD task has handled `messages` more.
    void sendDrawn(const std::vector<Bytes> &units, int messages) {
        const int before = g_osdMessages.load();
        send(units);
        ASSERT_TRUE(eventually([&] { return g_osdMessages.load() >= before + messages; }, kWaitMs));
    }
    static void tick() {
        static i64 clock = 90000;
        clock += 4500;  // one 50 ms round
        ASSERT_EQ(Module_UpdatePTSByAudioQueue((clock + ST_AUDIO_PTS_LEAD) * 300), 0);
        module_SubtitleDisplayTick();
    }
};

TEST_F(TeletextSubtitleRing, AnEraseClearsAndRowsShowAtTheNextRoundThenAPidChangeKeepsThem) {
    HeaderFlags erase;
    erase.c4 = true;
    sendDrawn({header(0, 8, 8, "", erase, 0x03), row(0, 20, "\x0d\x0b\x0bHello\x0a\x0a", 0x03)}, 2);
    EXPECT_TRUE(BmpHost::get().take().empty()) << "nothing shows before a round";
    tick();
    EXPECT_EQ(BmpHost::get().take(), (std::vector<std::string>{"clear 720x576", "draw 84x40 at 145,421"}));
    tick();
    EXPECT_TRUE(BmpHost::get().take().empty());

    // A header without C4 clears nothing; queued rows (PTS 0) outlive an audio PID change.
    sendDrawn({header(0, 8, 8, "", {}, 0x03), row(0, 22, "\x0b\x0b" "Bye\x0a\x0a", 0x03)}, 2);
    module_SetAudioPid(static_cast<u16>(module_GetAudioPid() + 1));
    tick();
    EXPECT_EQ(BmpHost::get().take(), std::vector<std::string>{"draw 60x20 at 133,463"});
}

TEST_F(TeletextSubtitleRing, RowsStillQueuedAtTheCloseDoNotShowUnderTheNextObject) {
    HeaderFlags erase;
    erase.c4 = true;
    sendDrawn({header(0, 8, 8, "", erase, 0x03), row(0, 20, "\x0b\x0bHello\x0a\x0a", 0x03)}, 2);
    ASSERT_EQ(ST_TeletextSubtitleClose(), 0);
    SubtitleEsInfo_T dvb{};
    dvb.kind = ST_SUBTITLE_KIND;  // PID 0: no PES filter
    ASSERT_EQ(ST_SubtitleOpen(dvb), 0);
    BmpHost::get().take();
    tick();
    EXPECT_TRUE(BmpHost::get().take().empty());
    ST_SubtitleClose();
}

// The OSD task held back: what the main task hands over waits in the OSD queue until the test
// lets it through.
struct OsdGate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = true;
};
OsdGate g_osdGate;

void heldOsd(const ST_TeletextOsdMsg_T *msg) {
    {
        std::unique_lock<std::mutex> guard(g_osdGate.lock);
        g_osdGate.opened.wait(guard, [] { return g_osdGate.open; });
    }
    countedOsd(msg);
}

class TeletextSubtitlesHeldBack : public TeletextSubtitles {
protected:
    void SetUp() override {
        TeletextSubtitles::SetUp();
        setOsdStage(heldOsd);
    }
    // The gate opens first, so the OSD task is not left waiting on it at the close.
    void TearDown() override {
        letOsdRun();
        TeletextSubtitles::TearDown();
        setOsdStage(module_teletextOsdStage);
    }
    static void setOsdStage(void (*osd)(const ST_TeletextOsdMsg_T *)) {
        ST_EngineStages_T stages{};
        stages.teletextPacket = module_teletextMainStage;
        stages.teletextOsd = osd;
        stages.showLink = module_showLinkStage;
        module_SetTeletextStages(&stages);
    }
    static void holdOsd() {
        std::lock_guard<std::mutex> guard(g_osdGate.lock);
        g_osdGate.open = false;
    }
    static void letOsdRun() {
        {
            std::lock_guard<std::mutex> guard(g_osdGate.lock);
            g_osdGate.open = true;
        }
        g_osdGate.opened.notify_all();
    }
};

// Rows of the transmission before an erase may still wait for the OSD task when the erase and the
// next transmission come: rows sent again unchanged after the erase are drawn again after its
// clear, or the screen would stay blank until the text changed.
TEST_F(TeletextSubtitlesHeldBack, RowsSentAgainAfterAnEraseAreDrawnAfterItsClear) {
    HeaderFlags erase;
    erase.c4 = true;
    const Bytes row20 = row(0, 20, "\x0b\x0bSame words\x0a\x0a", 0x03);
    const Bytes row22 = row(0, 22, "\x0b\x0bSame line\x0a\x0a", 0x03);
    holdOsd();
    const int before = g_osdMessages.load();
    const size_t earlier = pictures().size();
    send({header(0, 8, 8, "", {}, 0x03), row20, row22, header(0, 8, 8, "", erase, 0x03), row20, row22});
    sync();
    EXPECT_EQ(g_osdMessages.load(), before) << "the OSD task was held back";
    letOsdRun();
    ASSERT_TRUE(eventually([&] { return g_osdMessages.load() >= before + 6; }, kWaitMs));
    const std::vector<Picture> all = pictures();
    const std::vector<Picture> got(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(pictureText(got[0], TTX_WHITE), " Same words ");
    EXPECT_EQ(pictureText(got[1], TTX_WHITE), " Same line ");
    EXPECT_TRUE(got[2].rgba.empty());
    EXPECT_EQ(got[2].clearFirst, 1);
    EXPECT_EQ(pictureText(got[3], TTX_WHITE), " Same words ");
    EXPECT_EQ(pictureText(got[4], TTX_WHITE), " Same line ");
}

TEST_F(TeletextSubtitles, RowsLeftOverFromAClosedObjectAreNotDrawn) {
    ASSERT_EQ(ST_TeletextSubtitleClose(), 0);
    Bytes unit = row(0, 20, "\x0b\x0bLate\x0a\x0a");
    const ST_TeletextOsdMsg_T msg{3, 0, 1, unit.data()};
    module_teletextOsdStage(&msg);
    EXPECT_TRUE(pictures().empty());
}

}  // namespace
