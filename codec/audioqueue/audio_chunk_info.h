#pragma once
// What the engine reads of the chunk information record that comes with each chunk the
// demultiplexer kit writes (auxinfo option 0xD1000): the chunk's length and its presentation time.

#include <cstring>

#include "ks_types.h"

constexpr u32 kChunkInfoOption = 0xD1000;
constexpr u32 kChunkInfoBytes = 82;
constexpr size_t kChunkLengthOffset = 8;   // i32
constexpr size_t kChunkPtsOffset = 32;     // i64, 27 MHz, -1 when unknown

inline i32 chunkInfoLength(const void *info) {
    i32 length;
    std::memcpy(&length, static_cast<const u8 *>(info) + kChunkLengthOffset, sizeof length);
    return length;
}

inline i64 chunkInfoPts(const void *info) {
    i64 pts;
    std::memcpy(&pts, static_cast<const u8 *>(info) + kChunkPtsOffset, sizeof pts);
    return pts;
}

inline void setChunkInfo(void *info, i32 length, i64 pts) {
    std::memset(info, 0, kChunkInfoBytes);
    std::memcpy(static_cast<u8 *>(info) + kChunkLengthOffset, &length, sizeof length);
    std::memcpy(static_cast<u8 *>(info) + kChunkPtsOffset, &pts, sizeof pts);
}
