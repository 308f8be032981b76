#pragma once
// The demultiplexer's memory comes from the "malloc_ex" and "free_ex" resources it was handed.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Bytes gathered packet by packet. Each append is one memcpy (a vector over a custom allocator
// copies byte by byte), and the storage is kept between units, so a running stream allocates
// only while its largest unit grows.
class ByteBuffer {
public:
    explicit ByteBuffer(const KitHeap *heap) : heap_(heap) {}
    ~ByteBuffer() { heap_->release(data_); }
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](size_t i) const { return data_[i]; }

    void append(const uint8_t *p, size_t n) {
        if (n == 0) return;
        if (n > capacity_ - size_) grow(size_ + n);
        std::memcpy(data_ + size_, p, n);
        size_ += n;
    }
    void reserve(size_t n) {
        if (n > capacity_) grow(n);
    }
    void clear() { size_ = 0; }
    // Keeps the first n bytes.
    void truncate(size_t n) {
        if (n < size_) size_ = n;
    }
    // Removes n bytes at pos; pos + n <= size().
    void erase(size_t pos, size_t n) {
        if (n == 0) return;
        std::memmove(data_ + pos, data_ + pos + n, size_ - pos - n);
        size_ -= n;
    }

private:
    void grow(size_t need) {
        const size_t capacity = need > 2 * capacity_ ? need : 2 * capacity_;
        auto *p = static_cast<uint8_t *>(heap_->allocate(capacity));
        if (size_) std::memcpy(p, data_, size_);
        heap_->release(data_);
        data_ = p;
        capacity_ = capacity;
    }

    const KitHeap *heap_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace mckit
