#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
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

}  // namespace
