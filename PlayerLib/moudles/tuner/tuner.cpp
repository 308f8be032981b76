#include "tuner.h"

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>

#include "demux.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "psisi.h"
#include "search.h"
#include "signal_monitor.h"
#include "stick_cmd_channel.h"
#include "zapper.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TUNER;
constexpr u32 kResultSize = 4;
// A reset answer that never comes must not leave the tuner refusing every lock until a replug.
constexpr u64 kResetAnswerTimeoutMs = 3000;
constexpr u64 kLockRetryMs = 250;
// A lock answer not come by then is taken as lost: the zapper and the scan give up on it a second
// later and ask again, and that request's answer must count.
constexpr u64 kLockAnswerLostMs = 5000;
constexpr u32 kHighestFrequencyKhz = std::numeric_limits<u32>::max() / 1000;

constexpr char kWordReset[4] = {'R', 'E', 'S', 'T'};
constexpr char kWordStandby[4] = {'S', 'T', 'B', 'Y'};
constexpr char kWordResume[4] = {'R', 'E', 'S', 'U'};
constexpr char kWordGetStatus[4] = {'G', 'S', 'T', 'A'};
constexpr char kWordGetLockStatus[4] = {'G', 'L', 'S', 'T'};

std::mutex g_initLock;  // taken alone
std::atomic<u32> g_tunerTaskId{0};
std::atomic<TunerRequestSink_t> g_requestSink{nullptr};
// Written by the task only; read by anyone.
std::atomic<u8> g_tunerStatus{TUNER_STATUS_IDLE};

// State of the task thread alone.
struct TaskState {
    u8 previous = TUNER_STATUS_IDLE;  // before the last reset or standby
    u64 resetDeadline = 0;
    // A lock request the link could not write (no stick open yet at start, or during its reset):
    // written again until it leaves, since the scan and the zapper wait for an answer to it.
    bool lockPending = false;
    std::array<u8, sizeof(TunerBaseParam_t)> pendingLock{};
    u64 lockRetryAt = 0;
};

// Lock requests written to the stick and not answered yet, oldest first. The stick answers them in
// order, but an answer names no request: only the answer to the newest one is the current tuning's.
// The task counts the requests, the command reader thread the answers.
class LockAnswersDue {
public:
    // Taken before the request is written, so that an answer coming at once finds it.
    u64 expect() {
        std::lock_guard<std::mutex> guard(lock_);
        const u64 now = KS_OsMsecCountGet();
        dropLost(now);
        due_.push_back({++lastId_, now});
        unwritten_ = false;
        return lastId_;
    }
    // The request did not leave; it is written again later.
    void withdraw(u64 id) {
        std::lock_guard<std::mutex> guard(lock_);
        unwritten_ = true;
        for (auto it = due_.begin(); it != due_.end(); ++it) {
            if (it->id == id) {
                due_.erase(it);
                return;
            }
        }
    }
    // True for an answer to a request that a later one replaced, written or still to be written.
    // An answer none is due for is taken as the current one's, as before any request was counted.
    bool replaced() {
        std::lock_guard<std::mutex> guard(lock_);
        dropLost(KS_OsMsecCountGet());
        if (due_.empty()) return false;
        due_.pop_front();
        return !due_.empty() || unwritten_;
    }
    // Removal, reset and standby: no answer to an earlier request is waited for any more.
    void forget() {
        std::lock_guard<std::mutex> guard(lock_);
        due_.clear();
        unwritten_ = false;
    }

private:
    struct Request {
        u64 id;
        u64 writtenAt;
    };
    void dropLost(u64 now) {
        while (!due_.empty() && now - due_.front().writtenAt > kLockAnswerLostMs) due_.pop_front();
    }
    std::mutex lock_;  // taken alone
    std::deque<Request> due_;
    u64 lastId_ = 0;
    bool unwritten_ = false;  // the newest request waits to be written again
};

LockAnswersDue &lockAnswersDue() {
    // Built once and never destroyed: the command reader thread may still answer while the process exits.
    alignas(LockAnswersDue) static unsigned char storage[sizeof(LockAnswersDue)];
    static LockAnswersDue *instance = ::new (storage) LockAnswersDue();
    return *instance;
}

u8 status() { return g_tunerStatus.load(); }
void setStatus(u8 value) { g_tunerStatus.store(value); }

u32 resultWord(const u8 *data) { return asnReadInt32(data); }

// The handlers of answers that need a payload and a result word share this check.
bool hasResult(const char *handler, const KS_QueueMsg_t &msg) {
    if (!msg.payload || msg.length < kResultSize) {
        diag_printf_error(kTraceModule, "%s()- invalid answer, length %u.\r\n", handler, msg.length);
        return false;
    }
    return true;
}

void sendLock(TaskState &task, const u8 *record) {
    const u64 request = lockAnswersDue().expect();
    task.lockPending = sas_send_tuner_lock(record, sizeof(TunerBaseParam_t)) != 0;
    if (!task.lockPending) return;
    lockAnswersDue().withdraw(request);
    if (record != task.pendingLock.data()) std::memcpy(task.pendingLock.data(), record, task.pendingLock.size());
    task.lockRetryAt = KS_OsMsecCountGet() + kLockRetryMs;
}

void processLock(TaskState &task, const KS_QueueMsg_t &msg) {
    const u8 state = status();
    if (!msg.payload || msg.length != sizeof(TunerBaseParam_t)) {
        diag_printf_error(kTraceModule, "ProcessTunerLockCmd()-invalid tuning record, length %u.\r\n", msg.length);
        return;
    }
    TunerBaseParam_t record;
    std::memcpy(&record, msg.payload, sizeof record);
    // The request carries the frequency in Hz as 32 bits: a higher one would tune somewhere else.
    if (record.m_dwFrqn > kHighestFrequencyKhz) {
        diag_printf_error(kTraceModule, "ProcessTunerLockCmd()-frequency %u kHz out of range.\r\n", record.m_dwFrqn);
        return;
    }
    if (state != TUNER_STATUS_IDLE && state != TUNER_STATUS_LOCKED && state != TUNER_STATUS_LOCKING) {
        diag_printf_error(kTraceModule, "ProcessTunerLockCmd()-no need to process\r\n");
        return;
    }
    // What the stick read on the previous tuning must not pass for the new one.
    DemuxNewTuning();
    sendLock(task, static_cast<const u8 *>(msg.payload));
    setStatus(TUNER_STATUS_LOCKING);
}

// Only a request still locking is retried: an answer, a removal, a reset or standby ends the wait,
// a new lock replaces the request.
bool lockRetryWaits(const TaskState &task) { return task.lockPending && status() == TUNER_STATUS_LOCKING; }

void retryLockWhenDue(TaskState &task) {
    if (!lockRetryWaits(task) || KS_OsMsecCountGet() < task.lockRetryAt) return;
    sendLock(task, task.pendingLock.data());
}

void processLockRsp(const KS_QueueMsg_t &msg) {
    const u8 state = status();
    if (!msg.payload) {
        diag_printf_error(kTraceModule, "ProcessTunerLockRspCmd()-no answer.\r\n");
        return;
    }
    if (state != TUNER_STATUS_IDLE && state != TUNER_STATUS_LOCKING) {
        diag_printf_error(kTraceModule, "ProcessTunerLockRspCmd()-no need to process, task status is %d. \r\n", state);
        return;
    }
    if (!hasResult("ProcessTunerLockRspCmd", msg)) return;
    SEARCH_SendCmd(SEARCH_CMD_LOCK_RSP, msg.payload, msg.length);
    ZAPPER_PostAnswer(ZAPPER_CMD_LOCK_RSP, msg.payload, msg.length);
    const bool locked = resultWord(static_cast<const u8 *>(msg.payload)) == 0;
    setStatus(locked ? TUNER_STATUS_LOCKED : TUNER_STATUS_IDLE);
    MONITOR_SetSignLockedStatus(locked ? 1 : 0);
}

void processReset(TaskState &task) {
    lockAnswersDue().forget();
    sas_send_request_by_private_tag(SAS_PRIVATE_TAG_TUNER_RESET, kWordReset);
    task.previous = status();
    task.resetDeadline = KS_OsMsecCountGet() + kResetAnswerTimeoutMs;
    setStatus(TUNER_STATUS_RESETTING);
}

void processResetRsp(const TaskState &task, const KS_QueueMsg_t &msg) {
    if (status() != TUNER_STATUS_RESETTING) {
        diag_printf_error(kTraceModule, "ProcessTunerResetRspCmd()-no need to process, task status is %d. \r\n", status());
        return;
    }
    if (!hasResult("ProcessTunerResetRspCmd", msg)) return;
    setStatus(resultWord(static_cast<const u8 *>(msg.payload)) == 0 ? u8{TUNER_STATUS_IDLE} : task.previous);
    ZAPPER_PostAnswer(ZAPPER_CMD_TUNER_RESET_RSP, msg.payload, msg.length);
}

void processStandby(TaskState &task) {
    lockAnswersDue().forget();
    sas_send_request_by_private_tag(SAS_PRIVATE_TAG_STANDBY, kWordStandby);
    task.previous = status();
    setStatus(TUNER_STATUS_STANDBY);
}

void processStandbyRsp(const TaskState &task, const KS_QueueMsg_t &msg) {
    if (status() != TUNER_STATUS_STANDBY || !hasResult("ProcessTunerStandbyRspCmd", msg)) return;
    if (resultWord(static_cast<const u8 *>(msg.payload)) == 0) setStatus(task.previous);
}

void processResume(const KS_QueueMsg_t &msg) {
    if (!msg.payload || status() != TUNER_STATUS_STANDBY) {
        diag_printf_error(kTraceModule, "ProcessTunerResumeCmd()-no need to process, task status is %d. \r\n", status());
        return;
    }
    sas_send_request_by_private_tag(SAS_PRIVATE_TAG_RESUME, kWordResume);
}

void processResumeRsp(const KS_QueueMsg_t &msg) {
    if (status() != TUNER_STATUS_STANDBY || !hasResult("ProcessTunerResumeRspCmd", msg)) return;
    if (resultWord(static_cast<const u8 *>(msg.payload)) != 0) setStatus(TUNER_STATUS_IDLE);
}

bool polling() { return status() == TUNER_STATUS_IDLE || status() == TUNER_STATUS_LOCKED; }

void processStatusRsp(u8 monitorKind, const char *handler, const KS_QueueMsg_t &msg) {
    if (!msg.payload) {
        diag_printf_error(kTraceModule, "%s()-no answer.\r\n", handler);
        return;
    }
    if (!polling()) return;
    const auto *answer = static_cast<const u8 *>(msg.payload);
    if (const auto status = zeb::readTunerStatus(answer, msg.length)) PSISI_SetCurSignal(status->strength, status->quality);
    MONITOR_NotifyStatus(monitorKind, answer, msg.length);
    // The scan follows the signal monitor's answers, the zapper the stream monitor's.
    if (monitorKind == MONITOR_KIND_SIGNAL) SEARCH_SendCmd(SEARCH_CMD_LOCK_STATUS, msg.payload, msg.length);
    else ZAPPER_PostAnswer(ZAPPER_CMD_TUNER_STATUS, msg.payload, msg.length);
}

void handle(TaskState &task, const KS_QueueMsg_t &msg) {
    diag_printf_call(kTraceModule, "Tuner_task()- cmd %u, payload %p, length %u, status %d\r\n", msg.cmd, msg.payload,
                     msg.length, status());
    switch (msg.cmd) {
    case TUNER_CMD_LOCK: processLock(task, msg); break;
    case TUNER_CMD_LOCK_RSP: processLockRsp(msg); break;
    case TUNER_CMD_RESET: processReset(task); break;
    case TUNER_CMD_RESET_RSP: processResetRsp(task, msg); break;
    case TUNER_CMD_STANDBY: processStandby(task); break;
    case TUNER_CMD_STANDBY_RSP: processStandbyRsp(task, msg); break;
    case TUNER_CMD_RESUME: processResume(msg); break;
    case TUNER_CMD_RESUME_RSP: processResumeRsp(msg); break;
    case TUNER_CMD_GET_STATUS:
        if (polling()) sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_SIGNAL_STATUS, kWordGetStatus);
        break;
    case TUNER_CMD_GET_STATUS_RSP: processStatusRsp(MONITOR_KIND_SIGNAL, "ProcessTunerGetStatusRspCmd", msg); break;
    case TUNER_CMD_GET_LOCK_STATUS:
        if (polling()) sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_LOCK_STATUS, kWordGetLockStatus);
        break;
    case TUNER_CMD_GET_LOCK_STATUS_RSP:
        processStatusRsp(MONITOR_KIND_STREAM, "ProcessTunerGetLockStatusRspCmd", msg);
        break;
    case TUNER_CMD_DONGLE_OUT:
        lockAnswersDue().forget();
        setStatus(TUNER_STATUS_IDLE);
        break;
    default: diag_printf_error(kTraceModule, "Tuner_task recv msg command is %d.\r\n", msg.cmd); break;
    }
}

// How long the next receive may wait: until the reset answer's deadline while resetting, until
// the next write of a lock request that has not left.
u32 receiveTimeout(const TaskState &task) {
    u64 until;
    if (status() == TUNER_STATUS_RESETTING) until = task.resetDeadline;
    else if (lockRetryWaits(task)) until = task.lockRetryAt;
    else return KS_WAIT_FOREVER;
    const u64 now = KS_OsMsecCountGet();
    return until > now ? static_cast<u32>(until - now) : 0;
}

}  // namespace

extern "C" {

int Tuner_Init(void) {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_tunerTaskId.load() != 0) {
        diag_printf_error(kTraceModule, "Tuner_Init() have run\r\n");
        return 1;
    }
    g_tunerTaskId = KS_CreateModuleTask("tuner", Tuner_task, 65536, sizeof(KS_QueueMsg_t));
    return 0;
}

int TUNER_SendMsg(u32 cmd, const void *data, u32 length) {
    return KS_SendCmd(g_tunerTaskId.load(), cmd, 0, data, length, kTraceModule);
}

void Tuner_SendCmd(u32 cmd, const void *data, u32 length) {
    if (TunerRequestSink_t sink = g_requestSink.load()) {
        sink(cmd, data, length);
        return;
    }
    TUNER_SendMsg(cmd, data, length);
}

void Tuner_SetRequestSink(TunerRequestSink_t sink) { g_requestSink.store(sink); }

int Tuner_SASNotifyRsp(u32 privateTag, const u8 *data, u32 length) {
    u32 cmd;
    switch (privateTag) {
    case SAS_PRIVATE_TAG_REPLY_TUNER_RESET: cmd = TUNER_CMD_RESET_RSP; break;
    case SAS_PRIVATE_TAG_REPLY_TUNER_LOCK:
        // Neither the answer to a replaced request nor what the stick streams after it is the
        // current tuning's.
        if (lockAnswersDue().replaced()) {
            diag_printf_notify(kTraceModule, "Tuner_SASNotifyRsp()- answer to a replaced lock request dropped.\r\n");
            return 0;
        }
        // The stick streams the new tuning from its answer on.
        DemuxTuningAnswered();
        cmd = TUNER_CMD_LOCK_RSP;
        break;
    case SAS_PRIVATE_TAG_REPLY_SIGNAL_STATUS: cmd = TUNER_CMD_GET_STATUS_RSP; break;
    case SAS_PRIVATE_TAG_REPLY_STANDBY: cmd = TUNER_CMD_STANDBY_RSP; break;
    case SAS_PRIVATE_TAG_REPLY_RESUME: cmd = TUNER_CMD_RESUME_RSP; break;
    case SAS_PRIVATE_TAG_REPLY_LOCK_STATUS: cmd = TUNER_CMD_GET_LOCK_STATUS_RSP; break;
    default:
        diag_printf_error(kTraceModule, "Tuner_SASNotifyRsp()- invlid cmd (%d).\r\n", privateTag);
        return -1;
    }
    TUNER_SendMsg(cmd, data, length);
    return 0;
}

void Tuner_task(void *raw) {
    const auto *entry = static_cast<const KS_TaskEntry_t *>(raw);
    TaskState task;
    for (;;) {
        KS_QueueMsg_t msg{};
        if (KS_ReceiveQueueByTaskid(entry->taskId, &msg, receiveTimeout(task)) != 1) {
            if (status() == TUNER_STATUS_RESETTING && KS_OsMsecCountGet() >= task.resetDeadline) {
                diag_printf_error(kTraceModule, "ProcessTunerResetRspCmd()- no reset answer, tuner idle.\r\n");
                setStatus(TUNER_STATUS_IDLE);
            } else if (status() != TUNER_STATUS_RESETTING && !lockRetryWaits(task)) {
                diag_printf_error(kTraceModule, "Tuner_task recv msg error\r\n");
            }
            retryLockWhenDue(task);
            continue;
        }
        handle(task, msg);
        KS_Free(msg.payload);
        retryLockWhenDue(task);
    }
}

u8 Tuner_GetStatus(void) { return status(); }

}  // extern "C"
