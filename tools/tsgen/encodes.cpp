/*
 * Plans and runs the ffmpeg commands that build a test transport stream. planEncodes() turns each
 * service that has its own streams into video and audio jobs, a text picture job per subtitle
 * stream, and one mux job that copies the encoded streams together. Outputs are cache files named
 * by a hash of what makes them, and runJobs() skips those that exist. It knows nothing of
 * dependencies between jobs, so the elementary jobs must be done before the mux job is passed to
 * it. findToolchain() comes first, as its version and font go into the plans.
 */
#include "encodes.h"

#include "subtitle_cues.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; runProcess() passes the parent's environment on
// with it.
extern char **environ;

namespace zeb::tsgen {

namespace fs = std::filesystem;

namespace {

// Bumped whenever the command lines change meaning without changing their text.
constexpr const char *kCacheFormat = "tsgen-cache-1";

// Without -y ffmpeg would refuse to write over a leftover part file, as -nostdin leaves nobody to
// ask. These options start each job's arguments and so count in its hash.
const std::vector<std::string> kQuiet{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};

std::string fontOption(const Toolchain &tools) {
    return tools.fontFile.empty() ? "font=Sans" : "fontfile=" + tools.fontFile;
}

// Captures and runs a child process, output into a log file; returns its exit status.
int runProcess(const std::vector<std::string> &argv, const std::string &logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened once and then duplicated to descriptor 2, so that both outputs share one file offset
    // and do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char *> args;
    // The pointers lead into argv's strings, which outlive the spawn. No shell is involved, so
    // arguments need only the quoting ffmpeg itself asks for.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 stands for a child that did not start and, below, for one ended by a signal; callers
    // treat whatever is not 0 as failure.
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last `bytes` bytes of a file, or all of a shorter one; a file that cannot be opened gives an
// empty string.
std::string fileTail(const std::string &path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// Leaves output and cost open: the caller adds its arguments, sets the cost and then has finish()
// name the output.
EncodeJob makeJob(std::string label, const char *format, const char *extension) {
    EncodeJob job;
    job.label = std::move(label);
    job.args = kQuiet;
    job.format = format;
    job.extension = extension;
    return job;
}

// Call it once the arguments are final, since a later change would no longer show in the name. The
// label is not hashed, so rewording it keeps the cached file.
void finish(EncodeJob &job, const Toolchain &tools, const std::string &cacheDir) {
    std::vector<std::string> parts{kCacheFormat, tools.version, job.format};
    parts.insert(parts.end(), job.args.begin(), job.args.end());
    job.output = (fs::path(cacheDir) / (hashKey(parts) + job.extension)).string();
}

EncodeJob videoJob(const ServiceSpec &s, const VideoSpec &v, int duration, const Toolchain &tools) {
    const std::string font = fontOption(tools);
    std::ostringstream graph;
    // Sizes follow the picture height in whole pixels: at 576 lines the name is 48 high with a box
    // border of 8, and the running clock is 57 high.
    graph << "testsrc2=size=" << v.width << 'x' << v.height << ":rate=" << v.fps << ":duration=" << duration << ','
          << "drawtext=" << font << ":text=" << drawtextText(s.name) << ":fontsize=" << v.height / 12
          << ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=" << v.height / 72 << ":x=(w-text_w)/2:y=h/10,"
          << "drawtext=" << font << ":text='%{pts\\:hms}':fontsize=" << v.height / 10
          << ":fontcolor=yellow:box=1:boxcolor=black@0.6:boxborderw=" << v.height / 72 << ":x=(w-text_w)/2:y=h/2,"
          // a white square on the first two frames of every second, to measure A/V sync against the click
          << "drawbox=x=iw-iw/6:y=ih/20:w=iw/10:h=iw/10:color=white:t=fill:enable='lt(mod(n," << v.fps << "),2)'";
    // 720 x 576 has no square pixels: 720/576 * 64/45 gives 16:9, and 720/576 * 16/15 gives 4:3.
    if (v.width == 720 && v.height == 576) graph << ",setsar=" << (v.wide ? "64/45" : "16/15");
    else graph << ",setsar=1";
    EncodeJob job = makeJob("video " + std::string(videoCodecName(v.codec)) + " " + std::to_string(v.width) + "x" +
                                std::to_string(v.height) + "@" + std::to_string(v.fps) + " of " + s.name,
                            "mpegts", ".ts");
    const std::string rate = std::to_string(v.bitrateKbps) + "k";
    // As many frames as a second has, so H.264 and HEVC get a key frame every second; MPEG-2 uses
    // half that distance.
    const std::string gop = std::to_string(v.fps);
    // Maximum rate and a buffer of one second's bits hold the encoder near its nominal rate. One
    // thread each, as runJobs() already runs several processes side by side.
    job.args.insert(job.args.end(), {"-filter_threads", "1", "-f", "lavfi", "-i", graph.str(), "-an", "-b:v", rate, "-maxrate", rate,
                                     "-bufsize", rate, "-threads", "1"});
    double factor = 1;
    switch (v.codec) {
        case VideoCodec::Mpeg2:
            job.args.insert(job.args.end(), {"-c:v", "mpeg2video", "-g", std::to_string(v.fps / 2), "-bf", "2", "-pix_fmt", "yuv420p"});
            factor = 0.2;
            break;
        case VideoCodec::H264:
            // ultrafast, but with B-frames and CABAC as broadcasts have them
            job.args.insert(job.args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-coder", "1", "-g", gop,
                                             "-keyint_min", gop, "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
            factor = 0.5;
            break;
        case VideoCodec::Hevc:
        case VideoCodec::Hevc10:
            job.args.insert(job.args.end(), {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                             "pools=1:frame-threads=1:keyint=" + gop + ":min-keyint=" + gop +
                                                 ":scenecut=0:repeat-headers=1:log-level=error",
                                             "-pix_fmt", v.codec == VideoCodec::Hevc10 ? "yuv420p10le" : "yuv420p"});
            factor = 2.5;
            break;
    }
    // Keeps details such as the encoder's version out of the file, so that it depends on the
    // command and not on the run.
    job.args.insert(job.args.end(), {"-fflags", "+bitexact", "-flags", "+bitexact"});
    // A relative weight that runJobs() sorts by, not a time. 720 x 576 at 25 frames for 10 seconds
    // weighs 51.84 in H.264 and 259.2 in HEVC.
    job.cost = factor * v.width * v.height * v.fps * duration / 1e6;
    return job;
}

EncodeJob audioJob(const ServiceSpec &s, const AudioSpec &a, size_t index, int duration) {
    // A tone per stream (so languages sound apart) with a 4 ms click at every full second.
    const int tone = 440 + 110 * static_cast<int>(index);
    // Stream 0 sounds at 440 Hz, stream 1 at 550 Hz. The amplitudes 0.2 and 0.6 add up to 0.8 at
    // most, so the click does not clip.
    const std::string voice = "0.2*sin(2*PI*" + std::to_string(tone) + "*t)+0.6*lt(mod(t,1),0.004)*sin(2*PI*2000*t)";
    // A channel count other than 2 or 6 stays with this single mono expression.
    std::string exprs = voice, layout = "mono";
    if (a.channels == 2) {
        exprs = voice + "|" + voice;
        layout = "stereo";
    } else if (a.channels == 6) {
        // One expression per channel in ffmpeg's 5.1 order: front left, right and centre, a silent
        // LFE, then the two surrounds at half level.
        exprs = voice + "|" + voice + "|" + voice + "|0|0.5*(" + voice + ")|0.5*(" + voice + ")";
        layout = "5.1";
    }
    EncodeJob job = makeJob("audio " + std::string(audioCodecName(a.codec)) + " " + a.language + " of " + s.name, "matroska", ".mka");
    // The single quotes keep the commas inside mod() and lt() from being read as the end of the
    // filter.
    job.args.insert(job.args.end(), {"-f", "lavfi", "-i",
                                     "aevalsrc=exprs='" + exprs + "':sample_rate=48000:channel_layout=" + layout +
                                         ":duration=" + std::to_string(duration),
                                     "-vn", "-b:a", std::to_string(a.bitrateKbps) + "k", "-threads", "1"});
    // Indexed by the enum's value, so the order must match AudioCodec and a new codec needs an
    // entry here.
    static const char *const encoders[] = {"mp2", "aac", "ac3", "eac3"};
    job.args.insert(job.args.end(), {"-c:a", encoders[static_cast<int>(a.codec)], "-fflags", "+bitexact", "-flags", "+bitexact"});
    job.cost = 0.05 * duration;
    return job;
}

// Draws all cues of a stream as raw grey frames, one per cue. The service must have a video, whose
// size sets that of the pictures.
SubtitleStreamPlan subtitleTextJob(const ServiceSpec &s, const DvbSubtitleSpec &d, int duration, const Toolchain &tools) {
    const VideoSpec &v = *s.video;
    // Four fifths of the width and an eighth of the height, rounded down to even numbers: 1920 x
    // 1080 gives 1536 x 134, with a font size of 53.
    const int width = (v.width * 4 / 5) & ~1;
    const int height = (v.height / 8) & ~1;
    const int cues = static_cast<int>(subtitleCues(duration).size());
    const std::string font = fontOption(tools);
    const int fontSize = height * 2 / 5;
    // Frame n shows cue n + 1: its number comes from the frame counter.
    const CueText sample = cueText(0, d.language);
    // Cuts off the final character, the one-digit number of the first cue, in whose place the
    // expansion below draws n + 1.
    const std::string first = sample.first.substr(0, sample.first.size() - 1);
    std::ostringstream graph;
    // At one frame a second the duration equals the number of frames. Without cues one frame is
    // still drawn, as the source needs a length.
    graph << "color=c=black:size=" << width << 'x' << height << ":rate=1:duration=" << std::max(cues, 1) << ','
          << "drawtext=" << font << ":text=" << drawtextText(first, "%{eif:n+1:d}") << ":fontsize=" << fontSize
          << ":fontcolor=white:x=(w-text_w)/2:y=h/2-text_h-2,"
          << "drawtext=" << font << ":text=" << drawtextText(sample.second) << ":fontsize=" << fontSize
          << ":fontcolor=white:x=(w-text_w)/2:y=h/2+4";
    // The plan points to the service and subtitle specs, which must outlive it.
    SubtitleStreamPlan plan{&s, &d, makeJob("subtitle texts " + d.language + " of " + s.name, "rawvideo", ".grey"), width, height};
    // gray is one byte per pixel without padding, so cue k starts at byte k * width * height of
    // the file.
    plan.texts.args.insert(plan.texts.args.end(), {"-filter_threads", "1", "-f", "lavfi", "-i", graph.str(), "-pix_fmt", "gray"});
    plan.texts.cost = 0.01 * cues;
    return plan;
}

}  // namespace

// Escapes for three readers, the innermost first, because ffmpeg strips the layers in the opposite
// order. 50% becomes 50\% for drawtext, '50\%' as a quoted option value and \'50\\%\' in the
// graph.
std::string drawtextText(const std::string &text, const std::string &expansion) {
    // drawtext's own: a backslash and '%' (its expansions) stand for themselves when escaped.
    std::string drawn;
    for (char c : text) {
        if (c == '\\' || c == '%') drawn += '\\';
        drawn += c;
    }
    // Added after the first escaping so that its '%' still starts an expansion, but before the
    // other two, which it needs as well.
    drawn += expansion;
    // The option's value, in single quotes so ':' and '=' are text; a quote closes them, stands
    // escaped, and opens them again.
    std::string value = "'";
    for (char c : drawn) value += c == '\'' ? std::string("'\\''") : std::string(1, c);
    value += '\'';
    // The filter graph reads the filter's arguments first: what it treats specially is escaped.
    std::string graph;
    for (char c : value) {
        if (std::string("\\'[],;").find(c) != std::string::npos) graph += '\\';
        graph += c;
    }
    return graph;
}

// 64-bit FNV-1a over all parts, as a file name of 16 hex digits.
std::string hashKey(const std::vector<std::string> &parts) {
    uint64_t h = 14695981039346656037ull;
    for (const std::string &p : parts) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and
        // change the upper bits too.
        for (char c : p) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        // A zero byte ends each part, so that {"ab", "c"} and {"a", "bc"} hash differently.
        h = (h ^ 0) * 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

Toolchain findToolchain(const std::string &ffmpeg, const std::string &scratchDir) {
    Toolchain tools;
    tools.ffmpeg = ffmpeg;
    // The process id keeps programs that share the scratch directory from reading each other's
    // answer.
    const std::string name = (fs::path(scratchDir) / ("ffmpeg-version." + std::to_string(getpid()))).string();
    const int rc = runProcess({ffmpeg, "-hide_banner", "-version"}, name);
    {
        std::ifstream in(name);
        std::getline(in, tools.version);
    }
    std::error_code ec;
    fs::remove(name, ec);
    // The first line must start with "ffmpeg version" too, so another program that merely exits
    // with 0 is refused.
    if (rc != 0 || tools.version.rfind("ffmpeg version", 0) != 0) throw std::runtime_error("cannot run '" + ffmpeg + "'");
    // The first font present wins; with neither, fontFile stays empty and fontOption() asks for
    // Sans by name.
    for (const char *font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (fs::exists(font)) {
            tools.fontFile = font;
            break;
        }
    return tools;
}

MuxPlan planEncodes(const NetworkSpec &net, const MuxSpec &mux, int duration, const Toolchain &tools, const std::string &cacheDir) {
    MuxPlan plan;
    plan.mux = makeJob("mux " + mux.file, "mpegts", ".ts");
    std::vector<std::string> inputs, maps, programs;
    // Adds a job as the mux's next input. Each input supplies one stream, so the index returned is
    // at once the input number, the output stream number for -streamid and the `st` number in
    // -program.
    auto addInput = [&](EncodeJob job, uint16_t pid) -> int {
        finish(job, tools, cacheDir);
        const int index = static_cast<int>(plan.elementary.size());
        inputs.insert(inputs.end(), {"-i", job.output});
        // Input 2 with PID 512 gives "-map 2:0 -streamid 2:512".
        maps.insert(maps.end(), {"-map", std::to_string(index) + ":0", "-streamid", std::to_string(index) + ":" + std::to_string(pid)});
        plan.elementary.push_back(std::move(job));
        return index;
    };
    for (const ServiceSpec *s : net.servicesOf(mux)) {
        // Its streams are planned with the service that owns them, so it adds no inputs, program
        // or subtitles here.
        if (s->sharesStreamsOf) continue;
        std::string program = "program_num=" + std::to_string(s->serviceId);
        // A first service with video and two audio streams gets st=0, 1 and 2; the next one goes
        // on at 3.
        if (s->video) program += ":st=" + std::to_string(addInput(videoJob(*s, *s->video, duration, tools), s->video->pid));
        for (size_t i = 0; i < s->audio.size(); ++i)
            program += ":st=" + std::to_string(addInput(audioJob(*s, s->audio[i], i, duration), s->audio[i].pid));
        programs.insert(programs.end(), {"-program", program});
        for (const DvbSubtitleSpec &d : s->subtitles) {
            // Not an input of the mux: the pictures are returned in the plan for the caller to
            // encode.
            plan.subtitles.push_back(subtitleTextJob(*s, d, duration, tools));
            finish(plan.subtitles.back().texts, tools, cacheDir);
        }
    }
    std::vector<std::string> &a = plan.mux.args;
    // ffmpeg applies options to the file that follows them, so all inputs come before the output's
    // options.
    a.insert(a.end(), inputs.begin(), inputs.end());
    a.insert(a.end(), maps.begin(), maps.end());
    a.insert(a.end(), {"-c", "copy"});
    a.insert(a.end(), programs.begin(), programs.end());
    // With a fixed mux rate ffmpeg fills the gaps with null packets.
    a.insert(a.end(), {"-mpegts_flags", "+system_b+latm", "-muxrate", std::to_string(mux.muxrate), "-mpegts_transport_stream_id",
                       std::to_string(mux.transportStreamId), "-mpegts_original_network_id", std::to_string(net.originalNetworkId),
                       "-fflags", "+bitexact", "-flags", "+bitexact"});
    plan.mux.cost = 0.02 * duration;
    // The arguments hold the input names, themselves hashes, so a change to any elementary command
    // renames the mux as well.
    finish(plan.mux, tools, cacheDir);
    return plan;
}

// Takes the list by value to filter and sort it; the jobs pointed to must have been through
// finish() and live until the return.
void runJobs(std::vector<EncodeJob *> jobs, const Toolchain &tools, int parallel, const std::function<void(const std::string &)> &progress) {
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const EncodeJob *j) { return fs::exists(j->output); }), jobs.end());
    // Longest first, so that a heavy encode does not start last and run on alone; equal costs keep
    // their order.
    std::stable_sort(jobs.begin(), jobs.end(), [](const EncodeJob *a, const EncodeJob *b) { return a->cost > b->cost; });
    std::atomic<size_t> next{0};
    std::mutex lock;  // guards failure and progress output
    std::string failure;
    auto worker = [&] {
        // The atomic counter hands each index to one worker only.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const EncodeJob &job = *jobs[i];
            {
                std::lock_guard<std::mutex> hold(lock);
                // After a failure no further job starts, but those already running are finished.
                if (!failure.empty()) return;
                // Called from the workers under the lock, so calls do not overlap; a slow callback
                // holds up the others.
                if (progress) progress(job.label);
            }
            // Written under a name of its own and renamed when complete, so an aborted run leaves
            // nothing that passes for a cached result. Process id and index keep runs and jobs
            // apart.
            const std::string part = job.output + ".part" + std::to_string(getpid()) + "-" + std::to_string(i);
            const std::string log = job.output + ".log";
            std::vector<std::string> argv{tools.ffmpeg};
            argv.insert(argv.end(), job.args.begin(), job.args.end());
            // The format is named because the part file's ending does not tell ffmpeg which one to
            // use.
            argv.insert(argv.end(), {"-f", job.format, part});
            const int rc = runProcess(argv, log);
            std::error_code ec;
            if (rc == 0) fs::rename(part, job.output, ec);
            // The log stays after a failure, as the error message names it.
            if (rc == 0 && !ec) fs::remove(log, ec);
            if (rc != 0 || ec) {
                fs::remove(part, ec);
                std::lock_guard<std::mutex> hold(lock);
                // Only the first failure is kept, with the last 2000 bytes of its log.
                if (failure.empty()) failure = job.label + ": ffmpeg failed (" + log + "):\n" + fileTail(log, 2000);
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    // Zero or a negative `parallel` still gives one worker.
    for (int i = 0; i < std::max(1, parallel); ++i) threads.emplace_back(worker);
    for (std::thread &t : threads) t.join();
    // Thrown only after all joins, since destroying a thread that is still joinable would end the
    // program.
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace zeb::tsgen
