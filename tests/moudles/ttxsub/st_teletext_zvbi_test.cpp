// Real teletext against libzvbi: every page libzvbi completes is drawn by the component from its
// own store at that moment, and each cell of rows 1 to 23 and of header columns 8 to 31 must show
// libzvbi's background and ink colours and libzvbi's character (mosaics: libzvbi's own drawing of
// the cell with its lines doubled).
//
// Both get the same data units, one at a time: libzvbi as sliced lines (Level 1, default region 0),
// the component through its main task's decoding. A completed page is compared before the unit that
// completed it reaches the component, since that unit (the next header) may erase the page.

#include <gtest/gtest.h>
#include <libzvbi.h>

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "st_teletext.h"
#include "ttx_builders.h"
#include "ttx_captures.h"
#include "zeb_test.h"

namespace {

using namespace ttxtest;

struct Completed {
    int pgno;
    int subno;
};

void onPage(vbi_event *event, void *user) {
    static_cast<std::vector<Completed> *>(user)->push_back({event->ev.ttx_page.pgno, event->ev.ttx_page.subno});
}

int bcd(int value) { return ((value >> 8) & 0xF) * 100 + ((value >> 4) & 0xF) * 10 + (value & 0xF); }
bool decimalPage(int pgno) { return ((pgno >> 4) & 0xF) <= 9 && (pgno & 0xF) <= 9; }

// Rows known to differ, both from damage on air:
// - row 3 of page 404's first transmission on the French PID: libzvbi drops the row for a parity
//   error; the component shows the damaged bytes as spaces in their row's colours;
// - row 15 of page 102's eighth transmission there arrives with a packet address damaged in three
//   bits, which Hamming 8/4 reads as row 22; libzvbi shows row 15 of the earlier transmission of the
//   same subpage from its cache, a store of one page per number has none.
bool excepted(u16 pid, int page, int transmission, int row) {
    return pid == 1068 && ((page == 404 && transmission == 1 && row == 3) || (page == 102 && transmission == 8 && row == 15));
}

class Comparison {
public:
    Comparison() {
        canvas_.registerWith();
        ST_Init();
        // The test's thread decodes and draws; the tasks only give back what reaches them.
        module_SetTeletextStages(nullptr);
        TeletextEsInfo_T info{};
        info.kind = ST_TELETEXT_KIND;
        ST_TeletextOpen(info);
    }
    // No draw into the canvas after the close.
    ~Comparison() { ST_ObjectClose(); }

    // Compares every page libzvbi completes on one PID, each time it completes it.
    void run(const std::string &path, u16 pid) {
        teletextClearBuffer();
        vbi_decoder *zvbi = vbi_decoder_new();
        vbi_teletext_set_level(zvbi, VBI_WST_LEVEL_1);
        vbi_teletext_set_default_region(zvbi, 0);
        std::vector<Completed> completed;
        vbi_event_handler_register(zvbi, VBI_EVENT_TTX_PAGE, onPage, &completed);
        double time = 0;
        for (const Bytes &packet : capturePes(path, pid)) {
            if (packet.size() < 9 || packet[3] != 0xBD) continue;
            const size_t start = 9 + static_cast<size_t>(packet[8]) + 1;  // after the data_identifier
            if (packet.size() <= start) continue;
            zeb::ByteReader units(packet.data() + start, packet.size() - start);
            while (units.remaining() >= 2) {
                const u8 id = units.peek(0);
                const u8 length = units.peek(1);
                const u8 *unit = units.bytes(static_cast<size_t>(length) + 2);
                if (!unit) break;
                if ((id != 0x02 && id != 0x03) || length != 44) continue;
                vbi_sliced sliced{};
                sliced.id = VBI_SLICED_TELETEXT_B;
                sliced.line = unit[2] & 0x1F;
                for (int i = 0; i < 42; ++i) sliced.data[i] = reverseBits(unit[4 + i]);
                time += 0.04;  // one line a frame: libzvbi wants time to move on between calls
                vbi_decode(zvbi, &sliced, 1, time);
                for (const Completed &c : completed) {
                    if (c.pgno < 0x100 || c.pgno > 0x899 || !decimalPage(c.pgno)) continue;
                    compare(zvbi, c, pid);
                }
                completed.clear();
                Bytes single{0x10};
                single.insert(single.end(), unit, unit + TTX_UNIT_SIZE);
                module_teletextMainStage(single.data(), single.size());
            }
        }
        vbi_decoder_delete(zvbi);
    }

    std::vector<std::string> mismatches;

private:
    void draw(int number) {
        std::vector<u8> units(TTX_STORED_ROWS * TTX_UNIT_SIZE);
        u32 count = 0, rows = 0;
        module_teletextGetPage(units.data(), static_cast<u32>(number / 100), static_cast<u32>(number % 100), &count, &rows);
        canvas_.clear();
        module_teletextClearPlanes();
        const ST_TeletextOsdMsg_T msg{2, 1, count, units.data()};
        module_teletextOsdStage(&msg);
        canvas_.copy(&colourPlane_, &inkPlane_);
    }

    void compare(vbi_decoder *zvbi, const Completed &c, u16 pid) {
        vbi_page pg;
        if (!vbi_fetch_vt_page(zvbi, &pg, c.pgno, c.subno, VBI_WST_LEVEL_1, 25, FALSE)) return;
        const int number = bcd(c.pgno);
        if (++transmissions_[{pid, number}] == 1) ++distinctPages_;
        draw(number);
        std::vector<uint32_t> pixels(static_cast<size_t>(pg.columns) * 12 * pg.rows * 10);
        vbi_draw_vt_page_region(&pg, VBI_PIXFMT_RGBA32_LE, pixels.data(), pg.columns * 12 * 4, 0, 0, pg.columns, pg.rows,
                                TRUE, TRUE);
        for (int row = 0; row <= 23; ++row) {
            for (int col = row == 0 ? 8 : 0; col <= (row == 0 ? 31 : 39); ++col) {
                const std::string what = compareCell(pg, pixels, row, col);
                if (what.empty() || excepted(pid, number, transmissions_[{pid, number}], row)) continue;
                std::ostringstream text;
                text << "PID " << pid << " page " << number << " (" << transmissions_[{pid, number}] << ") row " << row
                     << " col " << col << ": " << what;
                mismatches.push_back(text.str());
            }
        }
        vbi_unref_page(&pg);
    }

    std::string compareCell(const vbi_page &pg, const std::vector<uint32_t> &pixels, int row, int col) {
        const vbi_char ac = pg.text[row * pg.columns + col];
        std::ostringstream out;
        const int x = col * TTX_CELL_WIDTH, y = row * TTX_LINE_HEIGHT;
        int paper = -1, inkColour = -1;
        std::array<u16, TTX_LINE_HEIGHT> ink{};
        for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
            for (int px = 0; px < TTX_CELL_WIDTH; ++px) {
                const size_t at = static_cast<size_t>(y + line) * kCanvasWidth + x + px;
                if (inkPlane_[at]) ink[line] |= static_cast<u16>(0x8000u >> px);
                int &colour = inkPlane_[at] ? inkColour : paper;
                if (colour < 0) colour = colourPlane_[at];
            }
        }
        // Index 0 (cleared areas, a black background on the top row) is black as well.
        const int expectedPaper = TTX_COLOUR(ac.background);
        if (paper >= 0 && paper != expectedPaper && !(paper == 0 && ac.background == 0)) {
            out << "background " << paper << " not " << expectedPaper << "; ";
        }
        const int expectedInk = ac.flash ? (40 + 8 * ac.background + ac.foreground) & 0xFF : TTX_COLOUR(ac.foreground);
        if (inkColour >= 0 && inkColour != expectedInk) out << "ink " << inkColour << " not " << expectedInk << "; ";

        std::array<u16, TTX_LINE_HEIGHT> expected{};
        if (ac.unicode >= 0xEE00 && ac.unicode < 0xEF00) {
            // libzvbi's 12 x 10 drawing of the cell, lines doubled.
            const uint32_t fg = pg.color_map[ac.foreground];
            for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
                for (int px = 0; px < TTX_CELL_WIDTH; ++px) {
                    const uint32_t pixel = pixels[static_cast<size_t>(row * 10 + line / 2) * pg.columns * 12 + col * 12 + px];
                    if ((pixel & 0xFFFFFF) == (fg & 0xFFFFFF)) expected[line] |= static_cast<u16>(0x8000u >> px);
                }
            }
            if (pg.color_map[ac.foreground] == pg.color_map[ac.background]) return out.str();
        } else {
            const u8 glyph = module_teletextGlyphOf(ac.unicode);
            if (!glyph) {
                out << "no glyph for U+" << std::hex << ac.unicode;
                return out.str();
            }
            const u16 *rows = module_teletextGlyphRows(TTX_FONT_ALPHA, glyph);
            for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
                switch (ac.size) {
                    case VBI_DOUBLE_HEIGHT: expected[line] = rows[line / 2]; break;
                    case VBI_DOUBLE_HEIGHT2: expected[line] = rows[TTX_LINE_HEIGHT / 2 + line / 2]; break;
                    default: expected[line] = rows[line]; break;
                }
            }
        }
        if (ink != expected) out << "glyph differs from U+" << std::hex << ac.unicode << " size " << std::dec << ac.size;
        return out.str();
    }

    Canvas canvas_;
    std::vector<u8> colourPlane_, inkPlane_;  // the canvas after the page was drawn
    std::map<std::pair<u16, int>, int> transmissions_;

public:
    int distinctPages_ = 0;
};

std::string summary(const std::vector<std::string> &mismatches) {
    std::ostringstream out;
    out << mismatches.size() << " cells differ";
    for (size_t i = 0; i < mismatches.size() && i < 100; ++i) out << "\n  " << mismatches[i];
    return out.str();
}

TEST(TeletextAgainstZvbi, ItalianMultiplexFourPids) {
    ZEB_REQUIRE_STREAM(path, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    Comparison comparison;
    for (u16 pid : {576, 577, 578, 599}) comparison.run(path, pid);
    EXPECT_EQ(comparison.distinctPages_, 96);
    EXPECT_TRUE(comparison.mismatches.empty()) << summary(comparison.mismatches);
}

TEST(TeletextAgainstZvbi, FrenchSubtitleStream) {
    ZEB_REQUIRE_STREAM(path, "fr-teletext-subtitles.ts");
    Comparison comparison;
    comparison.run(path, 1068);
    EXPECT_EQ(comparison.distinctPages_, 98);
    EXPECT_TRUE(comparison.mismatches.empty()) << summary(comparison.mismatches);
}

}  // namespace
