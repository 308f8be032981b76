// libavcodec's H.264 parser and decoder each allocate a zeroed 174 KB record for every picture
// parameter set they read, and free the one it replaces: two for each parameter set fed, and a grown
// input of the kits' target may carry hundreds. That is above the sizes ASan's heap keeps in pools,
// so each record was a fresh mapping, faulted in page by page, its shadow set and given back, then
// unmapped; this took most of each run. For the two video targets only, the program's own
// av_mallocz, av_calloc, av_buffer_allocz, av_free and av_freep stand in for libavutil's
// (libavcodec's calls bind to them) and use such large blocks again, keeping ASan's checks on them:
// - a freed large block is poisoned and kept: any access to it is reported (use-after-poison);
// - it is handed out again only after 8 MiB of blocks (about 48 records, a dozen inputs) were kept
//   after it, as ASan's own quarantine holds a freed block back; the oldest is handed out first;
// - a block handed out is a live heap block of exactly the size asked for (an overflow still meets
//   its redzone), zeroed as av_mallocz does;
// - a kept block freed again is a double free and stops the run.
// av_calloc and av_buffer_allocz take the same way: libavcodec's tables of a picture size and its
// picture and table pools (made again whenever an input brings another picture size, and for H.264
// at each flush) came from them, fresh mappings zeroed page by page and given back at every input;
// with them kept, inputs of the grown corpus take two thirds of the CPU time they took.
// Every other block goes to libavutil's functions unchanged.

#include <dlfcn.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

// The largest block ASan's heap pools itself; larger ones are mapped each time.
constexpr size_t kPooled = size_t{128} * 1024;
// Blocks up to 1 MiB are kept (a decoder's tables of a large picture are left to ASan).
constexpr size_t kLargest = size_t{1} << 20;
// A kept block is used again once 8 MiB of blocks were kept after it; at most 32 MiB are held.
// Until the first blocks may be used again every input allocates more than it frees, and libFuzzer
// runs each such input twice and searches the heap for leaks: with 64 MiB that went on for the
// first hundred and fifty inputs and cost a third of a minute's run.
constexpr size_t kDelayBytes = size_t{8} << 20;
constexpr size_t kHeldBytes = size_t{32} << 20;
constexpr size_t kKept = 1024;
// av_malloc's alignment.
constexpr uintptr_t kAlign = 64;

struct Kept {
    void *block;
    size_t size;
    size_t keptBefore;  // g_keptBytes when it was kept
};

std::mutex g_lock;
Kept g_kept[kKept];  // a ring, oldest at g_head
size_t g_head = 0;
size_t g_count = 0;
size_t g_keptBytes = 0;  // all bytes ever kept
size_t g_heldBytes = 0;  // bytes in the ring

template <typename F>
F libavutil(const char *name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "no %s in libavutil\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(found);
}

void realFree(void *block) {
    static const auto free = libavutil<void (*)(void *)>("av_free");
    free(block);
}

Kept &slot(size_t i) { return g_kept[(g_head + i) % kKept]; }

// The oldest kept block of `size` that has waited long enough, or null.
void *takeKept(size_t size) {
    std::lock_guard<std::mutex> lock(g_lock);
    size_t found = 0;
    while (found < g_count && (slot(found).size != size || g_keptBytes - slot(found).keptBefore < kDelayBytes)) {
        ++found;
    }
    if (found == g_count) {
        return nullptr;
    }
    void *block = slot(found).block;
    g_heldBytes -= size;
    for (size_t i = found; i + 1 < g_count; ++i) {
        slot(i) = slot(i + 1);
    }
    --g_count;
    return block;
}

// Keeps a freed block. Gives back the blocks that no longer fit, to be freed for real.
void keep(void *block, size_t size, void **dropped, size_t *droppedCount) {
    ASAN_POISON_MEMORY_REGION(block, size);
    std::lock_guard<std::mutex> lock(g_lock);
    while (g_count > 0 && (g_count == kKept || g_heldBytes + size > kHeldBytes)) {
        const Kept oldest = slot(0);
        g_head = (g_head + 1) % kKept;
        --g_count;
        g_heldBytes -= oldest.size;
        ASAN_UNPOISON_MEMORY_REGION(oldest.block, oldest.size);
        dropped[(*droppedCount)++] = oldest.block;
    }
    slot(g_count++) = Kept{block, size, g_keptBytes};
    g_keptBytes += size;
    g_heldBytes += size;
}

// The size of a live heap block at `block` worth keeping, else 0.
size_t keptSize(const void *block) {
    if (!block || reinterpret_cast<uintptr_t>(block) % kAlign != 0 || !__sanitizer_get_ownership(block)) {
        return 0;
    }
    const size_t size = __sanitizer_get_allocated_size(block);
    return size > kPooled && size <= kLargest ? size : 0;
}

}  // namespace

extern "C" {

void *av_mallocz(size_t size) {
    static const auto mallocz = libavutil<void *(*)(size_t)>("av_mallocz");
    if (size > kPooled && size <= kLargest) {
        if (void *block = takeKept(size)) {
            ASAN_UNPOISON_MEMORY_REGION(block, size);
            std::memset(block, 0, size);
            return block;
        }
    }
    return mallocz(size);
}

void av_free(void *block) {
    const size_t size = keptSize(block);
    if (size == 0) {
        realFree(block);
        return;
    }
    if (__asan_address_is_poisoned(block)) {
        std::fprintf(stderr, "av_free: block %p of %zu bytes freed twice\n", block, size);
        __sanitizer_print_stack_trace();
        std::abort();
    }
    // At most one block per kPooled bytes of the held budget can be dropped at once.
    void *dropped[kHeldBytes / kPooled + 1];
    size_t count = 0;
    keep(block, size, dropped, &count);
    for (size_t i = 0; i < count; ++i) {
        realFree(dropped[i]);
    }
}

void *av_calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    return av_mallocz(count * size);
}

// A pool's buffer is freed through the buffer's own free function, which would not reach av_free.
static void freeBuffer(void *, uint8_t *data) { av_free(data); }

AVBufferRef *av_buffer_allocz(size_t size) {
    static const auto allocz = libavutil<AVBufferRef *(*)(size_t)>("av_buffer_allocz");
    if (size <= kPooled || size > kLargest) {
        return allocz(size);
    }
    void *block = av_mallocz(size);
    if (!block) {
        return nullptr;
    }
    AVBufferRef *buffer = av_buffer_create(static_cast<uint8_t *>(block), size, freeBuffer, nullptr, 0);
    if (!buffer) {
        av_free(block);
    }
    return buffer;
}

void av_freep(void *pointer) {
    void *block;
    std::memcpy(&block, pointer, sizeof block);
    void *const none = nullptr;
    std::memcpy(pointer, &none, sizeof none);
    av_free(block);
}

}  // extern "C"
