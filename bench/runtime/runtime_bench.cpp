// Message round trips between two tasks and allocation pairs, each next to the same work done with
// the standard library in the same run.

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "ks_task.h"

namespace {

// Each queue's figure is the median of kRounds timed runs; the rounds alternate which queue goes
// first, so both see the same cores, clock and neighbours.
constexpr int kRoundTrips = 40000;
constexpr int kWarmUpTrips = 5000;
constexpr int kRounds = 7;
constexpr int kAllocPairs = 5000000;
constexpr u32 kPinCommand = 0xFFFFFFFFu;  // never a round-trip index

void pinSelf(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
}

// The cores this process was given, in order.
std::vector<int> givenCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

KS_Queue_t g_replies;

// Answers every message on the caller's reply queue; a pin command moves it to the core first.
void echoTask(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    KS_QueueMsg_t msg{};
    for (;;) {
        if (KS_ReceiveQueue(&entry->queue, &msg, KS_WAIT_FOREVER) != 1) continue;
        if (msg.cmd == kPinCommand) pinSelf(static_cast<int>(msg.param));
        KS_SendQueue(&g_replies, &msg);
    }
}

class KsEcho {
public:
    KsEcho() {
        KS_CreateQueue(&g_replies, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, "replies");
        task_ = KS_CreateTask("echo", echoTask, 0, 0, 65536, 81, 0, 24, 50, 1, 15);
    }
    void pin(int cpu) {
        KS_QueueMsg_t msg{};
        msg.cmd = kPinCommand;
        msg.param = static_cast<u32>(cpu);
        KS_SendQueueByTaskid(task_, &msg);
        KS_ReceiveQueue(&g_replies, &msg, KS_WAIT_FOREVER);
    }
    void roundTrips(int count) {
        KS_QueueMsg_t msg{};
        for (int i = 0; i < count; ++i) {
            msg.cmd = static_cast<u32>(i);
            KS_SendQueueByTaskid(task_, &msg);
            KS_ReceiveQueue(&g_replies, &msg, KS_WAIT_FOREVER);
        }
    }

private:
    u32 task_ = 0;
};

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

// Lives as long as the KS echo task, and is pinned the same way.
class StdEcho {
public:
    StdEcho()
        : thread_([this] {
              for (;;) {
                  const KS_QueueMsg_t msg = requests_.receive();
                  const bool stop = msg.cmd == kPinCommand && msg.param == kStop;
                  if (msg.cmd == kPinCommand && !stop) pinSelf(static_cast<int>(msg.param));
                  replies_.send(msg);
                  if (stop) return;
              }
          }) {}
    ~StdEcho() {
        KS_QueueMsg_t msg{};
        msg.cmd = kPinCommand;
        msg.param = kStop;
        requests_.send(msg);
        replies_.receive();
        thread_.join();
    }
    void pin(int cpu) {
        KS_QueueMsg_t msg{};
        msg.cmd = kPinCommand;
        msg.param = static_cast<u32>(cpu);
        requests_.send(msg);
        replies_.receive();
    }
    void roundTrips(int count) {
        KS_QueueMsg_t msg{};
        for (int i = 0; i < count; ++i) {
            msg.cmd = static_cast<u32>(i);
            requests_.send(msg);
            msg = replies_.receive();
        }
    }

private:
    static constexpr u32 kStop = 0xFFFFFFFFu;  // no core has this number
    StdQueue requests_, replies_;
    std::thread thread_;
};

// Round trips with the sender on senderCpu and both echoes on echoCpu; prints each queue's median
// rate and the median of the rounds' ratios.
void compareRoundTrips(KsEcho &ks, StdEcho &reference, int senderCpu, int echoCpu, const char *suffix) {
    pinSelf(senderCpu);
    ks.pin(echoCpu);
    reference.pin(echoCpu);
    ks.roundTrips(kWarmUpTrips);
    reference.roundTrips(kWarmUpTrips);
    std::vector<double> ksRates, stdRates, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double ksRate = 0, stdRate = 0;
        const auto measureKs = [&] { ksRate = kRoundTrips / zeb::bench::seconds([&] { ks.roundTrips(kRoundTrips); }); };
        const auto measureStd = [&] {
            stdRate = kRoundTrips / zeb::bench::seconds([&] { reference.roundTrips(kRoundTrips); });
        };
        if (round % 2 == 0) {
            measureKs();
            measureStd();
        } else {
            measureStd();
            measureKs();
        }
        ksRates.push_back(ksRate);
        stdRates.push_back(stdRate);
        ratios.push_back(ksRate / stdRate);
    }
    const std::string ksName = std::string("ks_queue_round_trip_") + suffix;
    const std::string stdName = std::string("std_queue_round_trip_") + suffix;
    const std::string ratioName = std::string("queue_round_trip_ratio_") + suffix;
    zeb::bench::report(ksName.c_str(), median(ksRates), "msgs/s");
    zeb::bench::report(stdName.c_str(), median(stdRates), "msgs/s");
    std::printf("%s: %.3f x\n", ratioName.c_str(), median(ratios));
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
    // Pinned inside the cores given (e.g. by taskset): both tasks on the first core, then the
    // sender on the first and the echo on the second.
    const std::vector<int> cpus = givenCpus();
    if (cpus.empty()) return 1;
    {
        KsEcho ks;
        StdEcho reference;
        compareRoundTrips(ks, reference, cpus[0], cpus[0], "one_core");
        if (cpus.size() >= 2) {
            compareRoundTrips(ks, reference, cpus[0], cpus[1], "two_cores");
        } else {
            std::fprintf(stderr, "one core given: no two-core round trips\n");
        }
    }
    zeb::bench::report("ks_malloc_free", allocPairs([](int n) { return KS_Malloc(n); }, KS_Free), "pairs/s");
    zeb::bench::report("malloc_free", allocPairs([](int n) { return std::malloc(n); }, std::free), "pairs/s");
    return 0;
}
