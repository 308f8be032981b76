#pragma once
// The one way outside bytes (stick, stream, files, network) are read: every getter is bounds-checked
// and a read past the end sets a sticky error and yields 0, so parsing code needs no length checks
// of its own and tests `ok()` once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zeb {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void *data, size_t size) : data_(static_cast<const uint8_t *>(data)), size_(data ? size : 0) {}

    bool ok() const { return !error_; }
    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    const uint8_t *current() const { return data_ + pos_; }
    void fail() { error_ = true; }

    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t u16() { return static_cast<uint16_t>(take(2)); }
    uint32_t u24() { return static_cast<uint32_t>(take(3)); }
    uint32_t u32() { return static_cast<uint32_t>(take(4)); }
    uint64_t u64() { return take(8); }
    uint16_t u16le() {
        const uint16_t v = u16();
        return static_cast<uint16_t>((v >> 8) | (v << 8));
    }
    uint32_t u32le() {
        const uint32_t v = u32();
        return __builtin_bswap32(v);
    }

    // Pointer to the next n bytes and advances; nullptr (and the error) when fewer remain.
    const uint8_t *bytes(size_t n) {
        if (!has(n)) return nullptr;
        const uint8_t *p = data_ + pos_;
        pos_ += n;
        return p;
    }
    // Copies n bytes into out; zero-fills and sets the error when fewer remain.
    bool copy(void *out, size_t n) {
        const uint8_t *p = bytes(n);
        if (p) std::memcpy(out, p, n); else std::memset(out, 0, n);
        return p != nullptr;
    }
    void skip(size_t n) { bytes(n); }

    // A reader over the next n bytes; this reader moves past them. A length running past the end
    // gives an empty reader in the error state and sets this reader's error too.
    ByteReader sub(size_t n) {
        const uint8_t *p = bytes(n);
        if (!p) {
            ByteReader bad;
            bad.fail();
            return bad;
        }
        return ByteReader(p, n);
    }

    uint8_t peek(size_t offset = 0) const { return offset < remaining() ? data_[pos_ + offset] : 0; }

private:
    bool has(size_t n) {
        if (error_ || n > size_ - pos_) {
            error_ = true;
            return false;
        }
        return true;
    }
    uint64_t take(size_t n) {
        if (!has(n)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
        pos_ += n;
        return v;
    }

    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool error_ = false;
};

// Most significant bit first, as in MPEG and DVB syntax; same sticky error rule.
class BitReader {
public:
    BitReader(const void *data, size_t size) : data_(static_cast<const uint8_t *>(data)), bits_(data ? size * 8 : 0) {}

    bool ok() const { return !error_; }
    size_t bitPosition() const { return pos_; }
    size_t bitsLeft() const { return bits_ - pos_; }
    void fail() { error_ = true; }

    // Up to 64 bits.
    uint64_t read(unsigned n) {
        if (n > 64 || error_ || n > bits_ - pos_) {
            error_ = true;
            return 0;
        }
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++pos_) v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
        return v;
    }
    bool flag() { return read(1) != 0; }
    void skip(size_t n) {
        if (error_ || n > bits_ - pos_) {
            error_ = true;
            return;
        }
        pos_ += n;
    }
    void alignToByte() { skip((8 - (pos_ & 7)) & 7); }

private:
    const uint8_t *data_;
    size_t bits_;
    size_t pos_ = 0;
    bool error_ = false;
};

// Big-endian writer over a growing byte vector, the counterpart used by serialisers.
class ByteWriter {
public:
    ByteWriter &u8(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    ByteWriter &u16(uint16_t v) { return put(v, 2); }
    ByteWriter &u24(uint32_t v) { return put(v, 3); }
    ByteWriter &u32(uint32_t v) { return put(v, 4); }
    ByteWriter &u64(uint64_t v) { return put(v, 8); }
    ByteWriter &bytes(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        out_.insert(out_.end(), b, b + n);
        return *this;
    }
    // Overwrites a 16-bit value already written, for lengths known only at the end.
    void patch16(size_t offset, uint16_t v) {
        out_.at(offset) = static_cast<uint8_t>(v >> 8);
        out_.at(offset + 1) = static_cast<uint8_t>(v);
    }
    size_t size() const { return out_.size(); }
    const std::vector<uint8_t> &data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    ByteWriter &put(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> out_;
};

}  // namespace zeb
