#pragma once
// Cuts the transport stream, which arrives in chunks of any length, into 188-byte packets for the
// filters. A packet split across the end of a chunk is kept and completed from the next chunk, so
// a read that ends inside a packet loses nothing and does not shift the packets after it.

#include <algorithm>
#include <array>
#include <cstring>

#include "filter.h"
#include "ts_packet.h"

namespace zeb::demux {

class PacketCutter {
public:
    // Runs each whole packet through the filters while goesOn() holds (asked before every packet);
    // once it fails, the rest of the chunk and any partial packet are dropped.
    template <typename GoesOn>
    void cut(const u8 *chunk, u32 length, GoesOn &&goesOn) {
        constexpr u32 kSize = ts::kPacketSize;
        if (held_ > 0) {
            const u32 n = std::min(length, kSize - held_);
            std::memcpy(partial_.data() + held_, chunk, n);
            held_ += n;
            chunk += n;
            length -= n;
            if (held_ < kSize) return;
            held_ = 0;
            if (!goesOn()) return;
            TSPacketCallbackDataGet(kSize, partial_.data());
        }
        for (; length >= kSize; chunk += kSize, length -= kSize) {
            if (!goesOn()) return;
            TSPacketCallbackDataGet(kSize, chunk);
        }
        std::memcpy(partial_.data(), chunk, length);
        held_ = length;
    }

    void cut(const u8 *chunk, u32 length) {
        cut(chunk, length, [] { return true; });
    }

    // The next chunk does not continue the last one: a partial packet is dropped.
    void restart() { held_ = 0; }

    // Bytes of a partial packet waiting for the next chunk.
    u32 held() const { return held_; }

private:
    std::array<u8, ts::kPacketSize> partial_{};
    u32 held_ = 0;
};

}  // namespace zeb::demux
