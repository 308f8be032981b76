#include "codec_audio_queue.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_chunk_info.h"
#include "audio_frame_header.h"
#include "audio_toolbox.h"
#include "codec_channel.h"
#include "fifo_buf.h"
#include "ks_lock.h"
#include "ks_task.h"
#include "latm2adts.h"
#include "mw_timer.h"
#include "st_subtitle_ring.h"

namespace {

constexpr u32 kEsRingEntries = 10000;
constexpr u32 kParseBufferBytes = 481280;
constexpr u32 kGatherBytes = 512;
constexpr u32 kQueueBuffers = 3;
constexpr u32 kQueueBufferBytes = 2048;
constexpr u32 kMaxPacketDescriptions = 512;
constexpr i64 kTicksPerMs = 27000;
constexpr i64 kSubtitleLeadTicks = 400 * kTicksPerMs;
static_assert(kSubtitleLeadTicks == ST_AUDIO_PTS_LEAD * 300, "the subtitle timing takes this lead off again");
constexpr i64 kMaxDrift = 40500000;  // 1.5 s
constexpr u64 kClockMaxAgeMs = 1000;
constexpr u32 kTraceModule = KS_TRACE_MOD_TASK;

// The audio ES ring: chunks from the feeder, taken by the task.
struct EsEntry {
    u8 *data;
    u32 length;
    i64 pts;
    u64 tick;
};
EsEntry g_esRing[kEsRingEntries];
u32 g_esWrite = 0, g_esRead = 0;
KS_Sem_t g_esLock = 0;

i64 g_lastReceivedPts = -1;
KS_Sem_t g_lastPtsLock = 0;

// The clock as the timer last worked it out, and when (under the clock lock).
i64 g_publishedClock = -1;
std::chrono::steady_clock::time_point g_publishedAt{};
KS_Sem_t g_clockLock = 0;
// Counts the outputs' ends, each of which publishes -1: a timer round that began before an end
// publishes nothing after it, as no round follows while no output exists.
std::atomic<u64> g_clockEnds{0};

std::atomic<int> g_volume{100};
// LATM hand-over: the header line is printed once per start; frames wait for a configuration.
std::atomic<bool> g_latmHeaderTraced{false};
std::atomic<bool> g_latmConfigSeen{false};

std::atomic<u32> g_audioQueueTaskId{0};

}  // namespace

namespace codec_audio {

void printAudioError(const char *call, i32 err) {
    const char text[5] = {static_cast<char>(err >> 24), static_cast<char>(err >> 16), static_cast<char>(err >> 8),
                          static_cast<char>(err), 0};
    std::printf("audio queue error! %s err %4.4s %d\n", call, text, static_cast<int>(err));
}

}  // namespace codec_audio

namespace {

using codec_audio::printAudioError;

}  // namespace

// The state of one output, made at message 0 and freed at its destruction.
struct AudioQueueData {
    AudioFileStreamID stream = nullptr;
    AudioQueueRef queue = nullptr;
    AudioQueueTimelineRef timeline = nullptr;
    AudioStreamBasicDescription format{};
    AudioQueueBufferRef buffers[kQueueBuffers] = {};
    u8 inUse[kQueueBuffers] = {};  // under mutex
    u32 fillIndex = 0;
    u32 fillOffset = 0;
    u32 packetCount = 0;
    AudioStreamPacketDescription descriptions[kMaxPacketDescriptions] = {};
    u8 started = 0;  // written under the output lock: the feeder reads it
    u8 failed = 0;
    u8 firstCached = 0;
    i64 dFirstPreCachePts = 0;
    u64 dFirstPreCacheStc = 0;
    u64 startTick = 0;
    i64 startLatency = 0;
    i64 delay = 0;  // ms
    i64 computedPts = -1;
    i64 lastPublishedPts = -1;
    u64 lastPublishedTick = 0;
    i64 PlayTime = 0;
    double frameTime = 0;  // ms; written under the output lock: the feeder reads it
    u32 sampleRate = 0;    // of the queue; written under the output lock: the feeder reads it
    AudioFormatID formatId = 0;  // of the queue; written under the output lock: the feeder reads it
    u32 otherFormatFrames = 0;  // the feeder's, under the output lock: frames in a row of another format
    double intervalSum = 0;
    u32 intervalFrames = 0;
    u32 passCount = 0;
    double lastAverage = 0;
    std::mutex mutex;
    std::condition_variable bufferReturned;
};

namespace {

// The output pointer, the fields of the output the feeder reads, and the cached position. The
// task changes them under this lock; the feeder and the clock timer read them under it, so neither
// ever sees an output being destroyed.
std::mutex g_outputLock;
AudioQueueData *g_AudioQueueData = nullptr;
i64 g_cachedPts = -1;
u64 g_cachedTick = 0;

// Task-only state.
u32 g_ringThreshold = 5;
double g_wantedRate = 1.0, g_appliedRate = 1.0;
u32 g_driftPasses = 0;
u64 g_lastPassTick = 0;
std::vector<u8> g_parseBuffer;

void setCachedPosition(i64 pts, u64 tick) {
    std::lock_guard<std::mutex> lock(g_outputLock);
    g_cachedPts = pts;
    g_cachedTick = tick;
}

void postToTask(u32 command) { MC_Codec_AudioQueueSendMsg(command, nullptr, 0); }

// Something for the task to do: a message posted or a chunk put in the ring. An idle task waits for
// it instead of waking every 200 microseconds for nothing, which cost more CPU than the sound did.
// Never destroyed: the task waits on them without a time-out until the process ends, and
// destroying a condition a thread waits on blocks the exit.
std::mutex &g_wakeLock = *new std::mutex;
std::condition_variable &g_wake = *new std::condition_variable;
bool g_woken = false;  // under g_wakeLock

void wakeTask() {
    {
        std::lock_guard<std::mutex> lock(g_wakeLock);
        g_woken = true;
    }
    g_wake.notify_one();
}

// --- the audio ES ring ---

void esPut(const u8 *data, u32 length, i64 pts, u64 tick) {
    u8 *copy = static_cast<u8 *>(KS_Malloc(static_cast<int>(length)));
    if (!copy) return;
    std::memcpy(copy, data, length);
    {
        zeb::SemLock lock(&g_esLock);
        EsEntry &e = g_esRing[g_esWrite];
        if ((g_esWrite + 1) % kEsRingEntries == g_esRead) {  // full: the oldest goes
            KS_Free(g_esRing[g_esRead].data);
            g_esRing[g_esRead].data = nullptr;
            g_esRead = (g_esRead + 1) % kEsRingEntries;
        }
        e = EsEntry{copy, length, pts, tick};
        g_esWrite = (g_esWrite + 1) % kEsRingEntries;
    }
    wakeTask();
}

// Copies the oldest entry into dest (at most room bytes; the rest of a longer entry is lost) when
// its length fits `room` or `whole` is false. Returns false when empty or when it does not fit.
bool esTake(u8 *dest, u32 room, bool whole, u32 &length, i64 &pts, u64 &tick) {
    zeb::SemLock lock(&g_esLock);
    if (g_esRead == g_esWrite) return false;
    EsEntry &e = g_esRing[g_esRead];
    if (whole && e.length > room) return false;
    length = std::min(e.length, room);
    std::memcpy(dest, e.data, length);
    pts = e.pts;
    tick = e.tick;
    KS_Free(e.data);
    e.data = nullptr;
    g_esRead = (g_esRead + 1) % kEsRingEntries;
    return true;
}

void setLastReceived(i64 pts) {
    zeb::SemLock lock(&g_lastPtsLock);
    g_lastReceivedPts = pts;
}

i64 lastReceived() {
    zeb::SemLock lock(&g_lastPtsLock);
    return g_lastReceivedPts;
}

// --- the output ---

void enqueueBuffer(AudioQueueData *d);

void setPlayRate(AudioQueueRef queue, double rate) {
    const bool normal = std::abs(rate - 1.0) < 0.000001;
    const u32 bypass = normal ? 1 : 0;
    OSStatus err = AudioQueueSetProperty(queue, kAudioQueueProperty_TimePitchBypass, &bypass, sizeof bypass);
    if (err) printAudioError(normal ? "AudioQueueSetProperty" : "+AudioQueueSetProperty", err);
    err = AudioQueueSetParameter(queue, kAudioQueueParam_PlayRate, normal ? 1.0f : static_cast<float>(rate));
    if (err) printAudioError(normal ? "AudioQueueSetParameter" : "+AudioQueueSetParameter", err);
}

void outputCallback(void *user, AudioQueueRef, AudioQueueBufferRef buffer) {
    auto *d = static_cast<AudioQueueData *>(user);
    std::lock_guard<std::mutex> lock(d->mutex);
    for (u32 i = 0; i < kQueueBuffers; ++i)
        if (d->buffers[i] == buffer) d->inUse[i] = 0;
    d->bufferReturned.notify_all();
}

void isRunningCallback(void *, AudioQueueRef queue, AudioQueuePropertyID) {
    u32 running = 0, size = sizeof running;
    const OSStatus err = AudioQueueGetProperty(queue, kAudioQueueProperty_IsRunning, &running, &size);
    if (err) printAudioError("get kAudioQueueProperty_IsRunning", err);
    else if (!running) std::printf("[%s] error, AudioQueue running stoped.\n", "_audioQueue_isRunningCallback");
}

void markFailed(AudioQueueData *d) {
    d->failed = 1;
    postToTask(AUDIOQUEUE_MSG_START);
}

void propertyListener(void *client, AudioFileStreamID stream, AudioFileStreamPropertyID property,
                      AudioFileStreamPropertyFlags *) {
    if (property != kAudioFileStreamProperty_ReadyToProducePackets) return;
    auto *d = static_cast<AudioQueueData *>(client);
    u32 size = sizeof d->format;
    OSStatus err = AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_DataFormat, &size, &d->format);
    if (err) {
        printAudioError("get kAudioFileStreamProperty_DataFormat", err);
        markFailed(d);
        return;
    }
    err = AudioQueueNewOutput(&d->format, outputCallback, d, nullptr, nullptr, 0, &d->queue);
    if (err) {
        printAudioError("AudioQueueNewOutput", err);
        markFailed(d);
        return;
    }
    if (d->format.mSampleRate == 0) d->format.mSampleRate = 48000;
    {
        std::lock_guard<std::mutex> lock(g_outputLock);
        d->frameTime = d->format.mFramesPerPacket * 1000.0 / d->format.mSampleRate;
        d->sampleRate = static_cast<u32>(d->format.mSampleRate);
        d->formatId = d->format.mFormatID;
    }
    std::printf("sampleRate:%f FrameTime=%fms\n", d->format.mSampleRate, d->frameTime);
    const u32 enable = 1, algorithm = kAudioQueueTimePitchAlgorithm_Spectral;
    err = AudioQueueSetProperty(d->queue, kAudioQueueProperty_EnableTimePitch, &enable, sizeof enable);
    if (err) printAudioError("kAudioQueueProperty_EnableTimePitch", err);
    err = AudioQueueSetProperty(d->queue, kAudioQueueProperty_TimePitchAlgorithm, &algorithm, sizeof algorithm);
    if (err) printAudioError("kAudioQueueProperty_TimePitchAlgorithm", err);
    setPlayRate(d->queue, 1.0);
    bool allocated = true;
    for (AudioQueueBufferRef &b : d->buffers) {
        err = AudioQueueAllocateBuffer(d->queue, kQueueBufferBytes, &b);
        if (err) {
            printAudioError("AudioQueueAllocateBuffer", err);
            allocated = false;
        }
    }
    if (!allocated) markFailed(d);
    u32 cookieSize = 0;
    err = AudioFileStreamGetPropertyInfo(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, nullptr);
    if (err) {
        std::printf("err:0x%x\n", static_cast<unsigned>(err));
        printAudioError("info kAudioFileStreamProperty_MagicCookieData", err);
    } else {
        std::printf("cookieSize %d\n", static_cast<int>(cookieSize));
        std::vector<u8> cookie(cookieSize);
        err = AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, cookie.data());
        if (err) {
            printAudioError("get kAudioFileStreamProperty_MagicCookieData", err);
            return;
        }
        err = AudioQueueSetProperty(d->queue, kAudioQueueProperty_MagicCookie, cookie.data(), cookieSize);
        if (err) {
            printAudioError("set kAudioQueueProperty_MagicCookie", err);
            return;
        }
    }
    err = AudioQueueSetParameter(d->queue, kAudioQueueParam_Volume, static_cast<float>(MC_Codec_GetVolume()) / 100);
    if (err) printAudioError("kAudioQueueParam_Volume", err);
    err = AudioQueueAddPropertyListener(d->queue, kAudioQueueProperty_IsRunning, isRunningCallback, d);
    if (err) {
        printAudioError("AudioQueueAddPropertyListener", err);
        markFailed(d);
    }
}

// Moves to the next buffer and waits until the queue gave it back.
void waitNextBuffer(AudioQueueData *d) {
    d->fillIndex = (d->fillIndex + 1) % kQueueBuffers;
    d->fillOffset = 0;
    d->packetCount = 0;
    std::unique_lock<std::mutex> lock(d->mutex);
    while (d->inUse[d->fillIndex]) {
        std::printf("... Wait for buffer:%d ...\n", static_cast<int>(d->fillIndex));
        d->bufferReturned.wait(lock);
    }
}

void enqueueBuffer(AudioQueueData *d) {
    AudioQueueBufferRef b = d->buffers[d->fillIndex];
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->inUse[d->fillIndex] = 1;
    }
    b->mAudioDataByteSize = d->fillOffset;
    OSStatus err = AudioQueueEnqueueBuffer(d->queue, b, d->packetCount, d->descriptions);
    if (err) {
        printAudioError("AudioQueueEnqueueBuffer", err);
        std::lock_guard<std::mutex> lock(d->mutex);
        d->inUse[d->fillIndex] = 0;
        d->failed = 1;
        postToTask(AUDIOQUEUE_MSG_START);
        return;
    }
    if (d->started) return;
    g_ringThreshold = 1;
    const u64 now = KS_OsTickCountGet();
    d->startLatency = static_cast<i64>(now - d->dFirstPreCacheStc);
    d->delay = (lastReceived() - d->dFirstPreCachePts) / kTicksPerMs;
    AudioQueuePrime(d->queue, 2, nullptr);
    d->startTick = now;
    err = AudioQueueStart(d->queue, nullptr);
    if (!err) {
        {
            std::lock_guard<std::mutex> lock(g_outputLock);
            d->started = 1;
        }
        err = AudioQueueCreateTimeline(d->queue, &d->timeline);
    }
    if (err) {
        printAudioError("AudioQueueStart", err);
        d->failed = 1;
        postToTask(AUDIOQUEUE_MSG_START);
    }
}

void packetsProc(void *client, u32 numberBytes, u32 numberPackets, const void *inputData,
                 AudioStreamPacketDescription *descriptions) {
    auto *d = static_cast<AudioQueueData *>(client);
    const auto *bytes = static_cast<const u8 *>(inputData);
    for (u32 i = 0; i < numberPackets && !d->failed; ++i) {
        if (!d->buffers[d->fillIndex]) {
            std::printf("!!!!audioQueueBuffer has been free\n");
            return;
        }
        const AudioStreamPacketDescription &p = descriptions[i];
        if (p.mDataByteSize == 0 || p.mStartOffset < 0 || static_cast<u64>(p.mStartOffset) > numberBytes ||
            p.mDataByteSize > numberBytes - static_cast<u64>(p.mStartOffset))
            continue;
        u32 capacity = d->buffers[d->fillIndex]->mAudioDataBytesCapacity;
        if (p.mDataByteSize > capacity - d->fillOffset) {
            if (d->fillOffset > 0) {
                enqueueBuffer(d);
                waitNextBuffer(d);
                if (d->failed) return;
            }
            capacity = d->buffers[d->fillIndex]->mAudioDataBytesCapacity;
            if (p.mDataByteSize > capacity) {
                // A packet larger than a whole buffer (AC-3 at 640 kbit/s: 2560 bytes) goes whole into
                // a buffer of its size, which takes the returned buffer's place.
                std::printf("[%s] Warning!!! PacketSize bigger than AQ Buffer size\n", "_audioQueue_packetsProc");
                AudioQueueBufferRef bigger = nullptr;
                const OSStatus err = AudioQueueAllocateBuffer(d->queue, p.mDataByteSize, &bigger);
                if (err) {
                    printAudioError("AudioQueueAllocateBuffer", err);
                    continue;
                }
                AudioQueueFreeBuffer(d->queue, d->buffers[d->fillIndex]);
                d->buffers[d->fillIndex] = bigger;
            }
        }
        AudioQueueBufferRef b = d->buffers[d->fillIndex];
        std::memcpy(static_cast<u8 *>(b->mAudioData) + d->fillOffset, bytes + p.mStartOffset, p.mDataByteSize);
        AudioStreamPacketDescription &out = d->descriptions[d->packetCount++];
        out.mStartOffset = d->fillOffset;
        out.mVariableFramesInPacket = p.mVariableFramesInPacket;
        out.mDataByteSize = p.mDataByteSize;
        d->fillOffset += p.mDataByteSize;
        if (d->packetCount == kMaxPacketDescriptions) {
            enqueueBuffer(d);
            waitNextBuffer(d);
        }
    }
}

void destroyAudioQueue(AudioQueueData *d) {
    if (!d) {
        std::printf("[%s] invalid param!\n", "_audioQueue_DestroyAudioQueue");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_outputLock);
        if (g_AudioQueueData == d) g_AudioQueueData = nullptr;
    }
    const u64 begin = KS_OsTickCountGet();
    if (d->queue) {
        if (d->timeline) AudioQueueDisposeTimeline(d->queue, d->timeline);
        AudioQueueFlush(d->queue);
        AudioQueueStop(d->queue, 1);
    }
    if (d->stream) AudioFileStreamClose(d->stream);
    if (d->queue) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            for (u32 i = 0; i < kQueueBuffers; ++i)
                if (d->buffers[i] && !d->inUse[i]) AudioQueueFreeBuffer(d->queue, d->buffers[i]);
        }
        std::printf("audio queue, release AQBuffer, used %ld ms\n", static_cast<long>(KS_OsTickCountGet() - begin));
        AudioQueueDispose(d->queue, 1);
    }
    std::unique_ptr<AudioQueueData> owned(d);
}

// The time of the sample the output plays at this moment: the queue's sample time on the time of
// its first frame. False while no output has started. Under the output lock, which keeps the output
// from being destroyed; the fields read were set before `started`, under that lock.
bool heardClockLocked(i64 &clock) {
    const AudioQueueData *d = g_AudioQueueData;
    if (!d || !d->started || !d->queue || d->format.mSampleRate <= 0) return false;
    AudioTimeStamp now{};
    if (AudioQueueGetCurrentTime(d->queue, nullptr, &now, nullptr) != 0) return false;
    clock = d->dFirstPreCachePts + std::llround(now.mSampleTime * (1000.0 * kTicksPerMs) / d->format.mSampleRate);
    return true;
}

// The output gathered its first frame but its queue plays nothing yet: the clock stands at that
// frame's time. Under the output lock.
bool notHeardYetLocked() { return g_AudioQueueData && !g_AudioQueueData->started; }

void clockTimerCallback(u64) {
    const u64 ends = g_clockEnds.load();
    i64 clock = -1;
    {
        std::lock_guard<std::mutex> lock(g_outputLock);
        if (g_AudioQueueData) clock = codec_audio::clockFrom(g_cachedPts, g_cachedTick, KS_OsTickCountGet());
        // The pass's position carried on by the wall clock runs ahead of the sound when the output
        // ran dry meanwhile (its thread held back): the output's own position is what is heard.
        i64 heard = -1;
        if (clock != -1 && heardClockLocked(heard)) clock = heard;
        else if (clock != -1 && notHeardYetLocked()) clock = g_cachedPts;
    }
    {
        zeb::SemLock lock(&g_clockLock);
        if (g_clockEnds.load() != ends) return;
        g_publishedClock = clock;
        g_publishedAt = std::chrono::steady_clock::now();
    }
    // The subtitle timing is sent the clock 400 ms ahead and takes the lead off again; outside the
    // lock the video's reads take. It counts in 33-bit PTS: the clock goes on past their turn.
    if (clock != -1) Module_UpdatePTSByAudioQueue((clock + kSubtitleLeadTicks) % kCodecTimeTurn);
}

// The clock timer runs only while an output exists: without one there is no clock to publish,
// and the timer kept the application timers (and so the idle program) waking every 5 ms.
u32 g_clockTimer = TIMER_INVALID_ID;  // task-only

void startClockTimer() {
    if (g_clockTimer < TIMER_COUNT && !TIMER_IsAppTimerRunning(g_clockTimer)) TIMER_StartAppTimer(g_clockTimer);
}

void stopClockTimer() {
    if (g_clockTimer < TIMER_COUNT && TIMER_IsAppTimerRunning(g_clockTimer)) TIMER_StopAppTimer(g_clockTimer);
    zeb::SemLock lock(&g_clockLock);
    g_clockEnds.fetch_add(1);
    g_publishedClock = -1;
}

// --- the task ---

// Whether a frame of this kind is of the queue's format.
bool ofFormat(zeb::av::FrameKind kind, AudioFormatID format) {
    using zeb::av::FrameKind;
    switch (kind) {
        case FrameKind::MpegAudio:
            return format == kAudioFormatMPEGLayer1 || format == kAudioFormatMPEGLayer2 ||
                   format == kAudioFormatMPEGLayer3;
        case FrameKind::Adts: return format == kAudioFormatMPEG4AAC || format == kAudioFormatMPEG4AAC_HE;
        case FrameKind::Ac3: return format == kAudioFormatAC3;
        case FrameKind::Eac3: return format == kAudioFormatEnhancedAC3;
        case FrameKind::None: break;
    }
    return true;
}

// A programme change may bring another sample rate on the same PID, or E-AC-3 after AC-3. The
// output's parser stays with the format it began with and drops frames of another as stray bytes,
// silent until the drift restarted it: a second frame in a row of another format restarts the
// output, which opens in the new one. One frame alone may be a damaged header.
void watchFormat(const u8 *frame, u32 length) {
    zeb::av::FrameHeader header;
    if (!zeb::av::parseFrameHeader(frame, length, header) || header.sampleRate == 0) return;
    std::lock_guard<std::mutex> lock(g_outputLock);
    AudioQueueData *d = g_AudioQueueData;
    if (!d || d->sampleRate == 0) return;
    if (header.sampleRate == d->sampleRate && ofFormat(header.kind, d->formatId)) {
        d->otherFormatFrames = 0;
        return;
    }
    if (++d->otherFormatFrames != 2) return;
    std::printf("----Audio format changed, sampleRate:%u -> %u----\n", static_cast<unsigned>(d->sampleRate),
                static_cast<unsigned>(header.sampleRate));
    std::printf("Now reset the audio\n");
    postToTask(AUDIOQUEUE_MSG_START);
}

AudioQueueData *currentOutput() {
    std::lock_guard<std::mutex> lock(g_outputLock);
    return g_AudioQueueData;
}

void startOutput() {
    AudioQueueData *old = currentOutput();
    std::printf("get audio start message! g_AudioQueueData:0x%p\n", static_cast<void *>(old));
    g_latmHeaderTraced = true;
    setCachedPosition(-1, KS_OsTickCountGet());
    if (old) {
        g_latmConfigSeen = false;
        std::printf("stopping audio resource in start message!\n");
        destroyAudioQueue(old);
    }
    _codec_clearAudioEsFifo();
    auto d = std::make_unique<AudioQueueData>();
    const OSStatus err = AudioFileStreamOpen(d.get(), propertyListener, packetsProc, 0, &d->stream);
    if (err) {
        printAudioError("AudioFileStreamOpen", err);
        stopClockTimer();
    } else {
        {
            std::lock_guard<std::mutex> lock(g_outputLock);
            g_AudioQueueData = d.release();
        }
        // A restart keeps a running timer as it is.
        startClockTimer();
    }
    g_ringThreshold = 5;
    g_wantedRate = g_appliedRate = 1.0;
}

void stopOutput() {
    AudioQueueData *old = currentOutput();
    std::printf("get audio stop message! g_AudioQueueData:0x%p\n", static_cast<void *>(old));
    g_latmHeaderTraced = true;
    g_latmConfigSeen = false;
    setCachedPosition(-1, KS_OsTickCountGet());
    if (old) {
        std::printf("stopping audio resource in stop message!\n");
        destroyAudioQueue(old);
    }
    stopClockTimer();
    _codec_clearAudioEsFifo();
}

void handleMessage(const KS_QueueMsg_t &msg) {
    AudioQueueData *d = currentOutput();
    switch (msg.cmd) {
        case AUDIOQUEUE_MSG_START:
            startOutput();
            break;
        case AUDIOQUEUE_MSG_STOP:
            stopOutput();
            break;
        case AUDIOQUEUE_MSG_SILENCE:
            if (d && !d->failed) {
                std::vector<u8> silence(kQueueBufferBytes);
                AudioStreamPacketDescription p{0, 0, kQueueBufferBytes};
                packetsProc(d, kQueueBufferBytes, 1, silence.data(), &p);
            }
            break;
        case AUDIOQUEUE_MSG_VOLUME:
            if (d && d->queue) {
                const OSStatus err = AudioQueueSetParameter(d->queue, kAudioQueueParam_Volume,
                                                            static_cast<float>(MC_Codec_GetVolume()) / 100);
                if (err) printAudioError("kAudioQueueParam_Volume", err);
            }
            break;
        default:
            usleep(10);
            break;
    }
    KS_Free(msg.payload);
}

// One pass over the ring: gather, parse, then watch the clock, the drift and the rate.
void pass(AudioQueueData *d) {
    const u32 entries = codec_audio::esRingCount();
    if (entries < g_ringThreshold) return;
    if (g_parseBuffer.size() != kParseBufferBytes) g_parseBuffer.assign(kParseBufferBytes, 0);
    u32 gathered = 0, frames = 0;
    i64 firstPts = 0, lastPts = 0;
    u64 firstTick = 0;
    // While at most 512 bytes are gathered; an entry that no longer fits the buffer waits.
    while (gathered <= kGatherBytes) {
        u32 length = 0;
        i64 pts;
        u64 tick;
        if (!esTake(&g_parseBuffer[gathered], kParseBufferBytes - gathered, gathered > 0, length, pts, tick)) break;
        if (frames == 0) firstPts = pts, firstTick = tick;
        lastPts = pts;
        gathered += length;
        ++frames;
    }
    if (frames == 0) {
        usleep(10);
        return;
    }
    if (!d->firstCached) {
        // Sample 0 of the queue is the first gathered frame's.
        d->firstCached = 1;
        d->dFirstPreCachePts = firstPts;
        d->dFirstPreCacheStc = firstTick;
        setCachedPosition(firstPts, firstTick);
        std::printf("--dFirstPreCachePts:%lld,dFirstPreCacheStc:%lld\n", static_cast<long long>(firstPts),
                    static_cast<long long>(firstTick));
        g_lastPassTick = KS_OsTickCountGet();
    } else if (d->started && lastPts < d->dFirstPreCachePts) {
        std::printf("Get lower PTS, cur:%lld, last:%lld(val:%lld ms)\n", static_cast<long long>(lastPts),
                    static_cast<long long>(d->dFirstPreCachePts),
                    static_cast<long long>((lastPts - d->dFirstPreCachePts) / kTicksPerMs));
        postToTask(AUDIOQUEUE_MSG_START);
        std::printf("time played by stc:%lld ms\n", static_cast<long long>(KS_OsTickCountGet() - d->startTick));
    }
    OSStatus err = AudioFileStreamParseBytes(d->stream, gathered, g_parseBuffer.data(), 0);
    if (err) {
        printAudioError("AudioFileStreamParseBytes", err);
        postToTask(AUDIOQUEUE_MSG_STOP);
        return;
    }
    if (!d->started || d->failed) return;
    AudioTimeStamp now{};
    err = AudioQueueGetCurrentTime(d->queue, d->timeline, &now, nullptr);
    if (!err) d->PlayTime = std::llround(now.mSampleTime * 1000 / d->format.mSampleRate);

    const u64 tick = KS_OsTickCountGet();
    if (tick >= g_lastPassTick && !err) {
        // The mean time between passes per frame gathered: frames that arrive several at once
        // (several a PES) make fewer, longer passes, which is no slowdown.
        d->intervalSum += static_cast<double>(tick - g_lastPassTick);
        d->intervalFrames += frames;
        if (++d->passCount % 20 == 0) {
            d->lastAverage = d->intervalSum / d->intervalFrames;
            d->intervalSum = 0;
            d->intervalFrames = 0;
        }
        if (d->lastAverage > d->frameTime * 1.5) {
            std::printf("^^AQ average consumption slag over 20 percents!\n");
            _codec_ResetChannel();
            d->lastAverage = 0;
            d->intervalSum = 0;
            d->intervalFrames = 0;
            d->passCount = 0;
        }
    }
    g_lastPassTick = tick;

    i64 drift;
    if (d->PlayTime > 0 && !err) {
        drift = lastPts - d->PlayTime * kTicksPerMs - d->dFirstPreCachePts;
        if (++g_driftPasses % 1024 == 0)
            std::printf("Pts Drift:%lld, delay:%lld, playRate:%f, PlayTime:%lld remainEs:%d\n",
                        static_cast<long long>(drift / kTicksPerMs), static_cast<long long>(d->delay), g_wantedRate,
                        static_cast<long long>(d->PlayTime), static_cast<int>(codec_audio::esRingCount()));
        if (codec_audio::driftTooLarge(drift)) {
            const i64 computed = d->dFirstPreCachePts + d->PlayTime * kTicksPerMs;
            std::printf("^^pts drtift too large:%lld(%lldms)--curPTS=%lld,pts_calculated=%lld,"
                        "g_AudioQueueData->PlayTime=%lld status=%d\n",
                        static_cast<long long>(drift), static_cast<long long>(drift / kTicksPerMs),
                        static_cast<long long>(lastPts), static_cast<long long>(computed),
                        static_cast<long long>(d->PlayTime), static_cast<int>(err));
            postToTask(AUDIOQUEUE_MSG_START);
            drift = 0;
        }
        d->computedPts = d->dFirstPreCachePts + d->PlayTime * kTicksPerMs;
        if (d->computedPts != d->lastPublishedPts) {
            setCachedPosition(d->computedPts, tick);
            d->lastPublishedPts = d->computedPts;
            d->lastPublishedTick = tick;
        }
    } else {
        drift = d->delay * kTicksPerMs;
        setCachedPosition(-1, tick);
    }

    const double rate = codec_audio::chooseRate(static_cast<int>(entries), err != 0, drift, d->delay);
    // Back in band, the queue returns to 1.0 too.
    if (rate != g_appliedRate) setPlayRate(d->queue, rate);
    g_wantedRate = g_appliedRate = rate;
}

// Returns at once while the ring holds what a pass takes; otherwise after the next message or chunk,
// without a time-out: every message and every chunk wakes it.
void waitForWork() {
    const AudioQueueData *d = currentOutput();
    if (d && !d->failed && codec_audio::esRingCount() >= g_ringThreshold) return;
    std::unique_lock<std::mutex> lock(g_wakeLock);
    g_wake.wait(lock, [] { return g_woken; });
    g_woken = false;
}

void audioQueueTask(void *) {
    const u32 timer = TIMER_OpenAppTimer();
    if (timer >= 33) {
        std::printf("fail to open a timer for AudioQueue\n");
    } else {
        TIMER_SetTimerParameter(timer, 5, clockTimerCallback, 1, 0);
        g_clockTimer = timer;
    }
    g_wantedRate = g_appliedRate = 1.0;
    KS_QueueMsg_t msg{};
    // After a message the queue may hold more, each of which woke the task once: it looks again
    // before it waits.
    bool messageTaken = false;
    for (;;) {
        usleep(200);
        if (!messageTaken) waitForWork();
        messageTaken = KS_ReceiveQueueByTaskid(g_audioQueueTaskId, &msg, 0) == 1;
        if (messageTaken) handleMessage(msg);
        AudioQueueData *d = currentOutput();
        if (!d || d->failed) continue;
        pass(d);
    }
}

}  // namespace

namespace codec_audio {

double chooseRate(int ringEntries, bool timeError, i64 drift, i64 delayMs) {
    if (ringEntries >= 3 && !timeError && drift / kTicksPerMs > delayMs) return ringEntries >= 11 ? 1.1 : 1.05;
    if (timeError) return 1.0;
    const i64 d = drift / 2700;
    if (d < delayMs / 5) return 0.6;
    if (d < delayMs / 2) return 0.95;
    if (d < 9 * delayMs / 10) return 0.97;
    if (d < delayMs) return 0.98;
    return 1.0;
}

bool driftTooLarge(i64 drift) { return drift > kMaxDrift || drift < -kMaxDrift; }

i64 clockFrom(i64 cachedPts, u64 cacheTick, u64 now) {
    if (cachedPts == -1 || now < cacheTick || now - cacheTick > kClockMaxAgeMs) return -1;
    return cachedPts + static_cast<i64>(now - cacheTick) * kTicksPerMs;
}

u32 esRingCount() {
    zeb::SemLock lock(&g_esLock);
    return (g_esWrite + kEsRingEntries - g_esRead) % kEsRingEntries;
}

}  // namespace codec_audio

extern "C" {

int MC_Codec_AudioQueueInit(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        KS_OsSemCreate(&g_esLock, "audioEsFifo", 1);
        KS_OsSemCreate(&g_clockLock, "audioClock", 1);
        KS_OsSemCreate(&g_lastPtsLock, "audioLastPts", 1);
        g_audioQueueTaskId = KS_CreateTask("AudioQueue", audioQueueTask, 0, 0, 0x40000, 81, KS_QUEUE_RETURN_FULL,
                                           sizeof(KS_QueueMsg_t), 50, 1, 15);
    });
    return 0;
}

int MC_Codec_AudioQueueSendMsg(u32 command, const void *data, u32 length) {
    // A full queue refuses the message; its copy is freed then (KS_SendCmd).
    const int sent = KS_SendCmd(g_audioQueueTaskId, command, 0, data, data ? length : 0, kTraceModule);
    wakeTask();
    return sent;
}

void MC_Codec_SetVolume(int volume) { g_volume = std::clamp(volume, 0, 100); }

int MC_Codec_GetVolume(void) { return g_volume; }

i64 _codec_GetAudioQueuePts(void) {
    // Published every 5 ms, later when the timer task is held back. While a clock is published it is
    // read from the output at the moment of reading; carried on by the wall clock it would run on
    // through an underrun, ahead of what is heard.
    i64 published;
    std::chrono::steady_clock::time_point at;
    {
        zeb::SemLock lock(&g_clockLock);
        if (g_publishedClock == -1) return -1;
        published = g_publishedClock;
        at = g_publishedAt;
    }
    {
        std::lock_guard<std::mutex> lock(g_outputLock);
        i64 heard = -1;
        if (heardClockLocked(heard)) return heard;
        if (notHeardYetLocked()) return published;
    }
    const auto age = std::chrono::steady_clock::now() - at;
    return published + std::chrono::duration_cast<std::chrono::microseconds>(age).count() * (kTicksPerMs / 1000);
}

int _codec_audio_auxinfo_fifo(mc_stream_object_t *object, u32, u32 option, void *info, u32 size) {
    if (option != kChunkInfoOption) return 0;
    if (size != kChunkInfoBytes || !info || !object) return -1;
    AudioChunkWindow window;
    if (!window.open(object, info)) return -1;
    _codec_MarkFirstAudio();
    const u8 *chunk = window.data;
    const i32 length = static_cast<i32>(window.length);
    const i64 pts = _codec_ContinuousTime(window.pts);
    if (pts == -1) {
        window.confirm();
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_outputLock);
        const AudioQueueData *d = g_AudioQueueData;
        if (d && d->started && d->frameTime != 0) {
            const i64 gap = pts - lastReceived();
            const i64 limit = static_cast<i64>(d->frameTime * 2 * kTicksPerMs);
            if (gap > limit || gap < -limit) {
                std::printf("----Audio Frame miss, val pts:%lld, frameTime=%fms----\n", static_cast<long long>(gap),
                            d->frameTime);
                std::printf("Now reset the audio\n");
                postToTask(AUDIOQUEUE_MSG_START);
            }
        }
    }
    const u64 now = KS_OsTickCountGet();
    // Into the ring with the chunk's time; it becomes the last received time.
    auto put = [pts, now](const u8 *bytes, u32 count) {
        watchFormat(bytes, count);
        esPut(bytes, count, pts, now);
        setLastReceived(pts);
    };
    if (length >= 2 && chunk[0] == 0x56 && chunk[1] >= 0xE0) {
        if (!g_latmHeaderTraced.exchange(true) && length >= 6)
            std::printf("LATM-header:[%02x %02x %02x %02x %02x %02x]--size:%d\n", chunk[0], chunk[1], chunk[2],
                        chunk[3], chunk[4], chunk[5], static_cast<int>(length));
        // Frames that reuse an earlier configuration wait for one that carries it.
        const bool usable = g_latmConfigSeen || (length >= 5 && !(chunk[3] & 0x80));
        if (usable) {
            g_latmConfigSeen = true;
            u8 adts[kLatm2AdtsOutputBytes];
            i32 adtsLength = 0;
            Latm2Adts(chunk, length, adts, &adtsLength);
            if (adtsLength > 0) put(adts, static_cast<u32>(adtsLength));
        }
    } else {
        put(chunk, static_cast<u32>(length));
    }
    window.confirm();
    return 0;
}

void _codec_clearAudioEsFifo(void) {
    zeb::SemLock lock(&g_esLock);
    while (g_esRead != g_esWrite) {
        KS_Free(g_esRing[g_esRead].data);
        g_esRing[g_esRead].data = nullptr;
        g_esRead = (g_esRead + 1) % kEsRingEntries;
    }
}

}  // extern "C"
