#pragma once
// The service the playback engine decodes (`codec_serviceInfo`): up to two supported streams of the
// current start, and whether audio and video arrived since; and the messages the engine sends to its
// own "Codec_PlayTask" (parse finished, channel reset).
//
// Lock: the service lock guards the record and the time line; it is taken alone or inside the
// feeder's demux-state lock.

#include "decoder_es_info.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CODEC_SERVICE_STREAMS 2

typedef struct {
    u8 m_bIsValid;
    u8 audioArrived;
    u8 videoArrived;
    u16 serviceId;
    u16 count;
    struct {
        u8 streamType;
        u16 pid;
    } streams[CODEC_SERVICE_STREAMS];
} codec_serviceInfo_t;

// Play-control commands (the command word of "Codec_PlayTask"'s messages).
typedef enum {
    CODEC_PLAY_START = 1,
    CODEC_PLAY_STOP = 2,
    CODEC_PLAY_PARSED = 3,
    CODEC_PLAY_UPDATE = 4,
    CODEC_PLAY_STOP_KEEP = 12,
    CODEC_PLAY_RESTART = 13,
} CodecPlayMsg_e;

// 2, 27, 36: video; 3, 4, 15, 17, 6, 129: audio.
u8 _codec_IsVideoType(u32 streamType);
u8 _codec_IsAudioType(u32 streamType);

// Clears the record, then records the first two supported streams of es (NULL: cleared only).
// Prints "unsupported streamType:%d\n" for the others it walks over. The time line starts anew.
void _codec_RecordService(const DecoderEsInfo_t *es);

// A chunk's time from the demultiplexer kit on the service's time line: the kit's times are the
// 33-bit PTS, which comes round to 0 every 26.5 h; moved by whole turns to lie nearest the time
// before it (of any stream), they go on across the turn instead of jumping back. Never below 0;
// -1 (no time) stays.
i64 _codec_ContinuousTime(i64 time);

codec_serviceInfo_t _codec_GetServiceInfo(void);

// Once per start: set the flag, note the tick and print the banner.
void _codec_MarkFirstAudio(void);
void _codec_MarkFirstVideo(void);
// Ticks (KS_GetTickCount) of the first audio and video chunk since the last stop; 0 for none.
u64 _codec_FirstAudioTick(void);
u64 _codec_FirstVideoTick(void);
void _codec_ClearFirstTicks(void);

// Sends a command with a 392-byte zeroed payload. A full queue gives up its oldest message when one
// is there to take, without waiting, and the send is tried once more. The send result.
int _codec_SendPlayMsg(u32 command);
// Message 3.
int _codec_SendParsedMsg(void);
// Messages 12 then 13: stop keeping the last picture, start again with the same streams.
void _codec_ResetChannel(void);

#ifdef __cplusplus
}

// The turn of the 27 MHz time of a 33-bit 90 kHz PTS.
constexpr i64 kCodecTimeTurn = (i64{1} << 33) * 300;
#endif
