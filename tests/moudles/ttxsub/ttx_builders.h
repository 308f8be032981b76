#pragma once
// Teletext bytes as they travel (EN 300 706 packets in EN 300 472 data units, first bit on air in
// the top bit of each byte), and a host that composes what the component draws into one
// 492 x 500 picture of palette indices: the top row, then rows 1 to 24.

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "st_teletext.h"

namespace ttxtest {

using Bytes = std::vector<u8>;

inline u8 reverseBits(u8 b) {
    u8 r = 0;
    for (int i = 0; i < 8; ++i) r |= static_cast<u8>(((b >> i) & 1) << (7 - i));
    return r;
}

// Hamming 8/4 codewords of EN 300 706 with b1 in the lowest bit, carried bit-reversed.
inline u8 ham(u8 nibble) {
    static constexpr u8 kCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                          0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
    return reverseBits(kCodewords[nibble & 0xF]);
}

// A 7-bit character with odd parity, carried bit-reversed.
inline u8 parity(u8 c) {
    c &= 0x7F;
    if (!(__builtin_popcount(c) & 1)) c |= 0x80;
    return reverseBits(c);
}

inline Bytes unitStart(u8 magazine, u8 packet, u8 id = 0x02) {
    return {id, 0x2C, 0xE0, 0xE4, ham(static_cast<u8>((magazine & 7) | ((packet & 1) << 3))), ham(static_cast<u8>(packet >> 1))};
}

// Text padded with spaces to `n` characters, each with parity.
inline void appendText(Bytes &unit, const std::string &text, size_t n) {
    for (size_t i = 0; i < n; ++i) unit.push_back(parity(i < text.size() ? static_cast<u8>(text[i]) : 0x20));
}

struct HeaderFlags {
    bool c4 = false;
    bool c8 = false;
    u8 option = 0;  // C12 C13 C14, C12 the top bit
    bool serial = false;  // C11
    u16 subcode = 0;  // S4 S3 S2 S1, 13 bits
};

// Packet 0 of page (magazine, tens, units) with the 32 header characters of columns 8 to 39.
inline Bytes header(u8 magazine, u8 tens, u8 units, const std::string &text, HeaderFlags flags = {}, u8 id = 0x02) {
    Bytes unit = unitStart(magazine, 0, id);
    const u8 c11to14 = static_cast<u8>(((flags.option >> 2) & 1) << 1 | ((flags.option >> 1) & 1) << 2 | (flags.option & 1) << 3);
    const u16 sub = flags.subcode;
    const u8 nibbles[8] = {units,
                           tens,
                           static_cast<u8>(sub & 0xF),
                           static_cast<u8>((sub >> 4 & 0x7) | (flags.c4 ? 8 : 0)),
                           static_cast<u8>(sub >> 8 & 0xF),
                           static_cast<u8>(sub >> 12 & 0x3),
                           static_cast<u8>(flags.c8 ? 2 : 0),
                           static_cast<u8>(c11to14 | (flags.serial ? 1 : 0))};
    for (u8 n : nibbles) unit.push_back(ham(n));
    appendText(unit, text, 32);
    return unit;
}

inline Bytes row(u8 magazine, u8 packet, const std::string &text, u8 id = 0x02) {
    Bytes unit = unitStart(magazine, packet, id);
    appendText(unit, text, 40);
    return unit;
}

// A teletext PES packet: the 45-byte header, data_identifier 0x10 and the units.
inline Bytes pes(const std::vector<Bytes> &units) {
    Bytes payload{0x10};
    for (const Bytes &unit : units) payload.insert(payload.end(), unit.begin(), unit.end());
    const size_t length = 3 + 36 + payload.size();
    Bytes packet{0x00, 0x00, 0x01, 0xBD, static_cast<u8>(length >> 8), static_cast<u8>(length), 0x84, 0x00, 0x24};
    packet.insert(packet.end(), 36, 0xFF);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// The payload the main task gets: from the data_identifier on.
inline Bytes payload(const std::vector<Bytes> &units) {
    const Bytes packet = pes(units);
    return Bytes(packet.begin() + 45, packet.end());
}

constexpr int kCanvasWidth = TTX_PAGE_WIDTH;
constexpr int kCanvasHeight = TTX_LINE_HEIGHT + TTX_PLANE_LINES;

// What the host shows, composed from FillBox and DrawBitmap the way a host draws them.
class Canvas {
public:
    Canvas() { clear(); }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        colour_.fill(0);
        ink_.fill(0);
        fullPages_ = 0;
        draws_.clear();
        keepFullPages_ = false;
        kept_.clear();
    }
    void registerWith() {
        ST_RegisterFillBox(this, [](void *c, const Rect_T *r, i64 colour) { self(c)->fill(*r, static_cast<u8>(colour)); });
        ST_RegisterDrawBitmap(this, [](void *c, u16, u16, u16 x, u16 y, const Bitmap_T *b) { self(c)->draw(x, y, *b); });
    }
    int fullPages() {
        std::lock_guard<std::mutex> guard(mutex_);
        return fullPages_;
    }
    struct Draw {
        u16 x, y;
        u64 width, height;
    };
    std::vector<Draw> draws() {
        std::lock_guard<std::mutex> guard(mutex_);
        return draws_;
    }
    u8 colourAt(int x, int y) {
        std::lock_guard<std::mutex> guard(mutex_);
        return colour_[static_cast<size_t>(y) * kCanvasWidth + x];
    }
    u8 inkAt(int x, int y) {
        std::lock_guard<std::mutex> guard(mutex_);
        return ink_[static_cast<size_t>(y) * kCanvasWidth + x];
    }
    // Both planes of the picture at once, for reading many pixels.
    void copy(std::vector<u8> *colour, std::vector<u8> *ink) {
        std::lock_guard<std::mutex> guard(mutex_);
        colour->assign(colour_.begin(), colour_.end());
        ink->assign(ink_.begin(), ink_.end());
    }
    // The ink rows of the cell at (column, row), leftmost pixel in bit 15.
    std::array<u16, TTX_LINE_HEIGHT> cellInk(int column, int rowNumber) {
        std::lock_guard<std::mutex> guard(mutex_);
        return cellInkOf(ink_.data(), column, rowNumber);
    }
    // Glyph index of the alphanumeric font whose ink equals the cell's; -1 when none does.
    int alphaGlyphAt(int column, int rowNumber) { return glyphOf(cellInk(column, rowNumber)); }
    // The text of a row of cells read back through the font ('?' for an unknown cell).
    std::string textAt(int rowNumber, int first = 0, int last = TTX_COLUMNS - 1) {
        std::lock_guard<std::mutex> guard(mutex_);
        return textOf(ink_.data(), rowNumber, first, last);
    }

    // Both planes of the whole picture as the host showed it at one moment.
    struct Picture {
        std::vector<u8> colour;
        std::vector<u8> ink;
        std::string textAt(int rowNumber, int first, int last) const { return textOf(ink.data(), rowNumber, first, last); }
    };
    // From now until the next clear, the picture at each full page drawn (the top row, drawn
    // before the page, included).
    void keepFullPages() {
        std::lock_guard<std::mutex> guard(mutex_);
        keepFullPages_ = true;
    }
    std::vector<Picture> keptPages() {
        std::lock_guard<std::mutex> guard(mutex_);
        return kept_;
    }

private:
    static Canvas *self(void *ctx) { return static_cast<Canvas *>(ctx); }
    static std::array<u16, TTX_LINE_HEIGHT> cellInkOf(const u8 *ink, int column, int rowNumber) {
        std::array<u16, TTX_LINE_HEIGHT> rows{};
        for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
            for (int px = 0; px < TTX_CELL_WIDTH; ++px) {
                const size_t at = static_cast<size_t>(rowNumber * TTX_LINE_HEIGHT + line) * kCanvasWidth + column * TTX_CELL_WIDTH + px;
                if (ink[at]) rows[line] |= static_cast<u16>(0x8000u >> px);
            }
        }
        return rows;
    }
    static int glyphOf(const std::array<u16, TTX_LINE_HEIGHT> &rows) {
        for (int g = 1; g < 256; ++g) {
            if (!module_teletextCodePointOf(static_cast<u8>(g))) continue;
            const u16 *glyph = module_teletextGlyphRows(TTX_FONT_ALPHA, static_cast<u8>(g));
            if (std::equal(rows.begin(), rows.end(), glyph)) return g;
        }
        return -1;
    }
    static char characterOf(int glyph) {
        const u32 cp = glyph < 0 ? '?' : module_teletextCodePointOf(static_cast<u8>(glyph));
        return cp < 0x80 ? static_cast<char>(cp) : '?';
    }
    static std::string textOf(const u8 *ink, int rowNumber, int first, int last) {
        std::string text;
        for (int col = first; col <= last; ++col) text.push_back(characterOf(glyphOf(cellInkOf(ink, col, rowNumber))));
        return text;
    }
    void fill(const Rect_T &r, u8 colour) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (int y = r.y; y < std::min<int>(r.y + r.height, kCanvasHeight); ++y) {
            for (int x = r.x; x < std::min<int>(r.x + r.width, kCanvasWidth); ++x) {
                colour_[static_cast<size_t>(y) * kCanvasWidth + x] = colour;
                ink_[static_cast<size_t>(y) * kCanvasWidth + x] = 0;
            }
        }
    }
    void draw(u16 x, u16 y, const Bitmap_T &b) {
        std::lock_guard<std::mutex> guard(mutex_);
        draws_.push_back({x, y, b.width, b.height});
        const bool fullPage = y == TTX_LINE_HEIGHT && b.width == TTX_PAGE_WIDTH && b.height == TTX_PLANE_LINES;
        if (fullPage) ++fullPages_;
        for (u64 line = 0; line < b.height && y + line < static_cast<u64>(kCanvasHeight); ++line) {
            for (u64 px = 0; px < b.width && x + px < static_cast<u64>(kCanvasWidth); ++px) {
                const size_t at = static_cast<size_t>(y + line) * kCanvasWidth + x + px;
                colour_[at] = b.colourPlane[line * b.width + px];
                ink_[at] = b.foregroundPlane ? b.foregroundPlane[line * b.width + px] : 0;
            }
        }
        if (fullPage && keepFullPages_) kept_.push_back({{colour_.begin(), colour_.end()}, {ink_.begin(), ink_.end()}});
    }
    std::mutex mutex_;
    std::array<u8, static_cast<size_t>(kCanvasWidth) * kCanvasHeight> colour_;
    std::array<u8, static_cast<size_t>(kCanvasWidth) * kCanvasHeight> ink_;
    int fullPages_ = 0;
    std::vector<Draw> draws_;
    bool keepFullPages_ = false;
    std::vector<Picture> kept_;
};

}  // namespace ttxtest
