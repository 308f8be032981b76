#pragma once
// What the benchmarks that start the player as a program share: two cores, a fresh home for each
// start, the X server's report of a top-level map, the clean-up after a killed Qt program, a
// process's resident memory, and the median of the runs that gave a value.

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zeb::bench {

// An empty home with the XDG folders below it, named by the prefix, this process and the time.
inline std::filesystem::path makeFreshHome(const std::string &prefix) {
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / (prefix + std::to_string(getpid()) + "-" +
                                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (const char *sub : {"data", "config", "cache", "runtime", "tmp"}) fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    return home;
}

// In the forked child: HOME, the XDG folders and TMPDIR at the fresh home, Qt on the X display,
// no sound.
inline void useFreshHome(const std::filesystem::path &home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ZEB_AUDIO_OUTPUT", "null", 1);
}

// The first two processors this process may run on; children inherit the mask.
inline void pinToTwoCores() {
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

// Removes the shared-memory segments that a killed Qt program left for its keys in `tmp`.
inline void removeLeftSegments(const std::filesystem::path &tmp) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(tmp, error)) {
        if (entry.path().filename().string().rfind("qipc_sharedmemory_", 0) != 0) continue;
        const key_t key = ftok(entry.path().c_str(), 'Q');
        const int id = key == -1 ? -1 : shmget(key, 0, 0);
        if (id != -1) shmctl(id, IPC_RMID, nullptr);
    }
}

// The resident memory of a process ("self" or its id) in MiB; -1 when it cannot be read.
inline double residentMb(const std::string &process = "self") {
    std::ifstream status("/proc/" + process + "/status");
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

// Median of the values that are not negative (a run that gave none); -1 without any.
inline double medianOfRuns(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A connection to the X display that hears of every top-level window mapped on the root window.
class MapWatcher {
public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;
    bool ok() const { return ok_; }

    void drain() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Waits for the next top-level map; false on a time-out.
    bool waitForMap(std::chrono::steady_clock::time_point deadline) {
        while (std::chrono::steady_clock::now() < deadline) {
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

protected:
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint16_t width_ = 0, height_ = 0;
    bool ok_ = false;
};

}  // namespace zeb::bench
