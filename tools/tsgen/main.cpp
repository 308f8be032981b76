// tsgen: builds the multiplexes of a network description (see --help).

#include "encodes.h"
#include "multiplexer.h"
#include "network_description.h"
#include "stick_ini.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace zeb::tsgen;

namespace {

// Goes to stdout for --help and to stderr after a std::invalid_argument that reaches main.
const char *const kUsage =
    "usage: tsgen [options] <network.ini>\n"
    "Builds the multiplexes of a network description: audio and video encoded by ffmpeg (cached),\n"
    "PSI/SI, teletext and DVB subtitles written into the free room of ffmpeg's multiplex.\n"
    "\n"
    "  -o, --output PATH      folder for the multiplex files (default: .), or a file name ending\n"
    "                         in .ts when one multiplex is chosen\n"
    "  --mux NAME             only this multiplex (may be given more than once)\n"
    "  --start TIME           UTC time the SI is anchored at: now (default), YYYY-MM-DDThh:mm:ssZ\n"
    "                         or seconds since 1970\n"
    "  --duration SECONDS     length of the multiplexes (default: the description's)\n"
    "  --cache DIR            where ffmpeg's results are kept (default: $XDG_CACHE_HOME/zeb-tsgen)\n"
    "  --jobs N               ffmpeg runs at a time (default: number of processors)\n"
    "  --stick-template FILE  also write stick.ini from this template next to the multiplexes\n"
    "  --ffmpeg PROGRAM       the ffmpeg to run (default: ffmpeg)\n"
    "  --quiet                no progress lines\n";

// An empty string, or 0 in duration and jobs, means not given. parseArgs fills in cache and jobs,
// run takes a missing duration from the description, and an empty muxes selects every multiplex.
struct Options {
    std::string description;
    std::string output = ".";
    std::vector<std::string> muxes;
    std::string start = "now";
    int duration = 0;
    std::string cache;
    int jobs = 0;
    std::string stickTemplate;
    std::string ffmpeg = "ffmpeg";
    bool quiet = false;
};

std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<uint8_t> readBytes(const std::string &path) {
    // Opening at the end makes tellg give the file size; the seek back to 0 must come before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<uint8_t> out(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!in) throw std::runtime_error("cannot read " + path);
    return out;
}

// Writes a temporary file beside the target and renames it over the target, so a reader of path
// finds the old content or the new, not a file still being written. The process id keeps two runs
// with the same target from sharing a temporary file.
void writeAtomically(const fs::path &path, const void *data, size_t size) {
    const fs::path part = path.string() + ".part" + std::to_string(getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("cannot write " + part.string());
    }
    // The block above has closed the stream, so its buffered bytes are handed to the system before
    // the file gets its final name.
    fs::rename(part, path);
}

Options parseArgs(int argc, char **argv) {
    Options o;
    // Steps i onto the value, so the loop below does not read it as an option. A value that begins
    // with '-' is taken as it stands.
    auto value = [&](int &i) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    auto number = [&](int &i, int max) {
        const std::string text = value(i);
        // The digit and length checks come before std::stoi, which therefore sees one to six
        // digits and cannot throw. 0 is refused, which leaves it free to mean not given. value has
        // already moved i, so argv[i - 1] is the option's name.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6 || std::stoi(text) > max ||
            std::stoi(text) < 1)
            throw std::invalid_argument(std::string(argv[i - 1]) + " needs a number from 1 to " + std::to_string(max));
        return std::stoi(text);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "-o" || a == "--output") o.output = value(i);
        else if (a == "--mux") o.muxes.push_back(value(i));
        else if (a == "--start") o.start = value(i);
        else if (a == "--duration") o.duration = number(i, 3600);
        else if (a == "--cache") o.cache = value(i);
        else if (a == "--jobs") o.jobs = number(i, 64);
        else if (a == "--stick-template") o.stickTemplate = value(i);
        else if (a == "--ffmpeg") o.ffmpeg = value(i);
        else if (a == "--quiet") o.quiet = true;
        else if (!a.empty() && a[0] == '-') throw std::invalid_argument("unknown option " + a);
        else if (o.description.empty()) o.description = a;
        else throw std::invalid_argument("more than one description file");
    }
    if (o.description.empty()) throw std::invalid_argument("no description file");
    if (o.cache.empty()) {
        // A variable that is set but empty counts as unset: an empty XDG_CACHE_HOME falls through
        // to HOME.
        const char *xdg = std::getenv("XDG_CACHE_HOME");
        const char *home = std::getenv("HOME");
        if (xdg && *xdg) o.cache = std::string(xdg) + "/zeb-tsgen";
        else if (home && *home) o.cache = std::string(home) + "/.cache/zeb-tsgen";
        else throw std::invalid_argument("no --cache and no HOME");
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. The limit
    // of 64 applies only to a number given with --jobs.
    if (o.jobs == 0) o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return o;
}

// Cuts the output file of a subtitle job into pictures of textWidth x textHeight bytes, so the job
// must have run before. With texts of 400 x 50 a picture takes 20000 bytes and a file of 60000
// gives three; a remainder shorter than one picture is dropped. buildMultiplex checks that there
// are enough pictures for the cues.
std::vector<GreyBitmap> readBitmaps(const SubtitleStreamPlan &plan) {
    const std::vector<uint8_t> data = readBytes(plan.texts.output);
    const size_t size = static_cast<size_t>(plan.textWidth) * plan.textHeight;
    std::vector<GreyBitmap> out;
    for (size_t at = 0; at + size <= data.size(); at += size)
        out.push_back({plan.textWidth, plan.textHeight, std::vector<uint8_t>(data.begin() + at, data.begin() + at + size)});
    return out;
}

// Conflicts between options are found before ffmpeg is first run, so a wrong command line costs no
// encoding time. start is fixed once, so the multiplexes and stick.ini share one anchor even when
// the encodes take long.
int run(const Options &o) {
    const auto began = std::chrono::steady_clock::now();
    const NetworkSpec net = parseNetworkDescription(readWhole(o.description));
    const int duration = o.duration ? o.duration : net.durationSeconds;
    const UtcSeconds start = o.start == "now" ? static_cast<UtcSeconds>(std::time(nullptr)) : parseUtcTime(o.start);

    std::vector<const MuxSpec *> muxes;
    for (const std::string &name : o.muxes) {
        const MuxSpec *m = net.findMux(name);
        if (!m) throw std::invalid_argument("no mux '" + name + "' in " + o.description);
        muxes.push_back(m);
    }
    if (muxes.empty())
        for (const MuxSpec &m : net.muxes) muxes.push_back(&m);
    const bool toFile = fs::path(o.output).extension() == ".ts";
    if (toFile && muxes.size() != 1) throw std::invalid_argument("an output file name needs exactly one --mux");
    if (toFile && !o.stickTemplate.empty()) throw std::invalid_argument("--stick-template needs an output folder");
    // For "out.ts" the parent path is empty and means the current folder, which needs no creating;
    // hence the check below.
    const fs::path folder = toFile ? fs::path(o.output).parent_path() : fs::path(o.output);
    if (!folder.empty()) fs::create_directories(folder);
    fs::create_directories(o.cache);

    const Toolchain tools = findToolchain(o.ffmpeg, o.cache);
    // plans[i] belongs to muxes[i], which the loop that writes the files relies on. The job
    // pointers gathered below point into plans, so it must not grow or move once they are taken.
    std::vector<MuxPlan> plans;
    for (const MuxSpec *m : muxes) plans.push_back(planEncodes(net, *m, duration, tools, o.cache));

    auto progress = [&](const std::string &line) {
        if (!o.quiet) std::cerr << "tsgen: " << line << '\n';
    };
    std::vector<EncodeJob *> first, second;
    std::vector<std::string> seen;
    // Two multiplexes can plan the same job, which then has the same cache file. Only the first is
    // queued, as two ffmpeg runs would otherwise write one output at the same time. The skipped
    // job still names that file in its output, so reading it later works.
    auto add = [&](std::vector<EncodeJob *> &to, EncodeJob &job) {
        if (std::find(seen.begin(), seen.end(), job.output) != seen.end()) return;
        seen.push_back(job.output);
        to.push_back(&job);
    };
    for (MuxPlan &p : plans) {
        for (EncodeJob &j : p.elementary) add(first, j);
        for (SubtitleStreamPlan &s : p.subtitles) add(first, s.texts);
        add(second, p.mux);
    }
    // The muxes take the results of the encodes as input, so the second batch may start only when
    // the first has returned.
    runJobs(first, tools, o.jobs, progress);
    runJobs(second, tools, o.jobs, progress);
    const double encodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    for (size_t i = 0; i < muxes.size(); ++i) {
        const MuxSpec &m = *muxes[i];
        std::vector<SubtitleTexts> subtitles;
        for (const SubtitleStreamPlan &s : plans[i].subtitles) subtitles.push_back({s.service, s.stream, readBitmaps(s)});
        MultiplexReport report;
        const std::vector<uint8_t> ts = buildMultiplex(net, m, duration, start, readBytes(plans[i].mux.output), subtitles, &report);
        const fs::path path = toFile ? fs::path(o.output) : folder / m.file;
        writeAtomically(path, ts.data(), ts.size());
        if (!o.quiet) {
            std::fprintf(stderr, "tsgen: %s: %zu services, %d s at %.2f Mbit/s, %zu of %zu free packets used, longest SI wait %.0f ms\n",
                         path.string().c_str(), net.servicesOf(m).size(), duration, m.muxrate / 1e6, report.insertedPackets,
                         report.freePackets, report.maxSiDelayMs);
        }
    }
    // Comes last, so stick.ini is written only after each chosen multiplex has been. folder is the
    // output folder here, since a template together with a .ts output was refused above.
    if (!o.stickTemplate.empty()) {
        const std::string text = expandStickTemplate(readWhole(o.stickTemplate), net, muxes, start, duration);
        writeAtomically(folder / "stick.ini", text.data(), text.size());
    }
    if (!o.quiet) {
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "tsgen: anchored at %s; encodes %.1f s, total %.1f s\n", formatUtcTime(start).c_str(), encodeSeconds, total);
    }
    return 0;
}

}  // namespace

// Status 2 with the usage text stands for std::invalid_argument, which bad options and unknown mux
// names raise; status 1 stands for other exceptions. invalid_argument derives from std::exception,
// so its handler must come first.
int main(int argc, char **argv) {
    try {
        return run(parseArgs(argc, argv));
    } catch (const std::invalid_argument &e) {
        std::cerr << "tsgen: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "tsgen: " << e.what() << '\n';
        return 1;
    }
}
