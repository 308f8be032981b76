/*
 * Carries events through one task's queue to a table of callbacks indexed by module and event.
 * EVENT_Init creates the task and keeps its id, EVENT_SendEvent posts to that id, and dispatch
 * walks the event's column on the task. Registration needs only the table lock, so it may come
 * before EVENT_Init; sending needs the task.
 */
#include "mw_event.h"

#include <atomic>
#include <mutex>

#include "ks_lock.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_EVENT;

struct NotifyCell {
    EVENT_NotifyCallback_t callback;
    void *user;
};

// Guarded by g_EventNotifyLock, which the "Event" task holds while it calls the callbacks.
// The lock is always taken alone.
NotifyCell g_stEventNotify[EVENT_MAX_MODULES][EVENT_MAX_EVENTS];
KS_Sem_t g_EventNotifyLock = 0;
std::once_flag g_lockOnce;

// Serialises EVENT_Init's first-call check; never held together with g_EventNotifyLock.
std::mutex g_initMutex;
bool g_started = false;
std::atomic<u32> g_taskId{0};

// Created on first use, so a registration never runs without the lock.
KS_Sem_t *notifyLock() {
    // Threads that register at the same moment wait here until one of them has created the
    // semaphore, so it is created once.
    std::call_once(g_lockOnce, [] { KS_OsSemCreate(&g_EventNotifyLock, "g_EventNotifyLock", 1); });
    return &g_EventNotifyLock;
}

struct NotifyTableLock : zeb::SemLock {
    NotifyTableLock() : zeb::SemLock(notifyLock()) {}
};

void dispatch(const KS_QueueMsg_t &msg) {
    // The command is the column index: 128 would land in column 0 of the next module's row and
    // call the wrong callback.
    if (msg.cmd >= EVENT_MAX_EVENTS) {
        diag_printf_error(kTraceModule, "EVENT_Task()- invalid event=%u dropped\r\n", msg.cmd);
        return;
    }
    // Held across the whole loop, so a cell cannot be replaced between the test of its callback
    // and the call; a registration from another thread waits until the last module is served.
    NotifyTableLock lock;
    for (u32 module = 0; module < EVENT_MAX_MODULES; ++module) {
        const NotifyCell &cell = g_stEventNotify[module][msg.cmd];
        if (cell.callback) cell.callback(module, msg.cmd, cell.user, msg.payload, msg.length);
    }
}

}  // namespace

extern "C" {

int EVENT_Init(void) {
    notifyLock();
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_started) {
        diag_printf_error(kTraceModule, "EVENT_Init() have run\r\n");
        return 1;
    }
    g_started = true;
    g_taskId = KS_CreateModuleTask("Event", EVENT_Task, 131072, sizeof(KS_QueueMsg_t));
    return 0;
}

int EVENT_RegisterNotifyCallback(EVENT_NotifyCallback_t callback, void *user, u32 module, u32 event) {
    if (!callback) {
        diag_printf_error(kTraceModule, "EVENT_RegisterNotifyCallback()- invalid parameters. callBack is NULL.\r\n");
        return -1;
    }
    if (module >= EVENT_MAX_MODULES || event >= EVENT_MAX_EVENTS) {
        diag_printf_error(kTraceModule, "EVENT_RegisterNotifyCallback()- invalid parameters. module=%u, event=%u.\r\n",
                          module, event);
        return -1;
    }
    NotifyTableLock lock;
    // Callback and user change together under the lock, so dispatch never pairs a new callback
    // with the old user pointer.
    g_stEventNotify[module][event] = NotifyCell{callback, user};
    return 0;
}

int EVENT_SendEvent(u32 event, const void *data, u32 length) {
    if (event >= EVENT_MAX_EVENTS) {
        diag_printf_error(kTraceModule, "EVENT_SendEvent()- invalid parameters. event=%u.\r\n", event);
        return -1;
    }
    const int result = KS_SendCmd(g_taskId.load(), event, 0, data, length, kTraceModule);
    if (result == -1) diag_printf_error(kTraceModule, "EVENT_SendEvent()- fail to KS_Malloc( memory. \r\n");
    return result;
}

void EVENT_Task(void *raw) {
    // The id comes from the task's own entry record because the task may already run before
    // EVENT_Init has stored g_taskId.
    const u32 taskId = static_cast<KS_TaskEntry_t *>(raw)->taskId;
    zeb::serveQueue(taskId, kTraceModule, "EVENT_Task()- recv msg error\r\n", dispatch);
}

}  // extern "C"
