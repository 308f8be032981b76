/*
 * Makes test audio and reference PCM by running ffmpeg as a child process, and looks for played
 * samples within that reference. Each helper builds an argument list, waits for the process to end
 * and gives an empty result on failure. Outputs have fixed names inside the caller's folder, and a
 * later run with the same name overwrites the file.
 */
#include "audio_reference.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zeb_test.h"

// POSIX leaves the declaration of environ to the program.
extern char **environ;

namespace zeb::test {

bool runFfmpeg(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of all, so all must not change or go away before the spawn.
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A process ended by a signal counts as a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string encodeTone(const std::string &folder, const std::string &codec, int channels, int seconds,
                       int bitrateKbps, int sampleRate) {
    // The lt() factor is 1 for the first 4 ms of each second and 0 otherwise, which is 192 samples
    // at 48000 Hz. The peak stays within 0.2 + 0.6 = 0.8.
    const std::string voice = "0.2*sin(2*PI*440*t)+0.6*lt(mod(t,1),0.004)*sin(2*PI*2000*t)";
    std::string exprs = voice, layout = "mono";
    if (channels == 2) {
        exprs = voice + "|" + voice;
        layout = "stereo";
    } else if (channels == 6) {
        // One expression per channel in the order of 5.1: front left, front right, centre, a
        // silent LFE, then both surrounds at half level.
        exprs = voice + "|" + voice + "|" + voice + "|0|0.5*(" + voice + ")|0.5*(" + voice + ")";
        layout = "5.1";
    }
    const std::string muxer = codec == "aac" ? "adts" : codec;
    // Only a rate other than 48000 enters the name: tone-mp2-2.mp2, but tone-mp2-2-44100.mp2.
    const std::string rate = sampleRate == 48000 ? "" : "-" + std::to_string(sampleRate);
    const std::string out = folder + "/tone-" + codec + "-" + std::to_string(channels) + rate + "." + muxer;
    // The single quotes keep the commas inside the expressions from being read as filter
    // separators.
    const bool ok = runFfmpeg({"-f", "lavfi", "-i",
                               "aevalsrc=exprs='" + exprs + "':sample_rate=" + std::to_string(sampleRate) +
                                   ":channel_layout=" + layout +
                                   ":duration=" + std::to_string(seconds),
                               "-c:a", codec, "-b:a", std::to_string(bitrateKbps) + "k", "-fflags", "+bitexact",
                               "-flags", "+bitexact", "-f", muxer, out});
    return ok ? out : std::string();
}

std::string extractAudio(const std::string &input, const std::string &folder, const std::string &muxer,
                         const std::string &map) {
    const std::string out = folder + "/extracted." + muxer;
    return runFfmpeg({"-i", input, "-map", map, "-c", "copy", "-f", muxer, out}) ? out : std::string();
}

std::vector<int16_t> ffmpegStereoPcm(const std::string &input, const std::string &folder, const std::string &map) {
    const std::string out = folder + "/reference.s16";
    if (!runFfmpeg({"-i", input, "-map", map, "-ac", "2", "-f", "s16le", out})) return {};
    return readStereoPcm(out);
}

std::vector<int16_t> readStereoPcm(const std::string &path) {
    const std::string bytes = readFile(path);
    size_t at = 0;
    // A RIFF file is taken to have a 44-byte header, with samples up to its end. An odd last byte
    // is dropped by the division.
    if (bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0) at = 44;
    std::vector<int16_t> samples((bytes.size() - at) / 2);
    std::memcpy(samples.data(), bytes.data() + at, samples.size() * 2);
    return samples;
}

// Gives the first offset that fits. With 5 reference frames and 2 played ones, offsets 0 to 3 are
// tried; nothing played, or more than the reference holds, gives -1.
long findStretch(const std::vector<int16_t> &reference, const std::vector<int16_t> &got, int tolerance) {
    const size_t frames = got.size() / 2, refFrames = reference.size() / 2;
    if (frames == 0 || frames > refFrames) return -1;
    // Offset and count are in stereo frames, hence the doubling for the sample index.
    auto matchesAt = [&](size_t offset, size_t count) {
        for (size_t i = 0; i < count * 2; ++i)
            if (std::abs(int{reference[offset * 2 + i]} - int{got[i]}) > tolerance) return false;
        return true;
    };
    // Most offsets fail within the first frames; a candidate is then checked whole.
    for (size_t offset = 0; offset + frames <= refFrames; ++offset)
        if (matchesAt(offset, std::min<size_t>(frames, 2048)) && matchesAt(offset, frames)) return static_cast<long>(offset);
    return -1;
}

}  // namespace zeb::test
