#pragma once
// Compressed audio output (MPEG audio, AAC in ADTS, AAC in LATM/LOAS converted to ADTS, and AC-3 /
// E-AC-3 while the PCM path is off) through the system's audio file stream parser and audio queue,
// and the audio clock on the 27 MHz time base derived from what the queue played.
//
// The task "AudioQueue" parses and enqueues; the feeder thread puts chunks into the audio ES ring
// through _codec_audio_auxinfo_fifo; the application timer publishes the clock every 5 ms while an
// output exists (-1 once none does).
//
// Locks (each taken alone): the ES ring lock, the last-received-time lock, the clock lock, the
// output lock (the output pointer, its started flag, frame time and format as the feeder reads them,
// and the cached position), and per output its buffer mutex (task and queue thread).

#include "ks_types.h"
#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AUDIOQUEUE_MSG_START = 0,    // destroy any output, empty the ring, open a new file stream
    AUDIOQUEUE_MSG_STOP = 1,     // destroy the output, empty the ring
    AUDIOQUEUE_MSG_SILENCE = 2,  // 2048 bytes of silence as one packet into the output
    AUDIOQUEUE_MSG_VOLUME = 3,   // apply the current volume
} AudioQueueMsg_e;

// Creates the locks and the "AudioQueue" task (once); returns 0. The application timers must run.
int MC_Codec_AudioQueueInit(void);
// Posts a command, with a KS copy of the data when given; the send result, -1 when no copy.
int MC_Codec_AudioQueueSendMsg(u32 command, const void *data, u32 length);
// 0 to 100; applied by message 3.
void MC_Codec_SetVolume(int volume);
int MC_Codec_GetVolume(void);
// The published audio clock (27 MHz) carried on to the moment of reading, -1 for none.
i64 _codec_GetAudioQueuePts(void);
// The audio fifo's output callback for stream types 3, 4, 15 and 17 (option 0xD1000, 82-byte info).
int _codec_audio_auxinfo_fifo(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
void _codec_clearAudioEsFifo(void);

#ifdef __cplusplus
}

namespace codec_audio {

// The play rate the drift asks for (1.0 also when nothing needs bending).
double chooseRate(int ringEntries, bool timeError, i64 drift, i64 delayMs);
// True when a drift (ticks) restarts the output.
bool driftTooLarge(i64 drift);
// The clock published from a cached position and its age (ms); -1 when none or too old.
i64 clockFrom(i64 cachedPts, u64 cacheTick, u64 now);
// Entries in the ES ring.
u32 esRingCount();
// The line every failed call of the audio service prints: its name, the status as four
// characters and as a number.
void printAudioError(const char *call, i32 err);

}  // namespace codec_audio
#endif
