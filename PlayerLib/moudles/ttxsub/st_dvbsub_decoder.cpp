// The DVB subtitle decoder: segment processors, the epoch's composition and pixel memory, CLUTs to
// palettes and the export of a display set.
//
// Memory is fixed once made: per epoch a composition budget (regions, CLUTs and their private
// tables in the epoch part, object placements and line writers in the display-set part) and a pixel
// budget counted in packed bytes. Two such pairs alternate by epoch. Region pixels are kept one code
// per byte, which the export reads as 8-bit codes; their store grows with the first epochs up to
// what the pixel budget allows.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_png.h"
#include "st_subtitle_ring.h"

namespace zeb::dvbsub {
namespace {

constexpr size_t kCompositionBufferSize = 20480;
constexpr size_t kVisibleSlotBytes = 32;
// Of the 20480 bytes, 50 slots of 32 bytes are set aside for the visible regions, which leaves
// 18880 bytes for everything that takeEpoch and takeDisplaySet charge.
constexpr size_t kCompositionUsable = kCompositionBufferSize - kVisibleSlotBytes * ST_DVBSUB_MAX_VISIBLE_REGIONS;
// Counted packed, so depth decides what fits: a 720 x 576 region takes 207360 bytes at 4 bits,
// which fits, but 414720 at 8 bits, which is refused.
constexpr size_t kPixelBufferSize = 215040;
constexpr size_t kPixelHeaderBytes = 16;
// Region codes are unpacked; packed pixels take at least two bits each.
constexpr size_t kCodeCapacity = kPixelBufferSize * 4;
// The next five sizes are charges against the composition budget. They are fixed numbers and not
// the sizeof of the structs below, so changing a struct does not change how much a stream may use.
constexpr size_t kRegionBytes = 40;
constexpr size_t kClutBytes = 40;
constexpr size_t kClutEntryBytes = 16;
constexpr size_t kPlacementBytes = 16;
constexpr size_t kLineWriterBytes = 48;
constexpr size_t kSegmentHeader = 6;
// Versions in the stream have four bits, 0 to 15, so this value cannot collide with a real one.
constexpr u16 kNotWritten = 0xFFFF;
constexpr u8 kSegmentSync = 0x0F;
constexpr int kPaletteEntries = 256;

enum SegmentType : u8 {
    kPageComposition = 0x10,
    kRegionComposition = 0x11,
    kClutDefinition = 0x12,
    kObjectData = 0x13,
    kDisplayDefinition = 0x14,
    kEndOfDisplaySet = 0x80,
};

// Decoder::state() hands these numbers to callers as they are, so they must not be renumbered.
enum DecoderState : u32 { kStarting = 0, kAcquiring = 1, kNormalCase = 3 };

enum PageState : u8 { kNormal = 0, kAcquisitionPoint = 1, kModeChange = 2 };

using Rgba = std::array<u8, 4>;

// The version serves only to tell a written entry from an untouched one: fillPalette takes the
// default colour while it is still kNotWritten.
struct ClutEntry {
    u16 version = kNotWritten;
    u32 colour = 0;  // Y << 24 | Cr << 16 | Cb << 8 | T
};

struct Clut {
    u8 id = 0;
    u16 version = kNotWritten;  // until its first definition, which applies whatever its version
    // Index 0, 1, 2 for the 2-, 4- and 8-bit tables: still the default (no private copy yet).
    std::array<bool, 3> isDefault{true, true, true};
    std::array<ClutEntry, 4> table2{};
    std::array<ClutEntry, 16> table4{};
    std::array<ClutEntry, 256> table8{};
};

// Refers to its CLUT by index and to its pixels by offset, because both vectors can move their
// storage while the epoch adds regions. Indices and offsets stay good until the next epoch reset,
// as nothing is removed before it.
struct Region {
    u16 id = 0;
    u16 width = 0;
    u16 height = 0;
    u8 version = 0;
    u8 depth = 0;  // 2, 4 or 8
    size_t clut = 0;
    size_t codes = 0;  // offset of width x height codes
    // Set by a fill or by a decoded object. exportDisplaySet passes over a region that has
    // neither, so an area that was only announced does not appear.
    bool written = false;
};

// Where an object goes inside one region, in pixels from the region's corner. The region is an
// index into Memory::regions, and placements live for one display set.
struct Placement {
    size_t region;
    u16 objectId;
    u16 x;
    u16 y;
};

// Position on the display of one region the page shows. The id comes first, as during an
// acquisition the page arrives before its regions exist; the index is filled in at export.
struct VisibleRegion {
    u8 regionId;
    int region;  // bound region, -1 while unbound
    u16 x;
    u16 y;
};

// The composition buffer and pixel buffer of one epoch.
struct Memory {
    size_t epochBytes = 0;
    size_t displaySetBytes = 0;
    std::vector<Region> regions;  // in creation order; the newest of an id counts
    std::vector<Clut> cluts;
    std::vector<Placement> placements;
    size_t pixelBytes = 0;
    size_t codesUsed = 0;
    std::vector<u8> codes;  // grows to at most kCodeCapacity and keeps its size across epochs

    // Epoch part and display-set part share one limit: with 18000 bytes of regions and CLUT
    // tables, 880 are left for placements, which is 55 of them at 16 bytes.
    bool fits(size_t bytes) const { return epochBytes + displaySetBytes + bytes <= kCompositionUsable; }
    bool takeEpoch(size_t bytes) {
        if (!fits(bytes)) return false;
        epochBytes += bytes;
        return true;
    }
    bool takeDisplaySet(size_t bytes) {
        if (!fits(bytes)) return false;
        displaySetBytes += bytes;
        return true;
    }
    // Gives back the placements' share of the budget only; regions, CLUTs and pixels last for the
    // whole epoch.
    void module_CompBuffer_DisplaySetReset() {
        displaySetBytes = 0;
        placements.clear();
    }
    // Every region index, CLUT index and code offset of this pair is void afterwards. The code
    // store keeps its old bytes, which is why the allocation clears its own range.
    void module_CompBuffer_EpochReset() {
        epochBytes = 0;
        module_CompBuffer_DisplaySetReset();
        regions.clear();
        cluts.clear();
        pixelBytes = 0;
        codesUsed = 0;
    }
    // Region pixels: ceil(width x height x depth / 8) packed bytes and a header against the budget.
    bool module_PixelBuffer_Allocate(u16 width, u16 height, u8 depth, size_t *offset) {
        // Computed in 64 bits, so the largest sizes a segment can give do not overflow. Example:
        // 720 x 64 at 4 bits is 46080 codes but 23040 packed bytes, charged as 23056 with the
        // header.
        const u64 count = u64{width} * height;
        const u64 packed = (count * depth + 7) / 8;
        if (pixelBytes + packed + kPixelHeaderBytes > kPixelBufferSize) return false;
        pixelBytes += packed + kPixelHeaderBytes;
        *offset = codesUsed;
        codesUsed += count;
        // At least doubles, so that a series of small regions does not copy the store each time.
        // The cap cannot fall below codesUsed, since a charged byte stands for four codes at most.
        // Growing may move the store, so a pointer into it must not be kept across an allocation.
        if (codes.size() < codesUsed) codes.resize(std::min(kCodeCapacity, std::max(codesUsed, codes.size() * 2)));
        // A region starts out with code 0 everywhere, whatever an earlier epoch left in the reused
        // store. With no pixels the store may still be empty and its data pointer null, hence the
        // test.
        if (count) std::memset(codes.data() + *offset, 0, count);
        return true;
    }
};

// EN 300 743's default CLUTs, as RGBA.
struct DefaultCluts {
    std::array<Rgba, 4> table2{};
    std::array<Rgba, 16> table4{};
    std::array<Rgba, 256> table8{};
    DefaultCluts() {
        table2 = {Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 255}, Rgba{127, 127, 127, 255}};
        // Starts at 1 because entry 0 keeps its zeroes, fully transparent black. Bits 0 to 2
        // choose red, green and blue and bit 3 halves the level: entry 9 is 127, 0, 0, 255.
        for (int i = 1; i < 16; ++i) {
            const u8 level = i < 8 ? 255 : 127;
            table4[i] = {static_cast<u8>(i & 1 ? level : 0), static_cast<u8>(i & 2 ? level : 0),
                         static_cast<u8>(i & 4 ? level : 0), 255};
        }
        for (int i = 1; i < 256; ++i) table8[i] = entry8(i);
    }
    static Rgba entry8(int i) {
        // Builds one channel from a base and two weighted bits. Entry 0x11 has both red bits in
        // the first group, so red is 85 + 170 = 255; entry 0x91 is in the 0x80 group, so red is
        // 127 + 43 + 85 = 255 while green and blue stay at 127.
        auto mix = [i](int lowWeight, int highWeight, int base, int lowBit, int highBit) {
            return static_cast<u8>(base + (i & lowBit ? lowWeight : 0) + (i & highBit ? highWeight : 0));
        };
        if (i < 8) {  // 75 % transparent primaries
            return {static_cast<u8>(i & 1 ? 255 : 0), static_cast<u8>(i & 2 ? 255 : 0),
                    static_cast<u8>(i & 4 ? 255 : 0), 63};
        }
        // Bits 7 and 3 select the group: full colours, the same colours at half opacity, light
        // colours on a base of 127, and dark colours. The other six bits are the two weights of
        // each channel.
        switch (i & 0x88) {
            case 0x00:
                return {mix(85, 170, 0, 0x01, 0x10), mix(85, 170, 0, 0x02, 0x20), mix(85, 170, 0, 0x04, 0x40), 255};
            case 0x08:
                return {mix(85, 170, 0, 0x01, 0x10), mix(85, 170, 0, 0x02, 0x20), mix(85, 170, 0, 0x04, 0x40), 127};
            case 0x80:
                return {mix(43, 85, 127, 0x01, 0x10), mix(43, 85, 127, 0x02, 0x20), mix(43, 85, 127, 0x04, 0x40),
                        255};
            default:
                return {mix(43, 85, 0, 0x01, 0x10), mix(43, 85, 0, 0x02, 0x20), mix(43, 85, 0, 0x04, 0x40), 255};
        }
    }
};

const DefaultCluts &defaultCluts() {
    static const DefaultCluts cluts;
    return cluts;
}

u8 clampToByte(double v) {
    const int t = static_cast<int>(v);  // toward zero
    return static_cast<u8>(std::clamp(t, 0, 255));
}

// A written CLUT entry as RGBA; Y 0 is fully transparent.
Rgba toRgba(u32 colour) {
    // Scales limited-range YCrCb to full-range RGB. Y 235 with Cr and Cb at 128 gives 1.164 x 219
    // = 254.9, cut to 254 in all three channels. The stream gives transparency, not opacity, so T
    // 0 becomes alpha 255.
    const int luma = static_cast<int>(colour >> 24);
    const double y = 1.164 * (luma - 16);
    const double cr = static_cast<int>((colour >> 16) & 0xFF) - 128;
    const double cb = static_cast<int>((colour >> 8) & 0xFF) - 128;
    const u8 t = static_cast<u8>(colour);
    return {clampToByte(y + 1.596 * cr), clampToByte(y - 0.813 * cr - 0.391 * cb), clampToByte(y + 2.01 * cb),
            static_cast<u8>(luma == 0 ? 0 : 255 - t)};
}

// Writes the first N entries and leaves the rest of the palette as the last region had it. That
// does no harm, because the codes of a region of this depth are all below N.
template <size_t N>
void fillPalette(const std::array<ClutEntry, N> &table, const std::array<Rgba, N> &defaults, u8 *palette) {
    for (size_t i = 0; i < N; ++i) {
        // Decided entry by entry: a table with one redefined colour still shows the default for
        // the others.
        const Rgba rgba = table[i].version == kNotWritten ? defaults[i] : toRgba(table[i].colour);
        std::memcpy(palette + 4 * i, rgba.data(), 4);
    }
}

// The map tables of an object's pixel data, back to the defaults at the start of every object.
struct MapTables {
    std::array<u8, 4> twoToFour{0, 7, 8, 15};
    std::array<u8, 4> twoToEight{0x00, 0x77, 0x88, 0xFF};
    std::array<u8, 16> fourToEight{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
};

// Writes the runs of one field of an object into a region, every second line from its first,
// clipped to the region.
class LineWriter {
public:
    // Keeps a reference to the map tables, not a copy, so a table sub-block in the middle of a
    // field changes the runs that follow it. The caller's tables must outlive the writer.
    LineWriter(u8 *codes, const Region &region, const MapTables &maps, bool nonModifying, u16 x, u32 firstLine)
        : codes_(codes), width_(region.width), height_(region.height), depth_(region.depth), maps_(maps),
          nonModifying_(nonModifying), x0_(x), x_(x), y_(firstLine) {}

    // `count` pixels of a `bits`-bit pixel code.
    void run(u32 code, u32 bits, u32 count) {
        // With the non-modifying flag, code 1 leaves the pixels under it as they are but still
        // moves x on. The test is on the code as sent, before any mapping.
        if (!(nonModifying_ && code == 1) && y_ < height_ && x_ < width_) {
            // A run over the right edge is cut: with a width of 100 and x at 95, a run of 10
            // writes 5 pixels and x stops at 100. Later runs of that line then write nothing.
            const u32 n = std::min<u32>(count, width_ - x_);
            std::memset(codes_ + static_cast<size_t>(y_) * width_ + x_, mapped(code, bits), n);
        }
        x_ = std::min<u32>(x_ + count, width_);
    }
    void endOfLine() {
        x_ = x0_;
        // Two lines down, as the other field fills the lines between. Stopping at the height makes
        // surplus lines harmless: they are read to keep the position in the data but not drawn.
        y_ = std::min<u32>(y_ + 2, height_);
    }

private:
    // Converts a code to the region's depth. Going up uses the map tables; going down keeps the
    // top bit and whether any of the next three is set. A 4-bit code 10 (binary 1010) becomes 3 at
    // 2 bits and code 8 becomes 2; an 8-bit 0xA7 becomes 0xA at 4 bits.
    u8 mapped(u32 code, u32 bits) const {
        switch (bits) {
            case 2:
                return static_cast<u8>(depth_ == 2 ? code : depth_ == 4 ? maps_.twoToFour[code] : maps_.twoToEight[code]);
            case 4:
                if (depth_ == 4) return static_cast<u8>(code);
                if (depth_ == 8) return maps_.fourToEight[code];
                return static_cast<u8>((code >> 3) << 1 | ((code & 0x7) != 0));
            default:
                if (depth_ == 8) return static_cast<u8>(code);
                if (depth_ == 4) return static_cast<u8>(code >> 4);
                return static_cast<u8>((code >> 7) << 1 | ((code & 0x70) != 0));
        }
    }

    u8 *codes_;
    u32 width_;
    u32 height_;
    u8 depth_;
    const MapTables &maps_;
    bool nonModifying_;
    u32 x0_;
    u32 x_;
    u32 y_;
};

// The pixel-code strings; each reads from `bits` up to its end code and fails when its data ends
// first.
bool twoBitString(zeb::BitReader &bits, LineWriter &out) {
    for (;;) {
        // A non-zero code is a single pixel; 00 is the escape for everything else, so pixels of
        // code 0 have to be sent as runs.
        const u32 code = static_cast<u32>(bits.read(2));
        if (!bits.ok()) return false;
        if (code != 0) {
            out.run(code, 2, 1);
        } else if (bits.flag()) {
            // Three length bits give runs of 3 to 10. The bits 00 1 010 11 are five pixels of code
            // 3.
            const u32 run = static_cast<u32>(bits.read(3)) + 3;
            out.run(static_cast<u32>(bits.read(2)), 2, run);
        } else if (!bits.flag()) {
            // Reached by 00 0 0. The next two bits select the end of the string, two pixels of
            // code 0, a run of 12 to 27, or a run of 29 to 284.
            switch (bits.read(2)) {
                case 0:
                    return bits.ok();
                case 1:
                    out.run(0, 2, 2);
                    break;
                case 2: {
                    const u32 run = static_cast<u32>(bits.read(4)) + 12;
                    out.run(static_cast<u32>(bits.read(2)), 2, run);
                    break;
                }
                default: {
                    const u32 run = static_cast<u32>(bits.read(8)) + 29;
                    out.run(static_cast<u32>(bits.read(2)), 2, run);
                    break;
                }
            }
        } else {
            // Reached by 00 0 1, the form for one lone pixel of code 0.
            out.run(0, 2, 1);
        }
    }
}

bool fourBitString(zeb::BitReader &bits, LineWriter &out) {
    for (;;) {
        const u32 code = static_cast<u32>(bits.read(4));
        if (!bits.ok()) return false;
        if (code != 0) {
            out.run(code, 4, 1);
        } else if (!bits.flag()) {
            // Runs of code 0 from 3 to 9 pixels. Length 0 is the end code, so length 1 means 3
            // pixels; one and two pixels have forms of their own further down.
            const u32 run = static_cast<u32>(bits.read(3));
            if (run == 0) return bits.ok();
            out.run(0, 4, run + 2);
        } else if (!bits.flag()) {
            // Runs of 4 to 7 pixels in any code; the longer forms below start at 9 and at 25.
            const u32 run = static_cast<u32>(bits.read(2)) + 4;
            out.run(static_cast<u32>(bits.read(4)), 4, run);
        } else {
            switch (bits.read(2)) {
                case 0:
                    out.run(0, 4, 1);
                    break;
                case 1:
                    out.run(0, 4, 2);
                    break;
                case 2: {
                    const u32 run = static_cast<u32>(bits.read(4)) + 9;
                    out.run(static_cast<u32>(bits.read(4)), 4, run);
                    break;
                }
                default: {
                    const u32 run = static_cast<u32>(bits.read(8)) + 25;
                    out.run(static_cast<u32>(bits.read(4)), 4, run);
                    break;
                }
            }
        }
    }
}

bool eightBitString(zeb::BitReader &bits, LineWriter &out) {
    for (;;) {
        const u32 code = static_cast<u32>(bits.read(8));
        if (!bits.ok()) return false;
        if (code != 0) {
            out.run(code, 8, 1);
        } else if (!bits.flag()) {
            // Here the length is the run itself, 1 to 127 pixels of code 0, with 0 as the end
            // code. The branch below has the same length field followed by an explicit code.
            const u32 run = static_cast<u32>(bits.read(7));
            if (run == 0) return bits.ok();
            out.run(0, 8, run);
        } else {
            const u32 run = static_cast<u32>(bits.read(7));
            out.run(static_cast<u32>(bits.read(8)), 8, run);
        }
    }
}

// One field's pixel-data sub-blocks; false when a string or a table runs past the block.
bool decodeField(zeb::ByteReader block, LineWriter &out, MapTables &maps) {
    // The reader is a copy, so the caller's position does not move. That lets
    // module_objectprocessor decode the same field again for another placement, or use the top
    // field for both sets of lines.
    while (!block.atEnd()) {
        const u8 type = block.u8();
        switch (type) {
            case 0x10:
            case 0x11:
            case 0x12: {
                // The length of a string is not sent: the bit reader gets the whole rest of the
                // block and the end code tells where the string stops.
                zeb::BitReader bits(block.current(), block.remaining());
                const bool ended = type == 0x10   ? twoBitString(bits, out)
                                   : type == 0x11 ? fourBitString(bits, out)
                                                  : eightBitString(bits, out);
                if (!ended) return false;
                // The next sub-block starts on a byte boundary, so a string of 13 bits uses up (13
                // + 7) / 8 = 2 bytes.
                block.skip((bits.bitPosition() + 7) / 8);
                break;
            }
            case 0x20: {
                // Four nibbles, the highest for code 0: the value 0x078F gives 0, 7, 8, 15, which
                // is the default table.
                const u16 v = block.u16();
                for (int i = 0; i < 4; ++i) maps.twoToFour[i] = static_cast<u8>((v >> (12 - 4 * i)) & 0xF);
                break;
            }
            case 0x21:
                block.copy(maps.twoToEight.data(), maps.twoToEight.size());
                break;
            case 0x22:
                block.copy(maps.fourToEight.data(), maps.fourToEight.size());
                break;
            case 0xF0:
                out.endOfLine();
                break;
            case kSegmentSync:  // an embedded segment header: its type byte is read next
                block.skip(kSegmentHeader - 1);
                break;
            default:  // reserved
                break;
        }
        if (!block.ok()) return false;
    }
    return true;
}

// Reads the common segment header; false when segment_length disagrees with the segment's size.
bool segmentHeader(zeb::ByteReader &r, size_t size) {
    // Leaves the reader at the first byte after the header. The sync byte and page_id are not
    // looked at here: Impl::segment tests the first, and the second is a matter for the walk over
    // the packet.
    r.skip(4);  // sync byte, segment type, page_id
    const u16 length = r.u16();
    // The sizes must match exactly: a segment_length of 4 needs a segment of 10 bytes, and a
    // longer one fails just as a shorter one does.
    return r.ok() && static_cast<size_t>(length) + kSegmentHeader == size;
}

// One display size for all decoders of the process, not part of Decoder::Impl. startEpoch copies
// it, so a change leaves the running epoch alone.
std::atomic<u16> g_ddsWidth{ST_DISPLAY_WIDTH};
std::atomic<u16> g_ddsHeight{ST_DISPLAY_HEIGHT};

}  // namespace

// A page composition segment opens the display set, region segments create or update regions and
// list their objects, CLUT and object segments fill those in, and the end of the set exports the
// result to the sink. A segment that fails puts the state back to kStarting, and then regions,
// CLUTs and objects are ignored until the next acquisition point or mode change builds a new
// epoch.
struct Decoder::Impl {
    explicit Impl(DisplaySetSink *s) : sink(s) {}

    DisplaySetSink *sink;
    std::array<Memory, 2> pairs;
    // Points into this object itself, so an Impl must stay at its address; Decoder holds it by
    // unique_ptr and cannot be copied.
    Memory *memory = &pairs[0];
    u32 state = kStarting;
    // Streams coded before the end-of-display-set segment end a display set with its packet: until
    // this stream sends one, the end of a packet that changed the display set shows it.
    bool endSegmentsSeen = false;
    bool displaySetChanged = false;
    u64 epochs = 0;
    i64 packetPts = 0;
    u16 displayWidth = ST_DISPLAY_WIDTH;
    u16 displayHeight = ST_DISPLAY_HEIGHT;
    struct Page {
        u8 version = 0;
        i64 timeoutMs = 0;
        i64 pts = 0;
        std::vector<VisibleRegion> visible;
        // Frozen when the acquisition's display set ends. Export looks for regions only below this
        // count.
        size_t planning = 0;  // the epoch's regions the visible ones bind to
    } page;
    // Rebuilt for each exported region, so the pointer a sink receives is good only until region()
    // returns.
    std::array<u8, kPaletteEntries * 4> palette{};

    // The newest region of that id among the first `count`; -1 when none.
    int findRegion(u8 id, size_t count) const {
        // Searches backwards because an acquisition adds a region even when its id is already
        // there, as when the display set is sent again; the later one must win.
        for (size_t i = std::min(count, memory->regions.size()); i-- > 0;) {
            if (memory->regions[i].id == id) return static_cast<int>(i);
        }
        return -1;
    }

    int findClut(u8 id) const {
        for (size_t i = memory->cluts.size(); i-- > 0;) {
            if (memory->cluts[i].id == id) return static_cast<int>(i);
        }
        return -1;
    }

    // The page's region entries, sorted by vertical address (a new entry before equal ones); at
    // most the first 50. With `bind` only regions of the epoch are taken.
    void buildVisible(zeb::ByteReader entries, bool bind) {
        page.visible.clear();
        // Counts entries read, not entries kept, so ids dropped by `bind` still use up the 50. A
        // tail shorter than one 6-byte entry is ignored.
        for (int n = 0; n < ST_DVBSUB_MAX_VISIBLE_REGIONS && entries.remaining() >= 6; ++n) {
            const u8 id = entries.u8();
            entries.skip(1);
            const u16 x = entries.u16();
            const u16 y = entries.u16();
            // At an acquisition the epoch has no regions yet, so the entry stays at -1 until
            // module_CompBuffer_BoundVisibleRegions finds its region.
            const int region = bind ? findRegion(id, memory->regions.size()) : -1;
            if (bind && region < 0) continue;
            const auto at = std::find_if(page.visible.begin(), page.visible.end(),
                                         [y](const VisibleRegion &v) { return v.y >= y; });
            page.visible.insert(at, VisibleRegion{id, region, x, y});
        }
    }

    void startEpoch(u8 timeout, u8 version, const zeb::ByteReader &entries) {
        // The first epoch takes pairs[1], the second pairs[0], and so on. Only the pair being
        // entered is reset.
        memory = &pairs[(epochs & 1) ? 0 : 1];
        memory->module_CompBuffer_EpochReset();
        ++epochs;
        page.pts = packetPts;
        // The stream counts in seconds: 30 becomes 30000 ms.
        page.timeoutMs = i64{timeout} * 1000;
        page.version = version;
        page.planning = 0;
        // Fixed for the whole epoch. A display definition therefore has to come before the page
        // composition that starts the epoch, and one that comes later counts from the next epoch.
        displayWidth = g_ddsWidth.load();
        displayHeight = g_ddsHeight.load();
        buildVisible(entries, false);
    }

    bool module_pcsprocessor(zeb::ByteReader r, size_t size) {
        if (!segmentHeader(r, size)) return false;
        const u8 timeout = r.u8();
        const u8 flags = r.u8();
        if (!r.ok()) return false;
        const u8 version = flags >> 4;
        const u8 pageState = (flags >> 2) & 0x3;
        const bool acquisition = pageState == kAcquisitionPoint || pageState == kModeChange;
        // Decoding can begin only where the stream resends everything. A normal page is passed
        // over without being an error, and the state stays at kStarting.
        if (state == kStarting) {
            if (acquisition) {
                state = kAcquiring;
                startEpoch(timeout, version, r);
            }
            return true;
        }
        if (pageState > kModeChange) return true;
        // The acquisition's display set had no end segment, so this page ends it. Without the
        // count, export would look among too few regions, or among none.
        if (state == kAcquiring) page.planning = memory->regions.size();
        state = acquisition ? kAcquiring : kNormalCase;
        if (acquisition) {
            startEpoch(timeout, version, r);
            return true;
        }
        // Comes before the version test on purpose: placements belong to one display set, so they
        // must go even when the page itself is unchanged.
        memory->module_CompBuffer_DisplaySetReset();
        // The display set shows at its own PTS even when only its regions and objects change.
        page.pts = packetPts;
        if (version == page.version) return true;  // obsolete
        page.timeoutMs = i64{timeout} * 1000;
        page.version = version;
        // From here on no region can be created in this epoch, so an id that is not known yet
        // would stay unbound and is left out.
        buildVisible(r, true);
        return true;
    }

    bool objectEntries(zeb::ByteReader &r, size_t region) {
        while (r.remaining() >= 6) {
            const u16 objectId = r.u16();
            const u16 typeAndX = r.u16();
            const u16 y = r.u16() & 0x0FFF;
            const u8 type = typeAndX >> 14;
            const u8 provider = (typeAndX >> 12) & 0x3;
            // Entries of these types are 8 bytes long, not 6. The extra two have to be skipped
            // before the entry is rejected, or the next entry would be read from the wrong place.
            if (type == 1 || type == 2) r.skip(2);  // foreground and background codes
            if (type != 0 || provider == 1) continue;
            // A full budget fails the whole segment, which throws the decoder back to kStarting.
            if (!memory->takeDisplaySet(kPlacementBytes)) return false;
            memory->placements.push_back(Placement{region, objectId, static_cast<u16>(typeAndX & 0x0FFF), y});
        }
        return true;
    }

    static void fill(Memory &m, Region &region, u8 code8, u8 code4, u8 code2) {
        const u8 code = region.depth == 8 ? code8 : region.depth == 4 ? code4 : code2;
        const size_t count = size_t{region.width} * region.height;
        if (count) std::memset(m.codes.data() + region.codes, code, count);
        region.written = true;
    }

    // While acquiring, the segment creates a region together with its pixels and, if needed, its
    // CLUT. In the normal case it only updates a region the epoch already has, and the width,
    // height, depth and CLUT it carries are ignored. In both cases the object list at its end
    // becomes placements, which the object segments after it rely on.
    bool module_rcsprocessor(zeb::ByteReader r, size_t size) {
        if (state == kStarting) return true;
        if (!segmentHeader(r, size)) return false;
        const u8 id = r.u8();
        const u8 flags = r.u8();
        const u16 width = r.u16();
        const u16 height = r.u16();
        const u8 depthFlags = r.u8();
        const u8 clutId = r.u8();
        const u8 code8 = r.u8();
        const u8 codes42 = r.u8();
        if (!r.ok()) return false;
        const u8 version = flags >> 4;
        const bool fillFlag = flags & 0x08;
        const u8 code4 = codes42 >> 4;
        const u8 code2 = (codes42 >> 2) & 0x3;
        if (state == kNormalCase) {
            const int found = findRegion(id, memory->regions.size());
            if (found < 0) return false;
            Region &region = memory->regions[static_cast<size_t>(found)];
            auto &placements = memory->placements;
            // The new list replaces the region's old one. The version is tested after this, so a
            // repeated version leaves the region without placements and its pixels untouched by
            // the objects that follow.
            placements.erase(std::remove_if(placements.begin(), placements.end(),
                                            [found](const Placement &p) { return p.region == static_cast<size_t>(found); }),
                             placements.end());
            if (region.version == version) return true;
            region.version = version;
            if (fillFlag) fill(*memory, region, code8, code4, code2);
            return objectEntries(r, static_cast<size_t>(found));
        }
        const u8 depthCode = (depthFlags >> 2) & 0x7;
        // Codes 1, 2 and 3 mean 2, 4 and 8 bits, which is 1 shifted left by the code. Others are
        // refused before anything is allocated.
        if (depthCode < 1 || depthCode > 3) return false;
        Region region;
        region.id = id;
        region.width = width;
        region.height = height;
        region.version = version;
        region.depth = static_cast<u8>(1u << depthCode);
        int clut = findClut(clutId);
        // The region usually arrives before its CLUT definition, so an empty CLUT is made here and
        // shows the default colours until then. Regions with the same CLUT id share it.
        if (clut < 0) {
            if (!memory->takeEpoch(kClutBytes)) return false;
            Clut made;
            made.id = clutId;
            memory->cluts.push_back(made);
            clut = static_cast<int>(memory->cluts.size() - 1);
        }
        region.clut = static_cast<size_t>(clut);
        // Charges made before a failure are not given back. The failure sends the decoder to
        // kStarting, and the next epoch starts on a pair that has been reset.
        if (!memory->module_PixelBuffer_Allocate(width, height, region.depth, &region.codes)) return false;
        if (!memory->takeEpoch(kRegionBytes)) return false;
        memory->regions.push_back(region);
        const size_t index = memory->regions.size() - 1;
        if (fillFlag) fill(*memory, memory->regions[index], code8, code4, code2);
        return objectEntries(r, index);
    }

    // The first write into a CLUT's table replaces the default by a private copy.
    bool writable(Clut &clut, int table, size_t entries) {
        // Charged once per table and CLUT: 64, 256 or 4096 bytes. Four private 8-bit tables take
        // 16384 of the 18880 bytes, so a fifth is refused.
        if (!clut.isDefault[table]) return true;
        if (!memory->takeEpoch(entries * kClutEntryBytes)) return false;
        clut.isDefault[table] = false;
        return true;
    }

    bool module_clutprocessor(zeb::ByteReader r, size_t size) {
        if (state == kStarting) return true;
        if (!segmentHeader(r, size)) return false;
        const u8 id = r.u8();
        const u8 version = r.u8() >> 4;
        if (!r.ok()) return false;
        const int found = findClut(id);
        // No region of this epoch uses the CLUT, so the definition is dropped without an error.
        // CLUTs are made by module_rcsprocessor alone, which is why regions have to come first.
        if (found < 0) return true;
        Clut &clut = memory->cluts[static_cast<size_t>(found)];
        // A repeated version is skipped only in the normal case; during an acquisition each
        // definition is applied.
        if (state == kNormalCase && clut.version == version) return true;
        clut.version = version;
        while (!r.atEnd()) {
            const u8 entryId = r.u8();
            const u8 flags = r.u8();
            u32 y, cr, cb, t;
            if (flags & 0x01) {
                y = r.u8();
                cr = r.u8();
                cb = r.u8();
                t = r.u8();
            } else {
                // The short form packs 6 bits of Y, 4 of Cr, 4 of Cb and 2 of T, moved up to the
                // top of their bytes. 0xFE20 gives 252, 128, 128 and 0, which toRgba turns into
                // opaque white.
                const u16 v = r.u16();
                y = (v >> 10) << 2;
                cr = ((v >> 6) & 0xF) << 4;
                cb = ((v >> 2) & 0xF) << 4;
                t = (v & 0x3) << 6;
            }
            if (!r.ok()) return false;
            const ClutEntry entry{version, y << 24 | cr << 16 | cb << 8 | t};
            // One entry can go into several tables, one per flag. An id too large for a table is
            // left out of that table without failing the segment.
            if ((flags & 0x80) && entryId < 4) {
                if (!writable(clut, 0, 4)) return false;
                clut.table2[entryId] = entry;
            }
            if ((flags & 0x40) && entryId < 16) {
                if (!writable(clut, 1, 16)) return false;
                clut.table4[entryId] = entry;
            }
            if (flags & 0x20) {
                if (!writable(clut, 2, 256)) return false;
                clut.table8[entryId] = entry;
            }
        }
        return true;
    }

    bool module_objectprocessor(zeb::ByteReader r, size_t size) {
        if (state == kStarting) return true;
        if (!segmentHeader(r, size)) return false;
        const u16 objectId = r.u16();
        const u8 flags = r.u8();
        if (!r.ok()) return false;
        const u8 codingMethod = (flags >> 2) & 0x3;
        const bool nonModifying = flags & 0x02;
        if (codingMethod != 0) return true;  // character strings and reserved methods
        const u16 topLength = r.u16();
        const u16 bottomLength = r.u16();
        // Both fields must lie inside the segment before any pixel is read.
        zeb::ByteReader top = r.sub(topLength);
        // An empty bottom field means that the top field's data is drawn a second time, on the
        // lines between.
        zeb::ByteReader bottom = bottomLength ? r.sub(bottomLength) : top;
        if (!r.ok()) return false;
        size_t placed = 0;
        for (const Placement &p : memory->placements) placed += p.objectId == objectId ? 1 : 0;
        if (placed == 0) return true;
        // Room for two line writers per placement, tested but not taken, as they are gone when
        // this call returns. An object placed twice needs 192 free bytes.
        if (!memory->fits(placed * 2 * kLineWriterBytes)) return false;
        for (const Placement &p : memory->placements) {
            if (p.objectId != objectId) continue;
            Region &region = memory->regions[p.region];
            u8 *codes = memory->codes.data() + region.codes;
            // Fresh tables for each placement, but shared by its two fields: a table changed in
            // the top field still holds in the bottom one.
            MapTables maps;
            LineWriter even(codes, region, maps, nonModifying, p.x, p.y);
            LineWriter odd(codes, region, maps, nonModifying, p.x, u32{p.y} + 1);
            if (!decodeField(top, even, maps) || !decodeField(bottom, odd, maps)) return false;
            region.written = true;
        }
        return true;
    }

    bool module_ddsprocessor(zeb::ByteReader r, size_t size) {
        // Works in every state, kStarting too, since the size has to be known before the page that
        // begins the first epoch.
        if (!segmentHeader(r, size)) return false;
        r.skip(1);
        const u16 width = r.u16();
        const u16 height = r.u16();
        if (!r.ok()) return false;
        // The stream sends the size less one: 1919 x 1079 stands for 1920 x 1080.
        set_ddsdisplay_width_heigth(static_cast<u16>(width + 1), static_cast<u16>(height + 1));
        return true;
    }

    void module_edsprocessor() {
        // Noted even while starting, so that packetEnd does not show the same sets a second time
        // once decoding begins.
        endSegmentsSeen = true;
        if (state == kStarting) return;
        if (state == kAcquiring) page.planning = memory->regions.size();
        state = kNormalCase;
        exportDisplaySet();
    }

    // The state is left alone: the rest of an acquisition's display set may follow in a packet of
    // the same PTS, and then shows the set again, whole.
    void packetEnd() {
        const bool show = !endSegmentsSeen && displaySetChanged && state != kStarting;
        // Cleared before the early return, so a change is judged at the end of its own packet and
        // does not carry over to the next.
        displaySetChanged = false;
        if (!show) return;
        if (state == kAcquiring) page.planning = memory->regions.size();
        exportDisplaySet();
    }

    void module_CompBuffer_BoundVisibleRegions() {
        for (VisibleRegion &v : page.visible) {
            // Looked up again at each export, because an acquisition continued in a second packet
            // may have added a newer region with the same id.
            const int region = findRegion(v.regionId, page.planning);
            if (region < 0) break;
            v.region = region;
        }
    }

    void module_subtitleSetPalette(const Region &region) {
        const Clut &clut = memory->cluts[region.clut];
        const DefaultCluts &defaults = defaultCluts();
        u8 *out = palette.data();
        if (region.depth == 2) fillPalette(clut.table2, defaults.table2, out);
        else if (region.depth == 4) fillPalette(clut.table4, defaults.table4, out);
        else fillPalette(clut.table8, defaults.table8, out);
    }

    // begin and end are called even when no region qualifies. RingSink depends on that to clear
    // the screen for an empty display set.
    void exportDisplaySet() {
        module_CompBuffer_BoundVisibleRegions();
        sink->begin(DisplaySet{page.pts, page.timeoutMs, displayWidth, displayHeight});
        for (const VisibleRegion &v : page.visible) {
            if (v.region < 0) continue;
            const Region &region = memory->regions[static_cast<size_t>(v.region)];
            if (!region.written || region.width == 0 || region.height == 0) continue;
            module_subtitleSetPalette(region);
            sink->region(RegionPicture{v.x, v.y, region.width, region.height, memory->codes.data() + region.codes,
                                       palette.data()});
        }
        sink->end();
    }

    void segment(const u8 *data, size_t size, i64 pts) {
        packetPts = pts < 0 ? 0 : pts;
        // A segment without the sync byte gets type 0, which lands in the default case and fails
        // there.
        const bool synced = size >= 2 && data[0] == kSegmentSync;
        const u8 type = synced ? data[1] : 0;
        const zeb::ByteReader r(data, size);
        bool ok = true;
        switch (type) {
            case kPageComposition:
                ok = module_pcsprocessor(r, size);
                break;
            case kRegionComposition:
                ok = module_rcsprocessor(r, size);
                break;
            case kClutDefinition:
                ok = module_clutprocessor(r, size);
                break;
            case kObjectData:
                ok = module_objectprocessor(r, size);
                break;
            case kDisplayDefinition:
                ok = module_ddsprocessor(r, size);
                break;
            case kEndOfDisplaySet:
                module_edsprocessor();
                break;
            case kSegmentSync:
                break;
            default: {
                // Disparity, alternative CLUT, private data, stuffing and reserved types: passed over
                // by their length, so the display set they sit in still shows.
                zeb::ByteReader header = r;
                ok = synced && segmentHeader(header, size);
                break;
            }
        }
        // All failures end here: what follows would build on an incomplete epoch, so nothing more
        // is shown until the stream sends a full set again.
        if (!ok) state = kStarting;
        // Page, region, CLUT and object segments count as a change; a display definition does not,
        // as it has no effect before the next epoch.
        const bool composes = type >= kPageComposition && type <= kObjectData;
        displaySetChanged = displaySetChanged || (composes && state != kStarting);
    }
};

// The sink is not owned and has to outlive the decoder.
Decoder::Decoder(DisplaySetSink *sink) : impl_(std::make_unique<Impl>(sink)) {}
Decoder::~Decoder() = default;

void Decoder::segment(const u8 *data, size_t size, i64 pts) {
    if (data) impl_->segment(data, size, pts);
}

bool Decoder::pes(const u8 *packet, size_t length, u16 compositionPageId, u16 ancillaryPageId) {
    auto visit = [](void *ctx, const u8 *segment, u64 size, i64 pts) {
        static_cast<Impl *>(ctx)->segment(segment, static_cast<size_t>(size), pts);
        return 0;
    };
    const bool walked = module_subtitleWalkPes(packet, length, compositionPageId, ancillaryPageId, visit, impl_.get()) >= 0;
    // Called for a rejected packet as well, where it shows nothing if no change was pending.
    impl_->packetEnd();
    return walked;
}

void Decoder::packetEnd() { impl_->packetEnd(); }

void Decoder::reset() {
    impl_->state = kStarting;
    // The next stream may be one without end segments, so what was learned from the last one must
    // be forgotten. Memory needs no reset here, as the next epoch does it.
    impl_->endSegmentsSeen = false;
    impl_->displaySetChanged = false;
}

u32 Decoder::state() const { return impl_->state; }

void RingSink::begin(const DisplaySet &set) {
    set_ = set;
    cleared_ = false;
}

void RingSink::region(const RegionPicture &picture) {
    const ST_PngRequest_T request{picture.width, picture.height, 8, picture.codes, picture.palette};
    u8 *image = nullptr;
    u64 size = 0;
    // A picture that cannot be encoded is left out. cleared_ stays false, so the clear passes to
    // the next region, or to end() when there is none.
    if (module_exchangeDataToPngPic(&request, &image, &size) != 0) return;
    SubtitleDisplayItem_T item{};
    item.pts = set_.pts;
    item.timeoutMs = set_.timeoutMs;
    item.image = image;
    item.size = static_cast<u32>(size);
    item.x = picture.x;
    item.y = picture.y;
    item.displayWidth = set_.displayWidth;
    item.displayHeight = set_.displayHeight;
    // Only the first picture of a set clears the area; a clear with a later one would wipe the
    // regions just drawn.
    item.clearFirst = cleared_ ? 0 : 1;
    module_SaveSubtitleInfo(&item);
    cleared_ = true;
}

void RingSink::end() {
    if (cleared_) return;
    // Nothing to show: the display set still replaces what the last one showed.
    SubtitleDisplayItem_T item{};
    item.pts = set_.pts;
    item.timeoutMs = set_.timeoutMs;
    item.displayWidth = set_.displayWidth;
    item.displayHeight = set_.displayHeight;
    item.clearFirst = 1;
    module_SaveSubtitleInfo(&item);
}

}  // namespace zeb::dvbsub

namespace {

// The component's decoder, used on the segment task under the subtitle decoder lock.
struct ComponentDecoder {
    // Must stay above the decoder, which is built with its address.
    zeb::dvbsub::RingSink sink;
    zeb::dvbsub::Decoder decoder{&sink};
};
// Null until module_dvbsubInit has run; segments, packet ends and resets before that do nothing.
std::atomic<ComponentDecoder *> g_decoder{nullptr};

}  // namespace

extern "C" {

u16 get_ddsdisplay_width(void) { return zeb::dvbsub::g_ddsWidth.load(); }
u16 get_ddsdisplay_heigth(void) { return zeb::dvbsub::g_ddsHeight.load(); }
void set_ddsdisplay_width_heigth(u16 width, u16 height) {
    zeb::dvbsub::g_ddsWidth = width;
    zeb::dvbsub::g_ddsHeight = height;
}

int module_dvbsubInit(void) {
    // Lives for the program, as the segment task does.
    static ComponentDecoder *made = new ComponentDecoder;
    // Stored after construction is complete, so a task that sees the pointer sees a finished
    // decoder. A second call stores the same one again.
    g_decoder = made;
    return 0;
}

void module_SubtitleSegment(const u8 *segment, u64 size, i64 pts) {
    if (ComponentDecoder *d = g_decoder.load()) d->decoder.segment(segment, static_cast<size_t>(size), pts);
}

void module_SubtitlePacketEnd(void) {
    if (ComponentDecoder *d = g_decoder.load()) d->decoder.packetEnd();
}

void module_dvbsubReset(void) {
    if (ComponentDecoder *d = g_decoder.load()) d->decoder.reset();
}

}  // extern "C"
