// The component's OS-driver table on the middleware runtime, and the wrappers that call it.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "ks_task.h"
#include "ks_trace.h"
#include "st_frame.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TTXSUB;
constexpr u64 kTaskAid = 15;
constexpr u32 kPrintBufferSize = 256;

// These only number the names of the runtime objects. fetch_add gives creators on different
// threads different suffixes, so the first task is ST_0 and the next ST_1; deleting an object does
// not give its number back.
std::atomic<u32> g_taskCounter{0};
std::atomic<u32> g_queueCounter{0};
std::atomic<u32> g_semCounter{0};

KS_Sem_t g_stPrintlock = 0;
std::once_flag g_printLockOnce;

// The runtime calls its tasks with a KS_TaskEntry_t, while the component's entries take no
// argument. ST_TaskCreate therefore passes the entry's address as the integer parameter, and this
// function casts it back and calls it.
void taskBody(void *raw) {
    const auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    reinterpret_cast<ST_TaskEntry_T>(static_cast<uintptr_t>(entry->parameter))();
}

// Every negative time-out, not only ST_WAIT_FOREVER, waits without end; 0 and above pass
// unchanged, so 20 stays 20.
u32 toKsTimeout(i32 timeoutMs) { return timeoutMs < 0 ? KS_WAIT_FOREVER : static_cast<u32>(timeoutMs); }

i32 ST_TaskCreate(ST_TaskEntry_T entry, u32 stackSize, u32 priority, u32 *taskId) {
    char name[KS_TASK_NAME_LEN];
    std::snprintf(name, sizeof name, "ST_%u", g_taskCounter.fetch_add(1));
    // The component's tasks use queues of their own; the KS queue is only the smallest one.
    const u32 id = KS_CreateTask(name, taskBody, reinterpret_cast<uintptr_t>(entry), 0, stackSize, priority,
                                 KS_QUEUE_RETURN_FULL, ST_QUEUE_MSG_SIZE, 1, 1, kTaskAid);
    // taskId may be null when the caller has no use for the id.
    if (taskId) *taskId = id;
    return 0;
}

void ST_TaskWait(u32 ms) { KS_Sleep(static_cast<int>(ms)); }

i32 ST_TaskDelete(u32 taskId) {
    KS_FreeTaskId(taskId);
    return 0;
}

// The handle is a heap block holding the KS_Queue_t, and the caller keeps it until
// ST_STQueueDelete. On -1, *queue is left as it was.
i32 ST_QueueCreate(void **queue) {
    if (!queue) return -1;
    auto *q = static_cast<KS_Queue_t *>(KS_Malloc(sizeof(KS_Queue_t)));
    if (!q) return -1;
    char name[KS_TASK_NAME_LEN];
    std::snprintf(name, sizeof name, "STQueue_%u", g_queueCounter.fetch_add(1));
    *q = KS_Queue_t{};
    // Every queue has the same shape, 100 messages of 32 bytes, which is why the message structs
    // must be exactly ST_QUEUE_MSG_SIZE long.
    KS_CreateQueue(q, KS_QUEUE_RETURN_FULL, ST_QUEUE_MSG_SIZE, ST_QUEUE_DEPTH, name);
    *queue = q;
    return 0;
}

// Takes only a handle from ST_QueueCreate. The queue is destroyed before its block is freed,
// because its control data lives in that block; no task may use the handle afterwards.
i32 ST_STQueueDelete(void *queue) {
    auto *q = static_cast<KS_Queue_t *>(queue);
    KS_DestroyQueue(q);
    KS_Free(q);
    return 0;
}

// The runtime reports success as 1, the component expects 0. A time-out and a failure both become
// -1, so callers cannot tell them apart. msg needs room for ST_QUEUE_MSG_SIZE bytes.
i32 ST_QueueReceive(void *queue, void *msg, i32 timeoutMs) {
    if (!queue || !msg) return -1;
    return KS_ReceiveQueue(static_cast<KS_Queue_t *>(queue), msg, toKsTimeout(timeoutMs)) == 1 ? 0 : -1;
}

// On -1 no receiver will get the message, so a block it points to still belongs to the sender.
i32 ST_QueueSend(void *queue, const void *msg) {
    if (!queue || !msg) return -1;
    return KS_SendQueue(static_cast<KS_Queue_t *>(queue), msg) == KS_QUEUE_SENT ? 0 : -1;
}

i32 ST_SemaphoreCreate(u32 count, void **sem) {
    if (!sem) return -1;
    auto *s = static_cast<KS_Sem_t *>(KS_Malloc(sizeof(KS_Sem_t)));
    if (!s) return -1;
    char name[KS_TASK_NAME_LEN];
    std::snprintf(name, sizeof name, "STSem_%u", g_semCounter.fetch_add(1));
    *s = 0;
    KS_OsSemCreate(s, name, count);
    *sem = s;
    return 0;
}

i32 ST_SemaphoreDelete(void *sem) {
    auto *s = static_cast<KS_Sem_t *>(sem);
    KS_OsSemDestroy(s);
    KS_Free(s);
    return 0;
}

i32 ST_SemaphoreGet(void *sem, i32 timeoutMs) {
    if (!sem) return -1;
    return KS_OsSemWait(static_cast<KS_Sem_t *>(sem), toKsTimeout(timeoutMs)) == 1 ? 0 : -1;
}

i32 ST_SemaphoreRelease(void *sem) {
    if (sem) KS_OsSemRelease(static_cast<KS_Sem_t *>(sem));
    return 0;
}

void *ST_MemoryAllocate(u64 size) {
    // KS_Malloc gets the size as an int, so larger values must stop here: 0x100000001 would be cut
    // to 1 and yield a block far too small.
    if (size == 0 || size > 0x7FFFFFFF) {
        diag_printf_error(kTraceModule, "ST_MemoryAllocate() - size=%ld is invalid\r\n", static_cast<long>(size));
        return nullptr;
    }
    void *block = KS_Malloc(static_cast<int>(size));
    if (!block) diag_printf_error(kTraceModule, "ST_MemoryAllocate() - alloc failed,size=%d\r\n", static_cast<int>(size));
    return block;
}

void ST_MemoryFree(void *block) { KS_Free(block); }

void ST_print(const char *format, ...) {
    std::call_once(g_printLockOnce, [] { KS_OsSemCreate(&g_stPrintlock, "g_stPrintlock", 1); });
    char text[kPrintBufferSize];
    // Held over both the formatting and the trace call, so messages from several tasks go out one
    // at a time. Text beyond 255 characters is cut.
    KS_OsSemWait(&g_stPrintlock, KS_WAIT_FOREVER);
    if (!format) {
        std::snprintf(text, sizeof text, "ST_print() - pxString is NULL.");
    } else {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // The finished text goes in as an argument, not as the format, so a percent sign in it is not
    // interpreted again.
    diag_printf_info(kTraceModule, "ST_print() -  %s.\r\n", text);
    KS_OsSemRelease(&g_stPrintlock);
}

// Filled by position, so the order must follow the fields of OsDrivers_T. Several entries share a
// signature, such as the queue and semaphore deletes, and swapping those would still compile.
const OsDrivers_T kStOsDrivers = {
    ST_TaskCreate,    ST_TaskWait,        ST_TaskDelete,       ST_QueueCreate,      ST_STQueueDelete,
    ST_QueueReceive,  ST_QueueSend,       ST_SemaphoreCreate,  ST_SemaphoreDelete,  ST_SemaphoreGet,
    ST_SemaphoreRelease, ST_MemoryAllocate, ST_MemoryFree,     ST_print,
};

// Registered once and never changed afterwards; read by every task of the component.
std::atomic<const OsDrivers_T *> module_OsDrivers{nullptr};

// The acquire pairs with the release store in ST_RegisterOsDrivers.
const OsDrivers_T *drivers() { return module_OsDrivers.load(std::memory_order_acquire); }

}  // namespace

extern "C" {

// ST_Init calls this before teletextInit and subtitleInit, which need the wrappers. Calling it
// again stores the same pointer.
int ST_RegisterOsDrivers(void) {
    module_OsDrivers.store(&kStOsDrivers, std::memory_order_release);
    return 0;
}

i32 module_TaskCreate(ST_TaskEntry_T entry, u32 stackSize, u32 priority, u32 *taskId) {
    const OsDrivers_T *os = drivers();
    return os && os->TaskCreate ? os->TaskCreate(entry, stackSize, priority, taskId) : 0;
}

// Without a table this returns at once, so a caller's pause, such as the 50 ms in ObjectClose,
// does not happen.
void module_TaskWait(u32 ms) {
    const OsDrivers_T *os = drivers();
    if (os && os->TaskWait) os->TaskWait(ms);
}

i32 module_TaskDelete(u32 taskId) {
    const OsDrivers_T *os = drivers();
    return os && os->TaskDelete ? os->TaskDelete(taskId) : 0;
}

i32 module_QueueCreate(void **queue) {
    const OsDrivers_T *os = drivers();
    return os && os->QueueCreate ? os->QueueCreate(queue) : 0;
}

i32 module_QueueDelete(void *queue) {
    const OsDrivers_T *os = drivers();
    return os && os->QueueDelete ? os->QueueDelete(queue) : 0;
}

// Without a table the 0 equals that of a received message but msg is untouched, so the table must
// be registered before a task starts receiving.
i32 module_QueueReceive(void *queue, void *msg, i32 timeoutMs) {
    const OsDrivers_T *os = drivers();
    return os && os->QueueReceive ? os->QueueReceive(queue, msg, timeoutMs) : 0;
}

i32 module_QueueSend(void *queue, const void *msg) {
    const OsDrivers_T *os = drivers();
    return os && os->QueueSend ? os->QueueSend(queue, msg) : 0;
}

i32 module_SemaphoreCreate(u32 count, void **sem) {
    const OsDrivers_T *os = drivers();
    return os && os->SemaphoreCreate ? os->SemaphoreCreate(count, sem) : 0;
}

i32 module_SemaphoreDelete(void *sem) {
    const OsDrivers_T *os = drivers();
    return os && os->SemaphoreDelete ? os->SemaphoreDelete(sem) : 0;
}

i32 module_SemaphoreGet(void *sem, i32 timeoutMs) {
    const OsDrivers_T *os = drivers();
    return os && os->SemaphoreGet ? os->SemaphoreGet(sem, timeoutMs) : 0;
}

i32 module_SemaphoreRelease(void *sem) {
    const OsDrivers_T *os = drivers();
    return os && os->SemaphoreRelease ? os->SemaphoreRelease(sem) : 0;
}

// NULL stands for a missing table as well as a failed allocation, so one check by the caller
// covers both.
void *module_MemoryAllocate(u64 size) {
    const OsDrivers_T *os = drivers();
    return os && os->MemoryAllocate ? os->MemoryAllocate(size) : nullptr;
}

void module_MemoryFree(void *block) {
    const OsDrivers_T *os = drivers();
    if (os && os->MemoryFree) os->MemoryFree(block);
}

int module_OsDriversComplete(void) {
    const OsDrivers_T *os = drivers();
    return os && os->TaskCreate && os->TaskWait && os->TaskDelete && os->QueueCreate && os->QueueDelete &&
                   os->QueueReceive && os->QueueSend && os->SemaphoreCreate && os->SemaphoreDelete &&
                   os->SemaphoreGet && os->SemaphoreRelease && os->MemoryFree
               ? 1
               : 0;
}

}  // extern "C"
