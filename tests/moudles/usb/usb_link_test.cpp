/*
 * Drives the USB link over the virtual stick through start-up, unplug, replug, reset, stalls and
 * shutdown, and checks the events, stream chunks and command frames that result. These arrive on
 * other threads, so the tests wait with a time limit and read shared state under its lock. Bulk
 * reads pass through a wrapper that hands out queued injected reads first and otherwise asks the
 * stick. The event log and the global counters are not reset between tests: positions such as 0
 * and exact counts hold only if no earlier test in the process has added to them.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <usb.h>

#include <cstring>
#include <deque>
#include <string>

#include "demux.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "stick_cmd_channel.h"
#include "stick_info.h"
#include "stick_test_support.h"
#include "ts_packet.h"
#include "tuner.h"
#include "usb_link.h"
#include "vstick_control.h"

extern "C" int __real_usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout);

namespace {

// Stream reads to hand the transport-stream thread instead of the stick's: their lengths.
std::mutex g_injectLock;
// Both queues are filled by the test thread and emptied by the link's reading threads, under
// g_injectLock.
std::deque<int> g_injectedReads;
// Command reads to hand the command reader instead of the stick's: their bytes.
std::deque<std::vector<u8>> g_injectedCommandReads;

void injectCommandRead(std::vector<u8> bytes) {
    std::lock_guard<std::mutex> guard(g_injectLock);
    g_injectedCommandReads.push_back(std::move(bytes));
}

// Zero means that the last read was handed out, not that the reader has finished with it.
size_t injectedCommandReadsLeft() {
    std::lock_guard<std::mutex> guard(g_injectLock);
    return g_injectedCommandReads.size();
}

// The whole batch goes in under one lock, so the reads stay in the given order; {0} with a repeat
// of 40 queues forty empty reads.
void injectStreamReads(std::initializer_list<int> lengths, size_t repeat = 1) {
    std::lock_guard<std::mutex> guard(g_injectLock);
    for (size_t i = 0; i < repeat; ++i) g_injectedReads.insert(g_injectedReads.end(), lengths);
}

size_t injectedLeft() {
    std::lock_guard<std::mutex> guard(g_injectLock);
    return g_injectedReads.size();
}

}  // namespace

// An injected read is delivered at the next call for its endpoint; a real read already under way
// ends first. Each lock is released before the real read, which may block for its whole timeout
// and would otherwise keep the tests from queueing anything.
extern "C" int __wrap_usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout) {
    if (ep == UCAM_EP_TS_IN) {
        std::lock_guard<std::mutex> guard(g_injectLock);
        if (!g_injectedReads.empty()) {
            // A length above the caller's buffer is cut to it, and the remainder is dropped with
            // the queue entry.
            const int length = std::min(g_injectedReads.front(), size);
            g_injectedReads.pop_front();
            // Every byte is 0x47, so each packet starts with a sync byte, but all carry the same
            // counter bits. Injected reads therefore suit checks of length, not of packet order.
            std::memset(bytes, 0x47, static_cast<size_t>(length));
            return length;
        }
    }
    if (ep == UCAM_EP_CMD_IN) {
        std::lock_guard<std::mutex> guard(g_injectLock);
        if (!g_injectedCommandReads.empty()) {
            const std::vector<u8> read = std::move(g_injectedCommandReads.front());
            g_injectedCommandReads.pop_front();
            const int length = std::min(static_cast<int>(read.size()), size);
            std::memcpy(bytes, read.data(), static_cast<size_t>(length));
            return length;
        }
    }
    return __real_usb_bulk_read(dev, ep, bytes, size, timeout);
}

namespace {

using namespace zeb::test;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr unsigned kFixtureKhz = 474000;

vstick_violations_t violations() {
    vstick_violations_t v{};
    vstick_get_violations(&v);
    return v;
}

class StickLink : public ::testing::Test {
protected:
    // No stick is configured or started here, since several tests need a folder of their own or a
    // link without threads.
    void SetUp() override {
        log_ = &StickEventLog::instance();
        Tuner_Init();  // receives the stick's answers
    }
    // Runs even when an ASSERT has ended the test early, and before folder_ is destroyed, so the
    // threads stop while the folder still exists.
    void TearDown() override { UcamTask_Cancel(); }

    // Starts the link and waits for the stick to be announced ready.
    void startWithStick() {
        // The folder is loaded before the threads start, so multiplexes have to be added to it
        // before this call. A failed ASSERT here leaves only this helper, not the test.
        folder_.configure();
        ASSERT_EQ(UCAM_Initialize(), 0);
        ASSERT_TRUE(log_->waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000)) << "events so far: " << log_->events(0).size();
    }
    // The detection thread pauses a second after every change it announces.
    static void letDetectionSettle() { std::this_thread::sleep_for(milliseconds(1200)); }

    StickFolder folder_;
    StickEventLog *log_ = nullptr;
};

TEST_F(StickLink, StartUpHotResetsTheStickThenAnnouncesItInsertedAndReady) {
    folder_.configure();
    // Taken before the start, because the reset that raises the generation belongs to the
    // start-up.
    const unsigned generation = vstick_generation();
    ASSERT_EQ(UCAM_Initialize(), 0);
    ASSERT_TRUE(log_->waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000));
    EXPECT_EQ(vstick_generation(), generation + 1) << "the hot reset brought the stick back as a new device";
    EXPECT_EQ(UCAM_Initialize(), 1) << "a second start is refused";
    // waitFor accepts further events behind the expected ones; this pause and the exact comparison
    // catch a doubled announcement.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(log_->events(0), (std::vector<u32>{EVENT_STICK_INSERT, EVENT_STICK_READY}));
}

TEST_F(StickLink, StickAbsentAtStartIsAnnouncedRemovedUntilPlugged) {
    StickFolder unplugged("plugged = no\n");
    unplugged.configure();
    ASSERT_EQ(UCAM_Initialize(), 0);
    ASSERT_TRUE(log_->waitFor(0, {EVENT_STICK_REMOVE}, 3000));
    letDetectionSettle();
    // The removal may be announced more than once, but nothing else may appear while the stick is
    // out.
    for (u32 event : log_->events(0)) EXPECT_EQ(event, u32{EVENT_STICK_REMOVE});

    const size_t plugged = log_->mark();
    vstick_plug();
    ASSERT_TRUE(log_->waitFor(plugged, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 3000));
}

TEST_F(StickLink, UnplugIsAnnouncedWithinAPollAndReplugFindsTheStickAgain) {
    startWithStick();
    letDetectionSettle();

    // The mark is taken before the unplug; taken afterwards, it could already lie behind the event
    // and the wait would miss it.
    const size_t before = log_->mark();
    // Read before the unplug, so the measured span covers the whole way from the change to the
    // recorded event.
    const auto unplugged = Clock::now();
    vstick_unplug();
    ASSERT_TRUE(log_->waitFor(before, {EVENT_STICK_REMOVE}, 2000));
    // About 110 ms by design; the margin is for sanitizer builds on a busy machine.
    EXPECT_LT(log_->at(before).at - unplugged, milliseconds(600));
    EXPECT_EQ(CamUsbWriteCmd(reinterpret_cast<const u8 *>("x"), 1, 100), -1) << "no stick open";

    const size_t replug = log_->mark();
    vstick_plug();
    ASSERT_TRUE(log_->waitFor(replug, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 3000));
}

TEST_F(StickLink, AStickThatLeftAndCameBackBetweenTwoChecksIsOpenedAnew) {
    startWithStick();
    letDetectionSettle();
    const size_t before = log_->mark();
    vstick_unplug();
    vstick_plug();  // back before the detection thread looked again: a new device on the bus
    ASSERT_TRUE(log_->waitFor(before, {EVENT_STICK_REMOVE, EVENT_STICK_INSERT, EVENT_STICK_READY}, 3000))
        << "the stick came back as a new device, so the modules start over with it";
    const u8 byte[1] = {0};
    // A link still holding the handle of the departed device would fail here although the events
    // look right.
    EXPECT_EQ(CamUsbWriteCmd(byte, 1, 100), 1) << "the link writes to the stick that is there";
}

TEST_F(StickLink, ResetAnnouncesTheStickRemovedThenInsertedAgain) {
    startWithStick();
    letDetectionSettle();
    const size_t before = log_->mark();
    ASSERT_EQ(Ucam_Reset(), 0);
    ASSERT_TRUE(log_->waitFor(before, {EVENT_STICK_REMOVE, EVENT_STICK_INSERT, EVENT_STICK_READY}, 3000))
        << "a transfer still running on the old handle must not keep the new one from claiming";
    // The folder keeps a reset stick away for 200 ms. A gap below 900 ms shows that the return was
    // not held back by the one-second pause that follows an announced change.
    EXPECT_LT(log_->at(before + 1).at - log_->at(before).at, milliseconds(900));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(log_->events(before).size(), 3u);
}

TEST_F(StickLink, NotifyStatusAnnouncesChangesAgainstItsOwnLastState) {
    // The link's threads are not started, so the events come from the calls made here. The
    // positions follow from that: insert and ready at 0 and 1, remove at 2, insert and ready again
    // at 3 and 4.
    folder_.configure();
    EXPECT_EQ(UsbStick_IsInsert(), 1);
    EXPECT_EQ(UsbStick_NotifyStatus(), 1);
    ASSERT_TRUE(log_->waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 1000));
    EXPECT_EQ(UsbStick_NotifyStatus(), 1);

    vstick_unplug();
    // Asking for the state first must not use up the change: the next call still has to announce
    // the removal.
    EXPECT_EQ(UsbStick_IsInsert(), 0);
    EXPECT_EQ(UsbStick_NotifyStatus(), 0);
    ASSERT_TRUE(log_->waitFor(2, {EVENT_STICK_REMOVE}, 1000));

    vstick_plug();
    EXPECT_EQ(UsbStick_NotifyStatus(), 1);
    ASSERT_TRUE(log_->waitFor(3, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 1000));
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(log_->events(0).size(), 5u) << "the unchanged second check announced nothing";
}

TEST_F(StickLink, CloseDuringATransferWaitsForItSoTheNextOpenCanClaim) {
    folder_.configure();
    ASSERT_EQ(UsbStick_CheckStatus(), 1);
    // Starts at 1, so the final check for a negative value cannot pass unless the reader has
    // stored its result.
    std::atomic<int> readResult{1};
    std::thread reader([&] {
        u8 buffer[64];
        u32 length = sizeof buffer;
        readResult = CamUsbReadCmd(buffer, &length, 600);
    });
    // Gives the reader time to get into its 600 ms read, so that the close meets a transfer in
    // progress.
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_EQ(Ucam_Close(), 0);
    EXPECT_EQ(UsbStick_CheckStatus(), 1) << "the old handle no longer holds the interfaces";
    reader.join();
    EXPECT_LT(readResult.load(), 0) << "the read ran on its own handle to its end";
}

TEST_F(StickLink, SecondIdPairIsRecognisedToo) {
    StickFolder other("vendor = 0x2f63\nproduct = 0xfe02\n");
    other.configure();
    EXPECT_EQ(UsbStick_CheckStatus(), 1);
    // Loaded while the earlier stick is still open, so the last check also shows that an open
    // handle does not make an unknown device count.
    StickFolder stranger("vendor = 0x1234\nproduct = 0x5678\n");
    stranger.configure();
    EXPECT_EQ(UsbStick_IsInsert(), 0);
    EXPECT_EQ(UsbStick_CheckStatus(), 0);
}

// What the stream callback saw; the callback runs on the transport-stream thread.
struct StreamLog {
    // Guards all the fields below, which the stream thread writes and the test thread reads.
    std::mutex lock;
    size_t chunks = 0;
    size_t fullChunks = 0;
    size_t badLengths = 0;
    size_t reusedBuffer = 0;
    size_t counterBreaks = 0;
    // Compared by address only and not read through, since the buffer may since have been
    // refilled.
    const void *lastChunk = nullptr;
    // -1 means no packet yet, so the first packet is not counted as a break.
    int lastCounter = -1;
};
StreamLog g_stream;

// Only counts what it sees; the tests judge the numbers later on their own thread.
void onChunk(const void *chunk, u32 length) {
    const auto *bytes = static_cast<const u8 *>(chunk);
    std::lock_guard<std::mutex> guard(g_stream.lock);
    ++g_stream.chunks;
    g_stream.fullChunks += length == UCAM_TS_CHUNK_SIZE;
    // Bad is an empty chunk, one that is not a multiple of the packet size, or one above the chunk
    // size; 1000 bytes, five packets and 60 bytes, would count.
    g_stream.badLengths += length == 0 || length % UCAM_TS_PACKET_SIZE != 0 || length > UCAM_TS_CHUNK_SIZE;
    g_stream.reusedBuffer += chunk == g_stream.lastChunk;
    g_stream.lastChunk = chunk;
    for (u32 at = 0; at + UCAM_TS_PACKET_SIZE <= length; at += UCAM_TS_PACKET_SIZE) {
        const zeb::ts::TsPacketView packet(bytes + at);
        const int counter = packet.continuityCounter();
        // The counter has four bits, so 15 is followed by (15 + 1) & 0x0F = 0.
        if (!packet.synced() || (g_stream.lastCounter >= 0 && counter != ((g_stream.lastCounter + 1) & 0x0F)))
            ++g_stream.counterBreaks;
        g_stream.lastCounter = counter;
    }
}

TEST_F(StickLink, WholeStreamReadsReachTheCallbackInAlternateBuffers) {
    // The default 1024 packets are a multiple of 16, so the counter runs on without a break even
    // if the file is played again from its start.
    folder_.addMultiplex(kFixtureKhz);
    UCAM_RegisterNotifyCallback(onChunk);
    UCAM_RegisterNotifyCallback(nullptr);  // ignored: the callback above stays
    startWithStick();
    const TunerBaseParam_t t = tuning(kFixtureKhz);
    // Without a tuner lock the stick delivers no stream, and the wait below would time out.
    ASSERT_EQ(sas_send_tuner_lock(&t, sizeof t), 0);
    ASSERT_TRUE(eventually(
        [] {
            std::lock_guard<std::mutex> guard(g_stream.lock);
            return g_stream.fullChunks >= 4;
        },
        5000));
    // The threads are stopped while the stream lock is free: a callback waiting for it could
    // otherwise keep the stop from completing.
    UcamTask_Cancel();
    std::lock_guard<std::mutex> guard(g_stream.lock);
    EXPECT_EQ(g_stream.badLengths, 0u);
    EXPECT_EQ(g_stream.reusedBuffer, 0u) << "the next read fills the other buffer";
    EXPECT_EQ(g_stream.counterBreaks, 0u) << "packets arrive whole and in order";
}

TEST_F(StickLink, WholeReadsReachTheDemultiplexerCacheRing) {
    folder_.addMultiplex(kFixtureKhz);
    DemuxInit();
    UCAM_RegisterNotifyCallback(UcamTsDataNotify);
    startWithStick();
    const TunerBaseParam_t t = tuning(kFixtureKhz);
    ASSERT_EQ(sas_send_tuner_lock(&t, sizeof t), 0);
    Bytes chunk(DEMUX_CHUNK_MAX);
    u64 length = 0;
    ASSERT_TRUE(eventually(
        [&] {
            // Set back on every try, so a length left by an earlier try cannot satisfy the
            // condition.
            length = 0;
            return UsbTsFifoClear(&length, chunk.data()) == 0 && length == DEMUX_CHUNK_MAX;
        },
        5000));
    // A sync byte at the start of the first and of the last packet shows that the chunk is aligned
    // at both ends.
    EXPECT_EQ(chunk[0], 0x47);
    EXPECT_EQ(chunk[DEMUX_CHUNK_MAX - UCAM_TS_PACKET_SIZE], 0x47);
}

TEST_F(StickLink, ReadsOfBrokenPacketsOrNothingNeverReachTheCallback) {
    UCAM_RegisterNotifyCallback(onChunk);
    startWithStick();
    // Untuned, the stick itself delivers nothing: every chunk below is an injected read.
    injectStreamReads({1000, 0, 188 * 3, 187});
    ASSERT_TRUE(eventually([] { return injectedLeft() == 0; }, 2000));
    // The queue is empty once the last read is handed out; the pause lets the thread finish with
    // it before the counts are checked.
    std::this_thread::sleep_for(milliseconds(50));
    {
        std::lock_guard<std::mutex> guard(g_stream.lock);
        EXPECT_EQ(g_stream.chunks, 1u) << "only the read of three whole packets";
        EXPECT_EQ(g_stream.badLengths, 0u);
    }

    // Empty reads are skipped with a pause, not spun on.
    const auto start = Clock::now();
    injectStreamReads({0}, 40);
    ASSERT_TRUE(eventually([] { return injectedLeft() == 0; }, 3000));
    // Forty reads in more than 150 ms means nearly 4 ms each on average; a loop without a pause
    // would be through far sooner.
    EXPECT_GT(Clock::now() - start, milliseconds(150));
    std::lock_guard<std::mutex> guard(g_stream.lock);
    EXPECT_EQ(g_stream.chunks, 1u);
}

std::mutex g_traceLock;
std::string g_traces;

// Texts are joined into one string, because the link's threads trace concurrently and traced()
// only searches for a fragment.
long collectTrace(u32, const char *text) {
    std::lock_guard<std::mutex> guard(g_traceLock);
    g_traces += text;
    return 0;
}

bool traced(const char *what) {
    std::lock_guard<std::mutex> guard(g_traceLock);
    return g_traces.find(what) != std::string::npos;
}

TEST_F(StickLink, CommandReadsThatOnlyTimeOutAreNotTraced) {
    // Registered before the link starts, so nothing it traces from the first read on is missed.
    KS_RegistorDebugFun(collectTrace);
    startWithStick();
    std::this_thread::sleep_for(milliseconds(1000));  // two idle reads at least
    EXPECT_FALSE(traced("CamUsbReadCmd error reading"));
    vstick_unplug();
    EXPECT_TRUE(eventually([] { return traced("CamUsbReadCmd error reading"); }, 2000)) << "a real error is";
    // The threads end before the collector is taken away, so none of them is tracing while it
    // changes.
    UcamTask_Cancel();
    KS_RegistorDebugFun(nullptr);
}

// A CA PMT APDU whose private message makes a command frame of frameSize bytes.
Bytes caPmtForFrame(size_t frameSize) {
    // frame head 7, SAS tag 3, length_field 3 (bodies of 256 bytes and more), async head 3,
    // private head 4, the u16 0 ahead of the APDU.
    const size_t apduSize = frameSize - 7 - 3 - 3 - 3 - 4 - 2;
    // The six bytes are the three-byte tag, 0x82 and two length bytes. A frame of 1024 leaves an
    // APDU of 1002 and a body of 996, written as 0x82 0x03 0xE4. Bodies below 256 bytes would need
    // a shorter length field and break the sum above.
    const size_t bodySize = apduSize - 6;
    Bytes apdu = {0x9F, 0x80, 0x32, 0x82, static_cast<u8>(bodySize >> 8), static_cast<u8>(bodySize)};
    apdu.resize(apduSize, 0x01);
    return apdu;
}

TEST_F(StickLink, WriteFillingItsLastPacketIsFollowedByAZeroLengthPacket) {
    startWithStick();
    struct Case {
        size_t frameSize;
        bool zeroLengthPacket;
    };
    // A high-speed bulk packet holds 512 bytes: 1024 and 1536 fill two and three exactly, so the
    // receiver needs an empty packet to see the end. 1000 ends with a short packet of 488 bytes,
    // which already marks it.
    for (const Case c : {Case{1024, true}, Case{1000, false}, Case{1536, true}}) {
        SCOPED_TRACE(c.frameSize);
        BulkWriteSpy::clear();
        // Read before sending, so the check at the end of the round can ask for exactly one more.
        const size_t received = vstick_ca_pmt_count();
        const Bytes apdu = caPmtForFrame(c.frameSize);
        ASSERT_EQ(sas_send_pid_ca_pmt(apdu.data(), static_cast<u32>(apdu.size())), 0);
        // Other tasks poll the stick meanwhile: the frame is the write of its size, and what its
        // sender writes with it follows at once.
        const std::vector<BulkWrite> all = BulkWriteSpy::writes();
        // Searches by the requested size, so a poll from another task that was recorded first is
        // passed over.
        const auto frame = std::find_if(all.begin(), all.end(),
                                        [&](const BulkWrite &w) { return w.bytes.size() == c.frameSize; });
        ASSERT_NE(frame, all.end());
        const std::vector<BulkWrite> writes(frame, all.end());
        EXPECT_EQ(writes[0].result, static_cast<int>(c.frameSize));
        if (c.zeroLengthPacket) {
            ASSERT_GE(writes.size(), 2u);
            EXPECT_EQ(writes[1].bytes.size(), 0u);
            EXPECT_EQ(writes[1].result, 0);
        } else if (writes.size() > 1) {
            // A following write can only be another task's, so it is allowed as long as it is not
            // an empty packet.
            EXPECT_NE(writes[1].bytes.size(), 0u);
        }
        // The stick counts the message as well, which shows that it took the frame as complete and
        // not just that the write succeeded.
        EXPECT_TRUE(eventually([&] { return vstick_ca_pmt_count() == received + 1; }, 1000));
    }
    const vstick_violations_t v = violations();
    EXPECT_EQ(v.bad_marker + v.length_mismatch + v.malformed, 0u);
}

// Stick information texts (event 13) as the user interface would receive them.
std::atomic<int> g_stickInfos{0};
// Runs on the event bus's task, hence the atomic counter.
void countStickInfo(u32, u32, void *, const void *, u32) { ++g_stickInfos; }

TEST_F(StickLink, PartOfAFrameFromAStickThatLeftIsNotJoinedToTheNextStick) {
    EVENT_RegisterNotifyCallback(countStickInfo, nullptr, EVENT_MODULE_UI, EVENT_STICK_INFO);
    startWithStick();
    ASSERT_TRUE(eventually([] { return g_stickInfos.load() == 1; }, 3000)) << "the answer to the first GCIN";
    letDetectionSettle();
    // The head of a 31-byte SAS_async_msg frame and the first bytes of its APDU; the rest never
    // comes, since the stick is pulled out.
    injectCommandRead({0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x1F, 0x9F, 0x9A, 0x07});
    // The head announces 31 bytes and three of them came, so 28 are still owed. If the reader kept
    // waiting for them, it would take the next stick's answer as their remainder. The unplug must
    // wait until the fragment has been handed out.
    ASSERT_TRUE(eventually([] { return injectedCommandReadsLeft() == 0; }, 2000));
    const size_t before = log_->mark();
    vstick_unplug();
    ASSERT_TRUE(log_->waitFor(before, {EVENT_STICK_REMOVE}, 2000));
    vstick_plug();
    // Waits from the same mark as before, so the removal already seen comes first in the expected
    // list.
    ASSERT_TRUE(log_->waitFor(before, {EVENT_STICK_REMOVE, EVENT_STICK_INSERT, EVENT_STICK_READY}, 3000));
    EXPECT_TRUE(eventually([] { return g_stickInfos.load() >= 2; }, 3000))
        << "the new stick's answer to GCIN is read whole";
}

TEST_F(StickLink, AStalledEndpointIsClearedAndTheLinkGoesOn) {
    EVENT_RegisterNotifyCallback(countStickInfo, nullptr, EVENT_MODULE_UI, EVENT_STICK_INFO);
    folder_.addMultiplex(kFixtureKhz);
    UCAM_RegisterNotifyCallback(onChunk);
    startWithStick();
    ASSERT_TRUE(eventually([] { return g_stickInfos.load() == 1; }, 3000)) << "the answer to the first GCIN";
    const TunerBaseParam_t t = tuning(kFixtureKhz);
    ASSERT_EQ(sas_send_tuner_lock(&t, sizeof t), 0);
    // Copies the count under the lock, so the waits below never hold it while the callback needs
    // it.
    const auto chunks = [] {
        std::lock_guard<std::mutex> guard(g_stream.lock);
        return g_stream.chunks;
    };
    ASSERT_TRUE(eventually([&] { return chunks() > 0; }, 5000));

    // The stream endpoint, the command answers, the command requests.
    for (const unsigned endpoint : {UCAM_EP_TS_IN, UCAM_EP_CMD_IN, UCAM_EP_CMD_OUT}) {
        SCOPED_TRACE(::testing::Message() << "endpoint 0x" << std::hex << endpoint);
        ASSERT_EQ(vstick_halt_endpoint(endpoint), 0);
        std::this_thread::sleep_for(milliseconds(100));  // the link meets the stall
        // Both counts are taken after the stall has been met, so what came before it does not pass
        // for recovery.
        const size_t streamed = chunks();
        const int infos = g_stickInfos.load();
        // Asks for at least three more chunks, so one that was already under way when the count
        // was taken is not enough.
        EXPECT_TRUE(eventually([&] { return chunks() > streamed + 2; }, 5000)) << "the stream flows again";
        EXPECT_TRUE(eventually(
            [&] {
                // Asked again in every round, because a request or its answer may be lost while
                // the endpoint is stalled; one request followed by a long wait could then fail on
                // a link that has recovered.
                GetDongleInfo();
                return eventually([&] { return g_stickInfos.load() > infos; }, 300);
            },
            5000))
            << "the stick's answers come again";
    }
    EXPECT_EQ(UsbStick_CheckStatus(), 1) << "the stick stays open";
}

TEST_F(StickLink, ReadsAndWritesWithoutAStickFailAtOnce) {
    u8 buffer[16];
    u32 length = sizeof buffer;
    // Neither a folder is configured nor the link started in this test, so no handle is open and
    // each call has to return before using its timeout.
    EXPECT_EQ(CamUsbReadCmd(buffer, &length, 100), -1);
    EXPECT_EQ(CamUsbWriteCmd(buffer, sizeof buffer, 100), -1);
    EXPECT_EQ(MsgSend(buffer, sizeof buffer), -1);
}

TEST_F(StickLink, CancelStopsTheThreadsPromptlyAndLeavesTheStickOpen) {
    startWithStick();
    // There is deliberately no settling time before this, so the cancel falls into the pause that
    // follows the announcement.
    const auto start = Clock::now();
    UcamTask_Cancel();
    EXPECT_LT(Clock::now() - start, milliseconds(1500)) << "the pause after a change is cut short";
    // Exactly four letters with no terminating zero.
    const char standby[4] = {'S', 'T', 'B', 'Y'};
    EXPECT_EQ(sas_send_request_by_private_tag(SAS_PRIVATE_TAG_STANDBY, standby), 0) << "the standby at program end still goes out";

    // During the start-up hot reset's polls too.
    ASSERT_EQ(Ucam_Close(), 0);
    // Set before the link starts again, so its start-up reset keeps the stick away for five
    // seconds. At the cancel 200 ms later some 4.8 seconds remain, far more than the limit allows.
    vstick_set_reset_absence_ms(5000);
    ASSERT_EQ(UCAM_Initialize(), 0);
    std::this_thread::sleep_for(milliseconds(200));
    const auto again = Clock::now();
    UcamTask_Cancel();
    EXPECT_LT(Clock::now() - again, milliseconds(1500));
}

TEST_F(StickLink, SurvivesUnplugAndReplugDuringTransfers) {
    StickFolder busy("", "fixed");
    busy.addMultiplex(kFixtureKhz);
    UCAM_RegisterNotifyCallback(onChunk);
    busy.configure();
    ASSERT_EQ(UCAM_Initialize(), 0);
    ASSERT_TRUE(log_->waitFor(0, {EVENT_STICK_INSERT, EVENT_STICK_READY}, 5000));

    const TunerBaseParam_t t = tuning(kFixtureKhz);
    ASSERT_EQ(sas_send_tuner_lock(&t, sizeof t), 0);
    // Shared with the senders by reference, so it has to outlive them; they are joined before the
    // test ends. Until then no ASSERT may be used, since an early return would destroy running
    // std::thread objects and terminate the program.
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    struct Poll {
        u16 tag;
        const char *word;
    };
    for (const Poll poll : {Poll{SAS_PRIVATE_TAG_GET_SIGNAL_STATUS, "GSTA"}, Poll{SAS_PRIVATE_TAG_GET_LOCK_STATUS, "GLST"}}) {
        // poll is copied, because the loop variable ends with each pass while the thread goes on.
        senders.emplace_back([&done, poll] {
            while (!done) {
                // The result is ignored, since requests made while the stick is out are bound to
                // fail.
                sas_send_request_by_private_tag(poll.tag, poll.word);
                std::this_thread::sleep_for(milliseconds(2));
            }
        });
    }
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(milliseconds(200));
        vstick_unplug();
        std::this_thread::sleep_for(milliseconds(60));
        // Called from the test thread while the detection thread runs, so both may notice the same
        // change.
        UsbStick_NotifyStatus();
        vstick_plug();
        // In the third round only, a reset comes right on top of the replug.
        if (round == 2) Ucam_Reset();
        // A returning stick is untuned.
        eventually([&] { return sas_send_tuner_lock(&t, sizeof t) == 0; }, 1000);
    }
    std::this_thread::sleep_for(milliseconds(300));
    done = true;
    for (std::thread &sender : senders) sender.join();

    ASSERT_TRUE(eventually([&] { return UsbStick_CheckStatus() == 1; }, 3000));
    const vstick_violations_t v = violations();
    EXPECT_EQ(v.bad_marker + v.length_mismatch + v.malformed, 0u) << "frames never interleave or break up";
    // Released when the test body ends, before TearDown stops the threads, so a waiting callback
    // can still finish.
    std::lock_guard<std::mutex> guard(g_stream.lock);
    EXPECT_GT(g_stream.chunks, 0u);
    // Counter breaks are not checked here, because every unplug interrupts the stream; chunks must
    // still be whole packets.
    EXPECT_EQ(g_stream.badLengths, 0u);
}

}  // namespace
