/*
 * Tests a ring buffer of fixed-size samples that is filled by copying or through write windows,
 * and emptied by removal after looking through read windows. Windows are contiguous even across
 * the ring's end, thanks to a reserve of samples in front of the ring start. Small helpers bring a
 * fifo to a known index position, and the tests then check both the results and the index fields.
 * A random run against a plain queue and a run with one writer and one reader thread complete the
 * picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mw_fifo.h"

namespace {

// unique_ptr skips the deleter for a null pointer, so a fifo that fifo_new refused needs no
// special handling.
struct FifoDeleter {
    void operator()(fifo_t *f) const { fifo_free(f); }
};
using Fifo = std::unique_ptr<fifo_t, FifoDeleter>;

Fifo make(u32 capacity, u32 reserve, u32 sampleSize = 1) { return Fifo(fifo_new(capacity, reserve, sampleSize)); }

// Values are bytes and wrap from 255 to 0.
std::vector<u8> sequence(u8 first, u32 count) {
    std::vector<u8> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<u8> bytesAt(const u8 *p, u32 count) { return std::vector<u8>(p, p + count); }

// A fifo of 8 samples with reserve 4 (ring start 3, ring end 11) after `put` samples 1, 2, 3 ...
// went in and `removed` came out.
Fifo used(u32 put, u32 removed) {
    // The indices only advance and are not reset when the fifo runs empty: used(6, 6) leaves both
    // at 3 + 6 = 9, two samples before the ring end. The put must not exceed 8, nor the removal
    // the put, or the expectations fail.
    Fifo f = make(8, 4);
    const std::vector<u8> in = sequence(1, put);
    EXPECT_EQ(fifo_w_sampput(f.get(), in.data(), put), put);
    EXPECT_EQ(fifo_r_remove(f.get(), removed), removed);
    return f;
}

TEST(FifoNew, RingAndBufferFollowCapacityAndReserve) {
    struct Case {
        u32 capacity, reserve, sampleSize;
        bool made;
        u32 ringStart, ringEnd, bufferBytes;
    };
    // The ring starts at reserve - 1 (0 without reserve) and ends capacity samples later; the
    // buffer holds ring end times sample size, so 11 * 3 = 33 bytes. Refused are a reserve above
    // the capacity, a zero capacity or sample size, and sizes that overflow 32 bits: 0xFFFFFFFF +
    // 1 samples in one row, 0x40000000 * 4 bytes in the other.
    const Case cases[] = {
        {8, 4, 1, true, 3, 11, 11},
        {8, 4, 3, true, 3, 11, 33},
        {8, 1, 1, true, 0, 8, 8},
        {8, 0, 1, true, 0, 8, 8},  // without reserve the ring still holds the capacity
        {8, 8, 1, true, 7, 15, 15},
        {4, 8, 1, false, 0, 0, 0},
        {0, 0, 1, false, 0, 0, 0},
        {8, 4, 0, false, 0, 0, 0},
        {0xFFFFFFFFu, 2, 1, false, 0, 0, 0},
        {0x40000000u, 1, 4, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.reserve << "/" << c.sampleSize);
        Fifo f = make(c.capacity, c.reserve, c.sampleSize);
        ASSERT_EQ(f != nullptr, c.made);
        if (!f) continue;
        EXPECT_EQ(f->ringStart, c.ringStart);
        EXPECT_EQ(f->ringEnd, c.ringEnd);
        EXPECT_EQ(f->bufferBytes, c.bufferBytes);
        EXPECT_EQ(f->readIndex, c.ringStart);
        EXPECT_EQ(f->writeIndex, c.ringStart);
        EXPECT_EQ(fifo_w_empty(f.get()), c.capacity);
        EXPECT_EQ(fifo_r_filled(f.get()), 0u);
    }
    EXPECT_EQ(fifo_free(nullptr), 0);
}

TEST(FifoCopy, OneSampleStaysFreeOnceTheReaderLeftTheRingStart) {
    Fifo f = make(8, 4);
    const std::vector<u8> in = sequence(1, 8);
    EXPECT_EQ(fifo_w_sampput(f.get(), in.data(), 8), 8u);
    EXPECT_EQ(fifo_r_filled(f.get()), 8u);
    EXPECT_EQ(fifo_w_empty(f.get()), 0u);
    EXPECT_EQ(fifo_w_sampput(f.get(), in.data(), 1), 0u);

    EXPECT_EQ(fifo_r_remove(f.get(), 3), 3u);
    // The read index is now 6 and three samples are gone, but only two may be written. A third
    // would bring the write index from 5 to 6 as well, and equal indices mean an empty fifo.
    EXPECT_EQ(fifo_w_empty(f.get()), 2u);
    const std::vector<u8> more = sequence(20, 5);
    EXPECT_EQ(fifo_w_sampput(f.get(), more.data(), 5), 2u);
    EXPECT_EQ(f->writeIndex, f->ringStart + 2) << "wrapped to the ring start";
    EXPECT_EQ(fifo_r_filled(f.get()), 7u);

    EXPECT_EQ(fifo_r_remove(f.get(), 100), 7u) << "removes only what is filled";
    EXPECT_EQ(fifo_r_filled(f.get()), 0u);
    EXPECT_EQ(fifo_r_remove(f.get(), 1), 0u);
}

// 5 samples wrapping: 3 at the ring's end, 2 at its start.
Fifo wrappedFive(u32 reserve) {
    // Samples 6, 7 and 8 remain at the end after the removal, then 9 and 10 go to the start, so
    // the content is 6 to 10.
    const u32 capacity = 8;
    Fifo f = make(capacity, reserve);
    const std::vector<u8> in = sequence(1, capacity);
    EXPECT_EQ(fifo_w_sampput(f.get(), in.data(), capacity), capacity);
    EXPECT_EQ(fifo_r_remove(f.get(), 5), 5u);
    const std::vector<u8> more = sequence(9, 2);
    EXPECT_EQ(fifo_w_sampput(f.get(), more.data(), 2), 2u);
    EXPECT_EQ(f->writeIndex, f->ringStart + 2);
    return f;
}

TEST(FifoReadWindow, WrappedDataIsMadeContiguousInTheReserve) {
    Fifo f = wrappedFive(4);
    EXPECT_EQ(bytesAt(fifo_r_sampbuf(f.get(), 3), 3), sequence(6, 3)) << "the tail alone needs no copy";
    EXPECT_EQ(f->readIndex, f->ringEnd - 3);

    // Four samples exceed the tail of three, so the tail is copied to indices 0 to 2, directly
    // before samples 9 and 10 at 3 and 4. Reserve 4 offers exactly these three places.
    const u8 *window = fifo_r_sampbuf(f.get(), 4);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(bytesAt(window, 5), sequence(6, 5)) << "all 5 samples are contiguous";
    EXPECT_EQ(f->readIndex, 0u) << "the 3 tail samples moved in front of the ring start";
    EXPECT_EQ(fifo_r_filled(f.get()), 5u);
    EXPECT_EQ(fifo_r_sampbuf(f.get(), 6), nullptr);

    EXPECT_EQ(fifo_r_remove(f.get(), 4), 4u);
    EXPECT_EQ(bytesAt(fifo_r_sampbuf(f.get(), 1), 1), sequence(10, 1));
    // The read index is 4, past the ring start, so with one sample filled 8 - 1 - 1 = 6 are free.
    EXPECT_EQ(fifo_w_empty(f.get()), 6u);
}

TEST(FifoReadWindow, TailLargerThanTheReserveIsRefused) {
    // Reserve 2 leaves one place in front of the ring start, too few for the tail of three.
    Fifo f = wrappedFive(2);
    EXPECT_EQ(fifo_r_sampbuf(f.get(), 4), nullptr);
    EXPECT_EQ(fifo_r_filled(f.get()), 5u) << "a refused window moves nothing";
    EXPECT_EQ(fifo_r_remove(f.get(), 4), 4u) << "removal across the wrap still works";
    EXPECT_EQ(bytesAt(fifo_r_sampbuf(f.get(), 1), 1), sequence(10, 1));
}

TEST(FifoWriteWindow, WrappedWindowLiesInTheReserveAndIsCopiedOnCommit) {
    Fifo f = used(7, 6);
    ASSERT_EQ(f->ringEnd - f->writeIndex, 1u);

    // The write index is 10, so one sample fits before the ring end and three go to the start. The
    // window covers indices 2 to 5; only index 2 lies outside the ring and has to be copied to 10
    // on commit.
    u8 *window = fifo_w_sampbuf(f.get(), 4);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(f->windowStart, f->ringStart - 1);
    EXPECT_EQ(window, f->buffer + f->ringStart - 1) << "covers ring start - 1 to ring start + 2";
    std::memcpy(window, sequence(50, 4).data(), 4);
    EXPECT_EQ(fifo_w_commit(f.get(), 4), 4u);
    EXPECT_EQ(f->buffer[f->ringEnd - 1], 50) << "the first sample moved to the ring's last index";
    EXPECT_EQ(f->writeIndex, f->ringStart + 3);

    EXPECT_EQ(fifo_r_filled(f.get()), 5u);
    // This read window moves its own tail, 7 and 50, into the same reserve. That works because the
    // commit has already copied 50 into the ring.
    EXPECT_EQ(bytesAt(fifo_r_sampbuf(f.get(), 5), 5), (std::vector<u8>{7, 50, 51, 52, 53}));
}

TEST(FifoWriteWindow, ShortCommitOfAWindowInTheReserve) {
    Fifo f = used(6, 6);
    ASSERT_EQ(f->ringEnd - f->writeIndex, 2u);

    u8 *window = fifo_w_sampbuf(f.get(), 3);
    ASSERT_EQ(window, f->buffer + f->ringStart - 2);
    window[0] = 70;
    // The window covers indices 1 to 3. Committing one sample copies index 1 to 9 and moves the
    // write index to 10, without wrapping.
    EXPECT_EQ(fifo_w_commit(f.get(), 1), 1u) << "a commit that stays in the reserve";
    EXPECT_EQ(f->writeIndex, f->ringEnd - 1);
    EXPECT_EQ(bytesAt(fifo_r_sampbuf(f.get(), 1), 1), std::vector<u8>{70});
}

TEST(FifoWriteWindow, RefusedRequestsLeaveNoWindow) {
    Fifo f = make(8, 4);
    EXPECT_NE(fifo_w_sampbuf(f.get(), 8), nullptr) << "the whole empty ring";
    EXPECT_EQ(fifo_w_sampbuf(f.get(), 9), nullptr);
    // A refused request has to leave windowStart at 0 even right after a granted one.
    EXPECT_EQ(f->windowStart, 0u);

    const std::vector<u8> in = sequence(1, 8);
    // All 8 samples still fit, since a window that was never committed takes no room.
    ASSERT_EQ(fifo_w_sampput(f.get(), in.data(), 8), 8u);
    ASSERT_EQ(fifo_r_remove(f.get(), 2), 2u);
    EXPECT_EQ(fifo_w_sampbuf(f.get(), 2), nullptr) << "one of the two free samples stays free";
    EXPECT_NE(fifo_w_sampbuf(f.get(), 1), nullptr);

}

TEST(FifoWriteWindow, WindowsBeyondTheTailAreLimitedByTheReserve) {
    Fifo f = used(4, 4);
    ASSERT_EQ(fifo_w_empty(f.get()), 7u);
    EXPECT_EQ(fifo_w_sampbuf(f.get(), 5), nullptr) << "a tail of 4 does not fit in front of the ring start";
    // Four samples fit before the ring end, so this window lies directly in the ring and needs no
    // reserve.
    EXPECT_EQ(fifo_w_sampbuf(f.get(), 4), f->buffer + f->writeIndex);
}

// Random operations of both kinds against a plain model; windows up to the chunk size must succeed.
class FifoModel : public ::testing::TestWithParam<u32> {};

TEST_P(FifoModel, EveryOperationAgreesWithAPlainQueue) {
    const u32 sampleSize = GetParam();
    // chunk is the number of places in front of the ring start. A window of up to 8 samples that
    // crosses the end has a tail of at most 7, so it always fits; larger ones may be refused.
    const u32 capacity = 37, reserve = 9, chunk = reserve - 1;
    Fifo f = make(capacity, reserve, sampleSize);
    std::deque<u8> model;  // sampleSize bytes per sample
    // A fixed seed per sample size makes a failing step repeatable.
    std::mt19937 rng(1234 + sampleSize);
    u8 next = 0;
    auto produce = [&](u32 samples) {
        std::vector<u8> bytes(static_cast<size_t>(samples) * sampleSize);
        for (u8 &b : bytes) b = next++;
        return bytes;
    };
    // Needs at least that many samples in the model; the caller checks this first.
    auto front = [&](u32 samples) {
        return std::vector<u8>(model.begin(), model.begin() + static_cast<long>(samples) * sampleSize);
    };
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        // Ranges from 0 to 40, so empty requests and ones above the capacity of 37 occur too.
        const u32 n = rng() % (capacity + 4);
        const u32 filledBefore = static_cast<u32>(model.size() / sampleSize);
        // Taken from the fifo because the model does not know about the sample that stays free.
        const u32 freeBefore = fifo_w_empty(f.get());
        // Values 3 and 4 both reach the default branch, so plain removal is drawn twice as often
        // as each other operation.
        switch (rng() % 5) {
        case 0: {
            const std::vector<u8> in = produce(n);
            const u32 put = fifo_w_sampput(f.get(), in.data(), n);
            ASSERT_EQ(put, std::min(n, freeBefore));
            model.insert(model.end(), in.begin(), in.begin() + static_cast<long>(put) * sampleSize);
            // Takes back the bytes of samples that were not accepted, so the stored values stay
            // consecutive: with n 5, put 2 and 3 bytes per sample, next goes back by 9.
            next = static_cast<u8>(next - (n - put) * sampleSize);
            break;
        }
        case 1: {
            u8 *window = fifo_w_sampbuf(f.get(), n);
            if (n <= chunk && n <= freeBefore) {
                ASSERT_NE(window, nullptr);
            }
            if (!window) break;
            ASSERT_LE(n, freeBefore);
            // Commits anything from nothing to the whole window, so unused parts must leave no
            // trace.
            const u32 used = n ? rng() % (n + 1) : 0;
            const std::vector<u8> in = produce(used);
            std::copy(in.begin(), in.end(), window);
            ASSERT_EQ(fifo_w_commit(f.get(), used), used);
            model.insert(model.end(), in.begin(), in.end());
            break;
        }
        case 2: {
            const u8 *window = fifo_r_sampbuf(f.get(), n);
            if (n <= chunk && n <= filledBefore) {
                ASSERT_NE(window, nullptr);
            }
            if (!window) break;
            ASSERT_LE(n, filledBefore);
            ASSERT_EQ(std::vector<u8>(window, window + static_cast<size_t>(n) * sampleSize), front(n));
            const u32 used = n ? rng() % (n + 1) : 0;
            ASSERT_EQ(fifo_r_remove(f.get(), used), used);
            model.erase(model.begin(), model.begin() + static_cast<long>(used) * sampleSize);
            break;
        }
        default: {
            const u32 removed = fifo_r_remove(f.get(), n);
            ASSERT_EQ(removed, std::min(n, filledBefore));
            model.erase(model.begin(), model.begin() + static_cast<long>(removed) * sampleSize);
        }
        }
        ASSERT_EQ(fifo_r_filled(f.get()), model.size() / sampleSize);
        ASSERT_LE(f->writeIndex, f->ringEnd);
        ASSERT_LE(f->readIndex, f->ringEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleSizes, FifoModel, ::testing::Values(1u, 3u));

// One writer thread copying in and one reader thread using read windows, at the same time.
TEST(FifoThreads, WriterAndReaderOnTwoThreadsKeepTheSequence) {
    Fifo f = make(64, 16);
    constexpr u32 kTotal = 200000;
    std::thread writer([&] {
        std::mt19937 rng(7);
        u32 sent = 0;
        while (sent < kTotal) {
            u8 chunk[40];
            const u32 n = std::min<u32>(1 + rng() % 40, kTotal - sent);
            // The value depends only on the stream position, so samples refused by a partial put
            // are produced again unchanged. As 31 is odd, values repeat only after 256 positions,
            // more than the 64 the fifo holds.
            for (u32 i = 0; i < n; ++i) chunk[i] = static_cast<u8>((sent + i) * 31);
            sent += fifo_w_sampput(f.get(), chunk, n);
        }
    });
    std::mt19937 rng(11);
    u32 received = 0;
    bool inOrder = true;
    while (received < kTotal && inOrder) {
        // At most 15 samples, the places in front of the ring start, so null can only mean too
        // little data so far. Near the end it repeats until n is small enough: with 2 samples
        // left, only 1 or 2 succeeds.
        const u32 n = 1 + rng() % 15;
        const u8 *window = fifo_r_sampbuf(f.get(), n);
        if (!window) continue;
        for (u32 i = 0; i < n; ++i) inOrder = inOrder && window[i] == static_cast<u8>((received + i) * 31);
        // Removal comes after the check, because it lets the writer overwrite the samples in the
        // window.
        received += fifo_r_remove(f.get(), n);
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kTotal);
}

}  // namespace
