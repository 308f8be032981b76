#pragma once
// Decoder event bridge and scramble analysis.
//
// The bridge keeps the stream set of the last decoder start or update (events 20 and 22) and of
// the last stop (event 21), received on the event bus as module 4. "Analysis_Task" can classify
// the streams of the current set as free-to-air or scrambled from the packet headers of chunks
// posted to it; nothing in the system posts any yet.
//
// Lock: the analysis lock guards both sets and the service status; it is taken alone.

#include "decoder_es_info.h"
#include "ks_task.h"
#include "mw_event.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ANALYSIS_STATUS_UNKNOWN 0
#define ANALYSIS_STATUS_FTA 1
#define ANALYSIS_STATUS_SCRAMBLED 2

// Zeroes both sets and creates "Analysis_Task". Returns 0; a second call changes nothing.
int ANALYSIS_Init(void);

// Event-bus callbacks (EVENT_NotifyCallback_t) of module EVENT_MODULE_DECODER for events 20, 21 and
// 22; other modules and events are ignored, and payloads shorter than a DecoderEsInfo_t leave the
// sets as they are.
void ANALYSIS_ChannelPlayNotify(u32 module, u32 event, void *user, const void *data, u32 length);
void ANALYSIS_ChannelStopNotify(u32 module, u32 event, void *user, const void *data, u32 length);
void ANALYSIS_ChannelUpdateNotify(u32 module, u32 event, void *user, const void *data, u32 length);

// Post command 1 (start), 2 (stop) or 4 (update) with a copy of the set to the playback engine's
// "Codec_PlayTask". A full queue gives up its oldest command for the new one. Return the post's
// result, 0 when the copy was not allocated.
int Analysis_DecoderStartMsgSend(const DecoderEsInfo_t *set);
int Analysis_DecoderStopMsgSend(const DecoderEsInfo_t *set);
int Analysis_DecoderUpdateMsgSend(const DecoderEsInfo_t *set);

// Classifies the current set's streams from the whole packets of one chunk. Returns 0.
int Analysis_TsPacketScrambleStatus(const KS_QueueShortMsg_t *msg);
// The 13-bit PID of a packet.
u16 Analysis_GetPid(const u8 *packet);
// 1 when every stream of the current set is free-to-air (respectively scrambled), else 0.
int Analysis_IsAllEspidFTA(void);
int Analysis_IsAllEspidEncrypt(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <atomic>
// The task id of "Codec_PlayTask", stored by the playback engine when it starts; 0 until then, and
// every post to it fails.
extern std::atomic<u32> s_DecoderPlayTaskid;

enum : u32 { ANALYSIS_DECODER_START = 1, ANALYSIS_DECODER_STOP = 2, ANALYSIS_DECODER_UPDATE = 4 };

static_assert(EVENT_SET_DECODER_PLAY_START_SIZE == sizeof(DecoderEsInfo_t), "event 20 carries a DecoderEsInfo_t");
#endif
