/*
 * Computes the checksum one byte at a time from a 256-entry table built at compile time.
 */
#include "crc32_mpeg.h"

#include <array>

namespace zeb {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

// Passing an earlier result as crc continues it, so data split over several calls gives the same
// value.
uint32_t crc32Mpeg(const void *data, size_t size, uint32_t crc) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ kTable[((crc >> 24) ^ p[i]) & 0xFFu];
    return crc;
}

}  // namespace zeb
