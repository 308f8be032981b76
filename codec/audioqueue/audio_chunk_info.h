#pragma once
// What the engine reads of the chunk information record that comes with each chunk the
// demultiplexer kit writes (auxinfo option 0xD1000): the chunk's length and its presentation time.

#include <cstring>

#include "fifo_buf.h"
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

// The chunk a record describes, in one window of the audio fifo's reader. The reader object's
// context, when set, names the word that holds the audio fifo.
struct AudioChunkWindow {
    mc_stream_object_t *reader = nullptr;
    u8 *data = nullptr;
    u32 length = 0;
    i64 pts = -1;

    // False when the record is unusable or no window can be had; a chunk without a window loses
    // its bytes, or every later chunk would be read from the wrong place.
    bool open(mc_stream_object_t *object, const void *info) {
        reader = object;
        if (object->context) {
            fifo_buf_t *pair = *static_cast<fifo_buf_t **>(object->context);
            if (!pair) return false;
            reader = &pair->reader;
        }
        const i32 size = chunkInfoLength(info);
        pts = chunkInfoPts(info);
        if (size <= 0) return false;
        length = static_cast<u32>(size);
        data = reader->request(reader, length);
        if (!data) reader->confirm(reader, length);
        return data != nullptr;
    }
    // Removes the chunk's bytes from the fifo.
    void confirm() { reader->confirm(reader, length); }
};
