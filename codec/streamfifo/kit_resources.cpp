/*
 * Looks functions up by name in a fixed table of an allocator pair and three printers. get_rc_ex
 * drops its context and defers to get_rc_ex2, which scans the table, and the printers all go
 * through printLine.
 */
#include "kit_resources.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ks_task.h"

namespace {

void printLine(const char *format, va_list args) {
    char line[512];
    // A longer message is cut to fit with its terminator, and the newline comes from printf, so a
    // cut line still ends properly.
    std::vsnprintf(line, sizeof line, format, args);
    std::printf("%s\n", line);
}

struct Resource {
    const char *name;
    mc_resource_fn function;
};

// Entries are stored under one generic pointer type, so a caller must cast back to the function's
// real signature before calling.
const Resource kResources[] = {
    {"malloc_ex", reinterpret_cast<mc_resource_fn>(malloc_ex)},
    {"free_ex", reinterpret_cast<mc_resource_fn>(free_ex)},
    {"err_printf_ex", reinterpret_cast<mc_resource_fn>(err_printf_ex)},
    {"wrn_printf_ex", reinterpret_cast<mc_resource_fn>(wrn_printf_ex)},
    {"inf_printf_ex", reinterpret_cast<mc_resource_fn>(inf_printf_ex)},
};

}  // namespace

extern "C" {

mc_resource_fn get_rc_ex(void *, const char *name) { return get_rc_ex2(name); }

mc_resource_fn get_rc_ex2(const char *name) {
    if (!name) return nullptr;
    for (const Resource &resource : kResources)
        if (std::strcmp(resource.name, name) == 0) return resource.function;
    return nullptr;
}

// KS_Malloc takes an int: without the check, a size of 4294967312 would typically narrow to 16 and
// yield a block far too small.
void *malloc_ex(void *, size_t size) { return size <= INT_MAX ? KS_Malloc(static_cast<int>(size)) : nullptr; }

void free_ex(void *, void *pointer) { KS_Free(pointer); }

void err_printf_ex(void *, const char *format, ...) {
    va_list args;
    va_start(args, format);
    printLine(format, args);
    va_end(args);
}

void wrn_printf_ex(void *, const char *format, ...) {
    va_list args;
    va_start(args, format);
    printLine(format, args);
    va_end(args);
}

void inf_printf_ex(void *, const char *format, ...) {
    va_list args;
    va_start(args, format);
    printLine(format, args);
    va_end(args);
}

}  // extern "C"
