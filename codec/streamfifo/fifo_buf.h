#pragma once
// A writer and a reader stream object over one byte fifo: the kit or the engine sits on either side.
// An auxinfo call on the writer is forwarded to the reader's auxinfo slot, so whoever fills that slot
// (a kit, an output callback) hears of each chunk written.
//
// No lock: writer and reader of a pair are used on one thread (the fifo's windows require it).

#include "mc_stream_object.h"
#include "mw_fifo.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    mc_stream_object_t writer;
    mc_stream_object_t reader;
    fifo_t *fifo;  // one-byte samples
} fifo_buf_t;

// A pair over a new fifo of capacity bytes with a reserve of reserve bytes; NULL when the fifo or the
// pair cannot be made (nothing is left allocated).
fifo_buf_t *new_fifo_buf(u32 capacity, u32 reserve);
// Frees the fifo, then the pair; NULL is ignored.
void free_fifo_buf(fifo_buf_t *pair);

// The writer's slots.
u32 fifow_usable_bytes(mc_stream_object_t *object);
u8 *fifow_request(mc_stream_object_t *object, u32 bytes);
u32 fifow_confirm(mc_stream_object_t *object, u32 bytes);
u32 fifow_copybytes(mc_stream_object_t *object, u8 *data, u32 bytes);
u32 fifow_chunk_size(mc_stream_object_t *object);
i32 fifow_auxinfo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
void fifow_done(mc_stream_object_t *object, i32 abort);

// The reader's slots; fifor_auxinfo (returns 0) stays until a kit or an output callback replaces it.
u32 fifor_usable_bytes(mc_stream_object_t *object);
u8 *fifor_request(mc_stream_object_t *object, u32 bytes);
u32 fifor_confirm(mc_stream_object_t *object, u32 bytes);
u32 fifor_copybytes(mc_stream_object_t *object, u8 *data, u32 bytes);
u32 fifor_chunk_size(mc_stream_object_t *object);
i32 fifor_auxinfo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
void fifor_done(mc_stream_object_t *object, i32 abort);

#ifdef __cplusplus
}

static_assert(offsetof(fifo_buf_t, writer) == 0, "fifo_buf_t layout");
static_assert(offsetof(fifo_buf_t, reader) == sizeof(mc_stream_object_t), "fifo_buf_t layout");
static_assert(offsetof(fifo_buf_t, fifo) == 2 * sizeof(mc_stream_object_t), "fifo_buf_t layout");
static_assert(sizeof(fifo_buf_t) == 2 * sizeof(mc_stream_object_t) + sizeof(void *), "fifo_buf_t layout");
#endif
