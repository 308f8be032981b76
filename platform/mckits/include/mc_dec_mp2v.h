#pragma once
// The MPEG-2 video decoder kit (see mc_dec_video.h); its picture record puts every field of
// mc_vdec_picture 8 bytes later.

#include "mc_dec_video.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MC_MP2V_PICTURE_STATUS 0x500001u  // all bits: a picture is finished

typedef struct {
    u8 reserved0[8];
    mc_vdec_picture picture;
    u8 reserved96[8];
} mc_mp2v_picture;

// A decoder stream object (copybytes, auxinfo, done, free), NULL on failure. The engine passes 0s.
mc_stream_object_t *open_MPEGin_Video_stream_ex(void *reserved0, void *reserved1, void *reserved2);

#ifdef __cplusplus
}

static_assert(sizeof(mc_mp2v_picture) == 104, "MPEG-2 picture record is 104 bytes");
static_assert(offsetof(mc_mp2v_picture, picture) + offsetof(mc_vdec_picture, plane) == 24, "8 bytes later");
static_assert(offsetof(mc_mp2v_picture, picture) + offsetof(mc_vdec_picture, stride) == 56, "8 bytes later");
#endif
