/*
 * Checks how takeFrames cuts a byte stream into framed APDUs, whatever the size of the reads, and
 * how the big-endian field helpers write and read back. frame() builds the input, and Reassembly
 * feeds it piece by piece into one buffer of kCapacity bytes and collects what the callback
 * receives. The count takeFrames returns is where the next read is appended, so reads must go in
 * stream order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "byte_reader.h"
#include "stick_cmd_channel.h"
#include "stick_cmd_frame.h"

namespace {

using Bytes = std::vector<u8>;
constexpr u32 kCapacity = CAM_CMD_MSG_BUFFER_SIZE;

// The length field counts the APDU only: 10 APDU bytes make a frame of 3 + 4 + 10 = 17 bytes.
Bytes frame(const Bytes &apdu) {
    zeb::ByteWriter w;
    w.u8(0x2F).u8(0x63).u8(0xFE).u32(static_cast<u32>(apdu.size())).bytes(apdu.data(), apdu.size());
    return w.take();
}

Bytes apduOf(u8 fill, size_t size) { return Bytes(size, fill); }

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reassembly buffer driven like the command reader drives it: each read is appended behind the
// kept bytes, then parsed.
class Reassembly {
public:
    Reassembly() : buf_(kCapacity, 0) {}

    void read(const Bytes &bytes) {
        // Keeps the copy below from running past buf_. A failed ASSERT leaves only read(), so the
        // calling test goes on.
        ASSERT_LE(kept_ + bytes.size(), kCapacity);
        std::copy(bytes.begin(), bytes.end(), buf_.begin() + kept_);
        // The callback copies each APDU out, because afterwards the front of buf_ holds the kept
        // bytes and the rest is zero.
        kept_ = zeb::stick::takeFrames(buf_.data(), kept_ + static_cast<u32>(bytes.size()), kCapacity,
                                       [this](const u8 *apdu, u32 length) { apdus.emplace_back(apdu, apdu + length); });
        // A full buffer would leave no room for another read, and the stream could not go on.
        ASSERT_LT(kept_, kCapacity);
        EXPECT_TRUE(std::all_of(buf_.begin() + kept_, buf_.end(), [](u8 b) { return b == 0; }))
            << "everything behind the kept bytes is zero";
    }
    Bytes kept() const { return Bytes(buf_.begin(), buf_.begin() + kept_); }

    std::vector<Bytes> apdus;

private:
    Bytes buf_;
    u32 kept_ = 0;
};

TEST(FrameReassembly, TwoFramesInOneReadAreHandedOverInOrder) {
    Reassembly r;
    r.read(frame(apduOf(1, 10)) + frame(apduOf(2, 20)));
    ASSERT_EQ(r.apdus.size(), 2u);
    EXPECT_EQ(r.apdus[0], apduOf(1, 10));
    EXPECT_EQ(r.apdus[1], apduOf(2, 20));
    EXPECT_TRUE(r.kept().empty());
}

TEST(FrameReassembly, KeepsIncompleteFramesAndShortTails) {
    struct Case {
        const char *what;
        Bytes read;
        Bytes kept;
        size_t dispatched;
    };
    const Bytes f = frame(apduOf(7, 12));
    // Holds 2F 63 without FE, so matching only part of the marker would be noticed.
    const Bytes junk = {0x11, 0x2F, 0x63, 0x00, 0x99};
    const Case cases[] = {
        {"read ends inside the 7-byte head", junk + Bytes(f.begin(), f.begin() + 5), Bytes(f.begin(), f.begin() + 5), 0},
        {"read ends inside the APDU", junk + Bytes(f.begin(), f.end() - 1), Bytes(f.begin(), f.end() - 1), 0},
        {"one byte behind the last frame", f + Bytes{0x2F}, Bytes{0x2F}, 1},
        {"two bytes behind the last frame", f + Bytes{0x2F, 0x63}, Bytes{0x2F, 0x63}, 1},
        {"junk without a marker keeps its last two bytes", Bytes(100, 0x55) + Bytes{0x2F, 0x63}, Bytes{0x2F, 0x63}, 0},
        {"junk ahead of a frame is dropped", junk + f, Bytes{}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reassembly r;
        r.read(c.read);
        EXPECT_EQ(r.kept(), c.kept);
        EXPECT_EQ(r.apdus.size(), c.dispatched);
    }
}

TEST(FrameReassembly, AnyCutOfTheStreamGivesTheSameFrames) {
    // The stray 2F and 2F 63 01 stand right ahead of real markers, so a search that skips too far
    // after a failed match loses a frame. The stream is 1336 bytes long, so even reads of 1024 cut
    // it once.
    const Bytes stream = Bytes{0x00, 0x2F} + frame(apduOf(1, 3)) + frame(apduOf(2, 300)) + Bytes{0x2F, 0x63, 0x01} +
                         frame(apduOf(3, 0)) + frame(apduOf(4, 1000));
    for (size_t readSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{1024}}) {
        SCOPED_TRACE(readSize);
        Reassembly r;
        for (size_t at = 0; at < stream.size(); at += readSize)
            r.read(Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + readSize)));
        ASSERT_EQ(r.apdus.size(), 4u);
        EXPECT_EQ(r.apdus[1], apduOf(2, 300));
        // A frame of length 0 is still handed over, as an empty APDU.
        EXPECT_TRUE(r.apdus[2].empty());
        EXPECT_EQ(r.apdus[3], apduOf(4, 1000));
        EXPECT_TRUE(r.kept().empty());
    }
}

TEST(FrameReassembly, FrameTooLargeForTheBufferIsDroppedAndTheNextOneFound) {
    // The largest frame that fits is taken whole.
    Reassembly fits;
    // The frame is exactly kCapacity bytes, so the last read fills the buffer to its end and the
    // frame must be taken in that same call.
    const Bytes largest = frame(apduOf(9, kCapacity - CAM_CMD_FRAME_HEAD_SIZE));
    for (size_t at = 0; at < largest.size(); at += 1024)
        fits.read(Bytes(largest.begin() + at, largest.begin() + std::min(largest.size(), at + 1024)));
    ASSERT_EQ(fits.apdus.size(), 1u);
    EXPECT_EQ(fits.apdus[0].size(), kCapacity - CAM_CMD_FRAME_HEAD_SIZE);

    // One byte more can never be completed: it is dropped, its body bytes are junk, and the frame
    // behind it still arrives.
    Reassembly r;
    const Bytes oversize = frame(apduOf(8, kCapacity - CAM_CMD_FRAME_HEAD_SIZE + 1));
    const Bytes stream = oversize + frame(apduOf(5, 40));
    for (size_t at = 0; at < stream.size(); at += 1024)
        r.read(Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + 1024)));
    ASSERT_EQ(r.apdus.size(), 1u);
    EXPECT_EQ(r.apdus[0], apduOf(5, 40));

    Reassembly huge;
    // In 32 bits FFFFFFFF plus the 7 head bytes wraps to 6, which would pass as a frame that fits.
    huge.read(Bytes{0x2F, 0x63, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF} + frame(apduOf(6, 4)));
    ASSERT_EQ(huge.apdus.size(), 1u) << "a length near 4 GiB does not stall the channel";
    EXPECT_EQ(huge.apdus[0], apduOf(6, 4));
}

TEST(FrameReassembly, TotalsAboveTheCapacityAreClamped) {
    Bytes buf(kCapacity, 0x44);
    std::vector<Bytes> apdus;
    // Claims 100 bytes more than buf has. With no marker found, two bytes are kept whatever their
    // value, as many as a cut three-byte marker can leave.
    const u32 kept = zeb::stick::takeFrames(buf.data(), kCapacity + 100, kCapacity,
                                            [&](const u8 *a, u32 n) { apdus.emplace_back(a, a + n); });
    EXPECT_EQ(kept, 2u);
    EXPECT_TRUE(apdus.empty());
}

TEST(BigEndianFields, WriteReturnsTheValueAndReadsBack) {
    u8 out[4] = {};
    EXPECT_EQ(asnWriteInt16(out, 0x1234), 0x1234);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(asnReadInt16(out), 0x1234);
    EXPECT_EQ(asnWriteInt24(out, 0x9F9A07), 0x9F9A07u);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x9F, 0x9A, 0x07}));
    EXPECT_EQ(asnReadInt24(out), 0x9F9A07u);
    EXPECT_EQ(asnWriteInt32(out, 474000000u), 474000000u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x1C, 0x40, 0xAA, 0x80}));
    EXPECT_EQ(asnReadInt32(out), 474000000u);
    EXPECT_EQ(asnWriteInt32(nullptr, 7), 7u) << "no buffer: nothing written";
    EXPECT_EQ(asnReadInt32(nullptr), 0u);
}

TEST(FrameHead, MarkerThenBigEndianLength) {
    u8 head[CAM_CMD_FRAME_HEAD_SIZE] = {};
    // 15 is the APDU's size; the whole frame would be 22 bytes.
    zeb::stick::writeFrameHead(head, 15);
    EXPECT_EQ(Bytes(head, head + 7), (Bytes{0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F}));
}

}  // namespace
