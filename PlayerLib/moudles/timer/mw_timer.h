#pragma once
// Application timers: 32 timers counted in 5 ms steps by one task, "apptimer". While no running
// timer expires on the next step the task sleeps until the step before the first expiry (or until a
// timer starts) and counts the steps it slept through by the time that passed. Callbacks run on that
// task after the timer lock was released, so they may open, set, start, stop and close timers, their
// own included. A stop or close that races an expiry already on its way does not prevent that one
// call; the callback then still gets the values it was set with.
//
// Typical use: open once at module start, set the parameters, then start and stop as needed.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TIMER_COUNT 32
// The id of no timer: returned when all are open; every operation refuses it.
#define TIMER_INVALID_ID 255
#define TIMER_TICK_MS 5

typedef void (*TIMER_Callback_t)(u64 user);

// First call: creates the "apptimer" task and returns 0; later calls trace "have run" and return 1.
int TIMER_Init(void);

// Opens the first free timer and returns its id (0 to 31), or TIMER_INVALID_ID when all are open.
u32 TIMER_OpenAppTimer(void);

// Sets time-out (ms, 0 = not set), callback (may be NULL), cyclic (1 restarts after expiry, any other
// value stops) and user value of an open timer. 0 ok; -1 for an id that is not open.
int TIMER_SetTimerParameter(u32 id, u64 timeoutMs, TIMER_Callback_t callback, u8 cyclic, u64 user);

// Starts an open timer with a time-out from 0 elapsed (a running timer restarts).
void TIMER_StartAppTimer(u32 id);
// Stops a running timer and resets its elapsed time.
void TIMER_StopAppTimer(u32 id);
// 1 while the timer is open and running (its expiry still to come), else 0.
int TIMER_IsAppTimerRunning(u32 id);
// Frees an open timer.
void TIMER_CloseAppTimer(u32 id);
void TIMER_CloseAllAppTimer(void);

// One 5 ms round over all timers, calling the callbacks of those that expired. The "apptimer" task
// calls it after a 5 ms sleep whenever a timer expires on the next round; tests call it to step time
// without the task.
void TIMER_Tick(void);
// Rounds made so far, those of the task's idle sleep included by the time that passed: the timers'
// own clock, which falls behind the steady clock when the machine is starved while timers are due.
u64 TIMER_GetTickCount(void);

#ifdef __cplusplus
}
#endif
