// A later start of the player until its channel is on the screen: one stored list (the demo set's
// scan as the wizard saves it), the virtual stick serving the demo set paced by its PCRs, two
// cores, an X display (run it under xvfb-run). Five runs per reachability host, alternately
// "127.0.0.1" and "" (offline). Each run times fork to the map of the top-level window and fork to
// the first root-window picture, polled every 20 ms, that shows the channel's colour bars. The
// get-started page covers the picture while the list loads and the channel starts beneath: like a
// user in a hurry, the bench clicks its "Get started" button at every poll (it takes a click once
// the tuner has locked). The floor is what the engine cannot beat: event 20, then its intake (the
// bytes it drops and collects before it parses) at the multiplex rate of the channel that plays,
// plus a GOP, plus 100 ms; event 20 is timed by the engine's "demuxer start" line in the player's
// log. Beside it the stream's own floor, which leaves the engine's intake out: event 20, the wait
// for the next keyframe of the file the stick serves from the tune (its control socket names the
// tuned frequency), plus 100 ms. Prints the medians.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec_play.h"
#include "program_start.h"
#include "stored_list.h"
#include "stream_floor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zeb::bench::medianOfRuns;
using zeb::bench::readText;

constexpr int kRuns = 5;
constexpr auto kMapWait = std::chrono::seconds(30);
constexpr auto kPictureWait = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(20);
// tsgen encodes a key frame every second.
constexpr double kGopMs = 1000;
constexpr double kFloorMarginMs = 100;
constexpr const char *kListLeaf = "2026_01_02_03_04_05_006";
constexpr const char *kPlayingMarker = "chanage to channel: ";
// The engine's reaction to event 20, on "Codec_PlayTask".
constexpr const char *kDecoderStartMarker = "[MC_Codec_DemuxerOption] called, eOption:0";
constexpr auto kWatchPoll = std::chrono::milliseconds(5);
// Where the fixture ui.firstrun_saved_list leaves the demo set's list as the wizard saves it.
const fs::path kSavedList = fs::path(TV_ON_CHANNELLIST) / "wizard-saved";

struct Sample {
    double mapMs = -1;
    double pictureMs = -1;
    double tuneMs = -1;     // the last tune before event 20
    double event20Ms = -1;  // the last decoder start before the picture
    std::string channel;
};

// A TV service of the network description: its multiplex's rate and file, its video PID.
struct Service {
    double rate = 0;
    std::string file;
    unsigned videoPid = 0;
};

// The TV services of the network description, by name.
std::map<std::string, Service> services(const std::string &description) {
    std::map<std::string, Service> muxes;
    std::map<std::string, Service> found;
    std::istringstream lines(description);
    std::string line, section, name, mux;
    unsigned videoPid = 0;
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    auto closeService = [&] {
        if (section.rfind("service", 0) == 0 && videoPid && muxes.count(mux)) {
            found[name] = muxes[mux];
            found[name].videoPid = videoPid;
        }
        name.clear();
        mux.clear();
        videoPid = 0;
    };
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            closeService();
            section = trim(line.substr(1, line.find(']') - 1));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        if (section.rfind("mux ", 0) == 0 && key == "muxrate") {
            double rate = std::strtod(value.c_str(), nullptr);
            if (value.back() == 'M') rate *= 1e6;
            if (value.back() == 'k') rate *= 1e3;
            muxes[trim(section.substr(4))].rate = rate;
        } else if (section.rfind("mux ", 0) == 0 && key == "file") {
            muxes[trim(section.substr(4))].file = value;
        } else if (key == "name") {
            name = value;
        } else if (key == "mux") {
            mux = value;
        } else if (key == "video") {
            const size_t pid = value.find("pid=");
            videoPid = pid == std::string::npos ? 0 : static_cast<unsigned>(std::strtoul(value.c_str() + pid + 4, nullptr, 0));
        }
    }
    closeService();
    return found;
}

// Watches a starting player from its fork on: the stick's tunes through its control socket and the
// engine's decoder starts in the player's log, each timed in ms from `start`.
class StartWatch {
public:
    StartWatch(std::string socket, fs::path log, Clock::time_point start)
        : socket_(std::move(socket)), log_(std::move(log)), start_(start), thread_([this] { watch(); }) {}
    ~StartWatch() { finish(); }

    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The last tune and the last decoder start seen before `untilMs`.
    void read(double untilMs, double *tuneMs, double *event20Ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (double t : tunes_) {
            if (t <= untilMs) *tuneMs = t;
        }
        for (double t : starts_) {
            if (t <= untilMs) *event20Ms = t;
        }
    }

private:
    double nowMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

    // The stick's "state" line, or empty while its socket is not there yet.
    std::string state() {
        if (fd_ < 0) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
            if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                if (fd_ >= 0) ::close(fd_);
                fd_ = -1;
                return {};
            }
        }
        std::string answer;
        char c = 0;
        if (::write(fd_, "state\n", 6) != 6) return reconnect();
        while (::read(fd_, &c, 1) == 1 && c != '\n') answer += c;
        if (c != '\n') return reconnect();
        return answer;
    }
    std::string reconnect() {
        ::close(fd_);
        fd_ = -1;
        return {};
    }

    static std::string field(const std::string &line, const std::string &key) {
        const size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) return {};
        const size_t from = at + key.size() + 2;
        return line.substr(from, line.find(' ', from) - from);
    }

    void watch() {
        std::string lastTune = "0";
        std::ifstream log;
        std::string pending;
        for (; !stop_; std::this_thread::sleep_for(kWatchPoll)) {
            const std::string line = state();
            const std::string tune = field(line, "tuned") + "/" + field(line, "generation");
            if (!line.empty() && field(line, "tuned") != "0" && tune != lastTune) {
                lastTune = tune;
                std::lock_guard<std::mutex> lock(mutex_);
                tunes_.push_back(nowMs());
            }
            if (!log.is_open()) log.open(log_);
            log.clear();
            std::string text;
            while (std::getline(log, text)) {
                if (log.eof()) {
                    pending += text;  // a line still being written
                    break;
                }
                pending += text;
                if (pending.find(kDecoderStartMarker) != std::string::npos) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    starts_.push_back(nowMs());
                }
                pending.clear();
            }
        }
    }

    const std::string socket_;
    const fs::path log_;
    const Clock::time_point start_;
    std::atomic<bool> stop_{false};
    int fd_ = -1;
    std::mutex mutex_;
    std::vector<double> tunes_, starts_;
    std::thread thread_;
};

// The X display: maps, the get-started click and the picture.
class Screen : public zeb::bench::GetStartedClicker {
public:
    // Whether the root window shows colour bars: of a sparse grid, at least a tenth of the points
    // strongly coloured. The player's pages are grey, white and black.
    bool showsPicture() {
        xcb_get_image_cookie_t cookie =
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, width_, height_, ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply) return false;
        const uint8_t *pixels = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        const int stride = width_ * 4;
        int points = 0, coloured = 0;
        for (int y = 0; y < height_; y += 12) {
            for (int x = 0; x < width_; x += 12) {
                const int at = y * stride + x * 4;
                if (at + 3 > length) break;
                const int b = pixels[at], g = pixels[at + 1], r = pixels[at + 2];
                const int high = std::max({r, g, b}), low = std::min({r, g, b});
                ++points;
                if (high > 120 && high - low > 90) ++coloured;
            }
        }
        std::free(reply);
        return points > 0 && coloured * 10 >= points;
    }
};

std::string playingChannel(const fs::path &log) {
    const std::string text = readText(log);
    const size_t at = text.find(kPlayingMarker);
    if (at == std::string::npos) return {};
    const size_t from = at + std::strlen(kPlayingMarker);
    return text.substr(from, text.find('\n', from) - from);
}

Sample runOnce(Screen &screen, const std::string &host) {
    const fs::path home = zeb::bench::makeFreshHome("zeb-tvon-");
    zeb::bench::storeList(home, kSavedList, kListLeaf);
    const fs::path log = home / "player.log";
    screen.drain();
    const Clock::time_point start = Clock::now();
    const fs::path socket = home / "vstick.sock";
    const pid_t pid = fork();
    if (pid == 0) {
        zeb::bench::useFreshHome(home);
        setenv("ZEB_REACHABILITY_HOST", host.c_str(), 1);
        setenv("LD_PRELOAD", TV_ON_VSTICK, 1);
        setenv("VSTICK_DIR", TV_ON_DEMO_FOLDER, 1);
        setenv("VSTICK_CONTROL", socket.c_str(), 1);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // Line-buffered, so that the killed player's log names the channel it played.
        execlp("stdbuf", "stdbuf", "-oL", TV_ON_PLAYER, static_cast<char *>(nullptr));
        _exit(127);
    }
    Sample sample;
    StartWatch watch(socket.string(), log, start);
    if (pid > 0 && screen.waitForMap(start + kMapWait)) {
        sample.mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        for (Clock::time_point poll = Clock::now(); poll < start + kPictureWait; poll += kPoll) {
            std::this_thread::sleep_until(poll);
            if (screen.showsPicture()) {
                sample.pictureMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            screen.clickGetStarted();
        }
    }
    watch.finish();
    if (sample.pictureMs >= 0) watch.read(sample.pictureMs, &sample.tuneMs, &sample.event20Ms);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    sample.channel = playingChannel(log);
    if (sample.pictureMs < 0) {
        std::fprintf(stderr, "tv_on_bench: no picture within %lld s (host \"%s\"), log %s kept\n",
                     static_cast<long long>(kPictureWait.count()), host.c_str(), log.c_str());
        return sample;
    }
    zeb::bench::removeLeftSegments(home / "tmp");
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return sample;
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "tv_on_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    if (!fs::exists(kSavedList / "CustomPlayList.json")) {
        std::fprintf(stderr, "tv_on_bench: no %s/CustomPlayList.json: run ctest -R "
                     "'e2e.channellist_export|ui.firstrun_saved_list' first (on an X display)\n",
                     kSavedList.c_str());
        return 1;
    }
    zeb::bench::pinToTwoCores();
    Screen screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "tv_on_bench: cannot connect to the X display\n");
        return 1;
    }
    const std::map<std::string, Service> known = services(readText(TV_ON_DEMO_DESCRIPTION));
    std::map<std::string, std::vector<std::pair<double, double>>> keyframes;  // by service name
    std::vector<double> mapMs, onlineMs, offlineMs, floorMs, streamFloorMs;
    for (int run = 0; run < kRuns; ++run) {
        for (const char *host : {"127.0.0.1", ""}) {
            const Sample sample = runOnce(screen, host);
            mapMs.push_back(sample.mapMs);
            (*host ? onlineMs : offlineMs).push_back(sample.pictureMs);
            // The longest matching name: "Zeb HD" is also part of "Zeb Sport HD".
            std::string service;
            for (const auto &entry : known) {
                if (sample.channel.find(entry.first) != std::string::npos && entry.first.size() > service.size()) {
                    service = entry.first;
                }
            }
            if (service.empty()) continue;
            const Service &played = known.at(service);
            const double intakeBits = double(CODEC_DISCARD_BYTES + CODEC_PARSE_STEP) * 8;
            // From the fork like the start itself: the engine cannot begin before event 20.
            if (sample.event20Ms >= 0) {
                floorMs.push_back(sample.event20Ms + intakeBits / played.rate * 1000 + kGopMs + kFloorMarginMs);
            }
            if (!keyframes.count(service)) {
                keyframes[service] = zeb::bench::keyframeArrivalsMs(std::string(TV_ON_DEMO_FOLDER) + "/" + played.file,
                                                                    played.videoPid, played.rate);
            }
            const double own = sample.tuneMs >= 0 && sample.event20Ms >= sample.tuneMs
                                   ? zeb::bench::streamFloorMs(keyframes[service], sample.event20Ms - sample.tuneMs)
                                   : -1;
            std::fprintf(stderr, "tv_on_bench: %s, tune at %.0f ms, event 20 at %.0f ms, picture at %.0f ms, "
                         "the stream's own floor %.0f ms\n", service.c_str(), sample.tuneMs, sample.event20Ms,
                         sample.pictureMs, own < 0 ? -1 : sample.tuneMs + own);
            if (own >= 0) streamFloorMs.push_back(sample.tuneMs + own);
        }
    }
    std::printf("window_map_ms: %.0f ms\n", medianOfRuns(mapMs));
    std::printf("tv_on_ms: %.0f ms\n", medianOfRuns(onlineMs));
    std::printf("tv_on_offline_ms: %.0f ms\n", medianOfRuns(offlineMs));
    std::printf("tv_on_floor_ms: %.0f ms\n", medianOfRuns(floorMs));
    std::printf("tv_on_stream_floor_ms: %.0f ms\n", medianOfRuns(streamFloorMs));
    return 0;
}
