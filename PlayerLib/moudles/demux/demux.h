#pragma once
// Transport-stream intake: every chunk that the USB link reads goes into the cache ring that the
// playback engine's feeder reads, and to "Demux_Task", which runs its packets through the section
// and PES filters (filter.h). Reads need not end on a packet border: the task completes a packet
// split across two reads (packet_cutter.h).
//
// Lock order: the ring lock is taken alone.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The USB link's read size: 256 packets of 188 bytes.
#define DEMUX_CHUNK_MAX 48128
#define DEMUX_CACHE_SLOTS 1000

// Creates the ring's semaphores, starts the scramble analysis and the filter table. Returns 1.
int DemuxInit(void);
// Creates "Demux_Task". Returns 0; 1 when it already runs.
int DemuxStart(void);

// The USB link's transport-stream callback: caches the chunk and posts a copy to "Demux_Task".
// The chunk is only read during the call.
void UcamTsDataNotify(const void *chunk, u32 length);

// A lock request leaves: chunks posted to "Demux_Task" before the call, and until the stick's answer
// arrives (DemuxTuningAnswered), never reach the filters.
void DemuxNewTuning(void);
void DemuxTuningAnswered(void);

// Appends a copy of the chunk to the ring, dropping the oldest when 999 are held. Returns -1.
int CacheUsbTsdatatoFifo(const void *chunk, i32 length);
// Waits for a chunk to be cached, then moves the oldest into buffer (at least DEMUX_CHUNK_MAX bytes)
// and adds its length to *length: 0. When the ring turned out empty, *length = 0: -1.
int USBTSCallbackDataGet(u64 *length, void *buffer);
// As USBTSCallbackDataGet, waiting at most timeoutMs for a chunk: *length = 0 and -1 when none came.
int USBTSCallbackDataGetTimed(u64 *length, void *buffer, u32 timeoutMs);
// The same without waiting.
int UsbTsFifoClear(u64 *length, void *buffer);
// Empties the ring.
void ClearUsbCacheFifo(void);

#ifdef __cplusplus
}
#endif
