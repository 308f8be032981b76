#pragma once
// The basic-info cache: per service, the start, duration and version of the schedule events seen
// within the seven-day window, so that repeated schedule sections cost list walks instead of
// database lookups. In memory only; empty at every start. Any thread.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Answers of EPG_CheckAndUpdateBasicInfo and EPG_CheckBasicInfoVersion.
#define EPG_BASIC_INFO_SAME 0          // nothing new (or outside the window)
#define EPG_BASIC_INFO_EMPTY_CACHE 1   // lookup only: the cache holds nothing
#define EPG_BASIC_INFO_FIRST_EVENT 2   // the service was unknown or had no events
#define EPG_BASIC_INFO_NEW_EVENT 3     // a start the service did not have
#define EPG_BASIC_INFO_NEW_VERSION 4   // a known start with another version

// Records the event unless it is known with this version. Cached events of the service that overlap
// it or have left the window are dropped on the way.
int EPG_CheckAndUpdateBasicInfo(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start,
                                u64 duration, u16 version);
// The same question without changing anything.
int EPG_CheckBasicInfoVersion(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start,
                              u16 version);
// Forgets the event at that start, so it counts as new when offered again (its write failed).
void EPG_ForgetBasicInfo(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start);
// Drops the events outside today's window and the services left without events.
void EPG_ClearInvalidMemoryBasicInfo(void);
// Empties the cache.
void EPG_ClearMemoryBasicInfo(void);

#ifdef __cplusplus
}
#endif
