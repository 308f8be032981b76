#pragma once
// Frame reassembly of the command channel, kept apart from the dispatch so it can be driven alone.

#include <functional>

#include "ks_types.h"

namespace zeb::stick {

inline constexpr u8 kFrameMarker[3] = {0x2F, 0x63, 0xFE};

using ApduHandler = std::function<void(const u8 *apdu, u32 length)>;

// Hands the APDU of every complete frame among buf[0..n) to onApdu, in order. Bytes ahead of a
// marker are dropped; a frame that could never fit in `capacity` bytes is dropped and the search
// goes on behind its marker; without a marker only the last two bytes are kept (they may be the
// start of a marker). What is kept (an incomplete frame, or those two bytes) moves to the front,
// the rest up to capacity is zeroed, and its length is returned: always below capacity.
u32 takeFrames(u8 *buf, u32 n, u32 capacity, const ApduHandler &onApdu);

// Writes the 7-byte frame head for an APDU of apduLength bytes.
void writeFrameHead(u8 *dest, u32 apduLength);

}  // namespace zeb::stick
