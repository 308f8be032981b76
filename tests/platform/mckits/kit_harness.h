#pragma once
// Drives the kits as the playback engine does, over fifo pairs, and reads what ffprobe makes of the
// same files for comparison.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fifo_buf.h"
#include "mc_demux_mp2.h"

namespace kittest {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    uint16_t pid = 0;
    Bytes bytes;
    int64_t time = -1;
};

struct StreamView {
    uint16_t pid = 0;
    uint32_t type = 0;
    int kind = 0;
};

struct ProgramView {
    uint16_t number = 0;
    uint16_t pmtPid = 0;
    uint16_t pcrPid = 0;
    std::vector<StreamView> streams;
};

struct PairDeleter {
    void operator()(fifo_buf_t *pair) const { free_fifo_buf(pair); }
};
using Pair = std::unique_ptr<fifo_buf_t, PairDeleter>;

// The demultiplexer kit in stream mode on an input fifo, with one output fifo per added PID whose
// reader's auxinfo keeps every chunk.
class DemuxHarness {
public:
    DemuxHarness();
    ~DemuxHarness();
    DemuxHarness(const DemuxHarness &) = delete;
    DemuxHarness &operator=(const DemuxHarness &) = delete;

    mp2dmux_tt *demux() const { return demux_; }
    // Writes the bytes into the input fifo in pieces of at most `piece` bytes, announcing each as
    // the feeder does; returns the last auxinfo result.
    int feed(const uint8_t *data, size_t size, size_t piece = 48128);
    int feed(const Bytes &bytes, size_t piece = 48128) { return feed(bytes.data(), bytes.size(), piece); }

    std::vector<ProgramView> programs() const;
    // Adds every stream of every program once (first program listing it), or only those of kind.
    void addAll(int kind = -1);
    void add(uint32_t programIndex, uint32_t streamIndex);

    std::map<uint16_t, std::vector<Chunk>> chunks;  // by PID
    struct Output;

private:
    mp2dmux_tt *demux_ = nullptr;
    Pair input_;
    std::vector<std::unique_ptr<Output>> outputs_;
};

// Reads a whole file; empty when it cannot be read.
Bytes readFile(const std::string &path);
// The packets of the PAT and of the PMTs the demultiplexer named, in file order.
Bytes psiPackets(const Bytes &ts, const std::vector<ProgramView> &programs);
// A demultiplexer that knows the file's PSI before it sees the file from its first byte, so its
// output can be compared with a whole-file analysis. Adds the streams of `kind` (-1: every one).
std::unique_ptr<DemuxHarness> demuxWhole(const Bytes &ts, int kind = -1);

std::string md5(const uint8_t *data, size_t size);
inline std::string md5(const Bytes &b) { return md5(b.data(), b.size()); }

// What ffprobe reports.
struct ProbePacket {
    int stream = -1;
    bool hasPts = false;
    int64_t pts = 0;
    size_t size = 0;
    std::string md5;
};
struct ProbeStream {
    int index = -1;
    uint16_t pid = 0;
    uint32_t type = 0;
};
struct Probe {
    std::vector<ProbeStream> streams;
    std::vector<ProbePacket> packets;
    // The packets of one PID in order.
    std::vector<ProbePacket> packetsOf(uint16_t pid) const;
};
Probe probePackets(const std::string &path);

struct ProbeProgram {
    uint16_t number = 0;
    uint16_t pmtPid = 0;
    uint16_t pcrPid = 0;
    std::map<uint16_t, uint32_t> streams;  // PID -> stream_type
    std::map<uint16_t, std::string> types;  // PID -> codec_type (video, audio, subtitle, ...)
};
std::vector<ProbeProgram> probePrograms(const std::string &path);

// The non-empty lines of a text, and the fields of a line.
std::vector<std::string> lines(const std::string &text);
std::vector<std::string> split(const std::string &line, char separator);

// Output of a shell command; the exit status in *status.
std::string run(const std::string &command, int *status = nullptr);

}  // namespace kittest
