#pragma once
// Signal and stream monitors: while a service plays, poll the tuner's status (signal monitor) or
// lock status (stream monitor) once a second through the tuner task and hand every answer to the
// one callback the user interface registered.

#include "ks_types.h"

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#endif

// The stick's 16-byte status answer (private tags 6 and 66).
typedef struct {
    u8 data[13];   // tuner data the middleware does not interpret
    u8 lockState;  // 0 not locked, 1 locked, 2 tuner fault
    u8 strength;   // 0..100
    u8 quality;    // 0..100
} tuner_status_t;

#define TUNER_STATUS_SIZE 16

typedef enum {
    MONITOR_KIND_SIGNAL = 0,
    MONITOR_KIND_STREAM = 1,
    MONITOR_KIND_BOTH = 2,
} MONITOR_Kind_e;

typedef enum {
    MONITOR_STATUS_NONE = 0,
    MONITOR_STATUS_INITIALISED = 1,
    MONITOR_STATUS_STOPPED = 2,
    MONITOR_STATUS_RUNNING = 3,
} MONITOR_Status_e;

// Called on the "tuner" task with the answer (length 16 or more); must return quickly.
typedef void (*MONITOR_SignNotifyCallback_t)(const tuner_status_t *status, u32 length, void *user);

// Opens both poll timers once; 0.
int MONITOR_Init(void);
int MONITOR_OpenSignStatusMonitor(void);
int MONITOR_OpenTSStatusMonitor(void);
void SignTimerCallback(u64 user);
void TSTimerCallback(u64 user);
void MONITOR_Start(u8 kind);
void MONITOR_Stop(u8 kind);
void MONITOR_StartSignStatusMonitor(void);
void MONITOR_StopSignStatusMonitor(void);
void MONITOR_StartTSStatusMonitor(void);
void MONITOR_StopTSStatusMonitor(void);
// A NULL callback leaves the registered one in place; 0.
int MONITOR_SetSignNotifyCallback(MONITOR_SignNotifyCallback_t callback, void *user);
int MONITOR_SetSignLockedStatus(u8 locked);
// Hands a status (kind 0) or lock-status (kind 1) answer to the callback, with the lock debounce.
void MONITOR_NotifyStatus(u8 kind, const u8 *answer, u32 length);

#ifdef __cplusplus
}
static_assert(sizeof(tuner_status_t) == TUNER_STATUS_SIZE, "tuner_status_t is 16 bytes");
static_assert(offsetof(tuner_status_t, lockState) == 13 && offsetof(tuner_status_t, quality) == 15,
              "tuner_status_t layout");

#include <cstring>
#include <optional>

#include "byte_reader.h"

namespace zeb {

// The one reading of a status answer: its record, or nothing when the answer is shorter.
inline std::optional<tuner_status_t> readTunerStatus(const u8 *answer, u32 length) {
    if (!answer) return std::nullopt;
    ByteReader r(answer, length);
    tuner_status_t status{};
    const u8 *head = r.bytes(sizeof status.data);
    status.lockState = r.u8();
    status.strength = r.u8();
    status.quality = r.u8();
    if (!r.ok()) return std::nullopt;
    std::memcpy(status.data, head, sizeof status.data);
    return status;
}

}  // namespace zeb
#endif
