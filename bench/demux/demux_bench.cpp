// Filtering throughput of the demultiplexer on a real multiplex repeated to about 200 MB, with the
// section filters of a tuned service and the EPG (PAT, every PMT, SDT, NIT, EIT) and one teletext
// PES filter open, next to a plain loop that only counts packets per PID over the same bytes.
//
// What is timed is the work "Demux_Task" does for each chunk: a 48128-byte chunk cut into packets,
// each through TSPacketCallbackDataGet, callbacks included (each copies what it gets,
// as the real consumers do). The task's queue receive and its pause between chunks are not part of
// it. Each loop runs three times; the best run counts.
//
// A full HD service: the French 1080i capture (H.264, E-AC-3, PAT, PMT, SDT) repeated likewise,
// each chunk through the section filters and into the engine's input fifo, where the
// demultiplexer kit hands the video PES and the first audio's frames to their output fifos, whose
// readers copy each chunk out as the engine's do. Against the packet-counting loop over the same
// bytes, the fifos' copies alone and the section filters alone, in turns, seven times each; the
// median run counts. The copies and the filters together are the floor the kit cannot go below.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_report.h"
#include "byte_reader.h"
#include "codec_play.h"
#include "demux.h"
#include "fifo_buf.h"
#include "filter.h"
#include "kit_resources.h"
#include "mc_demux_mp2.h"
#include "packet_cutter.h"
#include "ts_packet.h"

namespace {

constexpr size_t kPacket = 188;
constexpr size_t kTargetBytes = 200u * 1000u * 1000u;
constexpr int kRuns = 3;
constexpr int kHdRuns = 7;
constexpr u16 kTeletextPid = 0x0240;

struct Counters {
    u64 sections = 0;
    u64 pes = 0;
    u64 bytes = 0;
};
Counters g_counters;
std::vector<u16> g_pmtPids;
std::array<u8, 65536> g_scratch;

int keepSection(u32, const u8 *data, u32 length) {
    std::memcpy(g_scratch.data(), data, std::min<size_t>(length, g_scratch.size()));
    ++g_counters.sections;
    g_counters.bytes += length;
    return 0;
}

int keepPes(u32, const u8 *data, u32 length) {
    std::memcpy(g_scratch.data(), data, std::min<size_t>(length, g_scratch.size()));
    ++g_counters.pes;
    g_counters.bytes += length;
    return 0;
}

// The PMT PIDs of a PAT section.
int collectPmtPids(u32, const u8 *data, u32 length) {
    zeb::ByteReader r(data, length);
    r.skip(8);
    while (r.remaining() > 4) {
        const u16 program = r.u16();
        const u16 pid = r.u16() & 0x1FFF;
        if (program != 0 && std::find(g_pmtPids.begin(), g_pmtPids.end(), pid) == g_pmtPids.end()) g_pmtPids.push_back(pid);
    }
    return 0;
}

u32 openSection(u16 pid, u8 tableId, u8 mask, Filter_NotifyCallback_t callback) {
    const u8 pairs[2] = {tableId, mask};
    Filter_SectionParam_t param{};
    param.pid = pid;
    param.pairCount = 1;
    param.crcCheck = 1;
    param.pairs = pairs;
    param.callback = callback;
    u32 handle = FILTER_INVALID_HANDLE;
    Filter_StartSectionFilter(&param, &handle);
    return handle;
}

void demuxChunks(const std::vector<u8> &stream) {
    zeb::demux::PacketCutter cutter;
    for (size_t chunk = 0; chunk < stream.size(); chunk += DEMUX_CHUNK_MAX) {
        cutter.cut(stream.data() + chunk, static_cast<u32>(std::min<size_t>(DEMUX_CHUNK_MAX, stream.size() - chunk)));
    }
}

u64 countPackets(const std::vector<u8> &stream, std::vector<u64> &perPid) {
    std::fill(perPid.begin(), perPid.end(), 0);
    for (size_t pos = 0; pos + kPacket <= stream.size(); pos += kPacket) {
        const zeb::ts::TsPacketView p(stream.data() + pos);
        if (p.synced()) ++perPid[p.pid()];
    }
    u64 total = 0;
    for (u64 n : perPid) total += n;
    return total;
}

// The bytes of a capture repeated to about kTargetBytes; empty when it cannot be read.
std::vector<u8> repeated(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<u8> stream;
    const size_t whole = capture.size() / kPacket * kPacket;
    if (whole == 0) return stream;
    stream.reserve(kTargetBytes + whole);
    while (stream.size() < kTargetBytes) stream.insert(stream.end(), capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(whole));
    return stream;
}

// An output fifo's reader: each chunk copied out whole, as the engine's video and audio paths do.
int32_t takeChunk(mc_stream_object_t *reader, u32, u32 option, void *info, u32 size) {
    if (option != MP2DMUX_CHUNK_INFO || size != sizeof(mp2dmux_chunk_info)) return 0;
    // Grown once to the largest chunk: the video and audio chunks take turns, and shrinking and
    // growing it again would zero the bytes of each video chunk before the copy, which no reader does.
    static std::vector<u8> copy;
    mp2dmux_chunk_info chunk;
    std::memcpy(&chunk, info, sizeof chunk);
    const size_t length = static_cast<size_t>(std::max(chunk.length, 0));
    if (copy.size() < length) copy.resize(length);
    for (size_t done = 0; done < length;) {
        const u32 n = std::min<u32>(static_cast<u32>(length - done), reader->chunk_size(reader));
        const u8 *bytes = reader->request(reader, n);
        if (!bytes) return -1;
        std::memcpy(copy.data() + done, bytes, n);
        reader->confirm(reader, n);
        done += n;
    }
    ++g_counters.pes;
    g_counters.bytes += length;
    return 0;
}

// The engine's intake of one service: the input fifo, the kit, a video and an audio output fifo.
class ServiceIntake {
public:
    ServiceIntake()
        : input_(new_fifo_buf(CODEC_INPUT_FIFO_BYTES, CODEC_INPUT_FIFO_RESERVE)),
          video_(new_fifo_buf(CODEC_OUTPUT_FIFO_BYTES, CODEC_OUTPUT_FIFO_RESERVE)),
          audio_(new_fifo_buf(CODEC_OUTPUT_FIFO_BYTES, CODEC_OUTPUT_FIFO_RESERVE)) {
        video_->reader.auxinfo = takeChunk;
        audio_->reader.auxinfo = takeChunk;
        mp2dmux_settings settings{};
        settings.stream_mode = 1;
        settings.split_audio = 1;
        demux_ = mp2DemuxNew(get_rc_ex, nullptr, &settings);
        mp2dmux_stream_mode_init init{};
        init.input = &input_->reader;
        init.enable = 1;
        mp2DemuxStreamModeInit(demux_, &init);
    }
    ~ServiceIntake() {
        mp2DemuxStreamModeDone(demux_, 1);
        mp2DemuxFree(demux_);
        free_fifo_buf(audio_);
        free_fifo_buf(video_);
        free_fifo_buf(input_);
    }
    ServiceIntake(const ServiceIntake &) = delete;
    ServiceIntake &operator=(const ServiceIntake &) = delete;

    // One chunk in; the streams are added once the kit knows the first programme's PMT.
    void feed(const u8 *data, u32 size) {
        input_->writer.copybytes(&input_->writer, const_cast<u8 *>(data), size);
        mp2dmux_chunk_info info{};
        const int parsed = input_->writer.auxinfo(&input_->writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
        if (parsed == 0 && !added_) addStreams();
    }
    bool added() const { return added_; }

private:
    void addStreams() {
        mp2dmux_program_info program{};
        if (mp2DemuxGetProgramInfo(demux_, &program, 0) != 0) return;
        bool audio = false;
        for (u32 s = 0; s < program.stream_count; ++s) {
            mp2dmux_stream_format format{};
            mp2DemuxGetStreamFormat(demux_, &format, 0, s);
            mp2dmux_add_stream add{};
            add.stream_index = s;
            if (format.kind == MP2DMUX_KIND_VIDEO) {
                add.output = &video_->writer;
            } else if (format.kind == MP2DMUX_KIND_AUDIO && !audio) {
                add.output = &audio_->writer;
                audio = true;
            } else {
                continue;
            }
            mp2DemuxStreamModeAddStream(demux_, &add);
            added_ = true;
        }
    }

    fifo_buf_t *input_;
    fifo_buf_t *video_;
    fifo_buf_t *audio_;
    mp2dmux_tt *demux_ = nullptr;
    bool added_ = false;
};

// The copies the engine's fifos make of the bytes, without demultiplexing: each chunk into an input
// fifo, from there through an output fifo and out to a reader. No demultiplexer between these fifos
// goes below it.
class FifoCopies {
public:
    FifoCopies()
        : input_(new_fifo_buf(CODEC_INPUT_FIFO_BYTES, CODEC_INPUT_FIFO_RESERVE)),
          output_(new_fifo_buf(CODEC_OUTPUT_FIFO_BYTES, CODEC_OUTPUT_FIFO_RESERVE)),
          out_(DEMUX_CHUNK_MAX) {}
    ~FifoCopies() {
        free_fifo_buf(output_);
        free_fifo_buf(input_);
    }
    FifoCopies(const FifoCopies &) = delete;
    FifoCopies &operator=(const FifoCopies &) = delete;

    // False when a fifo refused a window.
    bool run(const std::vector<u8> &stream) {
        for (size_t chunk = 0; chunk < stream.size(); chunk += DEMUX_CHUNK_MAX) {
            const u32 size = static_cast<u32>(std::min<size_t>(DEMUX_CHUNK_MAX, stream.size() - chunk));
            input_->writer.copybytes(&input_->writer, const_cast<u8 *>(stream.data() + chunk), size);
            const u8 *window = input_->reader.request(&input_->reader, size);
            if (!window) return false;
            output_->writer.copybytes(&output_->writer, const_cast<u8 *>(window), size);
            input_->reader.confirm(&input_->reader, size);
            const u8 *back = output_->reader.request(&output_->reader, size);
            if (!back) return false;
            std::memcpy(out_.data(), back, size);
            output_->reader.confirm(&output_->reader, size);
        }
        return true;
    }

private:
    fifo_buf_t *input_;
    fifo_buf_t *output_;
    std::vector<u8> out_;
};

// Each chunk through the section filters and into the service's intake.
void demuxService(const std::vector<u8> &stream, ServiceIntake &intake) {
    zeb::demux::PacketCutter cutter;
    for (size_t chunk = 0; chunk < stream.size(); chunk += DEMUX_CHUNK_MAX) {
        const u32 size = static_cast<u32>(std::min<size_t>(DEMUX_CHUNK_MAX, stream.size() - chunk));
        cutter.cut(stream.data() + chunk, size);
        intake.feed(stream.data() + chunk, size);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Fn>
double bestSeconds(Fn &&fn) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) best = std::min(best, zeb::bench::seconds(fn));
    return best;
}

}  // namespace

int main() {
    const std::string path = zeb::bench::streamPath("it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (capture.size() < kPacket) {
        // No figure: a run that measured nothing must not pass for one that did.
        std::printf("demux_bench: skipped, %s not present\n", path.c_str());
        return 1;
    }
    const size_t whole = capture.size() / kPacket * kPacket;
    std::vector<u8> stream;
    stream.reserve(kTargetBytes + whole);
    while (stream.size() < kTargetBytes) stream.insert(stream.end(), capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(whole));

    Filter_Initialize();
    const u32 pat = openSection(0x0000, 0x00, 0xFF, collectPmtPids);
    demuxChunks(capture);
    Filter_StopSectionFilter(pat);

    openSection(0x0000, 0x00, 0xFF, keepSection);
    for (u16 pid : g_pmtPids) openSection(pid, 0x02, 0xFF, keepSection);
    openSection(0x0011, 0x42, 0xFF, keepSection);
    openSection(0x0010, 0x40, 0xFF, keepSection);
    openSection(0x0012, 0x4E, 0xFF, keepSection);
    openSection(0x0012, 0x4F, 0xFF, keepSection);
    openSection(0x0012, 0x50, 0xF0, keepSection);
    openSection(0x0012, 0x60, 0xF0, keepSection);
    Filter_PesParam_t pes{};
    pes.pid = kTeletextPid;
    pes.callback = keepPes;
    u32 pesHandle = FILTER_INVALID_HANDLE;
    Filter_StartPesFilter(&pes, &pesHandle);

    std::vector<u64> perPid(FILTER_MAX_PID + 1);
    u64 counted = 0;
    const double countSeconds = bestSeconds([&] { counted = countPackets(stream, perPid); });
    const double demuxSeconds = bestSeconds([&] {
        g_counters = Counters{};
        demuxChunks(stream);
    });

    const double megabytes = static_cast<double>(stream.size()) / 1e6;
    const double demuxRate = megabytes / demuxSeconds;
    const double countRate = megabytes / countSeconds;
    zeb::bench::report("demux_stream_size", megabytes, "MB");
    zeb::bench::report("demux_pmt_filters", static_cast<double>(g_pmtPids.size()), "filters");
    zeb::bench::report("demux_filter_throughput", demuxRate, "MB/s");
    zeb::bench::report("pid_count_throughput", countRate, "MB/s");
    zeb::bench::report("demux_slowdown_vs_count", countRate / demuxRate, "x");
    zeb::bench::report("demux_sections_delivered", static_cast<double>(g_counters.sections), "sections");
    zeb::bench::report("demux_pes_delivered", static_cast<double>(g_counters.pes), "packets");
    zeb::bench::report("pid_count_packets", static_cast<double>(counted), "packets");

    const std::string hdPath = zeb::bench::streamPath("fr-dvbt-h264-eac3-dvbsub.ts");
    const std::vector<u8> hd = repeated(hdPath);
    if (hd.empty()) {
        std::printf("demux_bench: skipped the full HD service, %s not present\n", hdPath.c_str());
        return 1;
    }
    g_pmtPids.clear();
    const u32 hdPat = openSection(0x0000, 0x00, 0xFF, collectPmtPids);
    demuxChunks(std::vector<u8>(hd.begin(), hd.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(hd.size(), 2000000))));
    Filter_StopSectionFilter(hdPat);
    for (u16 pid : g_pmtPids) openSection(pid, 0x02, 0xFF, keepSection);
    ServiceIntake intake;
    FifoCopies fifoCopies;
    bool copied = true;
    std::vector<double> serviceRuns, countRuns, copyRuns, filterRuns;
    Counters service;
    for (int run = 0; run < kHdRuns; ++run) {
        serviceRuns.push_back(zeb::bench::seconds([&] {
            g_counters = Counters{};
            demuxService(hd, intake);
        }));
        service = g_counters;
        countRuns.push_back(zeb::bench::seconds([&] { countPackets(hd, perPid); }));
        copyRuns.push_back(zeb::bench::seconds([&] { copied = fifoCopies.run(hd) && copied; }));
        filterRuns.push_back(zeb::bench::seconds([&] { demuxChunks(hd); }));
    }
    const double serviceSeconds = median(serviceRuns);
    const double hdCountSeconds = median(countRuns);
    const double copySeconds = median(copyRuns);
    const double filterSeconds = median(filterRuns);
    if (!copied) {
        std::fprintf(stderr, "demux_bench: a fifo refused a window of the copies alone\n");
        return 1;
    }
    if (!intake.added() || service.pes == 0) {
        std::fprintf(stderr, "demux_bench: the kit handed no chunk of the HD service\n");
        return 1;
    }
    const double hdMegabytes = static_cast<double>(hd.size()) / 1e6;
    zeb::bench::report("hd_service_stream_size", hdMegabytes, "MB");
    zeb::bench::report("hd_service_throughput", hdMegabytes / serviceSeconds, "MB/s");
    zeb::bench::report("hd_pid_count_throughput", hdMegabytes / hdCountSeconds, "MB/s");
    zeb::bench::report("hd_service_slowdown_vs_count", serviceSeconds / hdCountSeconds, "x");
    zeb::bench::report("hd_fifo_copies_throughput", hdMegabytes / copySeconds, "MB/s");
    zeb::bench::report("hd_service_slowdown_vs_fifo_copies", serviceSeconds / copySeconds, "x");
    zeb::bench::report("hd_section_filters_throughput", hdMegabytes / filterSeconds, "MB/s");
    zeb::bench::report("hd_floor_slowdown_vs_count", (copySeconds + filterSeconds) / hdCountSeconds, "x");
    zeb::bench::report("hd_service_slowdown_vs_floor", serviceSeconds / (copySeconds + filterSeconds), "x");
    zeb::bench::report("hd_service_chunks_delivered", static_cast<double>(service.pes), "chunks");
    zeb::bench::report("hd_service_sections_delivered", static_cast<double>(service.sections), "sections");
    return 0;
}
