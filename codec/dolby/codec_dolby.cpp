/*
 * Decodes audio chunks to PCM on the feeder thread and plays them from a task of its own.
 * MC_Codec_CreateDolbyDecoder opens the decoder and arms g_formatPending;
 * MC_Codec_DolbyStreamNotify then fills the ring and, once enough blocks wait, copies the stream's
 * format and posts the start message. The task builds the output on that message, after which
 * outputCallback pulls blocks from the ring as buffers run out. Every block's time travels with
 * it, so the task can turn the queue's sample time into a 27 MHz clock, which _audioCodec_GetPts
 * reads. MC_Codec_AudioCodecInit must run first, since it makes the locks and the task.
 */
#include "codec_dolby.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_chunk_info.h"
#include "codec_audio_queue.h"
#include "codec_channel.h"
#include "fifo_buf.h"
#include "ks_lock.h"
#include "ks_task.h"
#include "st_subtitle_ring.h"

namespace {

using codec_dolby::kPcmBlockBytes;

// One slot stays empty so that a full ring differs from an empty one: at most 255 blocks wait.
constexpr u32 kPcmRingEntries = 256;
constexpr u32 kPcmQueueBuffers = 3;
// Compared before the current block is put in, so with an untouched ring the start goes out on the
// eleventh block, with ten already waiting.
constexpr u32 kBlocksBeforeStart = 10;
constexpr i64 kTicksPerMs = 27000;
// 400 ms are 10,800,000 ticks at 27 MHz, which is 36,000 ticks at 90 kHz after division by 300.
constexpr i64 kSubtitleLeadTicks = 400 * kTicksPerMs;
static_assert(kSubtitleLeadTicks == ST_AUDIO_PTS_LEAD * 300, "the subtitle timing takes this lead off again");
constexpr u32 kTraceModule = KS_TRACE_MOD_TASK;

std::atomic<u8> g_dolbyPathEnabled{0};
std::atomic<u32> g_audioCodecTaskId{0};

// Held for the whole of a chunk callback, so a destroy waits until the chunk in hand is decoded
// before it frees the decoder.
KS_Sem_t g_decoderLock = 0;
KS_Sem_t g_decodeLock = 0;
KS_Sem_t g_pcmRingLock = 0;
KS_Sem_t g_pcmClockLock = 0;

// Under the decoder lock.
mc_stream_object_t *g_decoder = nullptr;
mc_ddp_pcm_format_t g_pcmFormat{};  // also read by the task once the start message is posted
// Armed by a create and cleared when the start message is posted, so one create leads to one start
// however many blocks follow.
std::atomic<bool> g_formatPending{false};
std::mutex g_formatLock;  // g_pcmFormat between the feeder and the task

struct PcmBlock {
    u8 *data;
    u32 length;
    i64 pts;
};
PcmBlock g_pcmRing[kPcmRingEntries];
// Equal indices mean an empty ring. An entry between read and write owns its KS_Malloc'd data
// until it is taken or pushed out.
u32 g_pcmWrite = 0, g_pcmRead = 0;

i64 g_publishedPcmClock = -1;
std::chrono::steady_clock::time_point g_publishedAt{};  // with the clock, under its lock

// A stretch of the queue's samples: from which sample frame on it plays, how long, and the time of
// its first sample (-1 for silence the output put in).
struct QueuedStretch {
    u64 firstFrame;
    u64 frames;
    i64 pts;
};

// The PCM output, made by the start message and freed by the stop message. The queue thread
// reaches it through the pointer; the stop joins that thread before the record goes.
struct PcmOutput {
    // Set once the queue runs without an error; until then the task publishes -1 as the clock.
    u8 started = 0;
    int volumeApplied = 0;
    AudioQueueRef queue = nullptr;
    AudioQueueBufferRef buffers[kPcmQueueBuffers] = {};
    AudioStreamBasicDescription description{};
    std::mutex clockLock;  // the three below, between the task and the queue thread
    u64 framesEnqueued = 0;
    std::deque<QueuedStretch> stretches;  // what is enqueued and not yet all heard, in order
    i64 lastHeardEnd = -1;                // the time just after the last block heard to its end

    // A block handed to the queue: it plays after everything enqueued before it.
    void noteEnqueued(u32 bytes, i64 pts) {
        // Whole sample frames: 6144 bytes of 16-bit stereo at 4 bytes a frame are 1536 frames. A
        // zero frame size gives 0 instead of a division by zero.
        const u64 frames = description.mBytesPerFrame ? bytes / description.mBytesPerFrame : 0;
        std::lock_guard<std::mutex> lock(clockLock);
        if (frames) stretches.push_back({framesEnqueued, frames, pts});
        // Silence is counted too, because the queue's sample time runs through it; leaving it out
        // would place later blocks too early.
        framesEnqueued += frames;
    }

    // The time of the sample heard now (27 MHz): the queue's sample time placed in the stretch it
    // falls in. Silence the output put in holds the time where the last block ended; -1 until a
    // block has been heard.
    i64 clockAt(double heardFrames) {
        const double rate = description.mSampleRate > 0 ? description.mSampleRate : 48000;
        std::lock_guard<std::mutex> lock(clockLock);
        // Stretches already passed are removed from the front until the one being heard is found.
        // With firstFrame 1536, 1536 frames and 48000 Hz, a heard time of 2304 lies 768 frames in,
        // so the clock is pts + 432,000 ticks, or 16 ms.
        while (!stretches.empty()) {
            const QueuedStretch &s = stretches.front();
            const double into = heardFrames - static_cast<double>(s.firstFrame);
            // The heard time lies before the oldest stretch, which therefore stays for a later
            // call.
            if (into < 0) break;
            if (into < static_cast<double>(s.frames)) {
                if (s.pts == -1) break;
                return s.pts + std::llround(into * 27000000.0 / rate);
            }
            // The block has been heard to its end: 1536 frames at 48000 Hz put that end 864,000
            // ticks after its pts. Silence has no time and leaves the last value standing.
            if (s.pts != -1) lastHeardEnd = s.pts + std::llround(static_cast<double>(s.frames) * 27000000.0 / rate);
            stretches.pop_front();
        }
        return lastHeardEnd;
    }
};
// The queue is created with no user data, so the callback finds the record here.
std::atomic<PcmOutput *> g_pcmOutput{nullptr};
std::unique_ptr<PcmOutput> g_pcmOutputOwner;  // task only

using codec_audio::printAudioError;

// Clock and moment are stored under one lock, since a reader adds the time passed since that
// moment and a mixed pair would give a wrong sum.
void publishClock(i64 clock) {
    zeb::SemLock lock(&g_pcmClockLock);
    g_publishedPcmClock = clock;
    g_publishedAt = std::chrono::steady_clock::now();
}

// Hands a block to the queue and notes when it will be heard.
void enqueuePcm(PcmOutput &out, AudioQueueBufferRef buffer, const u8 *data, u32 length, i64 pts) {
    length = std::min(length, buffer->mAudioDataBytesCapacity);
    std::memcpy(buffer->mAudioData, data, length);
    buffer->mAudioDataByteSize = length;
    // A block the queue refused is not noted, which keeps framesEnqueued in step with the samples
    // the queue will really play.
    const OSStatus err = AudioQueueEnqueueBuffer(out.queue, buffer, 0, nullptr);
    if (err) std::printf("enqueuing buffer failed (%d)\n", static_cast<int>(err));
    else out.noteEnqueued(length, pts);
}

// Refills the buffer the queue has finished with and hands it back, which keeps the cycle of
// callbacks going. An empty ring yields a full block of silence: 16384 bytes of 16-bit stereo are
// 4096 frames, about 85 ms at 48000 Hz.
void outputCallback(void *, AudioQueueRef, AudioQueueBufferRef buffer) {
    PcmOutput *out = g_pcmOutput.load();
    if (!out) return;
    // Must hold kPcmBlockBytes: _codec_GetAudioPcm copies a block without asking for the room, and
    // _codec_PutAudioPcm caps blocks at that size.
    static thread_local std::vector<u8> scratch(kPcmBlockBytes);
    u32 length = 0;
    i64 pts = -1;
    if (_codec_GetAudioPcm(&length, scratch.data(), &pts) != 0) {
        std::fill(scratch.begin(), scratch.end(), 0);
        enqueuePcm(*out, buffer, scratch.data(), kPcmBlockBytes, -1);
        std::printf("NO PCM FIFO\n");
        return;
    }
    enqueuePcm(*out, buffer, scratch.data(), length, pts);
}

void stopPcmOutput() {
    // Ownership moves into a local, so the record lives until this function returns, after the
    // queue has been stopped and disposed of.
    std::unique_ptr<PcmOutput> out = std::move(g_pcmOutputOwner);
    if (out) {
        if (out->queue) {
            AudioQueueFlush(out->queue);
            AudioQueueStop(out->queue, 1);  // returns once no callback runs
            // Cleared after the synchronous stop, so a callback still running until then keeps a
            // valid record.
            g_pcmOutput = nullptr;
            AudioQueueDispose(out->queue, 1);
        }
        g_pcmOutput = nullptr;
    }
    // Without this a reader would go on extending the last clock of a queue that no longer plays.
    publishClock(-1);
}

void startPcmOutput() {
    // A start while a queue plays (a decoder reused without a stop) replaces it.
    stopPcmOutput();
    auto out = std::make_unique<PcmOutput>();
    {
        std::lock_guard<std::mutex> lock(g_formatLock);
        out->description = codec_dolby::pcmDescription(g_pcmFormat);
    }
    // Published before the queue exists, so that the first callback already finds the record. With
    // no run loop given below, callbacks come on a thread of the queue itself.
    g_pcmOutput = out.get();
    OSStatus err = AudioQueueNewOutput(&out->description, outputCallback, nullptr, nullptr, kCFRunLoopCommonModes, 0,
                                       &out->queue);
    if (err) {
        printAudioError("AudioQueueNewOutput", err);
        out->queue = nullptr;
    } else {
        for (AudioQueueBufferRef &b : out->buffers) {
            err = AudioQueueAllocateBuffer(out->queue, kPcmBlockBytes, &b);
            if (err) printAudioError("AudioQueueAllocateBuffer", err);
        }
        err = AudioQueueStart(out->queue, nullptr);
        if (err) printAudioError("AudioQueueStart", err);
    }
    if (out->queue && !err) {
        out->started = 1;
        // One frame of silence, enough for up to 8 channels of 2 bytes. The buffers start with so
        // little that they come back almost at once and are refilled from the ring.
        const u8 silence[16] = {};
        for (AudioQueueBufferRef b : out->buffers)
            if (b) enqueuePcm(*out, b, silence, out->description.mChannelsPerFrame * 2, -1);
        out->volumeApplied = MC_Codec_GetVolume();
        err = AudioQueueSetParameter(out->queue, kAudioQueueParam_Volume, static_cast<float>(out->volumeApplied) / 100);
        if (err) printAudioError("kAudioQueueParam_Volume", err);
    }
    // Kept even when the queue could not be made: started is then 0, and the next start or stop
    // message frees the record.
    g_pcmOutputOwner = std::move(out);
}

// Handles at most one message per pass without blocking, then refreshes the clock and volume. The
// sleep sets the pace, and with it how old a published clock normally gets.
void audioCodecTask(void *) {
    KS_QueueMsg_t msg{};
    for (;;) {
        KS_OsThreadSleep(2);
        if (KS_ReceiveQueueByTaskid(g_audioCodecTaskId, &msg, 0) == 1) {
            if (msg.cmd == AUDIOCODEC_MSG_START) startPcmOutput();
            else if (msg.cmd == AUDIOCODEC_MSG_STOP) stopPcmOutput();
            KS_Free(msg.payload);
        }
        PcmOutput *out = g_pcmOutputOwner.get();
        if (!out || !out->started) {
            publishClock(-1);
            continue;
        }
        // The block refilled last plays after the ones still queued: the clock follows what is heard.
        AudioTimeStamp heard{};
        // A failing time query publishes -1 rather than an old position.
        const i64 clock =
            AudioQueueGetCurrentTime(out->queue, nullptr, &heard, nullptr) == 0 ? out->clockAt(heard.mSampleTime) : -1;
        publishClock(clock);
        // The subtitle timing is sent the clock 400 ms ahead and takes the lead off again; it counts
        // in 33-bit PTS, which the clock goes on past.
        if (clock != -1) Module_UpdatePTSByAudioQueue((clock + kSubtitleLeadTicks) % kCodecTimeTurn);
        const int volume = MC_Codec_GetVolume();
        if (volume != out->volumeApplied) {
            out->volumeApplied = volume;
            const OSStatus err = AudioQueueSetParameter(out->queue, kAudioQueueParam_Volume, static_cast<float>(volume) / 100);
            if (err) printAudioError("kAudioQueueParam_Volume", err);
        }
    }
}

// Needs the decoder lock held. The stream is finished before its object is freed, and the null
// pointer lets a later create open a new one.
void closeDecoder() {
    if (!g_decoder) return;
    g_decoder->done(g_decoder, 0);
    g_decoder->free(g_decoder);
    g_decoder = nullptr;
}

}  // namespace

namespace codec_dolby {

AudioStreamBasicDescription pcmDescription(const mc_ddp_pcm_format_t &format) {
    u32 rate = format.sample_rate, channels = format.channel_number;
    // Either value missing replaces both, so a known rate is not paired with a guessed channel
    // count. Six channels at 16 bits would give 12 bytes a frame.
    if (rate == 0 || channels == 0) rate = 48000, channels = 2;
    AudioStreamBasicDescription d{};
    d.mSampleRate = rate;
    d.mFormatID = kAudioFormatLinearPCM;
    d.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    d.mFramesPerPacket = 1;
    d.mBytesPerFrame = d.mBytesPerPacket = channels * 2;
    d.mChannelsPerFrame = channels;
    d.mBitsPerChannel = 16;
    return d;
}

}  // namespace codec_dolby

extern "C" {

int MC_Codec_SetOsVersion(const char *version) {
    if (!version) return -1;
    // Compares prefixes: "10.9.5" matches on its first four characters, "10.10.3" on its first
    // five in the second comparison.
    int result = std::strncmp(version, "10.9", 4);
    if (result != 0) result = std::strncmp(version, "10.10", 5);
    if (result != 0) return result;
    g_dolbyPathEnabled = 1;
    return MC_Codec_AudioCodecInit();
}

int MC_Codec_AudioCodecInit(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The locks come before the task, which takes the clock lock in its first pass. An initial
        // count of 1 makes each semaphore a lock.
        KS_OsSemCreate(&g_decoderLock, "dolbyDecoder", 1);
        KS_OsSemCreate(&g_pcmRingLock, "pcmFifo", 1);
        KS_OsSemCreate(&g_decodeLock, "dolbyDecode", 1);
        KS_OsSemCreate(&g_pcmClockLock, "pcmClock", 1);
        g_audioCodecTaskId = KS_CreateTask("AudioCodec", audioCodecTask, 0, 0, 0x40000, 20, KS_QUEUE_RETURN_FULL,
                                           sizeof(KS_QueueMsg_t), 50, 1, 0);
    });
    return 0;
}

u8 _codec_IsDolbyPathEnabled(void) { return g_dolbyPathEnabled; }

int MC_Codec_CreateDolbyDecoder(void) {
    zeb::SemLock lock(&g_decoderLock);
    if (g_decoder) {
        // An open decoder is reused; arming the format again makes the next blocks post a fresh
        // start, which replaces the queue.
        g_formatPending = true;
        return 0;
    }
    g_decoder = open_DDPin_Audio_stream();
    if (!g_decoder) {
        std::printf("[%s] create Dolby decoder failed! Big error!\n", "MC_Codec_CreateDolbyDecoder");
        return -1;
    }
    mc_ddp_parse_settings_t settings{};
    // Read, changed and written back, so that the settings other than mode keep the decoder's own
    // values.
    if (g_decoder->auxinfo(g_decoder, 0, MC_DDP_GET_PARSE_SETTINGS, &settings, sizeof settings) != 0) return -1;
    settings.mode = 0;
    if (g_decoder->auxinfo(g_decoder, 0, MC_DDP_PUT_PARSE_SETTINGS, &settings, sizeof settings) != 0) {
        std::printf("[%s] PUT_PARSE_SETTINGS failed!\n", "MC_Codec_CreateDolbyDecoder");
        return -1;
    }
    g_decoder->auxinfo(g_decoder, 0, MC_DDP_APPLY_SETTINGS, nullptr, 0);
    if (g_decoder->auxinfo(g_decoder, 0, MC_DDP_INIT_FRAME_PARSER, nullptr, 0) != 0) {
        std::printf("[%s] INIT_FRAME_PARSER failed!\n", "MC_Codec_CreateDolbyDecoder");
        return -1;
    }
    {
        std::lock_guard<std::mutex> formatLock(g_formatLock);
        g_pcmFormat = mc_ddp_pcm_format_t{};
    }
    g_formatPending = true;
    return 0;
}

int MC_Codec_DestroyDolbyDecoder(void) {
    {
        // Released before the decoder lock is taken: the notify callback nests decode inside
        // decoder, and nesting them the other way here could deadlock. The stop is only posted, so
        // the queue may still play for a moment after the return.
        zeb::SemLock lock(&g_decodeLock);
        KS_SendCmd(g_audioCodecTaskId, AUDIOCODEC_MSG_STOP, 0, nullptr, 0, kTraceModule);
    }
    zeb::SemLock lock(&g_decoderLock);
    closeDecoder();
    return 0;
}

void MC_Codec_clearAudioPcmFifo(void) {
    u8 *scratch = static_cast<u8 *>(KS_Malloc(kPcmBlockBytes));
    if (!scratch) {
        std::printf("[%s] failed!\n", "MC_Codec_clearAudioPcmFifo");
        return;
    }
    u32 length;
    i64 pts;
    // Each call frees one block and takes the ring lock anew, so the feeder and the queue thread
    // can get in between.
    while (_codec_GetAudioPcm(&length, scratch, &pts) == 0) {
    }
    KS_Free(scratch);
}

int MC_Codec_DolbyStreamNotify(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size) {
    if (!g_dolbyPathEnabled) return _codec_audio_auxinfo_fifo(object, offset, option, info, size);
    if (!info || !object) {
        std::printf("[%s] invalid param!\n", "MC_Codec_DolbyStreamNotify");
        return -1;
    }
    zeb::SemLock decoderLock(&g_decoderLock);
    if (option != kChunkInfoOption) return 0;
    if (size != kChunkInfoBytes) return -1;
    AudioChunkWindow window;
    if (!window.open(object, info)) return -1;
    _codec_MarkFirstAudio();
    u8 *chunk = window.data;
    const u32 length = window.length;
    const i64 pts = _codec_ContinuousTime(window.pts);
    if (!g_decoder) {
        // Confirmed although nothing decodes it, so that the chunk does not stay in the fifo.
        window.confirm();
        return 0;
    }
    {
        zeb::SemLock decodeLock(&g_decodeLock);
        u8 *block = static_cast<u8 *>(KS_Malloc(kPcmBlockBytes));
        if (!block) {
            std::printf("[%s] malloc buffer failed!\n", "MC_Codec_DolbyStreamNotify");
        } else {
            // Size starts at 0 and is tested below, so a chunk that completes no frame puts
            // nothing in the ring.
            mc_ddp_output_t out{block, kPcmBlockBytes, 0};
            g_decoder->auxinfo(g_decoder, 0, MC_DDP_SET_OUTPUT, &out, sizeof out);
            const u32 copied = g_decoder->copybytes(g_decoder, chunk, length);
            if (copied != length)
                std::printf("^^^^^^^^^^warning, Dolby decoder copybytes error! chunkLength:%d, copyLength:%d\n",
                            static_cast<int>(length), static_cast<int>(copied));
            const i32 status = g_decoder->auxinfo(g_decoder, 0, MC_DDP_GET_STATUS, nullptr, 0);
            if (out.size != 0 && (status & MC_DDP_STATUS_PCM_READY)) {
                mc_ddp_pcm_format_t *format = nullptr;
                g_decoder->auxinfo(g_decoder, 0, MC_DDP_GET_PCM_FORMAT, &format, sizeof format);
                if (format && g_formatPending && _codec_GetAudioPcmCount() >= kBlocksBeforeStart) {
                    std::printf("[%s] bytesPerSample:%d, channel_number:%d, sample_rate:%d\n",
                                "MC_Codec_DolbyStreamNotify", static_cast<int>(format->bytes_per_sample),
                                static_cast<int>(format->channel_number), static_cast<int>(format->sample_rate));
                    {
                        // The format is complete before the start message is posted, so the task
                        // builds the queue from the stream's own values.
                        std::lock_guard<std::mutex> formatLock(g_formatLock);
                        std::memcpy(&g_pcmFormat, format, sizeof g_pcmFormat);
                    }
                    g_formatPending = false;
                    KS_SendCmd(g_audioCodecTaskId, AUDIOCODEC_MSG_START, 0, nullptr, 0, kTraceModule);
                }
                _codec_PutAudioPcm(block, out.size, pts);
            }
            KS_Free(block);
        }
    }
    window.confirm();
    return 0;
}

i64 _audioCodec_GetPts(void) {
    // Refreshed every 2 ms or so, later on a busy machine: carried on to the moment of reading.
    zeb::SemLock lock(&g_pcmClockLock);
    if (g_publishedPcmClock == -1) return -1;
    const auto age = std::chrono::steady_clock::now() - g_publishedAt;
    // A clock published 5 ms ago gains 5000 microseconds times 27, or 135,000 ticks.
    return g_publishedPcmClock + std::chrono::duration_cast<std::chrono::microseconds>(age).count() * (kTicksPerMs / 1000);
}

void _codec_PutAudioPcm(const u8 *block, u32 length, i64 pts) {
    if (!block) return;
    length = std::min(length, kPcmBlockBytes);
    // Allocated and copied before the lock is taken, which keeps the queue thread's wait short.
    // The caller keeps its own block.
    u8 *copy = static_cast<u8 *>(KS_Malloc(static_cast<int>(length)));
    if (!copy) return;
    std::memcpy(copy, block, length);
    zeb::SemLock lock(&g_pcmRingLock);
    // With write at 255 and read at 0 the next write index would be 0: 255 blocks wait and the
    // oldest is freed.
    if ((g_pcmWrite + 1) % kPcmRingEntries == g_pcmRead) {  // full: the oldest goes
        KS_Free(g_pcmRing[g_pcmRead].data);
        g_pcmRing[g_pcmRead].data = nullptr;
        g_pcmRead = (g_pcmRead + 1) % kPcmRingEntries;
    }
    g_pcmRing[g_pcmWrite] = PcmBlock{copy, length, pts};
    g_pcmWrite = (g_pcmWrite + 1) % kPcmRingEntries;
}

int _codec_GetAudioPcm(u32 *length, u8 *destination, i64 *pts) {
    zeb::SemLock lock(&g_pcmRingLock);
    // On an empty ring the outputs stay untouched. Otherwise the block is used up even if the
    // caller passes null for some of them.
    if (g_pcmRead == g_pcmWrite) return -1;
    PcmBlock &b = g_pcmRing[g_pcmRead];
    if (destination) std::memcpy(destination, b.data, b.length);
    if (length) *length = b.length;
    if (pts) *pts = b.pts;
    KS_Free(b.data);
    b.data = nullptr;
    g_pcmRead = (g_pcmRead + 1) % kPcmRingEntries;
    return 0;
}

u32 _codec_GetAudioPcmCount(void) {
    zeb::SemLock lock(&g_pcmRingLock);
    // Adding the ring size avoids an unsigned underflow after a wrap: write 3 and read 250 give 9
    // blocks.
    return (g_pcmWrite + kPcmRingEntries - g_pcmRead) % kPcmRingEntries;
}

}  // extern "C"
