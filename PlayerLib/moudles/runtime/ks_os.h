#pragma once
// The only place where the middleware touches the system's threads, semaphores, clocks and heap.

#include <pthread.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef pthread_t KS_ThreadHandle_t;
typedef void (*KS_ThreadFunc_t)(void *arg);

// A counting semaphore is named by a u32 kept in the caller's record; 0 names none.
typedef u32 KS_Sem_t;

typedef struct {
    i32 year;    // four digits
    i32 month;   // 1..12
    i32 day;     // 1..31
    i32 weekday; // 0..6, 0 = Sunday
    i32 hour;
    i32 minute;
    i32 second;  // 0..60
} KS_WallTime_t;

// Threads. Ids come from one process-wide counter starting at 0x55AA; the id is stored in *id
// before the thread starts, so a thread can rely on it from its first instruction.
// On failure the handle is 0, *id is 0 and a trace line says why.
KS_ThreadHandle_t KS_OsThreadCreate(u32 stackWords, KS_ThreadFunc_t fn, void *arg, int autoStart, u32 *id);
KS_ThreadHandle_t KS_OsHighThreadCreate(u32 stackWords, KS_ThreadFunc_t fn, void *arg, int autoStart, u32 *id);
int KS_OsThreadDestroy(KS_ThreadHandle_t handle);
// Waits for a thread that returns on its own (plain threads stopped by a flag).
int KS_OsThreadJoin(KS_ThreadHandle_t handle);
KS_ThreadHandle_t KS_OsThreadGetCurId(void);
void KS_OsThreadSleep(int ms);
int KS_OsSetPriority(void);

// Counting semaphores with first-in first-out wake-up on the monotonic clock.
void KS_OsSemCreate(KS_Sem_t *sem, const char *name, u32 count);
void KS_OsSemCreateEx(KS_Sem_t *sem, const char *name, u32 count);
void KS_OsSemDestroy(KS_Sem_t *sem);
// 1 when obtained, 0 on time-out or error. KS_WAIT_FOREVER waits without limit, 0 only tries.
int KS_OsSemWait(KS_Sem_t *sem, u32 timeoutMs);
// 0 on success, -1 when the semaphore does not exist.
int KS_OsSemRelease(KS_Sem_t *sem);

int KS_OsMutexInit(pthread_mutex_t *mutex);

// Milliseconds of the monotonic clock.
u64 KS_OsMsecCountGet(void);
// Milliseconds since the first call of this function (which returns 0).
u64 KS_OsTickCountGet(void);
void CoutTimeStamp(void);
int KS_OsWallTimeGet(KS_WallTime_t *now);

void *KS_OsMemAllocate(u32 size);
void KS_OsMemFree(void *p);
void *KS_OsMemRealloc(void *p, u32 size);

#ifdef __cplusplus
}
#endif
