// The whole program's work while nothing changes, and its memory over minutes, on two cores with an
// X display (run it under xvfb-run). Each figure is the processor time (user and system) a process
// took over a window of wall time, in cores; 1 is one core kept busy.
//
//   idle    a bare QMainWindow program (the anchor) and the player at its first-run wizard (fresh
//           home, the virtual stick serving the demo set), in turns, measured from 10 s after the
//           window maps.
//   play    the player showing the demo set's "Zeb Eins" (SD MPEG-2) from the demo scan's stored
//           list on software OpenGL, measured from 10 s after the channel starts.
//   memory  the player playing a 1080-line H.264 "Zeb Eins" for five minutes: resident memory and
//           processor time every 10 s; the memory at the start of play, at 60 s and at the end; the
//           growth after the first minute, also as the median of the last minute against that of
//           the second (apart from the swing of the stored pictures); the count of audio resets in
//           its log and of engine starts (the channel's own, plus one for each restart of the
//           service on the way). At the end the resident memory is split into mapped files
//           (libraries), shared memory and the program's own (anonymous) pages, and the share of the
//           software OpenGL libraries is given: the part the program's own buffers do not decide.
//
// Options: --only idle|play|memory (all three without), --seconds N (idle and play windows, 60),
// --minutes N (memory run, 5), --player PATH (another build of the player, for a before and after).
// A part that produced no figure makes the exit status 1.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_start.h"
#include "stored_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zeb::bench::medianOfRuns;

constexpr auto kMapWait = std::chrono::seconds(30);
constexpr auto kPlayWait = std::chrono::seconds(60);
constexpr auto kClickPoll = std::chrono::milliseconds(300);
constexpr auto kSettle = std::chrono::seconds(10);
constexpr auto kSample = std::chrono::seconds(10);
constexpr int kIdleRounds = 2;  // of each program, in turns
constexpr const char *kListLeaf = "2026_01_02_03_04_05_006";
constexpr const char *kPlayingMarker = "chanage to channel: ";
constexpr const char *kAudioReset = "Now reset the audio";
constexpr const char *kEngineStart = "[MC_Codec_DemuxerOption] called, eOption:0";
// Where the fixture ui.firstrun_saved_list leaves the demo set's list as the wizard saves it.
const fs::path kSavedList = fs::path(LOAD_CHANNELLIST) / "wizard-saved";

struct Options {
    std::string only;
    int seconds = 60;
    int minutes = 5;
};

// Set once from the options, before any player starts.
std::string g_player = LOAD_PLAYER;

// Processor time of a process in seconds, user and system; -1 when it is gone.
double cpuSeconds(pid_t pid) {
    const std::string stat = zeb::bench::readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    // After the name: state is field 3, utime and stime are fields 14 and 15.
    const char *at = stat.c_str() + end + 2;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(at, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Voluntary context switches of all threads of a process (each ends a sleep); -1 when it is gone.
double wakeups(pid_t pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double total = 0;
    bool any = false;
    for (const fs::directory_entry &task : fs::directory_iterator(tasks, error)) {
        const std::string status = zeb::bench::readText(task.path() / "status");
        const size_t at = status.find("\nvoluntary_ctxt_switches:");
        if (at == std::string::npos) continue;
        total += std::strtod(status.c_str() + at + std::strlen("\nvoluntary_ctxt_switches:"), nullptr);
        any = true;
    }
    return any && !error ? total : -1;
}

struct Usage {
    double cores = -1;
    double wakeupsPerSecond = -1;
};

class Program {
public:
    enum class Kind { Bare, Wizard, StoredList };

    Program(Kind kind, const char *stickFolder, bool softwareGl) {
        home_ = zeb::bench::makeFreshHome("zeb-load-");
        log_ = home_ / "program.log";
        if (kind == Kind::StoredList) zeb::bench::storeList(home_, kSavedList, kListLeaf);
        pid_ = fork();
        if (pid_ != 0) return;
        zeb::bench::useFreshHome(home_);
        // Offline: no update check goes beyond this machine.
        setenv("ZEB_REACHABILITY_HOST", "", 1);
        if (softwareGl) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (kind != Kind::Bare) {
            setenv("LD_PRELOAD", LOAD_VSTICK, 1);
            setenv("VSTICK_DIR", stickFolder, 1);
            setenv("VSTICK_CONTROL", (home_ / "vstick.sock").c_str(), 1);
        }
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        const char *program = kind == Kind::Bare ? LOAD_BARE : g_player.c_str();
        // Line-buffered, so that a killed player's log holds every line it wrote.
        execlp("stdbuf", "stdbuf", "-oL", program, static_cast<char *>(nullptr));
        _exit(127);
    }

    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        zeb::bench::removeLeftSegments(home_ / "tmp");
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    pid_t pid() const { return pid_; }
    std::string log() const { return zeb::bench::readText(log_); }

    // Clicks the get-started button until the log says a channel started; false on a time-out.
    bool waitForPlay(zeb::bench::GetStartedClicker &screen) {
        for (const Clock::time_point end = Clock::now() + kPlayWait; Clock::now() < end;) {
            std::this_thread::sleep_for(kClickPoll);
            if (log().find(kPlayingMarker) != std::string::npos) return true;
            screen.clickGetStarted();
        }
        return false;
    }

    // Cores used and wake-ups per second over the next window of wall time; -1 when the process
    // ended.
    Usage usageOver(std::chrono::seconds window) const {
        const double before = cpuSeconds(pid_);
        const double wokenBefore = wakeups(pid_);
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(window);
        const double after = cpuSeconds(pid_);
        const double wokenAfter = wakeups(pid_);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        Usage usage;
        if (before < 0 || after < 0) return usage;
        usage.cores = (after - before) / wall;
        if (wokenBefore >= 0 && wokenAfter >= 0) usage.wakeupsPerSecond = (wokenAfter - wokenBefore) / wall;
        return usage;
    }
    double coresOver(std::chrono::seconds window) const { return usageOver(window).cores; }

private:
    fs::path home_;
    fs::path log_;
    pid_t pid_ = -1;
};

Usage idleUsage(zeb::bench::GetStartedClicker &screen, Program::Kind kind, int seconds) {
    screen.drain();
    Program program(kind, LOAD_DEMO_FOLDER, false);
    if (!screen.waitForMap(Clock::now() + kMapWait)) return Usage{};
    std::this_thread::sleep_for(kSettle);
    return program.usageOver(std::chrono::seconds(seconds));
}

bool runIdle(zeb::bench::GetStartedClicker &screen, const Options &options) {
    std::vector<double> bare, wizard, bareWakeups, wizardWakeups;
    for (int round = 0; round < kIdleRounds; ++round) {
        const Usage bareUsage = idleUsage(screen, Program::Kind::Bare, options.seconds);
        const Usage wizardUsage = idleUsage(screen, Program::Kind::Wizard, options.seconds);
        bare.push_back(bareUsage.cores);
        wizard.push_back(wizardUsage.cores);
        bareWakeups.push_back(bareUsage.wakeupsPerSecond);
        wizardWakeups.push_back(wizardUsage.wakeupsPerSecond);
    }
    const double bareMedian = medianOfRuns(bare);
    const double wizardMedian = medianOfRuns(wizard);
    std::printf("idle_bare_window_cpu: %.2f %% of a core\n", bareMedian * 100);
    std::printf("idle_wizard_cpu: %.2f %% of a core\n", wizardMedian * 100);
    std::printf("idle_bare_window_wakeups: %.0f per s\n", medianOfRuns(bareWakeups));
    std::printf("idle_wizard_wakeups: %.0f per s\n", medianOfRuns(wizardWakeups));
    return bareMedian >= 0 && wizardMedian >= 0;
}

bool runPlay(zeb::bench::GetStartedClicker &screen, const Options &options) {
    Program player(Program::Kind::StoredList, LOAD_DEMO_FOLDER, true);
    Usage usage;
    if (player.waitForPlay(screen)) {
        std::this_thread::sleep_for(kSettle);
        usage = player.usageOver(std::chrono::seconds(options.seconds));
    } else {
        std::fprintf(stderr, "program_load_bench: the demo channel did not start\n");
    }
    std::printf("play_sd_software_gl_cpu: %.3f cores\n", usage.cores);
    std::printf("play_sd_software_gl_wakeups: %.0f per s\n", usage.wakeupsPerSecond);
    return usage.cores >= 0;
}

// A "<key>: <kB> kB" line of /proc/<pid>/status, in MB; -1 when the process is gone.
double statusMb(const std::string &process, const std::string &key) {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) != 0) continue;
        return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    }
    return -1;
}

// Resident memory of the mappings of files whose path holds one of the names, in MB.
double mappedFilesMb(const std::string &process, const std::vector<std::string> &names) {
    std::ifstream smaps("/proc/" + process + "/smaps");
    bool counting = false;
    double kb = 0;
    for (std::string line; std::getline(smaps, line);) {
        if (line.empty()) continue;
        // A mapping's first line begins with its address range in lower-case hex, its fields with a
        // capital letter.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && !std::isupper(static_cast<unsigned char>(line[0]))) {
            counting = false;
            for (const std::string &name : names) counting = counting || line.find(name) != std::string::npos;
        } else if (counting && line.rfind("Rss:", 0) == 0) {
            kb += std::atof(line.c_str() + 4);
        }
    }
    return kb / 1024.0;
}

void printResidentParts(const std::string &process) {
    std::printf("memory_hd_rss_end_files: %.1f MB\n", statusMb(process, "RssFile"));
    std::printf("memory_hd_rss_end_shared: %.1f MB\n", statusMb(process, "RssShmem"));
    std::printf("memory_hd_rss_end_own: %.1f MB\n", statusMb(process, "RssAnon"));
    std::printf("memory_hd_rss_end_software_gl: %.1f MB\n", mappedFilesMb(process, {"libLLVM", "swrast_dri"}));
}

size_t countLines(const std::string &text, const char *needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

bool runMemory(zeb::bench::GetStartedClicker &screen, const Options &options) {
    Program player(Program::Kind::StoredList, LOAD_HD_FOLDER, false);
    if (!player.waitForPlay(screen)) {
        std::fprintf(stderr, "program_load_bench: the HD channel did not start\n");
        std::printf("memory_hd_rss_end: -1 MB\n");
        return false;
    }
    const std::string process = std::to_string(player.pid());
    const int samples = options.minutes * 60 / static_cast<int>(kSample.count());
    const int minuteSample = 60 / static_cast<int>(kSample.count());
    std::vector<double> rss{zeb::bench::residentMb(process)};
    double peak = rss.front();
    std::vector<double> cores;
    for (int i = 1; i <= samples; ++i) {
        cores.push_back(player.coresOver(kSample));
        rss.push_back(zeb::bench::residentMb(process));
        peak = std::max(peak, rss.back());
        std::fprintf(stderr, "program_load_bench: %3d s  %.1f MB  %.3f cores\n", i * 10, rss.back(), cores.back());
    }
    const bool complete = rss.back() >= 0 && static_cast<int>(rss.size()) > minuteSample;
    const double atMinute = complete ? rss[minuteSample] : -1;
    std::printf("memory_hd_rss_start: %.1f MB\n", rss.front());
    std::printf("memory_hd_rss_60s: %.1f MB\n", atMinute);
    std::printf("memory_hd_rss_end: %.1f MB\n", rss.back());
    std::printf("memory_hd_rss_peak: %.1f MB\n", peak);
    std::printf("memory_hd_growth_after_60s: %.1f MB\n", complete ? rss.back() - atMinute : -1);
    // The stored pictures and decoder buffers swing by some 20 MB within seconds; the medians of the
    // second and of the last minute show a trend apart from that swing.
    if (complete) {
        const auto minuteFrom = [&](int first) {
            return medianOfRuns(std::vector<double>(rss.begin() + first, rss.begin() + first + minuteSample + 1));
        };
        std::printf("memory_hd_growth_minute_medians: %.1f MB\n",
                    minuteFrom(samples - minuteSample) - minuteFrom(minuteSample));
    }
    printResidentParts(process);
    std::printf("memory_hd_cpu_median: %.3f cores\n", medianOfRuns(cores));
    const std::string log = player.log();
    std::printf("memory_hd_audio_resets: %zu lines\n", countLines(log, kAudioReset));
    std::printf("memory_hd_engine_starts: %zu starts\n", countLines(log, kEngineStart));
    return complete;
}

Options parse(int argc, char **argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--only") options.only = argv[i + 1];
        if (key == "--seconds") options.seconds = std::max(1, std::atoi(argv[i + 1]));
        if (key == "--minutes") options.minutes = std::max(2, std::atoi(argv[i + 1]));
        if (key == "--player") g_player = argv[i + 1];
    }
    return options;
}

}  // namespace

int main(int argc, char **argv) {
    const Options options = parse(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "program_load_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    const bool needsList = options.only != "idle";
    if (needsList && !fs::exists(kSavedList / "CustomPlayList.json")) {
        std::fprintf(stderr, "program_load_bench: no %s/CustomPlayList.json: run ctest -R "
                     "'e2e.channellist_export|ui.firstrun_saved_list' first (on an X display)\n",
                     kSavedList.c_str());
        return 1;
    }
    zeb::bench::pinToTwoCores();
    zeb::bench::GetStartedClicker screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "program_load_bench: cannot connect to the X display\n");
        return 1;
    }
    bool ok = true;
    if (options.only.empty() || options.only == "idle") ok = runIdle(screen, options) && ok;
    if (options.only.empty() || options.only == "play") ok = runPlay(screen, options) && ok;
    if (options.only.empty() || options.only == "memory") ok = runMemory(screen, options) && ok;
    return ok ? 0 : 1;
}
