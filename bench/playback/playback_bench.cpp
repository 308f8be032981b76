// The playback engine end to end over the virtual stick paced by PCR, pictures through the render
// callback and sound on the capture sink:
//   sync     A/V sync (audio clock against the picture's PTS, found by its MD5 in ffmpeg's
//            framemd5) and lip sync (the white-square picture against its click in the capture
//            log) over N s of SD H.264 and MP2, with the resident size's growth; beside them the
//            audio clock against the click heard, the sink's underruns and time stood dry, and
//            the pictures never shown and the longest time one stood;
//   hd       1080p50 H.264 and HEVC Main10 (the video kit benchmark's files): pictures a second and
//            CPU against ffmpeg's on the same file, five rounds of each in turns (medians), and
//            the resident size;
//   zap      ten zaps between two multiplexes: event 20 and the first picture against the floor
//            (event 20, the engine's intake, a GOP and 100 ms) and the stream's own floor (event
//            20, the wait for the next keyframe, 100 ms);
//   corrupt  HEVC with one GOP damaged: the longest gap between pictures against the GOP.
// Each part runs in a process of its own (its CPU and memory are the part's alone). The long
// multiplexes are made by tsgen on demand and cached in the build folder.
//
//   playback_bench [--sync-seconds N] [--only sync,hd,zap,corrupt] [--busy N] [--dump DIR]
//                                                                    (600 s by default)
//
// --busy N pins the bench (and ffmpeg) to two cores and runs N busy loops on the others. --dump DIR
// writes the sync part's pairs there (one line each, tab-separated, with a header), to find which
// pictures make the percentiles, and each part's engine output (<part>-engine.log).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis.h"
#include "busy_cores.h"
#include "audio_capture.h"
#include "channel.h"
#include "codec_audio_queue.h"
#include "epg_db.h"
#include "frame_md5.h"
#include "gop_scrambler.h"
#include "middleware_start.h"
#include "mw_event.h"
#include "search.h"
#include "stream_floor.h"
#include "tuner.h"
#include "ui_event_log.h"
#include "vstick_control.h"
#include "zapper.h"

extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

FILE *g_report = stdout;
std::string g_dumpDir;  // empty: no dump

void report(const std::string &name, double value, const char *unit) {
    std::fprintf(g_report, "%s: %.2f %s\n", name.c_str(), value, unit);
    std::fflush(g_report);
}

long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Runs a program; its CPU seconds (user + system) through `cpu` when given. False when it failed.
bool run(std::vector<std::string> args, double *cpu = nullptr) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    if (cpu)
        *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- fixtures -------------------------------------------------------------------------------------

const std::string kCache = PLAYBACK_CACHE;

// Makes the description's multiplexes `muxes` of `seconds` in dir once.
bool tsgen(const std::string &dir, const std::vector<std::string> &muxes, int seconds, const char *description,
           const std::string &probe) {
    if (fs::exists(dir + "/" + probe)) return true;
    fs::create_directories(dir);
    std::fprintf(stderr, "making %d s multiplexes in %s (once)\n", seconds, dir.c_str());
    std::vector<std::string> args = {TSGEN_PROGRAM, description, "-o", dir, "--duration", std::to_string(seconds),
                                     "--start", "2026-01-01T00:00:00Z", "--cache", TSGEN_CACHE, "--quiet"};
    for (const std::string &m : muxes) args.insert(args.end(), {"--mux", m});
    return run(args);
}

// ffmpeg's framemd5 of a PID as yuv420p, cached next to the file.
std::vector<std::string> frameMd5s(const std::string &file, unsigned pid) {
    const std::string cached = file + "." + std::to_string(pid) + ".framemd5";
    if (!fs::exists(cached)) {
        char command[1024];
        std::snprintf(command, sizeof command,
                      "ffmpeg -nostdin -v error -i '%s' -map '0:i:0x%x' -pix_fmt yuv420p -f framemd5 - > '%s.tmp' "
                      "&& mv '%s.tmp' '%s'",
                      file.c_str(), pid, cached.c_str(), cached.c_str(), cached.c_str());
        if (std::system(command) != 0) return {};
    }
    FILE *in = std::fopen(cached.c_str(), "r");
    if (!in) return {};
    std::vector<std::string> out = zeb::test::readFrameMd5(in);
    std::fclose(in);
    return out;
}

// The first PTS (90 kHz) of a PID in display order, by ffprobe.
long long startPts(const std::string &file, unsigned pid) {
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffprobe -v error -show_entries stream=id,start_pts -of csv=p=0 '%s' 2>/dev/null", file.c_str());
    std::istringstream lines(zeb::bench::commandOutput(command));
    std::string line;
    while (std::getline(lines, line)) {
        unsigned id = 0;
        long long pts = 0;
        if (std::sscanf(line.c_str(), "0x%x,%lld", &id, &pts) == 2 && id == pid) return pts;
    }
    return -1;
}

void writeStickIni(const std::string &dir, const std::vector<unsigned> &khz) {
    std::ofstream ini(dir + "/stick.ini");
    for (unsigned k : khz) ini << '[' << k << "]\nlock = 1\nstrength = 80\nquality = 70\n\n";
}

// ---- the engine in this process -----------------------------------------------------------------

struct Picture {
    long long us;
    int64_t audioClock;  // 27 MHz, -1 when none
    std::string md5;     // empty where not taken
    bool black;
};

std::mutex g_picturesLock;
std::condition_variable g_pictureCame;
std::vector<Picture> g_pictures;
std::atomic<bool> g_takeMd5{true};

std::string md5Of(const u8 *data, size_t size) {
    u8 digest[16];
    av_md5_sum(digest, data, static_cast<int>(size));
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

void capture(u8 *picture, int width, int height, void *, float) {
    Picture p{nowUs(), _codec_GetAudioQueuePts(), {}, false};
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    p.black = width == 1920 && height == 1080 && picture[0] == 0 && picture[luma] == 128 && picture[luma - 1] == 0;
    if (g_takeMd5) p.md5 = md5Of(picture, luma * 3 / 2);
    std::lock_guard<std::mutex> lock(g_picturesLock);
    g_pictures.push_back(std::move(p));
    g_pictureCame.notify_all();
}

std::vector<Picture> picturesFrom(size_t from) {
    std::lock_guard<std::mutex> lock(g_picturesLock);
    if (from >= g_pictures.size()) return {};
    return std::vector<Picture>(g_pictures.begin() + static_cast<long>(from), g_pictures.end());
}

size_t pictureCount() {
    std::lock_guard<std::mutex> lock(g_picturesLock);
    return g_pictures.size();
}

// Waits for a picture from `from` on that satisfies `match`; its index or -1.
template <typename Match>
long waitForPicture(size_t from, Match match, int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_picturesLock);
    long found = -1;
    g_pictureCame.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (; from < g_pictures.size(); ++from)
            if (match(g_pictures[from])) return found = static_cast<long>(from), true;
        return false;
    });
    return found;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Samples the resident size every second from its start: (seconds, kB).
class RssSampler {
public:
    RssSampler() : thread_([this] {
          const Clock::time_point start = Clock::now();
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stop_) {
              samples_.push_back({std::chrono::duration<double>(Clock::now() - start).count(), residentKb()});
              stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; });
          }
      }) {}
    ~RssSampler() { finish(); }
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    double maxMb() const {
        long kb = 0;
        for (const auto &s : samples_) kb = std::max(kb, s.second);
        return kb / 1024.0;
    }
    double meanMb(double from, double to) const {
        double sum = 0;
        int n = 0;
        for (const auto &s : samples_)
            if (s.first >= from && s.first < to) sum += s.second, ++n;
        return n ? sum / n / 1024.0 : 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::vector<std::pair<double, long>> samples_;
    std::thread thread_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

zeb::test::UiEventLog &eventLog() { return zeb::test::UiEventLog::instance(); }

// Starts the middleware and the engine as the program does over the stick serving `folder`.
bool startEngine(const std::string &folder, const std::string &work) {
    if (vstick_configure(folder.c_str()) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_PCR, 40000000);
    static std::string data, database;
    data = work + "/data/";
    database = data + "SqliteDateBase/";
    fs::remove_all(data);
    fs::create_directories(database);
    DB_SetDatabaseFilePath(database.c_str());
    eventLog().observeAt(EVENT_MAX_MODULES - 1, EVENT_SET_DECODER_PLAY_START);
    static zeb::test::EngineStart engine;
    engine.render = capture;
    const size_t from = eventLog().mark();
    if (!zeb::test::startMiddleware(data.c_str(), nullptr, &engine)) return false;
    return eventLog().waitForEvent(from, EVENT_STICK_READY, 20000) >= 0;
}

// Tunes a frequency as the manual scan page does and starts decoding the service's PIDs.
void tuneAndPlay(unsigned khz, u16 serviceId, std::vector<std::pair<unsigned, unsigned>> pidsAndTypes) {
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = khz;
    tuning.m_dwPlpWord = 0xFFFF0000u;
    tuning.m_bBandwidth = 8;
    tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    SEARCH_SendCmd(SEARCH_CMD_MANUAL_LOCK, reinterpret_cast<u8 *>(&tuning), sizeof tuning);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    DecoderEsInfo_t set{};
    set.serviceId = serviceId;
    for (const auto &[pid, type] : pidsAndTypes) set.entries[set.count++] = {1, 0, pid, type, 0};
    Analysis_DecoderStartMsgSend(&set);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t at = static_cast<size_t>(std::ceil(p * v.size()));
    return v[std::min(v.size() - 1, at ? at - 1 : 0)];
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// One file of --dump: <dir>/sync-<name>.tsv, a header line, then a line per pair; nothing without
// --dump.
class Dump {
public:
    Dump(const char *name, const char *header) {
        if (g_dumpDir.empty()) return;
        file_ = std::fopen((g_dumpDir + "/sync-" + name + ".tsv").c_str(), "w");
        if (file_) std::fprintf(file_, "%s\n", header);
    }
    ~Dump() {
        if (file_) std::fclose(file_);
    }
    Dump(const Dump &) = delete;
    Dump &operator=(const Dump &) = delete;
    template <typename... Args>
    void line(const char *format, Args... args) {
        if (!file_) return;
        std::fprintf(file_, format, args...);
        std::fputc('\n', file_);
    }

private:
    FILE *file_ = nullptr;
};

// ---- parts (each in its own process) ------------------------------------------------------------

constexpr unsigned kSyncKhz = 490000, kSyncVideo = 0x0421, kSyncAudio = 0x0422;
constexpr int kFps = 25;
constexpr double kGopMs = 1000;  // tsgen's GOP is one second of pictures

int partSync(const std::string &dir, int seconds) {
    const std::string file = dir + "/490000.ts";
    const std::vector<std::string> reference = frameMd5s(file, kSyncVideo);
    const long long firstPts = startPts(file, kSyncVideo);
    if (reference.empty() || firstPts < 0) return std::fprintf(stderr, "sync: no reference\n"), 1;
    std::unordered_map<std::string, long> indexOf;
    for (size_t i = 0; i < reference.size(); ++i)
        if (!indexOf.emplace(reference[i], static_cast<long>(i)).second) indexOf[reference[i]] = -1;

    const std::string work = dir + "/work-sync";
    const std::string captures = work + "/capture";
    fs::remove_all(work);
    fs::create_directories(captures);
    setenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures).c_str(), 1);
    if (!startEngine(dir, work)) return std::fprintf(stderr, "sync: the stick did not start\n"), 1;
    tuneAndPlay(kSyncKhz, 0x0421, {{kSyncVideo, 0x1B}, {kSyncAudio, 0x03}});
    if (waitForPicture(0, [](const Picture &p) { return !p.black; }, 30000) < 0)
        return std::fprintf(stderr, "sync: no picture\n"), 1;
    RssSampler rss;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    rss.finish();
    DecoderEsInfo_t none{};
    Analysis_DecoderStopMsgSend(&none);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A/V sync: the audio clock at each picture's hand-over against the picture's PTS. The first
    // five seconds are the start (the store fills, the rate control settles).
    const std::vector<Picture> all = picturesFrom(0);
    const long long begin = all.front().us + 5000000;
    std::vector<std::pair<long long, double>> sync;  // hand-over µs, audio clock - PTS in ms
    std::vector<std::pair<long long, long long>> squares;  // each second's first white square: hand-over µs, PTS
    std::vector<std::pair<long long, long>> shown;  // hand-over µs, picture index
    size_t unknown = 0;
    Dump pictureDump("pictures", "shown_us\tindex\tav_ms");
    for (const Picture &p : all) {
        if (p.us < begin || p.black) continue;
        const auto it = indexOf.find(p.md5);
        if (it == indexOf.end() || it->second < 0) {
            ++unknown;
            continue;
        }
        const long long pts27 = (firstPts + it->second * 90000 / kFps) * 300;
        shown.emplace_back(p.us, it->second);
        if (p.audioClock >= 0) sync.emplace_back(p.us, (p.audioClock - pts27) / 27000.0);
        if (p.audioClock >= 0) pictureDump.line("%lld\t%ld\t%.3f", p.us, it->second, sync.back().second);
        if (it->second % kFps == 0) squares.emplace_back(p.us, pts27);
    }
    if (sync.empty()) return std::fprintf(stderr, "sync: no picture with an audio clock\n"), 1;
    std::vector<double> magnitudes;
    for (const auto &s : sync) magnitudes.push_back(std::fabs(s.second));
    const long long first = sync.front().first, last = sync.back().first;
    const long long minute = std::min<long long>(60000000, (last - first) / 2);
    auto meanWithin = [&](long long from, long long to) {
        double sum = 0;
        int n = 0;
        for (const auto &s : sync)
            if (s.first >= from && s.first < to) sum += s.second, ++n;
        return n ? sum / n : NAN;
    };
    report("av_sync_p99_ms", percentile(magnitudes, 0.99), "ms");
    // What the figures above cannot see: pictures never shown (a channel reset waits for the next
    // keyframe) and the longest time one picture stood.
    long longestGapUs = 0, missed = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        longestGapUs = std::max<long>(longestGapUs, static_cast<long>(shown[i].first - shown[i - 1].first));
        missed += std::max<long>(0, shown[i].second - shown[i - 1].second - 1);
    }
    report("sync_pictures_not_shown", static_cast<double>(missed), "");
    report("sync_longest_still_ms", longestGapUs / 1000.0, "ms");
    report("av_sync_drift_ms", meanWithin(last - minute, last + 1) - meanWithin(first, first + minute), "ms");

    // Lip sync: each white square's hand-over against the nearest click's play time. The click
    // carries the square's time, so the audio clock when the click was heard shows how far the
    // clock was from what was heard (the clock of the nearest picture, carried on to that moment).
    std::vector<long long> clicks;
    std::vector<std::pair<long long, long long>> underruns;  // play µs where the sink ran dry, gap µs
    const std::vector<zeb::test::Capture> heard = zeb::test::readCaptures(captures);
    for (const zeb::test::Capture &c : heard) {
        if (c.log.empty()) continue;
        for (size_t f : zeb::test::clickFrames(c.wav)) {
            size_t line = 0;
            while (line + 1 < c.log.size() && c.log[line + 1].firstFrame <= f) ++line;
            if (f < c.log[line].firstFrame) continue;
            clicks.push_back(c.log[line].us +
                             static_cast<long long>((f - c.log[line].firstFrame) * 1000000 / 48000));
        }
        for (const auto &[from, to] : zeb::test::dryGaps(c)) underruns.emplace_back(to, to - from);
    }
    std::sort(clicks.begin(), clicks.end());
    std::vector<double> lipsync, clockOffHeard, lipsyncAfterUnderrun;
    Dump pairDump("lipsync", "shown_us\theard_us\tshown_minus_heard_ms\tclock_minus_heard_ms\tunderrun_within_1s");
    for (const auto &[s, pts27] : squares) {
        const auto it = std::lower_bound(clicks.begin(), clicks.end(), s);
        long long best = -1;
        if (it != clicks.end()) best = *it;
        if (it != clicks.begin() && (best < 0 || s - *(it - 1) < best - s)) best = *(it - 1);
        if (best < 0 || std::llabs(s - best) >= 500000) continue;
        lipsync.push_back(std::fabs((s - best) / 1000.0));
        const auto gap = std::lower_bound(underruns.begin(), underruns.end(), std::make_pair(best - 1000000, 0LL));
        const bool afterUnderrun = gap != underruns.end() && gap->first <= best;
        if (afterUnderrun) lipsyncAfterUnderrun.push_back(lipsync.back());
        const Picture *near = nullptr;
        for (const Picture &p : all)
            if (p.audioClock >= 0 && (!near || std::llabs(p.us - best) < std::llabs(near->us - best))) near = &p;
        double off = NAN;
        if (near && std::llabs(near->us - best) < 100000) {
            off = (near->audioClock + (best - near->us) * 27 - pts27) / 27000.0;
            clockOffHeard.push_back(std::fabs(off));
        }
        pairDump.line("%lld\t%lld\t%.3f\t%.3f\t%d", s, best, (s - best) / 1000.0, off, afterUnderrun ? 1 : 0);
    }
    Dump underrunDump("underruns", "resumed_us\tdry_us");
    for (const auto &[to, gapUs] : underruns) underrunDump.line("%lld\t%lld", to, gapUs);
    long long dryUs = 0;
    for (const auto &u : underruns) dryUs += u.second;
    report("lipsync_p99_ms", percentile(lipsync, 0.99), "ms");
    report("clock_off_heard_p99_ms", percentile(clockOffHeard, 0.99), "ms");
    report("sink_underruns", static_cast<double>(underruns.size()), "");
    report("sink_dry_ms", dryUs / 1000.0, "ms");
    std::fprintf(stderr, "sync: %zu lip-sync pairs within 1 s after an underrun, p99 %.1f ms\n",
                 lipsyncAfterUnderrun.size(), percentile(lipsyncAfterUnderrun, 0.99));

    // Resident size: the last minute's mean against the second minute's.
    const double total = static_cast<double>(seconds);
    if (total < 180) std::fprintf(stderr, "sync: %d s: the second and the last minute overlap\n", seconds);
    report("rss_growth_mb", rss.meanMb(total - 60, total + 1) - rss.meanMb(60, 120), "MB");
    report("sync_rss_max_mb", rss.maxMb(), "MB");
    std::fprintf(stderr, "sync: %zu pictures timed, %zu unknown, %zu squares, %zu clicks, %zu lip-sync pairs\n",
                 sync.size(), unknown, squares.size(), clicks.size(), lipsync.size());
    return 0;
}

// The video kit benchmark's two multiplexes (bench/mckits/bench_1080p50.ini).
struct HdFile {
    const char *name;
    const char *file;
    u16 serviceId;
    unsigned video, videoType, audio;
};
constexpr HdFile kHd[] = {{"h264", "h264-1080p50.ts", 0x0101, 0x0101, 0x1B, 0x0102},
                          {"hevc", "hevc10-1080p50.ts", 0x0201, 0x0201, 0x24, 0x0202}};

constexpr int kHdRounds = 5;
constexpr double kHdFps = 50;

// ffmpeg's CPU seconds a second of stream, decoding the whole file as fast as it can on two threads.
double ffmpegCpuPerSecond(const std::string &dir, const HdFile &hd) {
    const std::string path = dir + "/" + hd.file;
    const double duration = std::atof(zeb::bench::commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'").c_str());
    double cpu = 0;
    if (duration <= 0 || !run({"ffmpeg", "-nostdin", "-v", "quiet", "-threads", "2", "-i", path, "-map", "0:v:0", "-map",
                               "0:a:0", "-f", "null", "-"},
                              &cpu))
        return -1;
    return cpu / duration;
}

// One run of ours on a 1080p50 file: pictures a second and CPU seconds a second over seven seconds of
// the file's first pass, appended to <dir>/hd-<name>-runs as "fps cpu rss" for the parent, which
// alternates these runs with ffmpeg's on the same cores.
int partHd(const std::string &dir, const HdFile &hd) {
    const std::string folder = dir + "/stick-" + hd.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(dir + "/" + hd.file, folder + "/474000.ts");
    writeStickIni(folder, {474000});
    // Sound to the null sink: nothing reads a capture here, and its file writes are not the engine's.
    setenv("ZEB_AUDIO_OUTPUT", "null", 1);
    g_takeMd5 = false;
    if (!startEngine(folder, folder)) return std::fprintf(stderr, "hd: the stick did not start\n"), 1;
    RssSampler rss;
    tuneAndPlay(474000, hd.serviceId, {{hd.video, hd.videoType}, {hd.audio, 0x03}});
    const long firstIndex = waitForPicture(0, [](const Picture &p) { return !p.black; }, 30000);
    if (firstIndex < 0) return std::fprintf(stderr, "hd %s: no picture\n", hd.name), 1;
    // From half a second after the first picture, for seven seconds: within the file's ten seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t from = pictureCount();
    const double cpuFrom = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(7));
    const double ourCpu = cpuSeconds() - cpuFrom;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const std::vector<Picture> shown = picturesFrom(from);
    const size_t pictures = shown.size();
    rss.finish();
    std::ofstream(dir + "/hd-" + hd.name + "-runs", std::ios::app)
        << pictures / wall << ' ' << ourCpu / wall << ' ' << rss.maxMb() << '\n';
    // Whether a short run is ours or the clock's: the audio clock's advance over the window (the
    // pictures follow it), and the longest wait for a picture.
    double clockSeconds = NAN, longestGapMs = 0;
    if (pictures > 1) {
        if (shown.front().audioClock >= 0 && shown.back().audioClock >= 0)
            clockSeconds = (shown.back().audioClock - shown.front().audioClock) / 27e6;
        for (size_t i = 1; i < pictures; ++i)
            longestGapMs = std::max(longestGapMs, (shown[i].us - shown[i - 1].us) / 1000.0);
    }
    std::fprintf(stderr,
                 "hd %s: %zu pictures in %.2f s, our CPU %.2f s, resident %.1f MB at most; the clock advanced "
                 "%.3f s from the first to the last, longest gap %.0f ms\n",
                 hd.name, pictures, wall, ourCpu, rss.maxMb(), clockSeconds, longestGapMs);
    return 0;
}

std::vector<std::array<double, 3>> readHdRuns(const std::string &file) {
    std::vector<std::array<double, 3>> runs;
    std::ifstream in(file);
    std::array<double, 3> r{};
    while (in >> r[0] >> r[1] >> r[2]) runs.push_back(r);
    return runs;
}

// Rounds of ffmpeg and ours in turns on each file, so both see the same load; the medians are
// compared, and the slowest run's pictures a second are reported beside the median. ffmpeg's figure
// is CPU a second of stream; ours is given so (CPU over the seconds of stream shown: a start that
// fell behind the sound shows more than 50 pictures a second while it catches up) and a second of
// the clock.
template <typename Child>
void partsHd(const std::string &dir, Child &&child) {
    std::vector<double> ffmpeg[std::size(kHd)];
    for (const HdFile &hd : kHd) fs::remove(dir + "/hd-" + hd.name + "-runs");
    for (int round = 0; round < kHdRounds; ++round) {
        for (size_t f = 0; f < std::size(kHd); ++f) {
            const double theirs = ffmpegCpuPerSecond(dir, kHd[f]);
            if (theirs <= 0) {
                std::fprintf(stderr, "hd %s: ffmpeg failed\n", kHd[f].name);
                continue;
            }
            ffmpeg[f].push_back(theirs);
            child(std::string("hd-") + kHd[f].name, dir);
        }
    }
    double most = 0;
    for (size_t f = 0; f < std::size(kHd); ++f) {
        const std::string name = kHd[f].name;
        const auto runs = readHdRuns(dir + "/hd-" + name + "-runs");
        if (runs.empty() || ffmpeg[f].empty()) continue;
        std::vector<double> fps, cpu, cpuOfStream;
        for (const auto &r : runs) {
            fps.push_back(r[0]);
            cpu.push_back(r[1]);
            cpuOfStream.push_back(r[0] > 0 ? r[1] * kHdFps / r[0] : NAN);
            most = std::max(most, r[2]);
        }
        std::fprintf(stderr, "hd %s: %zu runs of ours, %zu of ffmpeg; CPU a second of stream ours", name.c_str(), runs.size(),
                     ffmpeg[f].size());
        for (double c : cpuOfStream) std::fprintf(stderr, " %.3f", c);
        std::fprintf(stderr, ", ffmpeg's");
        for (double c : ffmpeg[f]) std::fprintf(stderr, " %.3f", c);
        std::fprintf(stderr, "\n");
        report("paced_" + name + "_1080p50_fps", median(fps), "fps");
        report("paced_" + name + "_1080p50_fps_min", *std::min_element(fps.begin(), fps.end()), "fps");
        report("paced_" + name + "_1080p50_cpu_ratio", median(cpuOfStream) / median(ffmpeg[f]), "ratio");
        report("paced_" + name + "_1080p50_cpu_wall_ratio", median(cpu) / median(ffmpeg[f]), "ratio");
    }
    if (most > 0) report("rss_max_mb", most, "MB");
}

constexpr unsigned kZapMuxRate = 10000000;

int partZap(const std::string &dir) {
    struct Target {
        u16 tsid, sid;
        unsigned video;
        std::vector<std::string> md5s;
        std::vector<std::pair<double, double>> keyframes;
    };
    Target targets[2] = {{0x0041, 0x0401, 0x0401, frameMd5s(dir + "/474000.ts", 0x0401),
                          zeb::bench::keyframeArrivalsMs(dir + "/474000.ts", 0x0401, kZapMuxRate)},
                         {0x0042, 0x0411, 0x0411, frameMd5s(dir + "/482000.ts", 0x0411),
                          zeb::bench::keyframeArrivalsMs(dir + "/482000.ts", 0x0411, kZapMuxRate)}};
    std::unordered_map<std::string, int> whose;
    for (int t = 0; t < 2; ++t)
        for (const std::string &m : targets[t].md5s) whose[m] = t;
    const std::string work = dir + "/work-zap";
    fs::remove_all(work);
    fs::create_directories(work + "/capture");
    setenv("ZEB_AUDIO_OUTPUT", ("capture:" + work + "/capture").c_str(), 1);
    if (!startEngine(dir, work)) return std::fprintf(stderr, "zap: the stick did not start\n"), 1;
    size_t mark = eventLog().mark();
    SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0);
    const long end = eventLog().waitUntil(mark, [](const zeb::test::UiEventLog::Entry &e) {
        SearchProgressInfo_t info{};
        if (e.event == EVENT_SEARCH_PROGRESS && e.payload.size() == sizeof info) std::memcpy(&info, e.payload.data(), sizeof info);
        return e.event == EVENT_SEARCH_END || (e.event == EVENT_SEARCH_PROGRESS && info.m_bPercent == 100);
    }, 180000);
    if (end < 0) return std::fprintf(stderr, "zap: the scan did not end\n"), 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<double> event20, firstPicture, streamFloor;
    for (int zap = 0; zap <= 10; ++zap) {
        const int t = zap % 2;
        dvb_service_t key{};
        key.m_dwNetId = 0xFF40;
        key.m_dwTsId = targets[t].tsid;
        key.m_dwServiceId = targets[t].sid;
        service_info_t s{};
        if (CHANNEL_ServiceInfoGet(&key, &s, SERVICE_LIST_ORIGINAL) != 0)
            return std::fprintf(stderr, "zap: service 0x%x not found by the scan\n", targets[t].sid), 1;
        mark = eventLog().mark();
        const size_t pictureMark = pictureCount();
        const auto begin = Clock::now();
        ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, reinterpret_cast<u8 *>(&s.m_stService), sizeof s.m_stService);
        const long started = eventLog().waitForEvent(mark, EVENT_SET_DECODER_PLAY_START, 20000);
        const long picture = waitForPicture(pictureMark, [&](const Picture &p) {
            const auto it = whose.find(p.md5);
            return it != whose.end() && it->second == t;
        }, 20000);
        if (started < 0 || picture < 0) return std::fprintf(stderr, "zap %d: no %s\n", zap, started < 0 ? "event 20" : "picture"), 1;
        const double e20 = std::chrono::duration<double, std::milli>(eventLog().entries(static_cast<size_t>(started))[0].at - begin).count();
        const long long pictureUs = picturesFrom(static_cast<size_t>(picture)).front().us;
        const double pic = (pictureUs - std::chrono::duration_cast<std::chrono::microseconds>(begin.time_since_epoch()).count()) / 1000.0;
        // The first zap comes from nothing: it is not one between the two.
        const double own = zeb::bench::streamFloorMs(targets[t].keyframes, e20);
        if (zap > 0) {
            event20.push_back(e20);
            firstPicture.push_back(pic);
            if (own >= 0) streamFloor.push_back(own);
        }
        std::fprintf(stderr, "zap %d: event 20 at %.0f ms, first picture at %.0f ms, the stream's own floor %.0f ms\n", zap,
                     e20, pic, own);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const double intakeMs = (CODEC_DISCARD_BYTES + CODEC_PARSE_STEP) * 8.0 * 1000.0 / kZapMuxRate;
    report("zap_event20_ms", median(event20), "ms");
    report("zap_first_picture_ms", median(firstPicture), "ms");
    report("zap_floor_ms", median(event20) + intakeMs + kGopMs + 100, "ms");
    // Without the engine's intake: event 20, the wait for the next keyframe, 100 ms.
    if (!streamFloor.empty()) report("zap_stream_floor_ms", median(streamFloor), "ms");
    return 0;
}

constexpr size_t kScrambledGop = 6;

int partCorrupt(const std::string &dir) {
    const std::string folder = dir + "/stick-corrupt";
    const std::string file = folder + "/498000.ts";
    fs::remove_all(folder);
    fs::create_directories(folder + "/capture");
    {
        std::ifstream in(dir + "/498000.ts", std::ios::binary);
        std::vector<uint8_t> ts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const zeb::test::ScrambledGop damaged = zeb::test::scrambleGop(ts, 0x0431, kScrambledGop);
        if (damaged.endPacket == 0) return std::fprintf(stderr, "corrupt: no GOP %zu\n", kScrambledGop), 1;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(ts.data()), static_cast<long>(ts.size()));
    }
    writeStickIni(folder, {498000});
    setenv("ZEB_AUDIO_OUTPUT", ("capture:" + folder + "/capture").c_str(), 1);
    g_takeMd5 = false;
    if (!startEngine(folder, folder)) return std::fprintf(stderr, "corrupt: the stick did not start\n"), 1;
    tuneAndPlay(498000, 0x0431, {{0x0431, 0x24}, {0x0432, 0x03}});
    const long first = waitForPicture(0, [](const Picture &p) { return !p.black; }, 30000);
    if (first < 0) return std::fprintf(stderr, "corrupt: no picture\n"), 1;
    // The first pass of the 20 s file: the damaged GOP lies in it, the loop back does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(20000 - 2000 - 1000));
    const std::vector<Picture> got = picturesFrom(static_cast<size_t>(first));
    double maxGap = 0;
    for (size_t i = 1; i < got.size(); ++i) maxGap = std::max(maxGap, (got[i].us - got[i - 1].us) / 1000.0);
    report("corrupt_hevc_max_gap_ms", maxGap, "ms");
    report("corrupt_hevc_gop_ms", kGopMs, "ms");
    std::fprintf(stderr, "corrupt: %zu pictures\n", got.size());
    return 0;
}

int runPart(const std::string &part, const std::string &dir, int seconds) {
    // A part outlives no bench that was stopped (its busy loops go with it too).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The engine prints its own lines on standard output: the figures go to the original one, the
    // engine's to <dump>/<part>-engine.log with --dump (its resets and underrun notices), else nowhere.
    g_report = fdopen(dup(STDOUT_FILENO), "w");
    const std::string engineLog = g_dumpDir.empty() ? "/dev/null" : g_dumpDir + "/" + part + "-engine.log";
    int quiet = open(engineLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (quiet < 0) quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    close(quiet);
    int status = 1;
    if (part == "sync") status = partSync(dir, seconds);
    else if (part == "zap") status = partZap(dir);
    else if (part == "corrupt") status = partCorrupt(dir);
    else
        for (const HdFile &hd : kHd)
            if (part == std::string("hd-") + hd.name) status = partHd(dir, hd);
    std::fflush(nullptr);
    _exit(status);  // the middleware's tasks are not stopped
}

}  // namespace

int main(int argc, char **argv) {
    int seconds = 600, busy = 0;
    std::string only = "sync,hd,zap,corrupt", part, partDir;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sync-seconds") seconds = std::max(60, std::atoi(argv[++i]));
        else if (a == "--only") only = argv[++i];
        else if (a == "--busy") busy = std::max(0, std::atoi(argv[++i]));
        else if (a == "--dump") g_dumpDir = fs::absolute(argv[++i]).string();
        else if (a == "--part" && i + 2 < argc) part = argv[++i], partDir = argv[++i];
    }
    if (!part.empty()) return runPart(part, partDir, seconds);
    // The loops start with the first part (or HD's first ffmpeg run), after its multiplex was made.
    zeb::bench::BusyCores loops;
    bool loaded = busy == 0;
    auto wanted = [&](const char *name) { return ("," + only + ",").find(std::string(",") + name + ",") != std::string::npos; };
    auto load = [&] {
        if (!loaded && !(loaded = loops.start(busy))) {
            std::fprintf(stderr, "busy: fewer than three cores to pin to\n");
            std::exit(1);
        }
    };
    auto child = [&](const std::string &name, const std::string &dir) {
        load();
        std::vector<std::string> args = {argv[0], "--part", name, dir, "--sync-seconds", std::to_string(seconds)};
        if (!g_dumpDir.empty()) args.insert(args.end(), {"--dump", g_dumpDir});
        const bool ok = run(args);
        if (!ok) std::fprintf(stderr, "%s failed\n", name.c_str());
        return ok;
    };
    if (wanted("sync")) {
        // Twenty seconds past the run: the stick does not loop back within it.
        const std::string dir = kCache + "/sync-" + std::to_string(seconds + 20) + "s";
        if (tsgen(dir, {"sync"}, seconds + 20, PLAYBACK_DESCRIPTION, "490000.ts")) {
            writeStickIni(dir, {kSyncKhz});
            child("sync", dir);
        }
    }
    if (wanted("hd")) {
        const std::string dir = kCache + "/hd";
        if (tsgen(dir, {}, 10, HD_DESCRIPTION, "hevc10-1080p50.ts")) {
            load();  // ffmpeg's first run too
            partsHd(dir, child);
        }
    }
    if (wanted("zap")) {
        const std::string dir = kCache + "/zap";
        if (tsgen(dir, {"zap-a", "zap-b"}, 20, PLAYBACK_DESCRIPTION, "482000.ts")) {
            writeStickIni(dir, {474000, 482000});
            child("zap", dir);
        }
    }
    if (wanted("corrupt")) {
        const std::string dir = kCache + "/corrupt";
        if (tsgen(dir, {"hevc"}, 20, PLAYBACK_DESCRIPTION, "498000.ts")) child("corrupt", dir);
    }
    return 0;
}
