// The audio clock against what is heard: tsgen's multiplexes (a tone with a click at every full
// second) paced by their PCR through the audio fifo onto the capture sink, MP2, AAC, AC-3 and
// E-AC-3 through the compressed-audio output and E-AC-3 again through the PCM path. For each click
// heard at rate 1.0 the clock at its logged play time is compared with the click's time.
//
//   audio_clock_bench [--seconds N] [--only NAME]   (60 s by default; NAME mp2, aac, ac3, eac3 or eac3_pcm)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio_capture.h"
#include "audio_feed.h"
#include "audio_reference.h"
#include "codec_audio_queue.h"
#include "codec_dolby.h"
#include "ks_task.h"
#include "mw_timer.h"

// Each name main() picks goes through measure(), which points the output at a fresh capture
// folder, feeds the track while a ClockSampler reads the clock, then stops the output and reads
// the captures back. The longest capture's stretch is located in ffmpeg's decode of the same file,
// which ties the clicks to stream time. Their errors against the sampled clock become the reported
// figures. The runs go one after another because they share one engine, the output variable and
// g_report.
extern char **environ;

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

FILE *g_report = stdout;

void report(const std::string &name, double value, const char *unit) {
    std::fprintf(g_report, "%s: %.2f %s\n", name.c_str(), value, unit);
    std::fflush(g_report);
}

// The pointers in argv point into this call's own copy of the strings, which must outlive the
// spawn. posix_spawn does not search PATH, so args[0] has to be a path. Death by a signal counts
// as failure, like a non-zero exit status.
bool run(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The multiplexes of the given length, made once.
std::string multiplexes(int seconds) {
    const std::string dir = std::string(AUDIO_CLOCK_CACHE) + "/" + std::to_string(seconds) + "s";
    // eac3.ts stands for the whole set: when it exists, nothing is made again.
    if (!fs::exists(dir + "/eac3.ts")) {
        fs::create_directories(dir);
        std::fprintf(stderr, "making the %d s multiplexes in %s\n", seconds, dir.c_str());
        if (!run({TSGEN_PROGRAM, AUDIO_CLOCK_DESCRIPTION, "-o", dir, "--duration", std::to_string(seconds), "--start",
                  "2026-01-01T00:00:00Z", "--cache", TSGEN_CACHE, "--quiet"}))
            return {};
    }
    return dir;
}

void measure(const std::string &name, const std::string &ts, bool pcmPath, const std::string &work) {
    const std::string captures = work + "/capture-" + name;
    fs::remove_all(captures);
    fs::create_directories(captures);
    // Set before the output is started below, with a folder per name, so that readCaptures() finds
    // this run's files alone.
    setenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures).c_str(), 1);
    const AudioTrack track = audioTrackOfTs(ts, 0);
    const std::vector<int16_t> reference = ffmpegStereoPcm(ts, work);
    if (track.chunks.empty() || reference.empty()) {
        std::fprintf(stderr, "%s: no audio in %s\n", name.c_str(), ts.c_str());
        return;
    }
    // The clock has to match the path being fed, since each path has its own.
    ClockSampler sampler([pcmPath] { return pcmPath ? _audioCodec_GetPts() : _codec_GetAudioQueuePts(); });
    if (pcmPath) {
        MC_Codec_CreateDolbyDecoder();
        AudioFeeder feeder(MC_Codec_DolbyStreamNotify);
        feeder.play(track.chunks);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        MC_Codec_DestroyDolbyDecoder();
        MC_Codec_clearAudioPcmFifo();
    } else {
        MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the start empties the ring
        AudioFeeder feeder(_codec_audio_auxinfo_fifo);
        feeder.play(track.chunks);
        // Leaves time for sound still queued to be heard before the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sampler.finish();

    const std::vector<Capture> all = readCaptures(captures);
    int rateChanges = 0;
    const Capture *longest = nullptr;
    for (const Capture &c : all) {
        // Each step between neighbouring log entries counts: rates 1.0, 1.01, 1.0 give two
        // changes.
        for (size_t i = 1; i < c.log.size(); ++i) rateChanges += c.log[i].rate != c.log[i - 1].rate;
        if (!longest || c.wav.size() > longest->wav.size()) longest = &c;
    }
    std::vector<ClickError> errors;
    if (longest) {
        const RateOneStretch stretch = pcmPath ? pcmStretch(*longest) : stretchAtRateOne(*longest);
        // A stretch of 100000 samples or fewer is not searched for; it gets -1, the same as one
        // that is not found.
        const long offset = stretch.samples.size() > 2 * 50000 ? findStretch(reference, stretch.samples) : -1;
        if (offset >= 0)
            errors = clickClockErrors(*longest, stretch, offset, track.chunks.front().pts, sampler, 300000);
        else
            std::fprintf(stderr, "%s: what was heard is not ffmpeg's decode\n", name.c_str());
    }
    if (errors.empty()) {
        std::fprintf(stderr, "%s: no click measured\n", name.c_str());
        return;
    }
    std::vector<double> magnitudes;
    for (const ClickError &e : errors) magnitudes.push_back(std::fabs(e.errorMs));
    std::sort(magnitudes.begin(), magnitudes.end());
    // Nearest rank: 150 clicks give ceil(148.5) = 149, so index 148, the second largest. Below 100
    // clicks this is the largest error. The list is not empty here, so the subtractions cannot
    // wrap.
    const double p99 = magnitudes[std::min(magnitudes.size() - 1, static_cast<size_t>(std::ceil(0.99 * magnitudes.size())) - 1)];
    // The window includes fromUs and excludes toUs; one without clicks gives 0.
    auto meanWithin = [&](long long fromUs, long long toUs) {
        double sum = 0;
        int n = 0;
        for (const ClickError &e : errors)
            if (e.heardUs >= fromUs && e.heardUs < toUs) sum += e.errorMs, ++n;
        return n ? sum / n : 0.0;
    };
    const long long first = errors.front().heardUs, last = errors.back().heardUs;
    // Mean error of the last ten seconds less that of the first ten, signs kept: 2 ms early on and
    // 5 ms at the end give 3 ms. The + 1 brings the last click into its window. Clicks less than
    // 20 s apart from first to last make the windows overlap.
    const double drift = meanWithin(last - 10000000, last + 1) - meanWithin(first, first + 10000000);
    report("audio_clock_error_p99_ms_" + name, p99, "ms");
    report("audio_clock_drift_ms_" + name, drift, "ms");
    report("audio_rate_changes_" + name, rateChanges, "changes");
    double sum = 0, low = errors.front().errorMs, high = low;
    // Unlike the percentile, these keep the sign, so a constant offset shows in the mean.
    for (const ClickError &e : errors) sum += e.errorMs, low = std::min(low, e.errorMs), high = std::max(high, e.errorMs);
    std::fprintf(stderr, "%s: %zu clicks measured, %zu captures; error mean %.2f, from %.2f to %.2f ms\n", name.c_str(),
                 errors.size(), all.size(), sum / static_cast<double>(errors.size()), low, high);
}

}  // namespace

int main(int argc, char **argv) {
    int seconds = 60;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            // Shorter lengths are raised to 12 s, as is text that atoi reads as 0.
            seconds = std::max(12, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        }
    }
    auto wanted = [&only](const std::string &name) { return only.empty() || only == name; };
    const std::string dir = multiplexes(seconds);
    if (dir.empty()) {
        std::fprintf(stderr, "tsgen failed\n");
        return 1;
    }
    // The engine prints its own lines on standard output: the figures go to the original one.
    g_report = fdopen(dup(STDOUT_FILENO), "w");
    const int quiet = open("/dev/null", O_WRONLY);
    // Must follow the dup() above, which keeps the original output reachable once descriptor 1
    // points to /dev/null.
    dup2(quiet, STDOUT_FILENO);
    close(quiet);

    KS_OSInitialise();
    TIMER_Init();
    MC_Codec_AudioQueueInit();
    const std::string work = dir + "/work";
    fs::create_directories(work);
    for (const char *codec : {"mp2", "aac", "ac3", "eac3"}) {
        if (wanted(codec)) measure(codec, dir + "/" + codec + ".ts", false, work);
    }
    if (wanted("eac3_pcm")) {
        // Comes after the other four runs, so they are measured without this setting.
        MC_Codec_SetOsVersion("10.9");
        measure("eac3_pcm", dir + "/eac3.ts", true, work);
    }
    std::fflush(nullptr);
    // _exit skips static destructors and does not flush stdio, hence the fflush before it.
    _exit(0);
}
