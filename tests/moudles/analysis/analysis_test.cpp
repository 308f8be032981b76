// The decoder event bridge's stream sets and the scramble analysis.

#include <gtest/gtest.h>

#include <initializer_list>

#include "analysis.h"
#include "ts_builder.h"

namespace {

using zeb::test::Bytes;
using zeb::test::PacketOptions;
using zeb::test::TsWriter;

constexpr u16 kVideo = 0x0200;
constexpr u16 kAudio = 0x028A;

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

void start(const DecoderEsInfo_t &set) { ANALYSIS_ChannelPlayNotify(ANALYSIS_EVENT_MODULE, 20, nullptr, &set, sizeof set); }

// `n` payload packets of the PID, clear or scrambled.
void addPackets(TsWriter &ts, u16 pid, int n, bool scrambled) {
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
    for (DecoderEsEntry_t &e : set.entries) e.valid = ANALYSIS_STATUS_UNKNOWN;
    start(set);
}

class ScrambleAnalysis : public ::testing::Test {
protected:
    void SetUp() override { ANALYSIS_Init(); }
};

TEST_F(ScrambleAnalysis, SixthClearPacketOfAChunkDecidesItsStream) {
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
    DecoderEsInfo_t other = streamSet({0x0300});
    ANALYSIS_ChannelPlayNotify(2, 20, nullptr, &other, sizeof other);
    ANALYSIS_ChannelPlayNotify(ANALYSIS_EVENT_MODULE, 22, nullptr, &other, sizeof other);
    ANALYSIS_ChannelPlayNotify(ANALYSIS_EVENT_MODULE, 20, nullptr, &other, sizeof other - 1);
    ANALYSIS_ChannelPlayNotify(ANALYSIS_EVENT_MODULE, 20, nullptr, nullptr, sizeof other);
    ANALYSIS_ChannelStopNotify(ANALYSIS_EVENT_MODULE, 21, nullptr, &other, sizeof other);
    TsWriter ts;
    addPackets(ts, kVideo, 6, true);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 0) << "the set still holds both streams";
    ANALYSIS_ChannelUpdateNotify(ANALYSIS_EVENT_MODULE, 22, nullptr, &other, sizeof other);
    TsWriter update;
    addPackets(update, 0x0300, 6, true);
    analyse(update.stream());
    EXPECT_EQ(Analysis_IsAllEspidEncrypt(), 1) << "the update replaced the set";
}

TEST_F(ScrambleAnalysis, EntryCountBeyondTheTableIsBounded) {
    DecoderEsInfo_t set = streamSet({kVideo});
    set.count = 0xFFFF;
    start(set);
    TsWriter ts;
    addPackets(ts, kVideo, 6, false);
    analyse(ts.stream());
    EXPECT_EQ(Analysis_IsAllEspidFTA(), 0) << "the other 15 entries are unknown";
}

TEST(AnalysisPid, ThirteenBits) {
    const u8 packet[3] = {0x47, 0xFF, 0x34};
    EXPECT_EQ(Analysis_GetPid(packet), 0x1F34);
}

}  // namespace
