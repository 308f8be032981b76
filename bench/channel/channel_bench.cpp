// Loading "channellist.txt" of 10,000 services, next to reading the same bytes in the same run.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_report.h"
#include "channel.h"

namespace {

// Builds 10,000 made-up services in the channel list, saves them to a temporary folder, then times
// two ways of taking the file back in: a plain read of its bytes and a full load through the
// channel code. Both figures are the best of the same number of runs, so the gap between them is
// the cost beyond reading.
constexpr u16 kServices = 10000;
constexpr int kRuns = 5;

service_info_t service(u16 index) {
    service_info_t info{};
    info.m_stService.m_dwNetId = 0x20FA;
    // Sixteen services share a transport stream and frequency: index 35 gives 35 / 16 = 2, so
    // stream 3 at 490000.
    info.m_stService.m_dwTsId = static_cast<u16>(1 + index / 16);
    info.m_stService.m_dwServiceId = index;
    info.m_stService.m_bTunerType = 3;
    info.m_stService.m_dwFrqn = 474000u + 8000u * (index / 16);
    info.m_bIsVaild = 1;
    info.m_bSerType = 1;
    const std::string name = "Service " + std::to_string(index);
    info.m_bSerNameLen = static_cast<u8>(name.size());
    // Copied without a terminator; the length field and the zeroed struct mark the end.
    std::memcpy(info.m_pbServiceName, name.data(), name.size());
    return info;
}

double bestMs(const std::function<void()> &fn) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) best = std::min(best, zeb::bench::seconds(fn) * 1000.0);
    return best;
}

}  // namespace

int main() {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/channel_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string directory = std::string(folder) + "/";
    const u16 length = static_cast<u16>(directory.size());
    CHANNEL_Init();
    for (u16 i = 0; i < kServices; ++i) {
        const service_info_t info = service(i);
        CHANNEL_UpdateServiceInfoToList(&info, SERVICE_LIST_ORIGINAL);
    }
    if (CHANNEL_SaveAllServiceInfoToFile(directory.c_str(), length) != 0) return 1;
    const std::string path = directory + "channellist.txt";

    const double readMs = bestMs([&] {
        // 12 + 312 * 10000 = 3120012 bytes; a smaller file is reported as a short read.
        std::vector<char> bytes(12 + 312u * kServices);
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (file) {
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::fputs("short read\n", stderr);
            std::fclose(file);
        }
    });
    const double loadMs = bestMs([&] {
        if (CHANNEL_GetAllServiceInfoFromFile(directory.c_str(), length) != 0) std::fputs("load failed\n", stderr);
    });
    if (CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL) != kServices) std::fputs("services lost\n", stderr);
    zeb::bench::report("channel_list_load_10k_ms", loadMs, "ms");
    zeb::bench::report("channel_list_read_bytes_10k_ms", readMs, "ms");
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
    return 0;
}
