// Arbitrary bytes through the demultiplexer kit in stream mode, twice: as they are (PAT and PMT
// parsing), and with every packet's PID folded onto the streams of a fixed PMT that names one stream
// of every type the kit cuts, all of them added. Every chunk is read whole from its fifo and must
// be below 4 MiB; the first byte chooses the size of the pieces written into the input fifo, and
// when odd, the streams take turns in two shared output fifos instead of one fifo each.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crc32_mpeg.h"
#include "fifo_buf.h"
#include "kit_resources.h"
#include "mc_demux_mp2.h"

namespace {

constexpr size_t kPacket = 188;
// Video H.264, MPEG-2, HEVC; audio MPEG, ADTS, LOAS, AC-3, E-AC-3, AC-3 in private PES; teletext.
constexpr uint8_t kTypes[] = {0x1B, 0x02, 0x24, 0x03, 0x0F, 0x11, 0x81, 0x87, 0x06, 0x06};
constexpr uint16_t kFirstPid = 0x100, kPmtPid = 0x20;
constexpr uint32_t kReserve = 1 << 14;

std::vector<uint8_t> section(uint8_t tableId, uint16_t extension, const std::vector<uint8_t> &body) {
    std::vector<uint8_t> s = {tableId, 0xB0, 0, static_cast<uint8_t>(extension >> 8), static_cast<uint8_t>(extension), 0xC1, 0, 0};
    s.insert(s.end(), body.begin(), body.end());
    const size_t length = s.size() - 3 + 4;
    s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
    s[2] = static_cast<uint8_t>(length);
    const uint32_t crc = zeb::crc32Mpeg(s.data(), s.size());
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return s;
}

void packetOf(std::vector<uint8_t> &out, uint16_t pid, const std::vector<uint8_t> &sectionBytes) {
    std::vector<uint8_t> p(kPacket, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(0x40 | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid);
    p[3] = 0x10;
    p[4] = 0;
    std::memcpy(&p[5], sectionBytes.data(), sectionBytes.size());
    out.insert(out.end(), p.begin(), p.end());
}

std::vector<uint8_t> psi() {
    std::vector<uint8_t> out;
    packetOf(out, 0, section(0x00, 1, {0x00, 0x01, 0xE0, kPmtPid}));
    std::vector<uint8_t> pmt = {0xE1, 0x00, 0xF0, 0x00};
    for (size_t i = 0; i < sizeof kTypes; ++i) {
        const uint16_t pid = static_cast<uint16_t>(kFirstPid + i);
        pmt.insert(pmt.end(), {kTypes[i], static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid)});
        if (i == 8) pmt.insert(pmt.end(), {0xF0, 0x03, 0x6A, 0x01, 0x00});  // AC-3 descriptor
        else pmt.insert(pmt.end(), {0xF0, 0x00});
    }
    packetOf(out, kPmtPid, section(0x02, 1, pmt));
    return out;
}

volatile uint32_t g_sink;

int32_t readChunk(mc_stream_object_t *reader, uint32_t, uint32_t option, void *info, uint32_t size) {
    if (option != MP2DMUX_CHUNK_INFO) return 0;
    if (size != sizeof(mp2dmux_chunk_info)) __builtin_trap();
    mp2dmux_chunk_info chunk;
    std::memcpy(&chunk, info, sizeof chunk);
    if (chunk.length <= 0 || static_cast<uint32_t>(chunk.length) >= MP2DMUX_MAX_CHUNK) __builtin_trap();
    if (fifor_usable_bytes(reader) < static_cast<uint32_t>(chunk.length)) __builtin_trap();
    std::vector<uint8_t> bytes(static_cast<size_t>(chunk.length));
    uint32_t done = 0;
    while (done < bytes.size()) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()) - done, reader->chunk_size(reader));
        const uint8_t *window = reader->request(reader, n);
        if (!window) __builtin_trap();
        std::memcpy(bytes.data() + done, window, n);
        reader->confirm(reader, n);
        done += n;
    }
    g_sink = g_sink + bytes.front() + bytes.back();
    return 0;
}

void feed(mc_stream_object_t *writer, const uint8_t *data, size_t size, size_t piece) {
    while (size > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min(size, piece));
        // The fifo is sized to take every piece whole.
        if (writer->copybytes(writer, const_cast<uint8_t *>(data), n) != n) __builtin_trap();
        mp2dmux_chunk_info info{};
        writer->auxinfo(writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
        data += n;
        size -= n;
    }
}

struct Pair {
    fifo_buf_t *pair;
    explicit Pair(uint32_t capacity, uint32_t reserve) : pair(new_fifo_buf(capacity, reserve)) {}
    ~Pair() { free_fifo_buf(pair); }
};

// A fifo of the bytes it must hold at once and no more: the input fifo a piece (the kit takes each
// piece as it is written), an output fifo the largest chunk the input can make (a chunk is read
// as soon as it is announced). Fifos of a fixed quarter megabyte, eleven of them twice per input,
// were fresh mappings for the sanitizer and took most of every run.
uint32_t capacityFor(size_t size) {
    constexpr uint32_t kStep = 1 << 12;
    // At least a step more than asked: a part packet may wait in the input fifo.
    const uint32_t rounded = static_cast<uint32_t>((size + 2 * kStep) & ~size_t{kStep - 1});
    return std::max<uint32_t>(rounded, kReserve);
}

void run(const uint8_t *data, size_t size, size_t piece, bool withStreams, bool shared) {
    Pair input(capacityFor(std::max(piece, psi().size())), kReserve);
    mp2dmux_settings settings{};
    settings.stream_mode = 1;
    settings.split_audio = 1;
    mp2dmux_tt *demux = mp2DemuxNew(get_rc_ex, nullptr, &settings);
    mp2dmux_stream_mode_init init{};
    init.input = &input.pair->reader;
    init.enable = 1;
    mp2DemuxStreamModeInit(demux, &init);
    std::vector<Pair *> outputs;
    std::vector<uint8_t> folded;
    if (withStreams) {
        const std::vector<uint8_t> table = psi();
        feed(&input.pair->writer, table.data(), table.size(), table.size());
        for (uint32_t i = 0; i < sizeof kTypes; ++i) {
            Pair *out = shared && i >= 2 ? outputs[i % 2] : nullptr;
            if (!out) {
                out = new Pair(capacityFor(size), kReserve);
                out->pair->reader.auxinfo = readChunk;
                outputs.push_back(out);
            }
            mp2dmux_add_stream add{};
            add.output = &out->pair->writer;
            add.program_index = 0;
            add.stream_index = i;
            if (mp2DemuxStreamModeAddStream(demux, &add) != 0) __builtin_trap();
        }
        folded.assign(data, data + size);
        for (size_t i = 0; i + 3 < folded.size(); i += kPacket) {
            folded[i] = 0x47;
            const uint16_t pid = static_cast<uint16_t>(kFirstPid + folded[i + 2] % sizeof kTypes);
            folded[i + 1] = static_cast<uint8_t>((folded[i + 1] & 0xE0) | (pid >> 8));
            folded[i + 2] = static_cast<uint8_t>(pid);
        }
        data = folded.data();
    }
    feed(&input.pair->writer, data, size, piece);
    mp2dmux_file_info file;
    if (mp2DemuxGetFileInfo(demux, &file) == 0) {
        for (uint32_t p = 0; p < file.program_count; ++p) {
            mp2dmux_program_info program;
            if (mp2DemuxGetProgramInfo(demux, &program, p) != 0) continue;
            for (uint32_t s = 0; s <= program.stream_count; ++s) {
                mp2dmux_stream_format format;
                g_sink = g_sink + static_cast<uint32_t>(mp2DemuxGetStreamFormat(demux, &format, p, s));
            }
        }
    }
    mp2DemuxStreamModeDone(demux, 1);
    mp2DemuxFree(demux);
    for (Pair *out : outputs) delete out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0] * 37u;
    const bool shared = data[0] & 1;
    run(data + 1, size - 1, piece, false, shared);
    run(data + 1, size - 1, piece, true, shared);
    return 0;
}
