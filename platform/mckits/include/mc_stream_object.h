#pragma once
// Calling conventions shared with the outside demultiplexer and decoder kits: the stream object
// through which a kit asks for data, confirms what it used, copies bytes and receives side
// information ("auxinfo"), and the resource lookup a kit is handed at creation. The layouts are the
// kits' interface: fourteen pointer-sized slots in this order.

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mc_stream_object mc_stream_object_t;

// Bytes the object can take (writer) or hand out (reader).
typedef u32 (*mc_usable_bytes_fn)(mc_stream_object_t *object);
// A contiguous window of bytes to write into or read from, valid until the matching confirm; NULL
// when no such window can be had.
typedef u8 *(*mc_request_fn)(mc_stream_object_t *object, u32 bytes);
// Commits (writer) or removes (reader) bytes of the last window.
typedef u32 (*mc_confirm_fn)(mc_stream_object_t *object, u32 bytes);
// Copies bytes in (writer, decoder) or out (reader); returns the count copied.
typedef u32 (*mc_copybytes_fn)(mc_stream_object_t *object, u8 *data, u32 bytes);
// The largest window a request can give.
typedef u32 (*mc_chunk_size_fn)(mc_stream_object_t *object);
// Side information: an option with an offset or value, a record and its size.
typedef i32 (*mc_auxinfo_fn)(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
typedef void (*mc_done_fn)(mc_stream_object_t *object, i32 abort);
typedef void (*mc_free_fn)(mc_stream_object_t *object);

struct mc_stream_object {
    mc_usable_bytes_fn usable_bytes;
    mc_request_fn request;
    mc_confirm_fn confirm;
    mc_copybytes_fn copybytes;
    mc_chunk_size_fn chunk_size;
    mc_auxinfo_fn auxinfo;
    void *reserved6;
    mc_done_fn done;
    mc_free_fn free;
    void *context;
    void *reserved10;
    u32 flags;
    void *reserved12;
    void *owner;
};

// What the resource lookup returns: cast to the resource's own type before calling.
typedef void (*mc_resource_fn)(void);
typedef mc_resource_fn (*mc_get_rc_fn)(void *context, const char *name);

// The resources a kit looks up by name: "malloc_ex", "free_ex", "err_printf_ex", "wrn_printf_ex"
// and "inf_printf_ex".
typedef void *(*mc_malloc_ex_fn)(void *context, size_t size);
typedef void (*mc_free_ex_fn)(void *context, void *pointer);
typedef void (*mc_printf_ex_fn)(void *context, const char *format, ...);

#ifdef __cplusplus
}

static_assert(sizeof(mc_stream_object_t) == 14 * sizeof(void *), "fourteen pointer-sized slots");
static_assert(offsetof(mc_stream_object_t, usable_bytes) == 0 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, request) == 1 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, confirm) == 2 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, copybytes) == 3 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, chunk_size) == 4 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, auxinfo) == 5 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, done) == 7 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, free) == 8 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, context) == 9 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, flags) == 11 * sizeof(void *), "slot order");
static_assert(offsetof(mc_stream_object_t, owner) == 13 * sizeof(void *), "slot order");
#endif
