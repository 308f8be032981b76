#pragma once
// A loaded desktop on demand: the bench keeps two cores and busy loops fill the others, as a build
// beside the player would. The loops are child processes pinned one to a core; they end with the
// bench (at exit, on SIGINT/SIGTERM/SIGHUP, and through the parent-death signal if it crashes).
// Each loop runs in a session of its own.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zeb::bench {

class BusyCores {
public:
    // Pins this process (and so what it starts later) to the first two allowed cores and starts
    // `loops` busy loops on the others, round robin. False when fewer than three cores are allowed.
    bool start(int loops) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
        std::vector<int> cores;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed)) cores.push_back(c);
        }
        if (cores.size() < 3) return false;
        cpu_set_t mine;
        CPU_ZERO(&mine);
        CPU_SET(cores[0], &mine);
        CPU_SET(cores[1], &mine);
        if (sched_setaffinity(0, sizeof mine, &mine) != 0) return false;
        self_ = this;
        installHandlers();
        std::atexit([] {
            if (self_) self_->stop();
        });
        const pid_t parent = getpid();
        for (int i = 0; i < loops; ++i) {
            const int core = cores[2 + static_cast<size_t>(i) % (cores.size() - 2)];
            const pid_t pid = fork();
            if (pid < 0) return stop(), false;
            if (pid == 0) spin(core, parent);
            loops_.push_back(pid);
        }
        std::fprintf(stderr, "busy: this bench on cores %d and %d, %d busy loops on the other %zu\n", cores[0],
                     cores[1], loops, cores.size() - 2);
        return true;
    }

    void stop() {
        for (pid_t pid : loops_) kill(pid, SIGKILL);
        for (pid_t pid : loops_) waitpid(pid, nullptr, 0);
        loops_.clear();
    }

    ~BusyCores() {
        stop();
        if (self_ == this) self_ = nullptr;
    }

private:
    [[noreturn]] static void spin(int core, pid_t parent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);  // the bench died before the line above
        // A session of their own, as a build started in another terminal: with the kernel's
        // automatic session groups, loops left in the bench's session would share its CPU weight,
        // and on its two cores the bench would get a few percent of the share of any other session.
        setsid();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
    }

    // Only async-signal-safe calls: kill the loops, then die of the signal as the bench would have.
    static void onSignal(int signal) {
        if (self_) {
            for (pid_t pid : self_->loops_) kill(pid, SIGKILL);
        }
        ::signal(signal, SIG_DFL);
        raise(signal);
    }

    static void installHandlers() {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            sigaction(s, &action, nullptr);
        }
    }

    static inline BusyCores *self_ = nullptr;
    std::vector<pid_t> loops_;
};

}  // namespace zeb::bench
