/*
 * Keeps input bytes in one buffer between a read and a write position, ending an append at a start
 * code so the caller can use the unread bytes first.
 */
#include "avc_nal_accumulator.h"

#include <cstring>

void AvcNalAccumulator::clear() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    read_ = 0;
    write_ = 0;
    window_ = 0xFFFFFFFFu;
}

// Moves the unread part to the start first; grows only when that is not enough.
void AvcNalAccumulator::makeRoom(size_t needed) {
    if (buffer_.size() - write_ >= needed) return;
    const size_t unreadBytes = write_ - read_;
    if (read_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + read_, unreadBytes);
        read_ = 0;
        write_ = unreadBytes;
    }
    if (buffer_.size() - write_ < needed) buffer_.resize(unreadBytes + needed);
}

size_t AvcNalAccumulator::appendUntilStartCode(const u8 *data, size_t length, bool *found) {
    *found = false;
    size_t taken = 0;
    while (taken < length) {
        window_ = (window_ << 8) | data[taken];
        ++taken;
        // The all-ones start value cannot match before three real bytes are in. 00 00 ending one
        // call and 01 opening the next still match.
        if ((window_ & 0xFFFFFFu) == 0x000001u) {
            *found = true;
            break;
        }
    }
    if (taken == 0) return 0;
    makeRoom(taken);
    std::memcpy(buffer_.data() + write_, data, taken);
    write_ += taken;
    return taken;
}
