#pragma once
// A single-writer, single-reader ring of fixed-size samples whose read and write sides can both ask
// for a contiguous window of n samples, also where the data or the free space wraps around the
// ring's end. A reserve area in front of the ring start makes this possible: a wrapped read window is
// made contiguous by copying the ring's tail into the reserve, and a wrapped write window is placed
// in the reserve and its head copied to the ring's end on commit. Windows up to the chunk size
// (reserve - 1 samples) never fail for lack of contiguity.
//
// No lock: the writer only changes the write index and the window start, the reader only the read
// index. A read window copied into the reserve and a write window placed in the reserve must not
// happen at the same time, so an owner that uses both windows keeps reader and writer on one thread.
//
// Reader: fifo_r_sampbuf then fifo_r_remove of at most n, or fifo_r_remove alone to skip.
// Writer: fifo_w_sampput, or fifo_w_sampbuf then fifo_w_commit of at most n before the next request.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Indexes count samples from the start of the buffer.
typedef struct {
    u8 *buffer;        // sampleSize x ringEnd bytes
    u32 bufferBytes;
    u32 sampleSize;    // bytes per sample
    u32 ringStart;     // reserve - 1 (0 without reserve); indexes below it form the reserve area
    u32 readIndex;     // may lie in the reserve area after a wrapped read window
    u32 writeIndex;    // may equal ringEnd
    u32 ringEnd;       // one past the ring's last index
    u32 windowStart;   // of the last write window handed out; 0 after a refused request
} fifo_t;

// A fifo of `capacity` samples; NULL when capacity is 0 or below the reserve, the sample size is 0,
// the buffer would exceed 4 GiB, or memory is short (nothing is left allocated).
fifo_t *fifo_new(u32 capacity, u32 reserve, u32 sampleSize);
// Frees buffer and record; NULL is ignored. Returns 0.
int fifo_free(fifo_t *fifo);

// Samples available to read.
u32 fifo_r_filled(const fifo_t *fifo);
// n contiguous readable samples, or NULL.
u8 *fifo_r_sampbuf(fifo_t *fifo, u32 n);
// Removes up to n samples; returns how many were removed.
u32 fifo_r_remove(fifo_t *fifo, u32 n);

// Free space in samples. One sample stays free while the read index is above the ring start, so a
// full ring is never taken for an empty one.
u32 fifo_w_empty(const fifo_t *fifo);
// Copies up to the free space of n samples in; returns the number copied.
u32 fifo_w_sampput(fifo_t *fifo, const void *source, u32 n);
// A contiguous window of n samples to write into, or NULL.
u8 *fifo_w_sampbuf(fifo_t *fifo, u32 n);
// Makes the first n samples of the last window part of the fifo; returns n.
u32 fifo_w_commit(fifo_t *fifo, u32 n);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(fifo_t) == 40, "fifo_t is 40 bytes");
static_assert(offsetof(fifo_t, bufferBytes) == 8 && offsetof(fifo_t, ringStart) == 16 &&
                  offsetof(fifo_t, writeIndex) == 24 && offsetof(fifo_t, windowStart) == 32,
              "fifo_t layout");
#endif
