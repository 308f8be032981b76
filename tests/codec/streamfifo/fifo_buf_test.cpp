#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "fifo_buf.h"

namespace {

using Bytes = std::vector<u8>;

struct PairDeleter {
    void operator()(fifo_buf_t *pair) const { free_fifo_buf(pair); }
};
using Pair = std::unique_ptr<fifo_buf_t, PairDeleter>;

Bytes sequence(u8 first, size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<u8>(first + i);
    return bytes;
}

TEST(FifoBuf, NewPairFillsBothStreamObjects) {
    const Pair pair(new_fifo_buf(1000, 300));
    ASSERT_TRUE(pair);
    ASSERT_TRUE(pair->fifo);
    const mc_stream_object_t &w = pair->writer, &r = pair->reader;
    EXPECT_EQ(w.usable_bytes, &fifow_usable_bytes);
    EXPECT_EQ(w.request, &fifow_request);
    EXPECT_EQ(w.confirm, &fifow_confirm);
    EXPECT_EQ(w.copybytes, &fifow_copybytes);
    EXPECT_EQ(w.chunk_size, &fifow_chunk_size);
    EXPECT_EQ(w.auxinfo, &fifow_auxinfo);
    EXPECT_EQ(w.done, &fifow_done);
    EXPECT_EQ(r.usable_bytes, &fifor_usable_bytes);
    EXPECT_EQ(r.request, &fifor_request);
    EXPECT_EQ(r.confirm, &fifor_confirm);
    EXPECT_EQ(r.copybytes, &fifor_copybytes);
    EXPECT_EQ(r.chunk_size, &fifor_chunk_size);
    EXPECT_EQ(r.auxinfo, &fifor_auxinfo);
    EXPECT_EQ(r.done, &fifor_done);
    for (const mc_stream_object_t *o : {&w, &r}) {
        EXPECT_EQ(o->reserved6, nullptr);
        EXPECT_EQ(o->free, nullptr);
        EXPECT_EQ(o->context, nullptr);
        EXPECT_EQ(o->reserved10, nullptr);
        EXPECT_EQ(o->reserved12, nullptr);
        EXPECT_EQ(o->owner, pair.get());
    }
    EXPECT_EQ(w.flags, 1u);
    EXPECT_EQ(r.flags, 0u);

    mc_stream_object_t *writer = &pair->writer, *reader = &pair->reader;
    EXPECT_EQ(writer->chunk_size(writer), 299u);
    EXPECT_EQ(reader->chunk_size(reader), 299u);
    EXPECT_EQ(writer->usable_bytes(writer), 1000u);
    EXPECT_EQ(reader->usable_bytes(reader), 0u);
    writer->done(writer, 0);
    reader->done(reader, 1);

    EXPECT_EQ(new_fifo_buf(4, 8), nullptr) << "capacity below the reserve";
    free_fifo_buf(nullptr);
}

// The record a chunk's auxinfo call carries in these tests.
struct ChunkRecord {
    u32 length;
    u32 serial;
    u8 tail[74];
};

struct Delivery {
    u32 offset;
    u32 option;
    const void *info;
    u32 size;
    ChunkRecord record;
};

// What an output callback does: take the whole chunk in one window of the reader and confirm it.
struct Receiver {
    Bytes received;
    std::vector<Delivery> deliveries;
    int wrappedReads = 0;
    const u8 *ringStart = nullptr;

    static i32 auxinfo(mc_stream_object_t *reader, u32 offset, u32 option, void *info, u32 size) {
        auto *self = static_cast<Receiver *>(reader->context);
        Delivery d{offset, option, info, size, {}};
        std::memcpy(&d.record, info, sizeof d.record);
        self->deliveries.push_back(d);
        const u8 *window = reader->request(reader, d.record.length);
        if (!window) return -1;
        if (window < self->ringStart) ++self->wrappedReads;
        self->received.insert(self->received.end(), window, window + d.record.length);
        return reader->confirm(reader, d.record.length) == d.record.length ? 0 : -1;
    }
};

TEST(FifoBuf, BytesAndAuxinfoRecordsPassThroughAcrossTheWrapAround) {
    const Pair pair(new_fifo_buf(1000, 256));
    ASSERT_TRUE(pair);
    mc_stream_object_t *writer = &pair->writer, *reader = &pair->reader;
    Receiver receiver;
    receiver.ringStart = pair->fifo->buffer + pair->fifo->ringStart;
    reader->context = &receiver;
    reader->auxinfo = &Receiver::auxinfo;

    std::mt19937 random(7);
    Bytes sent;
    std::deque<ChunkRecord> records;  // the records stay where they are
    int wrappedWrites = 0;
    for (u32 serial = 0; sent.size() < 60000; ++serial) {
        const u32 length = 1 + random() % writer->chunk_size(writer);
        const Bytes chunk = sequence(static_cast<u8>(serial * 13), length);
        if (serial % 2 == 0) {
            u8 *window = writer->request(writer, length);
            ASSERT_NE(window, nullptr) << "a window up to the chunk size is always there";
            if (window < receiver.ringStart) ++wrappedWrites;
            std::memcpy(window, chunk.data(), length);
            ASSERT_EQ(writer->confirm(writer, length), length);
        } else {
            Bytes copy = chunk;
            ASSERT_EQ(writer->copybytes(writer, copy.data(), length), length);
        }
        ChunkRecord record{length, serial, {}};
        std::memset(record.tail, static_cast<int>(serial), sizeof record.tail);
        records.push_back(record);
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        ASSERT_EQ(writer->auxinfo(writer, serial * 3, 0xD1000, &records.back(), sizeof(ChunkRecord)), 0);
        ASSERT_EQ(reader->usable_bytes(reader), 0u);
    }
    EXPECT_EQ(receiver.received, sent);
    ASSERT_EQ(receiver.deliveries.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Delivery &d = receiver.deliveries[i];
        EXPECT_EQ(d.offset, static_cast<u32>(i * 3));
        EXPECT_EQ(d.option, 0xD1000u);
        EXPECT_EQ(d.info, &records[i]) << "the caller's record itself is handed on";
        EXPECT_EQ(d.size, sizeof(ChunkRecord));
        EXPECT_EQ(std::memcmp(&d.record, &records[i], sizeof(ChunkRecord)), 0);
    }
    EXPECT_GT(wrappedWrites, 0) << "some write windows began in the reserve";
    EXPECT_GT(receiver.wrappedReads, 0) << "some read windows were made contiguous in the reserve";
}

TEST(FifoBuf, WindowsBeyondTheChunkSizeMayFailWhereCopyingWorks) {
    const Pair pair(new_fifo_buf(100, 10));
    ASSERT_TRUE(pair);
    mc_stream_object_t *writer = &pair->writer, *reader = &pair->reader;
    ASSERT_EQ(writer->chunk_size(writer), 9u);
    // Move both ends to 12 bytes before the ring's end.
    Bytes filler(88, 0);
    ASSERT_EQ(writer->copybytes(writer, filler.data(), 88), 88u);
    ASSERT_EQ(reader->confirm(reader, 88), 88u);

    EXPECT_GE(writer->usable_bytes(writer), 20u);
    EXPECT_EQ(writer->request(writer, 20), nullptr) << "12 bytes to the end, more than the reserve";
    EXPECT_NE(writer->request(writer, 9), nullptr);

    Bytes data = sequence(40, 20);
    ASSERT_EQ(writer->copybytes(writer, data.data(), 20), 20u);
    EXPECT_EQ(reader->usable_bytes(reader), 20u);
    EXPECT_EQ(reader->request(reader, 20), nullptr) << "the 12-byte tail does not fit the reserve";

    Bytes out(30, 0xEE);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reader->copybytes(reader, out.data(), 21), 0u) << "only 20 are there";
    EXPECT_EQ(reader->usable_bytes(reader), 20u);
    EXPECT_EQ(reader->copybytes(reader, out.data(), 20), 20u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fifor_copybytes called\nfifor_copybytes called\n");
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), data);
    EXPECT_EQ(out[20], 0xEE);
    EXPECT_EQ(reader->usable_bytes(reader), 0u);
}

TEST(FifoBuf, WriterAuxinfoWithTheDefaultReaderSlotDoesNothing) {
    const Pair pair(new_fifo_buf(64, 16));
    ASSERT_TRUE(pair);
    mc_stream_object_t *writer = &pair->writer, *reader = &pair->reader;
    Bytes data = sequence(1, 10);
    ASSERT_EQ(writer->copybytes(writer, data.data(), 10), 10u);
    ChunkRecord record{10, 0, {}};
    EXPECT_EQ(writer->auxinfo(writer, 0, 0xD1000, &record, sizeof record), 0);
    EXPECT_EQ(reader->usable_bytes(reader), 10u);
    EXPECT_EQ(writer->usable_bytes(writer), 54u);
}

// Pages of the pair's buffer the system holds for it.
size_t residentBytes(const fifo_buf_t &pair) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(pair.fifo->buffer) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(pair.fifo->buffer + pair.fifo->bufferBytes);
    std::vector<unsigned char> pages((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void *>(from), to - from, pages.data()) != 0) return SIZE_MAX;
    size_t resident = 0;
    for (unsigned char p : pages) resident += (p & 1) ? page : 0;
    return resident;
}

// Writes and reads through a pair like the engine's fifos and checks every byte read against what was
// written, so a page given back while it still held unread bytes shows as zeros.
class Traffic {
public:
    explicit Traffic(fifo_buf_t *pair) : writer_(&pair->writer), reader_(&pair->reader) {}

    void write(u32 bytes, bool window) {
        Bytes data(bytes);
        for (u8 &b : data) b = static_cast<u8>(1 + next_++ % 251);  // never 0, as a lost page reads
        if (window) {
            u8 *at = writer_->request(writer_, bytes);
            ASSERT_NE(at, nullptr);
            std::memcpy(at, data.data(), bytes);
            ASSERT_EQ(writer_->confirm(writer_, bytes), bytes);
        } else {
            ASSERT_EQ(writer_->copybytes(writer_, data.data(), bytes), bytes);
        }
        expected_.insert(expected_.end(), data.begin(), data.end());
    }

    void read(u32 bytes, bool window) {
        ASSERT_LE(bytes, expected_.size());
        Bytes got(bytes);
        if (window) {
            const u8 *at = reader_->request(reader_, bytes);
            ASSERT_NE(at, nullptr);
            std::memcpy(got.data(), at, bytes);
            ASSERT_EQ(reader_->confirm(reader_, bytes), bytes);
        } else {
            testing::internal::CaptureStdout();
            ASSERT_EQ(reader_->copybytes(reader_, got.data(), bytes), bytes);
            testing::internal::GetCapturedStdout();
        }
        ASSERT_TRUE(std::equal(got.begin(), got.end(), expected_.begin())) << "after " << consumed_ << " bytes";
        expected_.erase(expected_.begin(), expected_.begin() + bytes);
        consumed_ += bytes;
    }

    size_t held() const { return expected_.size(); }
    size_t consumed() const { return consumed_; }

private:
    mc_stream_object_t *writer_;
    mc_stream_object_t *reader_;
    std::deque<u8> expected_;
    u32 next_ = 0;
    size_t consumed_ = 0;
};

struct LapCase {
    u32 capacity;
    u32 reserve;
    u32 writeBytes;  // per write
    u32 readBytes;   // per read
    bool writeWindows;
    bool readWindows;
    u32 lead;        // bytes the writer stays ahead by
};

void PrintTo(const LapCase &c, std::ostream *os) {
    *os << "capacity " << c.capacity << ", reserve " << c.reserve << ", writes of " << c.writeBytes
        << (c.writeWindows ? " in windows" : " copied") << ", reads of " << c.readBytes
        << (c.readWindows ? " in windows" : " copied") << ", lead " << c.lead;
}

class FifoBufLaps : public testing::TestWithParam<LapCase> {};

// The engine's fifos went round whole and stayed resident although their readers keep up.
TEST_P(FifoBufLaps, ConsumedPagesAreGivenBackAndUnreadBytesKept) {
    const LapCase c = GetParam();
    const Pair pair(new_fifo_buf(c.capacity, c.reserve));
    ASSERT_TRUE(pair);
    Traffic traffic(pair.get());
    while (traffic.consumed() < size_t{3} * c.capacity) {
        while (traffic.held() < c.lead) ASSERT_NO_FATAL_FAILURE(traffic.write(c.writeBytes, c.writeWindows));
        ASSERT_NO_FATAL_FAILURE(traffic.read(c.readBytes, c.readWindows));
    }
    // What it holds, a step of pages not yet given back, and reserve pages a wrapped window used.
    const size_t bound = traffic.held() + 1024 * 1024 + c.reserve;
    EXPECT_LE(residentBytes(*pair), bound) << "of " << pair->fifo->bufferBytes;
    while (traffic.held() >= c.readBytes) ASSERT_NO_FATAL_FAILURE(traffic.read(c.readBytes, c.readWindows));
}

INSTANTIATE_TEST_SUITE_P(
    EngineLike, FifoBufLaps,
    testing::Values(
        // The input fifo: transport-stream chunks in windows, the kit reading what came.
        LapCase{38502400 / 4, 9625600 / 4, 48128, 48128, true, true, 48128},
        // An output fifo: elementary-stream bytes copied in, chunks read in windows that wrap.
        LapCase{8388608, 262144, 7000, 61000, false, true, 200000},
        // Reads smaller than pages, some copied out, with a lead of several steps.
        LapCase{4194304, 262144, 65536, 1000, true, false, 3 * 1024 * 1024}));

// The engine frees its fifos at each stop and makes them again at the next start: a new pair holds
// no page before it is written, however many pairs of its size went round before it.
TEST(FifoBuf, APairMadeAgainHoldsNoPageUntilWritten) {
    for (const u32 capacity : {38502400u, 8388608u}) {
        const u32 reserve = capacity / 32;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", round " << round);
            const Pair pair(new_fifo_buf(capacity, reserve));
            ASSERT_TRUE(pair);
            EXPECT_EQ(residentBytes(*pair), 0u) << "of " << pair->fifo->bufferBytes;
            Traffic traffic(pair.get());
            while (traffic.consumed() < capacity) {
                ASSERT_NO_FATAL_FAILURE(traffic.write(65536, false));
                ASSERT_NO_FATAL_FAILURE(traffic.read(65536, true));
            }
        }
    }
}

// A reader that consumed less than a step leaves its bytes pending; a writer that fills the ring
// comes round into them before the next step is given back.
TEST(FifoBuf, AWriterThatComesRoundBehindTheReaderKeepsItsBytes) {
    constexpr u32 kCapacity = 4 * 1024 * 1024;
    const Pair pair(new_fifo_buf(kCapacity, 4096));
    ASSERT_TRUE(pair);
    Traffic traffic(pair.get());
    ASSERT_NO_FATAL_FAILURE(traffic.write(kCapacity / 2, false));
    ASSERT_NO_FATAL_FAILURE(traffic.read(kCapacity / 2 - 1000, true));
    ASSERT_NO_FATAL_FAILURE(traffic.write(kCapacity / 2 + 300000, false));
    ASSERT_NO_FATAL_FAILURE(traffic.read(400000, true));  // pending, below a step
    // Fills the ring: the last bytes land where the reader has just been.
    ASSERT_NO_FATAL_FAILURE(traffic.write(static_cast<u32>(kCapacity - 1 - traffic.held()), false));
    ASSERT_EQ(pair->writer.usable_bytes(&pair->writer), 0u);
    while (traffic.held() > 0) {
        ASSERT_NO_FATAL_FAILURE(traffic.read(static_cast<u32>(std::min<size_t>(traffic.held(), 200000)), false));
    }
}

}  // namespace

