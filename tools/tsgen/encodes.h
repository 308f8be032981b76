#pragma once
// The ffmpeg runs behind a multiplex: one encode per video and audio stream, one drawing of the
// DVB subtitle texts per subtitle stream, and one mux of the encodes at a constant rate. Each run's
// result is cached under a hash of its full command line and the ffmpeg version, so a second
// generation only re-anchors the SI.

#include "network_description.h"

#include <functional>
#include <string>
#include <vector>

namespace zeb::tsgen {

struct Toolchain {
    std::string ffmpeg = "ffmpeg";
    std::string version;   // first line of "ffmpeg -version"
    std::string fontFile;  // empty: fontconfig's default sans font
};

// Runs "ffmpeg -version" (its answer passes through a file in scratchDir) and looks for a DejaVu
// font; throws std::runtime_error without ffmpeg.
Toolchain findToolchain(const std::string &ffmpeg, const std::string &scratchDir);

struct EncodeJob {
    std::string label;
    std::vector<std::string> args;  // after the program name, before "-f <format> <output>"
    std::string format;
    std::string extension;
    double cost = 0;                // relative run time, to start the long ones first
    std::string output;             // the cache file, set by planEncodes
};

struct SubtitleStreamPlan {
    const ServiceSpec *service;
    const DvbSubtitleSpec *stream;
    EncodeJob texts;  // one grey picture per cue, of textWidth x textHeight
    int textWidth;
    int textHeight;
};

struct MuxPlan {
    std::vector<EncodeJob> elementary;
    std::vector<SubtitleStreamPlan> subtitles;
    EncodeJob mux;
};

MuxPlan planEncodes(const NetworkSpec &net, const MuxSpec &mux, int durationSeconds, const Toolchain &tools,
                    const std::string &cacheDir);

// Runs the jobs whose output is not cached yet, at most `parallel` at a time, longest first.
// Throws std::runtime_error with the tail of ffmpeg's messages when a run fails. `progress` gets one
// line per job started.
void runJobs(std::vector<EncodeJob *> jobs, const Toolchain &tools, int parallel,
             const std::function<void(const std::string &)> &progress);

// The value of drawtext's "text" option inside a filter graph, for any text (a service name with
// '=', ':', quotes, backslashes or '%'); `expansion` follows it as drawtext expansions, such as
// "%{eif:n+1:d}".
std::string drawtextText(const std::string &text, const std::string &expansion = "");

// FNV-1a 64 of the parts (each followed by a NUL), as 16 hex digits.
std::string hashKey(const std::vector<std::string> &parts);

}  // namespace zeb::tsgen
