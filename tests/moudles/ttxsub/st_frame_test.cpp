// The teletext and subtitle component frame: its start, the single display object with its display
// calls, PES filters and routing from the stream to the component's tasks, and its intakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demux.h"
#include "filter.h"
#include "pes.h"
#include "st_frame.h"
#include "thread_state.h"
#include "trace_capture.h"
#include "ts_builder.h"

namespace {

using namespace std::chrono_literals;
using zeb::test::Bytes;
using zeb::test::TsWriter;

// The two PIDs are neighbours: kTeletextPid + 1, which the teletext routing test uses for its
// stray packet, is the same value as kSubtitlePid. No subtitle filter is open there, so that
// packet must go nowhere.
constexpr u16 kTeletextPid = 0x0231;
constexpr u16 kSubtitlePid = 0x0232;
// The two pages differ so that a segment's page id tells which of the two selections let it
// through. Tests use page 3 or 9 for a page that neither selects.
constexpr u16 kCompositionPage = 0x0001;
constexpr u16 kAncillaryPage = 0x0002;

// ---- Byte builders -------------------------------------------------------------------------

// A teletext PES packet: the fixed 45-byte header, data_identifier 0x10 and the units.
Bytes teletextPes(const std::vector<Bytes> &units, u8 streamId = 0xBD) {
    // The length counts what follows the length field: 3 flag and size bytes, 36 stuffing bytes
    // and the payload. One 46-byte unit gives 3 + 36 + 47 = 86, so the packet is 6 + 86 = 92
    // bytes. Three units give 178 and 184 bytes, exactly the payload of one transport packet
    // without an adaptation field.
    Bytes payload{0x10};
    for (const Bytes &unit : units) payload.insert(payload.end(), unit.begin(), unit.end());
    const size_t length = 3 + 36 + payload.size();
    // 0x84 sets the marker bits and data_alignment_indicator, 0x00 says that no PTS follows, and
    // 0x24 is the 36 header bytes filled with 0xFF below. The payload therefore starts at offset 9
    // + 36 = 45, which the routing test relies on.
    Bytes pes{0x00, 0x00, 0x01, streamId, static_cast<u8>(length >> 8), static_cast<u8>(length), 0x84, 0x00, 0x24};
    pes.insert(pes.end(), 36, 0xFF);
    pes.insert(pes.end(), payload.begin(), payload.end());
    return pes;
}

// A unit is 46 bytes: id 0x02, length 0x2C (44) and 44 copies of the fill. The fill marks the
// unit, so a test can tell from one byte which packet arrived. These bytes are not a meaningful
// teletext line.
Bytes teletextUnit(u8 fill) {
    Bytes unit{0x02, 0x2C};
    unit.insert(unit.end(), 44, fill);
    return unit;
}

// Builds a DVB subtitling segment: sync byte 0x0F, type, page id and data length, the last two
// big-endian, then the data. The low length byte sits at index 5, where a test overwrites it to
// make a segment claim too much.
Bytes segment(u8 type, u16 pageId, const Bytes &data) {
    Bytes s{0x0F, type, static_cast<u8>(pageId >> 8), static_cast<u8>(pageId), static_cast<u8>(data.size() >> 8),
            static_cast<u8>(data.size())};
    s.reserve(s.size() + data.size());  // GCC 12 at -O3 misreads the growth of the short vector
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// A DVB subtitle PES packet with a PTS (or none when pts < 0) and the segments, closed by 0xFF.
Bytes subtitlePes(i64 pts, const std::vector<Bytes> &segments, u8 flags1 = 0x84, u8 dataIdentifier = 0x20) {
    Bytes header;
    // Without a PTS both flags2 and the header length stay 0, and the body follows the 9 fixed
    // bytes directly.
    u8 flags2 = 0x00;
    if (pts >= 0) {
        flags2 = 0x80;
        const u64 p = static_cast<u64>(pts);
        // The 33-bit PTS is spread as 3, 15 and 15 bits, each group closed by a marker bit of 1,
        // and the first byte carries the prefix 0010. For 90000 (0x15F90) the bytes are 21 00 05
        // BF 21: p >> 14 is 5, which becomes 04 | 01, and p >> 7 ends in BF.
        header = {static_cast<u8>(0x21 | ((p >> 29) & 0x0E)), static_cast<u8>(p >> 22),
                  static_cast<u8>(0x01 | ((p >> 14) & 0xFE)), static_cast<u8>(p >> 7),
                  static_cast<u8>(0x01 | ((p << 1) & 0xFE))};
    }
    Bytes body{dataIdentifier, 0x00};
    body.reserve(64);  // GCC 12 at -O3 misreads the growth of the short vectors here
    for (const Bytes &s : segments) body.insert(body.end(), s.begin(), s.end());
    body.push_back(0xFF);
    // Counts the bytes after the length field. With a PTS and one 8-byte segment that is 3 + 5 +
    // (2 + 8 + 1) = 19, the 0xFF end marker included.
    const size_t length = 3 + header.size() + body.size();
    Bytes pes{0x00, 0x00, 0x01, 0xBD, static_cast<u8>(length >> 8), static_cast<u8>(length), flags1, flags2,
              static_cast<u8>(header.size())};
    pes.reserve(pes.size() + header.size() + body.size());
    pes.insert(pes.end(), header.begin(), header.end());
    pes.insert(pes.end(), body.begin(), body.end());
    return pes;
}

// The kind can be set apart from the record's type, so a test can offer a record whose kind
// doesn't match the call. Value initialisation zeroes the fields not set here.
TeletextEsInfo_T teletextInfo(u16 pid, u32 kind = ST_TELETEXT_KIND) {
    TeletextEsInfo_T info{};
    info.kind = kind;
    info.pid = pid;
    info.streamType = 6;
    return info;
}

// Selects both test pages. PID 0 opens the object without a PES filter, which is how the intake
// tests hand packets in directly.
SubtitleEsInfo_T subtitleInfo(u16 pid, u32 kind = ST_SUBTITLE_KIND) {
    SubtitleEsInfo_T info{};
    info.kind = kind;
    info.pid = pid;
    info.streamType = 6;
    info.compositionPageId = kCompositionPage;
    info.ancillaryPageId = kAncillaryPage;
    return info;
}

// ---- The host and the stages ---------------------------------------------------------------

// Records the display calls the host receives, in order.
class Host {
public:
    // The lock is needed because a display call can come from another thread while the test polls,
    // as when a close runs on its own thread.
    void add(std::string call) {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::move(call));
    }
    // Empties the record as it returns it, so each comparison covers just the calls since the
    // previous take(). Tests also call it for that effect alone, to drop the calls made by an
    // open.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }
    // Looks without removing, so it can be polled while calls still arrive and leaves the order
    // intact for a later take().
    bool received(const std::string &call) {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }

    // The lambdas capture nothing so that they convert to plain function pointers; the host comes
    // back to them as the context argument. Boxes are recorded with their geometry because
    // clipping is checked through them, while the other drawing calls keep at most a colour or a
    // size.
    static void registerAll(Host *host) {
        ST_RegisterOpenVideo(host, [](void *c) { self(c)->add("OpenVideo"); });
        ST_RegisterCloseVideo(host, [](void *c) { self(c)->add("CloseVideo"); });
        ST_RegisterDisplayStart(host, [](void *c) { self(c)->add("DisplayStart"); });
        ST_RegisterDisplayEnd(host, [](void *c) { self(c)->add("DisplayEnd"); });
        ST_RegisterDisplayHide(host, [](void *c) { self(c)->add("DisplayHide"); });
        ST_RegisterDisplayShow(host, [](void *c) { self(c)->add("DisplayShow"); });
        ST_RegisterTransparentBox(host, [](void *c, const Rect_T *r) {
            self(c)->add("TransparentBox " + std::to_string(r->x) + "," + std::to_string(r->y) + "," +
                         std::to_string(r->width) + "," + std::to_string(r->height));
        });
        ST_RegisterFillBox(host, [](void *c, const Rect_T *, i64 colour) {
            self(c)->add("FillBox " + std::to_string(colour));
        });
        ST_RegisterDrawBitmap(host, [](void *c, u16, u16, u16, u16, const Bitmap_T *) { self(c)->add("DrawBitmap"); });
        ST_RegisterDrawBmp(host, [](void *c, u16, u16, u16, u16, i64 size, const u8 *) {
            self(c)->add("DrawBmp " + std::to_string(size));
        });
    }

private:
    static Host *self(void *ctx) { return static_cast<Host *>(ctx); }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Owns a copy of the bytes, so a test can compare them after the component has taken its buffer
// back.
struct ReceivedSegment {
    Bytes bytes;
    i64 pts;
};

// What reaches the component's tasks. The segment stage can be held to keep PES buffers taken.
class Stages {
public:
    // Never destroyed: the component's tasks may still call in while the process ends.
    static Stages &get() {
        // Nothing clears the recorded lists or the tick counters, so a count such as
        // waitSegments(2) is a total since the process began. The tests that expect exact totals
        // or read the first entry need a process in which no earlier test has recorded anything.
        static Stages &stages = *new Stages;
        return stages;
    }
    // The stages are plain function pointers without a context, hence the detour through get().
    // Each one copies the data it is given before it returns. A repeated install also wakes a
    // sleeping display task, which the sleep test uses.
    void install() {
        ST_EngineStages_T stages{};
        stages.teletextPacket = [](const u8 *block, u64 length) { get().addTeletext(Bytes(block, block + length)); };
        stages.subtitleSegment = [](const u8 *seg, u64 size, i64 pts) { get().addSegment({Bytes(seg, seg + size), pts}); };
        stages.teletextOsd = [](const ST_TeletextOsdMsg_T *msg) {
            get().addOsd(Bytes(msg->packets, msg->packets + msg->count * 46));
        };
        stages.showLink = [] {
            ++get().linkTicks;
            return 1;
        };
        stages.displayTick = [] {
            get().displayThread = zeb::test::currentThreadId();
            // The thread id is stored before the tick is counted, so a test that has seen the
            // count rise can read the id. The count in turn rises before displayHasWork is read,
            // so a tick counted after a test changed the flag has answered with the new value.
            ++get().displayTicks;
            return get().displayHasWork.load();
        };
        module_SetEngineStages(&stages);
    }
    std::atomic<int> linkTicks{0};
    std::atomic<int> displayTicks{0};
    // What the display stage answers: nonzero asks for the next round in 50 ms.
    std::atomic<int> displayHasWork{1};
    std::atomic<pid_t> displayThread{0};
    bool waitOsd(size_t n) { return waitFor(5s, [&] { return osd_.size() >= n; }); }
    std::vector<Bytes> osd() {
        std::lock_guard<std::mutex> guard(mutex_);
        return osd_;
    }
    // While held, the component's segment task stays blocked inside addSegment(), and its packet's
    // buffer stays in use. A test must release the hold before it waits for buffers to come back.
    void hold(bool on) {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = on;
        cv_.notify_all();
    }
    bool waitTeletext(size_t n, std::chrono::milliseconds wait = 5s) { return waitFor(wait, [&] { return teletext_.size() >= n; }); }
    bool waitSegments(size_t n, std::chrono::milliseconds wait = 5s) { return waitFor(wait, [&] { return segments_.size() >= n; }); }
    std::vector<Bytes> teletext() {
        std::lock_guard<std::mutex> guard(mutex_);
        return teletext_;
    }
    std::vector<ReceivedSegment> segments() {
        std::lock_guard<std::mutex> guard(mutex_);
        return segments_;
    }

private:
    // The predicate runs with mutex_ held, so it reads the lists directly; calling osd() or
    // segments() from it would lock twice. A false result comes only after the full wait, which is
    // the price of each check that nothing more arrives.
    template <typename Pred>
    bool waitFor(std::chrono::milliseconds wait, Pred pred) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, wait, pred);
    }
    void addOsd(Bytes packets) {
        std::lock_guard<std::mutex> guard(mutex_);
        osd_.push_back(std::move(packets));
        cv_.notify_all();
    }
    void addTeletext(Bytes block) {
        std::lock_guard<std::mutex> guard(mutex_);
        teletext_.push_back(std::move(block));
        cv_.notify_all();
    }
    void addSegment(ReceivedSegment seg) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The segment is recorded and announced before the task blocks, so waitSegments(1)
        // succeeds while the hold is still on. Test waiters and the held task share cv_, hence
        // notify_all rather than notify_one.
        segments_.push_back(std::move(seg));
        cv_.notify_all();
        cv_.wait(lock, [&] { return !held_; });
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Bytes> teletext_;
    std::vector<Bytes> osd_;
    std::vector<ReceivedSegment> segments_;
    bool held_ = false;
};

// Demultiplexer slots of the PID still free, counted by taking and giving them back.
int freeDemuxSlots(u16 pid) {
    // Takes slots until the allocation fails, then returns them all. For that moment the PID has
    // no free slot, so nothing else should be opening a filter on it meanwhile.
    std::vector<u32> taken;
    u32 handle = 0;
    while (Filter_AllocPesFilter(&handle, pid) == 0) taken.push_back(handle);
    for (u32 h : taken) Filter_FreePesFilter(h);
    return static_cast<int>(taken.size());
}

// True for exactly one slot in use: a second filter left open on the same PID makes it false just
// as a missing one does.
bool pesFilterOpen(u16 pid) { return freeDemuxSlots(pid) == FILTER_SLOTS_PER_PID - 1; }

void feed(const TsWriter &ts) {
    const Bytes stream = ts.stream();
    UcamTsDataNotify(stream.data(), static_cast<u32>(stream.size()));
}

// Polls every 5 ms on the calling thread and holds no lock, so the predicate must read atomics or
// functions that lock for themselves. The condition is tested before the deadline, so one that
// already holds succeeds even with a wait of zero.
bool waitUntil(std::chrono::milliseconds wait, const std::function<bool()> &pred) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class StFrame : public ::testing::Test {
protected:
    // displayHasWork goes back to 1 before install(), because installing wakes the display task
    // and its next round must find the stage with work again. ST_Init() may run repeatedly and
    // still returns 0.
    void SetUp() override {
        DemuxInit();
        PES_Init();
        Host::registerAll(&host_);
        ASSERT_EQ(ST_Init(), 0);
        Stages::get().displayHasWork = 1;
        Stages::get().install();
    }
    Host host_;
};

// ---- Start -----------------------------------------------------------------------------------

TEST(StStart, FiveTasksInOrderAndOnlyOnce) {
    // The capture must start before the first ST_Init() of the process, since later calls create
    // no tasks and so leave no trace.
    zeb::test::TraceCapture trace;
    ASSERT_EQ(ST_Init(), 0);
    const std::string marker = "KS_CreateTask() - name=";
    std::vector<std::string> created;
    for (const std::string &text : trace.texts()) {
        // Searching for the marker together with "ST_" skips tasks with other names. The cut then
        // starts after the marker alone, so the name keeps its prefix: a trace with name=ST_0,
        // stack=65536, priority=82, autostart yields "ST_0, stack=65536, priority=82".
        const size_t at = text.find(marker + "ST_");
        if (at == std::string::npos) continue;
        const size_t begin = at + marker.size();
        created.push_back(text.substr(begin, text.find(", autostart") - begin));
    }
    const std::vector<std::string> expected = {
        "ST_0, stack=65536, priority=82", "ST_1, stack=65536, priority=83", "ST_2, stack=65536, priority=83",
        "ST_3, stack=65536, priority=82", "ST_4, stack=65536, priority=81",
    };
    EXPECT_EQ(created, expected);
    // Drops the traces of the first start, so that the count below covers the second call alone.
    trace.clear();
    EXPECT_EQ(ST_Init(), 0);
    EXPECT_EQ(trace.count("KS_CreateTask()"), 0u);
}

// Needs a process where neither ST_Init() nor ST_RegisterOsDrivers() has run.
TEST(StStart, BeforeStartTheWrappersDoNothingAndNothingOpens) {
    // A marker value that is never dereferenced. Finding it unchanged shows that the create call
    // returned 0 without writing a handle.
    void *queue = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(module_QueueCreate(&queue), 0);
    EXPECT_EQ(queue, reinterpret_cast<void *>(0x1)) << "no slot, no effect";
    EXPECT_EQ(module_MemoryAllocate(16), nullptr);
    EXPECT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), -1);
    EXPECT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid)), -1);
    EXPECT_EQ(ST_ObjectClose(), 0);
    const Bytes pes = teletextPes({teletextUnit(1)});
    EXPECT_EQ(ST_PesPacketSend(pes.data(), pes.size()), -1);
}

TEST(StOsDrivers, QueuesRefuseWhenFullAndSemaphoresTimeOut) {
    // Registers the operating system calls without starting the tasks, so no component task takes
    // part in what follows.
    ST_RegisterOsDrivers();
    void *queue = nullptr;
    ASSERT_EQ(module_QueueCreate(&queue), 0);
    u8 msg[ST_QUEUE_MSG_SIZE] = {};
    u8 got[ST_QUEUE_MSG_SIZE] = {};
    EXPECT_EQ(module_QueueReceive(queue, got, 0), -1) << "empty, no wait";
    int sent = 0;
    for (int i = 0; i < ST_QUEUE_DEPTH + 5; ++i) {
        // One buffer serves all sends, so the 0 received below comes from the copy the queue made
        // of the first message, which also shows first in, first out.
        msg[0] = static_cast<u8>(i);
        if (module_QueueSend(queue, msg) == 0) ++sent;
    }
    // The queue holds one message less than ST_QUEUE_DEPTH, so of the DEPTH + 5 attempts the last
    // six are refused.
    EXPECT_EQ(sent, ST_QUEUE_DEPTH - 1) << "a full queue refuses at once";
    ASSERT_EQ(module_QueueReceive(queue, got, -1), 0);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(module_QueueDelete(queue), 0);

    void *sem = nullptr;
    ASSERT_EQ(module_SemaphoreCreate(0, &sem), 0);
    // The count starts at 0, so this get runs into its 20 ms limit. After the release one unit is
    // there, and the get that follows finds it without waiting.
    EXPECT_EQ(module_SemaphoreGet(sem, 20), -1);
    EXPECT_EQ(module_SemaphoreRelease(sem), 0);
    EXPECT_EQ(module_SemaphoreGet(sem, -1), 0);
    EXPECT_EQ(module_SemaphoreDelete(sem), 0);

    zeb::test::TraceCapture trace;
    EXPECT_EQ(module_MemoryAllocate(0), nullptr);
    EXPECT_EQ(trace.count("ST_MemoryAllocate() - size=0 is invalid"), 1u);
    void *block = module_MemoryAllocate(64);
    EXPECT_NE(block, nullptr);
    module_MemoryFree(block);
}

// ---- Objects and their display calls --------------------------------------------------------

TEST_F(StFrame, OpensCloseEachOtherAndCallTheHost) {
    const Bytes pes = teletextPes({teletextUnit(1)});
    EXPECT_EQ(ST_PesPacketSend(pes.data(), pes.size()), -1) << "nothing open";
    // Kinds are checked before anything is closed or opened, so neither refusal may leave a
    // display call behind.
    EXPECT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid, ST_SUBTITLE_KIND)), -1);
    EXPECT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid, ST_TELETEXT_KIND)), -1);
    EXPECT_TRUE(host_.take().empty()) << "a record of the wrong kind closes nothing";

    ASSERT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), 0);
    EXPECT_EQ(module_GetObjectType(), TELECAPTION_MODE);
    // The teletext OSD opens with the search title (its area erased, then the title) on the top row.
    const std::vector<std::string> openCalls = {"DisplayStart", "DrawBitmap", "DrawBitmap"};
    EXPECT_EQ(host_.take(), openCalls);
    EXPECT_TRUE(pesFilterOpen(kTeletextPid));
    EXPECT_EQ(module_teletextGetSelectedPage(), 100u);
    EXPECT_EQ(ST_PesPacketSend(pes.data(), pes.size()), 0);

    // A page covers the video; opening subtitles closes teletext and gives the video back.
    module_CloseVideo();
    module_CloseVideo();
    EXPECT_EQ(host_.take(), std::vector<std::string>{"CloseVideo"});
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid)), 0);
    // The first three calls belong to the teletext close and the last to the subtitle open, so the
    // old display ends before the new one starts.
    const std::vector<std::string> switchCalls = {"TransparentBox 0,0,720,576", "DisplayEnd", "OpenVideo",
                                                  "DisplayStart"};
    EXPECT_EQ(host_.take(), switchCalls);
    EXPECT_FALSE(pesFilterOpen(kTeletextPid)) << "teletext's filter stopped";
    EXPECT_TRUE(pesFilterOpen(kSubtitlePid));
    EXPECT_EQ(module_GetObjectType(), SUBTITLEBITMAP_MODE);

    EXPECT_EQ(ST_ObjectClose(), 0);
    const std::vector<std::string> closeCalls = {"TransparentBox 0,0,720,576", "DisplayEnd"};
    EXPECT_EQ(host_.take(), closeCalls);
    EXPECT_FALSE(pesFilterOpen(kSubtitlePid));
    EXPECT_EQ(module_GetObjectType(), DAFAULT_MODE);
    EXPECT_EQ(ST_ObjectClose(), 0) << "nothing open: each close finds no record of its kind";
    EXPECT_TRUE(host_.take().empty());
}

TEST_F(StFrame, TeletextSubtitlesSelectTheirPageAndOpenNoDisplay) {
    // The page is the magazine times 100 plus the two BCD digits: magazine 1 with 0x50 gives 150.
    // Magazine 0 stands for 8, so 0x88 gives 888. Magazine 9 with 0x01 would give 901 and falls
    // back to 100.
    const struct {
        u8 magazine;
        u8 bcdPage;
        u32 page;
    } cases[] = {{1, 0x50, 150}, {0, 0x88, 888}, {9, 0x01, 100} /* 901 lies outside 100..899 */, {2, 0x99, 299}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(ST_TeletextSubtitleOpen(c.magazine, c.bcdPage, teletextInfo(kTeletextPid)), 0);
        EXPECT_EQ(module_GetObjectType(), SUBTITLETEXT_MODE);
        EXPECT_EQ(module_teletextGetSelectedPage(), c.page);
        EXPECT_TRUE(pesFilterOpen(kTeletextPid));
        ASSERT_EQ(ST_TeletextSubtitleClose(), 0);
        // The close puts the selection back to 100, so a page from one case can't be mistaken for
        // the result of the next.
        EXPECT_EQ(module_teletextGetSelectedPage(), 100u);
        EXPECT_FALSE(pesFilterOpen(kTeletextPid));
        const std::vector<std::string> calls = {"TransparentBox 0,0,720,576", "DisplayEnd"};
        EXPECT_EQ(host_.take(), calls) << "no DisplayStart in mode 3, DisplayEnd on its close";
    }
}

TEST_F(StFrame, PidOutsideTheRangeOpensWithoutFilter) {
    // PID 0 and PID 8191 (the null packet PID) both open the object, yet all demultiplexer slots
    // stay free.
    for (u16 pid : {u16{0}, u16{8191}}) {
        ASSERT_EQ(ST_TeletextOpen(teletextInfo(pid)), 0);
        EXPECT_EQ(freeDemuxSlots(pid), FILTER_SLOTS_PER_PID);
        ASSERT_EQ(ST_TeletextClose(), 0);
    }
    ASSERT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), 0);
    EXPECT_EQ(ObjectOpen(SUBTITLEBITMAP_MODE), -1) << "one object at a time";
    EXPECT_EQ(ObjectOpen(VIDEOCAPTION_MODE), -1);
    EXPECT_EQ(ST_StartSubTitleFilter(subtitleInfo(0)), -1);
    EXPECT_EQ(ST_StartSubTitleFilter(subtitleInfo(kSubtitlePid, ST_TELETEXT_KIND)), -1);
    // The filter call works while the teletext object is open: it checks the record's kind and
    // PID, not the open mode. The close is given a newly built record with the same contents, so
    // it can't depend on the identity of the first one.
    EXPECT_EQ(ST_StartSubTitleFilter(subtitleInfo(kSubtitlePid)), 0);
    EXPECT_TRUE(pesFilterOpen(kSubtitlePid));
    EXPECT_EQ(ST_CloseSubTitleFilter(subtitleInfo(kSubtitlePid)), 0);
    EXPECT_FALSE(pesFilterOpen(kSubtitlePid));
    ASSERT_EQ(ST_TeletextClose(), 0);
    // Repeated with nothing open, because the earlier refusal could also have come from the
    // teletext object in the way.
    EXPECT_EQ(ObjectOpen(VIDEOCAPTION_MODE), -1) << "the video caption never opens";
    EXPECT_EQ(ObjectClose(), -1) << "nothing open";
}

TEST_F(StFrame, GuardedDisplayCallsFollowTheOpenMode) {
    Bitmap_T bitmap{};
    const u8 image[4] = {1, 2, 3, 4};
    Rect_T rect;
    // The box reaches past both screen edges. Clipped to 720 x 576 it keeps 720 - 700 = 20 columns
    // and 576 - 560 = 16 rows, the size expected in subtitle mode below.
    module_RectReset(&rect, 700, 560, 100, 100);
    module_DrawBitmap(720, 576, 0, 0, &bitmap);
    module_DrawBmp(720, 576, 0, 0, 4, image);
    module_FillBox(&rect, 3);
    module_TransparentBox(&rect);
    EXPECT_TRUE(host_.take().empty()) << "nothing open";

    ASSERT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), 0);
    host_.take();
    module_DrawBitmap(720, 576, 0, 0, &bitmap);
    module_DrawBitmap(720, 576, 0, 0, nullptr);
    module_FillBox(&rect, 3);
    module_TransparentBox(&rect);
    const std::vector<std::string> teletextCalls = {"DrawBitmap", "FillBox 3"};
    EXPECT_EQ(host_.take(), teletextCalls) << "no boxes cleared in mode 1, nothing for a null bitmap";

    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid)), 0);
    // Drops the calls from closing teletext and opening subtitles, among them a full-screen
    // TransparentBox.
    host_.take();
    module_TransparentBox(&rect);
    module_DrawBmp(720, 576, 10, 20, 4, image);
    module_DrawBmp(720, 576, 10, 20, 4, nullptr);
    const std::vector<std::string> subtitleCalls = {"TransparentBox 700,560,20,16", "DrawBmp 4"};
    EXPECT_EQ(host_.take(), subtitleCalls) << "clipped to 720 x 576";
    ASSERT_EQ(ST_SubtitleClose(), 0);
}

// Skips the fixture on purpose, since its SetUp() registers a host. It needs a process where no
// host has been registered.
TEST(StNoHost, AComponentWithoutCallbacksStillWorks) {
    DemuxInit();
    PES_Init();
    ASSERT_EQ(ST_Init(), 0);
    ASSERT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), 0);
    module_CloseVideo();
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid)), 0);
    EXPECT_EQ(ST_ObjectClose(), 0);
}

// ---- Routing ----------------------------------------------------------------------------------

TEST_F(StFrame, TeletextPacketsOfTheOpenPidReachTheMainTask) {
    // The demultiplexer must run for fed packets to reach a filter; the intake tests call the
    // component directly and don't start it.
    ASSERT_EQ(DemuxStart(), 0);
    ASSERT_EQ(ST_TeletextOpen(teletextInfo(kTeletextPid)), 0);
    const Bytes first = teletextPes({teletextUnit(0x11), teletextUnit(0x12), teletextUnit(0x13)});
    const Bytes other = teletextPes({teletextUnit(0x21)});
    TsWriter ts;
    ts.pes(kTeletextPid, first).pes(kTeletextPid + 1, other).pes(kTeletextPid, teletextPes({teletextUnit(0x14)}));
    feed(ts);
    ASSERT_TRUE(Stages::get().waitTeletext(2));
    const std::vector<Bytes> got = Stages::get().teletext();
    EXPECT_EQ(got[0], Bytes(first.begin() + 45, first.end())) << "from the data_identifier on";
    EXPECT_EQ(got[1][0], 0x10);
    // Byte 0 is the data_identifier, 1 and 2 are the unit's id and length, and 3 is the first fill
    // byte. A leak from the neighbouring PID would show 0x21 here instead of 0x14.
    EXPECT_EQ(got[1][3], 0x14);

    ASSERT_EQ(ST_TeletextClose(), 0);
    TsWriter after;
    after.pes(kTeletextPid, teletextPes({teletextUnit(0x15)}));
    feed(after);
    EXPECT_FALSE(Stages::get().waitTeletext(3, 300ms)) << "closing stopped the filter";
}

TEST_F(StFrame, SubtitleSegmentsOfTheSelectedPagesReachTheSegmentTask) {
    ASSERT_EQ(DemuxStart(), 0);
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(kSubtitlePid)), 0);
    const Bytes pcs = segment(0x10, kCompositionPage, {0x05, 0x80});
    const Bytes clut = segment(0x12, kAncillaryPage, {0x00, 0x00});
    // The unselected page sits between two selected ones, so the test shows that the walk skips it
    // and goes on. It would have arrived before the last segment, so once that one is in, a size
    // of 2 proves it was dropped.
    const Bytes foreign = segment(0x11, 0x0003, {0x01});
    // Bit 32 is set, so a PTS cut to 32 bits would arrive as 0xABCDEF01 and fail the comparison.
    const i64 pts = 0x1ABCDEF01;  // 33 bits
    TsWriter ts;
    ts.pes(kSubtitlePid, subtitlePes(pts, {pcs, foreign, clut}));
    feed(ts);
    ASSERT_TRUE(Stages::get().waitSegments(2));
    const std::vector<ReceivedSegment> got = Stages::get().segments();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, pcs);
    EXPECT_EQ(got[1].bytes, clut);
    EXPECT_EQ(got[0].pts, pts);
    EXPECT_TRUE(waitUntil(2s, [] { return module_SubtitleBuffersInUse() == 0; })) << "the end marker frees it";
    ASSERT_EQ(ST_SubtitleClose(), 0);
}

TEST_F(StFrame, OsdWorkAndThePeriodicTasksReachTheirStages) {
    // Comes from the component's allocator because the receiving task frees it; the test must not
    // touch or free it after the send.
    u8 *packets = static_cast<u8 *>(module_MemoryAllocate(2 * 46));
    ASSERT_NE(packets, nullptr);
    std::memset(packets, 0x5A, 2 * 46);
    const ST_TeletextOsdMsg_T msg{2, 1, 2, packets};
    ASSERT_EQ(module_QueueSend(module_GetOsdQueue(), &msg), 0);
    ASSERT_TRUE(Stages::get().waitOsd(1));
    EXPECT_EQ(Stages::get().osd().front(), Bytes(2 * 46, 0x5A)) << "the task gives the packets back afterwards";
    // Only lower bounds are checked, so a slow machine that delays rounds doesn't fail the test
    // unless the 2 s run out.
    EXPECT_TRUE(waitUntil(2s, [] { return Stages::get().linkTicks >= 2 && Stages::get().displayTicks >= 4; }))
        << "page links every 250 ms, display timing every 50 ms";
}

// A display stage without work lets its task sleep: no empty rounds until a wake or a change of
// the stages, after which the rounds go on while the stage has work.
TEST_F(StFrame, TheDisplayTaskSleepsWhileItsStageHasNoWorkUntilWoken) {
    Stages &stages = Stages::get();
    stages.displayHasWork = 0;
    const int before = stages.displayTicks;
    ASSERT_TRUE(waitUntil(60s, [&] { return stages.displayTicks > before; }));
    const pid_t task = stages.displayThread;
    // The snapshots below must wait for this: the switch by which the task goes to sleep would
    // otherwise be counted as a wake.
    ASSERT_TRUE(zeb::test::waitUntilAsleep(task, 60s));
    const int asleep = stages.displayTicks;
    // A task that wakes and sleeps again adds a voluntary switch even if it never calls its stage.
    // The tick count alone would miss such an idle wake.
    const long long switches = zeb::test::voluntarySwitches(task);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stages.displayTicks, asleep) << "a round without work";
    EXPECT_EQ(zeb::test::voluntarySwitches(task), switches) << "the task woke with nothing to do";

    module_WakeDisplayTask();
    EXPECT_TRUE(waitUntil(60s, [&] { return stages.displayTicks == asleep + 1; }));
    ASSERT_TRUE(zeb::test::waitUntilAsleep(task, 60s));
    // Set before install(), so that the round the install triggers already answers 1 and asks for
    // more. After asleep + 1 from the explicit wake, reaching asleep + 5 takes four further
    // rounds, so one wake alone isn't enough.
    stages.displayHasWork = 1;
    stages.install();
    EXPECT_TRUE(waitUntil(60s, [&] { return stages.displayTicks >= asleep + 5; })) << "a new stage wakes it";
}

// ---- Intakes ----------------------------------------------------------------------------------

TEST_F(StFrame, TeletextIntakeRefusesMalformedPackets) {
    ASSERT_EQ(ST_TeletextOpen(teletextInfo(0)), 0);
    Bytes good = teletextPes({teletextUnit(1)});
    Bytes badStart = good;
    badStart[2] = 0x02;
    // One byte is missing: the header still claims 86 bytes after the length field, but 85 are
    // there.
    Bytes truncated = good;
    truncated.pop_back();
    const struct {
        const char *name;
        Bytes packet;
        int result;
    } cases[] = {
        {"good", good, 0},
        {"45 bytes", Bytes(good.begin(), good.begin() + 45), -1},
        {"start code", badStart, -1},
        {"stream_id", teletextPes({teletextUnit(1)}, 0xC0), -1},
        {"shorter than its PES_packet_length", truncated, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(module_teletextGetPes(c.packet.data(), c.packet.size()), c.result) << c.name;
    EXPECT_EQ(module_teletextGetPes(nullptr, 100), -1);
    ASSERT_TRUE(Stages::get().waitTeletext(1));
    // The good packet is the only one to arrive. This waits the full 100 ms to give a wrongly
    // accepted one time to show up.
    EXPECT_FALSE(Stages::get().waitTeletext(2, 100ms));
}

TEST_F(StFrame, SubtitleIntakeChecksAndWalksTheSegments) {
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(0)), 0);
    const Bytes pcs = segment(0x10, kCompositionPage, {0x05, 0x80});
    Bytes runsPast = segment(0x13, kCompositionPage, Bytes(10, 0));
    // The segment now claims 40 data bytes, but only 19 follow its header: its own 10, the 8 of
    // the next segment and the end marker. The walk stops there, so the last segment is not
    // delivered, yet the packet returns 0 because the first one was.
    runsPast[5] = 40;  // claims more than is left
    const struct {
        const char *name;
        Bytes packet;
        int result;
        size_t segments;
    } cases[] = {
        {"good, no PTS", subtitlePes(-1, {pcs}), 0, 1},
        {"no data alignment", subtitlePes(-1, {pcs}, 0x80), -1, 0},
        {"data_identifier", subtitlePes(-1, {pcs}, 0x84, 0x21), -1, 0},
        {"another page only", subtitlePes(-1, {segment(0x10, 9, {0})}), -1, 0},
        {"a segment runs past the end", subtitlePes(-1, {pcs, runsPast, pcs}), 0, 1},
    };
    size_t expected = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(module_subtitleGetPes(c.packet.data(), c.packet.size()), c.result);
        // The stages keep segments from earlier cases, so the expected count is a running total: 1
        // after the first four cases and 2 after the last.
        expected += c.segments;
        ASSERT_TRUE(Stages::get().waitSegments(expected));
        EXPECT_TRUE(waitUntil(2s, [] { return module_SubtitleBuffersInUse() == 0; }));
    }
    EXPECT_EQ(Stages::get().segments().front().pts, ST_NO_PTS);
    const Bytes big(ST_SUBTITLE_PES_MAX + 1, 0);
    EXPECT_EQ(module_subtitleGetPes(big.data(), big.size()), -1);
}

TEST_F(StFrame, AnEleventhPacketIsRefusedWhileTenAreHeld) {
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(0)), 0);
    const Bytes packet = subtitlePes(90000, {segment(0x10, kCompositionPage, {0x05, 0x80})});
    // Held before the first packet goes in: the task blocks on the first segment while the
    // remaining packets queue behind it, so no buffer is freed during the loop.
    Stages::get().hold(true);
    for (int i = 0; i < ST_SUBTITLE_PES_BUFFERS; ++i) ASSERT_EQ(module_subtitleGetPes(packet.data(), packet.size()), 0);
    EXPECT_EQ(module_SubtitleBuffersInUse(), static_cast<u32>(ST_SUBTITLE_PES_BUFFERS));
    EXPECT_EQ(module_subtitleGetPes(packet.data(), packet.size()), -1);
    Stages::get().hold(false);
    EXPECT_TRUE(waitUntil(2s, [] { return module_SubtitleBuffersInUse() == 0; }));
    EXPECT_EQ(module_subtitleGetPes(packet.data(), packet.size()), 0);
    // The total is one per buffer plus the packet sent after the release. The refused packet adds
    // nothing.
    EXPECT_TRUE(Stages::get().waitSegments(ST_SUBTITLE_PES_BUFFERS + 1));
}

TEST_F(StFrame, SegmentsQueuedBeforeACloseAreNotHandedOn) {
    ASSERT_EQ(ST_SubtitleOpen(subtitleInfo(0)), 0);
    const Bytes packet = subtitlePes(90000, {segment(0x10, kCompositionPage, {0x05, 0x80}),
                                             segment(0x80, kCompositionPage, {})});
    Stages::get().hold(true);
    ASSERT_EQ(module_subtitleGetPes(packet.data(), packet.size()), 0);
    ASSERT_TRUE(Stages::get().waitSegments(1));  // the segment task is held inside the first one
    // The close ends the display, then queues for the decoder lock the held segment task has: it is
    // let go only once the closer sleeps there, however long a busy machine takes to get there.
    std::atomic<pid_t> closerId{0};
    std::thread closer([&] {
        closerId = zeb::test::currentThreadId();
        EXPECT_EQ(ST_SubtitleClose(), 0);
    });
    EXPECT_TRUE(waitUntil(30s, [&] { return host_.received("DisplayEnd"); }));
    EXPECT_TRUE(zeb::test::waitUntilAsleep(closerId, 30s)) << "the close waits for the decoder lock";
    Stages::get().hold(false);
    closer.join();
    // Comes before the size check because the buffer returns only when the queue has been worked
    // through. Checked earlier, the size could be 1 simply because the second segment was still
    // waiting.
    EXPECT_TRUE(waitUntil(2s, [] { return module_SubtitleBuffersInUse() == 0; })) << "still given back";
    EXPECT_EQ(Stages::get().segments().size(), 1u) << "the second segment came after the close";
}

// The play task opens while the zapper closes: the object and its stored record stay one, so the
// last close leaves nothing open.
TEST_F(StFrame, OpensAndClosesFromTwoCallersLeaveNothingOpenAfterTheLastClose) {
    // Results inside the loops are ignored: either caller may close what the other has just
    // opened. What counts is the state after each round, and many short rounds give the callers
    // more chances to overlap.
    for (int round = 0; round < 40; ++round) {
        std::thread other([] {
            for (int i = 0; i < 1000; ++i) {
                ST_TeletextOpen(teletextInfo(0));
                ST_ObjectClose();
            }
        });
        for (int i = 0; i < 1000; ++i) {
            ST_TeletextSubtitleOpen(1, 0x00, teletextInfo(0));
            ST_TeletextSubtitleClose();
        }
        // Joined before the final close, so no open can follow it and the mode checked below is
        // settled.
        other.join();
        ST_ObjectClose();
        ASSERT_EQ(module_GetObjectType(), DAFAULT_MODE) << "round " << round;
    }
    EXPECT_EQ(ST_TeletextOpen(teletextInfo(0)), 0) << "a new open finds the object closed";
}

// Opens and closes from two callers while packets keep arriving: under the sanitizers this finds
// races and leaks in the routing.
TEST_F(StFrame, OpenCloseWhilePacketsFlow) {
    std::atomic<bool> stop{false};
    const Bytes ttx = teletextPes({teletextUnit(1), teletextUnit(2)});
    const Bytes sub = subtitlePes(1000, {segment(0x10, kCompositionPage, {0x05, 0x80})});
    // Sends both kinds of packet whatever is open and ignores the results, since the mode can
    // change between any two sends.
    std::thread feeder([&] {
        while (!stop) {
            ST_PesPacketSend(ttx.data(), ttx.size());
            ST_PesPacketSend(sub.data(), sub.size());
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread other([&] {
        for (int i = 0; i < 20; ++i) {
            ST_TeletextOpen(teletextInfo(0));
            std::this_thread::sleep_for(2ms);
            ST_ObjectClose();
        }
    });
    // Neither open is paired with a close here: opening one kind closes the other, so each pass
    // exercises that switch while the other thread closes whatever it finds.
    for (int i = 0; i < 20; ++i) {
        ST_SubtitleOpen(subtitleInfo(0));
        std::this_thread::sleep_for(3ms);
        ST_TeletextSubtitleOpen(1, 0x00, teletextInfo(0));
        std::this_thread::sleep_for(2ms);
    }
    other.join();
    // The feeder stops only after both open and close loops have ended, so packets are offered
    // through all of the switching. The last pass can leave an object open, which the
    // ST_ObjectClose() below takes care of.
    stop = true;
    feeder.join();
    ST_ObjectClose();
    EXPECT_EQ(module_GetObjectType(), DAFAULT_MODE);
    EXPECT_TRUE(waitUntil(3s, [] { return module_SubtitleBuffersInUse() == 0; }));
}

}  // namespace
