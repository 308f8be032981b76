#pragma once
// Play control and demultiplexer feeding: "Codec_PlayTask" starts, stops and rebuilds the
// demultiplexer kit and the decoders for the stream set the decoder event bridge posts; the feeder
// thread "DemuxTask" moves transport-stream chunks from the cache ring into the kit; the channel
// reset restarts a service whose streams did not arrive within 8 s of a start.
//
// Locks: the demux-state lock (the state and the feeder's parse buffer; held by the feeder for a
// pass, the kit's output callbacks run inside it), the service lock (codec_channel.h), the video
// timing lock (codec_video.h): taken one at a time, except inside the demux-state lock.

#include "decoder_es_info.h"
#include "fifo_buf.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    CODEC_DEMUX_STOPPED = 0,
    CODEC_DEMUX_COLLECTING = 1,
    CODEC_DEMUX_DECODING = 2,
    CODEC_DEMUX_PARSED = 3,
} CodecDemuxState_e;

typedef enum { CODEC_OPTION_START = 0, CODEC_OPTION_RESTART = 1, CODEC_OPTION_STOP = 2 } CodecOption_e;

typedef int (*Codec_DemuxerOption_t)(int option, DecoderEsInfo_t *es, int keepPicture);
typedef int (*Codec_ServiceOption_t)(int option, DecoderEsInfo_t *es);
typedef int (*Codec_AddStreams_t)(int unused);

#define CODEC_INPUT_FIFO_BYTES 38502400u
#define CODEC_INPUT_FIFO_RESERVE 9625600u
#define CODEC_OUTPUT_FIFO_BYTES 8388608u
#define CODEC_OUTPUT_FIFO_RESERVE 262144u
#define CODEC_TS_CHUNK 48128u
#define CODEC_PARSE_STEP 1203200u
#define CODEC_PARSE_MAX 9625600u
#define CODEC_DISCARD_BYTES 481280u
#define CODEC_RESET_MS 8000u

// Creates "Codec_PlayTask" and stores its id in s_DecoderPlayTaskid. 0.
int MC_Codec_CreatePlayTask(void);
// Picture buffer, locks, the channel-reset timer, the option callbacks, the feeder, the video tasks.
int MC_Codec_Init(void);

int MC_Codec_DemuxerOption(int option, DecoderEsInfo_t *es, int keepPicture);
int MC_Codec_ServiceOption(int option, DecoderEsInfo_t *es);
int MC_Codec_AddStreams(int unused);

void Codec_RegisterDemuxerOption(Codec_DemuxerOption_t callback);
void Codec_RegisterServiceOption(Codec_ServiceOption_t callback);
void Codec_RegisterAddStreams(Codec_AddStreams_t callback);

int _codec_GetDemuxState(void);
// The feeder's step in the decoding state: copies a chunk (or what room is left of it) into the
// input fifo and lets the kit consume it. -1 when nothing could be copied: the chunk is dropped and
// feeding goes on.
int _codec_FeedInputFifo(fifo_buf_t *input, const u8 *data, u32 length);
void _codec_resetChannelTimerCallback(u64 user);

#ifdef __cplusplus
}
#endif
