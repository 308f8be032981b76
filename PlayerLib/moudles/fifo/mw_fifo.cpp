#include "mw_fifo.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Each side publishes its own index with release and reads the other's with acquire, so the
// samples written before an index moved are visible to the side that sees the new index.
u32 loadIndex(const u32 *index) { return __atomic_load_n(index, __ATOMIC_ACQUIRE); }
void storeIndex(u32 *index, u32 value) { __atomic_store_n(index, value, __ATOMIC_RELEASE); }

u8 *at(const fifo_t *f, u32 index) { return f->buffer + static_cast<size_t>(index) * f->sampleSize; }

void copySamples(const fifo_t *f, u32 to, u32 from, u32 count) {
    std::memcpy(at(f, to), at(f, from), static_cast<size_t>(count) * f->sampleSize);
}

u32 filled(const fifo_t *f, u32 read, u32 write) {
    return write >= read ? write - read : write - read + (f->ringEnd - f->ringStart);
}

u32 freeSpace(const fifo_t *f, u32 read, u32 write) {
    if (read > write) return read - write - 1;
    return (f->ringEnd - write) + (read > f->ringStart ? read - f->ringStart - 1 : 0);
}

}  // namespace

extern "C" {

fifo_t *fifo_new(u32 capacity, u32 reserve, u32 sampleSize) {
    if (capacity == 0 || capacity < reserve || sampleSize == 0) return nullptr;
    // Without a reserve the ring still holds `capacity` samples, as with a reserve of 1.
    const u32 ringStart = reserve ? reserve - 1 : 0;
    const uint64_t ringEnd = uint64_t{ringStart} + capacity;
    const uint64_t bytes = ringEnd * sampleSize;
    if (bytes > UINT32_MAX) return nullptr;

    auto *f = static_cast<fifo_t *>(std::calloc(1, sizeof(fifo_t)));
    if (!f) return nullptr;
    // Mapped on its own: glibc raises its mapping threshold to the size of a freed mapped block, so
    // a fifo made again after a stop came from a pool, zero-filled whole by calloc. Mapped pages stay
    // unbacked until written and all go back to the system when the fifo is freed.
    void *buffer = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) {
        std::free(f);
        return nullptr;
    }
    f->buffer = static_cast<u8 *>(buffer);
    f->bufferBytes = static_cast<u32>(bytes);
    f->sampleSize = sampleSize;
    f->ringStart = ringStart;
    f->readIndex = ringStart;
    f->writeIndex = ringStart;
    f->ringEnd = static_cast<u32>(ringEnd);
    return f;
}

int fifo_free(fifo_t *f) {
    if (f) {
        munmap(f->buffer, f->bufferBytes);
        std::free(f);
    }
    return 0;
}

u32 fifo_r_filled(const fifo_t *f) { return filled(f, loadIndex(&f->readIndex), loadIndex(&f->writeIndex)); }

u8 *fifo_r_sampbuf(fifo_t *f, u32 n) {
    const u32 write = loadIndex(&f->writeIndex);
    u32 read = f->readIndex;
    if (write < read) {
        const u32 tail = f->ringEnd - read;
        if (tail >= n) return at(f, read);
        if (f->ringStart < tail) return nullptr;
        // The tail moves in front of the ring start, where the wrapped data continues.
        copySamples(f, f->ringStart - tail, read, tail);
        read = f->ringStart - tail;
        storeIndex(&f->readIndex, read);
    }
    return write - read < n ? nullptr : at(f, read);
}

u32 fifo_r_remove(fifo_t *f, u32 n) {
    const u32 write = loadIndex(&f->writeIndex);
    u32 read = f->readIndex;
    u32 count;
    if (write < read) {
        const u32 tail = f->ringEnd - read;
        count = std::min(write + tail - f->ringStart, n);
        read = count > tail ? f->ringStart + (count - tail) : read + count;
    } else {
        count = std::min(write - read, n);
        read += count;
    }
    storeIndex(&f->readIndex, read);
    return count;
}

u32 fifo_w_empty(const fifo_t *f) { return freeSpace(f, loadIndex(&f->readIndex), loadIndex(&f->writeIndex)); }

u32 fifo_w_sampput(fifo_t *f, const void *source, u32 n) {
    const u32 read = loadIndex(&f->readIndex);
    u32 write = f->writeIndex;
    const u32 count = std::min(n, freeSpace(f, read, write));
    if (count == 0) return 0;
    const u8 *src = static_cast<const u8 *>(source);
    const u32 tail = f->ringEnd - write;
    if (count <= tail) {
        std::memcpy(at(f, write), src, static_cast<size_t>(count) * f->sampleSize);
        write += count;
    } else {
        std::memcpy(at(f, write), src, static_cast<size_t>(tail) * f->sampleSize);
        std::memcpy(at(f, f->ringStart), src + static_cast<size_t>(tail) * f->sampleSize,
                    static_cast<size_t>(count - tail) * f->sampleSize);
        write = f->ringStart + (count - tail);
    }
    storeIndex(&f->writeIndex, write);
    return count;
}

u8 *fifo_w_sampbuf(fifo_t *f, u32 n) {
    const u32 read = loadIndex(&f->readIndex);
    const u32 write = f->writeIndex;
    bool granted = false;
    u32 start = write;
    if (read > write) {
        granted = n < read - write;
    } else {
        const u32 tail = f->ringEnd - write;
        if (tail >= n) {
            granted = true;
        } else if (n <= freeSpace(f, read, write) && tail < f->ringStart) {
            // Ends inside the ring start; its head goes to the ring's end on commit.
            start = f->ringStart - tail;
            granted = true;
        }
    }
    f->windowStart = granted ? start : 0;
    return granted ? at(f, start) : nullptr;
}

u32 fifo_w_commit(fifo_t *f, u32 n) {
    u32 write = f->writeIndex;
    const u32 start = f->windowStart;
    if (start == write) {
        write += n;
    } else if (n + start < f->ringStart) {
        copySamples(f, write, start, n);
        write += n;
    } else {
        copySamples(f, write, start, f->ringStart - start);
        write = start + n;
    }
    storeIndex(&f->writeIndex, write);
    return n;
}

}  // extern "C"
