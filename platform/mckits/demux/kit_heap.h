#pragma once
// The demultiplexer's memory comes from the "malloc_ex" and "free_ex" resources it was handed.

#include <cstddef>
#include <new>

#include "mc_stream_object.h"

namespace mckit {

struct KitHeap {
    mc_malloc_ex_fn mallocEx = nullptr;
    mc_free_ex_fn freeEx = nullptr;
    void *context = nullptr;

    void *allocate(size_t size) const {
        void *p = mallocEx(context, size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void release(void *p) const {
        if (p) freeEx(context, p);
    }
};

// A standard allocator over a KitHeap, so the containers of the demultiplexer use its resources.
template <typename T>
struct KitAllocator {
    using value_type = T;
    const KitHeap *heap;

    explicit KitAllocator(const KitHeap *h) : heap(h) {}
    template <typename U>
    KitAllocator(const KitAllocator<U> &other) : heap(other.heap) {}

    T *allocate(size_t n) { return static_cast<T *>(heap->allocate(n * sizeof(T))); }
    void deallocate(T *p, size_t) { heap->release(p); }

    template <typename U>
    bool operator==(const KitAllocator<U> &other) const { return heap == other.heap; }
    template <typename U>
    bool operator!=(const KitAllocator<U> &other) const { return heap != other.heap; }
};

}  // namespace mckit
