/*
 * Runs the demultiplexer kit over fifos and gathers what comes out, next to a reading of the same
 * streams by ffprobe. Bytes written into the input fifo are announced through its writer, and the
 * kit then parses them and announces each finished chunk on the output fifo of its stream, where a
 * callback copies it into a map by PID. Streams can be added only once the program tables are
 * known, so callers feed those first, then add streams, then feed the data. The rest turns
 * ffprobe's key=value text into records and offers small file, hash, shell and text helpers.
 */
#include "kit_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

#include "kit_resources.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace kittest {

// The output fifo of one added stream. Its reader's context points back at this object, so it must
// stay at one address for as long as the kit may announce chunks. The map is the harness's own,
// shared by all outputs and not owned here.
struct DemuxHarness::Output {
    Pair pair;
    std::map<uint16_t, std::vector<Chunk>> *chunks = nullptr;
};

namespace {

constexpr u32 kInputCapacity = 38502400, kInputReserve = 9625600;
constexpr u32 kOutputCapacity = 8388608, kOutputReserve = 262144;

// An output callback as the engine's: the chunk is read through windows of the reader.
i32 keepChunk(mc_stream_object_t *reader, u32, u32 option, void *info, u32 size) {
    if (option != MP2DMUX_CHUNK_INFO) return 0;
    if (size != sizeof(mp2dmux_chunk_info) || !info) return -1;
    mp2dmux_chunk_info chunkInfo;
    std::memcpy(&chunkInfo, info, sizeof chunkInfo);
    auto *output = static_cast<DemuxHarness::Output *>(reader->context);
    Chunk chunk;
    chunk.pid = static_cast<uint16_t>(chunkInfo.pid);
    chunk.time = chunkInfo.time;
    u32 left = static_cast<u32>(chunkInfo.length);
    // A chunk can be longer than one window, so it is read in steps of at most this size.
    const u32 piece = reader->chunk_size(reader);
    while (left > 0) {
        const u32 n = std::min(left, piece);
        const u8 *window = reader->request(reader, n);
        // A failed window drops the chunk collected so far, though the bytes already confirmed
        // have left the fifo.
        if (!window) return -1;
        chunk.bytes.insert(chunk.bytes.end(), window, window + n);
        reader->confirm(reader, n);
        left -= n;
    }
    (*output->chunks)[chunk.pid].push_back(std::move(chunk));
    return 0;
}

}  // namespace

DemuxHarness::DemuxHarness() : input_(new_fifo_buf(kInputCapacity, kInputReserve)) {
    mp2dmux_settings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.stream_mode = 1;
    settings.split_audio = 1;
    demux_ = mp2DemuxNew(get_rc_ex, nullptr, &settings);
    if (!demux_ || !input_) return;
    mp2dmux_stream_mode_init init;
    std::memset(&init, 0, sizeof init);
    init.input = &input_->reader;
    init.enable = 1;
    mp2DemuxStreamModeInit(demux_, &init);
}

// The kit is shut down in the body, before the members are destroyed, because it still refers to
// the input fifo and the output fifos until then.
DemuxHarness::~DemuxHarness() {
    if (demux_) {
        mp2DemuxStreamModeDone(demux_, 1);
        mp2DemuxFree(demux_);
    }
}

// Returns -1 for empty input and -2 when the fifo takes less than a whole piece; otherwise the
// result of the last announcement alone. With the default piece, 100000 bytes go in as 48128,
// 48128 and 3744.
int DemuxHarness::feed(const uint8_t *data, size_t size, size_t piece) {
    int result = -1;
    mc_stream_object_t *writer = &input_->writer;
    while (size > 0) {
        const u32 n = static_cast<u32>(std::min(size, piece));
        if (writer->copybytes(writer, const_cast<uint8_t *>(data), n) != n) return -2;
        mp2dmux_chunk_info info;
        std::memset(&info, 0, sizeof info);
        result = writer->auxinfo(writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
        data += n;
        size -= n;
    }
    return result;
}

// Asks the kit afresh on each call. The list is empty until the kit has file information, and
// programs or streams it cannot describe are left out.
std::vector<ProgramView> DemuxHarness::programs() const {
    std::vector<ProgramView> out;
    mp2dmux_file_info file;
    if (mp2DemuxGetFileInfo(demux_, &file) != 0) return out;
    for (u32 i = 0; i < file.program_count; ++i) {
        mp2dmux_program_info info;
        std::memset(&info, 0, sizeof info);
        if (mp2DemuxGetProgramInfo(demux_, &info, i) != 0) continue;
        ProgramView program;
        program.number = info.program_number;
        program.pmtPid = info.pmt_pid;
        program.pcrPid = info.pcr_pid;
        for (u32 s = 0; s < info.stream_count; ++s) {
            mp2dmux_stream_format format;
            std::memset(&format, 0, sizeof format);
            if (mp2DemuxGetStreamFormat(demux_, &format, i, s) != 0) continue;
            program.streams.push_back({static_cast<uint16_t>(format.pid), format.stream_type, format.kind});
        }
        out.push_back(program);
    }
    return out;
}

void DemuxHarness::add(uint32_t programIndex, uint32_t streamIndex) {
    auto output = std::make_unique<Output>();
    output->pair.reset(new_fifo_buf(kOutputCapacity, kOutputReserve));
    output->chunks = &chunks;
    // The callback and its context are in place before the kit learns of the stream, so no chunk
    // can be announced without a receiver.
    output->pair->reader.auxinfo = keepChunk;
    output->pair->reader.context = output.get();
    mp2dmux_add_stream add;
    std::memset(&add, 0, sizeof add);
    add.output = &output->pair->writer;
    add.program_index = programIndex;
    add.stream_index = streamIndex;
    // Moving the pointer leaves the Output where it is, so the reader's context stays valid. If
    // the kit refuses the stream, the Output and its fifo are freed on return.
    if (mp2DemuxStreamModeAddStream(demux_, &add) == 0) outputs_.push_back(std::move(output));
}

void DemuxHarness::addAll(int kind) {
    std::set<uint16_t> added;
    const auto all = programs();
    for (size_t p = 0; p < all.size(); ++p)
        for (size_t s = 0; s < all[p].streams.size(); ++s) {
            const StreamView &stream = all[p].streams[s];
            // The kind is tested first, so a stream of another kind does not use up its PID. A PID
            // listed by programs 0 and 1 is added through program 0 only.
            if ((kind >= 0 && stream.kind != kind) || !added.insert(stream.pid).second) continue;
            add(static_cast<uint32_t>(p), static_cast<uint32_t>(s));
        }
}

Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes psiPackets(const Bytes &ts, const std::vector<ProgramView> &programs) {
    // PID 0 carries the PAT, which no program entry names.
    std::set<uint16_t> pids{0};
    for (const auto &p : programs) pids.insert(p.pmtPid);
    Bytes out;
    // Packets are taken at multiples of 188 from the first byte, and an incomplete one at the end
    // is ignored.
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        if (ts[i] != 0x47) continue;
        // The PID is 13 bits: header bytes 0x41 0x00 give (0x01 << 8) | 0x00 = 0x100.
        const uint16_t pid = static_cast<uint16_t>(((ts[i + 1] & 0x1F) << 8) | ts[i + 2]);
        if (pids.count(pid)) out.insert(out.end(), ts.begin() + i, ts.begin() + i + 188);
    }
    return out;
}

// The first harness only learns the programs and its chunks are thrown away. The second gets the
// tables up front, so its streams exist before the first data packet; in a single pass, data ahead
// of the tables would be lost.
std::unique_ptr<DemuxHarness> demuxWhole(const Bytes &ts, int kind) {
    DemuxHarness learn;
    learn.feed(ts);
    auto harness = std::make_unique<DemuxHarness>();
    harness->feed(psiPackets(ts, learn.programs()));
    harness->addAll(kind);
    harness->feed(ts);
    return harness;
}

std::string md5(const uint8_t *data, size_t size) {
    uint8_t digest[16];
    av_md5_sum(digest, data, static_cast<int>(size));
    char text[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // lands on text[32].
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string run(const std::string &command, int *status) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int rc = pclose(pipe);
    // A command that did not exit normally, such as one ended by a signal, reports -1.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Empty fields are kept: "a,,b" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> split(const std::string &line, char separator) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t end = line.find(separator, pos);
        out.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) return out;
        pos = end + 1;
    }
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    for (std::string &line : split(text, '\n'))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

namespace {

// key=value tokens of ffprobe's csv output, in order.
std::vector<std::pair<std::string, std::string>> tokens(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(",\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(pos, end - pos);
        pos = end + 1;
        // The cut is at the first '=', so a value may hold more of them. Tokens without one are
        // dropped.
        const size_t eq = token.find('=');
        if (eq != std::string::npos) out.emplace_back(token.substr(0, eq), token.substr(eq + 1));
    }
    return out;
}

}  // namespace

Probe probePackets(const std::string &path) {
    // nk=0 keeps the key names in the output, so the values can be picked by name rather than by
    // position.
    const std::string text = run("ffprobe -v quiet -show_entries stream=index,id,codec_tag:packet=stream_index,pts,size,data_hash "
                                 "-show_data_hash MD5 -of csv=p=0:nk=0 '" + path + "'");
    Probe probe;
    for (const auto &[key, value] : tokens(text)) {
        // A stream_index opens a new packet record, and the keys after it fill the latest one;
        // index does the same for streams.
        if (key == "stream_index") {
            probe.packets.emplace_back();
            probe.packets.back().stream = std::stoi(value);
        } else if (key == "pts" && !probe.packets.empty()) {
            probe.packets.back().hasPts = value != "N/A";
            if (probe.packets.back().hasPts) probe.packets.back().pts = std::stoll(value);
        } else if (key == "size" && !probe.packets.empty()) {
            probe.packets.back().size = std::stoul(value);
        } else if (key == "data_hash" && !probe.packets.empty()) {
            // Drops the algorithm name before the colon; without a colon, npos + 1 wraps to 0 and
            // the whole value is kept.
            probe.packets.back().md5 = value.substr(value.find(':') + 1);
        } else if (key == "index") {
            probe.streams.emplace_back();
            probe.streams.back().index = std::stoi(value);
        } else if (key == "codec_tag" && !probe.streams.empty()) {
            probe.streams.back().type = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
        } else if (key == "id" && !probe.streams.empty()) {
            probe.streams.back().pid = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
        }
    }
    return probe;
}

// Packets name their stream by index, so the PID is first turned into the set of indexes that
// carry it.
std::vector<ProbePacket> Probe::packetsOf(uint16_t pid) const {
    std::set<int> indexes;
    for (const auto &s : streams)
        if (s.pid == pid) indexes.insert(s.index);
    std::vector<ProbePacket> out;
    for (const auto &p : packets)
        if (indexes.count(p.stream)) out.push_back(p);
    return out;
}

std::vector<ProbeProgram> probePrograms(const std::string &path) {
    const std::string text = run("ffprobe -v quiet -show_entries program=program_num,pmt_pid,pcr_pid:"
                                 "program_stream=id,codec_tag,codec_type -of csv=p=0:nk=0 '" + path + "'");
    std::vector<ProbeProgram> out;
    // tag and type hold the latest values seen until an id arrives to file them under its PID, so
    // this relies on ffprobe printing codec_type and codec_tag ahead of id.
    uint32_t tag = 0;
    std::string type;
    for (const auto &[key, value] : tokens(text)) {
        if (key == "program_num") {
            out.emplace_back();
            out.back().number = static_cast<uint16_t>(std::stoul(value));
        } else if (out.empty()) {
            continue;
        } else if (key == "pmt_pid") {
            // The program's PIDs are read as decimal, while the stream ids below are hexadecimal.
            out.back().pmtPid = static_cast<uint16_t>(std::stoul(value));
        } else if (key == "pcr_pid") {
            out.back().pcrPid = static_cast<uint16_t>(std::stoul(value));
        } else if (key == "codec_tag") {
            tag = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
        } else if (key == "codec_type") {
            type = value;
        } else if (key == "id") {
            const auto pid = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
            out.back().streams[pid] = tag;
            out.back().types[pid] = type;
        }
    }
    return out;
}

}  // namespace kittest
