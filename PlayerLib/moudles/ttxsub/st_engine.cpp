// The component's five tasks and their queues, and the PES intakes that feed them.
//
//   queue 0 main      teletext PES payloads            task 0 teletext OSD    (queue 1)
//   queue 1 OSD       teletext display work            task 1 teletext main   (queue 0)
//   queue 2           subtitle display items           task 2 page-link highlight, every 250 ms
//   queue 3           audio PTS                        task 3 subtitle display timing, every 50 ms
//   queue 4 segment   DVB subtitle segments            task 4 subtitle segments (queue 4)
//
// Tasks 2 and 3 run their rounds while their stage has work; after a round without, they sleep
// until woken (module_WakeLinkTask, module_WakeDisplayTask, a change of the stages).

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "byte_reader.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_teletext.h"
#include "st_subtitle_ring.h"

namespace {

constexpr u32 kOsdPriority = 82;
constexpr u32 kMainPriority = 83;
constexpr u32 kLinkPriority = 83;
constexpr u32 kDisplayPriority = 82;
constexpr u32 kSegmentPriority = 81;
constexpr size_t kPesBufferSize = 65544;
constexpr u8 kPrivateStream1 = 0xBD;

struct Stages {
    std::atomic<void (*)(const ST_TeletextOsdMsg_T *)> teletextOsd{nullptr};
    std::atomic<void (*)(const u8 *, u64)> teletextPacket{nullptr};
    std::atomic<int (*)()> showLink{nullptr};
    std::atomic<int (*)()> displayTick{nullptr};
    std::atomic<void (*)(const u8 *, u64, i64)> subtitleSegment{nullptr};
    std::atomic<void (*)()> subtitlePacketEnd{nullptr};
};
Stages g_stages;

// Serialises the two sides' start-up against a second caller.
std::mutex g_initMutex;
// module_closetexthaveInit and module_subtexthaveInit (teletext side), module_subbitmaphaveInit.
std::atomic<bool> g_teletextBuilt{false};
std::atomic<bool> g_subtitleBuilt{false};

struct TeletextSide {
    void *mainQueue = nullptr;  // module_mainQueueId
    void *osdQueue = nullptr;   // module_osdQueueId
    bool built = false;
};
TeletextSide g_teletext;

struct SubtitleSide {
    void *displayItemQueue = nullptr;
    void *audioPtsQueue = nullptr;  // g_AudioPtsProcssQueueId
    void *segmentQueue = nullptr;
    void *decoderLock = nullptr;
    u8 *pesBuffers = nullptr;  // ten buffers of kPesBufferSize
    bool built = false;
};
SubtitleSide g_subtitle;

// Written by the start-up before the tasks exist, read by the tasks and the intakes afterwards.
std::atomic<void *> g_mainQueue{nullptr};
std::atomic<void *> g_osdQueue{nullptr};
std::atomic<void *> g_segmentQueue{nullptr};
std::atomic<void *> g_decoderLock{nullptr};
std::atomic<u8 *> g_pesBuffers{nullptr};

// Taken by the intake (PES task), given back by the segment task on the packet's end marker.
std::array<std::atomic<u32>, ST_SUBTITLE_PES_BUFFERS> g_pesBufferInUse{};
std::atomic<u64> g_segmentEpoch{0};
std::atomic<u16> g_compositionPageId{0};
std::atomic<u16> g_ancillaryPageId{0};

u8 *pesBuffer(u32 index) { return g_pesBuffers.load() + static_cast<size_t>(index) * kPesBufferSize; }

// Blocks on the queue until a message comes: the tasks have nothing to do between messages, and
// a sent message wakes them at once instead of at the next poll.
template <typename Msg>
void nextMessage(void *queue, Msg *msg) {
    while (module_QueueReceive(queue, msg, ST_WAIT_FOREVER) != 0) {
    }
}

void module_teleOsdHandlerTask() {
    for (;;) {
        ST_TeletextOsdMsg_T msg{};
        nextMessage(g_osdQueue.load(), &msg);
        if (auto stage = g_stages.teletextOsd.load()) stage(&msg);
        module_MemoryFree(msg.packets);
    }
}

void module_teleMainHandlerTask() {
    for (;;) {
        ST_TeletextPesMsg_T msg{};
        nextMessage(g_mainQueue.load(), &msg);
        if (auto stage = g_stages.teletextPacket.load()) stage(msg.block, msg.length);
        module_MemoryFree(msg.block);
    }
}

// A periodic task's wake-up: set by post, taken by the task's wait. Its lock is a leaf. Never
// destroyed: the tasks wait on it while the process ends.
class Wake {
public:
    void post() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            set_ = true;
        }
        woken_.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock_);
        woken_.wait(guard, [this] { return set_; });
        set_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool set_ = false;
};
Wake &linkWake() {
    static Wake &wake = *new Wake;
    return wake;
}
Wake &displayWake() {
    static Wake &wake = *new Wake;
    return wake;
}

// Rounds every periodMs while the stage has work; without it (or without a stage) the task sleeps
// until woken: no empty rounds.
void runRounds(const std::atomic<int (*)()> &stage, Wake &wake, u32 periodMs) {
    for (;;) {
        auto round = stage.load();
        if (round && round() != 0) {
            module_TaskWait(periodMs);
        } else {
            wake.wait();
        }
    }
}

void module_showLinkTask() { runRounds(g_stages.showLink, linkWake(), ST_LINK_PERIOD_MS); }

void module_TimerBody() { runRounds(g_stages.displayTick, displayWake(), ST_DISPLAY_PERIOD_MS); }

void ProcessSegment() {
    for (;;) {
        ST_SegmentMsg_T msg{};
        nextMessage(g_segmentQueue.load(), &msg);
        void *lock = g_decoderLock.load();
        if (!msg.segment) {
            if (auto stage = g_stages.subtitlePacketEnd.load()) {
                module_SemaphoreGet(lock, -1);
                stage();
                module_SemaphoreRelease(lock);
            }
            if (msg.sizeOrIndex < ST_SUBTITLE_PES_BUFFERS) g_pesBufferInUse[msg.sizeOrIndex].store(0);
            continue;
        }
        module_SemaphoreGet(lock, -1);
        if (msg.epoch == g_segmentEpoch.load()) {
            if (auto stage = g_stages.subtitleSegment.load()) stage(msg.segment, msg.sizeOrIndex, msg.pts);
        }
        module_SemaphoreRelease(lock);
    }
}

bool createQueues(std::initializer_list<void **> queues) {
    for (void **queue : queues) {
        if (module_QueueCreate(queue) != 0 || !*queue) return false;
    }
    return true;
}

void deleteQueues(std::initializer_list<void **> queues) {
    for (void **queue : queues) {
        if (*queue) module_QueueDelete(*queue);
        *queue = nullptr;
    }
}

struct TaskSpec {
    ST_TaskEntry_T entry;
    u32 priority;
};

// Creates the tasks in order; on a failure deletes those it made.
bool createTasks(std::initializer_list<TaskSpec> specs) {
    std::vector<u32> made;
    for (const TaskSpec &spec : specs) {
        u32 id = 0;
        if (module_TaskCreate(spec.entry, ST_TASK_STACK, spec.priority, &id) != 0 || id == 0) {
            for (u32 taskId : made) module_TaskDelete(taskId);
            return false;
        }
        made.push_back(id);
    }
    return true;
}

bool tablesComplete() { return module_OsDriversComplete() && module_DisplayTableComplete(); }

struct SegmentSend {
    void *queue;
    u64 epoch;
    bool queued;
};

int sendSegment(void *ctx, const u8 *segment, u64 size, i64 pts) {
    auto *send = static_cast<SegmentSend *>(ctx);
    const ST_SegmentMsg_T msg{segment, size, pts, send->epoch};
    if (module_QueueSend(send->queue, &msg) != 0) return 1;
    send->queued = true;
    return 0;
}

// Queues the segments of the selected pages in a PES packet held in buffer `index`; true when at
// least one went out. Returns false (nothing queued) when the packet fails its checks.
bool queueSegments(u32 index, u64 length) {
    SegmentSend send{g_segmentQueue.load(), g_segmentEpoch.load(), false};
    module_subtitleWalkPes(pesBuffer(index), length, g_compositionPageId.load(), g_ancillaryPageId.load(),
                           sendSegment, &send);
    return send.queued;
}

}  // namespace

extern "C" {

void module_SetEngineStages(const ST_EngineStages_T *stages) {
    const ST_EngineStages_T none{};
    const ST_EngineStages_T &s = stages ? *stages : none;
    g_stages.teletextOsd = s.teletextOsd;
    g_stages.teletextPacket = s.teletextPacket;
    g_stages.showLink = s.showLink;
    g_stages.displayTick = s.displayTick;
    g_stages.subtitleSegment = s.subtitleSegment;
    g_stages.subtitlePacketEnd = s.subtitlePacketEnd;
    module_WakeLinkTask();
    module_WakeDisplayTask();
}

void module_WakeLinkTask(void) { linkWake().post(); }

void module_WakeDisplayTask(void) { displayWake().post(); }

int module_ModeInitialised(u32 mode) {
    switch (mode) {
        case TELECAPTION_MODE:
        case SUBTITLETEXT_MODE:
            return g_teletextBuilt.load() ? 1 : 0;
        case SUBTITLEBITMAP_MODE:
            return g_subtitleBuilt.load() ? 1 : 0;
        default:  // the video caption has no start of its own
            return 0;
    }
}

void module_SetTeletextStages(const ST_EngineStages_T *stages) {
    const ST_EngineStages_T none{};
    const ST_EngineStages_T &s = stages ? *stages : none;
    g_stages.teletextOsd = s.teletextOsd;
    g_stages.teletextPacket = s.teletextPacket;
    g_stages.showLink = s.showLink;
    module_WakeLinkTask();
}

void *module_GetOsdQueue(void) { return g_osdQueue.load(); }

int teletextInit(void) {
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_teletext.built) return 0;
    if (!tablesComplete()) return -1;
    if (module_teletextBuild() != 0) return -1;
    ST_EngineStages_T teletextStages{};
    teletextStages.teletextOsd = module_teletextOsdStage;
    teletextStages.teletextPacket = module_teletextMainStage;
    teletextStages.showLink = module_showLinkStage;
    module_SetTeletextStages(&teletextStages);
    TeletextSide side;
    if (!createQueues({&side.mainQueue, &side.osdQueue})) {
        deleteQueues({&side.mainQueue, &side.osdQueue});
        return -1;
    }
    g_mainQueue = side.mainQueue;
    g_osdQueue = side.osdQueue;
    if (!createTasks({{module_teleOsdHandlerTask, kOsdPriority},
                      {module_teleMainHandlerTask, kMainPriority},
                      {module_showLinkTask, kLinkPriority}})) {
        g_mainQueue = nullptr;
        g_osdQueue = nullptr;
        deleteQueues({&side.mainQueue, &side.osdQueue});
        return -1;
    }
    side.built = true;
    g_teletext = side;
    g_teletextBuilt = true;
    return 0;
}

int subtitleInit(void) {
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_subtitle.built) return 0;
    if (!tablesComplete()) return -1;
    SubtitleSide side;
    auto undo = [&] {
        g_segmentQueue = nullptr;
        g_decoderLock = nullptr;
        g_pesBuffers = nullptr;
        deleteQueues({&side.displayItemQueue, &side.audioPtsQueue, &side.segmentQueue});
        if (side.decoderLock) module_SemaphoreDelete(side.decoderLock);
        module_MemoryFree(side.pesBuffers);
        return -1;
    };
    // The display timing: its two queues, its rings and time-out timer, and its task.
    if (!createQueues({&side.displayItemQueue, &side.audioPtsQueue})) return undo();
    module_InitDisplay();
    g_stages.displayTick = module_SubtitleDisplayTick;
    if (!createTasks({{module_TimerBody, kDisplayPriority}})) return undo();
    if (!createQueues({&side.segmentQueue})) return undo();
    if (module_SemaphoreCreate(1, &side.decoderLock) != 0 || !side.decoderLock) return undo();
    if (module_dvbsubInit() != 0) return undo();
    g_stages.subtitleSegment = module_SubtitleSegment;
    g_stages.subtitlePacketEnd = module_SubtitlePacketEnd;
    side.pesBuffers = static_cast<u8 *>(module_MemoryAllocate(kPesBufferSize * ST_SUBTITLE_PES_BUFFERS));
    if (!side.pesBuffers) return undo();
    std::memset(side.pesBuffers, 0, kPesBufferSize * ST_SUBTITLE_PES_BUFFERS);
    for (std::atomic<u32> &inUse : g_pesBufferInUse) inUse = 0;
    g_segmentQueue = side.segmentQueue;
    g_decoderLock = side.decoderLock;
    g_pesBuffers = side.pesBuffers;
    if (!createTasks({{ProcessSegment, kSegmentPriority}})) return undo();
    side.built = true;
    g_subtitle = side;
    g_subtitleBuilt = true;
    return 0;
}

int module_teletextGetPes(const u8 *packet, u64 length) {
    if (!packet || length <= ST_TELETEXT_PES_HEADER) return -1;
    zeb::ByteReader pes(packet, length);
    if (pes.u24() != 0x000001 || pes.u8() != kPrivateStream1) return -1;
    if (length < static_cast<u64>(pes.u16()) + 6) return -1;
    void *queue = g_mainQueue.load();
    if (!queue) return -1;
    const u64 payloadLength = length - ST_TELETEXT_PES_HEADER;
    auto *block = static_cast<u8 *>(module_MemoryAllocate(payloadLength));
    if (!block) return -1;
    std::memcpy(block, packet + ST_TELETEXT_PES_HEADER, payloadLength);
    const ST_TeletextPesMsg_T msg{payloadLength, block, {}};
    if (module_QueueSend(queue, &msg) != 0) {
        module_MemoryFree(block);
        return -1;
    }
    return 0;
}

int module_subtitleGetPes(const u8 *packet, u64 length) {
    if (!packet || length > ST_SUBTITLE_PES_MAX || !g_pesBuffers.load()) return -1;
    u32 index = 0;
    for (; index < ST_SUBTITLE_PES_BUFFERS; ++index) {
        u32 expected = 0;
        if (g_pesBufferInUse[index].compare_exchange_strong(expected, 1)) break;
    }
    if (index == ST_SUBTITLE_PES_BUFFERS) return -1;
    std::memcpy(pesBuffer(index), packet, length);
    if (!queueSegments(index, length)) {
        g_pesBufferInUse[index].store(0);
        return -1;
    }
    // The segments point into the buffer, so only the end marker may give it back: wait for room
    // rather than leave the buffer taken for good.
    const ST_SegmentMsg_T endMarker{nullptr, index, ST_NO_PTS, 0};
    while (module_QueueSend(g_segmentQueue.load(), &endMarker) != 0) module_TaskWait(ST_POLL_WAIT_MS);
    return 0;
}

void module_release_buffer(void) {
    void *lock = g_decoderLock.load();
    if (!lock) return;
    module_SemaphoreGet(lock, -1);
    g_segmentEpoch.fetch_add(1);
    module_dvbsubReset();
    module_SemaphoreRelease(lock);
}

u32 module_SubtitleBuffersInUse(void) {
    u32 count = 0;
    for (const std::atomic<u32> &inUse : g_pesBufferInUse) count += inUse.load() ? 1 : 0;
    return count;
}

void subtitleSetPageID(u16 compositionPageId, u16 ancillaryPageId) {
    g_compositionPageId = compositionPageId;
    g_ancillaryPageId = ancillaryPageId;
    set_ddsdisplay_width_heigth(ST_DISPLAY_WIDTH, ST_DISPLAY_HEIGHT);
}

}  // extern "C"
