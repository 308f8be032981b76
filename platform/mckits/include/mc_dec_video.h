#pragma once
// What the three video decoder kits (mc_dec_avc, mc_dec_hevc, mc_dec_mp2v) share: the stream object
// they return, their auxinfo options, status bits and records.
//
// Feeding: copybytes(decoder, data, n) takes up to n bytes and returns how many it took. It stops
// early to report an event in the status (option MC_VDEC_GET_STATUS): first the sequence (once, and
// again when the picture size changes), then each finished picture in display order. It never takes
// 0 bytes without an event. The time given with MC_VDEC_SET_TIME (MC_HEVC_SET_TIME) belongs to the
// access unit starting in the bytes fed next and comes back with its picture.

#include <stddef.h>

#include "mc_stream_object.h"

#ifdef __cplusplus
extern "C" {
#endif

// auxinfo options.
#define MC_VDEC_START_DECODING 0x10001u    // after the first sequence; accepted
#define MC_VDEC_SETUP_DEFAULTS 0x10002u    // at open (value 0xF10); accepted
#define MC_VDEC_SETUP_MODE 0x10000u        // at open; accepted
#define MC_VDEC_GET_SIZE 0x10004u          // info: pointer to a pointer to mc_vdec_size
#define MC_VDEC_GET_PICTURE 0x10007u       // info: picture record to write the finished picture into
#define MC_VDEC_SET_TIME 0x10008u          // info: pointer to an i64 time, size 8
#define MC_VDEC_GET_TIME 0x10009u          // info: pointer to a pointer to the picture's i64 time (or NULL)
#define MC_VDEC_GET_STATUS 0x10010u        // result: the status word
#define MC_VDEC_GET_SEQUENCE 0x10014u      // info: pointer to a pointer to mc_vdec_sequence
#define MC_HEVC_GET_TIME 0x10021u          // as MC_VDEC_GET_TIME, size 16
#define MC_HEVC_SET_TIME 0x10025u          // info: {i64 time, i64 0}, size 16
#define MC_VDEC_GET_USER_DATA 0x101B2u     // info: 16 bytes; no user data is reported
#define MC_VDEC_SETUP_PARSER 0x101B3u      // at open; accepted
#define MC_VDEC_GET_STRUCTURE 0x101B4u     // info: pointer to a pointer to mc_vdec_structure
#define MC_VDEC_SETUP_FIELDS 0x101B5u      // at open; accepted
#define MC_VDEC_SETUP_DISPLAY 0x101B7u     // at open; accepted
#define MC_VDEC_INIT_FRAME_PARSER 0x10202u // after the first sequence; accepted

// Status bits.
#define MC_VDEC_EVENT 0x1u            // something to report: look at the other bits
#define MC_VDEC_REFUSED 0x2u          // the data was refused (no decoder, no data)
#define MC_VDEC_SEQUENCE 0x100u       // sequence information is available
#define MC_VDEC_USER_DATA 0x1000u     // never set by these kits
#define MC_VDEC_PICTURE_DECODED 0x100000u
#define MC_VDEC_PICTURE_SHOWN 0x200000u
#define MC_VDEC_PICTURE_READY 0x400000u

#define MC_VDEC_FOURCC_I420 0x30323449u  // "I420" as a little-endian word

// Sequence information (MC_VDEC_GET_SEQUENCE).
typedef struct {
    u32 width;                    // display size
    u32 height;
    u32 aspect_ratio_information; // MPEG-2 sequence header; 0 for H.264 and HEVC
    u32 frame_rate_code;          // MPEG-2 sequence header; 0 for H.264 and HEVC
    u32 coded_width;
    u32 coded_height;
    u32 bit_depth;
    u32 sar_width;
    u32 sar_height;
    u32 frame_rate_numerator;     // the exact rate, 0 when unknown
    u32 frame_rate_denominator;
    u32 reserved44;
} mc_vdec_sequence;

// The decoded size (MC_VDEC_GET_SIZE).
typedef struct {
    u32 width;
    u32 height;
} mc_vdec_size;

// The last picture's structure (MC_VDEC_GET_STRUCTURE): 3 frame, 1 top field, 2 bottom field.
typedef struct {
    u32 picture_coding_type;
    u32 temporal_reference;
    u32 picture_structure;
    u32 progressive_frame;
} mc_vdec_structure;

// Where MC_VDEC_GET_PICTURE writes a picture as 8-bit I420: the engine fills it.
typedef struct {
    u32 width;
    u32 height;
    u32 fourcc;       // MC_VDEC_FOURCC_I420
    u32 reserved12;
    u8 *plane[3];     // Y, U, V
    u8 reserved40[8];
    u32 stride[3];    // bytes a row
    u8 reserved60[28];
} mc_vdec_picture;

#ifdef __cplusplus
}

static_assert(sizeof(mc_vdec_sequence) == 48, "sequence information is 48 bytes");
static_assert(offsetof(mc_vdec_sequence, width) == 0 && offsetof(mc_vdec_sequence, height) == 4, "sequence layout");
static_assert(offsetof(mc_vdec_sequence, aspect_ratio_information) == 8, "sequence layout");
static_assert(offsetof(mc_vdec_sequence, frame_rate_code) == 12, "sequence layout");
static_assert(offsetof(mc_vdec_sequence, sar_width) == 28 && offsetof(mc_vdec_sequence, sar_height) == 32,
              "sequence layout");
static_assert(offsetof(mc_vdec_sequence, frame_rate_numerator) == 36, "sequence layout");
static_assert(offsetof(mc_vdec_sequence, frame_rate_denominator) == 40, "sequence layout");
static_assert(sizeof(mc_vdec_picture) == 88, "H.264 and HEVC picture record is 88 bytes");
static_assert(offsetof(mc_vdec_picture, fourcc) == 8, "picture layout");
static_assert(offsetof(mc_vdec_picture, plane) == 16, "picture layout: Y, U, V at 16, 24, 32");
static_assert(offsetof(mc_vdec_picture, stride) == 48, "picture layout: strides at 48, 52, 56");
static_assert(offsetof(mc_vdec_structure, picture_structure) == 8, "structure at byte 8");
#endif
