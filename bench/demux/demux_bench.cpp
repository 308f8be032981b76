// Filtering throughput of the demultiplexer on a real multiplex repeated to about 200 MB, with the
// section filters of a tuned service and the EPG (PAT, every PMT, SDT, NIT, EIT) and one teletext
// PES filter open, next to a plain loop that only counts packets per PID over the same bytes.
//
// What is timed is the work "Demux_Task" does for each chunk: a 48128-byte chunk cut into packets,
// each through TSPacketCallbackDataGet, callbacks included (each copies what it gets,
// as the real consumers do). The task's queue receive and its pause between chunks are not part of
// it. Each loop runs three times; the best run counts.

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
#include "demux.h"
#include "filter.h"
#include "packet_cutter.h"
#include "ts_packet.h"

namespace {

constexpr size_t kPacket = 188;
constexpr size_t kTargetBytes = 200u * 1000u * 1000u;
constexpr int kRuns = 3;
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
    return 0;
}
