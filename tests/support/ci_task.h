#pragma once
// A CI task for tests: a KS task with the given aid that receives x-messages and keeps them.
// A test executable that uses it links mw_itc.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "ci_itc.h"
#include "ks_task.h"

namespace zeb::test {

// A CI task: receives x-messages (with the time-out the test sets) and keeps what came, time-outs
// included as type-0 messages, until the object goes.
class CiTask {
public:
    explicit CiTask(u8 aid, u32 timeout = ITC_WAIT_FOREVER) : aid_(aid), timeout_(timeout) {
        taskId_ = KS_CreateTask("ci", &CiTask::body, reinterpret_cast<uintptr_t>(this), 0, 0x4000, 81, KS_QUEUE_WAIT,
                                ITC_XMSG_SIZE, 50, 1, aid);
    }
    ~CiTask() {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
        lock.unlock();
        const xmsg_t wake = makeWake();
        ITC_SendXmsg(&wake);
        lock.lock();
        cv_.wait(lock, [&] { return done_; });
        KS_FreeTaskId(taskId_);
    }
    CiTask(const CiTask &) = delete;
    CiTask &operator=(const CiTask &) = delete;

    u32 taskId() const { return taskId_; }

    // The next message kept (a receive time-out is kept as a type-0 message); false when none came
    // within the wait.
    bool next(xmsg_t *out, std::chrono::milliseconds wait = std::chrono::seconds(3)) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, wait, [&] { return !received_.empty(); })) return false;
        *out = received_.front();
        received_.pop_front();
        return true;
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<int> results() {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }

private:
    xmsg_t makeWake() const {
        xmsg_t msg{};
        msg.type = XMG_EXIT;
        msg.sndrcver = ITC_SNDRCVER(0, aid_);
        return msg;
    }

    static void body(void *raw) {
        auto *self = reinterpret_cast<CiTask *>(static_cast<KS_TaskEntry_t *>(raw)->parameter);
        ITC_Init(static_cast<u8>(KS_GetTaskAid(KS_GetCurTaskId())));
        for (;;) {
            xmsg_t msg;
            std::memset(&msg, 0xAB, sizeof msg);
            const int result = ITC_RecvXmsg(&msg, self->timeout_);
            std::lock_guard<std::mutex> lock(self->mutex_);
            if (self->stop_) {
                self->done_ = true;
                self->cv_.notify_all();
                break;
            }
            ++self->calls_;
            self->results_.push_back(result);
            self->received_.push_back(msg);
            self->cv_.notify_all();
        }
        // Middleware tasks never end; this one just stops touching its object.
        for (;;) KS_Sleep(1000);
    }

    u8 aid_;
    u32 timeout_;
    u32 taskId_ = 0;
    bool stop_ = false;
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<xmsg_t> received_;
    std::vector<int> results_;
    int calls_ = 0;
};

}  // namespace zeb::test
