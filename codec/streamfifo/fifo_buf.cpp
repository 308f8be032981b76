#include "fifo_buf.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ks_os.h"

namespace {

// The reader gives the pages it has consumed back to the system. A ring that went round once would
// otherwise stay resident whole (48 MB for the input fifo) although its reader keeps up and only a
// chunk or two is ever in it; a page given back reads as zeros when the writer comes round again.
constexpr u32 kGiveBackStep = 512 * 1024;

// The pair the kit sees, then the reader's consumed bytes not yet given back: [deadStart, deadEnd)
// as indexes of the buffer (one-byte samples). The reader's thread only.
struct OwnedPair {
    fifo_buf_t pair;
    u32 deadStart;
    u32 deadEnd;
};
static_assert(offsetof(OwnedPair, pair) == 0, "the kit's pair comes first");

fifo_buf_t *pairOf(mc_stream_object_t *object) { return static_cast<fifo_buf_t *>(object->owner); }
fifo_t *fifoOf(mc_stream_object_t *object) { return pairOf(object)->fifo; }
OwnedPair *ownedOf(mc_stream_object_t *object) { return reinterpret_cast<OwnedPair *>(pairOf(object)); }

uintptr_t pageBytes() {
    static const uintptr_t bytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return bytes;
}

// Applies advice to the whole pages within [from, to); returns where they end (from when none).
uintptr_t advisePages(const u8 *from, const u8 *to, int advice) {
    const uintptr_t page = pageBytes();
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (end <= first) return reinterpret_cast<uintptr_t>(from);
    madvise(reinterpret_cast<void *>(first), end - first, advice);
    return end;
}

// Gives back the whole pages of the pending span; the page it ends in stays pending, as its rest is
// consumed later. A writer that came round into the span since has its bytes there kept. (Writer and
// reader share one thread, so no write window is open meanwhile.)
void giveBackPending(OwnedPair &owned) {
    const fifo_t *fifo = owned.pair.fifo;
    const u32 write = __atomic_load_n(&fifo->writeIndex, __ATOMIC_ACQUIRE);
    if (write >= owned.deadStart && write < owned.deadEnd) owned.deadStart = write;
    const u8 *buffer = fifo->buffer;
    const uintptr_t end = advisePages(buffer + owned.deadStart, buffer + owned.deadEnd, MADV_DONTNEED);
    owned.deadStart = static_cast<u32>(end - reinterpret_cast<uintptr_t>(buffer));
}

// Pages are given back one by one: huge pages would be split by it, or refilled whole by a touch.
void keepSmallPages(const fifo_t *fifo) {
    advisePages(fifo->buffer, fifo->buffer + fifo->bufferBytes, MADV_NOHUGEPAGE);
}

void noteConsumed(OwnedPair &owned, u32 from, u32 to) {
    if (from == to) return;
    if (from != owned.deadEnd) {
        giveBackPending(owned);
        owned.deadStart = from;
    }
    owned.deadEnd = to;
    if (owned.deadEnd - owned.deadStart >= kGiveBackStep) giveBackPending(owned);
}

// Removes up to n bytes for the reader and notes the bytes it consumed.
u32 consume(mc_stream_object_t *object, u32 n) {
    OwnedPair &owned = *ownedOf(object);
    fifo_t *fifo = owned.pair.fifo;
    const u32 before = fifo->readIndex;
    const u32 removed = fifo_r_remove(fifo, n);
    const u32 after = fifo->readIndex;
    if (after >= before) {
        noteConsumed(owned, before, after);
    } else {
        noteConsumed(owned, before, fifo->ringEnd);
        noteConsumed(owned, fifo->ringStart, after);
    }
    return removed;
}

}  // namespace

extern "C" {

fifo_buf_t *new_fifo_buf(u32 capacity, u32 reserve) {
    fifo_t *fifo = fifo_new(capacity, reserve, 1);
    if (!fifo) return nullptr;
    auto *owned = static_cast<OwnedPair *>(KS_OsMemAllocate(sizeof(OwnedPair)));
    if (!owned) {
        fifo_free(fifo);
        return nullptr;
    }
    std::memset(owned, 0, sizeof *owned);
    owned->deadStart = owned->deadEnd = fifo->readIndex;
    keepSmallPages(fifo);
    fifo_buf_t *pair = &owned->pair;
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

u32 fifor_confirm(mc_stream_object_t *object, u32 bytes) { return consume(object, bytes); }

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
        copied += consume(object, n);
    }
    return copied;
}

u32 fifor_chunk_size(mc_stream_object_t *object) { return fifoOf(object)->ringStart; }

i32 fifor_auxinfo(mc_stream_object_t *, u32, u32, void *, u32) { return 0; }

void fifor_done(mc_stream_object_t *, i32) {}

}  // extern "C"
