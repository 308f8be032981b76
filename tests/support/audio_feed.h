#pragma once
// Feeds the playback engine's audio output callbacks as the playback engine will: audio frames,
// each with its presentation time, written one a chunk into an audio fifo pair (capacity 8388608,
// reserve 262144) whose writer's auxinfo 0xD1000 with an 82-byte chunk information record reaches
// the callback in the reader's slot, paced in real time by the frames' arrival.
//
// The frames come from a transport stream (a minimal reader: PAT, PMT, the PES of one audio
// stream, cut at frame headers, arrival by the PCR) or from an elementary-stream file.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fifo_buf.h"

namespace zeb::test {

struct AudioChunk {
    std::vector<uint8_t> bytes;
    int64_t pts = -1;      // 27 MHz
    int64_t arrival = 0;   // 27 MHz, on the PTS time line
};

struct AudioTrack {
    uint8_t streamType = 0;
    std::vector<AudioChunk> chunks;
};

// The audio stream `index` (0 = first) of a TS's first programme, cut into frames over its PES (a
// frame may go on in the next PES): the first frame starting in a PES takes the PES time, each
// later one a frame duration more (the PES time span over the frames starting in it); an E-AC-3
// dependent substream stays with its frame; LOAS frames are cut at their sync. Arrival is the PCR
// at the first packet of the PES the frame starts in.
AudioTrack audioTrackOfTs(const std::string &path, int index);

// The frames of an elementary-stream file (MPEG audio, ADTS, AC-3, E-AC-3), times from firstPts on,
// arriving `leadMs` before they play.
AudioTrack audioTrackOfEs(const std::string &path, int64_t firstPts, int leadMs = 300);

// How many application timers run.
int runningAppTimers();

// Sends the compressed-audio output its start and waits until its task took it: the output's
// clock timer runs then. The start empties the frame ring, so frames fed before the task took it
// (late on a busy machine) would never be heard. False when it did not start within timeoutMs.
bool startCompressedOutput(int timeoutMs);

class AudioFeeder {
public:
    // The reader's auxinfo slot gets `callback`.
    explicit AudioFeeder(mc_auxinfo_fn callback);
    ~AudioFeeder();
    AudioFeeder(const AudioFeeder &) = delete;
    AudioFeeder &operator=(const AudioFeeder &) = delete;

    // Writes the chunks paced by arrival (the first at once); returns early when stop() is called.
    // Each result of the callback other than 0 is counted in failures().
    void play(const std::vector<AudioChunk> &chunks);
    // Writes one chunk at once with the given record length (a damaged record when it differs).
    int write(const AudioChunk &chunk, int32_t recordLength);
    void stop() { stopped_ = true; }
    int failures() const { return failures_; }
    fifo_buf_t *pair() const { return pair_; }

private:
    fifo_buf_t *pair_;
    std::atomic<bool> stopped_{false};
    int failures_ = 0;
};

}  // namespace zeb::test
