// Start-up of the player (fresh data folders, the virtual stick serving the e2e demo folder) against
// a bare QMainWindow program, alternately, five runs each, on two cores: the time from fork to the
// map of the program's top-level window (seen on the X server's root window) and the resident memory
// five seconds later. Prints the medians. Needs an X display: run it under xvfb-run.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kMapWaitMs = 30000;
constexpr auto kIdleWait = std::chrono::seconds(5);

struct Sample {
    double startupMs = -1;
    double rssMb = -1;
};

// The first two processors this process may run on; children inherit the mask.
void pinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
}

double residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return -1;
}

// Removes the shared-memory segments that a killed Qt program left for its keys in `tmp`.
void removeLeftSegments(const fs::path &tmp) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(tmp, error)) {
        if (entry.path().filename().string().rfind("qipc_sharedmemory_", 0) != 0) continue;
        const key_t key = ftok(entry.path().c_str(), 'Q');
        const int id = key == -1 ? -1 : shmget(key, 0, 0);
        if (id != -1) shmctl(id, IPC_RMID, nullptr);
    }
}

class MapWatcher {
public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    bool ok() const { return ok_; }

    void drain() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Waits for the next top-level map; false on a time-out.
    bool waitForMap(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection_);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped) return true;
        }
        return false;
    }

private:
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

Sample runOnce(MapWatcher &watcher, const char *program, bool player) {
    const fs::path home = fs::temp_directory_path() / ("zeb-startup-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(Clock::now().time_since_epoch().count()));
    for (const char *sub : {"data", "config", "cache", "runtime", "tmp"}) fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    watcher.drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        setenv("TMPDIR", (home / "tmp").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZEB_AUDIO_OUTPUT", "null", 1);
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
        sample.rssMb = residentMb(pid);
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

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    pinToTwoCores();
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
    std::printf("startup_player: %.0f ms\n", median(playerMs));
    std::printf("startup_bare_qmainwindow: %.0f ms\n", median(bareMs));
    std::printf("rss_idle_player: %.0f MB\n", median(playerMb));
    std::printf("rss_idle_bare_qmainwindow: %.0f MB\n", median(bareMb));
    return 0;
}
