/*
 * Carries messages between the CI tasks and runs their timers. A message names its sender and
 * receiver in one byte; sending finds the receiver's task by that number and puts the message in
 * its queue, and the receiving side reads the queue of the calling task. Timers live in one table
 * under a semaphore: tasks arm and cancel them there, and a single thread counts them in ticks and
 * posts each expiry as an ordinary message. A task that holds its own posts gets them from a
 * thread-local list instead of its queue. Memory wrappers and a text trace of packets complete the
 * set.
 */
#include "ci_itc.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ks_lock.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_CI_MSG;
// What KS_GetCurTaskId gives on a thread that is no KS task.
constexpr u32 kNoTask = 0xFFFF;

struct NamedType {
    u8 type;
    const char *name;
};

// Searched in order by getxmsgname. The array size has to follow the number of rows: a surplus
// element would have type 0 and a null name, and type 0 is what ITC_RecvXmsg leaves after a
// timeout.
constexpr std::array<NamedType, 50> kXmsgNames{{
    {0x01, "PH_INSERT"},      {0x02, "PH_DATA"},          {0x03, "PH_ERROR"},
    {0x04, "PH_EXTRACT"},     {0x11, "LN_CONNECT"},       {0x12, "LN_DISCONNECT"},
    {0x13, "LPDU"},           {0x14, "LN_ERROR"},         {0x15, "LN_ACK"},
    {0x21, "TP_CONNECT"},     {0x22, "TP_DISCONNECT"},    {0x23, "TPDU"},
    {0x80, "t_sb"},           {0x81, "t_rcv"},            {0x82, "create_t_c"},
    {0x83, "c_t_c_reply"},    {0x84, "delete_t_c"},       {0x31, "SS_TC_CREATED"},
    {0x32, "SS_DELETE_TC"},   {0x33, "SS_TC_DELETED"},    {0x34, "SPDU"},
    {0x35, "RCVSPDU"},        {0x41, "RM_TC_CREATED"},    {0x42, "RM_OPEN_SS_REQ"},
    {0x43, "RM_OPEN_SS_RSP"}, {0x44, "RM_SS_OPENED"},     {0x45, "APDU"},
    {0x46, "RM_CLOSE_SS"},    {0x47, "RM_SS_CLOSED"},     {0x48, "RM_DELETE_TC"},
    {0x49, "RM_TC_DELETED"},  {0x09, "dt_timer"},         {0x25, "tranpoll_timer"},
    {0x08, "XMG_EXIT"},       {0x85, "d_t_c_reply"},      {0x86, "request_t_c"},
    {0x87, "new_t_c"},        {0x88, "t_c_error"},        {0xA0, "t_data_last"},
    {0xA2, "t_poll"},         {0xA1, "t_data_more"},      {0x91, "open_session_request"},
    {0x92, "open_session_response"}, {0x93, "create_session"}, {0x94, "create_session_response"},
    {0x95, "close_session_request"}, {0x96, "close_session_response"}, {0x90, "session_number"},
    {0x24, "tranout_timer"},  {0x36, "sessout_timer"},
}};

// Who is calling, for the "[%s %ld]" prefix of every trace.
struct Caller {
    const char *role;
    long taskId;
};

Caller caller() {
    const u32 taskId = KS_GetCurTaskId();
    return Caller{ITC_RoleName(KS_GetTaskAid(taskId)), static_cast<long>(taskId)};
}

// Traces with the caller's role and task id in front of the arguments; failures at error level,
// the rest at info level.
#define ITC_TRACE_AT(print, fmt, ...)                                                              \
    do {                                                                                           \
        const Caller who_ = caller();                                                              \
        print(kTraceModule, fmt, who_.role, who_.taskId, ##__VA_ARGS__);                           \
    } while (0)
// Role and task id are the first two arguments, so the first two conversions of a format must be
// %s and %ld, wherever they stand in the text.
#define ITC_TRACE(fmt, ...) ITC_TRACE_AT(diag_printf_info, fmt, ##__VA_ARGS__)
#define ITC_ERROR(fmt, ...) ITC_TRACE_AT(diag_printf_error, fmt, ##__VA_ARGS__)

// For the 0x%08X of the traces only: where pointers are wider than unsigned the upper part is cut
// off, so the number cannot be turned back into a pointer.
unsigned addressOf(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Timer ranges: ids, the message their expiry sends and its receiver.
struct TimerRange {
    u16 first;
    u16 last;
    u8 type;
    u8 receiver;
};

// Both ends are inclusive and the ranges do not overlap: 0x52 gives a tranout_timer message to
// ITC_AID_TRAN, while 0x59 belongs to no range. No range contains 0, which leaves that id free to
// mark an unused slot.
constexpr std::array<TimerRange, 5> kTimerRanges{{
    {0x28, 0x2F, dt_timer, ITC_AID_DT},
    {0x30, 0x37, APP_TMPEND, ITC_AID_RM},
    {0x51, 0x58, tranout_timer, ITC_AID_TRAN},
    {0x61, 0x68, tranpoll_timer, ITC_AID_TRAN},
    {0x70, 0x8F, sessout_timer, ITC_AID_SESS},
}};

const TimerRange *rangeOf(u16 timerId) {
    for (const TimerRange &range : kTimerRanges) {
        if (timerId >= range.first && timerId <= range.last) return &range;
    }
    return nullptr;
}

// A slot is free (id 0), running (id and timeout set) or expired (id set, timeout 0). An expired
// timer keeps its slot until it is armed again or cancelled.
struct itc_timer_t {
    u16 timerId;  // 0: free
    u64 timeoutMs;  // 0: not armed
    u64 elapsedMs;
    u8 receiver;
    u64 param;
};

// Guarded by "sm_itc_timer". The semaphore is made once and kept, so arming or cancelling before the
// thread started, or after it ended, never meets a semaphore that is not there.
struct TimerTable {
    std::array<itc_timer_t, ITC_MAX_TIMERS> timers{};
    // Number of slots with an id, expired ones included; it changes only where an id is set or
    // cleared, or with the whole table.
    u8 held = 0;
    // Set by ITC_ExitTimerThread and cleared when the thread resets the table on its way out.
    bool exit = false;
    // The thread sleeps until a timer is armed or it is told to end ("sm_itc_timer_wake").
    bool asleep = false;
};

TimerTable g_timers;
KS_Sem_t g_timerSem = 0;
KS_Sem_t g_timerWake = 0;
std::once_flag g_timerSemOnce;

KS_Sem_t *timerSem() {
    // The first semaphore starts at 1 and serves as the lock; the second starts at 0, so a wait on
    // it blocks until someone releases it. Both are made together, so whoever has held the lock
    // can also use g_timerWake.
    std::call_once(g_timerSemOnce, [] {
        KS_OsSemCreate(&g_timerSem, "sm_itc_timer", 1);
        KS_OsSemCreate(&g_timerWake, "sm_itc_timer_wake", 0);
    });
    return &g_timerSem;
}

// Wakes the sleeping thread. Caller holds the timer lock and releases the semaphore after it: true
// when it must.
bool takeAsleepLocked() {
    // Clearing the flag makes one sleep cost one release: of two timers armed in quick succession,
    // only the first caller wakes the thread.
    const bool asleep = g_timers.asleep;
    g_timers.asleep = false;
    return asleep;
}

// Returns when a timer runs or the thread is to end: with none running the thread would only count
// empty ticks.
void waitForRunningTimer() {
    for (;;) {
        {
            zeb::SemLock lock(timerSem());
            // The end request counts as a reason to return; the thread then sleeps one more tick
            // before it acts on it.
            if (g_timers.exit) return;
            for (const itc_timer_t &timer : g_timers.timers) {
                if (timer.timeoutMs != 0) return;
            }
            // Set under the same lock as the check above. A timer armed between the unlock and the
            // wait sees the flag and releases the semaphore, whose count keeps that wake until the
            // wait begins.
            g_timers.asleep = true;
        }
        // After a wake the table is looked at again, since the timer may have been cancelled or
        // armed with timeout 0 in the meantime.
        KS_OsSemWait(&g_timerWake, KS_WAIT_FOREVER);
    }
}

// The pointer field a message type carries its block in, or NULL.
u8 **blockOf(xmsg_t *msg) {
    // The address of the field is returned rather than the block, so that FreeXmsg can clear the
    // field after freeing.
    switch (msg->type) {
        case LPDU:
        case TPDU:
        case SPDU:
        case APDU:
            return &msg->m_bd.pdu.pdu;
        case APP_APDU:
            return &msg->m_bd.m_app_apdu.m_pbApdu;
        default:
            return nullptr;
    }
}

// The texts serve as formats for ITC_TRACE, with the block's address as third argument. LPDU has
// no text here, so its block is freed without a trace.
const char *freeTraceOf(u8 type) {
    switch (type) {
        case TPDU:
            return "[%s %ld]FreeXmsg() - KS_Free tpdu=0x%08X\r\n";
        case SPDU:
            return "[%s %ld]FreeXmsg() - KS_Free spdu=0x%08X\r\n";
        case APDU:
            return "[%s %ld]FreeXmsg() - KS_Free apdu=0x%08X\r\n";
        case APP_APDU:
            return "[%s %ld]FreeXmsg() - KS_Free app_apdu=0x%08X\r\n";
        default:
            return nullptr;
    }
}

bool writeAll(int fd, const std::string &text) {
    // A single write: a partial one counts as failure and the rest is not tried again.
    const ssize_t written = ::write(fd, text.data(), text.size());
    return written == static_cast<ssize_t>(text.size());
}

const char *xpckTypeName(u8 type) {
    switch (type) {
        case 1:
            return "CIS";
        case 2:
            return "PDU";
        case 3:
            return "SPY";
        default:
            return "   ";
    }
}

const char *xpckDirectionName(u8 direction) {
    switch (direction) {
        case 0:
            return "H<-M";
        case 1:
            return "H->M";
        default:
            return "   ";
    }
}

// Nothing sets it; the packet trace's times count from the OS layer's start.
const u64 g_startTime = 0;

// The posts a task that holds them made to itself, oldest first (ITC_HoldOwnPosts).
thread_local bool t_holdsOwnPosts = false;
// Thread-local, so it needs no lock. The messages are held by value, including the pointer to
// their block, and ITC_RecvXmsg does not look here.
thread_local std::deque<xmsg_t> t_ownPosts;

// ITC_SendXmsg, or with `bounded` ITC_SendXmsgWithin: waits at most waitMs on a full queue.
int sendXmsg(const xmsg_t *msg, bool bounded, u32 waitMs) {
    CI_ASSERT(msg != nullptr);
    ITC_TRACE("ITC_SendXmsg() - [%s %ld]entry,sndrcver=0x%02X,pXmsg=0x%08X\r\n", msg->sndrcver, addressOf(msg));
    // The high four bits are the sender and the low four the receiver: 0x45 goes from aid 4 to aid
    // 5.
    const u8 sender = msg->sndrcver >> 4;
    const u8 receiver = msg->sndrcver & 0x0F;
    // Receiver 0 is refused without a lookup. The sender is not checked, which lets the timer
    // thread post with sender 0.
    const u32 taskId = receiver ? KS_GetTaskIdByAid(receiver) : 0;
    if (taskId == 0) {
        ITC_ERROR("ITC_SendXmsg() - [%s %ld]invalid sndrcver=0x%02X\r\n", msg->sndrcver);
        return 0;
    }
    ITC_TRACE("ITC_SendXmsg() - [%s %ld]Send xmsg,type=%s(0x%02X),%s(%d)-->%s(%d)\r\n", getxmsgname(msg->type),
              msg->type, ITC_RoleName(sender), sender, ITC_RoleName(receiver), receiver);
    // A task waiting for room in its own queue would wait for itself, as nobody else empties it.
    // Once ITC_HoldOwnPosts was called on this thread, such a message goes to the list and counts
    // as sent, with or without a wait limit.
    if (t_holdsOwnPosts && taskId == KS_GetCurTaskId()) {
        t_ownPosts.push_back(*msg);
        ITC_TRACE("ITC_SendXmsg() - [%s %ld]held for the sender itself\r\n");
        return 1;
    }
    const int result = bounded ? KS_SendQueueByTaskidWithin(taskId, msg, waitMs) : KS_SendQueueByTaskid(taskId, msg);
    if (result == 0) {
        ITC_ERROR("ITC_SendXmsg() - [%s %ld]send queue failed\r\n");
        return 0;
    }
    if (result == KS_QUEUE_FULL && bounded) {
        // A sender that does not wait at all only looks whether there is room.
        if (waitMs == 0) ITC_TRACE("ITC_SendXmsg() - [%s %ld]queue full\r\n");
        else ITC_ERROR("ITC_SendXmsg() - [%s %ld]queue still full\r\n");
        return ITC_SEND_FULL;
    }
    ITC_TRACE("ITC_SendXmsg() - [%s %ld]return true\r\n");
    return 1;
}

}  // namespace

extern "C" {

void ITC_AssertFailed(const char *file, int line) {
    // Prints the place and then sleeps in a loop, so the function does not return: the calling
    // thread stays here, keeping any lock it holds, while other threads run on.
    KS_Printf("ASSERT:%s %d\r\n", file, line);
    for (;;) KS_Sleep(1000);
}

const char *ITC_RoleName(u64 aid) {
    switch (aid) {
        case ITC_AID_PHYS:
            return "PHYS_TASK";
        case ITC_AID_LINK:
            return "LINK_TASK";
        case ITC_AID_TRAN:
            return "TRAN_TASK";
        case ITC_AID_SESS:
            return "SESS_TASK";
        case ITC_AID_RM:
            return "RM_TASK";
        case ITC_AID_DT:
            return "DT_TASK";
        case ITC_AID_TIMER:
            return "TIMER_TASK";
        case ITC_AID_SPY:
            return "SPY_TASK";
        default:
            return "UNKN_TASK";
    }
}

const char *getxmsgname(u8 type) {
    for (const NamedType &entry : kXmsgNames) {
        if (entry.type == type) return entry.name;
    }
    // An unknown type still gives a string, so the result can go straight to a %s.
    return "NA_MSG";
}

// Only traces: the aid is not stored, and the roles shown in traces come from KS_GetTaskAid.
int ITC_Init(u8 aid) {
    ITC_TRACE("ITC_Init() - [%s %ld]entry, taskAid=%d\r\n", aid);
    ITC_TRACE("ITC_Init() - [%s %ld]return true\r\n");
    return 1;
}

int ITC_End(void) {
    ITC_TRACE("ITC_End() - [%s %ld]entry\r\n");
    ITC_TRACE("ITC_End() - [%s %ld]Free task id\r\n");
    // ITC_RecvXmsg finds its queue through the caller's task id, so giving the id up belongs at
    // the very end of a task.
    KS_FreeTaskId(KS_GetCurTaskId());
    ITC_TRACE("ITC_End() - [%s %ld]return true\r\n");
    return 1;
}


int ITC_SendXmsg(const xmsg_t *msg) { return sendXmsg(msg, false, 0); }

int ITC_SendXmsgWithin(const xmsg_t *msg, u32 waitMs) { return sendXmsg(msg, true, waitMs); }

// Holds for the calling thread from now on; there is no way back. The task then has to fetch these
// messages with ITC_TakeOwnPost beside its normal receive.
void ITC_HoldOwnPosts(void) { t_holdsOwnPosts = true; }

int ITC_TakeOwnPost(xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    // An empty list gives 0 and leaves the message untouched.
    if (t_ownPosts.empty()) return 0;
    *msg = t_ownPosts.front();
    t_ownPosts.pop_front();
    return 1;
}

int ITC_RecvXmsg(xmsg_t *msg, u32 timeout) {
    CI_ASSERT(msg != nullptr);
    ITC_TRACE("ITC_RecvXmsg() - [%s %ld]entry,timeout=%d,sndrcver=0x%02X,pXmsg=0x%08X\r\n",
              static_cast<int>(timeout & 0xFFFF), msg->sndrcver, addressOf(msg));
    // Clearing first is what marks a timeout: the call then returns 1 just as it does for a
    // message, but with type 0. Callers must look at the type; 0 is returned only when the thread
    // is no task.
    std::memset(msg, 0, sizeof *msg);
    const u32 taskId = KS_GetCurTaskId();
    if (taskId == kNoTask) {
        ITC_ERROR("ITC_RecvXmsg() - [%s %ld]invalid taskid\r\n");
        return 0;
    }
    // Only the low 16 bits of the timeout count, so 70000 waits as 4464 does.
    const u16 wait = static_cast<u16>(timeout);
    xmsg_t received{};
    if (KS_ReceiveQueueByTaskid(taskId, &received, wait == ITC_WAIT_FOREVER ? KS_WAIT_FOREVER : wait) != 1) {
        ITC_TRACE("ITC_RecvXmsg() - [%s %ld]receive queue timeout\r\n");
        return 1;
    }
    *msg = received;
    const u8 sender = msg->sndrcver >> 4;
    const u8 receiver = msg->sndrcver & 0x0F;
    ITC_TRACE("ITC_RecvXmsg() - [%s %ld]Received XMSG,msg=%s(0x%02X),%s(%d)-->%s(%d)\r\n", getxmsgname(msg->type),
              msg->type, ITC_RoleName(sender), sender, ITC_RoleName(receiver), receiver);
    ITC_TRACE("ITC_RecvXmsg() - [%s %ld]return true\r\n");
    return 1;
}

void *ITC_DynAlloc(u32 size) {
    ITC_TRACE("ITC_DynAlloc() - [%s %ld]entry,size=%d\r\n", static_cast<int>(size));
    // A size of 0 is refused here and gives NULL, like a failed allocation.
    if (size == 0) {
        diag_printf_error(kTraceModule, "ITC_DynAlloc() - size=%ld is invalid\r\n", static_cast<long>(size));
        return nullptr;
    }
    void *block = KS_Malloc(static_cast<int>(size));
    if (!block) {
        ITC_ERROR("ITC_DynAlloc() - [%s %ld]alloc failed,size=%d\r\n", static_cast<int>(size));
        return nullptr;
    }
    ITC_TRACE("ITC_DynAlloc() - [%s %ld]return true,ptr=0x%08X,size=%d\r\n", addressOf(block), static_cast<int>(size));
    return block;
}

void *ITC_DynReAlloc(void *block, u32 size) {
    ITC_TRACE("ITC_DynReAlloc() - [%s %ld]entry,ptr=0x%08X,size=%d\r\n", addressOf(block), static_cast<int>(size));
    // The block may move, so on success the caller must go on with the returned pointer only.
    void *grown = KS_Realloc(block, static_cast<int>(size));
    if (!grown) {
        ITC_ERROR("ITC_DynReAlloc() - [%s %ld]realloc failed,size=%d\r\n", static_cast<int>(size));
        return nullptr;
    }
    ITC_TRACE("ITC_DynReAlloc() - [%s %ld]return true,ptr=0x%08X,size=%d\r\n", addressOf(grown),
              static_cast<int>(size));
    return grown;
}

int ITC_DynFree(void *block) {
    ITC_TRACE("ITC_DynFree() - [%s %ld]entry,ptr=0x%08X\r\n", addressOf(block));
    KS_Free(block);
    ITC_TRACE("ITC_DynFree() - [%s %ld]return ok\r\n");
    // Success is 0 here, unlike the send, receive and timer calls, where 0 means failure.
    return 0;
}

// Frees the block a message carries, not the message itself. The type decides which field is
// looked at, so it must still be the one the message was sent with. The field is cleared
// afterwards, which makes a second call on the same message harmless; another copy of the message
// would still hold the old pointer.
void FreeXmsg(xmsg_t *msg) {
    if (!msg) return;
    u8 **block = blockOf(msg);
    if (!block || !*block) return;
    if (const char *text = freeTraceOf(msg->type)) ITC_TRACE(text, addressOf(*block));
    KS_Free(*block);
    *block = nullptr;
}

u16 ITC_SetTimerEx(u16 timerId, u64 timeoutMs, u64 param) {
    ITC_TRACE("ITC_SetTimerEx() - [%s %ld]entry,timerId=0x%02X,timeout_ms=%d\r\n", timerId,
              static_cast<int>(timeoutMs));
    u8 held = 0;
    bool wake = false;
    {
        zeb::SemLock lock(timerSem());
        if (g_timers.held >= ITC_MAX_TIMERS) {
            ITC_ERROR("ITC_SetTimerEx() - [%s %ld]too many timer: 0x%02X\r\n", g_timers.held);
            return 0;
        }
        const TimerRange *range = rangeOf(timerId);
        if (!range) {
            ITC_ERROR("ITC_SetTimerEx() - [%s %ld]not support timerId: 0x%02X\r\n", timerId);
            return 0;
        }
        itc_timer_t *slot = nullptr;
        for (itc_timer_t &timer : g_timers.timers) {
            // An id already in the table is reused, whether it is running or expired, so one id
            // does not take two slots and arming it again restarts it.
            if (timer.timerId == timerId) {
                slot = &timer;
                break;
            }
        }
        if (!slot) {
            // The check above left held below ITC_MAX_TIMERS, so at least one slot has id 0 and
            // this search finds it.
            for (itc_timer_t &timer : g_timers.timers) {
                if (timer.timerId == 0) {
                    slot = &timer;
                    break;
                }
            }
            slot->timerId = timerId;
            ++g_timers.held;
        }
        // Time counted in an earlier run must not shorten the new one.
        slot->elapsedMs = 0;
        // A timeout of 0 takes the slot without starting the timer.
        slot->timeoutMs = timeoutMs;
        slot->param = param;
        slot->receiver = range->receiver;
        held = g_timers.held;
        wake = takeAsleepLocked();
    }
    // Released only after the lock is given up, so the woken thread does not run straight into a
    // table still held by this one.
    if (wake) KS_OsSemRelease(&g_timerWake);
    ITC_TRACE("ITC_SetTimerEx() - [%s %ld]return,timerId=0x%02X,timerValue=%d,param=%lu,timeCount=%d\r\n", timerId,
              static_cast<int>(timeoutMs), static_cast<unsigned long>(param), held);
    return timerId;
}

u16 ITC_SetTimer(u16 timerId, u64 timeoutMs) { return ITC_SetTimerEx(timerId, timeoutMs, 0); }

int ITC_KillTimer(u16 timerId) {
    ITC_TRACE("ITC_KillTimer() - [%s %ld]entry, timerId=%d\r\n", timerId);
    {
        zeb::SemLock lock(timerSem());
        for (itc_timer_t &timer : g_timers.timers) {
            // Free slots carry id 0; without the second test, cancelling 0 would match one of them
            // and lower held wrongly.
            if (timer.timerId == timerId && timerId != 0) {
                // Frees the slot at once, but an expiry already collected or queued is not taken
                // back: a receiver can still get the message after cancelling. An id that is not
                // in the table changes nothing and the result is 1 all the same.
                timer = itc_timer_t{};
                --g_timers.held;
                break;
            }
        }
    }
    ITC_TRACE("ITC_KillTimer() - [%s %ld]return true\r\n");
    return 1;
}

void ITC_ExitTimerThread(void) {
    ITC_TRACE("ITC_ExitTimerThread() - [%s %ld]entry\r\n");
    bool wake = false;
    {
        zeb::SemLock lock(timerSem());
        // Only a request: the call returns without waiting for the thread, which ends after its
        // next tick and then clears the table, timers still running included.
        g_timers.exit = true;
        wake = takeAsleepLocked();
    }
    if (wake) KS_OsSemRelease(&g_timerWake);
    ITC_TRACE("ITC_ExitTimerThread() - [%s %ld]return\r\n");
}

void ITC_Sleep(u32 ms) { KS_Sleep(static_cast<int>(ms)); }

// Each round waits until a timer runs, sleeps one tick, adds it to the running timers under the
// lock, and posts what expired after the unlock.
void itc_timer_thread(void *) {
    ITC_TRACE("itc_timer_thread() - [%s %ld]entry\r\n");
    ITC_Init(ITC_AID_TIMER);
    for (;;) {
        waitForRunningTimer();
        diag_printf_info(kTraceModule, "itc_timer_thread() - sleep %d ms...\r\n", ITC_TIMER_TICK_MS);
        // A timer armed during this sleep is credited with the full tick at its end. One of three
        // ticks thus expires at the third wake-up, somewhat over two to three ticks after arming;
        // a timeout between two and three ticks expires at that same wake-up.
        KS_Sleep(ITC_TIMER_TICK_MS);
        // Expiries are sent after the table is released: a receiver blocked on the timer lock
        // cannot then hold up a sender waiting for room in that receiver's queue.
        std::vector<xmsg_t> expired;
        {
            zeb::SemLock lock(timerSem());
            if (g_timers.exit) {
                // The table is cleared on the way out rather than at the start, so a timer armed
                // right after the thread was started is not lost; the next thread starts clean.
                g_timers = TimerTable{};
                break;
            }
            for (itc_timer_t &timer : g_timers.timers) {
                // Passes over free slots and expired ones alike, since both have timeout 0.
                if (timer.timeoutMs == 0) continue;
                timer.elapsedMs += ITC_TIMER_TICK_MS;
                if (timer.elapsedMs < timer.timeoutMs) continue;
                ITC_TRACE("[%s %ld]itc_timer_thread() - timer out, timerId=0x%02X,timeout_ms=%ld\r\n", timer.timerId,
                          static_cast<long>(timer.timeoutMs));
                // One expiry per arming: with timeout 0 later ticks skip the timer, and a
                // repeating one has to be armed again by its receiver.
                timer.timeoutMs = 0;
                xmsg_t msg{};
                // Not NULL: ITC_SetTimerEx admits only ids that lie in a range.
                msg.type = rangeOf(timer.timerId)->type;
                msg.sndrcver = ITC_SNDRCVER(0, timer.receiver);
                msg.m_bd.timer.timerId = timer.timerId;
                msg.m_bd.timer.param = timer.param;
                expired.push_back(msg);
            }
        }
        // Timers that expire in the same tick are posted in table order, not by deadline. Waiting
        // for a full queue here delays the following ticks for the other timers too.
        for (const xmsg_t &msg : expired) ITC_SendXmsg(&msg);
    }
    ITC_TRACE("itc_timer_thread() - [%s %ld]return ok\r\n");
}

// Writes one packet as text: a header line, then the bytes in hex. Returns 1, or 0 when the length
// or descriptor is refused or the header cannot be written.
int ITC_SendXpck(int fd, u8 type, u8 direction, const u8 *data, u32 length) {
    diag_printf_info(kTraceModule, "ITC_SendXpck() - entry,fd=%d,type=%d,buf=0x%08X,len=%d\r\n", fd, type,
                      addressOf(data), static_cast<int>(length));
    const u16 len = static_cast<u16>(length);
    if (len > ITC_XPCK_MAX_LEN) {
        diag_printf_error(kTraceModule, "ITC_SendXpck() - invlaid len=%d\r\n", len);
        return 0;
    }
    if (fd == -1) {
        diag_printf_error(kTraceModule, "ITC_SendXpck() - invlaid fd=-1\r\n");
        return 0;
    }
    char header[128];
    // Type 2 in direction 1 with 3 bytes reads "type:PDU, direction:H->M, time:... ms, data[3]:".
    std::snprintf(header, sizeof header, "type:%s, direction:%s, time:%ld ms, data[%d]:", xpckTypeName(type),
                  xpckDirectionName(direction), static_cast<long>(KS_OsMsecCountGet() - g_startTime), len);
    const std::string head = std::string(header) + "\r\n";
    if (!writeAll(fd, head)) {
        diag_printf_error(kTraceModule, "ITC_SendXpck() - write to fifo failed,realSize=%d\n",
                          static_cast<int>(head.size()));
        return 0;
    }
    std::string body;
    // Without data the loop does not run and the body is just a line end.
    for (u16 i = 0; i < len && data; ++i) {
        char group[8];
        // Each group is 6 characters and a terminator, so 8 bytes are enough.
        std::snprintf(group, sizeof group, "0x%02x, ", data[i]);
        body += group;
        // Sixteen bytes to a line; a length that is a multiple of 16 ends with an empty line,
        // because the closing line end below follows this one.
        if ((i + 1) % 16 == 0) body += "\r\n";
    }
    body += "\r\n";
    writeAll(fd, body);
    diag_printf_info(kTraceModule, "ITC_SendXpck() - return true\n");
    return 1;
}

}  // extern "C"
