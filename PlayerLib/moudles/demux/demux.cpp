#include "demux.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "analysis.h"
#include "filter.h"
#include "ks_lock.h"
#include "ks_task.h"
#include "packet_cutter.h"
#include "ts_buffer.h"
#include "usb_link.h"

namespace {

constexpr auto kTaskPause = std::chrono::microseconds(200);
// Every chunk posted to "Demux_Task" starts with the tuning generation it was read in and its
// number among the chunks read: a gap in the numbers is a chunk lost on the way (full queue, no
// memory), after which a packet left partial by the chunk before cannot be completed.
struct ChunkHead {
    u32 generation;
    u32 number;
};
constexpr u32 kHeadSize = sizeof(ChunkHead);

struct CachedChunk {
    zeb::TsBuffer data;
    u64 length = 0;
};

// The ring keeps at most DEMUX_CACHE_SLOTS - 1 chunks: full when write + 1 reaches read.
struct CacheRing {
    std::array<CachedChunk, DEMUX_CACHE_SLOTS> slots;
    i32 write = 0;
    i32 read = 0;
    u32 readCount = 0;
};

CacheRing &ring() {
    // Built once and never destroyed: the USB and feeder threads may still run while the process exits.
    alignas(CacheRing) static unsigned char storage[sizeof(CacheRing)];
    static CacheRing *instance = ::new (storage) CacheRing();
    return *instance;
}

KS_Sem_t g_stTsDataInfoSem = 0;    // the ring lock
KS_Sem_t g_stTsDataNotifySem = 0;  // released once per chunk cached; wakes the reader
std::atomic<u32> s_DemuxTaskid{0};
// Odd while a lock request is out: what the stick delivers then may still be of the previous tuning.
std::atomic<u32> g_tuningGeneration{0};
std::atomic<u32> g_chunkNumber{0};
// The generation when the USB data thread last left UcamTsDataNotify: its next read begins after
// that, so the chunk it brings is of that tuning at best. Taken when the chunk arrives instead, a
// read begun before a tuning was answered but handed over after it passed as the new tuning's.
std::atomic<u32> g_generationBeforeRead{0};

bool isCurrentTuning(u32 generation) {
    return (generation & 1) == 0 && generation == g_tuningGeneration.load(std::memory_order_acquire);
}
std::once_flag g_initOnce;
std::once_flag g_startOnce;

i32 nextIndex(i32 index) { return (index + 1) % DEMUX_CACHE_SLOTS; }

// Moves the oldest chunk into buffer; called with the ring lock held.
int takeOldestChunk(u64 *length, void *buffer) {
    CacheRing &r = ring();
    if (buffer && r.read != r.write) {
        CachedChunk &chunk = r.slots[r.read];
        std::memcpy(buffer, chunk.data.get(), chunk.length);
        *length += chunk.length;
        chunk.data.reset();
        chunk.length = 0;
        r.read = nextIndex(r.read);
        return 0;
    }
    *length = 0;
    return -1;
}

struct RingLock : zeb::SemLock {
    RingLock() : zeb::SemLock(&g_stTsDataInfoSem) {}
};

void Demux_Task(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    zeb::demux::PacketCutter cutter;
    ChunkHead last{};
    KS_QueueShortMsg_t msg{};
    for (;;) {
        if (KS_ReceiveQueue(&entry->queue, &msg, KS_WAIT_FOREVER) != 1) {
            std::this_thread::sleep_for(kTaskPause);
            continue;
        }
        if (msg.payload && msg.length > kHeadSize) {
            const auto *bytes = static_cast<const u8 *>(msg.payload);
            ChunkHead head;
            std::memcpy(&head, bytes, kHeadSize);
            if (head.generation != last.generation || head.number != last.number + 1) cutter.restart();
            last = head;
            // Checked per packet: a retune while a chunk is cut ends it there.
            cutter.cut(bytes + kHeadSize, msg.length - kHeadSize, [&] { return isCurrentTuning(head.generation); });
        }
        KS_Free(msg.payload);
        std::this_thread::sleep_for(kTaskPause);
    }
}

}  // namespace

extern "C" {

int DemuxInit(void) {
    std::call_once(g_initOnce, [] {
        KS_OsSemCreate(&g_stTsDataInfoSem, "tsDataInfo", 1);
        KS_OsSemCreate(&g_stTsDataNotifySem, "tsDataNotify", 1);
        ANALYSIS_Init();
        Filter_Initialize();
        UCAM_RegisterNotifyCallback(UcamTsDataNotify);
    });
    return 1;
}

int DemuxStart(void) {
    bool started = false;
    std::call_once(g_startOnce, [&] {
        s_DemuxTaskid = KS_CreateTask("Demux_Task", Demux_Task, 0, 0, 0x100000, 100, KS_QUEUE_DROP,
                                      sizeof(KS_QueueShortMsg_t), 50, 1, 100);
        started = true;
    });
    return started ? 0 : 1;
}

void UcamTsDataNotify(const void *chunk, u32 length) {
    const u32 readIn = g_generationBeforeRead.exchange(g_tuningGeneration.load(std::memory_order_acquire),
                                                       std::memory_order_acq_rel);
    const u32 n = std::min<u32>(length, DEMUX_CHUNK_MAX);
    // An empty read carries nothing for the feeder or the filters.
    if (!chunk || n == 0) return;
    CacheUsbTsdatatoFifo(chunk, static_cast<i32>(n));
    const ChunkHead head{readIn, g_chunkNumber.fetch_add(1, std::memory_order_relaxed) + 1};
    KS_QueueShortMsg_t msg{};
    msg.payload = KS_Malloc(static_cast<int>(kHeadSize + n));
    if (!msg.payload) return;
    std::memcpy(msg.payload, &head, kHeadSize);
    std::memcpy(static_cast<u8 *>(msg.payload) + kHeadSize, chunk, n);
    msg.length = kHeadSize + n;
    if (KS_SendQueueByTaskid(s_DemuxTaskid.load(), &msg) != KS_QUEUE_SENT) KS_Free(msg.payload);
}

void DemuxNewTuning(void) {
    u32 generation = g_tuningGeneration.load(std::memory_order_acquire);
    while (!g_tuningGeneration.compare_exchange_weak(generation, (generation | 1) + 2 * (generation & 1),
                                                     std::memory_order_acq_rel)) {
    }
}

void DemuxTuningAnswered(void) {
    u32 generation = g_tuningGeneration.load(std::memory_order_acquire);
    while ((generation & 1) &&
           !g_tuningGeneration.compare_exchange_weak(generation, generation + 1, std::memory_order_acq_rel)) {
    }
}

int CacheUsbTsdatatoFifo(const void *chunk, i32 length) {
    // Readers' buffers hold one USB read; a longer chunk is cut to that.
    const i32 n = std::min<i32>(length, DEMUX_CHUNK_MAX);
    if (!chunk || n <= 0) return -1;
    zeb::TsBuffer copy = zeb::allocateTsBuffer(static_cast<u32>(n));
    if (!copy) return -1;
    std::memcpy(copy.get(), chunk, static_cast<size_t>(n));
    RingLock lock;
    if (!lock.held()) return -1;
    CacheRing &r = ring();
    if (nextIndex(r.write) == r.read) {
        r.slots[r.read] = CachedChunk{};
        r.read = nextIndex(r.read);
    }
    r.slots[r.write] = CachedChunk{std::move(copy), static_cast<u64>(n)};
    r.write = nextIndex(r.write);
    KS_OsSemRelease(&g_stTsDataNotifySem);
    return -1;
}

int USBTSCallbackDataGet(u64 *length, void *buffer) { return USBTSCallbackDataGetTimed(length, buffer, KS_WAIT_FOREVER); }

int USBTSCallbackDataGetTimed(u64 *length, void *buffer, u32 timeoutMs) {
    if (!length) return -1;
    if (KS_OsSemWait(&g_stTsDataNotifySem, timeoutMs) != 1) {
        *length = 0;
        return -1;
    }
    RingLock lock;
    if (!lock.held()) {
        *length = 0;
        return -1;
    }
    CacheRing &r = ring();
    if ((++r.readCount & 0x3FF) == 0) {
        const long held = (r.write - r.read + DEMUX_CACHE_SLOTS) % DEMUX_CACHE_SLOTS;
        std::printf("tsp buffer remain:%ld, %ld\n", held, static_cast<long>(KS_OsTickCountGet()));
    }
    return takeOldestChunk(length, buffer);
}

int UsbTsFifoClear(u64 *length, void *buffer) {
    if (!length) return -1;
    RingLock lock;
    if (!lock.held()) {
        *length = 0;
        return -1;
    }
    return takeOldestChunk(length, buffer);
}

void ClearUsbCacheFifo(void) {
    // The chunks are dropped, not copied out one by one: after an unpaced stream the ring holds
    // a thousand full chunks, and the zapper empties it between a lock answer and its PAT filter.
    std::vector<zeb::TsBuffer> dropped;
    dropped.reserve(DEMUX_CACHE_SLOTS);
    {
        RingLock lock;
        if (!lock.held()) return;
        CacheRing &r = ring();
        for (; r.read != r.write; r.read = nextIndex(r.read)) {
            dropped.push_back(std::move(r.slots[r.read].data));
            r.slots[r.read].length = 0;
        }
    }
}

}  // extern "C"
