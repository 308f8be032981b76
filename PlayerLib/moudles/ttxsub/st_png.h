#pragma once
// Subtitle pictures as PNG images in memory: an indexed picture goes through its RGBA palette into
// the one RGBA frame (1920 x 1080) and out as an uncompressed PNG (stored deflate blocks, no
// filter), written in one pass. Used by the DVB subtitle export and the teletext subtitle rows.
//
// Thread safety: module_exchangeDataToPngPic may be called from any task (the segment task and the
// teletext OSD task both do); the RGBA frame is guarded inside. module_reversePngData keeps no state.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The largest picture the RGBA frame holds.
#define ST_PNG_MAX_WIDTH 1920
#define ST_PNG_MAX_HEIGHT 1080
// Entries of an RGBA palette (4 bytes each: R, G, B, A).
#define ST_PNG_PALETTE_ENTRIES 256

typedef struct {
    u32 width;
    u32 height;
    // Bits per pixel code: 1, 2, 4 or 8 (above 8 counts as 8). Codes are packed, the first pixel in
    // the most significant bits of a byte, rows without padding.
    u32 depth;
    const u8 *pixels;   // ceil(width x height x depth / 8) bytes
    const u8 *palette;  // ST_PNG_PALETTE_ENTRIES RGBA entries, indexed by the pixel code
} ST_PngRequest_T;

// Bytes of the PNG that module_reversePngData writes for a picture (with or without alpha); 0 when
// a row does not fit one stored deflate block.
u64 module_PngSize(u32 width, u32 height, int alpha);

// Encodes width x height pixels (4 bytes RGBA, or 3 bytes RGB when alpha is 0; rows without
// padding) as a PNG into out, which holds capacity bytes. Returns the bytes written, or 0 when the
// picture is empty, a row is too long or the image does not fit.
u64 module_reversePngData(u8 *out, u64 capacity, u32 width, u32 height, const u8 *pixels, int alpha);

// Turns an indexed picture into a PNG with alpha. On success returns 0 and hands out a new block
// (module_MemoryAllocate; the caller frees it with module_MemoryFree) and its size. -1 for a missing
// request, pixels, palette or output, an empty picture, one above 1920 x 1080, or no memory.
int module_exchangeDataToPngPic(const ST_PngRequest_T *request, u8 **image, u64 *size);

#ifdef __cplusplus
}
#endif
