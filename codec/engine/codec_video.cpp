#include "codec_video.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "avc_nal_accumulator.h"
#include "codec_audio_queue.h"
#include "codec_channel.h"
#include "codec_dolby.h"
#include "ks_task.h"
#include "mc_dec_avc.h"
#include "mc_dec_hevc.h"
#include "mc_dec_mp2v.h"
#include "mc_demux_mp2.h"
#include "psi_sections.h"

namespace {

constexpr i64 kTicksPerSecond = 27000000;
constexpr i64 kTicksPerMs = 27000;
constexpr i64 kRebaseJump = 26999999;
constexpr i64 kResetJump = 269999999;
constexpr i64 kStoreAheadLimit = 81000000;
// "videoProc" looks again at least this often while it waits (a full store's lead is looked at so),
// and for a decoder while chunks wait for one.
constexpr std::chrono::milliseconds kLookAgain{200};
constexpr std::chrono::milliseconds kNoDecoderLook{10};
constexpr u32 kChunkInfoBytes = sizeof(mp2dmux_chunk_info);
constexpr u32 kMp2vWaitSequence = 0x101B3;
constexpr u32 kMp2vDecoding = 0x10001;
// frameTask's pause between passes while no picture is stored, and the bounds of its pause until
// the next stored picture falls due. The clock can leap meanwhile (a bent rate coming back to 1.0
// counts what the tempo filter held at once): a longer pause would show the picture that late.
constexpr std::chrono::microseconds kFramePass{2000};
constexpr std::chrono::microseconds kShortestPause{500};
constexpr std::chrono::microseconds kLongestPause{5000};

// Video timing state (g_timingLock).
std::mutex g_timingLock;
int g_decodeState = CODEC_VIDEO_PAUSED;
// Wakes the ES and frame tasks, which have nothing to do until the state is running again.
std::condition_variable g_videoRunning;

// Waits, holding the timing lock, until the decoding runs.
void waitUntilRunning(std::unique_lock<std::mutex> &timing) {
    g_videoRunning.wait(timing, [] { return g_decodeState == CODEC_VIDEO_RUNNING; });
}

// "videoProc"'s work: chunks put into the ES ring and stored pictures' slots freed, counted by
// kind; it is woken only by the kind it waits for. The work lock is innermost: taken alone or last,
// never held while another is taken.
std::mutex g_workLock;
std::condition_variable g_work;
std::array<u64, 2> g_workEvents{};   // g_workLock
std::array<int, 2> g_workWaiters{};  // g_workLock: threads waiting for each kind

void noteVideoWork(codec_video::VideoWork kind) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        ++g_workEvents[kind];
        wake = g_workWaiters[kind] > 0;
    }
    if (wake) g_work.notify_all();
}

bool g_firstPicture = true;
i64 g_firstPts = 0;
u64 g_firstTick = 0;
i64 g_lastPts = 0;
u32 g_rateNum = 50;
u32 g_rateDen = 1;
float g_aspect = 16.0f / 9.0f;
u32 g_mp2vParserState = kMp2vWaitSequence;

std::atomic<mc_stream_object_t *> g_avc{nullptr};
std::atomic<mc_stream_object_t *> g_hevc{nullptr};
std::atomic<mc_stream_object_t *> g_mp2v{nullptr};

std::atomic<MC_Codec_RenderCallback_t> g_render{nullptr};
std::atomic<void *> g_view{nullptr};

// Video ES ring.
struct EsEntry {
    std::vector<u8> bytes;
    i64 time = 0;
};
std::mutex g_esLock;
std::array<EsEntry, CODEC_VIDEO_ES_ENTRIES> g_es;
u32 g_esWrite = 0;
u32 g_esRead = 0;

// Frame store. A slot freed alone keeps its buffer for the next picture (a fresh 3 MB at 50 a
// second costs its page faults); pictures change hands with the decoder and "frameTask" by swapping
// buffers, so a 1080p picture is not copied on its way from the decoder kit to the render callback.
// Free slots keep no more buffers than the store needed lately: the most pictures it held at once
// over the last 10 s of the clock, and one more. Kept until a stop, the buffers of a fill reached
// once (the decoder catching up after it was held back) stayed resident: HD playback grew by up to
// 25 MB after its first minute.
constexpr i64 kSpareWindow = 10 * kTicksPerSecond;
constexpr int kSpareBuffers = 1;
struct FrameSlot {
    u64 arrival = 0;  // order of storing, 1 up
    i64 time = 0;
    bool inUse = false;
    std::vector<u8> picture;  // at least `bytes` long
    size_t bytes = 0;
    int width = 0;
    int height = 0;
};
std::mutex g_storeLock;
std::array<FrameSlot, CODEC_FRAME_SLOTS> g_store;
u64 g_arrivals = 0;
int g_heldPeak = 0;      // most pictures held at once since the window began
i64 g_windowStart = -1;  // the clock when it began; -1 before the first hand-over

// H.264 decoder state (g_avcCopyLock inside the timing lock).
std::mutex g_avcCopyLock;
AvcNalAccumulator g_nal;
bool g_avcConfigured = false;
bool g_avcStartSeen = false;
std::vector<u8> g_avcPicture;
mc_vdec_picture g_avcRecord{};
// One ES chunk at a time; uninitialised, so only the pages the biggest chunk so far reached are
// resident, not the whole 4 MiB.
std::unique_ptr<u8[]> g_avcInput;

// The HEVC kit's picture, "videoProc" only; it goes to the store by a swap and comes back as a free
// slot's buffer. (operator new's alignment is the kit's 16.)
std::vector<u8> g_hevcPicture;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "picture buffers must be 16-aligned");

// MPEG-2 picture buffer (16-aligned inside the vector).
std::vector<u8> g_mp2vPicture;
mc_mp2v_picture g_mp2vRecord{};

// Grows a picture buffer to hold `bytes` (a buffer that comes back from the store may be short).
bool fitPicture(std::vector<u8> &buffer, size_t bytes) {
    if (buffer.size() >= bytes) return true;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc &) {
        std::printf("malloc frame data buffer %d size failed\n", static_cast<int>(bytes));
        return false;
    }
    return true;
}

size_t i420Bytes(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2;
}

// A free slot, one that kept a buffer first. Store lock held.
FrameSlot *freeSlot() {
    FrameSlot *found = nullptr;
    for (FrameSlot &slot : g_store) {
        if (slot.inUse) continue;
        if (slot.picture.capacity() > 0) return &slot;
        if (!found) found = &slot;
    }
    return found;
}

int heldPictures() {
    return static_cast<int>(std::count_if(g_store.begin(), g_store.end(), [](const FrameSlot &s) { return s.inUse; }));
}

void occupy(FrameSlot &slot, int width, int height, i64 time) {
    slot.inUse = true;
    slot.arrival = ++g_arrivals;
    slot.time = time;
    slot.bytes = i420Bytes(width, height);
    slot.width = width;
    slot.height = height;
    g_heldPeak = std::max(g_heldPeak, heldPictures());
}

// At the end of each window of the clock, free slots give back the buffers beyond the window's
// most pictures held at once and the spare. A clock that went back begins a new window.
void releaseSpareBuffers(i64 clock) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    if (g_windowStart >= 0 && clock >= g_windowStart && clock - g_windowStart < kSpareWindow) return;
    if (g_windowStart >= 0 && clock >= g_windowStart) {
        int buffered = static_cast<int>(
            std::count_if(g_store.begin(), g_store.end(), [](const FrameSlot &s) { return s.picture.capacity() > 0; }));
        for (FrameSlot &slot : g_store) {
            if (buffered <= g_heldPeak + kSpareBuffers) break;
            if (slot.inUse || slot.picture.capacity() == 0) continue;
            std::vector<u8>().swap(slot.picture);
            --buffered;
        }
    }
    g_windowStart = clock;
    g_heldPeak = heldPictures();
}

// Stores a picture as _codec_PutFrame does, taking `picture`'s buffer instead of copying it; on
// success `picture` holds a free slot's old buffer.
int storeBySwap(std::vector<u8> &picture, int width, int height, i64 time) {
    if (width <= 0 || height <= 0) return -1;
    const size_t bytes = i420Bytes(width, height);
    if (bytes > CODEC_PICTURE_BUFFER_BYTES || picture.size() < bytes) return -1;
    std::lock_guard<std::mutex> lock(g_storeLock);
    FrameSlot *slot = freeSlot();
    if (!slot) return -1;
    slot->picture.swap(picture);
    occupy(*slot, width, height, time);
    return 0;
}

// The oldest stored picture by arrival, of those below `clock` when given; -1 when none. Store lock
// held.
int oldestSlot(const i64 *clock) {
    int found = -1;
    for (int i = 0; i < CODEC_FRAME_SLOTS; ++i) {
        const FrameSlot &s = g_store[static_cast<size_t>(i)];
        if (s.inUse && (!clock || s.time < *clock) &&
            (found < 0 || s.arrival < g_store[static_cast<size_t>(found)].arrival))
            found = i;
    }
    return found;
}

// Hands a stored picture over by swapping buffers with `picture` and frees its slot: "frameTask"
// then shows it without a copy. -1 when the slot holds none. Store lock held.
int handOver(int index, std::vector<u8> &picture, int *width, int *height) {
    if (index < 0 || index >= CODEC_FRAME_SLOTS || !g_store[static_cast<size_t>(index)].inUse) return -1;
    FrameSlot &slot = g_store[static_cast<size_t>(index)];
    slot.picture.swap(picture);
    *width = slot.width;
    *height = slot.height;
    slot.inUse = false;
    slot.arrival = 0;
    noteVideoWork(codec_video::kSlotFreed);
    return 0;
}

// Drops every stored picture in play (a time jump, a store too far ahead of the clock). The slots
// keep their buffers: the pictures that follow need them again, and a fresh picture-sized buffer
// for each costs its allocation and page faults. A stop gives them back (_codec_FreeFrame).
void dropStoredPictures() {
    std::lock_guard<std::mutex> lock(g_storeLock);
    for (FrameSlot &slot : g_store) {
        slot.inUse = false;
        slot.arrival = 0;
        slot.bytes = 0;
    }
    noteVideoWork(codec_video::kSlotFreed);
}

int takeFrame(int index, std::vector<u8> &picture, int *width, int *height) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return handOver(index, picture, width, height);
}

// The oldest picture whose time is below the clock, handed over as takeFrame does.
int takeFrameBefore(i64 clock, std::vector<u8> &picture, int *width, int *height) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return handOver(oldestSlot(&clock), picture, width, height);
}

// The earliest time of the stored pictures; -1 when none is stored.
i64 earliestStoredTime() {
    std::lock_guard<std::mutex> lock(g_storeLock);
    i64 earliest = -1;
    for (const FrameSlot &s : g_store)
        if (s.inUse && (earliest < 0 || s.time < earliest)) earliest = s.time;
    return earliest;
}

u8 *aligned16(std::vector<u8> &buffer) {
    const auto address = reinterpret_cast<uintptr_t>(buffer.data());
    return buffer.data() + ((16 - (address & 15)) & 15);
}

void describePlanes(mc_vdec_picture &record, u8 *base, u32 width, u32 height) {
    record = mc_vdec_picture{};
    record.width = width;
    record.height = height;
    record.fourcc = MC_VDEC_FOURCC_I420;
    record.plane[0] = base;
    record.plane[1] = base + width * height;
    record.plane[2] = record.plane[1] + (width / 2) * (height / 2);
    record.stride[0] = width;
    record.stride[1] = width / 2;
    record.stride[2] = width / 2;
}

u32 status(mc_stream_object_t *decoder) {
    return static_cast<u32>(decoder->auxinfo(decoder, 0, MC_VDEC_GET_STATUS, nullptr, 0));
}

const mc_vdec_sequence *sequenceOf(mc_stream_object_t *decoder) {
    mc_vdec_sequence *sequence = nullptr;
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_SEQUENCE, &sequence, sizeof(mc_vdec_sequence)) != 0) return nullptr;
    return sequence;
}

// Aspect and rate from a sequence; the MPEG-2 traces when mp2v.
void adoptSequence(const mc_vdec_sequence &sequence, bool mp2v) {
    g_aspect = _codec_GetAspectRatio(sequence.aspect_ratio_information, sequence.sar_width, sequence.sar_height,
                                     sequence.width, sequence.height);
    if (mp2v)
        std::printf("aspect_ratio_information:%d,[%d:%d] %d, %d\n", static_cast<int>(sequence.aspect_ratio_information),
                    static_cast<int>(sequence.sar_width), static_cast<int>(sequence.sar_height),
                    static_cast<int>(sequence.width), static_cast<int>(sequence.height));
    u32 num = sequence.frame_rate_numerator;
    u32 den = sequence.frame_rate_denominator;
    if (_codec_checkAndGetFrameRate(sequence.frame_rate_code, &num, &den) != 0) return;
    // A rate of 0 keeps the last.
    if (num == 0 || den == 0 || num / den == 0) return;
    if (num == g_rateNum && den == g_rateDen) return;
    g_rateNum = num;
    g_rateDen = den;
    std::printf(mp2v ? "set MP2V FrameRate, %d/%d\n" : "set FrameRate, %d/%d\n", static_cast<int>(num),
                static_cast<int>(den));
}

const i64 *timestampOf(mc_stream_object_t *decoder, u32 option, u32 size, const char *failure) {
    i64 *time = nullptr;
    if (decoder->auxinfo(decoder, 0, option, &time, size) != 0) std::printf("%s\n", failure);
    return time;
}

void closeDecoder(std::atomic<mc_stream_object_t *> &slot) {
    mc_stream_object_t *decoder = slot.exchange(nullptr);
    if (!decoder) return;
    decoder->done(decoder, 0);
    decoder->free(decoder);
}

// Drops a refused chunk's bytes, so the next chunk is read from its own start.
void dropChunk(mc_stream_object_t *reader, i32 length) {
    if (length <= 0) return;
    const u32 held = reader->usable_bytes(reader);
    reader->confirm(reader, std::min<u32>(held, static_cast<u32>(length)));
}

int videoChunk(mc_stream_object_t *object, u32 option, void *info, u32 size, mc_stream_object_t *decoder,
               const char *name, const char *missing) {
    if (!info || !decoder || !object) {
        std::printf("%s\n", missing);
        if (object && info && option == MP2DMUX_CHUNK_INFO && size == kChunkInfoBytes)
            dropChunk(object, static_cast<const mp2dmux_chunk_info *>(info)->length);
        return -1;
    }
    if (option != MP2DMUX_CHUNK_INFO) return 0;
    if (size != kChunkInfoBytes) return -1;
    _codec_MarkFirstVideo();
    mp2dmux_chunk_info record;
    std::memcpy(&record, info, sizeof record);
    const i32 length = record.length;
    if (length < 1 || length > CODEC_VIDEO_ES_MAX_CHUNK) {
        std::printf("chunk_info length:%d invalid!\n", static_cast<int>(length));
        dropChunk(object, length);
        return -1;
    }
    const i64 time = _codec_ContinuousTime(record.time);
    if (length < CODEC_VIDEO_WINDOW_LIMIT) {
        const u8 *window = object->request(object, static_cast<u32>(length));
        if (!window) {
            std::printf("[%s][2]request data failed!\n", name);
            dropChunk(object, length);
            return -1;
        }
        _codec_PutVideoEs(window, static_cast<u32>(length), time);
        object->confirm(object, static_cast<u32>(length));
        return 0;
    }
    std::vector<u8> whole;
    try {
        whole.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        std::printf("[%s]malloc buffer size:%d failed!\n", name, static_cast<int>(length));
        dropChunk(object, length);
        return -1;
    }
    const u32 piece = std::max<u32>(object->chunk_size(object), 1);
    u32 gathered = 0;
    while (gathered < static_cast<u32>(length)) {
        const u32 n = std::min(piece, static_cast<u32>(length) - gathered);
        std::printf("[%s] warnning, large chunk length:%d, cosume:%d\n", name, static_cast<int>(length),
                    static_cast<int>(n));
        const u8 *window = object->request(object, n);
        if (!window) {
            std::printf("[%s][1]request data failed!\n", name);
            dropChunk(object, length - static_cast<i32>(gathered));
            return -1;
        }
        std::memcpy(whole.data() + gathered, window, n);
        object->confirm(object, n);
        gathered += n;
    }
    _codec_PutVideoEs(whole.data(), static_cast<u32>(length), time);
    return 0;
}

// --- H.264 ---

// 1 ready, 0 no information (or an odd size: no picture record), -1 out of memory.
int avcReallocFrameBuffer(mc_stream_object_t *decoder) {
    const mc_vdec_sequence *sequence = sequenceOf(decoder);
    if (!sequence) return 0;
    adoptSequence(*sequence, false);
    const u32 width = sequence->width, height = sequence->height;
    if (width == 0 || height == 0 || (width & 1) || (height & 1)) {
        g_avcPicture.clear();
        g_avcRecord = mc_vdec_picture{};
        return 0;
    }
    if (g_avcRecord.width == width && g_avcRecord.height == height) return 1;
    const size_t bytes = static_cast<size_t>(width) * height * 3 / 2;
    g_avcRecord = mc_vdec_picture{};
    try {
        if (g_avcPicture.size() < bytes) g_avcPicture.resize(bytes);
    } catch (const std::bad_alloc &) {
        g_avcPicture.clear();
        std::printf("[%s] Out memory.\n", "_avc_realloc_frame_buffer");
        return -1;
    }
    describePlanes(g_avcRecord, g_avcPicture.data(), width, height);
    return 1;
}

void avcTakePicture(mc_stream_object_t *decoder, u32 st) {
    if (!(st & MC_AVC_PICTURE_TO_SHOW)) {
        std::printf("[%s] skipped\n", "_avc_check_parser_state");
        return;
    }
    const i64 *time = timestampOf(decoder, MC_VDEC_GET_TIME, 8, "avc get timeStamp failed!");
    // No record: no sequence yet, or an odd size.
    if (g_avcRecord.width == 0) return;
    const u32 width = g_avcRecord.width, height = g_avcRecord.height;
    // The buffer may be one the store gave back: sized and described afresh.
    if (!fitPicture(g_avcPicture, static_cast<size_t>(width) * height * 3 / 2)) return;
    describePlanes(g_avcRecord, g_avcPicture.data(), width, height);
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_PICTURE, &g_avcRecord, sizeof g_avcRecord) != 0) return;
    const i64 pts = codec_video::pictureTime(time && *time != 0 ? time : nullptr, false);
    storeBySwap(g_avcPicture, static_cast<int>(width), static_cast<int>(height), pts);
}

// Feeds one whole unit; false when the call is to end.
bool avcFeedUnit(mc_stream_object_t *decoder, const u8 *unit, u32 length) {
    u32 fed = 0;
    while (fed < length) {
        const u32 took = decoder->copybytes(decoder, const_cast<u8 *>(unit + fed), length - fed);
        fed += std::min(took, length - fed);
        const u32 st = status(decoder);
        if (!(st & MC_VDEC_EVENT)) {
            if (took == 0) break;
            continue;
        }
        if (st & MC_VDEC_REFUSED) break;
        if (st & MC_VDEC_SEQUENCE) {
            const int ready = avcReallocFrameBuffer(decoder);
            if (ready < 0) return false;
            if (ready > 0 && !g_avcConfigured) {
                g_avcConfigured = true;
                decoder->auxinfo(decoder, 0, MC_VDEC_INIT_FRAME_PARSER, nullptr, 0);
                decoder->auxinfo(decoder, 0, MC_VDEC_START_DECODING, nullptr, 0);
            }
        }
        if ((st & MC_AVC_PICTURE_FINISHED) == MC_AVC_PICTURE_FINISHED && g_avcConfigured) avcTakePicture(decoder, st);
    }
    return true;
}

void resetAvcState() {
    g_avcConfigured = false;
    g_avcStartSeen = false;
    g_nal.clear();
    g_avcPicture.clear();
    g_avcRecord = mc_vdec_picture{};
}

}  // namespace

// One chunk through the NAL accumulator: each unit is fed whole once the next start code arrived.
extern "C" void _codec_AvcDecodeEs(void) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    if (g_decodeState != CODEC_VIDEO_RUNNING) return;
    mc_stream_object_t *decoder = g_avc.load();
    if (!decoder) return;
    if (!g_avcInput) g_avcInput.reset(new u8[CODEC_VIDEO_ES_SCRATCH]);
    u32 length = 0;
    i64 time = 0;
    if (_codec_GetVideoEs(&length, g_avcInput.get(), &time) != 0) return;
    decoder->auxinfo(decoder, 0, MC_VDEC_SET_TIME, &time, sizeof time);
    std::lock_guard<std::mutex> copy(g_avcCopyLock);
    const u8 *data = g_avcInput.get();
    while (length > 0) {
        bool found = false;
        const size_t taken = g_nal.appendUntilStartCode(data, length, &found);
        data += taken;
        length -= static_cast<u32>(taken);
        if (!found) return;
        if (!g_avcStartSeen) {
            g_avcStartSeen = true;
            continue;
        }
        const u32 unit = static_cast<u32>(g_nal.unreadLength() - 3);
        const bool goOn = avcFeedUnit(decoder, g_nal.unread(), unit);
        g_nal.consume(unit);
        if (!goOn) return;
    }
}

namespace {

// --- HEVC ---

void hevcTakePicture(mc_stream_object_t *decoder) {
    const mc_vdec_sequence *sequence = sequenceOf(decoder);
    if (!sequence) return;
    adoptSequence(*sequence, false);
    const u32 width = sequence->width, height = sequence->height;
    if (width == 0 || height == 0 || (width & 1) || (height & 1)) return;
    const size_t bytes = static_cast<size_t>(width) * height * 3 / 2;
    if (!fitPicture(g_hevcPicture, bytes)) return;
    mc_vdec_picture record;
    describePlanes(record, g_hevcPicture.data(), width, height);
    i64 *time = nullptr;
    if (decoder->auxinfo(decoder, 0, MC_HEVC_GET_TIME, &time, 16) != 0)
        std::printf("get timeStamp failed!sTs1:0x%p, fps:%d\n", static_cast<void *>(time),
                    static_cast<int>(g_rateDen ? g_rateNum / g_rateDen : 0));
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_PICTURE, &record, sizeof record) != 0) return;
    const i64 pts = codec_video::pictureTime(time, true);
    // The kit wrote contiguous I420 already; the store takes the buffer itself. Pictures over the
    // 3 MiB of the picture buffer are not shown.
    if (bytes > CODEC_PICTURE_BUFFER_BYTES) return;
    storeBySwap(g_hevcPicture, static_cast<int>(width), static_cast<int>(height), pts);
}

void hevcDecodeEs(u8 *work) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    if (g_decodeState != CODEC_VIDEO_RUNNING) return;
    u32 length = 0;
    i64 time = 0;
    if (_codec_GetVideoEs(&length, work, &time) != 0) return;
    mc_stream_object_t *decoder = g_hevc.load();
    if (!decoder) {
        std::printf("hevc_decoder NULL or ptr NULL!\n");
        if (length) std::printf("[%s] hevc decoding failed!\n", "_codec_VideoEsProcTask");
        return;
    }
    i64 times[2] = {time, 0};
    decoder->auxinfo(decoder, 0, MC_HEVC_SET_TIME, times, sizeof times);
    u32 fed = 0;
    while (fed < length) {
        const u32 took = decoder->copybytes(decoder, work + fed, length - fed);
        fed += std::min(took, length - fed);
        const u32 st = status(decoder);
        if (st & MC_VDEC_REFUSED) {
            std::printf("decoder error!!!\n");
            break;
        }
        if ((st & MC_HEVC_PICTURE_FINISHED) == MC_HEVC_PICTURE_FINISHED) hevcTakePicture(decoder);
        if (took == 0 && !(st & MC_VDEC_EVENT)) break;
    }
}

// --- MPEG-2 ---

bool mp2vReallocFrameBuffer(mc_stream_object_t *decoder) {
    mc_vdec_size *size = nullptr;
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_SIZE, &size, 8) != 0 || !size) return false;
    const mc_vdec_sequence *sequence = sequenceOf(decoder);
    if (sequence) adoptSequence(*sequence, true);
    u32 width = size->width, height = size->height;
    mc_vdec_structure *structure = nullptr;
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_STRUCTURE, &structure, 8) != 0 || !structure) return false;
    const u32 pictureStructure = structure->picture_structure;
    if (pictureStructure != 3) width &= ~1u;
    if (pictureStructure == 1) height &= ~1u;
    if (width == 0 || height == 0 || pictureStructure < 1 || pictureStructure > 3) return false;
    // Chroma planes of an odd height would lose their last row: even sizes only.
    if ((width & 1) || (height & 1)) return false;
    if (!g_mp2vPicture.empty() && g_mp2vRecord.picture.width == width && g_mp2vRecord.picture.height == height)
        return true;
    g_mp2vRecord = mc_mp2v_picture{};
    try {
        g_mp2vPicture.assign(static_cast<size_t>(width) * height * 3 / 2 + 15, 0);
    } catch (const std::bad_alloc &) {
        g_mp2vPicture.clear();
        std::printf("Error: out of memory.\n");
        return false;
    }
    describePlanes(g_mp2vRecord.picture, aligned16(g_mp2vPicture), width, height);
    return true;
}

void mp2vTakePicture(mc_stream_object_t *decoder) {
    const bool ready = mp2vReallocFrameBuffer(decoder);
    const i64 *time = timestampOf(decoder, MC_VDEC_GET_TIME, 8, "mp2v get timeStamp failed!");
    if (!ready || g_mp2vPicture.empty()) return;
    if (decoder->auxinfo(decoder, 0, MC_VDEC_GET_PICTURE, &g_mp2vRecord, sizeof g_mp2vRecord) != 0) return;
    const i64 pts = codec_video::pictureTime(time && *time != 0 ? time : nullptr, false);
    const mc_vdec_picture &p = g_mp2vRecord.picture;
    if (p.width * p.height == 0) return;
    _codec_PutFrame(p.plane[0], static_cast<int>(p.width), static_cast<int>(p.height), pts);
}

void mp2vDecodeEs(u8 *work) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    if (g_decodeState != CODEC_VIDEO_RUNNING) return;
    u32 length = 0;
    i64 time = 0;
    if (_codec_GetVideoEs(&length, work, &time) != 0) return;
    mc_stream_object_t *decoder = g_mp2v.load();
    if (!decoder) {
        std::printf("mp2v_decoder NULL or ptr NULL!\n");
        if (length) std::printf("[%s] mp2v decoding failed!\n", "_codec_VideoEsProcTask");
        return;
    }
    decoder->auxinfo(decoder, 0, MC_VDEC_SET_TIME, &time, sizeof time);
    u32 fed = 0;
    while (fed < length) {
        const u32 took = decoder->copybytes(decoder, work + fed, length - fed);
        fed += std::min(took, length - fed);
        const u32 st = status(decoder);
        if (st == 0xFFFFFFFFu) break;
        if (g_mp2vParserState == kMp2vWaitSequence) {
            if ((st & MC_VDEC_SEQUENCE) && mp2vReallocFrameBuffer(decoder)) {
                g_mp2vParserState = kMp2vDecoding;
                decoder->auxinfo(decoder, 0, MC_VDEC_INIT_FRAME_PARSER, nullptr, 0);
                decoder->auxinfo(decoder, 0, MC_VDEC_START_DECODING, nullptr, 0);
            }
        } else if (g_mp2vParserState == kMp2vDecoding) {
            if (st & MC_VDEC_USER_DATA) {
                u8 userData[16] = {};
                decoder->auxinfo(decoder, 0, MC_VDEC_GET_USER_DATA, userData, sizeof userData);
            }
            if (st & MC_VDEC_REFUSED) {
                std::printf("Critical error is occurred. The decoder can not continue decoding process...\n");
                break;
            }
            if ((st & MC_MP2V_PICTURE_STATUS) == MC_MP2V_PICTURE_STATUS) mp2vTakePicture(decoder);
        } else {
            std::printf("Critical error is occurred. Unknown state\n");
        }
        if (took == 0 && !(st & MC_VDEC_EVENT)) break;
    }
}

// --- tasks ---

i64 compressedOrPcmClock() {
    const i64 clock = _codec_GetAudioQueuePts();
    if (clock == -1 && _codec_IsDolbyPathEnabled()) return _audioCodec_GetPts();
    return clock;
}

bool storeFull() {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return std::all_of(g_store.begin(), g_store.end(), [](const FrameSlot &s) { return s.inUse; });
}

// The oldest stored picture's time; false when none.
bool oldestFrame(i64 *time, int *index) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    const int found = oldestSlot(nullptr);
    if (found < 0) return false;
    *time = g_store[static_cast<size_t>(found)].time;
    *index = found;
    return true;
}

// The clock frameTask presents by.
i64 presentationClock() { return g_hevc.load() ? compressedOrPcmClock() : _codec_GetAudioQueuePts(); }

}  // namespace

namespace codec_video {

u64 videoWorkSeen(VideoWork kind) {
    std::lock_guard<std::mutex> lock(g_workLock);
    return g_workEvents[kind];
}

bool waitForVideoWork(VideoWork kind, u64 seen, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(g_workLock);
    ++g_workWaiters[kind];
    const bool came = g_work.wait_for(lock, limit, [kind, seen] { return g_workEvents[kind] != seen; });
    --g_workWaiters[kind];
    return came;
}

}  // namespace codec_video

namespace {

void videoEsProcTask(void *) {
    // Left uninitialised (each ES read writes it first): a player that has not played keeps none of it.
    const std::unique_ptr<u8[]> work(new u8[CODEC_VIDEO_ES_SCRATCH]);
    for (;;) {
        {
            std::unique_lock<std::mutex> timing(g_timingLock);
            waitUntilRunning(timing);
        }
        // Read before looking: work that comes after the look ends the wait at once.
        const u64 freed = codec_video::videoWorkSeen(codec_video::kSlotFreed);
        const u64 put = codec_video::videoWorkSeen(codec_video::kChunkPut);
        if (storeFull()) {
            const i64 clock = compressedOrPcmClock();
            i64 oldest = 0;
            int index = -1;
            if (clock != -1 && oldestFrame(&oldest, &index) && oldest - clock >= kStoreAheadLimit) {
                std::printf("----------free all frame buffers!!!--------\n");
                std::printf("timeStamp:%lld, curAudioPts:%lld\n", static_cast<long long>(oldest),
                            static_cast<long long>(clock));
                dropStoredPictures();
            }
            // Until a slot is freed; the look at the store's lead comes round every 200 ms.
            codec_video::waitForVideoWork(codec_video::kSlotFreed, freed, kLookAgain);
            continue;
        }
        if (_codec_VideoEsCount() == 0) {
            codec_video::waitForVideoWork(codec_video::kChunkPut, put, kLookAgain);
            continue;
        }
        if (g_hevc.load())
            hevcDecodeEs(work.get());
        else if (g_mp2v.load())
            mp2vDecodeEs(work.get());
        else if (g_avc.load())
            _codec_AvcDecodeEs();
        else
            // Chunks but no decoder yet (a start between its steps): they wait for it.
            codec_video::waitForVideoWork(codec_video::kChunkPut, put, kNoDecoderLook);
        std::this_thread::yield();  // frameTask may be waiting for the timing lock
    }
}

void render(const u8 *picture, int width, int height) {
    MC_Codec_RenderCallback_t callback = g_render.load();
    if (callback) callback(const_cast<u8 *>(picture), width, height, g_view.load(), g_aspect);
}

void frameTask(void *) {
    // Empty until the first hand-over swaps a stored picture's buffer in: an idle player keeps none.
    std::vector<u8> picture;
    u64 passes = 0;
    for (;;) {
        if ((++passes & 2047) == 0) std::printf("video es buffer remain:%d\n", static_cast<int>(_codec_VideoEsCount()));
        std::chrono::microseconds pause = kFramePass;
        {
            std::unique_lock<std::mutex> timing(g_timingLock);
            waitUntilRunning(timing);
            {
                const bool hevc = g_hevc.load() != nullptr;
                const bool any = hevc || g_avc.load() || g_mp2v.load();
                if (any && _codec_HasFrame()) {
                    const i64 clock = presentationClock();
                    int width = 0, height = 0, index = -1;
                    i64 time = 0;
                    // A picture leaves the store (its slot freed) as it is shown.
                    if (clock > 0) {
                        codec_video::handOverDue(clock, picture);
                        pause = codec_video::pauseBeforeNextPicture(clock, earliestStoredTime());
                    } else if (oldestFrame(&time, &index)) {
                        if (time < g_firstPts) {
                            std::printf("abandon frames pts:%lld\n", static_cast<long long>(time));
                            _codec_FreeFrame(index);
                        } else {
                            const u64 due = g_firstTick + static_cast<u64>((time - g_firstPts) / kTicksPerMs);
                            const u64 now = KS_OsTickCountGet();
                            if (now < due) {
                                // Short steps: a rebuild waiting for the lock is not held up.
                                KS_Sleep(static_cast<int>(std::min<u64>(due - now, 20)));
                            } else if (takeFrame(index, picture, &width, &height) == 0) {
                                render(picture.data(), width, height);
                            }
                        }
                    }
                }
            }
        }
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace

namespace codec_video {

int handOverDue(i64 clock, std::vector<u8> &picture) {
    int shown = 0;
    int width = 0, height = 0;
    while (takeFrameBefore(clock, picture, &width, &height) == 0) {
        render(picture.data(), width, height);
        ++shown;
    }
    releaseSpareBuffers(clock);
    return shown;
}

std::chrono::microseconds pauseBeforeNextPicture(i64 clock, i64 next) {
    if (next < 0) return kFramePass;
    // A tenth short: the audio clock runs up to 1.1 times the wall clock while the rate is bent.
    const std::chrono::microseconds until{(next - clock) * 900 / kTicksPerMs};
    return std::clamp(until, kShortestPause, kLongestPause);
}

void currentFrameRate(u32 *num, u32 *den) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    *num = g_rateNum;
    *den = g_rateDen;
}

void setFrameRate(u32 num, u32 den) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    if (num == 0 || den == 0) return;
    g_rateNum = num;
    g_rateDen = den;
}

float currentAspect() {
    std::lock_guard<std::mutex> timing(g_timingLock);
    return g_aspect;
}

i64 pictureTime(const i64 *decoderTime, bool hevc) {
    const i64 duration = _codec_FrameDuration(g_rateNum, g_rateDen);
    if (!decoderTime) {
        g_lastPts += duration;
        return g_lastPts;
    }
    const i64 time = *decoderTime;
    if (g_firstPicture) {
        g_lastPts = g_firstPts = time;
        g_firstTick = KS_OsTickCountGet();
        g_firstPicture = false;
        return time;
    }
    if (time < g_lastPts || time - g_lastPts > kRebaseJump) {
        i64 delta = time - g_lastPts;
        // Across the wrap the time steps the short way round, not 26.5 h.
        if (delta < -kCodecTimeTurn / 2) delta += kCodecTimeTurn;
        else if (delta > kCodecTimeTurn / 2) delta -= kCodecTimeTurn;
        if (hevc) {
            std::printf("---------frame pts drift, last:%lld, cur:%lld, delta:%lld(%lld s)\n",
                        static_cast<long long>(g_lastPts), static_cast<long long>(time), static_cast<long long>(delta),
                        static_cast<long long>(delta / kTicksPerSecond));
            if (delta > kResetJump || delta < -kResetJump) _codec_ResetChannel();
        }
        dropStoredPictures();
        g_lastPts = g_firstPts = time;
        g_firstTick = KS_OsTickCountGet();
        return time;
    }
    // The picture's own time: counted on from the last one, a picture lost before it would shift it.
    g_lastPts = time;
    return time;
}

}  // namespace codec_video

extern "C" {

void MC_Codec_RegisterRenderCallback(MC_Codec_RenderCallback_t callback, void *view) {
    if (!callback) return;
    g_view = view;
    g_render = callback;
}

int _codec_VideoInit(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        KS_CreateTask("frameTask", frameTask, 0, 0, 131072, 20, KS_QUEUE_WAIT, 0, 0, 1, 0);
        KS_CreateTask("videoProc", videoEsProcTask, 0, 0, 0x40000, 20, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, 1, 0);
    });
    return 0;
}

int _codec_avc_auxinfo_fifo(mc_stream_object_t *object, u32, u32 option, void *info, u32 size) {
    return videoChunk(object, option, info, size, g_avc.load(), "_codec_avc_auxinfo_fifo",
                      "avc_decoder NULL or info_ptr NULL!");
}

int _codec_hevc_auxinfo_fifo(mc_stream_object_t *object, u32, u32 option, void *info, u32 size) {
    return videoChunk(object, option, info, size, g_hevc.load(), "_codec_hevc_auxinfo_fifo",
                      "hevc_decoder NULL or info_ptr NULL!");
}

int _codec_mp2v_auxinfo_fifo(mc_stream_object_t *object, u32, u32 option, void *info, u32 size) {
    return videoChunk(object, option, info, size, g_mp2v.load(), "_codec_mp2v_auxinfo_fifo",
                      "mp2v_decoder NULL or info_ptr NULL!");
}

void _codec_PutVideoEs(const u8 *data, u32 length, i64 time) {
    if (!data || length == 0 || length > CODEC_VIDEO_ES_MAX_CHUNK) return;
    std::lock_guard<std::mutex> lock(g_esLock);
    const u32 next = (g_esWrite + 1) % CODEC_VIDEO_ES_ENTRIES;
    if (next == g_esRead) {
        g_es[g_esRead] = EsEntry{};
        g_esRead = (g_esRead + 1) % CODEC_VIDEO_ES_ENTRIES;
    }
    g_es[g_esWrite].bytes.assign(data, data + length);
    g_es[g_esWrite].time = time;
    g_esWrite = next;
    noteVideoWork(codec_video::kChunkPut);
}

int _codec_GetVideoEs(u32 *length, u8 *destination, i64 *time) {
    std::lock_guard<std::mutex> lock(g_esLock);
    if (g_esRead == g_esWrite) return -1;
    EsEntry &entry = g_es[g_esRead];
    const u32 n = static_cast<u32>(std::min<size_t>(entry.bytes.size(), CODEC_VIDEO_ES_SCRATCH));
    if (destination && n) std::memcpy(destination, entry.bytes.data(), n);
    if (length) *length = n;
    if (time) *time = entry.time;
    entry = EsEntry{};
    g_esRead = (g_esRead + 1) % CODEC_VIDEO_ES_ENTRIES;
    return 0;
}

void _codec_clearVideoEsFifo(void) {
    std::lock_guard<std::mutex> lock(g_esLock);
    for (EsEntry &entry : g_es) entry = EsEntry{};
    g_esRead = g_esWrite = 0;
}

u32 _codec_VideoEsCount(void) {
    std::lock_guard<std::mutex> lock(g_esLock);
    return (g_esWrite + CODEC_VIDEO_ES_ENTRIES - g_esRead) % CODEC_VIDEO_ES_ENTRIES;
}

int _codec_PutFrame(const u8 *picture, int width, int height, i64 time) {
    if (!picture || width <= 0 || height <= 0) return -1;
    const size_t bytes = i420Bytes(width, height);
    // The presentation buffer holds 3 MiB: a bigger picture is skipped.
    if (bytes > CODEC_PICTURE_BUFFER_BYTES) return -1;
    std::lock_guard<std::mutex> lock(g_storeLock);
    FrameSlot *slot = freeSlot();
    if (!slot) return -1;
    if (slot->picture.size() >= bytes) {
        std::memcpy(slot->picture.data(), picture, bytes);
    } else {
        try {
            slot->picture.assign(picture, picture + bytes);
        } catch (const std::bad_alloc &) {
            std::printf("malloc frame data buffer %d size failed\n", static_cast<int>(bytes));
            return -1;
        }
    }
    occupy(*slot, width, height, time);
    return 0;
}

void _codec_FreeFrame(int index) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    if (index == CODEC_FRAME_SLOTS) {
        for (FrameSlot &slot : g_store) slot = FrameSlot{};
        g_heldPeak = 0;
        g_windowStart = -1;
    } else if (index >= 0 && index < CODEC_FRAME_SLOTS) {
        // A shown picture's slot keeps its buffer for the next; a flush gives it all back.
        FrameSlot &slot = g_store[static_cast<size_t>(index)];
        slot.inUse = false;
        slot.arrival = 0;
    }
    noteVideoWork(codec_video::kSlotFreed);
}

u8 _codec_HasFrame(void) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return std::any_of(g_store.begin(), g_store.end(), [](const FrameSlot &s) { return s.inUse && s.bytes != 0; });
}

namespace {
int copyOut(int found, u8 *destination, int *width, int *height, i64 *time, int *index) {
    if (found < 0) return -1;
    const FrameSlot &slot = g_store[static_cast<size_t>(found)];
    if (destination) std::memcpy(destination, slot.picture.data(), slot.bytes);
    *width = slot.width;
    *height = slot.height;
    *time = slot.time;
    *index = found;
    return 0;
}
}  // namespace

int _codec_GetFrameBeforePts(i64 clock, u8 *destination, int *width, int *height, i64 *time, int *index) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return copyOut(oldestSlot(&clock), destination, width, height, time, index);
}

int _codec_GetEarliestFrame(u8 *destination, int *width, int *height, i64 *time, int *index) {
    std::lock_guard<std::mutex> lock(g_storeLock);
    return copyOut(oldestSlot(nullptr), destination, width, height, time, index);
}

int _codec_OpenVideoDecoder(u32 streamType) {
    mc_stream_object_t *decoder = nullptr;
    if (streamType == zeb::psi::stream_type::kH264) {
        std::lock_guard<std::mutex> copy(g_avcCopyLock);
        resetAvcState();
        decoder = open_h264in_Video_stream_ex(nullptr, nullptr, nullptr);
        if (!decoder) {
            std::printf("Can't create decoder.\n");
            return -1;
        }
        decoder->auxinfo(decoder, 0xF10, MC_VDEC_SETUP_DEFAULTS, nullptr, 0);
        decoder->auxinfo(decoder, 0, MC_VDEC_SETUP_MODE, nullptr, 0);
        decoder->auxinfo(decoder, 0, MC_VDEC_SETUP_PARSER, nullptr, 0);
        closeDecoder(g_avc);
        g_avc = decoder;
        return 0;
    }
    if (streamType == zeb::psi::stream_type::kHevc) {
        decoder = open_hevcin_Video_stream_ex(nullptr, nullptr, nullptr);
        if (!decoder) return -1;
        closeDecoder(g_hevc);
        g_hevc = decoder;
        return 0;
    }
    if (streamType == zeb::psi::stream_type::kMpeg2Video) {
        decoder = open_MPEGin_Video_stream_ex(nullptr, nullptr, nullptr);
        if (!decoder) return -1;
        decoder->auxinfo(decoder, 0xF10, MC_VDEC_SETUP_DEFAULTS, nullptr, 0);
        decoder->auxinfo(decoder, 0, MC_VDEC_SETUP_MODE, nullptr, 0);
        decoder->auxinfo(decoder, 0, MC_VDEC_SETUP_PARSER, nullptr, 0);
        decoder->auxinfo(decoder, 1, MC_VDEC_SETUP_FIELDS, nullptr, 0);
        decoder->auxinfo(decoder, 0, MC_VDEC_SETUP_DISPLAY, nullptr, 0);
        g_mp2vParserState = kMp2vWaitSequence;
        g_mp2vPicture.clear();
        g_mp2vRecord = mc_mp2v_picture{};
        closeDecoder(g_mp2v);
        g_mp2v = decoder;
        return 0;
    }
    return -1;
}

void _codec_CloseVideoDecoders(void) {
    {
        std::lock_guard<std::mutex> copy(g_avcCopyLock);
        closeDecoder(g_avc);
        g_nal.clear();
    }
    closeDecoder(g_hevc);
    closeDecoder(g_mp2v);
}

mc_stream_object_t *_codec_GetAvcDecoder(void) { return g_avc.load(); }

void _codec_SetVideoState(int state) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    g_decodeState = state;
    g_videoRunning.notify_all();
}

void _codec_VideoStarted(u8 clearFirstPts) {
    std::lock_guard<std::mutex> timing(g_timingLock);
    g_decodeState = CODEC_VIDEO_RUNNING;
    g_videoRunning.notify_all();
    g_firstPicture = true;
    if (clearFirstPts) g_firstPts = 0;
    g_firstTick = 0;
}

void _codec_ShowBlackPicture(void) {
    constexpr int kWidth = 1920, kHeight = 1080;
    constexpr size_t kLuma = static_cast<size_t>(kWidth) * kHeight;
    static_assert(kLuma * 3 / 2 <= CODEC_PICTURE_BUFFER_BYTES, "the black picture fits");
    // Made for each stop and given back after the hand-over: kept, its 3 MB would stay resident
    // through all the play that follows.
    const std::unique_ptr<u8[]> black(new (std::nothrow) u8[kLuma * 3 / 2]);
    if (!black) return;
    std::memset(black.get(), 0, kLuma);
    std::memset(black.get() + kLuma, 128, kLuma / 2);
    std::lock_guard<std::mutex> timing(g_timingLock);
    MC_Codec_RenderCallback_t callback = g_render.load();
    if (callback) callback(black.get(), kWidth, kHeight, g_view.load(), 16.0f / 9.0f);
}

float _codec_GetAspectRatio(u32 aspectRatioInformation, u32 sarWidth, u32 sarHeight, u32 width, u32 height) {
    if (aspectRatioInformation == 2) return 4.0f / 3.0f;
    if (aspectRatioInformation == 3) return 16.0f / 9.0f;
    // The view draws the display shape: a sample aspect alone would make 1920x1080 at 1:1 a square.
    if (sarWidth && sarHeight && width && height)
        return static_cast<float>(static_cast<double>(sarWidth) * width / (static_cast<double>(sarHeight) * height));
    return 16.0f / 9.0f;
}

int _codec_checkAndGetFrameRate(u32 code, u32 *num, u32 *den) {
    static const u32 kRates[9][2] = {{0, 0},  {24000, 1001}, {24, 1}, {25, 1},     {30000, 1001},
                                     {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};
    if (code == 0) return 0;
    if (code > 8) {
        std::printf("[%s] unsupported frame_rate_code:%d\n", "_codec_checkAndGetFrameRate", static_cast<int>(code));
        return -1;
    }
    *num = kRates[code][0];
    *den = kRates[code][1];
    return 0;
}

i64 _codec_FrameDuration(u32 num, u32 den) {
    if (num == 0 || den == 0) return 0;
    return static_cast<i64>(kTicksPerSecond) * den / num;
}

}  // extern "C"
