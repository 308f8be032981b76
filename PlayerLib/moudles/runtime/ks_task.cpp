/*
 * Runs tasks from a fixed table, each with its own thread and message queue, and passes messages
 * by copying them through a ring buffer. Calls by task id find the record under the table
 * semaphore, drop it, then work on the queue alone. In a queue one semaphore guards the indexes, a
 * second counts messages and a third wakes senders waiting for room; receivers wait for the count
 * first and take the lock after. Command sends copy their data to the heap, and that copy passes
 * to the receiver only when the send returns KS_QUEUE_SENT.
 */
#include "ks_task.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ks_lock.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TASK;
constexpr u32 kNoTask = 0xFFFF;
constexpr u32 kDrainTimeoutMs = 100;

KS_TaskEntry_t g_arTasks[KS_MAX_TASKS];
KS_Sem_t g_tableSem = 0;  // "semOS"
std::once_flag g_tableOnce;
thread_local KS_TaskEntry_t *t_currentTask = nullptr;

// The first use of the table creates its semaphore, so lookups work before KS_OSInitialise too;
// call_once keeps two first callers from creating it twice.
void ensureTableLock() {
    std::call_once(g_tableOnce, [] { KS_OsSemCreate(&g_tableSem, "semOS", 1); });
}

KS_Sem_t *tableLock() {
    ensureTableLock();
    return &g_tableSem;
}

// The semaphore has a count of 1 and does not know its holder: calling findTask or queueOf while
// holding a TableLock would wait forever.
struct TableLock : zeb::SemLock {
    TableLock() : zeb::SemLock(tableLock()) {}
};

// Callers must refuse id 0 first, since it matches a free slot. The lock is dropped on return, so
// a send that then waits for room does not hold up other lookups.
KS_TaskEntry_t *findTask(u32 taskId) {
    TableLock lock;
    for (KS_TaskEntry_t &entry : g_arTasks) {
        if (entry.taskId == taskId) return &entry;
    }
    return nullptr;
}

// Finds the queue of a task for the ByTaskid functions; traces why when there is none.
KS_Queue_t *queueOf(u32 taskId, const char *caller) {
    if (taskId == 0) {
        diag_printf_error(kTraceModule, "%s() - taskId=%u invalid\r\n", caller, taskId);
        return nullptr;
    }
    KS_TaskEntry_t *entry = findTask(taskId);
    if (!entry) {
        diag_printf_error(kTraceModule, "%s() - taskId=%u not found\r\n", caller, taskId);
        return nullptr;
    }
    return &entry->queue;
}

void taskThread(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    t_currentTask = entry;
    entry->entry(entry);
}

// One slot stays empty, because equal indexes mean an empty queue. With depth 50, readIndex 0 and
// writeIndex 49, (49 + 1) % 50 is 0, so 49 messages fill the queue.
bool isFull(const KS_Queue_t *q) { return (q->writeIndex + 1) % q->depth == q->readIndex; }

// Removes the oldest message, copying it to buf when buf is not NULL.
int takeOldest(KS_Queue_t *queue, void *buf, u32 timeoutMs) {
    if (!KS_OsSemWait(&queue->items, timeoutMs)) {
        diag_printf_notify(kTraceModule, "KS_ReceiveQueue() - wait queue timeout=%dms\r\n", static_cast<int>(timeoutMs));
        return 0;
    }
    KS_OsSemWait(&queue->lock, KS_WAIT_FOREVER);
    if (!queue->ring) {
        KS_OsSemRelease(&queue->lock);
        return 0;
    }
    if (queue->readIndex == queue->writeIndex) {
        diag_printf_error(kTraceModule, "KS_ReceiveQueue() - queue empty\r\n");
        KS_OsSemRelease(&queue->lock);
        return 0;
    }
    if (buf) std::memcpy(buf, queue->ring + static_cast<size_t>(queue->readIndex) * queue->msgSize, queue->msgSize);
    // Has to be read before readIndex moves, since the take itself makes room.
    const bool wasFull = isFull(queue);
    queue->readIndex = (queue->readIndex + 1) % queue->depth;
    // The lock goes first: a sender woken on a core of its own would otherwise block on it at once.
    KS_OsSemRelease(&queue->lock);
    if (wasFull) KS_OsSemRelease(&queue->space);
    return 1;
}

// KS_SendQueue with the full policy given: the queue's own, or KS_QUEUE_RETURN_FULL for a sender
// that must never wait. A waiting sender waits at most waitMs for room (KS_WAIT_FOREVER: without
// limit), then gets KS_QUEUE_FULL. A full queue is traced once per burst; the send that ends the
// burst tells how many sends found it full.
int sendWithPolicy(KS_Queue_t *queue, const void *msg, u32 policy, u32 waitMs = KS_WAIT_FOREVER) {
    if (!msg || !queue) {
        diag_printf_error(kTraceModule, "KS_SendQueue() - null msg\r\n");
        return 0;
    }
    bool waited = false;
    u64 deadline = 0;
    // Each pass locks and tests again, because a wake-up on space is only a hint: a take from a
    // full queue with no sender waiting leaves a count behind, and another sender may fill the
    // slot first.
    for (;;) {
        if (!KS_OsSemWait(&queue->lock, KS_WAIT_FOREVER)) return 0;
        if (!queue->ring) {
            KS_OsSemRelease(&queue->lock);
            diag_printf_error(kTraceModule, "KS_SendQueue() - Queue is not created.\r\n");
            return 0;
        }
        if (!isFull(queue)) break;
        // A sender with a bound on its wait expects full queues and says itself what it gave up.
        const bool bounded = waitMs != KS_WAIT_FOREVER;
        // The short circuit keeps bounded sends out of the count. After three refused unbounded
        // sends it is 3: the first traced the error, and the next send that succeeds reports 3 and
        // resets it.
        const bool burstStarts = !bounded && queue->fullCount++ == 0;
        KS_OsSemRelease(&queue->lock);
        if (burstStarts) diag_printf_error(kTraceModule, "KS_SendQueue() - queue is full, type %u.\r\n", policy);
        if (policy == KS_QUEUE_RETURN_FULL) return KS_QUEUE_FULL;
        if (policy != KS_QUEUE_WAIT) return 0;
        u32 wait = KS_WAIT_FOREVER;
        if (waitMs != KS_WAIT_FOREVER) {
            const u64 now = KS_GetMsecCount();
            // Set on the first full pass and then kept, so wake-ups that find the queue full again
            // do not extend the wait. With waitMs 200 at time 1000 the limit is 1200; a sender
            // back here at 1150 waits 50 more.
            if (deadline == 0) deadline = now + waitMs;
            if (now >= deadline) return KS_QUEUE_FULL;
            wait = static_cast<u32>(deadline - now);
        }
        if (!KS_OsSemWait(&queue->space, wait)) {
            if (waitMs != KS_WAIT_FOREVER) return KS_QUEUE_FULL;
            return 0;
        }
        waited = true;
    }
    std::memcpy(queue->ring + static_cast<size_t>(queue->writeIndex) * queue->msgSize, msg, queue->msgSize);
    queue->writeIndex = (queue->writeIndex + 1) % queue->depth;
    const u32 foundFull = queue->fullCount;
    queue->fullCount = 0;
    // A receive from a full queue wakes one waiting sender; when room is left, pass the wake-up on
    // so a second waiting sender does not sleep beside a free slot.
    const bool passSpaceOn = waited && !isFull(queue);
    // The lock goes first, so the woken receiver finds it free instead of blocking on it and being
    // woken a second time.
    KS_OsSemRelease(&queue->lock);
    // Two takes in a row from a full queue release space once, as the second no longer finds it
    // full. The sender woken by the first releases it again here for the other.
    if (passSpaceOn) KS_OsSemRelease(&queue->space);
    // Counted only once the message is in the ring, so a receiver that gets the count finds
    // something to take.
    KS_OsSemRelease(&queue->items);
    if (foundFull > 1) {
        diag_printf_error(kTraceModule, "KS_SendQueue() - queue was full for %u sends, type %u.\r\n", foundFull, policy);
    }
    return KS_QUEUE_SENT;
}

// Data without length, or a length without data, gives a message without payload.
bool copyPayload(const void *data, u32 length, void **payload, u32 *payloadLength, u32 traceModule) {
    *payload = nullptr;
    *payloadLength = 0;
    if (!data || !length) return true;
    *payload = KS_Malloc(static_cast<int>(length));
    if (!*payload) {
        diag_printf_error(traceModule, "send - no memory for %u bytes\r\n", length);
        return false;
    }
    std::memcpy(*payload, data, length);
    *payloadLength = length;
    return true;
}

int sendCmdWithPolicy(u32 taskId, u32 cmd, u32 param, const void *data, u32 length, u32 traceModule, bool neverWait) {
    KS_QueueMsg_t msg{};
    msg.cmd = cmd;
    msg.param = param;
    if (!copyPayload(data, length, &msg.payload, &msg.length, traceModule)) return -1;
    KS_Queue_t *queue = queueOf(taskId, "KS_SendQueueByTaskid");
    const int result = queue ? sendWithPolicy(queue, &msg, neverWait ? u32{KS_QUEUE_RETURN_FULL} : queue->policy) : 0;
    // After a successful send the payload belongs to whoever receives the message. In the other
    // cases, an unknown task included, nobody else holds it, so it is freed here.
    if (result != KS_QUEUE_SENT) KS_Free(msg.payload);
    return result;
}

}  // namespace

extern "C" {

void KS_OSInitialise(void) { ensureTableLock(); }

// Returns the new id, or 0 when fn is null, the table is full or the thread does not start. The
// table lock is held throughout, so lookups do not see a half-built record; a new task looking
// itself up waits until this returns.
u32 KS_CreateTask(const char *name, KS_TaskFunc_t fn, u64 parameter, u32, u32 stackWords, u32 priority, u32 policy,
                  u32 msgSize, u32 depth, u32 autoStart, u64 aid) {
    diag_printf_error(kTraceModule, "KS_CreateTask() - name=%s, stack=%u, priority=%u, autostart=%u\r\n",
                      name ? name : "", stackWords, priority, autoStart);
    if (!fn) return 0;
    TableLock lock;
    KS_TaskEntry_t *entry = nullptr;
    for (KS_TaskEntry_t &candidate : g_arTasks) {
        if (candidate.taskId == 0) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        diag_printf_error(kTraceModule, "KS_CreateTask() - Too many task\r\n");
        return 0;
    }
    std::memset(static_cast<void *>(entry), 0, sizeof *entry);
    KS_CreateQueue(&entry->queue, policy, msgSize, depth, nullptr);
    entry->entry = fn;
    entry->parameter = parameter;
    if (name) std::snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->aid = aid;
    KS_OsSemCreate(&entry->startGate, "semtask", 0);

    entry->thread = KS_OsThreadCreate(stackWords, taskThread, entry, static_cast<int>(autoStart), &entry->taskId);
    if (entry->taskId == 0) {
        diag_printf_critical(kTraceModule, "KS_CreateTask() - %s not started\r\n", entry->name);
        KS_DestroyQueue(&entry->queue);
        KS_OsSemDestroy(&entry->startGate);
        std::memset(static_cast<void *>(entry), 0, sizeof *entry);
        return 0;
    }
    // Opened only after the thread handle is stored, so a task waiting in KS_TaskEntry goes on
    // with a complete record.
    KS_OsSemRelease(&entry->startGate);
    return entry->taskId;
}

// A msgSize of 0 becomes 32 and a depth of 0 becomes 50: 1600 bytes holding 49 messages. space
// starts at 0 because a sender waits on it only after finding the queue full. If calloc fails the
// ring stays null and sends return 0.
void KS_CreateQueue(KS_Queue_t *queue, u32 policy, u32 msgSize, u32 depth, const char *) {
    if (!queue) return;
    KS_OsSemCreate(&queue->lock, "semQlock", 1);
    KS_OsSemCreate(&queue->items, "semQsend", 0);
    KS_OsSemCreate(&queue->space, "semQrecv", 0);
    queue->policy = policy;
    queue->msgSize = msgSize ? msgSize : 32;
    queue->depth = depth ? depth : 50;
    const size_t bytes = static_cast<size_t>(queue->msgSize) * queue->depth;
    queue->ring = static_cast<u8 *>(std::calloc(bytes, 1));
    queue->readIndex = queue->writeIndex = queue->fullCount = 0;
}

// Destroying the semaphores ends the waits on them: a blocked receiver returns 0, and a sender
// waiting for room returns 0 or, with a bounded wait, KS_QUEUE_FULL.
void KS_DestroyQueue(KS_Queue_t *queue) {
    if (!queue) return;
    KS_OsSemDestroy(&queue->lock);
    KS_OsSemDestroy(&queue->items);
    KS_OsSemDestroy(&queue->space);
    std::free(queue->ring);
    queue->ring = nullptr;
    queue->readIndex = queue->writeIndex = queue->msgSize = queue->depth = queue->fullCount = 0;
}

int KS_SendQueue(KS_Queue_t *queue, const void *msg) { return sendWithPolicy(queue, msg, queue ? queue->policy : 0); }

int KS_SendQueueByTaskid(u32 taskId, const void *msg) {
    if (!msg) {
        diag_printf_error(kTraceModule, "KS_SendQueue() - null msg\r\n");
        return 0;
    }
    KS_Queue_t *queue = queueOf(taskId, "KS_SendQueueByTaskid");
    return queue ? KS_SendQueue(queue, msg) : 0;
}

int KS_SendQueueByTaskidWithin(u32 taskId, const void *msg, u32 waitMs) {
    if (!msg) {
        diag_printf_error(kTraceModule, "KS_SendQueue() - null msg\r\n");
        return 0;
    }
    KS_Queue_t *queue = queueOf(taskId, "KS_SendQueueByTaskid");
    if (!queue) return 0;
    // A queue that drops or refuses when full keeps doing so; only a waiting one waits less.
    return queue->policy == KS_QUEUE_WAIT ? sendWithPolicy(queue, msg, KS_QUEUE_WAIT, waitMs) : KS_SendQueue(queue, msg);
}

int KS_ReceiveQueue(KS_Queue_t *queue, void *buf, u32 timeoutMs) {
    if (!queue || !buf) return 0;
    return takeOldest(queue, buf, timeoutMs);
}

int KS_ReceiveQueueByTaskid(u32 taskId, void *buf, u32 timeoutMs) {
    if (!buf) return 0;
    KS_Queue_t *queue = queueOf(taskId, "KS_ReceiveQueueByTaskid");
    return queue ? takeOldest(queue, buf, timeoutMs) : 0;
}

// Copies the oldest message without waiting and leaves it queued, its count in items untouched. A
// payload pointer in the copy is the one the next receive delivers, so it must not be freed after
// this call.
int KS_GetCurQueueMsg(KS_Queue_t *queue, void *buf) {
    if (!queue || !buf) return 0;
    KS_OsSemWait(&queue->lock, KS_WAIT_FOREVER);
    int result = 0;
    if (queue->ring && queue->readIndex != queue->writeIndex) {
        std::memcpy(buf, queue->ring + static_cast<size_t>(queue->readIndex) * queue->msgSize, queue->msgSize);
        result = 1;
    }
    KS_OsSemRelease(&queue->lock);
    return result;
}

int KS_GetCurQueueMsgByTaskid(u32 taskId, void *buf) {
    if (!buf) return 0;
    KS_Queue_t *queue = queueOf(taskId, "KS_GetCurQueueMsgByTaskid");
    return queue ? KS_GetCurQueueMsg(queue, buf) : 0;
}

int KS_FreeCurQueueBuf(KS_Queue_t *queue) { return queue ? takeOldest(queue, nullptr, kDrainTimeoutMs) : 0; }

int KS_FreeCurQueueBufByTaskid(u32 taskId) {
    KS_Queue_t *queue = queueOf(taskId, "KS_FreeCurQueueBufByTaskid");
    return queue ? takeOldest(queue, nullptr, kDrainTimeoutMs) : 0;
}

int KS_GetAndFreeCurQueueBuf(KS_Queue_t *queue, void *buf) {
    if (!queue || !buf) return 0;
    return takeOldest(queue, buf, kDrainTimeoutMs);
}

int KS_GetAndFreeCurQueueBufByTaskid(u32 taskId, void *buf) {
    if (!buf) return 0;
    KS_Queue_t *queue = queueOf(taskId, "KS_GetAndFreeCurQueueBufByTaskid");
    return queue ? takeOldest(queue, buf, kDrainTimeoutMs) : 0;
}

// An unknown task also gives 0, so 0 alone does not prove that a message is waiting.
int KS_IsQueueEmptyByTaskid(u32 taskId) {
    KS_Queue_t *queue = queueOf(taskId, "KS_IsQueueEmptyByTaskid");
    if (!queue) return 0;
    KS_OsSemWait(&queue->lock, KS_WAIT_FOREVER);
    const int empty = queue->readIndex == queue->writeIndex ? 1 : 0;
    KS_OsSemRelease(&queue->lock);
    return empty;
}

// Returns the id, or -1 when no task has it. From then on lookups miss the task, its slot counts
// as free, and KS_GetCurTaskId in that task gives 0xFFFF.
int KS_FreeTaskId(u32 taskId) {
    if (taskId == 0) return -1;
    TableLock lock;
    for (KS_TaskEntry_t &entry : g_arTasks) {
        if (entry.taskId == taskId) {
            entry.taskId = 0;
            return static_cast<int>(taskId);
        }
    }
    return -1;
}

// Takes no table lock, because KS_KillAllTask calls it while holding that lock. The thread is
// ended by pthread_cancel, which only requests the end and does not wait for it; clearing taskId
// is left to the caller.
void KS_KillTask(KS_TaskEntry_t *entry) {
    if (!entry) return;
    // The queue goes first so a task blocked in it is released from its waiter list.
    KS_DestroyQueue(&entry->queue);
    KS_OsThreadDestroy(entry->thread);
}

void KS_KillAllTask(void) {
    TableLock lock;
    for (KS_TaskEntry_t &entry : g_arTasks) {
        if (entry.taskId == 0) continue;
        KS_KillTask(&entry);
        entry.taskId = 0;
    }
}

// Only the low byte of aid is looked up: 0x10F becomes 0x0F, which is 15, the value
// KS_CreateModuleTask gives its tasks. When several tasks share it, the one in the lowest slot is
// returned; a low byte of 0 finds none.
u32 KS_GetTaskIdByAid(u64 aid) {
    const u64 wanted = aid & 0xFF;
    if (wanted == 0) return 0;
    TableLock lock;
    for (const KS_TaskEntry_t &entry : g_arTasks) {
        if (entry.taskId != 0 && entry.aid == wanted) return entry.taskId;
    }
    return 0;
}

u64 KS_GetTaskAid(u32 taskId) {
    if (taskId == 0) return 0;
    KS_TaskEntry_t *entry = findTask(taskId);
    return entry ? entry->aid : 0;
}

// Gives 0xFFFF on a thread that KS_CreateTask did not start.
u32 KS_GetCurTaskId(void) {
    return t_currentTask && t_currentTask->taskId ? t_currentTask->taskId : kNoTask;
}

void KS_TaskEntry(KS_TaskEntry_t *entry) {
    if (!entry) return;
    KS_OsSemWait(&entry->startGate, KS_WAIT_FOREVER);
    if (entry->entry) entry->entry(reinterpret_cast<void *>(static_cast<uintptr_t>(entry->parameter)));
    KS_OsSemDestroy(&entry->startGate);
}

// Senders to such a task wait when its queue is full, unless they use KS_SendCmdNoWait or a
// bounded send.
u32 KS_CreateModuleTask(const char *name, KS_TaskFunc_t fn, u32 stackWords, u32 msgSize) {
    constexpr u32 kPriority = 81;
    constexpr u32 kDepth = 50;
    constexpr u64 kApplication = 15;
    return KS_CreateTask(name, fn, 0, 0, stackWords, kPriority, KS_QUEUE_WAIT, msgSize, kDepth, 1, kApplication);
}

KS_ThreadHandle_t KS_BeginThread(u32 stackWords, KS_ThreadFunc_t fn, void *arg, int autoStart, u32 *id) {
    return KS_OsThreadCreate(stackWords, fn, arg, autoStart, id);
}

int KS_DestroyThread(KS_ThreadHandle_t handle) { return KS_OsThreadDestroy(handle); }

void KS_CreateSem(KS_Sem_t *sem, const char *name, u32 count) { KS_OsSemCreate(sem, name, count); }
int KS_ObtainSem(KS_Sem_t *sem, u32 timeoutMs) { return KS_OsSemWait(sem, timeoutMs); }
int KS_ReleaseSem(KS_Sem_t *sem) { return KS_OsSemRelease(sem); }
void KS_DestroySem(KS_Sem_t *sem) { KS_OsSemDestroy(sem); }

void *KS_Malloc(int size) { return size > 0 ? KS_OsMemAllocate(static_cast<u32>(size)) : nullptr; }
void KS_Free(void *p) { KS_OsMemFree(p); }
// A size of 0 or less returns null and leaves p allocated, so the caller still owns the old block.
void *KS_Realloc(void *p, int size) { return size > 0 ? KS_OsMemRealloc(p, static_cast<u32>(size)) : nullptr; }

u64 KS_GetMsecCount(void) { return KS_OsMsecCountGet(); }
u64 KS_GetTickCount(void) { return KS_OsTickCountGet(); }
void KS_Sleep(int ms) { KS_OsThreadSleep(ms); }

int KS_SendCmd(u32 taskId, u32 cmd, u32 param, const void *data, u32 length, u32 traceModule) {
    return sendCmdWithPolicy(taskId, cmd, param, data, length, traceModule, false);
}

// Returns KS_QUEUE_FULL at once when there is no room, even if the queue's own policy is to wait.
// The call may still block briefly on the table and queue locks.
int KS_SendCmdNoWait(u32 taskId, u32 cmd, u32 param, const void *data, u32 length, u32 traceModule) {
    return sendCmdWithPolicy(taskId, cmd, param, data, length, traceModule, true);
}

int KS_SendShortMsg(u32 taskId, const void *data, u32 length, u32 traceModule) {
    KS_QueueShortMsg_t msg{};
    if (!copyPayload(data, length, &msg.payload, &msg.length, traceModule)) return -1;
    const int result = KS_SendQueueByTaskid(taskId, &msg);
    if (result != KS_QUEUE_SENT) KS_Free(msg.payload);
    return result;
}

}  // extern "C"
