#pragma once
// The resource lookup handed to the demultiplexer kit: its allocator and its message printers.

#include <stddef.h>

#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

// The function for "malloc_ex", "free_ex", "err_printf_ex", "wrn_printf_ex" or "inf_printf_ex";
// NULL for any other name. The context is not used.
mc_resource_fn get_rc_ex(void *context, const char *name);
// The same lookup without a context.
mc_resource_fn get_rc_ex2(const char *name);

// KS_Malloc and KS_Free.
void *malloc_ex(void *context, size_t size);
void free_ex(void *context, void *pointer);
// Each prints its message as one line on standard output, cut to 511 characters.
void err_printf_ex(void *context, const char *format, ...) __attribute__((format(printf, 2, 3)));
void wrn_printf_ex(void *context, const char *format, ...) __attribute__((format(printf, 2, 3)));
void inf_printf_ex(void *context, const char *format, ...) __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif
