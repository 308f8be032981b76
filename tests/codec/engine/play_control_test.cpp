// Play control without a stream: recorded streams, the reset's rule, self-sent messages that never
// wait, and starts and stops that return at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "analysis.h"
#include "codec_channel.h"
#include "codec_play.h"
#include "ks_task.h"
#include "codec_video.h"
#include "mw_timer.h"
#include "zeb_test.h"

namespace {

DecoderEsInfo_t esOf(std::initializer_list<std::pair<u16, u32>> streams, u16 serviceId = 0x101) {
    DecoderEsInfo_t es{};
    for (const auto &[pid, type] : streams) {
        es.entries[es.count].valid = 1;
        es.entries[es.count].pid = pid;
        es.entries[es.count].streamType = type;
        ++es.count;
    }
    es.serviceId = serviceId;
    return es;
}

TEST(ServiceRecord, FirstTwoSupportedStreams) {
    DecoderEsInfo_t es = esOf({{0x20, 5}, {0x21, 27}, {0x22, 15}, {0x23, 3}});
    EXPECT_EQ(MC_Codec_ServiceOption(CODEC_OPTION_START, &es), 0);
    codec_serviceInfo_t s = _codec_GetServiceInfo();
    EXPECT_TRUE(s.m_bIsValid);
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.streams[0].pid, 0x21);
    EXPECT_EQ(s.streams[1].streamType, 15);
    EXPECT_EQ(s.serviceId, 0x101);
    DecoderEsInfo_t none = esOf({{0x30, 5}});
    MC_Codec_ServiceOption(CODEC_OPTION_START, &none);
    EXPECT_FALSE(_codec_GetServiceInfo().m_bIsValid);
    EXPECT_EQ(MC_Codec_ServiceOption(CODEC_OPTION_START, nullptr), -1);
}

// The kit's times are the 33-bit PTS; on the service's time line they go on across its turn.
TEST(ServiceRecord, TimesGoOnAcrossThePtsTurn) {
    constexpr i64 W = kCodecTimeTurn;
    constexpr i64 kMs = 27000;
    struct Case {
        const char *name;
        std::vector<i64> kit, line;
    };
    const Case cases[] = {
        {"steady", {1000 * kMs, 1040 * kMs}, {1000 * kMs, 1040 * kMs}},
        {"across the turn", {W - 40 * kMs, 0, 40 * kMs}, {W - 40 * kMs, W, W + 40 * kMs}},
        {"audio and video either side of it", {W - 200 * kMs, 100 * kMs, W - 100 * kMs, 200 * kMs},
         {W - 200 * kMs, W + 100 * kMs, W - 100 * kMs, W + 200 * kMs}},
        {"the second turn", {W - kMs, kMs, W / 2, W - kMs, kMs}, {W - kMs, W + kMs, W + W / 2, 2 * W - kMs, 2 * W + kMs}},
        {"no time stays", {W - kMs, -1, kMs}, {W - kMs, -1, W + kMs}},
        {"begun just after the turn: never below 0", {kMs, W - kMs, 2 * kMs}, {kMs, W - kMs, W + 2 * kMs}},
        {"a jump back of a minute stays one", {900000 * kMs, 840000 * kMs}, {900000 * kMs, 840000 * kMs}},
    };
    for (const Case &c : cases) {
        _codec_RecordService(nullptr);  // a new service begins a new line
        std::vector<i64> line;
        for (i64 time : c.kit) line.push_back(_codec_ContinuousTime(time));
        EXPECT_EQ(line, c.line) << c.name;
    }
}

// A task whose queue nobody reads stands in for "Codec_PlayTask".
std::atomic<bool> g_silent{true};
void silentTask(void *) {
    while (g_silent) KS_Sleep(10);
}

u32 silentPlayTask() {
    static u32 id = KS_CreateTask("silentPlay", silentTask, 0, 0, 0x1000, 10, KS_QUEUE_RETURN_FULL,
                                  sizeof(KS_QueueMsg_t), 10, 1, 77);
    s_DecoderPlayTaskid = id;
    return id;
}

u32 queued(u32 task) {
    u32 n = 0;
    KS_QueueMsg_t msg{};
    while (KS_ReceiveQueueByTaskid(task, &msg, 0) == 1) {
        KS_Free(msg.payload);
        ++n;
    }
    return n;
}

TEST(ChannelReset, WaitsOnlyForTheKindsTheServiceHas) {
    KS_OSInitialise();
    const u32 task = silentPlayTask();
    struct Case {
        const char *name;
        DecoderEsInfo_t es;
        bool audio, video;
        u32 messages;
    };
    const Case cases[] = {
        {"radio with its audio", esOf({{0x40, 3}}), true, false, 0},
        {"tv with both", esOf({{0x41, 2}, {0x42, 4}}), true, true, 0},
        {"tv without video", esOf({{0x41, 2}, {0x42, 4}}), true, false, 2},
        {"nothing supported", esOf({{0x43, 5}}), false, false, 2},
    };
    for (const Case &c : cases) {
        queued(task);
        DecoderEsInfo_t es = c.es;
        MC_Codec_ServiceOption(CODEC_OPTION_START, &es);
        if (c.audio) _codec_MarkFirstAudio();
        if (c.video) _codec_MarkFirstVideo();
        _codec_resetChannelTimerCallback(0);
        EXPECT_EQ(queued(task), c.messages) << c.name;
    }
}

TEST(ChannelReset, AFullQueueIsNotWaitedOn) {
    KS_OSInitialise();
    const u32 task = silentPlayTask();
    queued(task);
    for (int i = 0; i < 10; ++i) _codec_SendParsedMsg();
    const auto begin = std::chrono::steady_clock::now();
    _codec_ResetChannel();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    // The two newest are the reset's.
    KS_QueueMsg_t msg{};
    u32 last = 0, before = 0;
    while (KS_ReceiveQueueByTaskid(task, &msg, 0) == 1) {
        before = last;
        last = msg.cmd;
        KS_Free(msg.payload);
    }
    EXPECT_EQ(before, static_cast<u32>(CODEC_PLAY_STOP_KEEP));
    EXPECT_EQ(last, static_cast<u32>(CODEC_PLAY_RESTART));
}

// The HEVC path resets the channel on a picture time that jumps by more than 10 s; the 33-bit PTS
// coming round (every 26.5 h) is a step of one picture, not a jump of 26.5 h.
TEST(ChannelReset, HevcPictureTimesAcrossThePtsWrap) {
    KS_OSInitialise();
    const u32 task = silentPlayTask();
    constexpr i64 kWrap = (i64{1} << 33) * 300;
    constexpr i64 kPicture = 1080000;  // 25 Hz
    struct Case {
        const char *name;
        i64 last, next;
        u32 messages;
    };
    const Case cases[] = {
        {"across the wrap", kWrap - kPicture, 0, 0},
        {"across the wrap, a little later", kWrap - 2 * kPicture, kPicture, 0},
        {"20 s back", 900000000, 900000000 - 20 * 27000000LL, 2},
        {"20 s on", 900000000, 900000000 + 20 * 27000000LL, 2},
        {"20 s on across the wrap", kWrap - kPicture, 20 * 27000000LL, 2},
        {"2 s back, no reset", 900000000, 900000000 - 2 * 27000000LL, 0},
    };
    codec_video::setFrameRate(25, 1);
    for (const Case &c : cases) {
        _codec_VideoStarted(1);
        EXPECT_EQ(codec_video::pictureTime(&c.last, true), c.last) << c.name;
        queued(task);
        EXPECT_EQ(codec_video::pictureTime(&c.next, true), c.next) << c.name;
        EXPECT_EQ(queued(task), c.messages) << c.name;
    }
    _codec_SetVideoState(CODEC_VIDEO_PAUSED);
}

std::atomic<int> g_blackPictures{0};
void countBlack(u8 *picture, int width, int height, void *, float) {
    if (width == 1920 && height == 1080 && picture[0] == 0 && picture[1920 * 1080] == 128) ++g_blackPictures;
}

// Without any stream the feeder waits for chunks; a stop through the bridge still comes through at
// once and paints its black picture.
TEST(PlayControl, AStopWithoutAStreamReturnsAtOnce) {
    KS_OSInitialise();
    TIMER_Init();
    MC_Codec_RegisterRenderCallback(countBlack, nullptr);
    MC_Codec_CreatePlayTask();
    MC_Codec_Init();
    DecoderEsInfo_t es = esOf({{0x100, 27}, {0x101, 3}});
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Analysis_DecoderStartMsgSend(&es), 1);
        ASSERT_TRUE(zeb::test::eventually([] { return _codec_GetDemuxState() == CODEC_DEMUX_COLLECTING; }, 5000));
        EXPECT_EQ(MC_Codec_AddStreams(0), -1) << "no parse has finished: nothing is added";
        const int blacks = g_blackPictures;
        ASSERT_EQ(Analysis_DecoderStopMsgSend(&es), 1);
        EXPECT_TRUE(zeb::test::eventually([&] { return g_blackPictures == blacks + 1; }, 3000));
        EXPECT_EQ(_codec_GetDemuxState(), CODEC_DEMUX_STOPPED);
    }
    EXPECT_EQ(MC_Codec_DemuxerOption(7, &es, 0), -1);
}

// A full input fifo drops the chunk, or the part that does not fit, and takes the next once there
// is room again.
TEST(Feeder, AFullInputFifoDropsTheChunkAndGoesOn) {
    fifo_buf_t *input = new_fifo_buf(4 * 48128, 48128);
    ASSERT_NE(input, nullptr);
    std::vector<u8> chunk(48128, 0x47);
    int fed = 0;
    for (int i = 0; i < 4; ++i) fed += _codec_FeedInputFifo(input, chunk.data(), 48128) == 0;
    EXPECT_GE(fed, 3);
    EXPECT_EQ(_codec_FeedInputFifo(input, chunk.data(), 48128), -1);
    std::vector<u8> out(48128);
    ASSERT_EQ(fifor_copybytes(&input->reader, out.data(), 48128), 48128u);
    EXPECT_EQ(_codec_FeedInputFifo(input, chunk.data(), 48128), 0);
    free_fifo_buf(input);
}

}  // namespace
