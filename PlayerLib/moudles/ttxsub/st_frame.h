#pragma once
// Inside the teletext and subtitle component: the OS wrappers, the guarded display calls, the open
// mode, the PES intakes and the five tasks with their queues. The decoders build on these.
//
// Locks: g_stlock guards the stored ES records and is never held while another lock is taken; the
// display-driver table lock is a leaf, never held during a callback; the subtitle decoder lock
// guards each segment's decoding and the release of the PES buffers.

#include "st_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ST_QUEUE_MSG_SIZE 32
#define ST_QUEUE_DEPTH 100
#define ST_TASK_STACK 65536
#define ST_POLL_WAIT_MS 20
// A receive or semaphore time-out that waits without end.
#define ST_WAIT_FOREVER (-1)
#define ST_LINK_PERIOD_MS 250
#define ST_DISPLAY_PERIOD_MS 50
// Bytes of the PES header of a teletext packet (PES_header_data_length 0x24).
#define ST_TELETEXT_PES_HEADER 45
#define ST_SUBTITLE_PES_BUFFERS 10
#define ST_SUBTITLE_PES_MAX 65542
#define ST_NO_PTS (-1)

// OS wrappers: each calls its slot when the table is registered, else returns 0 (NULL for the
// allocator) without effect.
i32 module_TaskCreate(ST_TaskEntry_T entry, u32 stackSize, u32 priority, u32 *taskId);
void module_TaskWait(u32 ms);
i32 module_TaskDelete(u32 taskId);
i32 module_QueueCreate(void **queue);
i32 module_QueueDelete(void *queue);
i32 module_QueueReceive(void *queue, void *msg, i32 timeoutMs);
i32 module_QueueSend(void *queue, const void *msg);
i32 module_SemaphoreCreate(u32 count, void **sem);
i32 module_SemaphoreDelete(void *sem);
i32 module_SemaphoreGet(void *sem, i32 timeoutMs);
i32 module_SemaphoreRelease(void *sem);
void *module_MemoryAllocate(u64 size);
void module_MemoryFree(void *block);
// 1 when every slot the teletext and subtitle sides need is registered.
int module_OsDriversComplete(void);

// The inner display table: trampolines that look the host's entry up at call time.
void ST_RegisterDisplayCallbackInit(void);
int module_DisplayTableComplete(void);

// Guarded display calls, the only way the decoders reach the host.
void module_DrawBitmap(u16 displayWidth, u16 displayHeight, u16 x, u16 y, const Bitmap_T *bitmap);
void module_DrawBmp(u16 displayWidth, u16 displayHeight, u16 x, u16 y, i64 size, const u8 *image);
void module_FillBox(const Rect_T *rect, i64 colourIndex);
// Clipped to 720 x 576; calls out only in modes 3 and 4.
void module_TransparentBox(const Rect_T *rect);
void module_DisplayStart(void);
void module_DisplayEnd(void);
// CloseVideo once until OpenVideo gives the video back.
void module_CloseVideo(void);
void module_OpenVideo(void);
void module_RectReset(Rect_T *rect, u16 x, u16 y, u16 width, u16 height);
// The host's TransparentBox without the mode guard (object close).
void module_HostTransparentBox(const Rect_T *rect);
// Returns once no guarded display call that saw an open object is still running. Called by the
// close after it changed the mode; never from a display callback.
void module_WaitForHostDraws(void);

// The open mode and the initialised flags of the modes.
u32 module_GetObjectType(void);
int module_ModeInitialised(u32 mode);
int ObjectOpen(u32 mode);
int ObjectClose(void);

// g_stlock, made on first use; guards the stored ES records and the page calls, taken alone.
u32 *module_stlock(void);

// Selected teletext page (100..899; others are ignored) and the subtitle page ids.
void module_teletextSelectPage(u32 page);
u32 module_teletextGetSelectedPage(void);
void subtitleSetPageID(u16 compositionPageId, u16 ancillaryPageId);
u16 module_GetAudioPid(void);

// Start of the two sides: their queues and tasks. Each builds once; 0 or -1.
int teletextInit(void);
int subtitleInit(void);

// PES intakes, on the PES task: check the packet and queue it for the component's tasks.
int module_teletextGetPes(const u8 *packet, u64 length);
int module_subtitleGetPes(const u8 *packet, u64 length);
// Makes every subtitle segment queued so far stale (object close); their buffers are still given
// back by their end markers.
void module_release_buffer(void);
// PES buffers of the subtitle side in use.
u32 module_SubtitleBuffersInUse(void);

// Teletext main queue message: a PES payload from its data_identifier on.
typedef struct {
    u64 length;
    u8 *block;  // owned by the receiver
    u8 zero[16];
} ST_TeletextPesMsg_T;

// Teletext OSD queue message.
typedef struct {
    u64 kind;      // 2 page or header, 3 subtitle row
    u64 fullPage;
    u64 count;     // 46-byte packets
    u8 *packets;   // owned by the receiver
} ST_TeletextOsdMsg_T;

// Subtitle segment queue message; a NULL segment ends a PES packet and carries its buffer index.
typedef struct {
    const u8 *segment;
    u64 sizeOrIndex;
    i64 pts;    // of the PES packet, 90 kHz; ST_NO_PTS without one
    u64 epoch;  // segments of an earlier epoch are stale
} ST_SegmentMsg_T;

// What the decoders put into the five tasks. A task with an empty stage only gives back what it
// receives.
typedef struct {
    void (*teletextOsd)(const ST_TeletextOsdMsg_T *msg);           // task 0
    void (*teletextPacket)(const u8 *block, u64 length);           // task 1
    // Tasks 2 (every 250 ms) and 3 (every 50 ms) while their stage returns nonzero; after a 0, or
    // without a stage, the task sleeps until woken.
    int (*showLink)(void);
    int (*displayTick)(void);
    void (*subtitleSegment)(const u8 *segment, u64 size, i64 pts);  // task 4, under the decoder lock
    void (*subtitlePacketEnd)(void);  // task 4, under the decoder lock, after a packet's segments
} ST_EngineStages_T;
// Sets the stages and wakes tasks 2 and 3.
void module_SetEngineStages(const ST_EngineStages_T *stages);
// Wake task 2 (page links) or task 3 (subtitle display) for a round at once, when work for it
// came. Any thread.
void module_WakeLinkTask(void);
void module_WakeDisplayTask(void);
// Sets only the three teletext stages (tasks 0 to 2) and wakes task 2.
void module_SetTeletextStages(const ST_EngineStages_T *stages);

// The teletext OSD queue (1), to which the teletext decoder hands its display work.
void *module_GetOsdQueue(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ST_TeletextPesMsg_T) == ST_QUEUE_MSG_SIZE, "main queue message is 32 bytes");
static_assert(sizeof(ST_TeletextOsdMsg_T) == ST_QUEUE_MSG_SIZE, "OSD queue message is 32 bytes");
static_assert(sizeof(ST_SegmentMsg_T) == ST_QUEUE_MSG_SIZE, "segment queue message is 32 bytes");
#endif
