#pragma once
// The H.264 path's NAL accumulator: input bytes are appended up to and including the next 00 00 01
// start code, found through a 32-bit window that survives across calls, so a unit split over
// chunks is handed to the decoder whole.

#include <cstddef>
#include <vector>

#include "ks_types.h"

class AvcNalAccumulator {
public:
    static constexpr u32 kNoWindow = 255;

    // Appends from data up to and including the next start code. Returns the bytes taken; *found
    // tells whether a start code ended them.
    size_t appendUntilStartCode(const u8 *data, size_t length, bool *found);
    // The unread bytes.
    const u8 *unread() const { return buffer_.data() + read_; }
    size_t unreadLength() const { return write_ - read_; }
    void consume(size_t bytes) { read_ += bytes < unreadLength() ? bytes : unreadLength(); }
    void clear();
    u32 window() const { return window_; }

private:
    void makeRoom(size_t needed);

    std::vector<u8> buffer_;
    size_t read_ = 0;
    size_t write_ = 0;
    u32 window_ = 0xFFFFFFFFu;
};
