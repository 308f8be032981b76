// Indexed pictures to PNG: palette expansion into the RGBA frame, then a PNG of stored deflate
// blocks, one per row, with the running checksums zlib provides.

#include "st_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "st_frame.h"

namespace {

constexpr u8 kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr u64 kFixedBytes = 8 + 25 + 12 + 12 + 6;  // signature, IHDR, IDAT frame, IEND, zlib framing
constexpr u64 kRowOverhead = 6;                    // stored block header and filter byte
constexpr u64 kMaxStoredBlock = 0xFFFF;

// The frame a picture is expanded into. The segment task and the teletext OSD task both export.
std::mutex g_rgbaFrameLock;
std::vector<u32> &rgbaFrame() {
    static std::vector<u32> frame(static_cast<size_t>(ST_PNG_MAX_WIDTH) * ST_PNG_MAX_HEIGHT);
    return frame;
}

u8 *put32(u8 *p, u32 v) {
    p[0] = static_cast<u8>(v >> 24);
    p[1] = static_cast<u8>(v >> 16);
    p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
    return p + 4;
}

// Closes a chunk whose length field sits at `chunk`: the CRC over type and data.
u8 *endChunk(u8 *chunk, u8 *end) {
    const uInt covered = static_cast<uInt>(end - (chunk + 4));
    return put32(end, static_cast<u32>(crc32(crc32(0, nullptr, 0), chunk + 4, covered)));
}

// Expands packed codes through the palette into the frame, width x height pixels.
void expand(const ST_PngRequest_T &req, u32 *frame) {
    u32 palette[ST_PNG_PALETTE_ENTRIES];
    std::memcpy(palette, req.palette, sizeof palette);
    const size_t pixels = static_cast<size_t>(req.width) * req.height;
    const u32 depth = req.depth >= 8 ? 8 : req.depth;
    if (depth == 8) {
        for (size_t i = 0; i < pixels; ++i) frame[i] = palette[req.pixels[i]];
        return;
    }
    const u32 perByte = 8 / depth;
    const u32 mask = (1u << depth) - 1;
    for (size_t i = 0; i < pixels; ++i) {
        const u32 shift = 8 - depth * (static_cast<u32>(i % perByte) + 1);
        frame[i] = palette[(req.pixels[i / perByte] >> shift) & mask];
    }
}

bool supportedDepth(u32 depth) { return depth == 1 || depth == 2 || depth == 4 || depth >= 8; }

}  // namespace

extern "C" {

u64 module_PngSize(u32 width, u32 height, int alpha) {
    const u64 rowBytes = static_cast<u64>(width) * (alpha ? 4 : 3);
    if (rowBytes + 1 > kMaxStoredBlock) return 0;
    return kFixedBytes + (rowBytes + kRowOverhead) * height;
}

u64 module_reversePngData(u8 *out, u64 capacity, u32 width, u32 height, const u8 *pixels, int alpha) {
    if (!out || !pixels || width == 0 || height == 0) return 0;
    const u64 total = module_PngSize(width, height, alpha);
    if (total == 0 || total > capacity) return 0;
    const u64 rowBytes = static_cast<u64>(width) * (alpha ? 4 : 3);

    u8 *p = out;
    std::memcpy(p, kSignature, sizeof kSignature);
    p += sizeof kSignature;

    u8 *chunk = p;
    p = put32(p, 13);
    std::memcpy(p, "IHDR", 4);
    p = put32(p + 4, width);
    p = put32(p, height);
    *p++ = 8;                // bit depth
    *p++ = alpha ? 6 : 2;    // RGBA or RGB
    *p++ = 0;                // deflate
    *p++ = 0;                // adaptive filtering (every row uses type 0)
    *p++ = 0;                // no interlace
    p = endChunk(chunk, p);

    chunk = p;
    p = put32(p, static_cast<u32>((rowBytes + kRowOverhead) * height + 6));
    std::memcpy(p, "IDAT", 4);
    p += 4;
    *p++ = 0x78;
    *p++ = 0x01;
    uLong adler = adler32(0, nullptr, 0);
    const u16 len = static_cast<u16>(rowBytes + 1);
    for (u32 row = 0; row < height; ++row) {
        *p++ = row + 1 == height ? 0x01 : 0x00;  // BFINAL on the last row, BTYPE stored
        *p++ = static_cast<u8>(len);
        *p++ = static_cast<u8>(len >> 8);
        *p++ = static_cast<u8>(~len);
        *p++ = static_cast<u8>(~len >> 8);
        u8 *filtered = p;
        *p++ = 0;  // filter type none
        std::memcpy(p, pixels + row * rowBytes, rowBytes);
        p += rowBytes;
        adler = adler32(adler, filtered, static_cast<uInt>(rowBytes + 1));
    }
    p = put32(p, static_cast<u32>(adler));
    p = endChunk(chunk, p);

    chunk = p;
    p = put32(p, 0);
    std::memcpy(p, "IEND", 4);
    p = endChunk(chunk, p + 4);
    return static_cast<u64>(p - out);
}

int module_exchangeDataToPngPic(const ST_PngRequest_T *request, u8 **image, u64 *size) {
    if (!request || !request->pixels || !request->palette || !image || !size) return -1;
    const ST_PngRequest_T &req = *request;
    if (req.width == 0 || req.height == 0 || !supportedDepth(req.depth)) return -1;
    // The frame holds 1920 x 1080; a larger picture would be indexed past it.
    if (req.width > ST_PNG_MAX_WIDTH || req.height > ST_PNG_MAX_HEIGHT) return -1;
    const u64 bytes = module_PngSize(req.width, req.height, 1);
    auto *block = static_cast<u8 *>(module_MemoryAllocate(bytes));
    if (!block) return -1;
    u64 written = 0;
    {
        std::lock_guard<std::mutex> guard(g_rgbaFrameLock);
        std::vector<u32> &frame = rgbaFrame();
        expand(req, frame.data());
        written = module_reversePngData(block, bytes, req.width, req.height,
                                        reinterpret_cast<const u8 *>(frame.data()), 1);
    }
    if (written == 0) {
        module_MemoryFree(block);
        return -1;
    }
    *image = block;
    *size = written;
    return 0;
}

}  // extern "C"
