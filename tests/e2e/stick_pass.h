#pragma once
// How long one pass through a multiplex file lasts as the virtual stick loops it, on the file's own
// clock: each later pass carries the PCRs and PTSs on by that much.

#include <cmath>
#include <string>

#include "ks_types.h"
#include "ts_packet.h"
#include "zeb_test.h"

namespace e2e {

// 90 kHz units: the first PID with PCRs, from its first to its last PCR, carried on over the
// packets outside them; 0 without two PCRs.
inline i64 passTicks90(const std::string &file) {
    const std::string ts = zeb::test::readFile(file);
    i64 firstPcr = -1, lastPcr = -1;
    size_t firstAt = 0, lastAt = 0;
    int pcrPid = -1;
    const size_t packets = ts.size() / zeb::ts::kPacketSize;
    for (size_t i = 0; i < packets; ++i) {
        const zeb::ts::TsPacketView p(reinterpret_cast<const u8 *>(ts.data()) + i * zeb::ts::kPacketSize);
        if (!p.synced() || !p.hasPcr() || (pcrPid >= 0 && p.pid() != pcrPid)) continue;
        pcrPid = p.pid();
        if (firstPcr < 0) firstPcr = static_cast<i64>(p.pcr()), firstAt = i;
        lastPcr = static_cast<i64>(p.pcr()), lastAt = i;
    }
    if (lastAt <= firstAt) return 0;
    const double perPacket = static_cast<double>(lastPcr - firstPcr) / static_cast<double>(lastAt - firstAt);
    return std::llround(perPacket * static_cast<double>(packets) / 300);
}

}  // namespace e2e
