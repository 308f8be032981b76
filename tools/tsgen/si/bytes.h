#pragma once
// Byte strings of the section and packet builders.

#include <cstdint>
#include <vector>

namespace zeb::tsgen {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace zeb::tsgen
