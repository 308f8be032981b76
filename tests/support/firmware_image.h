#pragma once
// Firmware images for the virtual stick's own check (firmware_check = yes): the content, then the
// trailer "VSFW", the version NUL-padded to 32 bytes and zlib's CRC-32 of all before it, big-endian.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vstick_control.h"

namespace zeb::test {

inline std::vector<uint8_t> checkedFirmwareImage(size_t size, const std::string &version, uint8_t seed = 7) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * seed + (i >> 12));
    if (size < VSTICK_FIRMWARE_TRAILER_SIZE) return image;
    uint8_t *trailer = image.data() + size - VSTICK_FIRMWARE_TRAILER_SIZE;
    std::memset(trailer, 0, VSTICK_FIRMWARE_TRAILER_SIZE);
    std::memcpy(trailer, "VSFW", 4);
    std::memcpy(trailer + 4, version.data(), std::min<size_t>(version.size(), VSTICK_FIRMWARE_VERSION_SIZE));
    const uLong crc = crc32(0L, image.data(), static_cast<uInt>(size - 4));
    for (int i = 0; i < 4; ++i) image[size - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return image;
}

inline uint32_t zlibCrc32(const std::vector<uint8_t> &bytes) {
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace zeb::test
