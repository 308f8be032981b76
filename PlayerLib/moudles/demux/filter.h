#pragma once
// Section and PES filters over the transport stream.
//
// Up to eight filters per PID. The filters of one PID share one assembly: the kind of the first
// enabled filter decides whether the PID's packets are assembled as sections or as PES packets,
// so a PID carries section filters or PES filters, not both.
//
// Callbacks run on "Demux_Task" without any lock held; the data is valid only during the call.
// A filter stopped while a packet is in flight may still get that packet's callback, so callbacks
// identify their table by handle and ignore handles they no longer know.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FILTER_MAX_PID 0x1FFF
#define FILTER_SLOTS_PER_PID 8
#define FILTER_MASK_BYTES 16
#define FILTER_INVALID_HANDLE 0xFFFFFFFFu

// Handle of a filter: (PID << 16) | slot index.
#define FILTER_HANDLE(pid, slot) ((((u32)(pid)) << 16) | (u32)(slot))

// Called with each matching section (section_length + 3 bytes) or complete PES packet
// (PES_packet_length + 6 bytes). The result is ignored.
typedef int (*Filter_NotifyCallback_t)(u32 handle, const u8 *data, u32 length);

typedef struct {
    u16 pid;
    u8 pairCount;  // at most 16
    u8 crcCheck;   // nonzero: only sections whose CRC_32 is right are delivered
    const u8 *pairs;  // pairCount pairs of (match value, mask); pair i applies to section byte i
    Filter_NotifyCallback_t callback;
} Filter_SectionParam_t;

typedef struct {
    u16 pid;
    Filter_NotifyCallback_t callback;
} Filter_PesParam_t;

// Builds the filter table and its lock. Returns 0; a second call changes nothing.
int Filter_Initialize(void);

// Every function below returns 0 on success and -1 on failure (bad handle, slot of the other kind,
// no free slot, no memory); a failed call changes nothing.
int Filter_StartSectionFilter(const Filter_SectionParam_t *param, u32 *handle);
int Filter_StopSectionFilter(u32 handle);
int Filter_AllocSectionFilter(u32 *handle, u16 pid);
int Filter_FreeSectionFilter(u32 handle);
int Filter_SetSectionNotify(u32 handle, Filter_NotifyCallback_t callback, void *user);
// Section byte i must equal values[i] in the bits of masks[i], for i below length (at most 16).
int Filter_SetSectionMask(u32 handle, const u8 *masks, const u8 *values, u32 length);
int Filter_SetCrcCheck(u32 handle, u8 flag);
int Filter_EnableSectionFilter(u32 handle);
int Filter_DisableSectionFilter(u32 handle);
// Frees nothing: 0 when the handle names an allocated section filter.
int FreeDemuxParser(u32 handle);

int Filter_StartPesFilter(const Filter_PesParam_t *param, u32 *handle);
int Filter_StopPesFilter(u32 handle);
int Filter_AllocPesFilter(u32 *handle, u16 pid);
int Filter_FreePesFilter(u32 handle);
int Filter_SetPesNotify(u32 handle, Filter_NotifyCallback_t callback, void *user);
int Filter_EnablePesFilter(u32 handle);
int Filter_DisablePesFilter(u32 handle);

// CRC-32/MPEG-2 without final XOR; 0xFFFFFFFF for no bytes. Over a whole section it is 0.
u32 Filter_GetCRC32(const u8 *data, i32 length);

// Runs one 188-byte packet through the filters of its PID and calls the callbacks of whatever it
// completed. Packets shorter than 188 bytes or not starting with 0x47 are ignored.
void TSPacketCallbackDataGet(u32 size, const u8 *packet);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(Filter_SectionParam_t) == 24, "Filter_SectionParam_t layout");
static_assert(offsetof(Filter_SectionParam_t, pairCount) == 2 && offsetof(Filter_SectionParam_t, crcCheck) == 3 &&
                  offsetof(Filter_SectionParam_t, pairs) == 8 && offsetof(Filter_SectionParam_t, callback) == 16,
              "Filter_SectionParam_t layout");
static_assert(sizeof(Filter_PesParam_t) == 16 && offsetof(Filter_PesParam_t, callback) == 8,
              "Filter_PesParam_t layout");
#endif
