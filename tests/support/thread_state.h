#pragma once
// Whether another thread of this process sleeps in the kernel, read from /proc. A test that must
// act only once a thread waits on a lock asks this instead of guessing how long the thread takes
// to get there, which a busy machine stretches without bound.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace zeb::test {

inline pid_t currentThreadId() { return ::gettid(); }

// The ids of this process's threads.
inline std::set<pid_t> threadIds() {
    std::set<pid_t> ids;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(static_cast<pid_t>(std::atoi(task.path().filename().c_str())));
    return ids;
}

// The state letter of /proc/self/task/<tid>/stat ('R' running, 'S' sleeping, ...); '?' when the
// thread is gone.
inline char threadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in brackets may hold spaces and brackets: the state follows the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return '?';
    return line[close + 2];
}

// Waits until the thread is seen asleep twice in a row, 10 ms apart, so a short sleep on a lock
// on the way is not taken for the wait the caller expects next.
inline bool waitUntilAsleep(pid_t tid, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        seen = threadState(tid) == 'S' ? seen + 1 : 0;
        if (seen == 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The times the thread went to sleep of its own accord (voluntary_ctxt_switches of
// /proc/self/task/<tid>/status): each is a wake-up that follows; -1 when the thread is gone.
inline long long voluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size());
    }
    return -1;
}

}  // namespace zeb::test
