#pragma once
// The AC-3/E-AC-3 PCM path, on when the system version is 10.9 or 10.10: the decoder kit decodes
// each chunk to 16-bit PCM in the audio fifo's output callback (feeder thread), the blocks wait in
// a PCM ring, and the task "AudioCodec" plays them through a PCM audio queue, refilled from the
// queue's own thread, and keeps the PCM clock. With the path off the callback hands the chunks to
// the compressed-audio output.
//
// Locks: the decoder lock, then the decode lock, then the PCM ring lock; the PCM clock lock and
// the output lock (the PCM output record and its clock fields, between the task and the queue
// thread) are taken alone.

#include "audio_toolbox.h"
#include "ks_types.h"
#include "mc_dec_ddp.h"
#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AUDIOCODEC_MSG_START = 0,  // make and start the PCM queue for the format taken
    AUDIOCODEC_MSG_STOP = 1,   // stop and free it
} AudioCodecMsg_e;

// Turns the path on for "10.9…" and "10.10…" and returns MC_Codec_AudioCodecInit's result (0);
// otherwise the nonzero comparison result, and nothing changes.
int MC_Codec_SetOsVersion(const char *version);
int MC_Codec_AudioCodecInit(void);
u8 _codec_IsDolbyPathEnabled(void);
int MC_Codec_CreateDolbyDecoder(void);
int MC_Codec_DestroyDolbyDecoder(void);
void MC_Codec_clearAudioPcmFifo(void);
// The output callback for stream types 6 and 129.
int MC_Codec_DolbyStreamNotify(mc_stream_object_t *object, u32 offset, u32 option, void *info, u32 size);
// The published PCM clock (27 MHz), -1 for none.
i64 _audioCodec_GetPts(void);
void _codec_PutAudioPcm(const u8 *block, u32 length, i64 pts);
// Takes the oldest block into destination (16384 bytes); 0, or -1 when the ring is empty.
int _codec_GetAudioPcm(u32 *length, u8 *destination, i64 *pts);
u32 _codec_GetAudioPcmCount(void);

#ifdef __cplusplus
}

namespace codec_dolby {

constexpr u32 kPcmBlockBytes = 16384;

// The PCM queue's description for a format record: 16-bit signed packed at its rate and channel
// count, 48000 Hz stereo when either is 0.
AudioStreamBasicDescription pcmDescription(const mc_ddp_pcm_format_t &format);

}  // namespace codec_dolby
#endif
