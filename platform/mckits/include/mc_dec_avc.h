#pragma once
// The H.264 video decoder kit (see mc_dec_video.h).

#include "mc_dec_video.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MC_AVC_PICTURE_FINISHED 0x500000u  // both bits: a picture is finished
#define MC_AVC_PICTURE_TO_SHOW 0x200000u   // with it: the picture is to be shown
#define MC_AVC_PICTURE_STATUS (MC_VDEC_EVENT | MC_AVC_PICTURE_FINISHED | MC_AVC_PICTURE_TO_SHOW)

// A decoder stream object (copybytes, auxinfo, done, free), NULL on failure. The engine passes 0s.
mc_stream_object_t *open_h264in_Video_stream_ex(void *reserved0, void *reserved1, void *reserved2);

#ifdef __cplusplus
}
#endif
