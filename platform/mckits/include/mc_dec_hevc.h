#pragma once
// The HEVC video decoder kit (see mc_dec_video.h); its time options are MC_HEVC_SET_TIME and
// MC_HEVC_GET_TIME.

#include "mc_dec_video.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MC_HEVC_PICTURE_FINISHED 0x700000u  // all three bits: a picture is finished
#define MC_HEVC_PICTURE_STATUS (MC_VDEC_EVENT | MC_HEVC_PICTURE_FINISHED)

// A decoder stream object (copybytes, auxinfo, done, free), NULL on failure. The engine passes 0s.
mc_stream_object_t *open_hevcin_Video_stream_ex(void *reserved0, void *reserved1, void *reserved2);

#ifdef __cplusplus
}
#endif
