/*
 * Keeps the record of the service being decoded, puts stream times on one continuous line and
 * posts play commands to the playback task. Recording a service resets the arrival flags and the
 * time line, so the first audio and video chunk after it each set a flag, a tick and a banner
 * once. One mutex guards the record, the ticks and the time line; command sending does not take
 * it.
 */
#include "codec_channel.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "analysis.h"
#include "ks_task.h"
#include "psi_sections.h"

namespace {

std::mutex g_serviceLock;
codec_serviceInfo_t g_service{};
// Kept outside the record, so recording a new service leaves the old ticks in place until the next
// first chunk overwrites them.
u64 g_firstAudioTick = 0;
u64 g_firstVideoTick = 0;
i64 g_timeLine = -1;  // the last time of the service's time line; -1 before the first

void banner(const char *what) {
    std::printf("==========================\n%s\n==========================\n", what);
}

}  // namespace

extern "C" {

u8 _codec_IsVideoType(u32 streamType) {
    using namespace zeb::psi::stream_type;
    return streamType == kMpeg2Video || streamType == kH264 || streamType == kHevc;
}

u8 _codec_IsAudioType(u32 streamType) {
    using namespace zeb::psi::stream_type;
    return streamType == kMpeg1Audio || streamType == kMpeg2Audio || streamType == kAacAdts || streamType == kAacLatm ||
           streamType == kPrivateData || streamType == kAc3;
}

void _codec_RecordService(const DecoderEsInfo_t *es) {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    g_service = codec_serviceInfo_t{};
    g_timeLine = -1;
    if (!es) return;
    g_service.serviceId = es->serviceId;
    const u32 count = es->count < DECODER_ES_MAX ? es->count : DECODER_ES_MAX;
    // The walk ends once both slots are filled, so entries after that are neither recorded nor
    // reported.
    for (u32 i = 0; i < count && g_service.count < CODEC_SERVICE_STREAMS; ++i) {
        const u32 type = es->entries[i].streamType;
        if (!_codec_IsVideoType(type) && !_codec_IsAudioType(type)) {
            std::printf("unsupported streamType:%d\n", static_cast<int>(type));
            continue;
        }
        g_service.streams[g_service.count].streamType = static_cast<u8>(type);
        g_service.streams[g_service.count].pid = static_cast<u16>(es->entries[i].pid);
        ++g_service.count;
    }
    g_service.m_bIsValid = g_service.count > 0;
}

i64 _codec_ContinuousTime(i64 time) {
    if (time < 0) return time;
    std::lock_guard<std::mutex> lock(g_serviceLock);
    if (g_timeLine >= 0) {
        // Whole turns bring the time within one turn of the line; the two checks below then pick
        // the nearer side. With T for a turn, line T-10 and time 5: the division gives 0, the gap
        // T-15 exceeds T/2, and the result is T+5.
        i64 moved = time + (g_timeLine - time) / kCodecTimeTurn * kCodecTimeTurn;
        if (moved - g_timeLine > kCodecTimeTurn / 2) moved -= kCodecTimeTurn;
        if (g_timeLine - moved > kCodecTimeTurn / 2) moved += kCodecTimeTurn;
        // A line begun just after a turn has no room below it for a late time from before the turn.
        if (moved >= 0) time = moved;
    }
    g_timeLine = time;
    return time;
}

codec_serviceInfo_t _codec_GetServiceInfo(void) {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    return g_service;
}

void _codec_MarkFirstAudio(void) {
    {
        std::lock_guard<std::mutex> lock(g_serviceLock);
        if (g_service.audioArrived) return;
        g_service.audioArrived = 1;
        g_firstAudioTick = KS_GetTickCount();
    }
    // Printed after the lock is released, so console output does not hold up other users of the
    // record.
    banner("Audio");
}

void _codec_MarkFirstVideo(void) {
    {
        std::lock_guard<std::mutex> lock(g_serviceLock);
        if (g_service.videoArrived) return;
        g_service.videoArrived = 1;
        g_firstVideoTick = KS_GetTickCount();
    }
    banner("Video");
}

u64 _codec_FirstAudioTick(void) {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    return g_firstAudioTick;
}

u64 _codec_FirstVideoTick(void) {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    return g_firstVideoTick;
}

// The arrival flags stay set, so the ticks remain 0 until a new service is recorded.
void _codec_ClearFirstTicks(void) {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    g_firstAudioTick = 0;
    g_firstVideoTick = 0;
}

int _codec_SendPlayMsg(u32 command) {
    KS_QueueMsg_t msg{};
    msg.cmd = command;
    msg.payload = KS_Malloc(DECODER_ES_INFO_SIZE);
    if (!msg.payload) return 0;
    std::memset(msg.payload, 0, DECODER_ES_INFO_SIZE);
    msg.length = DECODER_ES_INFO_SIZE;
    const u32 task = s_DecoderPlayTaskid.load();
    int result = KS_SendQueueByTaskid(task, &msg);
    if (result == KS_QUEUE_FULL) {
        // The task may have taken the oldest itself: waiting for one would swallow the next command.
        KS_QueueMsg_t oldest{};
        // The message taken out is dropped unexecuted, and its payload is freed here because the
        // play task will not see it.
        if (KS_ReceiveQueueByTaskid(task, &oldest, 0) == 1) KS_Free(oldest.payload);
        result = KS_SendQueueByTaskid(task, &msg);
    }
    // The payload passes to the queue only on a successful send; otherwise it is still owned here.
    if (result != KS_QUEUE_SENT) KS_Free(msg.payload);
    return result;
}

int _codec_SendParsedMsg(void) { return _codec_SendPlayMsg(CODEC_PLAY_PARSED); }

void _codec_ResetChannel(void) {
    _codec_SendPlayMsg(CODEC_PLAY_STOP_KEEP);
    _codec_SendPlayMsg(CODEC_PLAY_RESTART);
}

}  // extern "C"
