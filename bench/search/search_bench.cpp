// The middleware over the virtual stick serving the generated demo set: the time of an automatic
// scan of the 40 frequencies with the stream paced in real time, several times faster, and
// unpaced, and the time from a zapper switch command to the service's decoder start (event 20)
// with the stream paced, each with the count of tables the scan or the zapper read and, next to
// it, the floor that the tables' repetition intervals in the multiplex files set.
//
// The floor of a scan is, for every DVB-T2 PLP or DVB-T multiplex, one NIT, SDT, PAT and PMT
// interval waited one after the other (the worst case; the mean, for a random phase, is half of
// it); the floor of a switch to another multiplex is one PAT and one PMT interval. The virtual
// stick starts a file from its beginning at every tune, where the generator puts the first tables,
// so a run may come in under the mean. An unpaced stream leaves the demultiplexer's queue full of
// the previous tuning's packets, whose tables then pass for the new tuning's: "services_right"
// counts the services found where they are broadcast.

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench_report.h"
#include "byte_reader.h"
#include "channel.h"
#include "channel_internal.h"
#include "middleware_start.h"
#include "mw_event.h"
#include "network_description.h"
#include "psisi.h"
#include "psisi_outbox.h"
#include "ts_packet.h"
#include "search.h"
#include "vstick_control.h"
#include "zapper.h"

namespace {

using Clock = std::chrono::steady_clock;
using zeb::psisi::Receiver;

constexpr int kZaps = 12;
constexpr int kUnpacedScans = 20;
constexpr int kScansBeforeZap = 7;
constexpr u32 kTsPacket = 188;
// The event that ends a switch: the decoder start, or the answer that the list holds no such
// service (the scan before it may have missed the multiplex).
constexpr u32 kSwitchEnd = EVENT_SET_DECODER_PLAY_START;
constexpr double kNoSuchService = -2;
// Several times real time, no faster than the demultiplexer takes it.
constexpr unsigned kFastRate = 40000000;

std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// ---- events and tables seen ----

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::pair<u32, std::vector<u8>>> g_events;
std::map<Receiver, u32> g_tables;  // table notices to the scan (command 5) and the zapper (command 4)

void recordEvent(u32, u32 event, void *, const void *data, u32 length) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto *bytes = static_cast<const u8 *>(data);
    g_events.emplace_back(event, std::vector<u8>(bytes, bytes + (data ? length : 0)));
    g_changed.notify_all();
}

void countTables(Receiver receiver, u32 command, u32, const u8 *, u32) {
    if ((receiver == Receiver::Scan && command == PSISI_SEARCH_CMD_TABLE) ||
        (receiver == Receiver::Zapper && command == PSISI_ZAPPER_MSG_TABLE)) {
        std::lock_guard<std::mutex> guard(g_lock);
        ++g_tables[receiver];
    }
}

u32 tables(Receiver receiver) {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_tables[receiver];
}

// Waits for an event after index `from` that `match` accepts; its index, or -1.
template <typename Match>
long waitFor(size_t from, Match match, int timeoutMs) {
    std::unique_lock<std::mutex> guard(g_lock);
    long found = -1;
    g_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (size_t i = from; i < g_events.size(); ++i) {
            if (match(g_events[i].first, g_events[i].second)) {
                found = static_cast<long>(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

size_t mark() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_events.size();
}

// The events from `from` on, on standard error: what a switch that did not end saw before it.
void printEvents(size_t from) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (size_t i = from; i < g_events.size(); ++i) {
        const std::vector<u8> &p = g_events[i].second;
        std::fprintf(stderr, "  event %u%s\n", g_events[i].first,
                     g_events[i].first == EVENT_SEARCH_PROGRESS && p.size() > 8
                         ? (" " + std::to_string(p[1]) + " % at " + std::to_string(p[4] | p[5] << 8 | p[6] << 16)).c_str()
                         : "");
    }
}

// ---- repetition intervals in the files ----

// Mean interval in milliseconds between the starts of each (PID, table_id) of a multiplex file.
std::map<std::pair<u16, u8>, double> repetitionIntervals(const std::string &path, u32 muxrate) {
    const std::string content = readWhole(path);
    std::map<std::pair<u16, u8>, std::vector<size_t>> starts;
    for (size_t at = 0, packet = 0; at + kTsPacket <= content.size(); at += kTsPacket, ++packet) {
        const auto *bytes = reinterpret_cast<const u8 *>(content.data() + at);
        const zeb::ts::TsPacketView view(bytes);
        if (!view.synced() || !view.payloadUnitStart() || !view.hasPayload() || view.payloadOffset() > kTsPacket) continue;
        zeb::ByteReader r(bytes + view.payloadOffset(), kTsPacket - view.payloadOffset());
        r.skip(r.u8());  // pointer_field
        const u8 tableId = r.u8();
        if (r.ok() && tableId != 0xFF) starts[{view.pid(), tableId}].push_back(packet);
    }
    std::map<std::pair<u16, u8>, double> out;
    const double msPerPacket = 1000.0 * kTsPacket * 8 / muxrate;
    for (const auto &[table, at] : starts) {
        if (at.size() < 2) continue;
        out[table] = msPerPacket * static_cast<double>(at.back() - at.front()) / static_cast<double>(at.size() - 1);
    }
    return out;
}

struct Floors {
    double scanWorstMs = 0;
    double zapWorstMs = 0;  // per switch to another multiplex, the mean over the files
};

Floors floors(const std::string &folder, const zeb::tsgen::NetworkSpec &net) {
    Floors f;
    double zapSum = 0;
    for (const zeb::tsgen::MuxSpec &mux : net.muxes) {
        const auto intervals = repetitionIntervals(folder + "/" + mux.file, mux.muxrate);
        const auto interval = [&](u16 pid, u8 table) {
            const auto it = intervals.find({pid, table});
            return it == intervals.end() ? 0.0 : it->second;
        };
        double pmt = 0;
        for (const zeb::tsgen::ServiceSpec *s : net.servicesOf(mux)) pmt = std::max(pmt, interval(s->pmtPid, 0x02));
        f.scanWorstMs += interval(0x10, 0x40) + interval(0x11, 0x42) + interval(0x00, 0x00) + pmt;
        zapSum += interval(0x00, 0x00) + pmt;
    }
    f.zapWorstMs = zapSum / static_cast<double>(net.muxes.size());
    return f;
}

// ---- runs ----

// The listed services of the description found where they are broadcast: ids, frequency, tuner
// type, PLP. Equal to the count of listed services when none was credited to another tuning.
u32 servicesFoundRight(const zeb::tsgen::NetworkSpec &net) {
    u32 right = 0;
    for (const zeb::tsgen::ServiceSpec &s : net.services) {
        const zeb::tsgen::MuxSpec *mux = net.findMux(s.mux);
        const bool t2 = mux->system == zeb::tsgen::DeliverySystem::DvbT2;
        dvb_service_t key{};
        key.m_dwNetId = net.originalNetworkId;
        key.m_dwTsId = mux->transportStreamId;
        key.m_dwServiceId = s.serviceId;
        key.m_dwFrqn = mux->frequencyKhz;
        key.m_bTunerType = t2 ? 3 : 0;
        service_info_t found{};
        if (CHANNEL_ServiceInfoGet(&key, &found, SERVICE_LIST_ORIGINAL) == 0 && found.m_bPlpId == (t2 ? mux->plpId : 0) &&
            zeb::channel::IsListedService(found)) {
            ++right;
        }
    }
    return right;
}

// Each listed service not found where it is broadcast, on standard error: where the scan put it.
void printMisplaced(const zeb::tsgen::NetworkSpec &net) {
    const u32 listed = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
    for (u32 i = 0; i < listed; ++i) {
        service_info_t found{};
        if (CHANNEL_GetServiceInfoFromListByIndex(&found, static_cast<u16>(i)) != 0) continue;
        const dvb_service_t &key = found.m_stService;
        const zeb::tsgen::ServiceSpec *broadcast = nullptr;
        for (const zeb::tsgen::ServiceSpec &s : net.services) {
            if (s.serviceId == key.m_dwServiceId) broadcast = &s;
        }
        const zeb::tsgen::MuxSpec *mux = broadcast ? net.findMux(broadcast->mux) : nullptr;
        const bool t2 = mux && mux->system == zeb::tsgen::DeliverySystem::DvbT2;
        if (mux && key.m_dwNetId == net.originalNetworkId && key.m_dwTsId == mux->transportStreamId &&
            key.m_dwFrqn == mux->frequencyKhz && key.m_bTunerType == (t2 ? 3 : 0) && found.m_bPlpId == (t2 ? mux->plpId : 0))
            continue;
        std::fprintf(stderr, "  service 0x%04x (network 0x%04x, stream 0x%04x) listed at %u kHz, type %u, PLP %u", key.m_dwServiceId,
                     key.m_dwNetId, key.m_dwTsId, key.m_dwFrqn, key.m_bTunerType, found.m_bPlpId);
        if (mux) {
            std::fprintf(stderr, "; broadcast in stream 0x%04x at %u kHz, PLP %u\n", mux->transportStreamId, mux->frequencyKhz,
                         t2 ? mux->plpId : 0);
        } else {
            std::fprintf(stderr, "; not in the description\n");
        }
    }
}

struct ScanFigures {
    double ms = 0;
    u32 tables = 0;
    u32 right = 0;
    u32 listed = 0;
    bool ended = false;
};

// An automatic scan to its end: its time, the tables it read and what it found.
ScanFigures scan(const zeb::tsgen::NetworkSpec &net) {
    ScanFigures f;
    const size_t from = mark();
    const u32 before = tables(Receiver::Scan);
    const auto start = Clock::now();
    SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0);
    f.ended = waitFor(from, [](u32 event, const std::vector<u8> &payload) {
        return event == EVENT_SEARCH_END || (event == EVENT_SEARCH_PROGRESS && payload.size() > 1 && payload[1] == 100);
    }, 300000) >= 0;
    f.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    f.tables = tables(Receiver::Scan) - before;
    f.right = servicesFoundRight(net);
    f.listed = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
    return f;
}

bool scanAndReport(const std::string &name, const zeb::tsgen::NetworkSpec &net) {
    const ScanFigures f = scan(net);
    zeb::bench::report((name + "_time").c_str(), f.ms, "ms");
    zeb::bench::report((name + "_tables_read").c_str(), f.tables, "tables");
    zeb::bench::report((name + "_services_right").c_str(), f.right, "services");
    zeb::bench::report((name + "_services_listed").c_str(), f.listed, "services");
    return f.ended;
}

// Unpaced scans in a row: the slowest, and how many placed a listed service on another tuning.
bool repeatedScansAndReport(const std::string &name, const zeb::tsgen::NetworkSpec &net, int runs) {
    double worstMs = 0;
    int misplaced = 0;
    bool ended = true;
    for (int i = 0; i < runs; ++i) {
        const ScanFigures f = scan(net);
        worstMs = std::max(worstMs, f.ms);
        if (f.right != f.listed) {
            ++misplaced;
            std::fprintf(stderr, "unpaced scan %d placed %u of %u listed services right:\n", i, f.right, f.listed);
            printMisplaced(net);
        }
        ended = ended && f.ended;
    }
    zeb::bench::report((name + "_runs").c_str(), runs, "scans");
    zeb::bench::report((name + "_worst_time").c_str(), worstMs, "ms");
    zeb::bench::report((name + "_runs_with_services_misplaced").c_str(), misplaced, "scans");
    return ended;
}

// The time from a switch command to the decoder start; -1 when it does not end.
// The switch's time; -1 when it did not end, kNoSuchService when the list did not hold the service.
double zapMs(const dvb_service_t &key) {
    const size_t from = mark();
    const auto start = Clock::now();
    ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, &key, sizeof key);
    u32 ended = 0;
    if (waitFor(from, [&](u32 event, const std::vector<u8> &) {
            const bool end = event == kSwitchEnd || event == EVENT_SERVICE_NOT_IN_LIST;
            if (end) ended = event;
            return end;
        }, 30000) < 0)
        return -1;
    if (ended == EVENT_SERVICE_NOT_IN_LIST) return kNoSuchService;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

dvb_service_t keyOf(u16 onid, u16 tsid, u16 sid) {
    dvb_service_t key{};
    key.m_dwNetId = onid;
    key.m_dwTsId = tsid;
    key.m_dwServiceId = sid;
    service_info_t found{};
    CHANNEL_ServiceInfoGet(&key, &found, SERVICE_LIST_ORIGINAL);
    return found.m_stService;
}

}  // namespace

int main() {
    const std::string folder = BENCH_DEMO_FOLDER;
    const zeb::tsgen::NetworkSpec net = zeb::tsgen::parseNetworkDescription(readWhole(BENCH_DEMO_DESCRIPTION));
    if (vstick_configure(folder.c_str()) != 0) {
        std::fprintf(stderr, "no demo set in %s\n", folder.c_str());
        return 1;
    }
    vstick_set_reset_absence_ms(100);
    // The middleware's data directory ("configfile.txt", "channellist.txt").
    static std::string data = "/tmp/zeb-search-bench-XXXXXX";
    if (!::mkdtemp(data.data())) return 1;
    // Runs are repeated by the hundred: each takes its folder away with it.
    struct RemovedAtEnd {
        std::string folder;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removed{data};
    data += "/";
    EVENT_Init();
    for (u32 event : {EVENT_SEARCH_PROGRESS, EVENT_SEARCH_END, EVENT_STICK_READY, EVENT_CUR_SERVICE, EVENT_SET_DECODER_PLAY_START}) {
        EVENT_RegisterNotifyCallback(recordEvent, nullptr, EVENT_MODULE_UI, event);
    }
    zeb::psisi::setObserver(countTables);
    const size_t ready = mark();
    if (!zeb::test::startMiddleware(data.c_str(), nullptr) ||
        waitFor(ready, [](u32 event, const std::vector<u8> &) { return event == EVENT_STICK_READY; }, 20000) < 0) {
        std::fprintf(stderr, "the stick did not become ready\n");
        return 1;
    }
    const Floors floor = floors(folder, net);

    // A real-time stream first: an unpaced one leaves the demultiplexer's queue full of the last
    // tuning's packets.
    vstick_set_pacing(VSTICK_PACE_PCR, 5000000);
    const bool pacedOk = scanAndReport("scan_paced", net);
    zeb::bench::report("scan_repetition_floor_worst", floor.scanWorstMs, "ms");
    zeb::bench::report("scan_repetition_floor_mean", floor.scanWorstMs / 2, "ms");

    // Switches between three multiplexes (DVB-T, and the two PLPs of the DVB-T2 frequency), paced.
    const dvb_service_t services[] = {keyOf(net.originalNetworkId, 0x0001, 0x0101), keyOf(net.originalNetworkId, 0x0002, 0x0201),
                                      keyOf(net.originalNetworkId, 0x0003, 0x0301)};
    std::vector<double> times;
    u32 zapTables = 0;
    for (int i = 0; i < kZaps; ++i) {
        const u32 before = tables(Receiver::Zapper);
        const double ms = zapMs(services[i % 3]);
        if (ms < 0) {
            std::fprintf(stderr, "switch %d did not end\n", i);
            return 1;
        }
        times.push_back(ms);
        zapTables += tables(Receiver::Zapper) - before;
    }
    // A switch right after a scan, whose lock answers the zapper must not wait on: the median of
    // several, as one switch alone varies with the phase of the PAT and the PMT.
    std::vector<double> firstTimes;
    int missed = 0;
    for (int i = 0; i < kScansBeforeZap; ++i) {
        vstick_set_pacing(VSTICK_PACE_NONE, 0);
        const size_t scanFrom = mark();
        const ScanFigures scanned = scan(net);
        if (!scanned.ended) {
            std::fprintf(stderr, "scan %d before a switch did not end; the events since it began:\n", i);
            printEvents(scanFrom);
            return 1;
        }
        if (scanned.right != scanned.listed) {
            std::fprintf(stderr, "scan %d before a switch placed %u of %u listed services right:\n", i, scanned.right,
                         scanned.listed);
            printMisplaced(net);
        }
        vstick_set_pacing(VSTICK_PACE_PCR, 5000000);
        const double ms = zapMs(services[i % 3]);
        if (ms == kNoSuchService) {
            std::fprintf(stderr, "the switch after scan %d: no such service (the scan placed %u of %zu right)\n", i,
                         scanned.right, net.services.size());
            ++missed;
            continue;
        }
        if (ms < 0) {
            std::fprintf(stderr,
                         "the switch after scan %d did not end (the scan placed %u of %zu right); the events since "
                         "the scan began:\n",
                         i, scanned.right, net.services.size());
            printEvents(scanFrom);
            return 1;
        }
        firstTimes.push_back(ms);
    }
    zeb::bench::report("zap_after_scan_service_missing", missed, "switches");
    if (firstTimes.empty()) {
        std::fprintf(stderr, "no switch after a scan found its service\n");
        return 1;
    }
    std::sort(firstTimes.begin(), firstTimes.end());
    std::sort(times.begin(), times.end());
    zeb::bench::report("zap_first_after_scan_ms", firstTimes[firstTimes.size() / 2], "ms");
    zeb::bench::report("zap_median_ms", times[times.size() / 2], "ms");
    zeb::bench::report("zap_paced_time_median", times[times.size() / 2], "ms");
    zeb::bench::report("zap_paced_time_max", times.back(), "ms");
    zeb::bench::report("zap_tables_read_per_switch", static_cast<double>(zapTables) / kZaps, "tables");
    zeb::bench::report("zap_repetition_floor_worst", floor.zapWorstMs, "ms");
    zeb::bench::report("zap_repetition_floor_mean", floor.zapWorstMs / 2, "ms");

    vstick_set_pacing(VSTICK_PACE_FIXED, kFastRate);
    const bool fastOk = scanAndReport("scan_fixed_40mbit", net);
    vstick_set_pacing(VSTICK_PACE_NONE, 0);
    const bool unpacedOk = scanAndReport("scan_unpaced", net);
    const bool repeatedOk = repeatedScansAndReport("scan_unpaced_repeated", net, kUnpacedScans);
    UcamTask_Cancel();
    return pacedOk && fastOk && unpacedOk && repeatedOk ? 0 : 1;
}
