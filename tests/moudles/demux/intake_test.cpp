// The chunk intake: the cache ring for the playback engine and the road to "Demux_Task".

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

#include "demux.h"
#include "filter_test_support.h"

namespace {

using namespace demuxtest;
using zeb::test::counting;
using zeb::test::psiSection;
using zeb::test::TsWriter;

// Chunks handed to UcamTsDataNotify go two ways, into a ring that a reader empties and through a
// task to the section filters, and these tests follow both. The CacheRing tests fill the ring,
// mostly with 188-byte chunks that carry an id, and read it back to see which chunks survived and
// in what order. The DemuxTask tests open a filter, post pieces of a stream and wait for the
// deliveries, which come from another thread. The task and the recorded deliveries outlive a test,
// so DemuxStart may find the task running and the later tests clear the record first.
class CacheRing : public ::testing::Test {
protected:
    void SetUp() override { DemuxInit(); }

    // A chunk of one packet whose byte 1 tells chunks apart.
    static Bytes chunk(u32 id) {
        // Ids need two bytes because the tests go past 255: id 998 is 0x03E6, stored as E6 then
        // 03, and idOf joins them again.
        Bytes c(188, 0);
        c[0] = 0x47;
        c[1] = static_cast<u8>(id);
        c[2] = static_cast<u8>(id >> 8);
        return c;
    }
    static u32 idOf(const u8 *c) { return c[1] | (c[2] << 8); }

    // Every chunk held, oldest first, taken without waiting.
    static std::vector<u32> drain() {
        std::vector<u32> ids;
        std::vector<u8> buffer(DEMUX_CHUNK_MAX);
        u64 length = 0;
        while (UsbTsFifoClear(&length, buffer.data()) == 0) {
            EXPECT_EQ(length, 188u);
            ids.push_back(idOf(buffer.data()));
            // Back to 0 before the next read, so the check after the loop shows that the read that
            // found nothing left no length behind.
            length = 0;
        }
        EXPECT_EQ(length, 0u);
        return ids;
    }
};

TEST_F(CacheRing, HoldsNineHundredNinetyNineChunksThenDropsTheOldest) {
    // Each chunk is a temporary that dies with its statement, so the ids read back later are right
    // only if the ring keeps its own copy of the bytes.
    for (u32 id = 0; id < 999; ++id) CacheUsbTsdatatoFifo(chunk(id).data(), 188);
    std::vector<u32> ids = drain();
    ASSERT_EQ(ids.size(), 999u);
    EXPECT_EQ(ids.front(), 0u);
    EXPECT_EQ(ids.back(), 998u);

    // The drain above emptied the ring, so the count starts anew: ids 0 to 999 are one more than
    // fits, and 1 to 999 remain.
    for (u32 id = 0; id < 1000; ++id) CacheUsbTsdatatoFifo(chunk(id).data(), 188);
    ids = drain();
    ASSERT_EQ(ids.size(), 999u);
    EXPECT_EQ(ids.front(), 1u) << "the 1000th chunk pushed out the oldest";
    EXPECT_EQ(ids.back(), 999u);
}

TEST_F(CacheRing, ReadAfterAClearFindsNothing) {
    for (u32 id = 0; id < 5; ++id) CacheUsbTsdatatoFifo(chunk(id).data(), 188);
    ClearUsbCacheFifo();
    std::vector<u8> buffer(DEMUX_CHUNK_MAX);
    // A junk value, so that the 0 expected below can only have been written by the failing read.
    u64 length = 12345;
    // The notify semaphore still counts the cleared chunks, so this does not wait.
    EXPECT_EQ(USBTSCallbackDataGet(&length, buffer.data()), -1);
    EXPECT_EQ(length, 0u);
}

TEST_F(CacheRing, AClearOfAWrappedFullRingEmptiesItAndNewChunksFollowInOrder) {
    // 501 more than the ring holds, so the write position has wrapped and the oldest chunk no
    // longer sits at the start when the clear comes.
    for (u32 id = 0; id < 1500; ++id) CacheUsbTsdatatoFifo(chunk(id).data(), 188);
    ClearUsbCacheFifo();
    for (u32 id = 2000; id < 2003; ++id) CacheUsbTsdatatoFifo(chunk(id).data(), 188);
    EXPECT_EQ(drain(), (std::vector<u32>{2000, 2001, 2002}));
}

TEST_F(CacheRing, BlockingReadWaitsForTheNextChunk) {
    std::vector<u8> buffer(DEMUX_CHUNK_MAX);
    u64 length = 0;
    // Without this read the reader thread would use up that count and come back at once instead of
    // waiting.
    USBTSCallbackDataGet(&length, buffer.data());  // the semaphore's initial count
    // Atomic because it is read while the thread still runs; result and length are plain and may
    // be read only after the join.
    std::atomic<bool> done{false};
    int result = -2;
    std::thread reader([&] {
        length = 0;
        result = USBTSCallbackDataGet(&length, buffer.data());
        done = true;
    });
    // A reader that is slow to start also leaves done false, so a loaded machine cannot fail this
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "nothing cached yet";
    CacheUsbTsdatatoFifo(chunk(7).data(), 188);
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(length, 188u);
    EXPECT_EQ(idOf(buffer.data()), 7u);
}

TEST_F(CacheRing, EmptyChunksAreNeitherCachedNorFiltered) {
    const Bytes c = chunk(1);
    UcamTsDataNotify(c.data(), 0);
    UcamTsDataNotify(nullptr, 188);
    EXPECT_EQ(CacheUsbTsdatatoFifo(c.data(), 0), -1);
    EXPECT_TRUE(drain().empty());
}

TEST_F(CacheRing, ChunkLongerThanOneReadIsCutToIt) {
    // Reading all of it back would write 188 bytes past the end of the buffer below.
    const Bytes big(DEMUX_CHUNK_MAX + 188, 0x47);
    UcamTsDataNotify(big.data(), static_cast<u32>(big.size()));
    std::vector<u8> buffer(DEMUX_CHUNK_MAX);
    u64 length = 0;
    EXPECT_EQ(UsbTsFifoClear(&length, buffer.data()), 0);
    EXPECT_EQ(length, u64{DEMUX_CHUNK_MAX});
}

TEST(DemuxTask, ChunksReachTheFiltersAndTheRing) {
    DemuxInit();
    // The task keeps running after this test, so the answer 0 needs this to be the first
    // DemuxStart of the process; the later tests ignore the answer.
    ASSERT_EQ(DemuxStart(), 0);
    EXPECT_EQ(DemuxStart(), 1) << "one task only";
    const u32 handle = openSectionFilter(0x0000, {{0x00, 0xFF}}, true);
    const Bytes pat = psiSection(0x00, 0x0001, counting(300));
    TsWriter ts;
    ts.sections(0x0000, {pat}).sections(0x0000, {pat});
    const Bytes stream = ts.stream();
    // Two USB reads, the section crossing from one into the other.
    UcamTsDataNotify(stream.data(), 188 * 2);
    UcamTsDataNotify(stream.data() + 188 * 2, static_cast<u32>(stream.size() - 188 * 2));
    // Filtering happens on the task, so the deliveries may be read only after this wait.
    ASSERT_TRUE(Deliveries::waitFor(2));
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{pat, pat}));

    std::vector<u8> buffer(DEMUX_CHUNK_MAX);
    u64 length = 0;
    ASSERT_EQ(USBTSCallbackDataGet(&length, buffer.data()), 0);
    // The read adds to length instead of setting it: 376 after the first chunk, 752 after both.
    // That sum is also the offset at which the next chunk belongs.
    ASSERT_EQ(USBTSCallbackDataGet(&length, buffer.data() + length), 0) << "the length adds up";
    EXPECT_EQ(length, stream.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)), stream);
}

TEST(DemuxTask, APacketSplitAcrossUsbReadsIsCompletedFromTheNextRead) {
    DemuxInit();
    DemuxStart();
    Deliveries::clear();
    const u32 handle = openSectionFilter(0x0000, {{0x00, 0xFF}}, true);
    const Bytes pat = psiSection(0x00, 0x0001, counting(300));
    TsWriter ts;
    ts.sections(0x0000, {pat}).sections(0x0000, {pat});
    const Bytes stream = ts.stream();
    // A PAT of 312 bytes and its pointer_field byte need two packets, so two PATs fill four.
    ASSERT_EQ(stream.size(), 188u * 4);
    // Reads that end one byte into a packet, one byte before its end, one past it, and in between.
    size_t at = 0;
    // The reads end at bytes 1, 187, 377, 565, 665 and 752, while packets end at 188, 376, 564 and
    // 752.
    for (size_t size : {1, 186, 190, 188, 100, 87}) {
        UcamTsDataNotify(stream.data() + at, static_cast<u32>(size));
        at += size;
    }
    ASSERT_EQ(at, stream.size());
    ASSERT_TRUE(Deliveries::waitFor(2));
    EXPECT_EQ(Deliveries::of(handle), (std::vector<Bytes>{pat, pat}));
    ClearUsbCacheFifo();
}

TEST(DemuxTask, APartialPacketIsDroppedWhenTheTuningChanges) {
    DemuxInit();
    DemuxStart();
    Deliveries::clear();
    const u32 handle = openSectionFilter(0x0000, {{0x00, 0xFF}}, true);
    const auto stream = [](u16 tsid) {
        TsWriter ts;
        ts.sections(0x0000, {psiSection(0x00, tsid, counting(8))});
        return ts.stream();
    };
    const Bytes before = stream(1);
    UcamTsDataNotify(before.data(), 100);  // the previous frequency's read, cut inside its packet
    DemuxNewTuning();
    DemuxTuningAnswered();
    // Joined to the 100 bytes above, these 88 would complete the old packet and deliver tsid 1.
    UcamTsDataNotify(before.data() + 100, 88);  // the read that was under way when the answer came
    const Bytes after = stream(2);
    UcamTsDataNotify(after.data(), static_cast<u32>(after.size()));
    ASSERT_TRUE(Deliveries::waitFor(1));
    const std::vector<Bytes> got = Deliveries::of(handle);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][4], 2) << "the new tuning's packets start at its first read";
    ClearUsbCacheFifo();
}

// The first delivery holds "Demux_Task" until released, so the chunks posted meanwhile wait in its
// queue.
class HeldDeliveries {
public:
    // Runs on the task as the filter's callback. The wait gives up the mutex, so the test thread
    // can get into waitUntilHeld and release meanwhile. released_ is never set back, so later
    // deliveries pass straight through and the hold works once per process.
    static int record(u32 handle, const u8 *data, u32 length) {
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(guard, [] { return released_; });
        guard.unlock();
        return Deliveries::record(handle, data, length);
    }
    static void waitUntilHeld() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [] { return entered_; });
    }
    static void release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // Static because the filter takes a plain function pointer, which brings no object along.
    static inline std::mutex lock_;
    static inline std::condition_variable changed_;
    static inline bool entered_ = false;
    static inline bool released_ = false;
};

TEST(DemuxTask, ChunksQueuedBeforeANewTuningNeverReachTheFilters) {
    DemuxInit();
    DemuxStart();
    Deliveries::clear();
    Filter_SectionParam_t param{};
    const u8 pairs[] = {0x00, 0xFF};
    param.pid = 0x0000;
    param.pairCount = 1;
    param.crcCheck = 1;
    param.pairs = pairs;
    param.callback = &HeldDeliveries::record;
    u32 handle = FILTER_INVALID_HANDLE;
    ASSERT_EQ(Filter_StartSectionFilter(&param, &handle), 0);
    // One chunk per PAT, told apart by transport_stream_id.
    const auto post = [](u16 tsid) {
        TsWriter ts;
        ts.sections(0x0000, {psiSection(0x00, tsid, counting(8))});
        const Bytes stream = ts.stream();
        UcamTsDataNotify(stream.data(), static_cast<u32>(stream.size()));
    };
    post(1);
    // Chunk 1 must already be in the callback here; still queued, it would be discarded by
    // DemuxNewTuning like 2 to 4.
    HeldDeliveries::waitUntilHeld();
    for (u16 tsid = 2; tsid <= 4; ++tsid) post(tsid);  // the previous frequency's, still queued
    DemuxNewTuning();
    post(5);  // read while the lock request was out: maybe still the previous frequency
    DemuxTuningAnswered();
    post(6);  // handed over after the answer, but its read began before it
    post(7);
    HeldDeliveries::release();
    ASSERT_TRUE(Deliveries::waitFor(2));
    // Two deliveries end the wait above, so a wrong third one gets time to show up before the list
    // is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<u16> tsids;
    for (const Bytes &section : Deliveries::of(handle)) tsids.push_back(static_cast<u16>(section[3] << 8 | section[4]));
    EXPECT_EQ(tsids, (std::vector<u16>{1, 7}));
    ClearUsbCacheFifo();
}

}  // namespace
