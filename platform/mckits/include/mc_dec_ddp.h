#pragma once
// The AC-3/E-AC-3 decoder kit: a decoder stream object (the slots of mc_stream_object.h) that takes
// compressed frames through copybytes and writes 16-bit interleaved PCM into the output buffer given
// with MC_DDP_SET_OUTPUT. Every other exchange goes through auxinfo with the options below.

#include <stddef.h>

#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

// auxinfo options.
#define MC_DDP_SET_OUTPUT 0x10001u           // info: mc_ddp_output_t, size 16
#define MC_DDP_APPLY_SETTINGS 0x10002u       // no info
#define MC_DDP_GET_PCM_FORMAT 0x10006u       // info: mc_ddp_pcm_format_t **, size 8
#define MC_DDP_GET_STATUS 0x10010u           // no info; returns MC_DDP_STATUS_* bits
#define MC_DDP_GET_PARSE_SETTINGS 0x10011u   // info: mc_ddp_parse_settings_t, size 1024
#define MC_DDP_PUT_PARSE_SETTINGS 0x10012u   // info: mc_ddp_parse_settings_t, size 1024
#define MC_DDP_INIT_FRAME_PARSER 0x10202u    // no info

// Status bits of MC_DDP_GET_STATUS: the last copybytes produced PCM.
#define MC_DDP_STATUS_PCM_READY 0x1u

// Where the PCM of the next copybytes goes: size holds the buffer's capacity going in and the bytes
// written coming out. The kit keeps the pair's address until that copybytes, which writes it back.
typedef struct {
    u8 *data;
    u32 size;
    u32 reserved;
} mc_ddp_output_t;

// The kit's parse settings, read and written back whole by the engine; the kit keeps them as given.
typedef struct {
    u32 version;
    u8 mode;  // the engine writes 0
    u8 reserved[1019];
} mc_ddp_parse_settings_t;

// The PCM the kit produces (the engine reads the sample rate, bytes per sample and channel count).
typedef struct {
    u32 reserved0[4];
    u32 frames_per_block;  // samples per channel in the last block
    u32 bit_rate;          // kbit/s of the last frame
    u32 sample_rate;       // Hz
    u32 reserved28[2];
    u32 bytes_per_sample;  // 2
    u32 channel_number;    // 2: interleaved stereo
    u32 source_channels;   // channels of the coded stream before the downmix
    u32 reserved48;
} mc_ddp_pcm_format_t;

// A new decoder; NULL when libavcodec cannot make one. Closed through its done and free slots.
mc_stream_object_t *open_DDPin_Audio_stream(void);

#ifdef __cplusplus
}

static_assert(sizeof(mc_ddp_output_t) == 16, "output pair size");
static_assert(offsetof(mc_ddp_output_t, size) == 8, "output pair layout");
static_assert(sizeof(mc_ddp_parse_settings_t) == 1024, "parse settings size");
static_assert(offsetof(mc_ddp_parse_settings_t, mode) == 4, "parse settings layout");
static_assert(sizeof(mc_ddp_pcm_format_t) == 52, "PCM format record size");
static_assert(offsetof(mc_ddp_pcm_format_t, sample_rate) == 24, "PCM format record layout");
static_assert(offsetof(mc_ddp_pcm_format_t, bytes_per_sample) == 36, "PCM format record layout");
static_assert(offsetof(mc_ddp_pcm_format_t, channel_number) == 40, "PCM format record layout");
#endif
