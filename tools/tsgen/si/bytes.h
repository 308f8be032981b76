#pragma once
// Byte strings of the section and packet builders.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb::tsgen {

using Bytes = std::vector<uint8_t>;

// Grows the buffer first (geometrically, as insert would): GCC 12 at -O3 takes the insert's own
// reallocation of a short vector for an out-of-bounds copy (-Warray-bounds).
inline void append(Bytes &to, const Bytes &from) {
    const size_t needed = to.size() + from.size();
    if (needed > to.capacity()) to.reserve(std::max(needed, 2 * to.capacity()));
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace zeb::tsgen
