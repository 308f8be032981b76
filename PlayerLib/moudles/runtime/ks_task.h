#pragma once
// Tasks and message queues: every middleware module runs as one task that owns one queue and loops
// receiving messages from it.
//
// Queue functions return 1 for success and 0 for failure; a send to a full queue of policy 1
// returns 2. The receiver of a message owns its payload (a KS_Malloc copy) and frees it with
// KS_Free; the sender frees it when the send did not queue it.
//
// Lock order: the task table lock is never held while a queue lock is taken.

#include "ks_os.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KS_MAX_TASKS 64
#define KS_TASK_NAME_LEN 32

// Full policies: what a send does when the queue is full.
#define KS_QUEUE_WAIT 0
#define KS_QUEUE_RETURN_FULL 1  // returns 2
#define KS_QUEUE_DROP 2         // returns 0

#define KS_QUEUE_SENT 1
#define KS_QUEUE_FULL 2

// The common 24-byte message: command (or event id), parameter (a filter handle for the PSI/SI,
// PES and EPG tasks), payload copy and its length.
typedef struct {
    u32 cmd;
    u32 param;
    void *payload;
    u32 length;
} KS_QueueMsg_t;

// The 16-byte form of the transport-stream and stick-message tasks.
typedef struct {
    void *payload;
    u32 length;
} KS_QueueShortMsg_t;

typedef struct {
    u32 readIndex;
    u32 writeIndex;
    u32 policy;
    u32 msgSize;
    u32 depth;
    u8 *ring;
    u32 fullCount;  // sends that found the queue full since the last one that queued
    KS_Sem_t lock;
    KS_Sem_t items;
    KS_Sem_t space;
} KS_Queue_t;

// A task function gets its own table entry; entry->taskId is set before the function runs.
typedef void (*KS_TaskFunc_t)(void *entry);

typedef struct {
    KS_ThreadHandle_t thread;
    u32 taskId;
    char name[KS_TASK_NAME_LEN];
    u64 aid;
    KS_Queue_t queue;
    KS_TaskFunc_t entry;
    KS_Sem_t startGate;
    u64 parameter;
} KS_TaskEntry_t;

void KS_OSInitialise(void);
u32 KS_CreateTask(const char *name, KS_TaskFunc_t fn, u64 parameter, u32 ignored, u32 stackWords, u32 priority,
                  u32 policy, u32 msgSize, u32 depth, u32 autoStart, u64 aid);
// A module task as most modules start theirs: priority 81, a queue of 50 messages of msgSize bytes
// whose senders wait while it is full, started at once, application 15; the stack is the module's.
u32 KS_CreateModuleTask(const char *name, KS_TaskFunc_t fn, u32 stackWords, u32 msgSize);

void KS_CreateQueue(KS_Queue_t *queue, u32 policy, u32 msgSize, u32 depth, const char *name);
void KS_DestroyQueue(KS_Queue_t *queue);
int KS_SendQueue(KS_Queue_t *queue, const void *msg);
int KS_SendQueueByTaskid(u32 taskId, const void *msg);
// As KS_SendQueueByTaskid, but a sender on a full queue of policy 0 waits at most waitMs (0: not at
// all) and then gets 2 with the message not queued.
int KS_SendQueueByTaskidWithin(u32 taskId, const void *msg, u32 waitMs);
int KS_ReceiveQueue(KS_Queue_t *queue, void *buf, u32 timeoutMs);
int KS_ReceiveQueueByTaskid(u32 taskId, void *buf, u32 timeoutMs);
int KS_GetCurQueueMsg(KS_Queue_t *queue, void *buf);
int KS_GetCurQueueMsgByTaskid(u32 taskId, void *buf);
int KS_FreeCurQueueBuf(KS_Queue_t *queue);
int KS_FreeCurQueueBufByTaskid(u32 taskId);
int KS_GetAndFreeCurQueueBuf(KS_Queue_t *queue, void *buf);
int KS_GetAndFreeCurQueueBufByTaskid(u32 taskId, void *buf);
int KS_IsQueueEmptyByTaskid(u32 taskId);

int KS_FreeTaskId(u32 taskId);
void KS_KillTask(KS_TaskEntry_t *entry);
void KS_KillAllTask(void);
u32 KS_GetTaskIdByAid(u64 aid);
u64 KS_GetTaskAid(u32 taskId);
u32 KS_GetCurTaskId(void);
void KS_TaskEntry(KS_TaskEntry_t *entry);

KS_ThreadHandle_t KS_BeginThread(u32 stackWords, KS_ThreadFunc_t fn, void *arg, int autoStart, u32 *id);
int KS_DestroyThread(KS_ThreadHandle_t handle);

void KS_CreateSem(KS_Sem_t *sem, const char *name, u32 count);
int KS_ObtainSem(KS_Sem_t *sem, u32 timeoutMs);
int KS_ReleaseSem(KS_Sem_t *sem);
void KS_DestroySem(KS_Sem_t *sem);

void *KS_Malloc(int size);
void KS_Free(void *p);
void *KS_Realloc(void *p, int size);

u64 KS_GetMsecCount(void);
u64 KS_GetTickCount(void);
void KS_Sleep(int ms);

// The command-entry convention of every module: copies data (when given with a length) with
// KS_Malloc into a zeroed message and sends it to the task; frees the copy when it was not queued.
// Returns the send result (1, 2 or 0), or -1 when the copy could not be allocated.
int KS_SendCmd(u32 taskId, u32 cmd, u32 param, const void *data, u32 length, u32 traceModule);
// As KS_SendCmd, but a full queue refuses the message (2) whatever its policy: for a task that must
// not wait on the receiver.
int KS_SendCmdNoWait(u32 taskId, u32 cmd, u32 param, const void *data, u32 length, u32 traceModule);

// As KS_SendCmd for the 16-byte form.
int KS_SendShortMsg(u32 taskId, const void *data, u32 length, u32 traceModule);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(KS_QueueMsg_t) == 24, "KS_QueueMsg_t is 24 bytes");
static_assert(offsetof(KS_QueueMsg_t, payload) == 8 && offsetof(KS_QueueMsg_t, length) == 16, "KS_QueueMsg_t layout");
static_assert(sizeof(KS_QueueShortMsg_t) == 16, "the short message is 16 bytes");
static_assert(offsetof(KS_QueueShortMsg_t, length) == 8, "KS_QueueShortMsg_t layout");

#include "ks_trace.h"

namespace zeb {

// The loop of a task that serves its queue: each message received goes to handle(msg), and its
// payload is freed once handle returns. waitMs() is read before every wait; a wait that brings
// no message calls idle().
template <typename Wait, typename Handle, typename Idle>
[[noreturn]] void serveQueue(u32 taskId, Wait waitMs, Handle handle, Idle idle) {
    for (;;) {
        KS_QueueMsg_t msg{};
        if (KS_ReceiveQueueByTaskid(taskId, &msg, waitMs()) != KS_QUEUE_SENT) {
            idle();
            continue;
        }
        handle(static_cast<const KS_QueueMsg_t &>(msg));
        KS_Free(msg.payload);
    }
}

// The common form: waits without end; a receive that fails is traced with `errorText`.
template <typename Handle>
[[noreturn]] void serveQueue(u32 taskId, u32 traceModule, const char *errorText, Handle handle) {
    serveQueue(taskId, [] { return static_cast<u32>(KS_WAIT_FOREVER); }, handle,
               [&] { diag_printf_error(traceModule, "%s", errorText); });
}

}  // namespace zeb
#endif
