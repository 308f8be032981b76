#pragma once
// The MPEG-2 transport-stream demultiplexer kit: its records and its eight calls.
//
// Stream mode: the kit takes over the auxinfo slot (and the context slot) of the input fifo's
// reader; every MP2DMUX_CHUNK_INFO auxinfo call on the input fifo's writer makes it consume what the
// fifo holds. An added stream's bytes go to its output writer, one MP2DMUX_CHUNK_INFO auxinfo call
// with a chunk information record a chunk: video and other streams a PES payload a chunk, audio one
// frame a chunk. Times are 27 MHz ticks (PTS x 300), -1 when unknown.

#include <stddef.h>

#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

// The auxinfo option that announces a chunk, on the input writer and on the output writers.
#define MP2DMUX_CHUNK_INFO 0xD1000u
// Chunks are always shorter than this.
#define MP2DMUX_MAX_CHUNK 0x400000u
#define MP2DMUX_PACKET_SIZE 188u

typedef struct mp2dmux_tt mp2dmux_tt;

#pragma pack(push, 1)

// mp2DemuxNew's settings; the engine sets both flags to 1, the only way this kit works.
typedef struct {
    u32 reserved0;
    u32 stream_mode;      // 1: fed through stream objects
    u8 reserved8[60];
    u8 split_audio;       // 1: audio one frame a chunk
    u8 reserved69[59];
} mp2dmux_settings;

// mp2DemuxStreamModeInit's record.
typedef struct {
    mc_stream_object_t *input;  // the input fifo's reader
    u32 enable;                 // 1
    u8 reserved12[60];
} mp2dmux_stream_mode_init;

// What is known of the multiplex.
typedef struct {
    u32 program_count;        // programs of the PAT (program 0 not counted)
    u32 reserved4;
    u64 size;                 // bytes consumed so far
    u32 transport_stream_id;
    u32 packet_size;          // 188
    u32 pat_version;
    u8 reserved28[60];
} mp2dmux_file_info;

// One program, in PAT order.
typedef struct {
    u16 program_number;
    u16 pmt_pid;
    u16 pcr_pid;
    u16 reserved6;
    u32 pmt_version;
    u32 stream_count;         // elementary streams of the PMT
    u8 reserved16[86];
} mp2dmux_program_info;

// One elementary stream of a program, in PMT order.
typedef struct {
    u8 kind;                  // MP2DMUX_KIND_*
    u32 pid;
    u32 stream_type;
    u8 reserved9[156];
} mp2dmux_stream_format;

// mp2DemuxStreamModeAddStream's record.
typedef struct {
    mc_stream_object_t *output;  // the output fifo's writer
    u32 program_index;
    u32 stream_index;
    u8 reserved16[64];
} mp2dmux_add_stream;

// Travels with every MP2DMUX_CHUNK_INFO call; the input side reads nothing of it.
typedef struct {
    u32 reserved0;
    u32 pid;
    i32 length;               // bytes of the chunk
    u8 reserved12[20];
    i64 time;                 // 27 MHz, -1 when unknown
    u8 reserved40[42];
} mp2dmux_chunk_info;

#pragma pack(pop)

enum {
    MP2DMUX_KIND_OTHER = 0,
    MP2DMUX_KIND_VIDEO = 1,
    MP2DMUX_KIND_AUDIO = 2,
};

// The calls return 0 for success unless said otherwise.

// A demultiplexer allocating through get_rc's "malloc_ex" and "free_ex"; NULL when those are
// missing or memory is short. context is handed back to the resources.
mp2dmux_tt *mp2DemuxNew(mc_get_rc_fn get_rc, void *context, const mp2dmux_settings *settings);
// Takes over init->input's auxinfo slot (and context slot) until mp2DemuxStreamModeDone.
i32 mp2DemuxStreamModeInit(mp2dmux_tt *demux, const mp2dmux_stream_mode_init *init);
// Nonzero until a PAT has been read.
i32 mp2DemuxGetFileInfo(mp2dmux_tt *demux, mp2dmux_file_info *info);
// Nonzero for an index out of range or a program whose PMT is not known.
i32 mp2DemuxGetProgramInfo(mp2dmux_tt *demux, mp2dmux_program_info *program, u32 index);
i32 mp2DemuxGetStreamFormat(mp2dmux_tt *demux, mp2dmux_stream_format *format, u32 program_index,
                            u32 stream_index);
// Sends that stream's chunks to add->output from now on; adding a PID again moves it.
i32 mp2DemuxStreamModeAddStream(mp2dmux_tt *demux, const mp2dmux_add_stream *add);
// Gives the input reader its slots back and forgets the added streams.
i32 mp2DemuxStreamModeDone(mp2dmux_tt *demux, i32 abort);
// NULL is ignored.
void mp2DemuxFree(mp2dmux_tt *demux);

#ifdef __cplusplus
}

static_assert(sizeof(mp2dmux_settings) == 128, "settings record");
static_assert(offsetof(mp2dmux_settings, stream_mode) == 4, "settings: stream mode at 4");
static_assert(offsetof(mp2dmux_settings, split_audio) == 68, "settings: flag at 68");
static_assert(sizeof(mp2dmux_stream_mode_init) == 72, "stream-mode record is 72 bytes");
static_assert(offsetof(mp2dmux_stream_mode_init, input) == 0, "stream-mode: reader first");
static_assert(offsetof(mp2dmux_stream_mode_init, enable) == sizeof(void *), "stream-mode: then the word");
static_assert(sizeof(mp2dmux_file_info) == 88, "file information is 88 bytes");
static_assert(offsetof(mp2dmux_file_info, program_count) == 0, "file information layout");
static_assert(offsetof(mp2dmux_file_info, size) == 8, "file information layout");
static_assert(offsetof(mp2dmux_file_info, transport_stream_id) == 16, "file information layout");
static_assert(offsetof(mp2dmux_file_info, packet_size) == 20, "file information layout");
static_assert(sizeof(mp2dmux_program_info) == 102, "program information is 102 bytes");
static_assert(offsetof(mp2dmux_program_info, program_number) == 0, "program information layout");
static_assert(offsetof(mp2dmux_program_info, stream_count) == 12, "program information layout");
static_assert(sizeof(mp2dmux_stream_format) == 165, "stream format is 165 bytes");
static_assert(offsetof(mp2dmux_stream_format, pid) == 1, "stream format: PID at 1");
static_assert(sizeof(mp2dmux_add_stream) == 80, "add-stream record is 80 bytes");
static_assert(offsetof(mp2dmux_add_stream, output) == 0, "add-stream layout");
static_assert(offsetof(mp2dmux_add_stream, program_index) == 8, "add-stream layout");
static_assert(offsetof(mp2dmux_add_stream, stream_index) == 12, "add-stream layout");
static_assert(sizeof(mp2dmux_chunk_info) == 82, "chunk information is 82 bytes");
static_assert(offsetof(mp2dmux_chunk_info, length) == 8, "chunk information: length at 8");
static_assert(offsetof(mp2dmux_chunk_info, time) == 32, "chunk information: time at 32");
#endif
