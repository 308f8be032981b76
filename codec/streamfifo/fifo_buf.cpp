#include "fifo_buf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ks_os.h"

namespace {

fifo_buf_t *pairOf(mc_stream_object_t *object) { return static_cast<fifo_buf_t *>(object->owner); }
fifo_t *fifoOf(mc_stream_object_t *object) { return pairOf(object)->fifo; }

}  // namespace

extern "C" {

fifo_buf_t *new_fifo_buf(u32 capacity, u32 reserve) {
    fifo_t *fifo = fifo_new(capacity, reserve, 1);
    if (!fifo) return nullptr;
    auto *pair = static_cast<fifo_buf_t *>(KS_OsMemAllocate(sizeof(fifo_buf_t)));
    if (!pair) {
        fifo_free(fifo);
        return nullptr;
    }
    std::memset(pair, 0, sizeof *pair);
    pair->fifo = fifo;

    mc_stream_object_t &w = pair->writer;
    w.usable_bytes = fifow_usable_bytes;
    w.request = fifow_request;
    w.confirm = fifow_confirm;
    w.copybytes = fifow_copybytes;
    w.chunk_size = fifow_chunk_size;
    w.auxinfo = fifow_auxinfo;
    w.done = fifow_done;
    w.flags = 1;
    w.owner = pair;

    mc_stream_object_t &r = pair->reader;
    r.usable_bytes = fifor_usable_bytes;
    r.request = fifor_request;
    r.confirm = fifor_confirm;
    r.copybytes = fifor_copybytes;
    r.chunk_size = fifor_chunk_size;
    r.auxinfo = fifor_auxinfo;
    r.done = fifor_done;
    r.flags = 0;
    r.owner = pair;
    return pair;
}

void free_fifo_buf(fifo_buf_t *pair) {
    if (!pair) return;
    fifo_free(pair->fifo);
    KS_OsMemFree(pair);
}

u32 fifow_usable_bytes(mc_stream_object_t *object) { return fifo_w_empty(fifoOf(object)); }

u8 *fifow_request(mc_stream_object_t *object, u32 bytes) { return fifo_w_sampbuf(fifoOf(object), bytes); }

u32 fifow_confirm(mc_stream_object_t *object, u32 bytes) { return fifo_w_commit(fifoOf(object), bytes); }

u32 fifow_copybytes(mc_stream_object_t *object, u8 *data, u32 bytes) {
    return fifo_w_sampput(fifoOf(object), data, bytes);
}

// Windows up to the reserve minus one byte never fail for lack of contiguity: the ring start.
u32 fifow_chunk_size(mc_stream_object_t *object) { return fifoOf(object)->ringStart; }

i32 fifow_auxinfo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size) {
    mc_stream_object_t *reader = &pairOf(object)->reader;
    return reader->auxinfo(reader, offset, option, info, size);
}

void fifow_done(mc_stream_object_t *, i32) {}

u32 fifor_usable_bytes(mc_stream_object_t *object) { return fifo_r_filled(fifoOf(object)); }

u8 *fifor_request(mc_stream_object_t *object, u32 bytes) { return fifo_r_sampbuf(fifoOf(object), bytes); }

u32 fifor_confirm(mc_stream_object_t *object, u32 bytes) { return fifo_r_remove(fifoOf(object), bytes); }

u32 fifor_copybytes(mc_stream_object_t *object, u8 *data, u32 bytes) {
    std::printf("%s called\n", "fifor_copybytes");
    fifo_t *fifo = fifoOf(object);
    if (fifo_r_filled(fifo) < bytes) return 0;
    // In windows no larger than the chunk size, which a wrap can always make contiguous.
    const u32 piece = std::max<u32>(fifor_chunk_size(object), 1);
    u32 copied = 0;
    while (copied < bytes) {
        const u32 n = std::min(piece, bytes - copied);
        const u8 *window = fifo_r_sampbuf(fifo, n);
        if (!window) break;
        std::memcpy(data + copied, window, n);
        copied += fifo_r_remove(fifo, n);
    }
    return copied;
}

u32 fifor_chunk_size(mc_stream_object_t *object) { return fifoOf(object)->ringStart; }

i32 fifor_auxinfo(mc_stream_object_t *, u32, u32, void *, u32) { return 0; }

void fifor_done(mc_stream_object_t *, i32) {}

}  // extern "C"
