// Start-up of the player (fresh data folders, the virtual stick serving the e2e demo folder) against
// a bare QMainWindow program, alternately, five runs each, on two cores: the time from fork to the
// map of the program's top-level window (seen on the X server's root window) and the resident memory
// five seconds later. Prints the medians. Needs an X display: run it under xvfb-run.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_start.h"

namespace {

using zeb::bench::MapWatcher;
using zeb::bench::medianOfRuns;
using zeb::bench::removeLeftSegments;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kMapWaitMs = 30000;
constexpr auto kIdleWait = std::chrono::seconds(5);

struct Sample {
    double startupMs = -1;
    double rssMb = -1;
};

Sample runOnce(MapWatcher &watcher, const char *program, bool player) {
    const fs::path home = zeb::bench::makeFreshHome("zeb-startup-");
    watcher.drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        zeb::bench::useFreshHome(home);
        if (player) {
            setenv("LD_PRELOAD", STARTUP_VSTICK, 1);
            setenv("VSTICK_DIR", STARTUP_DEMO_FOLDER, 1);
            setenv("VSTICK_CONTROL", (home / "vstick.sock").c_str(), 1);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    Sample sample;
    if (pid > 0 && watcher.waitForMap(start + std::chrono::milliseconds(kMapWaitMs))) {
        sample.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::this_thread::sleep_for(kIdleWait);
        sample.rssMb = zeb::bench::residentMb(std::to_string(pid));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    removeLeftSegments(home / "tmp");
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return sample;
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    zeb::bench::pinToTwoCores();
    MapWatcher watcher;
    if (!watcher.ok()) {
        std::fprintf(stderr, "startup_bench: cannot connect to the X display\n");
        return 1;
    }
    std::vector<double> playerMs, bareMs, playerMb, bareMb;
    for (int run = 0; run < kRuns; ++run) {
        const Sample bare = runOnce(watcher, STARTUP_BARE, false);
        bareMs.push_back(bare.startupMs);
        bareMb.push_back(bare.rssMb);
        const Sample player = runOnce(watcher, STARTUP_PLAYER, true);
        playerMs.push_back(player.startupMs);
        playerMb.push_back(player.rssMb);
    }
    std::printf("startup_player: %.0f ms\n", medianOfRuns(playerMs));
    std::printf("startup_bare_qmainwindow: %.0f ms\n", medianOfRuns(bareMs));
    std::printf("rss_idle_player: %.0f MB\n", medianOfRuns(playerMb));
    std::printf("rss_idle_bare_qmainwindow: %.0f MB\n", medianOfRuns(bareMb));
    return 0;
}
