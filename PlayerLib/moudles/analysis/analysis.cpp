/*
 * Forwards decoder start, stop and update events to the playback engine's queue and sorts the
 * streams of the current set into clear and scrambled by their packet headers. A notify callback
 * stores the event's set in a global under the mutex, takes a local copy and posts that copy once
 * the lock is free. The analysis task takes chunks from its own queue and writes its verdicts into
 * the `valid` fields of the same current set that start and update events overwrite.
 */
#include "analysis.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "byte_reader.h"

namespace {

constexpr u32 kPacketSize = 188;
// Payload packets of one kind after which a stream's status is decided.
constexpr u32 kDecisionPackets = 6;

// Lock order: taken alone.
std::mutex g_AnalysisSerivceInfoMut;
DecoderEsInfo_t g_currentSet{};  // last start or update
DecoderEsInfo_t g_stopSet{};     // last stop
// 0 from a start event until a chunk leaves the whole current set free-to-air, then 1 again; an
// update does not touch it.
i32 g_AnalysisServiceStatus = 1;
i32 g_AnalysisSwitchChannelFlag = 0;
std::once_flag g_initOnce;

static_assert(std::is_same_v<decltype(&ANALYSIS_ChannelPlayNotify), EVENT_NotifyCallback_t> &&
                  std::is_same_v<decltype(&ANALYSIS_ChannelStopNotify), EVENT_NotifyCallback_t> &&
                  std::is_same_v<decltype(&ANALYSIS_ChannelUpdateNotify), EVENT_NotifyCallback_t>,
              "the notify functions are event-bus callbacks");

// The count comes from outside; never walk beyond the entries a set has.
u32 entryCount(const DecoderEsInfo_t &set) { return std::min<u32>(set.count, DECODER_ES_MAX); }

// An empty set passes for whatever status is asked, since std::all_of is true over no entries. For
// the global sets the caller holds the lock.
bool allEntriesHave(const DecoderEsInfo_t &set, u32 status) {
    return std::all_of(set.entries, set.entries + entryCount(set),
                       [status](const DecoderEsEntry_t &e) { return e.valid == status; });
}

// Copies a whole set from an event payload under the lock; a short payload leaves it unchanged.
void storeSet(DecoderEsInfo_t &set, const void *data, u32 length) {
    if (!data || length < sizeof(DecoderEsInfo_t)) return;
    std::memcpy(&set, data, sizeof set);
}

// Posts a decoder command with a copy of the set; a full queue drops its oldest command, and only
// one that is there: the engine's task may take it first.
int postToDecoder(u32 cmd, const DecoderEsInfo_t &set) {
    KS_QueueMsg_t msg{};
    msg.cmd = cmd;
    msg.payload = KS_Malloc(static_cast<int>(sizeof set));
    if (!msg.payload) return 0;
    std::memcpy(msg.payload, &set, sizeof set);
    msg.length = sizeof set;
    // Read once, so that both sends and the receive between them address the same queue even if
    // the engine stores another id meanwhile.
    const u32 task = s_DecoderPlayTaskid.load();
    int result = KS_SendQueueByTaskid(task, &msg);
    // Result 2 is the full queue. The receive has a wait of 0, so it does not block when the
    // engine has just drained the queue, and the post is repeated once, not in a loop.
    if (result == 2) {
        KS_QueueMsg_t oldest{};
        if (KS_ReceiveQueueByTaskid(task, &oldest, 0) == 1) KS_Free(oldest.payload);
        result = KS_SendQueueByTaskid(task, &msg);
    }
    // With result 1 the payload belongs to the receiver; for other results it is still ours to
    // free.
    if (result != 1) KS_Free(msg.payload);
    return result;
}

void Analysis_Task(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    KS_QueueShortMsg_t msg{};
    for (;;) {
        if (KS_ReceiveQueue(&entry->queue, &msg, KS_WAIT_FOREVER) != 1) continue;
        // The payload is freed right after this call, so the analysis must not keep pointers into
        // it.
        if (msg.payload && msg.length) Analysis_TsPacketScrambleStatus(&msg);
        KS_Free(msg.payload);
    }
}

}  // namespace

std::atomic<u32> s_DecoderPlayTaskid{0};

extern "C" {

int ANALYSIS_Init(void) {
    std::call_once(g_initOnce, [] {
        {
            // The sets are cleared before the task exists. The first call also forgets a set that
            // an earlier event stored.
            std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
            g_currentSet = DecoderEsInfo_t{};
            g_stopSet = DecoderEsInfo_t{};
        }
        KS_CreateTask("Analysis_Task", Analysis_Task, 0, 0, 65536, 100, KS_QUEUE_DROP, sizeof(KS_QueueShortMsg_t),
                      50, 1, 100);
    });
    return 0;
}

void ANALYSIS_ChannelPlayNotify(u32 module, u32 event, void *, const void *data, u32 length) {
    if (module != EVENT_MODULE_DECODER || event != EVENT_SET_DECODER_PLAY_START) return;
    // The local copy lets the post run without the lock. A payload that is too short still leads
    // to a post, with the set kept from before.
    DecoderEsInfo_t set;
    {
        std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
        storeSet(g_currentSet, data, length);
        g_AnalysisSwitchChannelFlag = 0;
        g_AnalysisServiceStatus = 0;
        set = g_currentSet;
    }
    Analysis_DecoderStartMsgSend(&set);
}

void ANALYSIS_ChannelStopNotify(u32 module, u32 event, void *, const void *data, u32 length) {
    if (module != EVENT_MODULE_DECODER || event != EVENT_SET_DECODER_PLAY_STOP) return;
    DecoderEsInfo_t set;
    {
        std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
        // A stop has a set of its own, so the current set and its statuses outlive it.
        storeSet(g_stopSet, data, length);
        g_AnalysisSwitchChannelFlag = 1;
        set = g_stopSet;
    }
    Analysis_DecoderStopMsgSend(&set);
}

void ANALYSIS_ChannelUpdateNotify(u32 module, u32 event, void *, const void *data, u32 length) {
    if (module != EVENT_MODULE_DECODER || event != EVENT_SET_DECODER_PLAY_UPDATE) return;
    DecoderEsInfo_t set;
    {
        std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
        // Overwriting the set also drops the statuses found so far: `valid` is again what the
        // event carried.
        storeSet(g_currentSet, data, length);
        g_AnalysisSwitchChannelFlag = 0;
        set = g_currentSet;
    }
    Analysis_DecoderUpdateMsgSend(&set);
}

int Analysis_DecoderStartMsgSend(const DecoderEsInfo_t *set) {
    return set ? postToDecoder(ANALYSIS_DECODER_START, *set) : 0;
}

int Analysis_DecoderStopMsgSend(const DecoderEsInfo_t *set) {
    return set ? postToDecoder(ANALYSIS_DECODER_STOP, *set) : 0;
}

int Analysis_DecoderUpdateMsgSend(const DecoderEsInfo_t *set) {
    return set ? postToDecoder(ANALYSIS_DECODER_UPDATE, *set) : 0;
}

int Analysis_TsPacketScrambleStatus(const KS_QueueShortMsg_t *msg) {
    if (!msg || !msg->payload) return 0;
    zeb::ByteReader chunk(msg->payload, msg->length);
    u32 clear = 0;
    u32 scrambled = 0;
    while (chunk.remaining() >= kPacketSize) {
        zeb::ByteReader packet = chunk.sub(kPacketSize);
        packet.skip(1);
        // The PID is the low 13 bits; the three flag bits above it are masked off, so 0x4100 gives
        // 0x100.
        const u64 pid = packet.u16() & 0x1FFFu;
        const u8 flags = packet.u8();
        // Bit 4 tells that a payload is present, the top two bits are the scrambling control. 0x1A
        // has a payload and control 0, so it is clear; 0x9A has a payload and control 2, so it is
        // scrambled.
        const bool hasPayload = ((flags >> 4) & 1) != 0;
        const bool isScrambled = (flags >> 6) != 0;
        if (!hasPayload) continue;
        // Taken anew for each packet, so an event can replace the set in the middle of a chunk;
        // the entries are therefore looked up again every time.
        std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
        for (u32 i = 0; i < entryCount(g_currentSet); ++i) {
            DecoderEsEntry_t &entry = g_currentSet.entries[i];
            if (entry.pid != pid) continue;
            u32 &seen = isScrambled ? scrambled : clear;
            if (++seen >= kDecisionPackets) {
                entry.valid = isScrambled ? ANALYSIS_STATUS_SCRAMBLED : ANALYSIS_STATUS_FTA;
                break;
            }
        }
    }
    std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
    if (allEntriesHave(g_currentSet, ANALYSIS_STATUS_FTA) && g_AnalysisServiceStatus == 0) {
        g_AnalysisServiceStatus = 1;
        g_AnalysisSwitchChannelFlag = 0;
    }
    return 0;
}

// Reads the first three bytes only, so the caller must supply at least those.
u16 Analysis_GetPid(const u8 *packet) {
    zeb::ByteReader r(packet, 3);
    r.skip(1);
    return static_cast<u16>(r.u16() & 0x1FFFu);
}

int Analysis_IsAllEspidFTA(void) {
    // Both queries give 1 for an empty set, so a caller that needs streams to exist must check
    // that separately.
    std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
    return allEntriesHave(g_currentSet, ANALYSIS_STATUS_FTA) ? 1 : 0;
}

int Analysis_IsAllEspidEncrypt(void) {
    std::lock_guard<std::mutex> guard(g_AnalysisSerivceInfoMut);
    return allEntriesHave(g_currentSet, ANALYSIS_STATUS_SCRAMBLED) ? 1 : 0;
}

}  // extern "C"
