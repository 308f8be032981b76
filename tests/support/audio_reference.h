#pragma once
// Reference audio for the audio output tests: elementary streams and test tones made by ffmpeg, the
// PCM `ffmpeg -ac 2 -f s16le` decodes from them, and the comparison of our PCM against it.

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::test {

// Sanitizer builds run several times slower: tests that play in real time check what was played
// there, but not how well it kept time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimingChecked = false;
#else
constexpr bool kTimingChecked = true;
#endif

// Runs ffmpeg with the arguments (no shell); true when it exited with 0.
bool runFfmpeg(const std::vector<std::string> &args);

// Encodes the tone tsgen uses (sine with a 4 ms click at each full second) to a raw elementary
// stream file: codec "mp2", "aac" (ADTS), "ac3" or "eac3"; channels 1, 2 or 6. "" on failure.
std::string encodeTone(const std::string &folder, const std::string &codec, int channels, int seconds,
                       int bitrateKbps = 192, int sampleRate = 48000);

// An audio stream of a file (ffmpeg's -map, the first audio stream by default) copied into a raw
// elementary stream of the given muxer ("adts", "mp2", "ac3", "eac3", "latm" ...). "" on failure.
std::string extractAudio(const std::string &input, const std::string &folder, const std::string &muxer,
                         const std::string &map = "0:a:0");

// The PCM `ffmpeg -i <input> -map <map> -ac 2 -f s16le` gives (interleaved stereo); empty on failure.
std::vector<int16_t> ffmpegStereoPcm(const std::string &input, const std::string &folder,
                                     const std::string &map = "0:a:0");

// Where `got` (interleaved stereo) lies within `reference` as a contiguous stretch whose samples
// differ by at most `tolerance`: the offset in stereo frames, or -1.
long findStretch(const std::vector<int16_t> &reference, const std::vector<int16_t> &got, int tolerance = 1);

// The samples of interleaved stereo in a file (a WAV's header skipped when present).
std::vector<int16_t> readStereoPcm(const std::string &path);

}  // namespace zeb::test
