#pragma once
// The elementary-stream set that the play module announces with events 20 (start), 21 (stop) and
// 22 (update) and that the playback engine decodes: 16 entries, the entry count and the service id.

#include "ks_types.h"

#define DECODER_ES_MAX 16
#define DECODER_ES_INFO_SIZE 392

typedef struct {
    u32 valid;  // 1 from the play module; the scramble analysis reuses it as status (0, 1, 2)
    u32 reserved0;
    u64 pid;
    u32 streamType;
    u32 reserved1;
} DecoderEsEntry_t;

typedef struct {
    DecoderEsEntry_t entries[DECODER_ES_MAX];
    u16 count;
    u16 serviceId;  // program_number
    u32 reserved;
} DecoderEsInfo_t;

#ifdef __cplusplus
static_assert(sizeof(DecoderEsEntry_t) == 24 && offsetof(DecoderEsEntry_t, pid) == 8 &&
                  offsetof(DecoderEsEntry_t, streamType) == 16,
              "DecoderEsEntry_t layout");
static_assert(sizeof(DecoderEsInfo_t) == DECODER_ES_INFO_SIZE && offsetof(DecoderEsInfo_t, count) == 384 &&
                  offsetof(DecoderEsInfo_t, serviceId) == 386,
              "DecoderEsInfo_t layout");
#endif
