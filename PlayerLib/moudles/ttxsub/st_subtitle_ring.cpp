// Subtitle display timing: the picture ring, the audio clock ring, the display task's round and the
// page time-out.

#include "st_subtitle_ring.h"

#include <array>
#include <atomic>
#include <mutex>

#include "ks_os.h"
#include "mw_timer.h"
#include "st_frame.h"

namespace {

constexpr i64 kPtsModulus = i64{1} << 33;
constexpr i64 kMaxPts = kPtsModulus - 1;
constexpr i64 kTicksPerPts = 300;  // 27 MHz to 90 kHz
constexpr i64 kPtsPerMs = 90;
constexpr u16 kClearAllWidth = 1920;
constexpr u16 kClearAllHeight = 1080;

// g_stSubtitleQueueSem: the picture ring. A leaf lock.
std::mutex g_stSubtitleQueueSem;
struct PictureRing {
    u16 read = 0;
    u16 write = 0;
    std::array<SubtitleDisplayItem_T, ST_SUBTITLE_RING_ITEMS> items{};
};
PictureRing g_pictures;

// g_stAudioPtsQueueSem: the audio clock ring and the pacing audio PID. A leaf lock.
std::mutex g_stAudioPtsQueueSem;
struct AudioPtsEntry {
    bool valid = false;
    i64 pts = 0;
    u64 pushedMs = 0;  // monotonic clock when it came
};
struct AudioPtsRing {
    u64 read = 0;
    u64 write = 0;
    std::array<AudioPtsEntry, ST_AUDIO_PTS_RING_ENTRIES> entries{};
    u16 pid = 0;
    // A round found no clock: nothing can show until one comes, so its push wakes the display task.
    bool roundsWait = false;
};
AudioPtsRing g_audioPts;

// g_SubTitileTimerRefId: the page time-out timer, opened once.
std::atomic<u32> g_SubTitileTimerRefId{TIMER_INVALID_ID};
std::once_flag g_displayOnce;

// How far `pts` lies ahead of `clock` on the 33-bit circle, 0 .. 2^33-1.
i64 ahead(i64 pts, i64 clock) { return ((pts - clock) % kPtsModulus + kPtsModulus) % kPtsModulus; }

bool waits(const SubtitleDisplayItem_T &item, i64 audioPts) {
    if (item.pts == 0) return false;
    const i64 d = ahead(item.pts, audioPts);
    return d > 0 && d < ST_SUBTITLE_MAX_WAIT;
}

void module_TimerTimeout(u64) {
    Rect_T rect;
    module_RectReset(&rect, 0, 0, kClearAllWidth, kClearAllHeight);
    module_TransparentBox(&rect);
}

// The audio clock as it stands now (90 kHz), from the newest entry less the engine's lead plus the
// time since it came; the ring is emptied, so a clock that stopped coming shows nothing at the next
// round. 0 when no entry came since the last round; the next push then wakes the display task.
i64 takeAudioPts() {
    AudioPtsEntry newest;
    {
        std::lock_guard<std::mutex> guard(g_stAudioPtsQueueSem);
        const u64 write = g_audioPts.write % ST_AUDIO_PTS_RING_ENTRIES;
        newest = g_audioPts.entries[(write + ST_AUDIO_PTS_RING_ENTRIES - 1) % ST_AUDIO_PTS_RING_ENTRIES];
        g_audioPts.roundsWait = !newest.valid;
        if (!newest.valid) return 0;
        for (AudioPtsEntry &entry : g_audioPts.entries) entry.valid = false;
        g_audioPts.read = write;
    }
    const u64 now = KS_OsMsecCountGet();
    const u64 sinceMs = now > newest.pushedMs ? now - newest.pushedMs : 0;
    const i64 since = static_cast<i64>(sinceMs % static_cast<u64>(kPtsModulus)) * kPtsPerMs;
    // On the 33-bit circle, as the pictures' times are compared; 0 would mean no clock, and the
    // tick after it stands in.
    const i64 clock = ((newest.pts - ST_AUDIO_PTS_LEAD + since) % kPtsModulus + kPtsModulus) % kPtsModulus;
    return clock == 0 ? 1 : clock;
}

void showPicture(SubtitleDisplayItem_T &item) {
    const u32 timer = g_SubTitileTimerRefId.load();
    if (item.clearFirst) {
        TIMER_StopAppTimer(timer);
        Rect_T rect;
        module_RectReset(&rect, 0, 0, item.displayWidth, item.displayHeight);
        module_TransparentBox(&rect);
        if (item.timeoutMs > 0) {
            TIMER_SetTimerParameter(timer, static_cast<u64>(item.timeoutMs), module_TimerTimeout, 0, 0);
            TIMER_StartAppTimer(timer);
        }
    }
    if (item.image) {
        module_DrawBmp(item.displayWidth, item.displayHeight, item.x, item.y, item.size, item.image);
        module_MemoryFree(item.image);
        item.image = nullptr;
    }
}

// Drops the queued pictures with a PTS above `above`.
void dropPictures(i64 above) {
    std::lock_guard<std::mutex> guard(g_stSubtitleQueueSem);
    for (u16 index = 0; index < ST_SUBTITLE_RING_ITEMS; ++index) {
        SubtitleDisplayItem_T &slot = g_pictures.items[index];
        if (!slot.valid || slot.pts <= above) continue;
        module_MemoryFree(slot.image);
        slot.image = nullptr;
        slot.valid = 0;
        if (index == g_pictures.read % ST_SUBTITLE_RING_ITEMS)
            g_pictures.read = static_cast<u16>((index + 1) % ST_SUBTITLE_RING_ITEMS);
    }
}

}  // namespace

extern "C" {

void module_SaveSubtitleInfo(const SubtitleDisplayItem_T *item) {
    if (!item) return;
    std::lock_guard<std::mutex> guard(g_stSubtitleQueueSem);
    if (g_pictures.write >= ST_SUBTITLE_RING_ITEMS) g_pictures.write = 0;
    SubtitleDisplayItem_T &slot = g_pictures.items[g_pictures.write];
    if (g_pictures.write == g_pictures.read && slot.valid) {
        module_MemoryFree(slot.image);
        g_pictures.read = static_cast<u16>((g_pictures.read + 1) % ST_SUBTITLE_RING_ITEMS);
    }
    slot = *item;
    slot.valid = 1;
    ++g_pictures.write;
}

int module_GetSubtitleInfo(SubtitleDisplayItem_T *item, i64 audioPts) {
    if (!item || audioPts == 0) return -1;
    std::lock_guard<std::mutex> guard(g_stSubtitleQueueSem);
    if (g_pictures.read == ST_SUBTITLE_RING_ITEMS) g_pictures.read = 0;
    if (g_pictures.read > ST_SUBTITLE_RING_ITEMS) return -1;
    for (u16 n = 0; n < ST_SUBTITLE_RING_ITEMS; ++n) {
        const u16 index = static_cast<u16>((g_pictures.read + n) % ST_SUBTITLE_RING_ITEMS);
        SubtitleDisplayItem_T &slot = g_pictures.items[index];
        if (!slot.valid) continue;
        if (waits(slot, audioPts)) return -1;
        *item = slot;
        slot.valid = 0;
        slot.image = nullptr;
        g_pictures.read = static_cast<u16>(index + 1);
        return 0;
    }
    return -1;
}

void module_CleanAllSubtitleInfo(void) { dropPictures(0); }

void ST_CleanAllSubtitleData(void) { module_CleanAllSubtitleInfo(); }

void module_DropAllSubtitleInfo(void) { dropPictures(-1); }

int Module_UpdatePTSByAudioQueue(i64 clock27MHz) {
    const i64 pts = clock27MHz / kTicksPerPts;
    if (pts < 0 || pts > kMaxPts) return -1;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(g_stAudioPtsQueueSem);
        if (g_audioPts.write >= ST_AUDIO_PTS_RING_ENTRIES) g_audioPts.write = 0;
        AudioPtsEntry &entry = g_audioPts.entries[g_audioPts.write];
        if (g_audioPts.write == g_audioPts.read && entry.valid)
            g_audioPts.read = (g_audioPts.read + 1) % ST_AUDIO_PTS_RING_ENTRIES;
        entry = AudioPtsEntry{true, pts, KS_OsMsecCountGet()};
        ++g_audioPts.write;
        wake = g_audioPts.roundsWait;
        g_audioPts.roundsWait = false;
    }
    if (wake) module_WakeDisplayTask();
    return 0;
}

u16 module_SetAudioPid(u16 pid) {
    {
        std::lock_guard<std::mutex> guard(g_stAudioPtsQueueSem);
        if (pid != g_audioPts.pid) {
            const bool roundsWait = g_audioPts.roundsWait;
            g_audioPts = AudioPtsRing{};
            g_audioPts.pid = pid;
            g_audioPts.roundsWait = roundsWait;
        }
    }
    module_CleanAllSubtitleInfo();
    return pid;
}

u16 ST_SetAudioPid(u16 pid) { return module_SetAudioPid(pid); }

u16 module_GetAudioPid(void) {
    std::lock_guard<std::mutex> guard(g_stAudioPtsQueueSem);
    return g_audioPts.pid;
}

int module_InitDisplay(void) {
    std::call_once(g_displayOnce, [] { g_SubTitileTimerRefId = TIMER_OpenAppTimer(); });
    return g_SubTitileTimerRefId.load() == TIMER_INVALID_ID ? -1 : 0;
}

int module_SubtitleDisplayTick(void) {
    const i64 audioPts = takeAudioPts();
    if (audioPts == 0) return 0;
    SubtitleDisplayItem_T item{};
    while (module_GetSubtitleInfo(&item, audioPts) == 0) showPicture(item);
    return 1;
}

}  // extern "C"
