#pragma once
// The CRC-32 of MPEG-2 sections (polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no reflection,
// no final XOR). Over a whole section including its CRC_32 field the result is 0.

#include <cstddef>
#include <cstdint>

namespace zeb {

uint32_t crc32Mpeg(const void *data, size_t size, uint32_t crc = 0xFFFFFFFFu);

}  // namespace zeb
