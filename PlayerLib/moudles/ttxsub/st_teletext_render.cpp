// Teletext rendering (OSD task): a full page into the two screen planes handed to DrawBitmap in
// one piece, the top row straight to the host, the clock of header refreshes, the search title,
// and teletext subtitle rows drawn into RGBA pictures. Also the palette, the glyphs and the G0
// and mosaic maps.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "st_png.h"
#include "st_subtitle_ring.h"
#include "st_teletext.h"
#include "st_teletext_lock.h"

namespace {

// One drawable character. Bit 15 of a row is its leftmost pixel.
struct GlyphEntry {
    u32 codePoint;
    u16 rows[TTX_LINE_HEIGHT];
};
const GlyphEntry kGlyphs[] = {
#include "st_teletext_glyphs.inc"
};
// One more than the table's entries: entry i is glyph i + 1, and glyph 0 stands for a character
// the table lacks.
constexpr u32 kAlphaGlyphs = sizeof kGlyphs / sizeof kGlyphs[0] + 1;
static_assert(kAlphaGlyphs <= 256, "glyph indices are bytes");
constexpr u8 kSpaceGlyph = 1;  // code 0x20

// The character codes a national option replaces. The columns of kNationalSubsets follow this
// order, so the two must be changed together.
constexpr u8 kNationalPositions[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// Latin G0 national option subsets 0 to 6 at the positions above.
constexpr u16 kNationalSubsets[7][13] = {
    {0x00A3, 0x0024, 0x0040, 0x2190, 0x00BD, 0x2192, 0x2191, 0x0023, 0x2015, 0x00BC, 0x2016, 0x00BE, 0x00F7},
    {0x0023, 0x0024, 0x00A7, 0x00C4, 0x00D6, 0x00DC, 0x005E, 0x005F, 0x00B0, 0x00E4, 0x00F6, 0x00FC, 0x00DF},
    {0x0023, 0x00A4, 0x00C9, 0x00C4, 0x00D6, 0x00C5, 0x00DC, 0x005F, 0x00E9, 0x00E4, 0x00F6, 0x00E5, 0x00FC},
    {0x00A3, 0x0024, 0x00E9, 0x00B0, 0x00E7, 0x2192, 0x2191, 0x0023, 0x00F9, 0x00E0, 0x00F2, 0x00E8, 0x00EC},
    {0x00E9, 0x00EF, 0x00E0, 0x00EB, 0x00EA, 0x00F9, 0x00EE, 0x0023, 0x00E8, 0x00E2, 0x00F4, 0x00FB, 0x00E7},
    {0x00E7, 0x0024, 0x00A1, 0x00E1, 0x00E9, 0x00ED, 0x00F3, 0x00FA, 0x00BF, 0x00FC, 0x00F1, 0x00E8, 0x00E0},
    {0x0023, 0x016F, 0x010D, 0x0165, 0x017E, 0x00FD, 0x00ED, 0x0159, 0x00E9, 0x00E1, 0x011B, 0x00FA, 0x0161},
};
// Map 0 is plain, maps 1 to 7 the national options 0 to 6.
constexpr u32 kDefaultMap = 0;
constexpr u32 kMaps = 8;

// The renderer's fonts: glyph rows and widths of the alphanumeric and mosaic records.
struct Font {
    // Indexed by glyph. A glyph that was not filled in keeps width 0 and takes no room in a line
    // of text.
    std::array<std::array<u16, TTX_LINE_HEIGHT>, 256> rows{};
    std::array<u8, 256> width{};
};

struct Fonts {
    Font alpha;
    Font mosaic;
    // Glyph index by map and 7-bit character code.
    std::array<std::array<u8, 128>, kMaps> g0{};
};

// A linear search, used while the maps are built and for single lookups; drawing goes through the
// ready g0 maps instead.
u8 glyphOf(u32 codePoint) {
    for (u32 i = 0; i + 1 < kAlphaGlyphs; ++i) {
        if (kGlyphs[i].codePoint == codePoint) return static_cast<u8>(i + 1);
    }
    return 0;
}

// A mosaic character drawn from its sixths: two columns of 6 pixels, bands of 6, 8 and 6 lines;
// separated mosaics leave a gap on the left and at the bottom of each sixth.
std::array<u16, TTX_LINE_HEIGHT> mosaicRows(u8 code, bool separated) {
    // Bits 0 to 4 and bit 6 of the code select the sixths, left to right and top to bottom. Code
    // 0x61 gives 0x21: the top left and the bottom right sixth.
    const u8 bits = static_cast<u8>((code & 0x1F) | ((code & 0x40) >> 1));
    static constexpr int kBandTop[3] = {0, 6, 14};
    static constexpr int kBandLines[3] = {6, 8, 6};
    std::array<u16, TTX_LINE_HEIGHT> rows{};
    for (int band = 0; band < 3; ++band) {
        for (int side = 0; side < 2; ++side) {
            if (!(bits & (1 << (band * 2 + side)))) continue;
            // A separated sixth covers pixels 2 to 5 or 8 to 11 and loses its last two lines.
            const int left = side * 6 + (separated ? 2 : 0);
            const int right = side * 6 + 6;
            const int lines = kBandLines[band] - (separated ? 2 : 0);
            for (int line = 0; line < lines; ++line) {
                for (int x = left; x < right; ++x) rows[kBandTop[band] + line] |= static_cast<u16>(0x8000u >> x);
            }
        }
    }
    return rows;
}

Fonts makeFonts() {
    Fonts fonts;
    for (u32 i = 1; i < kAlphaGlyphs; ++i) {
        std::copy(std::begin(kGlyphs[i - 1].rows), std::end(kGlyphs[i - 1].rows), fonts.alpha.rows[i].begin());
        fonts.alpha.width[i] = TTX_CELL_WIDTH;
    }
    for (u32 code = 0x20; code < 0x80; ++code) {
        // Codes 0x40 to 0x5F have no mosaic: decodeRow draws them as letters even in mosaic mode.
        if (code >= 0x40 && code < 0x60) continue;
        fonts.mosaic.rows[code] = mosaicRows(static_cast<u8>(code), false);
        // The separated form sits 128 above the contiguous one, which is the offset decodeRow
        // adds.
        fonts.mosaic.rows[128 + code] = mosaicRows(static_cast<u8>(code), true);
        fonts.mosaic.width[code] = fonts.mosaic.width[128 + code] = TTX_CELL_WIDTH;
    }
    const u8 block = glyphOf(0x25A0);
    for (u32 map = 0; map < kMaps; ++map) {
        auto &g0 = fonts.g0[map];
        for (u32 c = 0; c < 0x20; ++c) g0[c] = 0x20;
        // Relies on the glyph table starting with codes 0x20 to 0x7E in order: "0" is 48, so its
        // glyph is 48 - 31 = 17.
        for (u32 c = 0x20; c < 0x7F; ++c) g0[c] = static_cast<u8>(c - 31);
        g0[0x7F] = block;
        if (map == kDefaultMap) continue;
        // Runs after the plain codes are filled in, since it overwrites 13 of them. A character
        // missing from the glyph table becomes glyph 0.
        for (u32 i = 0; i < 13; ++i) g0[kNationalPositions[i]] = glyphOf(kNationalSubsets[map - 1][i]);
    }
    return fonts;
}

const Fonts &fonts() {
    // Built on first use, and the language makes that initialisation safe between threads. The
    // result is const, so readers need no lock.
    static const Fonts instance = makeFonts();
    return instance;
}

const Font &font(u32 record) { return record == TTX_FONT_MOSAIC ? fonts().mosaic : fonts().alpha; }

// Index of a g0 map, one above the national option: 1 is option 0.
std::atomic<u32> g_pageMap{1};      // module_fontosd_teletext
std::atomic<u32> g_subtitleMap{1};  // module_fontosd_subtitle

// The screen planes (module_screen_buffer, module_screen_info_buffer) under ttx::screenAccess().
u8 *g_colourPlane = nullptr;
u8 *g_foregroundPlane = nullptr;
// Whatever paints into the planes must set this under the same lock, or module_teletextClearPlanes
// will skip its work and leave old pixels.
bool g_planesPainted = false;  // since they were last zeroed

// Set once a full page's header has been drawn. Until then, header refreshes draw no clock.
std::atomic<bool> g_pageShown{false};
// When set, it receives the subtitle row pictures in place of the picture ring.
std::atomic<ST_TeletextRowSink_T> g_rowSink{nullptr};

// Search title: its unit of glyphs and its state, under its own lock.
constexpr u32 kTitleGlyphs = 25;
// Length of "Searching", a space and three digits: 9 + 1 + 3. The progress of 0 to 12 is added to
// it, so 13 to 25 glyphs are shown, and 25 is the whole title.
constexpr u32 kTitleShownMin = 13;
constexpr u32 kTitleSteps = 13;
constexpr u16 kTitleX = 86;
struct SearchTitle {
    std::mutex lock;
    std::array<u8, kTitleGlyphs> glyphs{};
    bool enabled = false;
    bool searching = false;
    bool drawn = false;
    u32 progress = 0;
};
SearchTitle g_title;

// Back caption: the subtitle rows last drawn, under its own lock.
constexpr u32 kCaptionRows = 25;
// Holds the raw unit, to recognise a repeat, and the pixel span its text covered, to decide
// whether the old text needs erasing.
struct CaptionRow {
    std::array<u8, TTX_UNIT_SIZE> unit{};
    bool present = false;
    u16 spanX = 0;
    u16 spanWidth = 0;
};
std::mutex g_captionLock;
std::array<CaptionRow, kCaptionRows> g_backCaption;

// The packet number is split over two Hamming coded bytes: its lowest bit is bit 3 of the first,
// the other four are the second. With 0x9 and 0x2 the row is 1 + 4 = 5. If either byte can't be
// decoded the result is TTX_PACKETS, which callers reject as out of range.
u32 packetOf(const u8 *unit) {
    const u8 a = module_teletextHamming84(unit[4]);
    const u8 b = module_teletextHamming84(unit[5]);
    if (a == TTX_NO_PAGE || b == TTX_NO_PAGE) return TTX_PACKETS;
    return static_cast<u32>(a >> 3) | static_cast<u32>(b) << 1;
}

// Gives each pair of 3-bit colours its own index, from 40 to 103: foreground 3 on background 4 is
// 40 + 32 + 3 = 75.
u32 flashIndex(u32 fg, u32 bg) { return (40 + 8 * bg + fg) & 0xFF; }

// Eight and four pixels of a glyph line (the top bit the leftmost) as byte masks in memory order.
struct PixelMasks {
    // Built through byte arrays and memcpy, so the first byte in memory is the leftmost pixel
    // whatever the machine's byte order.
    std::array<u64, 256> eight{};
    std::array<u32, 16> four{};
    PixelMasks() {
        for (u32 v = 0; v < 256; ++v) {
            u8 bytes[8];
            for (int k = 0; k < 8; ++k) bytes[k] = (v & (0x80u >> k)) ? 0xFF : 0x00;
            std::memcpy(&eight[v], bytes, 8);
            // For values below 16 the four low bits were expanded into bytes 4 to 7.
            if (v < 16) std::memcpy(&four[v], bytes + 4, 4);
        }
    }
};
const PixelMasks g_masks;

// One glyph line of a full-width glyph: the first eight pixels, then four.
void paintCellLine(u8 *colour, u8 *ink, u16 bits, u64 fg64, u64 bg64) {
    // The cell is 12 pixels wide, so the top 12 bits of the row are used: eight here and four from
    // the next nibble.
    const u64 left = g_masks.eight[bits >> 8];
    const u32 right = g_masks.four[(bits >> 4) & 0xF];
    // Mask bytes are 0xFF or 0x00, so this picks foreground or background for eight pixels without
    // a branch.
    const u64 leftPixels = (bg64 & ~left) | (fg64 & left);
    const u32 rightPixels = (static_cast<u32>(bg64) & ~right) | (static_cast<u32>(fg64) & right);
    // Reduces the mask to 1 per set pixel, the value the slower pixel loop also writes to the
    // foreground plane.
    const u64 leftInk = left & 0x0101010101010101ull;
    const u32 rightInk = right & 0x01010101u;
    // memcpy because a cell can start at an address that is not aligned for an 8-byte store.
    std::memcpy(colour, &leftPixels, 8);
    std::memcpy(colour + 8, &rightPixels, 4);
    std::memcpy(ink, &leftInk, 8);
    std::memcpy(ink + 8, &rightInk, 4);
}

// Paints glyphs into the planes, pixel line y of the page being plane line y - LINE_HEIGHT.
void paintGlyphs(const Font &f, u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, bool doubleHeight) {
    std::lock_guard<std::mutex> screen(ttx::screenAccess());
    // The planes do not exist until module_teletextBuildRenderer has succeeded; until then
    // painting does nothing.
    if (!g_colourPlane || !g_foregroundPlane) return;
    g_planesPainted = true;
    const u64 fg64 = (fg & 0xFF) * 0x0101010101010101ull;
    const u64 bg64 = (bg & 0xFF) * 0x0101010101010101ull;
    const int height = TTX_LINE_HEIGHT * (doubleHeight ? 2 : 1);
    for (int i = 0; i < height; ++i) {
        const int line = y + i - TTX_LINE_HEIGHT;
        if (line < 0) continue;
        if (line >= TTX_PLANE_LINES) break;
        const int glyphLine = doubleHeight ? i / 2 : i;
        u8 *colour = g_colourPlane + static_cast<size_t>(line) * TTX_PAGE_WIDTH;
        u8 *ink = g_foregroundPlane + static_cast<size_t>(line) * TTX_PAGE_WIDTH;
        int px = x;
        for (u32 g = 0; g < count && px < TTX_PAGE_WIDTH; ++g) {
            const u8 glyph = glyphs[g];
            const u16 bits = f.rows[glyph][glyphLine];
            // The fast path writes whole cells, so it needs a full-width glyph that ends within
            // the line. A glyph cut by the right edge goes through the clipping loop below.
            if (f.width[glyph] == TTX_CELL_WIDTH && px + TTX_CELL_WIDTH <= TTX_PAGE_WIDTH) {
                paintCellLine(colour + px, ink + px, bits, fg64, bg64);
                px += TTX_CELL_WIDTH;
                continue;
            }
            for (int col = 0; col < f.width[glyph] && px < TTX_PAGE_WIDTH; ++col, ++px) {
                const bool set = bits & (0x8000u >> col);
                colour[px] = static_cast<u8>(set ? fg : bg);
                ink[px] = set ? 1 : 0;
            }
        }
    }
}

// Only points at the planes it is given, so the caller keeps them alive and unchanged until the
// drawing call returns.
Bitmap_T teletextBitmap(u64 width, u64 height, u8 *colour, u8 *ink) {
    Bitmap_T bitmap{};
    bitmap.format = 2;
    bitmap.objectMode = TELECAPTION_MODE;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 8;
    bitmap.colourPlane = colour;
    bitmap.foregroundPlane = ink;
    return bitmap;
}

u32 textWidth(const Font &f, const u8 *glyphs, u32 count) {
    u32 width = 0;
    for (u32 g = 0; g < count; ++g) width += f.width[glyphs[g]];
    return width;
}

// ---- Page rows ------------------------------------------------------------------------------

struct Cell {
    // The defaults make a white on black space, which is what columns before decodeRow's first
    // column stay.
    u8 glyph = kSpaceGlyph;
    u8 font = TTX_FONT_ALPHA;
    u8 fg = TTX_WHITE;
    u8 bg = TTX_BLACK;
    bool doubleHeight = false;
};

struct RowCells {
    std::array<Cell, TTX_COLUMNS> cells;
    // Makes drawCells clear two rows and drawPage skip the next one.
    bool hasDoubleHeight = false;
};

// The cells of one row with the spacing attributes applied where EN 300 706 puts them: set-at
// codes act on their own cell, set-after codes from the next one.
RowCells decodeRow(const u8 *unit, u32 row, u32 firstColumn) {
    const auto &g0 = fonts().g0[g_pageMap.load()];
    RowCells out;
    // Every row starts afresh with white alphanumerics on black. The background is kept twice:
    // bgIndex is the palette index, bgColour the 3-bit colour that flashIndex needs.
    u32 fg = 7, bgIndex = TTX_BLACK, bgColour = 0;
    bool flash = false, mosaic = false, separated = false, hold = false, doubleHeight = false;
    u8 held = 0;  // 0: a space
    const bool header = row == 0;
    const bool doubleHeightAllowed = row >= 1 && row <= 22;
    for (u32 col = firstColumn; col < TTX_COLUMNS; ++col) {
        // The row's text starts at byte 6, after the clock run-in, framing and address bytes.
        const u8 c = module_teletextInvChar(unit[6 + col]);
        Cell &cell = out.cells[col];
        if (c >= 0x20) {
            if (mosaic && (c < 0x40 || c >= 0x60)) {
                cell.glyph = static_cast<u8>(separated ? 128 + c : c);
                cell.font = TTX_FONT_MOSAIC;
                // Remembered so that later control codes can show it while hold is on. Letters
                // leave it as it is.
                held = cell.glyph;
            } else {
                cell.glyph = g0[c];
            }
        } else {
            switch (c) {  // set-at
                case 0x09: flash = false; break;
                case 0x0C:
                    // A change of height drops the held mosaic, as does a change between letters
                    // and mosaics further down.
                    if (doubleHeight) held = 0;
                    doubleHeight = false;
                    break;
                case 0x19: separated = false; break;
                case 0x1A: separated = true; break;
                case 0x1C:
                    bgColour = 0;
                    bgIndex = header ? 0 : TTX_BLACK;
                    break;
                case 0x1D:
                    // Takes the foreground in force before this cell. In the sequence 0x04, 0x1D,
                    // 0x07 the background turns blue at the second cell, and the text after the
                    // third is white.
                    bgColour = fg;
                    bgIndex = TTX_COLOUR(fg);
                    break;
                case 0x1E: hold = true; break;
                default: break;
            }
            // A control code shows as a space unless hold is on and a mosaic is held. Hold starts
            // at its own cell, but its release is a set-after code, so the releasing cell still
            // shows the mosaic.
            if (hold && held) {
                cell.glyph = held;
                cell.font = TTX_FONT_MOSAIC;
            }
        }
        // Recorded between the two switches: set-at codes already count for this cell, set-after
        // codes do not yet.
        cell.fg = static_cast<u8>(flash ? flashIndex(fg, bgColour) : TTX_COLOUR(fg));
        cell.bg = static_cast<u8>(bgIndex);
        cell.doubleHeight = doubleHeight;
        if (c >= 0x20) continue;
        switch (c) {  // set-after
            case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
                fg = c;
                if (mosaic) held = 0;
                mosaic = false;
                break;
            case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17:
                fg = c & 7;
                // In the header these codes change only the colour, so its text stays letters.
                if (!header) {
                    if (!mosaic) held = 0;
                    mosaic = true;
                }
                break;
            case 0x08: flash = true; break;
            case 0x0D:
                // Accepted in rows 1 to 22 only; elsewhere the code leaves the height as it is.
                if (doubleHeightAllowed) {
                    if (!doubleHeight) held = 0;
                    doubleHeight = true;
                    out.hasDoubleHeight = true;
                }
                break;
            case 0x1F: hold = false; break;
            default: break;
        }
    }
    return out;
}

// Compares everything but the glyph, because a run is drawn with a single font, colour pair and
// height.
bool sameRun(const Cell &a, const Cell &b) {
    return a.font == b.font && a.fg == b.fg && a.bg == b.bg && a.doubleHeight == b.doubleHeight;
}

// Draws columns first..last of decoded cells as runs: the background box, then the glyphs.
void drawCells(const RowCells &row, u32 rowNumber, u32 first, u32 last) {
    const u16 y = static_cast<u16>(rowNumber * TTX_LINE_HEIGHT);
    // Tall enough for both rows if the row has double height, since the row below is not drawn by
    // itself.
    const u16 boxHeight = static_cast<u16>(TTX_LINE_HEIGHT * (row.hasDoubleHeight ? 2 : 1));
    u32 start = first;
    while (start <= last) {
        u32 end = start + 1;
        while (end <= last && sameRun(row.cells[start], row.cells[end])) ++end;
        std::array<u8, TTX_COLUMNS> glyphs{};
        for (u32 i = start; i < end; ++i) glyphs[i - start] = row.cells[i].glyph;
        const Cell &cell = row.cells[start];
        Rect_T box;
        module_RectReset(&box, static_cast<u16>(start * TTX_CELL_WIDTH), y,
                         static_cast<u16>((end - start) * TTX_CELL_WIDTH), boxHeight);
        // The glyphs cover their box whole but for the lower row of a double-height row.
        if (rowNumber == 0 || row.hasDoubleHeight) module_teletextFillBox(&box, cell.bg);
        // Has to come after the fill: filling drops the links under the box, while this call
        // records the new ones.
        module_teletextOutText(cell.font, box.x, y, glyphs.data(), end - start, cell.fg, cell.bg,
                               cell.doubleHeight ? TTX_DOUBLE_HEIGHT : 0);
        start = end;
    }
}

// Columns 0 to 7 of a header carry the page address and control bits, bytes 6 to 13 of the unit,
// not text.
constexpr u32 kHeaderFirstColumn = 8;
constexpr u32 kClockFirstColumn = 32;

// A full page starts from clear planes, its absent rows cleared (and their links dropped), so
// nothing of the page composed before it shows through.
void clearForPage(const ST_TeletextOsdMsg_T *msg) {
    u32 rows = 0;
    for (u64 i = 0; i < msg->count; ++i) {
        const u32 row = packetOf(msg->packets + i * TTX_UNIT_SIZE);
        // The test also keeps undecodable packets, reported as TTX_PACKETS, from shifting out of
        // the mask.
        if (row < TTX_ROWS) rows |= 1u << row;
    }
    for (u32 row = 0; row < TTX_ROWS; ++row) {
        if (rows & (1u << row)) continue;
        Rect_T rect;
        module_RectReset(&rect, 0, static_cast<u16>(row * TTX_LINE_HEIGHT), TTX_PAGE_WIDTH, TTX_LINE_HEIGHT);
        // For row 0 this clears the host's picture directly; for the other rows it drops their
        // links and marks the planes painted.
        module_teletextFillBox(&rect, 0);
    }
    // Takes care of the rows that are present as well: double-height rows and short glyphs need
    // not cover all their old pixels.
    module_teletextClearPlanes();
}

void drawPage(const ST_TeletextOsdMsg_T *msg) {
    if (msg->fullPage) module_CloseVideo();
    // A lone header does not count as a page here and leaves the existing rows alone.
    if (msg->fullPage && msg->count >= 2) clearForPage(msg);
    // Matches no drawable row, so nothing is skipped until a double-height row sets it.
    u32 skipRow = TTX_PACKETS;
    for (u64 i = 0; i < msg->count; ++i) {
        const u8 *unit = msg->packets + i * TTX_UNIT_SIZE;
        const u32 row = packetOf(unit);
        if (row >= TTX_ROWS || row == skipRow) continue;
        if (row == 0) {
            if (msg->fullPage) {
                g_pageShown = true;
                // Bits 1 to 3 of this byte are the national option with its highest bit first: 0x2
                // gives option 4, 0x8 gives option 1.
                const u8 control = module_teletextHamming84(unit[13]);
                if (control != TTX_NO_PAGE) {
                    // Must precede decodeRow, which reads the page map set here. If the byte can't
                    // be decoded the previous map stays.
                    module_runtimeteletextlanguagechange(static_cast<u32>(((control >> 1) & 1) << 2 |
                                                                          ((control >> 2) & 1) << 1 | ((control >> 3) & 1)));
                }
                drawCells(decodeRow(unit, 0, kHeaderFirstColumn), 0, kHeaderFirstColumn, TTX_COLUMNS - 1);
            } else if (g_pageShown) {
                // A refresh redraws only the last columns, the clock, and leaves the page's own
                // header text in place.
                drawCells(decodeRow(unit, 0, kHeaderFirstColumn), 0, kClockFirstColumn, TTX_COLUMNS - 1);
            }
            continue;
        }
        const RowCells cells = decodeRow(unit, row, 0);
        drawCells(cells, row, 0, TTX_COLUMNS - 1);
        // The lower halves of the tall characters occupy the next row, so that row's packet, if it
        // follows, is ignored.
        if (cells.hasDoubleHeight) skipRow = row + 1;
    }
    // Only full pages of at least two units are handed over from the planes; the header has
    // already gone to the host.
    if (!msg->fullPage || msg->count < 2) return;
    // The host copies the planes during the call, so nothing draws into them meanwhile.
    std::lock_guard<std::mutex> screen(ttx::screenAccess());
    const Bitmap_T bitmap = teletextBitmap(TTX_PAGE_WIDTH, TTX_PLANE_LINES, g_colourPlane, g_foregroundPlane);
    // Placed one line height down, because the planes start at row 1.
    module_DrawBitmap(0, 0, 0, TTX_LINE_HEIGHT, &bitmap);
}

// ---- Subtitle rows ----------------------------------------------------------------------------

constexpr u16 kSubtitleOffsetX = 121;
constexpr u16 kSubtitleOffsetY = 24;
constexpr i64 kSubtitleTimeoutMs = 4000;
constexpr u32 kMaxRuns = 32;

// Glyphs that share colours and size. The position is in unscaled page pixels, and the factors
// repeat each pixel across and down.
struct SubtitleRun {
    u16 x = 0;
    u16 y = 0;
    std::vector<u8> glyphs;
    u32 fg = TTX_WHITE;
    u32 bg = TTX_BLACK;
    u32 heightFactor = 1;
    u32 widthFactor = 1;
};

// Rows drawn for a teletext subtitle object that has closed since must not reach the ring: a close
// moves the generation on and empties the ring under g_rowQueueLock, and a row is queued only
// under that lock and only while the generation it was drawn in is still current.
std::mutex g_rowQueueLock;
std::atomic<u64> g_rowGeneration{0};

// A row picture (or a clear-only item) as a PNG into the picture ring, shown at the next tick.
void queueRowPicture(const ST_TeletextRowPicture_T &picture, u64 generation) {
    SubtitleDisplayItem_T item{};
    item.pts = 0;
    item.timeoutMs = picture.timeoutMs;
    item.x = picture.x;
    item.y = picture.y;
    item.displayWidth = picture.displayWidth;
    item.displayHeight = picture.displayHeight;
    item.clearFirst = picture.clearFirst;
    // Without pixels the item has no image and serves only for its clearFirst flag.
    if (picture.rgba) {
        const u64 capacity = module_PngSize(picture.width, picture.height, 1);
        if (capacity == 0) return;
        auto *image = static_cast<u8 *>(module_MemoryAllocate(capacity));
        if (!image) return;
        // Encoding is done before taking the queue lock, so a close does not wait for it. The
        // generation check below catches a close that happened in the meantime.
        const u64 size = module_reversePngData(image, capacity, picture.width, picture.height, picture.rgba, 1);
        if (size == 0) {
            module_MemoryFree(image);
            return;
        }
        item.image = image;
        item.size = static_cast<u32>(size);
    }
    std::lock_guard<std::mutex> guard(g_rowQueueLock);
    if (generation != g_rowGeneration.load()) {
        module_MemoryFree(item.image);
        return;
    }
    module_SaveSubtitleInfo(&item);
}

void sendRowPicture(const ST_TeletextRowPicture_T &picture, u64 generation) {
    if (const ST_TeletextRowSink_T sink = g_rowSink.load()) {
        // The sink gets a pointer to the caller's picture, whose pixels are freed after the call,
        // so it must copy what it wants to keep.
        sink(&picture);
        return;
    }
    queueRowPicture(picture, generation);
}

// One run into an RGBA picture through the current palette.
void outSubtitleRun(const SubtitleRun &run, u16 y, u64 generation) {
    const Font &f = fonts().alpha;
    // Blue text on black is drawn white instead; blue on other backgrounds stays blue.
    const u32 fg = run.fg == TTX_BLUE && run.bg == TTX_BLACK ? TTX_WHITE : run.fg;
    const u32 width = static_cast<u32>(run.glyphs.size()) * TTX_CELL_WIDTH * run.widthFactor;
    const u32 height = TTX_LINE_HEIGHT * run.heightFactor;
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    std::vector<u8> rgba(static_cast<size_t>(width) * height * 4);
    for (u32 line = 0; line < height; ++line) {
        const u32 glyphLine = line / run.heightFactor;
        for (u32 px = 0; px < width; ++px) {
            // Undoes the stretching. At width factor 2 a cell is 24 pixels, so pixel 30 lies in
            // cell 1, and (30 % 24) / 2 gives glyph column 3.
            const u32 cell = px / (TTX_CELL_WIDTH * run.widthFactor);
            const u32 col = (px % (TTX_CELL_WIDTH * run.widthFactor)) / run.widthFactor;
            const bool set = f.rows[run.glyphs[cell]][glyphLine] & (0x8000u >> col);
            std::memcpy(&rgba[(static_cast<size_t>(line) * width + px) * 4], palette + (set ? fg : run.bg) * 4, 4);
        }
    }
    ST_TeletextRowPicture_T picture{};
    picture.rgba = rgba.data();
    picture.width = static_cast<u16>(width);
    picture.height = static_cast<u16>(height);
    // Shifts the run from teletext page coordinates to its place on the display.
    picture.x = static_cast<u16>(run.x + kSubtitleOffsetX);
    picture.y = static_cast<u16>(y + kSubtitleOffsetY);
    picture.displayWidth = ST_DISPLAY_WIDTH;
    picture.displayHeight = ST_DISPLAY_HEIGHT;
    picture.timeoutMs = kSubtitleTimeoutMs;
    sendRowPicture(picture, generation);
}

// Boxed text of a subtitle row, as runs of glyphs padded with a space at both ends.
std::vector<SubtitleRun> subtitleRuns(const u8 *unit, u32 row) {
    const auto &g0 = fonts().g0[g_subtitleMap.load()];
    std::vector<SubtitleRun> runs;
    SubtitleRun run;
    u32 runColumn = 0;
    u32 fg = 7;
    u32 bg = TTX_BLACK;
    u32 heightFactor = 1, widthFactor = 1;
    bool inBox = false;
    // Stores the run with the colours and size in force when it is called, so it has to come
    // before a colour code changes fg. An empty run is ignored.
    auto endRun = [&] {
        if (run.glyphs.empty()) return;
        // The leading space moves the start one column left, so the text itself keeps its column.
        // A run at column 0 has no room for it.
        if (run.glyphs.front() != kSpaceGlyph && runColumn > 0) {
            run.glyphs.insert(run.glyphs.begin(), kSpaceGlyph);
            --runColumn;
        }
        if (run.glyphs.back() != kSpaceGlyph) run.glyphs.push_back(kSpaceGlyph);
        // Leaves out runs of one or two spaces, and any run beyond the first 32.
        if (run.glyphs.size() > 2 && runs.size() < kMaxRuns) {
            run.x = static_cast<u16>(runColumn * TTX_CELL_WIDTH);
            run.y = static_cast<u16>(row * TTX_LINE_HEIGHT);
            run.fg = TTX_COLOUR(fg);
            run.bg = bg;
            run.heightFactor = heightFactor;
            run.widthFactor = widthFactor;
            runs.push_back(run);
        }
        run = SubtitleRun{};
    };
    const u32 first = row == 0 ? kHeaderFirstColumn : 0;
    for (u32 col = first; col < TTX_COLUMNS; ++col) {
        const u8 c = module_teletextInvChar(unit[6 + col]);
        if (c >= 0x20) {
            // Text outside a box is not part of the subtitle.
            if (!inBox) continue;
            // The first glyph fixes the column. Control codes add no glyph, and the padding space
            // fills the cell before the text.
            if (run.glyphs.empty()) runColumn = col;
            run.glyphs.push_back(g0[c]);
            continue;
        }
        if (c <= 0x07) {
            endRun();
            fg = c;
        } else if (c == 0x0A) {
            // End box closes the run first, so the text up to here is kept.
            endRun();
            inBox = false;
        } else if (c == 0x0B) {
            inBox = true;
        } else if (c >= 0x0C && c <= 0x0F) {
            // 0x0C is normal size, 0x0D double height, 0x0E double width and 0x0F both.
            heightFactor = (c == 0x0D || c == 0x0F) ? 2 : 1;
            widthFactor = (c == 0x0E || c == 0x0F) ? 2 : 1;
        } else if (c == 0x1D) {
            bg = TTX_COLOUR(fg);
        }
    }
    // A box may reach the end of the row without an end code; its text is collected here.
    endRun();
    return runs;
}

void drawSubtitleRow(const u8 *unit) {
    // The generation is read before the mode, so a close in between is seen by one or the other.
    const u64 generation = g_rowGeneration.load();
    // Rows queued before the object closed belong to no one now.
    if (module_GetObjectType() != SUBTITLETEXT_MODE) return;
    module_OpenVideo();
    const u32 row = packetOf(unit);
    // Undecodable packets and those beyond the last caption row stop here, before the index into
    // g_backCaption.
    if (row >= kCaptionRows) return;
    // Only the header carries this byte. Bit 3 is the erase flag, and a byte that can't be decoded
    // counts as no erase.
    const u8 subcode = row == 0 ? module_teletextHamming84(unit[9]) : TTX_NO_PAGE;
    const bool erase = subcode != TTX_NO_PAGE && (subcode & 0x8);
    bool drawnBefore = false;
    u16 oldX = 0, oldWidth = 0;
    {
        std::lock_guard<std::mutex> guard(g_captionLock);
        // Forgotten here, in queue order: the rows drawn before the erase are cleared with it, and
        // the same rows sent after it must be drawn again.
        if (erase) g_backCaption = {};
        CaptionRow &caption = g_backCaption[row];
        // Broadcasts repeat their rows, so one whose bytes from the address on are unchanged is
        // not drawn again. The four bytes before it are not compared.
        if (caption.present && std::memcmp(caption.unit.data() + 4, unit + 4, TTX_UNIT_SIZE - 4) == 0) return;
        drawnBefore = caption.present;
        // The old span is copied out under the lock, as the new one is stored only after the runs
        // are known.
        oldX = caption.spanX;
        oldWidth = caption.spanWidth;
        std::memcpy(caption.unit.data(), unit, TTX_UNIT_SIZE);
        caption.present = true;
    }
    if (erase) {
        // An erase header clears what is shown now rather than with the next row.
        ST_TeletextRowPicture_T clear{};
        clear.displayWidth = ST_DISPLAY_WIDTH;
        clear.displayHeight = ST_DISPLAY_HEIGHT;
        clear.timeoutMs = kSubtitleTimeoutMs;
        clear.clearFirst = 1;
        sendRowPicture(clear, generation);
    }
    const std::vector<SubtitleRun> runs = subtitleRuns(unit, row);
    u32 spanLeft = 0xFFFF, spanRight = 0;
    for (const SubtitleRun &run : runs) {
        spanLeft = std::min<u32>(spanLeft, run.x);
        spanRight = std::max<u32>(spanRight, run.x + static_cast<u32>(run.glyphs.size()) * TTX_CELL_WIDTH * run.widthFactor);
    }
    // A row without text gets an empty span, so earlier text in it fails the test below and is
    // erased.
    const u16 newX = runs.empty() ? 0 : static_cast<u16>(spanLeft);
    const u16 newWidth = runs.empty() ? 0 : static_cast<u16>(spanRight - spanLeft);
    // If the new text covers the old span, drawing over it is enough. An old span of 120 to 360
    // against a new one of 180 to 300 is not covered, so the area is cleared first.
    const bool inside = oldX >= newX && oldX + oldWidth <= newX + newWidth;
    if (drawnBefore && !inside) {
        // Starts three pixels above the row, because enlarged runs are drawn that much higher; the
        // height of three rows takes in double-height text.
        const int top = static_cast<int>(row * TTX_LINE_HEIGHT) - 3;
        Rect_T rect;
        module_RectReset(&rect, 0, static_cast<u16>(std::max(top, 0)), ST_DISPLAY_WIDTH, 3 * TTX_LINE_HEIGHT);
        module_TransparentBox(&rect);
    }
    {
        std::lock_guard<std::mutex> guard(g_captionLock);
        g_backCaption[row].spanX = newX;
        g_backCaption[row].spanWidth = newWidth;
    }
    for (const SubtitleRun &run : runs) {
        // Normal text is raised by one pixel and enlarged text by three; the clamp keeps row 0
        // from going negative.
        const int lift = run.heightFactor == 1 && run.widthFactor == 1 ? 1 : 3;
        outSubtitleRun(run, static_cast<u16>(std::max<int>(run.y - lift, 0)), generation);
    }
}

// Erases the title area, then draws the first `count` glyphs of the title (none: only the erase).
void drawSearchTitle(const std::array<u8, kTitleGlyphs> &glyphs, u32 count) {
    std::array<u8, kTitleGlyphs> blank;
    blank.fill(kSpaceGlyph);
    // Blanks the full title width, since the title gets shorter again when its progress wraps from
    // 12 to 0.
    module_teletextOutKey(TTX_FONT_ALPHA, kTitleX, 0, blank.data(), kTitleGlyphs, TTX_BLACK, TTX_BLACK, 0);
    if (count) module_teletextOutKey(TTX_FONT_ALPHA, kTitleX, 0, glyphs.data(), count, TTX_WHITE, TTX_BLACK, 0);
}

}  // namespace

std::mutex &ttx::screenAccess() {
    // Created on first use, so it is ready even for a caller that runs during static
    // initialisation.
    static std::mutex lock;
    return lock;
}

extern "C" {

u8 module_dataColorRGB[256 * 4];

void module_teletextInitPaletter(void) {
    // The four default colour tables of EN 300 706, 4-bit components.
    static constexpr u16 kTables[32] = {
        0x000, 0xF00, 0x0F0, 0xFF0, 0x00F, 0xF0F, 0x0FF, 0xFFF, 0x000, 0x700, 0x070, 0x770, 0x007, 0x707, 0x077, 0x777,
        0xF05, 0xF70, 0x0F7, 0xFFB, 0x0CA, 0x500, 0x652, 0xC77, 0x333, 0xF77, 0x7F7, 0xFF7, 0x77F, 0xF7F, 0x7FF, 0xDDD};
    for (u32 i = 0; i < 256; ++i) {
        u8 *entry = module_dataColorRGB + i * 4;
        // The 32 colours fill the first 64 entries twice over.
        if (i < 64) {
            const u16 rgb = kTables[i % 32];
            // Multiplying by 17 spreads 4 bits over the whole byte: 0xF becomes 255 and 0x7
            // becomes 119.
            entry[0] = static_cast<u8>(((rgb >> 8) & 0xF) * 17);
            entry[1] = static_cast<u8>(((rgb >> 4) & 0xF) * 17);
            entry[2] = static_cast<u8>((rgb & 0xF) * 17);
        } else {
            entry[0] = 4;
            entry[1] = 8;
            entry[2] = 8;
        }
        entry[3] = 255;
    }
}

void ST_GetCurPalette(u8 **palette, u8 *bitsPerPixel) {
    const u32 mode = module_GetObjectType();
    // Stays 0 when no mode is active or its setup is not done; the palette pointer is handed out
    // all the same.
    u8 bits = 0;
    if (mode != DAFAULT_MODE && module_ModeInitialised(mode)) {
        // The table is shared, so the teletext modes write their colours into it again on each
        // call.
        if (mode == TELECAPTION_MODE || mode == SUBTITLETEXT_MODE) module_teletextInitPaletter();
        bits = 8;
    }
    if (palette) *palette = module_dataColorRGB;
    if (bitsPerPixel) *bitsPerPixel = bits;
}

int module_teletextBuildRenderer(void) {
    std::lock_guard<std::mutex> screen(ttx::screenAccess());
    // Existing planes are reused, so this can be called again: it then only zeroes them. If one
    // allocation fails, the other plane is kept for the next attempt.
    if (!g_colourPlane) g_colourPlane = static_cast<u8 *>(module_MemoryAllocate(TTX_PLANE_SIZE));
    if (!g_foregroundPlane) g_foregroundPlane = static_cast<u8 *>(module_MemoryAllocate(TTX_PLANE_SIZE));
    if (!g_colourPlane || !g_foregroundPlane) return -1;
    std::memset(g_colourPlane, 0, TTX_PLANE_SIZE);
    std::memset(g_foregroundPlane, 0, TTX_PLANE_SIZE);
    // Builds the fonts now, so that the first drawing call does not have to.
    fonts();
    module_teletextInitPaletter();
    return 0;
}


u8 module_teletextGlyphOf(u32 codePoint) { return glyphOf(codePoint); }

// The reverse of glyphOf; 0 for glyph 0 and for indices past the table.
u32 module_teletextCodePointOf(u8 glyph) { return glyph >= 1 && glyph < kAlphaGlyphs ? kGlyphs[glyph - 1].codePoint : 0; }

const u16 *module_teletextGlyphRows(u32 record, u8 glyph) { return font(record).rows[glyph].data(); }

void module_runtimeteletextlanguagechange(u32 option) {
    // Option 7 keeps the present map, 0 to 6 select maps 1 to 7, and anything higher selects the
    // plain map.
    if (option == 7) return;
    g_pageMap = option < 7 ? option + 1 : kDefaultMap;
}

// Unlike the page map, an option of 7 or more falls back to map 1.
void module_runtimesubtitlelanguagechange(u32 option) { g_subtitleMap = option < 7 ? option + 1 : 1; }

void module_teletextClearPlanes(void) {
    std::lock_guard<std::mutex> screen(ttx::screenAccess());
    // Skips the zeroing if nothing was painted since the last one.
    if (!g_planesPainted || !g_colourPlane || !g_foregroundPlane) return;
    std::memset(g_colourPlane, 0, TTX_PLANE_SIZE);
    std::memset(g_foregroundPlane, 0, TTX_PLANE_SIZE);
    g_planesPainted = false;
}

void module_teletextClearScreen(void) {
    Rect_T rect;
    module_RectReset(&rect, 0, 0, ST_DISPLAY_WIDTH, ST_DISPLAY_HEIGHT);
    // Three things go together here: the host's picture, the links on it and the planes. Links
    // left behind could still be selected on an empty screen.
    module_TransparentBox(&rect);
    module_teletextRefurbishLink();
    module_teletextClearPlanes();
}

void module_teletextFillBox(const Rect_T *rect, u32 colourIndex) {
    if (!rect) return;
    // Done before the split below, so links go whether the box is drawn by the host or into the
    // planes.
    module_teletextEraseLink(rect);
    if (rect->y == 0) {
        Rect_T top = *rect;
        // Cuts the width at the page's right edge; a box starting beyond it gets width 0.
        top.width = static_cast<u16>(std::min<int>(top.width, std::max(0, TTX_PAGE_WIDTH - top.x)));
        module_FillBox(&top, colourIndex);
        return;
    }
    std::lock_guard<std::mutex> screen(ttx::screenAccess());
    if (!g_colourPlane || !g_foregroundPlane) return;
    g_planesPainted = true;
    for (int i = 0; i < rect->height; ++i) {
        const int line = rect->y + i - TTX_LINE_HEIGHT;
        if (line < 0) continue;
        if (line >= TTX_PLANE_LINES) break;
        // Both edges are clipped to the page, so a box too wide does not run on into the next
        // plane line.
        const int left = std::min<int>(rect->x, TTX_PAGE_WIDTH);
        const int right = std::min<int>(rect->x + rect->width, TTX_PAGE_WIDTH);
        if (right <= left) continue;
        std::memset(g_colourPlane + static_cast<size_t>(line) * TTX_PAGE_WIDTH + left, static_cast<int>(colourIndex), right - left);
        // A filled box is all background, so its foreground marks are cleared as well.
        std::memset(g_foregroundPlane + static_cast<size_t>(line) * TTX_PAGE_WIDTH + left, 0, right - left);
    }
}

void module_teletextOutText(u32 record, u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 flags) {
    if (!glyphs || count == 0) return;
    // The top row lies outside the planes, so it goes straight to the host and its numbers are not
    // recorded as links.
    if (y == 0) {
        module_teletextOutKey(record, x, y, glyphs, count, fg, bg, flags);
        return;
    }
    const Font &f = font(record);
    const bool doubleHeight = flags & TTX_DOUBLE_HEIGHT;
    Rect_T area;
    module_RectReset(&area, x, y, static_cast<u16>(textWidth(f, glyphs, count)),
                     static_cast<u16>(TTX_LINE_HEIGHT * (doubleHeight ? 2 : 1)));
    // Must precede the link search below, or the links just found would be erased again.
    module_teletextEraseLink(&area);
    paintGlyphs(f, x, y, glyphs, count, fg, bg, doubleHeight);
    // The search compares alphanumeric glyph indices, so mosaic runs are left out.
    if (record == TTX_FONT_ALPHA) module_teletextFindNextLink(x, y, glyphs, count, fg, bg, record, flags);
}

void module_teletextOutKey(u32 record, u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 flags) {
    if (!glyphs || count == 0) return;
    const Font &f = font(record);
    const bool doubleHeight = flags & TTX_DOUBLE_HEIGHT;
    const u32 width = textWidth(f, glyphs, count);
    const u32 height = TTX_LINE_HEIGHT * (doubleHeight ? 2 : 1);
    if (width == 0) return;
    // Uses buffers of its own instead of the planes, so it needs no screen lock and appears at
    // once, without waiting for a full page.
    std::vector<u8> colour(static_cast<size_t>(width) * height);
    std::vector<u8> ink(colour.size());
    for (u32 i = 0; i < height; ++i) {
        const u32 glyphLine = doubleHeight ? i / 2 : i;
        u32 px = 0;
        for (u32 g = 0; g < count; ++g) {
            const u16 bits = f.rows[glyphs[g]][glyphLine];
            for (u32 col = 0; col < f.width[glyphs[g]]; ++col, ++px) {
                const bool set = bits & (0x8000u >> col);
                colour[i * width + px] = static_cast<u8>(set ? fg : bg);
                ink[i * width + px] = set ? 1 : 0;
            }
        }
    }
    const Bitmap_T bitmap = teletextBitmap(width, height, colour.data(), ink.data());
    module_DrawBitmap(0, 0, x, y, &bitmap);
}

void module_teletextBuildSearchTitle(u32 page) {
    static constexpr char kWord[] = "Searching";
    static_assert(sizeof kWord == 10, "the search word has nine letters");
    std::lock_guard<std::mutex> guard(g_title.lock);
    u32 i = 0;
    // Printable characters map to glyphs by subtracting 31, as in makeFonts.
    for (const char *c = kWord; *c; ++c) g_title.glyphs[i++] = static_cast<u8>(*c - 31);
    g_title.glyphs[i++] = kSpaceGlyph;
    // Adds the glyph of "0" to each digit: page 123 gives 18, 19, 20.
    g_title.glyphs[i++] = static_cast<u8>(page / 100 % 10 + 17);
    g_title.glyphs[i++] = static_cast<u8>(page / 10 % 10 + 17);
    g_title.glyphs[i++] = static_cast<u8>(page % 10 + 17);
    g_title.glyphs[i++] = kSpaceGlyph;
    while (i < kTitleGlyphs) g_title.glyphs[i++] = static_cast<u8>('.' - 31);
}

void module_teletextSetSearchState(int on) {
    std::lock_guard<std::mutex> guard(g_title.lock);
    g_title.searching = on != 0;
}

void module_teletextShowSearchTitle(int show) {
    std::array<u8, kTitleGlyphs> glyphs;
    u32 count = 0;
    {
        std::lock_guard<std::mutex> guard(g_title.lock);
        if (!g_title.enabled) return;
        // The progress moves on even while no search is running; only the drawing is skipped.
        g_title.progress = (g_title.progress + 1) % kTitleSteps;
        if (!g_title.searching) return;
        const bool wasDrawn = g_title.drawn;
        g_title.drawn = show != 0;
        // Hiding a title that is not on the screen needs no erase.
        if (!show && !wasDrawn) return;
        glyphs = g_title.glyphs;
        // When hiding, count stays 0 and drawSearchTitle only erases.
        if (show) count = kTitleShownMin + g_title.progress;
    }
    // Drawn outside the lock: the host may select a page from its callback.
    drawSearchTitle(glyphs, count);
}

void module_teletextRefurbishCaption(void) {
    std::lock_guard<std::mutex> guard(g_captionLock);
    // With the remembered units gone, a row identical to the last one counts as new and is drawn.
    g_backCaption = {};
}

void module_teletextSetRowSink(ST_TeletextRowSink_T sink) { g_rowSink = sink; }

void module_teletextDropSubtitleRows(void) {
    std::lock_guard<std::mutex> guard(g_rowQueueLock);
    // A row still being drawn carries the old number, so queueRowPicture frees it instead of
    // queueing it.
    ++g_rowGeneration;
    module_DropAllSubtitleInfo();
}

void module_teletextOpenOsd(int title) {
    module_teletextRefurbishLink();
    module_teletextRefurbishCaption();
    module_DisplayStart();
    module_teletextClearScreen();
    module_teletextSetRequestState(1);
    if (!title) return;
    // The text is built before the title is enabled, so another task showing it finds complete
    // glyphs.
    module_teletextBuildSearchTitle(module_teletextGetSelectedPage());
    {
        std::lock_guard<std::mutex> guard(g_title.lock);
        g_title.enabled = true;
    }
    // Has to be on before the call below, which draws only while the title is both enabled and
    // searching.
    module_teletextSetSearchState(1);
    module_teletextShowSearchTitle(1);
}

void module_teletextCloseOsd(void) {
    module_DisplayEnd();
    module_OpenVideo();
}

void module_teletextOsdStage(const ST_TeletextOsdMsg_T *msg) {
    // Messages without packets are ignored, and so are kinds other than 2 and 3. A subtitle
    // message is read as a single unit.
    if (!msg || !msg->packets) return;
    if (msg->kind == 3) {
        drawSubtitleRow(msg->packets);
    } else if (msg->kind == 2) {
        drawPage(msg);
    }
}

}  // extern "C"
