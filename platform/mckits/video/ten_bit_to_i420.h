#pragma once
// 10-bit 4:2:0 pictures (HEVC Main10) to 8-bit I420 with the very bytes libswscale's unscaled
// conversion makes (the reference the kits are checked against), in a fraction of its time.
// libswscale rounds with an ordered dither that repeats every 8 rows and columns; the pattern is
// learnt from libswscale itself for each picture size (once a process) and used only once
// libswscale's conversion of a random picture of that size came out byte for byte the same.
// Otherwise ready() stays false and the caller converts with libswscale.

#include <cstdint>

namespace mckit {

class TenBitToI420 {
public:
    // Learns and checks the conversion of width x height yuv420p10le pictures; false when it does
    // not hold for this size (or libswscale is unusable).
    bool prepare(int width, int height);
    bool prepared(int width, int height) const { return width == width_ && height == height_; }
    bool ready(int width, int height) const { return ready_ && prepared(width, height); }

    // Converts one plane (0 Y, 1 U, 2 V) of width x height samples from its top-left corner;
    // sourceStride and destinationStride in bytes.
    void convertPlane(int plane, const uint8_t *source, int sourceStride, uint8_t *destination, int destinationStride,
                      int width, int height) const;

private:
    bool learn(int width, int height);
    bool check(int width, int height) const;
    void convertPlaneRows(int plane, const uint8_t *sourceRow, int y, uint8_t *destination, int width) const;

    bool ready_ = false;
    int width_ = 0;
    int height_ = 0;
    uint16_t dither_[3][8][8] = {};  // added before the shift by 2, per plane, row and column mod 8
};

}  // namespace mckit
