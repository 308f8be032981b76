/*
 * Assembles the bytes a DVB subtitle decoder takes in. Each segment builder lays out its body and
 * passes it to segment(), which puts the head with the length before it; pixelString and field
 * make the pixel data for ods, and pes wraps finished segments into one packet. Nothing is
 * range-checked: a value wider than its field is cut or spills into the neighbouring bits, so
 * callers keep to the field widths.
 */
#pragma once
// Byte builders of DVB subtitle segments and PES packets for the decoder's tests.

#include <initializer_list>
#include <vector>

#include "ks_types.h"

namespace zeb::test::dvbsub {

using Bytes = std::vector<u8>;

// The builders below take no page of their own, so another page needs a direct call of segment().
constexpr u16 kPage = 1;

inline Bytes segment(u8 type, const Bytes &data, u16 page = kPage) {
    // Sized first: GCC 12 at -O3 takes the growth of a short vector by insert for an overflow.
    Bytes s;
    s.reserve(6 + data.size());
    // The length counts the data without these six bytes: dds gives 0F 14 00 01 00 05 and then its
    // five bytes.
    s = {0x0F, type, static_cast<u8>(page >> 8), static_cast<u8>(page), static_cast<u8>(data.size() >> 8),
         static_cast<u8>(data.size())};
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

struct Place {
    u16 id;
    u16 x;
    u16 y;
};

// Page composition: page_state 0 normal case, 1 acquisition point, 2 mode change.
inline Bytes pcs(u8 version, u8 state, std::initializer_list<Place> regions, u8 timeout = 5) {
    Bytes d;
    d.reserve(2 + 6 * regions.size());
    // Version 1 with state 2 gives 0x18.
    d = {timeout, static_cast<u8>(version << 4 | state << 2)};
    for (const Place &r : regions) {
        d.insert(d.end(), {static_cast<u8>(r.id), 0xFF, static_cast<u8>(r.x >> 8), static_cast<u8>(r.x),
                           static_cast<u8>(r.y >> 8), static_cast<u8>(r.y)});
    }
    return segment(0x10, d);
}

// The same bytes as pcs with its default time-out, for region lists made at run time.
inline Bytes pcsOf(u8 version, u8 state, const std::vector<Place> &regions) {
    Bytes d{5, static_cast<u8>(version << 4 | state << 2)};
    for (const Place &r : regions) {
        d.insert(d.end(), {static_cast<u8>(r.id), 0xFF, static_cast<u8>(r.x >> 8), static_cast<u8>(r.x),
                           static_cast<u8>(r.y >> 8), static_cast<u8>(r.y)});
    }
    return segment(0x10, d);
}

struct Region {
    u8 id;
    u16 width;
    u16 height;
    u8 depth;  // bits
    u8 version = 0;
    bool fill = false;
    u8 fillCode = 0;  // for the region's depth
    u8 clut = 0;
};

inline Bytes rcs(const Region &r, std::initializer_list<Place> objects = {}) {
    // 4 bits become code 2, written into both depth fields as 0x48; a depth other than 2, 4 or 8
    // becomes 0.
    const u8 depthCode = r.depth == 2 ? 1 : r.depth == 4 ? 2 : r.depth == 8 ? 3 : 0;
    const u8 code8 = r.depth == 8 ? r.fillCode : 0;
    // The 4-bit and 2-bit fill codes share a byte: code 5 at 4 bits gives 0x50, code 3 at 2 bits
    // gives 0x0C.
    const u8 code42 = static_cast<u8>(r.depth == 4 ? r.fillCode << 4 : r.depth == 2 ? r.fillCode << 2 : 0);
    Bytes d{r.id,
            static_cast<u8>(r.version << 4 | (r.fill ? 0x08 : 0)),
            static_cast<u8>(r.width >> 8),
            static_cast<u8>(r.width),
            static_cast<u8>(r.height >> 8),
            static_cast<u8>(r.height),
            static_cast<u8>(depthCode << 5 | depthCode << 2),
            r.clut,
            code8,
            code42};
    for (const Place &o : objects) {
        // Object positions have 12 bits. The upper four bits of the x byte stay 0, which marks a
        // plain bitmap object with no colour bytes after it.
        d.insert(d.end(), {static_cast<u8>(o.id >> 8), static_cast<u8>(o.id), static_cast<u8>(o.x >> 8 & 0x0F),
                           static_cast<u8>(o.x), static_cast<u8>(0xF0 | (o.y >> 8 & 0x0F)), static_cast<u8>(o.y)});
    }
    return segment(0x11, d);
}

struct ClutEntry {
    u8 id;
    u8 flags;  // 0x80 2-bit, 0x40 4-bit, 0x20 8-bit
    u8 y, cr, cb, t;
};

inline Bytes cds(u8 clut, u8 version, std::initializer_list<ClutEntry> entries) {
    Bytes d{clut, static_cast<u8>(version << 4)};
    // 0x01 is the full-range flag: it tells the decoder that Y, Cr, Cb and T follow as whole
    // bytes.
    for (const ClutEntry &e : entries) d.insert(d.end(), {e.id, static_cast<u8>(e.flags | 0x01), e.y, e.cr, e.cb, e.t});
    return segment(0x12, d);
}

inline Bytes ods(u16 id, const Bytes &top, const Bytes &bottom, bool nonModifying = false) {
    Bytes d{static_cast<u8>(id >> 8), static_cast<u8>(id), static_cast<u8>(nonModifying ? 0x02 : 0x00),
            static_cast<u8>(top.size() >> 8), static_cast<u8>(top.size()), static_cast<u8>(bottom.size() >> 8),
            static_cast<u8>(bottom.size())};
    d.insert(d.end(), top.begin(), top.end());
    d.insert(d.end(), bottom.begin(), bottom.end());
    return segment(0x13, d);
}

inline Bytes dds(u16 width, u16 height) {
    // The segment holds size minus one: 720 goes out as 02 CF.
    const u16 w = static_cast<u16>(width - 1);
    const u16 h = static_cast<u16>(height - 1);
    return segment(0x14, {0x00, static_cast<u8>(w >> 8), static_cast<u8>(w), static_cast<u8>(h >> 8), static_cast<u8>(h)});
}

inline Bytes eds() { return segment(0x80, {}); }

class BitWriter {
public:
    void put(u32 value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<u8>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
    size_t used_ = 0;
};

// One pixel-code string of single pixels, `bits` 2, 4 or 8 per code, with its end code.
inline Bytes pixelString(int bits, const std::vector<u8> &codes) {
    BitWriter w;
    for (const u8 c : codes) {
        // Code 0 opens the run codes, so a single pixel of code 0 needs a longer form.
        if (c != 0) {
            w.put(c, bits);
        } else if (bits == 2) {
            w.put(0b0001, 4);  // one pixel of code 0
        } else if (bits == 4) {
            w.put(0b0000'1100, 8);
        } else {
            w.put(0, 8);
            w.put(1, 8);  // switch 0, run 1
        }
    }
    // Codes 1, 0, 3 at 2 bits become 01 0001 11 and the end 000000, which with the type byte in
    // front makes 10 47 00.
    if (bits == 2) w.put(0b000000, 6);
    else if (bits == 4) w.put(0b0000'0000, 8);
    else w.put(0, 16);
    Bytes out{static_cast<u8>(bits == 2 ? 0x10 : bits == 4 ? 0x11 : 0x12)};
    const Bytes b = w.bytes();
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Lines of one field: each line a string, then end of line.
inline Bytes field(int bits, const std::vector<std::vector<u8>> &lines) {
    Bytes out;
    for (const auto &line : lines) {
        const Bytes s = pixelString(bits, line);
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0xF0);
    }
    return out;
}

// A PES packet of the segments, with a PTS unless pts < 0.
inline Bytes pes(i64 pts, const std::vector<Bytes> &segments) {
    Bytes header;
    u8 flags2 = 0x00;
    if (pts >= 0) {
        flags2 = 0x80;
        const u64 p = static_cast<u64>(pts);
        // The 33-bit PTS is split 3, 15 and 15, each part followed by a marker bit: 90000 gives 21
        // 00 05 BF 21.
        header = {static_cast<u8>(0x21 | ((p >> 29) & 0x0E)), static_cast<u8>(p >> 22),
                  static_cast<u8>(0x01 | ((p >> 14) & 0xFE)), static_cast<u8>(p >> 7),
                  static_cast<u8>(0x01 | ((p << 1) & 0xFE))};
    }
    Bytes body{0x20, 0x00};
    for (const Bytes &s : segments) body.insert(body.end(), s.begin(), s.end());
    body.push_back(0xFF);
    // Counts everything behind the length field, with 3 for the two flag bytes and the header
    // size: one eds without PTS gives 3 + 0 + 9 = 12.
    const size_t length = 3 + header.size() + body.size();
    Bytes out{0x00, 0x00, 0x01, 0xBD, static_cast<u8>(length >> 8), static_cast<u8>(length), 0x84, flags2,
              static_cast<u8>(header.size())};
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace zeb::test::dvbsub
