#pragma once
// The teletext and subtitle component: fed with the PES packets of one elementary stream at a time
// (EBU teletext or DVB subtitles), it works in tasks of its own and draws through ten display
// callbacks that the host registers. It reaches the system only through its OS-driver table.
//
// At most one object is open: every open first closes subtitles, teletext and teletext subtitles,
// in this order. Functions return 0 or -1 unless stated.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ST_DISPLAY_WIDTH 720
#define ST_DISPLAY_HEIGHT 576
#define ST_TELETEXT_KIND 3
#define ST_SUBTITLE_KIND 4
#define ST_TELETEXT_MAX_PAGES 10
// PES filters are started only for PIDs in this range.
#define ST_MIN_PID 1
#define ST_MAX_PID 8190

// The open display object.
typedef enum {
    DAFAULT_MODE = 0,         // nothing open
    TELECAPTION_MODE = 1,     // teletext pages
    VIDEOCAPTION_MODE = 2,    // video caption (never opens)
    SUBTITLETEXT_MODE = 3,    // teletext subtitles
    SUBTITLEBITMAP_MODE = 4,  // DVB subtitles
} ObjectMode_T;

typedef struct {
    u8 teletextType;  // 1..5
    u8 magazine;      // 0..7
    u8 page;          // two BCD digits
    u8 spare0;
    u8 language[3];   // ISO 639 code
    u8 spare1;
} TeletextPage_T;

// Written by the play task from the PMT's teletext descriptor.
typedef struct {
    u32 kind;      // 3
    u32 language;  // language index; the play task writes 0
    u16 pid;
    u8 streamType;
    u8 spare0;
    u8 count;  // pages held, at most 10
    TeletextPage_T pages[ST_TELETEXT_MAX_PAGES];
    u8 spare1[3];
} TeletextEsInfo_T;

// Written by the play task from one entry of the PMT's subtitling descriptor.
typedef struct {
    u32 kind;      // 4
    u32 language;  // language index
    u16 pid;
    u8 streamType;
    u8 spare0;
    u8 subtitlingType;
    u8 spare1;
    u16 compositionPageId;
    u16 ancillaryPageId;
    u16 spare2;
} SubtitleEsInfo_T;

typedef struct {
    u16 x;
    u16 y;
    u16 width;
    u16 height;
} Rect_T;

// What DrawBitmap receives.
typedef struct {
    u32 format;      // always 2
    u32 objectMode;  // 1 teletext output, 4 a DVB subtitle region
    u64 x;
    u64 y;
    u64 width;
    u64 height;
    u8 bitsPerPixel;
    u8 lastRegion;
    u8 *colourPlane;      // one palette index per pixel
    u8 *foregroundPlane;  // 1 where a glyph pixel is set (teletext only)
    u8 clut[256];         // 64 RGBA entries (DVB subtitles only)
} Bitmap_T;

// The OS-driver table: the only way the component reaches the system. Results are 0 or -1.
typedef void (*ST_TaskEntry_T)(void);
typedef struct {
    i32 (*TaskCreate)(ST_TaskEntry_T entry, u32 stackSize, u32 priority, u32 *taskId);
    void (*TaskWait)(u32 ms);
    i32 (*TaskDelete)(u32 taskId);
    i32 (*QueueCreate)(void **queue);
    i32 (*QueueDelete)(void *queue);
    // 32-byte messages; time-out 0 does not wait, -1 waits for ever.
    i32 (*QueueReceive)(void *queue, void *msg, i32 timeoutMs);
    i32 (*QueueSend)(void *queue, const void *msg);
    i32 (*SemaphoreCreate)(u32 count, void **sem);
    i32 (*SemaphoreDelete)(void *sem);
    i32 (*SemaphoreGet)(void *sem, i32 timeoutMs);
    i32 (*SemaphoreRelease)(void *sem);
    void *(*MemoryAllocate)(u64 size);
    void (*MemoryFree)(void *block);
    void (*Print)(const char *format, ...);
} OsDrivers_T;

// Display callbacks; each is called only while both its context and its function are set, with the
// context first. Records and images are valid only during the call.
typedef void (*ST_DisplayCallback_T)(void *ctx);
typedef void (*ST_TransparentBoxCallback_T)(void *ctx, const Rect_T *rect);
typedef void (*ST_FillBoxCallback_T)(void *ctx, const Rect_T *rect, i64 colourIndex);
typedef void (*ST_DrawBitmapCallback_T)(void *ctx, u16 displayWidth, u16 displayHeight, u16 x, u16 y,
                                        const Bitmap_T *bitmap);
typedef void (*ST_DrawBmpCallback_T)(void *ctx, u16 displayWidth, u16 displayHeight, u16 x, u16 y, i64 size,
                                     const u8 *image);

// The record of ST_RegisterDisplayDrivers: OpenVideo to DrawBitmap (not DrawBmp).
typedef struct {
    void *openVideoCtx;
    ST_DisplayCallback_T openVideo;
    void *closeVideoCtx;
    ST_DisplayCallback_T closeVideo;
    void *displayStartCtx;
    ST_DisplayCallback_T displayStart;
    void *displayEndCtx;
    ST_DisplayCallback_T displayEnd;
    void *displayHideCtx;
    ST_DisplayCallback_T displayHide;
    void *displayShowCtx;
    ST_DisplayCallback_T displayShow;
    void *transparentBoxCtx;
    ST_TransparentBoxCallback_T transparentBox;
    void *fillBoxCtx;
    ST_FillBoxCallback_T fillBox;
    void *drawBitmapCtx;
    ST_DrawBitmapCallback_T drawBitmap;
} ST_DisplayDriverPairs_T;

// Creates the locks, registers the OS-driver table and starts the teletext side and then the
// subtitle side (their queues and tasks); returns the subtitle side's result. Once per process.
int ST_Init(void);
int ST_RegisterOsDrivers(void);

// The host's display callbacks, before or after ST_Init.
void ST_RegisterOpenVideo(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterCloseVideo(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterDisplayStart(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterDisplayEnd(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterDisplayHide(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterDisplayShow(void *ctx, ST_DisplayCallback_T callback);
void ST_RegisterTransparentBox(void *ctx, ST_TransparentBoxCallback_T callback);
void ST_RegisterFillBox(void *ctx, ST_FillBoxCallback_T callback);
void ST_RegisterDrawBitmap(void *ctx, ST_DrawBitmapCallback_T callback);
void ST_RegisterDrawBmp(void *ctx, ST_DrawBmpCallback_T callback);
void ST_RegisterDisplayDrivers(const ST_DisplayDriverPairs_T *drivers);

// Objects. Opens return -1 for a record of the wrong kind or when the object cannot open (the
// closes have run all the same); a PID outside 1..8190 opens the object without a PES filter.
int ST_TeletextOpen(TeletextEsInfo_T info);
// Opens teletext subtitles on page (magazine x 100, 800 for magazine 0) + the two BCD digits.
int ST_TeletextSubtitleOpen(u8 magazine, u8 bcdPage, TeletextEsInfo_T info);
int ST_SubtitleOpen(SubtitleEsInfo_T info);
int ST_TeletextClose(void);
int ST_TeletextSubtitleClose(void);
int ST_SubtitleClose(void);
// The three closes; the OR of their results.
int ST_ObjectClose(void);

// Start or stop the PES filter of a record's PID when its kind matches and the PID is in range.
int ST_StartTeletextFilter(TeletextEsInfo_T info);
int ST_CloseTeletextFilter(TeletextEsInfo_T info);
int ST_StartSubTitleFilter(SubtitleEsInfo_T info);
int ST_CloseSubTitleFilter(SubtitleEsInfo_T info);

// One whole PES packet of the open stream, routed by the open mode; called on the PES task, the
// caller keeps the packet. -1 with nothing open.
int ST_PesPacketSend(const u8 *packet, u64 length);
int PesPacketSend(const u8 *packet, u64 length);

// The audio PID whose clock paces subtitles; returns the PID.
u16 ST_SetAudioPid(u16 pid);

// The 256-entry RGBA palette the bitmaps' indices refer to, and 8 bits per pixel while an object
// is open (0 otherwise).
void ST_GetCurPalette(u8 **palette, u8 *bitsPerPixel);

// Teletext pages 100..899: Up, Down and Original only while teletext pages are open; Home and Set
// in any mode. Out-of-range pages are ignored.
void ST_teletextUpPage(void);
void ST_teletextDownPage(void);
void ST_teletextHomePage(void);
void ST_teletextOriginalPage(void);
void ST_teletextSetPage(u32 page);
void ST_teletextSetDefaultPage(void);
u32 ST_teletextGetPage(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(TeletextPage_T) == 8, "teletext page entry is 8 bytes");
static_assert(sizeof(TeletextEsInfo_T) == 96, "TeletextEsInfo_T is 96 bytes");
static_assert(offsetof(TeletextEsInfo_T, pid) == 8 && offsetof(TeletextEsInfo_T, streamType) == 10 &&
                  offsetof(TeletextEsInfo_T, count) == 12 && offsetof(TeletextEsInfo_T, pages) == 13,
              "TeletextEsInfo_T layout");
static_assert(sizeof(SubtitleEsInfo_T) == 20, "SubtitleEsInfo_T is 20 bytes");
static_assert(offsetof(SubtitleEsInfo_T, pid) == 8 && offsetof(SubtitleEsInfo_T, subtitlingType) == 12 &&
                  offsetof(SubtitleEsInfo_T, compositionPageId) == 14 &&
                  offsetof(SubtitleEsInfo_T, ancillaryPageId) == 16,
              "SubtitleEsInfo_T layout");
static_assert(sizeof(Rect_T) == 8, "Rect_T is four u16");
static_assert(sizeof(OsDrivers_T) == 14 * sizeof(void *), "fourteen OS slots");
#endif
