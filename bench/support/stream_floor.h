#pragma once
// The stream's own floor of a start or a zap: what no player could beat on that stream once the
// decoder start (event 20) came: the wait for the next keyframe to arrive in whole, plus 100 ms.
// Times are in ms from the tune; the virtual stick serves a tuned file from its start at the file's
// constant multiplex rate.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zeb::bench {

constexpr double kStreamFloorMarginMs = 100;

// What a shell command prints on standard output (empty when it does not run).
inline std::string commandOutput(const std::string &command) {
    std::string out;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// When each keyframe of a video PID begins and is in whole, in ms from the start of a file served at
// `bitsPerSecond`: where it and the picture after it begin (ffprobe's packet positions).
inline std::vector<std::pair<double, double>> keyframeArrivalsMs(const std::string &file, unsigned pid,
                                                                 double bitsPerSecond) {
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams i:" + std::to_string(pid) +
                                           " -show_entries packet=pos,flags -of csv=p=0 '" + file + "'"));
    auto ms = [bitsPerSecond](double pos) { return pos * 8 * 1000 / bitsPerSecond; };
    std::vector<std::pair<double, double>> keyframes;  // first byte, whole
    bool inKeyframe = false;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const double pos = std::atof(line.c_str());
        if (inKeyframe) keyframes.back().second = ms(pos);
        inKeyframe = line.find('K', comma) != std::string::npos;
        if (inKeyframe) keyframes.push_back({ms(pos), ms(pos)});
    }
    return keyframes;
}

// The floor of a start whose event 20 came e20 ms after the tune: the next keyframe that begins
// after event 20 in whole, plus the margin; -1 when the file has none.
inline double streamFloorMs(const std::vector<std::pair<double, double>> &keyframes, double e20) {
    for (const auto &k : keyframes) {
        if (k.first >= e20) return k.second + kStreamFloorMarginMs;
    }
    return -1;
}

}  // namespace zeb::bench
