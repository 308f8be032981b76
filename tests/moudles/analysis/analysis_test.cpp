// The decoder event bridge's stream sets and the scramble analysis.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

#include "analysis.h"
#include "ts_builder.h"

namespace {

using zeb::test::Bytes;
using zeb::test::PacketOptions;
using zeb::test::TsWriter;

// Feeds hand-built transport stream chunks and decoder events to the analysis and checks its
// verdicts. streamSet and startUnseen build the table of streams, addPackets and analyse supply
// the packets, and the two IsAll queries read the result from state that outlives each call, so
// the fixture resets it before a test. The first group calls the callbacks directly. The bridge
// tests register them on the event bus instead, use a marker event to learn when delivery is done,
// and then look at the verdict or at what was queued for the decoder task.
constexpr u16 kVideo = 0x0200;
constexpr u16 kAudio = 0x028A;

// Fills entries from the front and counts them, leaving the rest of the table zero. The list has
// to fit the table, since the count is used as the write index.
DecoderEsInfo_t streamSet(std::initializer_list<u16> pids) {
    DecoderEsInfo_t set{};
    for (u16 pid : pids) {
        set.entries[set.count].valid = 1;
        set.entries[set.count].pid = pid;
        set.entries[set.count].streamType = 2;
        ++set.count;
    }
    set.serviceId = 3401;
    return set;
}

// Calls the start callback on the test's own thread with the exact struct size, so the set is in
// force on return and no waiting is needed.
void start(const DecoderEsInfo_t &set) {
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START, nullptr, &set, sizeof set);
}

// `n` payload packets of the PID, clear or scrambled.
void addPackets(TsWriter &ts, u16 pid, int n, bool scrambled) {
    // The scrambling value goes into the two-bit control field of the packet header, where 0 means
    // clear and 2 is one of the scrambled values. 184 payload bytes plus the 4-byte header fill a
    // 188-byte packet, so no adaptation field is needed.
    PacketOptions options;
    options.scrambling = scrambled ? 2 : 0;
    for (int i = 0; i < n; ++i) ts.packet(pid, Bytes(184, 0), options);
}

void analyse(const Bytes &chunk) {
    KS_QueueShortMsg_t msg{const_cast<u8 *>(chunk.data()), static_cast<u32>(chunk.size())};
    EXPECT_EQ(Analysis_TsPacketScrambleStatus(&msg), 0);
}

// A start with streams not yet seen (the play module sends 1 in every entry's first word, which
// the analysis reads as free-to-air).
void startUnseen(std::initializer_list<u16> pids) {
    DecoderEsInfo_t set = streamSet(pids);
    // Runs over the whole table rather than the first `count` entries, so no slot starts out as
    // decided.
    for (DecoderEsEntry_t &e : set.entries) e.valid = ANALYSIS_STATUS_UNKNOWN;
    start(set);
}

class ScrambleAnalysis : public ::testing::Test {
protected:
    void SetUp() override { ANALYSIS_Init(); }
};

TEST_F(ScrambleAnalysis, SixthClearPacketOfAChunkDecidesItsStream) {
    // Five packets stay below the threshold, and they are not carried into the next chunk. There
    // the video's five and the audio's one make six, so the audio is decided while the video is
    // not. The third chunk has six video packets, which settles the video and completes the set.
    startUnseen({kVideo, kAudio});
    TsWriter five;
    addPackets(five, kVideo, 5, false);
    analyse(five.stream());
    // The count is one for all streams of the set: the sixth clear packet is the audio's.
    TsWriter six;
    addPackets(six, kVideo, 5, false);
    addPackets(six, kAudio, 1, false);
    analyse(six.stream());
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0) << "the video is still undecided";
    TsWriter video;
    addPackets(video, kVideo, 6, false);
    analyse(video.stream());
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 1) << "the audio was decided before";
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 0);
}

TEST_F(ScrambleAnalysis, ScrambledStreams) {
    startUnseen({kVideo, kAudio});
    TsWriter ts;
    // The sixth packet decides the video and the seventh the audio: once the shared count has
    // reached six, a single packet is enough for a stream that comes later in the same chunk.
    addPackets(ts, kVideo, 6, true);
    addPackets(ts, kAudio, 1, true);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 1);
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0);
}

TEST_F(ScrambleAnalysis, OnlyWholePacketsWithPayloadCount) {
    startUnseen({kVideo});
    TsWriter ts;
    PacketOptions adaptationOnly;
    adaptationOnly.payload = false;
    // The length byte and 183 adaptation bytes fill the 184 bytes after the header, so these
    // packets are whole but carry no payload. Ten of them plus five payload packets must still
    // count as five.
    adaptationOnly.adaptationLength = 183;
    for (int i = 0; i < 10; ++i) ts.packet(kVideo, {}, adaptationOnly);
    addPackets(ts, kVideo, 5, false);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0);

    // 200 bytes: one packet, the last 12 bytes are ignored.
    TsWriter sixth;
    addPackets(sixth, kVideo, 6, false);
    Bytes chunk = sixth.stream();
    chunk.resize(188 * 5);
    Bytes tail = sixth.packets()[5];
    // The padding is made of sync bytes, so the remainder looks like the start of a packet and has
    // to be ignored because of its length. Joined to the five packets it gives 1140 bytes: six
    // packets and 12 bytes left over.
    tail.resize(200, 0x47);
    analyse(chunk);
    analyse(tail);
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0) << "counters start again with every chunk";
    chunk.insert(chunk.end(), tail.begin(), tail.end());
    analyse(chunk);
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 1);
}

TEST_F(ScrambleAnalysis, EventsOfOtherModulesAndShortPayloadsKeepTheSet) {
    startUnseen({kVideo, kAudio});
    // The calls before the first check each break one condition for replacing the set: another
    // module, an update event given to the play callback, a payload one byte short, a null
    // payload, and a stop.
    DecoderEsInfo_t other = streamSet({0x0300});
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_UI, EVENT_SET_DECODER_PLAY_START, nullptr, &other, sizeof other);
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_UPDATE, nullptr, &other, sizeof other);
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START, nullptr, &other, sizeof other - 1);
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START, nullptr, nullptr, sizeof other);
    ANALYSIS_ChannelStopNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_STOP, nullptr, &other, sizeof other);
    TsWriter ts;
    addPackets(ts, kVideo, 6, true);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 0) << "the set still holds both streams";
    ANALYSIS_ChannelUpdateNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_UPDATE, nullptr, &other, sizeof other);
    TsWriter update;
    // PID 0x0300 was handed over with 1 in its first word, yet six scrambled packets are enough to
    // make the verdict encrypted.
    addPackets(update, 0x0300, 6, true);
    analyse(update.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 1) << "the update replaced the set";
}

TEST_F(ScrambleAnalysis, EntryCountBeyondTheTableIsBounded) {
    DecoderEsInfo_t set = streamSet({kVideo});
    // The count is cut down to the 16 table entries. The six clear packets settle the video, but
    // 15 entries stay undecided, so the answer is 0; with the true count of 1 the same packets
    // would give 1.
    set.count = 0xFFFF;
    start(set);
    TsWriter ts;
    addPackets(ts, kVideo, 6, false);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0) << "the other 15 entries are unknown";
}

// Atomic because the callback may run on the bus's thread while sendAndWait polls the value.
std::atomic<int> g_markers{0};

void marker(u32, u32, void *, const void *, u32) { ++g_markers; }

// Events are delivered in order: once a later marker event arrived, the earlier ones did.
void sendAndWait(u32 event, const DecoderEsInfo_t &set) {
    // Read before anything is sent, so a marker delivered at once is still seen as a change. Needs
    // startBridge first: without the registered marker the wait runs into its five-second limit
    // and fails.
    const int before = g_markers;
    ASSERT_EQ(EVENT_SendEvent(event, &set, sizeof set), 1);
    ASSERT_EQ(EVENT_SendEvent(EVENT_CHANNEL_NEED_UPDATE, nullptr, 0), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_markers == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(g_markers, before);
}

// The bus and the bridge, registered as the middleware start-up does, and the marker event.
void startBridge() {
    // The bus has to be up before callbacks are registered on it, and the analysis is reset so
    // that no set from an earlier test remains.
    ASSERT_EQ(EVENT_Init(), 0);
    ANALYSIS_Init();
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelStopNotify, nullptr, EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_STOP);
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelPlayNotify, nullptr, EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START);
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelUpdateNotify, nullptr, EVENT_MODULE_DECODER,
                                 EVENT_SET_DECODER_PLAY_UPDATE);
    EVENT_RegisterNotifyCallback(marker, nullptr, EVENT_MODULE_UI, EVENT_CHANNEL_NEED_UPDATE);
}

TEST(DecoderEventBridge, StartStopAndUpdateArriveThroughTheBus) {
    startBridge();

    DecoderEsInfo_t set = streamSet({kVideo});
    set.entries[0].valid = ANALYSIS_STATUS_UNKNOWN;
    sendAndWait(EVENT_SET_DECODER_PLAY_START, set);
    // The stop carries a different stream from the start. Had it replaced the set, six scrambled
    // video packets could not complete it.
    sendAndWait(EVENT_SET_DECODER_PLAY_STOP, streamSet({kAudio}));
    TsWriter ts;
    addPackets(ts, kVideo, 6, true);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 1) << "a stop leaves the current set";

    DecoderEsInfo_t update = streamSet({kAudio});
    update.entries[0].valid = ANALYSIS_STATUS_UNKNOWN;
    sendAndWait(EVENT_SET_DECODER_PLAY_UPDATE, update);
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 0);
}

// The playback engine's task as one that never reads its queue (policy 1, depth 10), which keeps
// what arrives.
u32 idleDecoderTask() {
    // The long sleep in an endless loop keeps the task and its queue alive without taking
    // messages, so the test can drain the queue itself.
    return KS_CreateTask("Codec_PlayTask", [](void *) {
        for (;;) KS_Sleep(60000);
    }, 0, 0, 65536, 81, KS_QUEUE_RETURN_FULL, sizeof(KS_QueueMsg_t), 10, 1, 0);
}

// Receives with a timeout of 0 until nothing is left. The payloads are not freed here; the caller
// has to release each with KS_Free.
std::vector<KS_QueueMsg_t> takeAll(u32 task) {
    std::vector<KS_QueueMsg_t> all;
    KS_QueueMsg_t msg{};
    while (KS_ReceiveQueueByTaskid(task, &msg, 0) == 1) all.push_back(msg);
    return all;
}

TEST(DecoderEventBridge, EachEventPostsItsCommandWithACopyOfTheSet) {
    startBridge();
    EXPECT_EQ(Analysis_DecoderStartMsgSend(nullptr), 0);
    const DecoderEsInfo_t set = streamSet({kVideo});
    EXPECT_EQ(Analysis_DecoderStartMsgSend(&set), 0) << "no engine task yet";

    s_DecoderPlayTaskid = idleDecoderTask();
    // The sets are temporaries that are gone once sendAndWait returns, so reading their PIDs from
    // the queue afterwards works only if each message owns a copy.
    sendAndWait(EVENT_SET_DECODER_PLAY_START, streamSet({kVideo}));
    sendAndWait(EVENT_SET_DECODER_PLAY_STOP, streamSet({kAudio}));
    sendAndWait(EVENT_SET_DECODER_PLAY_UPDATE, streamSet({kVideo, kAudio}));
    const std::vector<KS_QueueMsg_t> posted = takeAll(s_DecoderPlayTaskid);
    ASSERT_EQ(posted.size(), 3u);
    const u32 commands[] = {ANALYSIS_DECODER_START, ANALYSIS_DECODER_STOP, ANALYSIS_DECODER_UPDATE};
    const u16 firstPids[] = {kVideo, kAudio, kVideo};
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].cmd, commands[i]);
        ASSERT_EQ(posted[i].length, sizeof(DecoderEsInfo_t));
        EXPECT_EQ(static_cast<const DecoderEsInfo_t *>(posted[i].payload)->entries[0].pid, firstPids[i]);
        KS_Free(posted[i].payload);
    }
}

// A full queue gives up its oldest command, so the newest always reaches the engine.
TEST(DecoderEventBridge, AFullQueueLosesItsOldestCommand) {
    s_DecoderPlayTaskid = idleDecoderTask();
    std::vector<u16> sent;
    // Fifteen commands exceed the depth of ten, yet each send must report success. The PIDs
    // differ, so the survivors can be told apart.
    for (u16 i = 0; i < 15; ++i) {
        const DecoderEsInfo_t set = streamSet({static_cast<u16>(0x100 + i)});
        EXPECT_EQ(Analysis_DecoderUpdateMsgSend(&set), 1);
        sent.push_back(static_cast<u16>(0x100 + i));
    }
    std::vector<u16> kept;
    for (const KS_QueueMsg_t &msg : takeAll(s_DecoderPlayTaskid)) {
        kept.push_back(static_cast<u16>(static_cast<const DecoderEsInfo_t *>(msg.payload)->entries[0].pid));
        KS_Free(msg.payload);
    }
    ASSERT_FALSE(kept.empty());
    // Compares with the tail of what was sent instead of a fixed count: if ten survive, they must
    // be 0x105 to 0x10E in that order.
    EXPECT_EQ(kept, std::vector<u16>(sent.end() - static_cast<long>(kept.size()), sent.end()));
}

TEST(AnalysisPid, ThirteenBits) {
    // The top three bits of the second byte are header flags. 0xFF keeps its low five bits, 0x1F,
    // which together with 0x34 give 0x1F34.
    const u8 packet[3] = {0x47, 0xFF, 0x34};
    EXPECT_EQ(Analysis_GetPid(packet), 0x1F34);
}

}  // namespace
