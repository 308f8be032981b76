#pragma once
// Subtitle display timing: decoded subtitle pictures wait in a ring of 100 until the audio clock
// reaches their presentation time; the display task (every 50 ms while the clock comes) hands each
// due picture to the host's DrawBmp, clears the subtitle area before a new page and arms the page
// time-out, which clears it again.
//
// Writers: the DVB subtitle segment task and the teletext OSD task (pictures), the playback engine's
// audio threads (clock), the play task and the main thread (PID change, drops). Reader: the display
// task. Each ring has its own lock, a leaf: the picture ring may be filled while the subtitle
// decoder lock is held, never the other way round.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ST_SUBTITLE_RING_ITEMS 100
#define ST_AUDIO_PTS_RING_ENTRIES 100
// A picture this far ahead of the audio clock (5 s of 90 kHz) or more is shown at once.
#define ST_SUBTITLE_MAX_WAIT 450000
// How far ahead of what is heard the playback engine sends its audio clock (400 ms of 90 kHz).
#define ST_AUDIO_PTS_LEAD 36000
// Time-out of a teletext subtitle row.
#define ST_TELETEXT_SUBTITLE_TIMEOUT_MS 4000

// One queued picture.
typedef struct {
    i64 pts;        // 90 kHz, 33 bits; 0 = show at the next tick
    i64 timeoutMs;  // the subtitle area is cleared this long after a clear-first picture
    u8 *image;      // PNG (st_png.h), module_MemoryAllocate'd; owned by the ring once saved; may be NULL
    u32 size;       // image bytes
    u16 x;
    u16 y;
    u16 displayWidth;   // the display x and y refer to (720 x 576 unless a DVB display definition says)
    u16 displayHeight;
    u8 valid;       // 1 while queued
    u8 clearFirst;  // 1: clear the subtitle area before this picture (first picture of a page)
} SubtitleDisplayItem_T;

// Queues a copy of the item (the ring takes its image). With the ring full the oldest picture is
// dropped and its image freed. A NULL item is ignored.
void module_SaveSubtitleInfo(const SubtitleDisplayItem_T *item);

// The next picture due at audio PTS audioPts (90 kHz): 0 and the item (its image now the caller's)
// when one is due, late, or more than 5 s ahead; -1 when the next one waits, none is queued, or for
// a NULL item or an audioPts of 0. Times compare modulo 2^33.
int module_GetSubtitleInfo(SubtitleDisplayItem_T *item, i64 audioPts);

// Drops every queued picture with a PTS above 0 (DVB subtitles); PTS 0 pictures (teletext
// subtitles) stay.
void module_CleanAllSubtitleInfo(void);
void ST_CleanAllSubtitleData(void);
// Drops every queued picture, PTS 0 included (teletext subtitles closing).
void module_DropAllSubtitleInfo(void);

// The audio clock in 27 MHz ticks (the playback engine sends audio clock + 400 ms every few ms):
// 0, or -1 without effect when clock / 300 is outside 0..2^33-1. The oldest entry gives way when
// the ring is full. Each entry keeps when it came: the display round works with the newest, less
// the lead, plus the time since.
int Module_UpdatePTSByAudioQueue(i64 clock27MHz);

// The audio PID whose clock paces the subtitles; a new PID empties the clock ring and drops the
// queued DVB subtitle pictures. Returns the PID. ST_SetAudioPid is this.
u16 module_SetAudioPid(u16 pid);

// Made once by subtitleInit: the two rings and the page time-out timer. 0, or -1 when no
// application timer is free (the display still works, without time-out).
int module_InitDisplay(void);

// One round of the display task (without its 50 ms wait): takes the audio clock as it stands (the
// clock ring emptied) and shows every picture due by it; 1. Without a clock since the last round it
// shows nothing and returns 0: no picture can show before the next clock comes, whose push wakes
// the display task (module_WakeDisplayTask).
int module_SubtitleDisplayTick(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(SubtitleDisplayItem_T) == 40, "SubtitleDisplayItem_T is 40 bytes");
#endif
