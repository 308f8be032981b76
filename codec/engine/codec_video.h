#pragma once
// Video decoding and picture pacing: the video output callbacks queue elementary-stream chunks in the
// video ES ring (feeder thread); "videoProc" decodes them with the H.264, HEVC or MPEG-2 decoder kit
// into a store of 16 I420 pictures; "frameTask" hands each to the render callback when the audio
// clock reaches its time, or, without a clock, at its offset from the first picture.
//
// Locks: the video timing lock (decode state, first-picture fields, the decoders), inside it the
// frame-store lock and the video ES ring lock, each alone. The H.264 copybytes lock lies inside the
// timing lock. "videoProc"'s work lock is innermost (taken inside the store or ring lock).

#include "ks_types.h"
#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CODEC_PICTURE_BUFFER_BYTES 3145728u
#define CODEC_FRAME_SLOTS 16
#define CODEC_VIDEO_ES_ENTRIES 1000
#define CODEC_VIDEO_ES_MAX_CHUNK 4194303
#define CODEC_VIDEO_ES_SCRATCH 4194304u
#define CODEC_VIDEO_WINDOW_LIMIT 262144

// The picture hand-over: contiguous I420 valid only during the call, its size, the view given at
// registration and the display aspect ratio (width over height).
typedef void (*MC_Codec_RenderCallback_t)(u8 *picture, int width, int height, void *view, float aspect);

typedef enum { CODEC_VIDEO_RUNNING = 0, CODEC_VIDEO_PAUSED = 2 } CodecVideoState_e;

// A null callback is ignored.
void MC_Codec_RegisterRenderCallback(MC_Codec_RenderCallback_t callback, void *view);

// The two tasks ("frameTask", "videoProc"); once.
int _codec_VideoInit(void);

// Output callbacks of the video fifo's reader (option 0xD1000, 82-byte chunk record).
int _codec_avc_auxinfo_fifo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
int _codec_hevc_auxinfo_fifo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
int _codec_mp2v_auxinfo_fifo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);

// Video ES ring.
void _codec_PutVideoEs(const u8 *data, u32 length, i64 time);
int _codec_GetVideoEs(u32 *length, u8 *destination, i64 *time);
void _codec_clearVideoEsFifo(void);
u32 _codec_VideoEsCount(void);

// Frame store.
int _codec_PutFrame(const u8 *picture, int width, int height, i64 time);
void _codec_FreeFrame(int index);
u8 _codec_HasFrame(void);
int _codec_GetFrameBeforePts(i64 clock, u8 *destination, int *width, int *height, i64 *time, int *index);
int _codec_GetEarliestFrame(u8 *destination, int *width, int *height, i64 *time, int *index);

// Decoders: created for a start, closed (done with 0, then free) for a rebuild or stop.
int _codec_OpenVideoDecoder(u32 streamType);
void _codec_CloseVideoDecoders(void);
mc_stream_object_t *_codec_GetAvcDecoder(void);
// One chunk of the video ES ring through the H.264 decoder (the "videoProc" step).
void _codec_AvcDecodeEs(void);

// Used by play control around a rebuild: the decode state under the timing lock, and the
// first-picture fields of a start (clearFirstPts: option 0) or restart.
void _codec_SetVideoState(int state);
void _codec_VideoStarted(u8 clearFirstPts);
// The stop's black 1920x1080 picture, aspect 16:9, handed to the render callback.
void _codec_ShowBlackPicture(void);

// Display aspect ratio of a sequence: 2 is 4:3, 3 is 16:9, otherwise sar x width / height when all are
// set, else 16:9.
float _codec_GetAspectRatio(u32 aspectRatioInformation, u32 sarWidth, u32 sarHeight, u32 width, u32 height);
// MPEG frame_rate_code to *num / *den; code 0 keeps them. 0, or -1 for an unknown code.
int _codec_checkAndGetFrameRate(u32 code, u32 *num, u32 *den);
// 27 MHz ticks a picture at num/den: 27000000 x den / num; 0 for no rate.
i64 _codec_FrameDuration(u32 num, u32 den);

#ifdef __cplusplus
}

#include <chrono>
#include <vector>

namespace codec_video {

// Hands every stored picture due at `clock` (its time below it) to the render callback, oldest
// first, each slot freed; returns how many. frameTask does it in one pass: after the task was held
// back several are due at once, and one a pass, a pause apart, each came later than the last.
// `picture` takes each one's buffer; free slots then give back the buffers the store no longer
// needs (see the frame store).
int handOverDue(i64 clock, std::vector<u8> &picture);
// frameTask's pause after a pass at `clock`: until the earliest stored picture (`next`, -1 for none)
// falls due by the wall clock less a tenth (the audio clock runs up to 1.1 times as fast while its
// rate is bent), at least 0.5 and at most 5 ms; 2 ms while none is stored.
std::chrono::microseconds pauseBeforeNextPicture(i64 clock, i64 next);

// The frame-rate of the timing state (kept across services).
void currentFrameRate(u32 *num, u32 *den);
void setFrameRate(u32 num, u32 den);
// A finished picture's time by the rules (no time: last + D; first after a start: the decoder's;
// jump below last or more than a second ahead: store flushed and rebased; else last + D). hevc
// adds the drift trace and the channel reset past 10 s. Under the timing lock.
i64 pictureTime(const i64 *decoderTime, bool hevc);
float currentAspect();
// "videoProc" decodes the chunks waiting back to back while the store has room; otherwise it waits
// for a free slot (a full store) or for a chunk (an empty ES ring). A fixed pause between chunks
// would make each picture later than the last under load, until the store ran dry.
enum VideoWork { kChunkPut = 0, kSlotFreed = 1 };
// The count of work of a kind so far, read before looking for it.
u64 videoWorkSeen(VideoWork kind);
// Waits until work of the kind came after `seen` was read, at most `limit`; false when none came.
bool waitForVideoWork(VideoWork kind, u64 seen, std::chrono::milliseconds limit);

}  // namespace codec_video
#endif
