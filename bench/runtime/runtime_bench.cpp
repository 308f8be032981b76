// Message round trips between two tasks and allocation pairs, each next to the same work done with
// the standard library in the same run.

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "bench_report.h"
#include "ks_task.h"

namespace {

constexpr int kRoundTrips = 200000;
constexpr int kAllocPairs = 5000000;

KS_Queue_t g_replies;

// Answers every message on the caller's reply queue.
void echoTask(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    KS_QueueMsg_t msg{};
    for (;;) {
        if (KS_ReceiveQueue(&entry->queue, &msg, KS_WAIT_FOREVER) == 1) KS_SendQueue(&g_replies, &msg);
    }
}

double ksRoundTrips() {
    KS_CreateQueue(&g_replies, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "replies");
    const u32 echo = KS_CreateTask("echo", echoTask, 0, 0, 65536, 81, 0, 24, 50, 1, 15);
    KS_QueueMsg_t msg{};
    const double s = zeb::bench::seconds([&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            msg.cmd = static_cast<u32>(i);
            KS_SendQueueByTaskid(echo, &msg);
            KS_ReceiveQueue(&g_replies, &msg, KS_WAIT_FOREVER);
        }
    });
    return kRoundTrips / s;
}

// The reference: a plain mutex and condition-variable queue.
class StdQueue {
public:
    void send(const KS_QueueMsg_t &msg) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            items_.push_back(msg);
        }
        ready_.notify_one();
    }
    KS_QueueMsg_t receive() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [&] { return !items_.empty(); });
        KS_QueueMsg_t msg = items_.front();
        items_.pop_front();
        return msg;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<KS_QueueMsg_t> items_;
};

double stdRoundTrips() {
    StdQueue requests, replies;
    std::thread echo([&] {
        for (int i = 0; i < kRoundTrips; ++i) replies.send(requests.receive());
    });
    KS_QueueMsg_t msg{};
    const double s = zeb::bench::seconds([&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            msg.cmd = static_cast<u32>(i);
            requests.send(msg);
            msg = replies.receive();
        }
    });
    echo.join();
    return kRoundTrips / s;
}

template <typename Alloc, typename Free>
double allocPairs(Alloc alloc, Free release) {
    const double s = zeb::bench::seconds([&] {
        for (int i = 0; i < kAllocPairs; ++i) {
            void *volatile p = alloc(64 + (i & 255));
            release(p);
        }
    });
    return kAllocPairs / s;
}

}  // namespace

int main() {
    zeb::bench::report("ks_queue_round_trip", ksRoundTrips(), "msgs/s");
    zeb::bench::report("std_queue_round_trip", stdRoundTrips(), "msgs/s");
    zeb::bench::report("ks_malloc_free", allocPairs([](int n) { return KS_Malloc(n); }, KS_Free), "pairs/s");
    zeb::bench::report("malloc_free", allocPairs([](int n) { return std::malloc(n); }, std::free), "pairs/s");
    return 0;
}
