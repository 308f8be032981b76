// Frame rate, aspect, picture times, the frame store and the video output callbacks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "codec_channel.h"
#include "codec_video.h"
#include "fifo_buf.h"
#include "mc_demux_mp2.h"

namespace {

TEST(VideoRules, FrameDurationIsExactForNtscRates) {
    struct Case {
        u32 num, den;
        i64 ticks;
    };
    const Case cases[] = {{25, 1, 1080000}, {30000, 1001, 900900}, {24000, 1001, 1126125},
                          {60000, 1001, 450450}, {50, 1, 540000}, {0, 1, 0}};
    for (const Case &c : cases) EXPECT_EQ(_codec_FrameDuration(c.num, c.den), c.ticks) << c.num << "/" << c.den;
}

TEST(VideoRules, FrameRateTable) {
    u32 num = 7, den = 3;
    EXPECT_EQ(_codec_checkAndGetFrameRate(0, &num, &den), 0);
    EXPECT_EQ(num, 7u);
    EXPECT_EQ(_codec_checkAndGetFrameRate(4, &num, &den), 0);
    EXPECT_EQ(num, 30000u);
    EXPECT_EQ(den, 1001u);
    EXPECT_EQ(_codec_checkAndGetFrameRate(9, &num, &den), -1);
}

// The display shape: the MPEG-2 codes as they stand, otherwise the sample aspect times width / height.
TEST(VideoRules, AspectRatioIsTheDisplayShape) {
    struct Case {
        u32 code, sarWidth, sarHeight, width, height;
        float aspect;
    };
    const Case cases[] = {
        {2, 0, 0, 720, 576, 1.3333334f},      // MPEG-2 4:3
        {3, 0, 0, 720, 576, 1.7777778f},      // MPEG-2 16:9
        {2, 1, 1, 1920, 1080, 1.3333334f},    // the code wins over a sample aspect
        {0, 1, 1, 1920, 1080, 1.7777778f},    // HD at square samples: 16:9, not a square
        {0, 64, 45, 720, 576, 1.7777778f},    // SD 16:9
        {0, 16, 15, 720, 576, 1.3333334f},    // SD 4:3
        {1, 1, 1, 720, 576, 1.25f},           // MPEG-2 square samples
        {0, 4, 3, 1440, 1080, 1.7777778f},    // anamorphic HD
        {0, 0, 1, 720, 576, 1.7777778f},      // no sample aspect
        {0, 1, 0, 720, 576, 1.7777778f},
        {0, 1, 1, 720, 0, 1.7777778f},        // no height
        {0, 1, 1, 0, 576, 1.7777778f},
        {0, 0xFFFF, 1, 65535, 1, 65535.0f * 65535.0f},  // no overflow in the product
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(_codec_GetAspectRatio(c.code, c.sarWidth, c.sarHeight, c.width, c.height), c.aspect)
            << c.code << " " << c.sarWidth << ":" << c.sarHeight << " " << c.width << "x" << c.height;
}

TEST(VideoRules, PictureTimesFollowTheRules) {
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    codec_video::setFrameRate(30000, 1001);
    _codec_VideoStarted(1);
    const i64 first = 900000000;
    EXPECT_EQ(codec_video::pictureTime(&first, false), first);
    const i64 next = first + 900900;
    EXPECT_EQ(codec_video::pictureTime(&next, false), first + 900900);
    EXPECT_EQ(codec_video::pictureTime(nullptr, false), first + 2 * 900900);
    // Thirty pictures at 29.97 never fall below the decoder's own times.
    i64 decoder = first + 2 * 900900;
    for (int i = 0; i < 30; ++i) {
        decoder += 900900;
        EXPECT_EQ(codec_video::pictureTime(&decoder, false), decoder);
    }
    // A jump of 2 s rebases and empties the store.
    std::vector<u8> picture(16 * 16 * 3 / 2, 1);
    ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, decoder), 0);
    const i64 jump = decoder + 2 * 27000000;
    EXPECT_EQ(codec_video::pictureTime(&jump, false), jump);
    EXPECT_FALSE(_codec_HasFrame());
    // The store takes pictures again after the jump, the first one stored coming out first.
    picture[0] = 7;
    ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, jump + 900900), 0);
    picture[0] = 8;
    ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, jump), 0);
    std::vector<u8> out(picture.size());
    int width = 0, height = 0, index = -1;
    i64 time = 0;
    ASSERT_EQ(_codec_GetEarliestFrame(out.data(), &width, &height, &time, &index), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(time, jump + 900900);
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    EXPECT_FALSE(_codec_HasFrame());
    _codec_SetVideoState(CODEC_VIDEO_PAUSED);
}

// A picture lost to a reception error leaves a gap in the decoder's times: the next picture keeps
// its own time. Counted on from the last one it was shown a frame early, and with every further
// loss earlier still, up to a second ahead of the sound, until the store was emptied.
TEST(VideoRules, APictureAfterALostOneKeepsItsOwnTime) {
    struct Row {
        const char *name;
        u32 num, den;
        int lostEvery;  // one picture in so many never comes out of the decoder
    };
    for (const Row row : {Row{"25 fps, one in ten lost", 25, 1, 10}, Row{"29.97 fps, every other lost", 30000, 1001, 2},
                          Row{"50 fps, one in three lost", 50, 1, 3}}) {
        SCOPED_TRACE(row.name);
        _codec_FreeFrame(CODEC_FRAME_SLOTS);
        codec_video::setFrameRate(row.num, row.den);
        _codec_VideoStarted(1);
        const i64 duration = _codec_FrameDuration(row.num, row.den);
        std::vector<u8> picture(16 * 16 * 3 / 2, 1);
        i64 decoder = 900000000;
        for (int i = 0; i < 200; ++i, decoder += duration) {
            if (i % row.lostEvery == row.lostEvery - 1) continue;
            ASSERT_EQ(codec_video::pictureTime(&decoder, false), decoder) << "picture " << i;
            if (i % 20 == 0) {
                ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, decoder), 0);
            }
        }
        EXPECT_TRUE(_codec_HasFrame()) << "the store was emptied";
    }
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    _codec_SetVideoState(CODEC_VIDEO_PAUSED);
}

TEST(FrameStore, SixteenSlotsOldestFirstAndNoOversizedPicture) {
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    std::vector<u8> picture(16 * 16 * 3 / 2);
    for (int i = 0; i < CODEC_FRAME_SLOTS; ++i) {
        picture[0] = static_cast<u8>(i);
        ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, 1000 - i), 0);
    }
    EXPECT_EQ(_codec_PutFrame(picture.data(), 16, 16, 0), -1);
    std::vector<u8> out(picture.size());
    int w = 0, h = 0, index = -1;
    i64 time = 0;
    ASSERT_EQ(_codec_GetEarliestFrame(out.data(), &w, &h, &time, &index), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(time, 1000);
    ASSERT_EQ(_codec_GetFrameBeforePts(990, out.data(), &w, &h, &time, &index), 0);
    EXPECT_EQ(time, 989);
    EXPECT_EQ(_codec_GetFrameBeforePts(985, out.data(), &w, &h, &time, &index), -1);
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    EXPECT_FALSE(_codec_HasFrame());
    std::vector<u8> big(2048 * 1088 * 3 / 2);
    EXPECT_EQ(_codec_PutFrame(big.data(), 2048, 1088, 0), -1);
    std::vector<u8> hd(1920 * 1088 * 3 / 2);
    EXPECT_EQ(_codec_PutFrame(hd.data(), 1920, 1088, 0), 0);
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
}

std::vector<int> g_shown;  // each handed-over picture's first byte
void keepFirstByte(u8 *picture, int, int, void *, float) { g_shown.push_back(picture[0]); }

// A held-back frameTask finds several pictures due at once: it hands them all over in that pass,
// oldest first, and keeps the one still to come.
TEST(FrameStore, EveryDuePictureIsHandedOverInOnePassOldestFirst) {
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    MC_Codec_RegisterRenderCallback(keepFirstByte, nullptr);
    g_shown.clear();
    std::vector<u8> picture(16 * 16 * 3 / 2);
    for (int i = 0; i < 4; ++i) {
        picture[0] = static_cast<u8>(i);
        ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, 100 * (i + 1)), 0);
    }
    std::vector<u8> shown;
    EXPECT_EQ(codec_video::handOverDue(350, shown), 3);
    EXPECT_EQ(g_shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(codec_video::handOverDue(350, shown), 0);
    EXPECT_EQ(codec_video::handOverDue(401, shown), 1);
    EXPECT_EQ(g_shown, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(_codec_HasFrame());
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
}

// Bytes the process has allocated (the allocator's pools and its mapped blocks alike).
size_t allocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A store that filled once keeps the buffers of that fill only while it needs them: after ten
// seconds of the clock with at most two pictures held, its slots keep three buffers, and the one
// shown last is frameTask's. It fills to sixteen again afterwards, oldest first.
TEST(FrameStore, FreeSlotsGiveBackTheBuffersOfAFillNoLongerNeeded) {
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    MC_Codec_RegisterRenderCallback(keepFirstByte, nullptr);
    constexpr int kWidth = 1920, kHeight = 1080;
    constexpr i64 kPicture = 540000;  // 20 ms
    std::vector<u8> picture(kWidth * kHeight * 3 / 2);
    std::vector<u8> shown;
    const size_t before = allocatedBytes();
    i64 clock = 27000000;
    const auto put = [&](int count) {
        for (int i = 0; i < count; ++i) {
            picture[0] = static_cast<u8>(i);
            ASSERT_EQ(_codec_PutFrame(picture.data(), kWidth, kHeight, clock + kPicture * (i + 1)), 0);
        }
    };
    put(CODEC_FRAME_SLOTS);
    clock += kPicture * CODEC_FRAME_SLOTS;
    ASSERT_EQ(codec_video::handOverDue(clock + 1, shown), CODEC_FRAME_SLOTS);
    for (const i64 end = clock + 25 * 27000000; clock < end; clock += 2 * kPicture) {
        put(2);
        ASSERT_EQ(codec_video::handOverDue(clock + 2 * kPicture + 1, shown), 2);
    }
    EXPECT_LE(allocatedBytes() - before, 4 * picture.size() + 65536);

    g_shown.clear();
    put(CODEC_FRAME_SLOTS);
    EXPECT_EQ(codec_video::handOverDue(clock + kPicture * CODEC_FRAME_SLOTS + 1, shown), CODEC_FRAME_SLOTS);
    EXPECT_EQ(g_shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
}

// frameTask pauses until the next stored picture falls due (27 MHz clock), a tenth short, within
// 0.5 and 5 ms; 2 ms while nothing is stored.
TEST(FrameStore, ThePauseLastsUntilTheNextPictureFallsDue) {
    struct Case {
        i64 clock, next;
        long long us;
    };
    const Case cases[] = {
        {1000000, -1, 2000},                 // nothing stored
        {1000000, 1000000 + 108000, 3600},   // due in 4 ms
        {1000000, 1000000 + 27000, 900},     // due in 1 ms
        {1000000, 1000000 + 2700, 500},      // due in 0.1 ms: the shortest pause
        {1000000, 1000000, 500},             // due now
        {1000000, 1000000 + 1080000, 5000},  // due in 40 ms: the longest pause
    };
    for (const Case &c : cases)
        EXPECT_EQ(codec_video::pauseBeforeNextPicture(c.clock, c.next).count(), c.us) << c.next - c.clock;
}

// "videoProc" waits for work instead of pausing: for a chunk (an empty ring), a chunk put ends the
// wait; for a free slot (a full store), a slot freed (taken for showing, freed alone or all,
// dropped) does. Nothing else ends either, and work that came between the count's reading and the
// wait is not missed.
struct WorkCase {
    const char *name;
    codec_video::VideoWork waitFor;
    void (*act)();
    bool ends;
};

void storeOne() {
    std::vector<u8> picture(16 * 16 * 3 / 2);
    ASSERT_EQ(_codec_PutFrame(picture.data(), 16, 16, 1000), 0);
}

void putChunk() {
    const u8 byte = 0;
    _codec_PutVideoEs(&byte, 1, 0);
}

void freeSlot() {
    storeOne();
    _codec_FreeFrame(0);
}

void flushStore() { _codec_FreeFrame(CODEC_FRAME_SLOTS); }

void readStore() {
    int w = 0, h = 0, index = -1;
    i64 time = 0;
    _codec_GetEarliestFrame(nullptr, &w, &h, &time, &index);
}

void readRing() { _codec_GetVideoEs(nullptr, nullptr, nullptr); }

class VideoWorkWait : public ::testing::TestWithParam<WorkCase> {};

TEST_P(VideoWorkWait, EndsOnlyForTheKindAwaited) {
    const WorkCase &c = GetParam();
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    _codec_clearVideoEsFifo();
    storeOne();
    const u64 seen = codec_video::videoWorkSeen(c.waitFor);
    c.act();
    if (c.ends) {
        // Before the wait (as when it comes between the look and the wait) and from another thread.
        EXPECT_TRUE(codec_video::waitForVideoWork(c.waitFor, seen, std::chrono::seconds(30)));
        const u64 next = codec_video::videoWorkSeen(c.waitFor);
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c.act();
        });
        EXPECT_TRUE(codec_video::waitForVideoWork(c.waitFor, next, std::chrono::seconds(30)));
        late.join();
    } else {
        EXPECT_FALSE(codec_video::waitForVideoWork(c.waitFor, seen, std::chrono::milliseconds(50)));
    }
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    _codec_clearVideoEsFifo();
}

using codec_video::kChunkPut;
using codec_video::kSlotFreed;
INSTANTIATE_TEST_SUITE_P(Cases, VideoWorkWait,
                         ::testing::Values(WorkCase{"chunk_for_a_chunk", kChunkPut, putChunk, true},
                                           WorkCase{"freed_slot_for_a_chunk", kChunkPut, freeSlot, false},
                                           WorkCase{"ring_read_for_a_chunk", kChunkPut, readRing, false},
                                           WorkCase{"freed_slot_for_a_slot", kSlotFreed, freeSlot, true},
                                           WorkCase{"flush_for_a_slot", kSlotFreed, flushStore, true},
                                           WorkCase{"chunk_for_a_slot", kSlotFreed, putChunk, false},
                                           WorkCase{"stored_for_a_slot", kSlotFreed, storeOne, false},
                                           WorkCase{"store_read_for_a_slot", kSlotFreed, readStore, false}),
                         [](const ::testing::TestParamInfo<WorkCase> &info) { return std::string(info.param.name); });

TEST(VideoEsRing, HoldsAtMost999DroppingTheOldest) {
    _codec_clearVideoEsFifo();
    for (u32 i = 0; i < 1000; ++i) {
        const u8 byte = static_cast<u8>(i);
        _codec_PutVideoEs(&byte, 1, i);
    }
    EXPECT_EQ(_codec_VideoEsCount(), 999u);
    std::vector<u8> out(CODEC_VIDEO_ES_SCRATCH);
    u32 length = 0;
    i64 time = 0;
    ASSERT_EQ(_codec_GetVideoEs(&length, out.data(), &time), 0);
    EXPECT_EQ(time, 1);
    _codec_clearVideoEsFifo();
    EXPECT_EQ(_codec_GetVideoEs(&length, out.data(), &time), -1);
}

// A chunk of `length` bytes of `fill` written as the demultiplexer kit writes it, through the H.264
// output callback.
int writeAvcChunk(fifo_buf_t *pair, u8 fill, i32 length, i64 time = 5) {
    std::vector<u8> bytes(static_cast<size_t>(length), fill);
    pair->writer.copybytes(&pair->writer, bytes.data(), static_cast<u32>(length));
    mp2dmux_chunk_info info{};
    info.length = length;
    info.time = time;
    return _codec_avc_auxinfo_fifo(&pair->reader, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
}

// A chunk a callback refuses leaves the fifo: the next one is read from its own start.
TEST(VideoOutputCallbacks, RefusedChunksAreDropped) {
    fifo_buf_t *pair = new_fifo_buf(1 << 20, 262144);
    ASSERT_NE(pair, nullptr);
    auto write = [&](u8 fill, i32 length) { return writeAvcChunk(pair, fill, length); };
    ASSERT_EQ(_codec_GetAvcDecoder(), nullptr);
    EXPECT_EQ(write(0xAA, 1000), -1);  // no decoder
    EXPECT_EQ(fifor_usable_bytes(&pair->reader), 0u);
    _codec_clearVideoEsFifo();
    ASSERT_EQ(_codec_OpenVideoDecoder(27), 0);
    EXPECT_EQ(write(0xBB, 300000), 0);  // gathered piecewise
    EXPECT_EQ(write(0xCC, 100), 0);
    std::vector<u8> out(CODEC_VIDEO_ES_SCRATCH);
    u32 length = 0;
    i64 time = 0;
    ASSERT_EQ(_codec_GetVideoEs(&length, out.data(), &time), 0);
    EXPECT_EQ(length, 300000u);
    EXPECT_EQ(out[299999], 0xBB);
    ASSERT_EQ(_codec_GetVideoEs(&length, out.data(), &time), 0);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(out[0], 0xCC);
    _codec_CloseVideoDecoders();
    free_fifo_buf(pair);
}

// The chunk after the 33-bit PTS came round goes on from the one before it: its picture is not
// taken for a jump back of 26.5 h, which empties the frame store and shows the next pictures at once.
TEST(VideoOutputCallbacks, ChunkTimesGoOnAcrossThePtsTurn) {
    fifo_buf_t *pair = new_fifo_buf(1 << 20, 262144);
    ASSERT_NE(pair, nullptr);
    _codec_RecordService(nullptr);
    _codec_clearVideoEsFifo();
    ASSERT_EQ(_codec_OpenVideoDecoder(27), 0);
    const i64 before = kCodecTimeTurn - 1080000;
    EXPECT_EQ(writeAvcChunk(pair, 0x11, 100, before), 0);
    EXPECT_EQ(writeAvcChunk(pair, 0x22, 100, 0), 0);
    std::vector<u8> out(CODEC_VIDEO_ES_SCRATCH);
    u32 length = 0;
    i64 time = 0;
    ASSERT_EQ(_codec_GetVideoEs(&length, out.data(), &time), 0);
    EXPECT_EQ(time, before);
    ASSERT_EQ(_codec_GetVideoEs(&length, out.data(), &time), 0);
    EXPECT_EQ(time, kCodecTimeTurn);
    _codec_CloseVideoDecoders();
    free_fifo_buf(pair);
}

}  // namespace
