// The PES filter service: its slots, and PES packets from the stream to the "pes" task.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demux.h"
#include "ks_trace.h"
#include "pes.h"
#include "trace_capture.h"
#include "ts_builder.h"

namespace {

using zeb::test::Bytes;
using zeb::test::counting;
using zeb::test::pesPacket;
using zeb::test::TsWriter;

// The tests drive the service through its public calls and judge it from outside: by return
// values, by the texts it prints, and by how many demultiplexer slots of a PID are still free. A
// started filter holds one such slot until it is closed, so a leak shows up as a lower count.
// Tests with several PIDs count up from this one.
constexpr u16 kPid = 0x0240;

// Waits until `n` printed texts contain `part`.
bool waitForTrace(const zeb::test::TraceCapture &traces, const std::string &part, size_t n) {
    // The monotonic clock keeps the limit at five seconds whatever happens to the system time; the
    // count is read before the deadline, so a text already there succeeds at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (traces.count(part) < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PesService : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts are evidence in several tests, so the trace level is set before the first call
        // under test.
        ks_trace_set_level(15, KS_TRACE_CALL);
        DemuxInit();
        // A result of 0 means the service was not yet initialised; a repeated call gives 1, so
        // each test has to begin with a fresh service.
        ASSERT_EQ(PES_Init(), 0);
    }

    // Demultiplexer slots of the PID still free, counted by taking and giving them back.
    static int freeDemuxSlots(u16 pid) {
        std::vector<u32> taken;
        u32 handle = 0;
        while (Filter_AllocPesFilter(&handle, pid) == 0) taken.push_back(handle);
        // The slots go back before returning, otherwise counting would itself use up the PID.
        for (u32 h : taken) Filter_FreePesFilter(h);
        return static_cast<int>(taken.size());
    }

    zeb::test::TraceCapture traces_;
};

TEST_F(PesService, SecondInitChangesNothing) { EXPECT_EQ(PES_Init(), 1); }

TEST_F(PesService, StartingAPidTwiceKeepsOneDemuxFilter) {
    PES_StartPesFilter(kPid, PES_TYPE_TELETEXT);
    PES_StartPesFilter(kPid, PES_TYPE_TELETEXT);
    EXPECT_EQ(freeDemuxSlots(kPid), FILTER_SLOTS_PER_PID - 1);
}

// PIDs kPid to kPid + PES_MAX_FILTERS - 1 fill the table. The refused one must print the error and
// leave its demultiplexer slots untouched.
TEST_F(PesService, NinthPidIsNotOpened) {
    for (u16 i = 0; i < PES_MAX_FILTERS; ++i) PES_StartPesFilter(static_cast<u16>(kPid + i), PES_TYPE_SUBTITLE);
    EXPECT_EQ(PES_StartPesFilter(kPid + PES_MAX_FILTERS, PES_TYPE_SUBTITLE), 0);
    EXPECT_EQ(traces_.count("PES_PesInfoOpenAndLock() - error open"), 1u);
    EXPECT_EQ(freeDemuxSlots(kPid + PES_MAX_FILTERS), FILTER_SLOTS_PER_PID);
    PES_ClosePesFilter(kPid);
    PES_StartPesFilter(kPid + PES_MAX_FILTERS, PES_TYPE_SUBTITLE);
    EXPECT_EQ(freeDemuxSlots(kPid + PES_MAX_FILTERS), FILTER_SLOTS_PER_PID - 1) << "a closed slot is reused";
}

TEST_F(PesService, ClosingFreesTheDemuxFilterAndUnknownPidsAreFine) {
    EXPECT_EQ(PES_ClosePesFilter(kPid), 0);
    PES_StartPesFilter(kPid, PES_TYPE_TELETEXT);
    EXPECT_EQ(PES_ClosePesFilter(kPid), 0);
    EXPECT_EQ(freeDemuxSlots(kPid), FILTER_SLOTS_PER_PID);
    EXPECT_EQ(PES_StopPesFilter(nullptr), -1);
}

TEST_F(PesService, PacketForAClosedSlotIsDropped) {
    PES_StartPesFilter(kPid, PES_TYPE_TELETEXT);
    PES_ClosePesFilter(kPid);
    const Bytes pes = pesPacket(0xBD, counting(10));
    // The handle is built by hand for the PID's first demultiplexer slot. It is well formed but no
    // longer belongs to an open filter, so the result is 0, while bad arguments give -1.
    EXPECT_EQ(ReceivePesCallback(FILTER_HANDLE(kPid, 0), pes.data(), static_cast<u32>(pes.size())), 0);
    EXPECT_EQ(traces_.count("PES_PesInfoGetAndLockByHandle() - error get table info"), 1u);
    EXPECT_EQ(ReceivePesCallback(FILTER_INVALID_HANDLE, pes.data(), 1), -1);
    EXPECT_EQ(ReceivePesCallback(FILTER_HANDLE(kPid, 0), nullptr, 1), -1);
    EXPECT_EQ(ReceivePesCallback(FILTER_HANDLE(kPid, 0), pes.data(), 0), -1);
}

TEST_F(PesService, PacketsTravelFromTheStreamToThePesTask) {
    ASSERT_EQ(DemuxStart(), 0);
    PES_StartPesFilter(kPid, PES_TYPE_TELETEXT);
    PES_StartPesFilter(kPid + 1, PES_TYPE_SUBTITLE);
    TsWriter ts;
    // 600 bytes do not fit the 184-byte payload of one transport packet, so this PES packet has to
    // be put together from at least four.
    ts.pes(kPid, pesPacket(0xBD, counting(600))).pes(kPid + 1, pesPacket(0xBD, counting(30)));
    ts.pes(kPid, pesPacket(0xBD, counting(100)));
    const Bytes stream = ts.stream();
    UcamTsDataNotify(stream.data(), static_cast<u32>(stream.size()));
    // The task prints on its own thread, hence the wait. The 600 and 100 byte packets make two
    // teletext texts, the other PID one subtitle text.
    EXPECT_TRUE(waitForTrace(traces_, "PES_task receive teletext pes, stream_id=0xbd", 2));
    EXPECT_TRUE(waitForTrace(traces_, "PES_task receive subtitle pes, stream_id=0xbd", 1));
}

// The engine opens and closes from more than one task: whatever the order a start and a close of
// one PID take, once the PID is closed for good no demultiplexer filter of it is left running.
TEST_F(PesService, RacingStartsAndClosesLeaveNoFilterBehind) {
    for (int round = 0; round < 2000; ++round) {
        // Both threads spin until the count reaches 2, so that the two calls overlap as closely as
        // possible.
        std::atomic<int> ready{0};
        auto onCue = [&ready](auto call) {
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            call();
        };
        std::thread starter(onCue, [] { PES_StartPesFilter(kPid, PES_TYPE_TELETEXT); });
        std::thread closer(onCue, [round] {
            // Even rounds race a start against a close, odd rounds two starts.
            if (round % 2) PES_StartPesFilter(kPid, PES_TYPE_TELETEXT); else PES_ClosePesFilter(kPid);
        });
        starter.join();
        closer.join();
        // The start may have come last, so one close after both joins settles the state before
        // counting.
        PES_ClosePesFilter(kPid);
        ASSERT_EQ(freeDemuxSlots(kPid), FILTER_SLOTS_PER_PID) << "round " << round;
    }
}

// A plain TEST without the fixture: PES_Init is not called here.
TEST(PesSendCmd, WithoutTheTaskNothingIsQueued) {
    const Bytes pes = pesPacket(0xBD, counting(10));
    EXPECT_EQ(PES_SendCmd(FILTER_HANDLE(kPid, 0), PES_TYPE_TELETEXT, pes.data(), static_cast<u32>(pes.size())), 0);
}

}  // namespace
