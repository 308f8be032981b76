// ffmpeg's multiplex as the generator reads it: any bytes are either scanned or refused with
// std::runtime_error.

#include "ts_scan.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        const zeb::tsgen::TsScan scan = zeb::tsgen::scanTransportStream(data, size);
        (void)scan.firstPts();
        (void)scan.pcrAt(scan.packetCount / 2, 5000000);
        for (const zeb::tsgen::ScannedProgram &p : scan.programs) (void)scan.program(p.programNumber);
    } catch (const std::runtime_error &) {
    }
    return 0;
}
