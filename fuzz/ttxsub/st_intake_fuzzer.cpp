// Arbitrary bytes as PES packets through the teletext and DVB subtitle intakes, with the
// component's tasks running. The stages check that every block and segment they are handed lies
// whole inside what the intake took and has the shape the intake promised.

#include <cstddef>
#include <cstdint>

#include "st_frame.h"

namespace {

volatile u32 g_sink;

void readAll(const u8 *data, u64 length) {
    u32 sum = 0;
    for (u64 i = 0; i < length; ++i) sum += data[i];
    g_sink = sum;
}

void teletextPacket(const u8 *block, u64 length) {
    if (!block || length == 0) __builtin_trap();
    readAll(block, length);
}

void subtitleSegment(const u8 *segment, u64 size, i64) {
    if (size < 6 || segment[0] != 0x0F) __builtin_trap();
    if (size != ((static_cast<u64>(segment[4]) << 8) | segment[5]) + 6u) __builtin_trap();
    readAll(segment, size);
}

bool start() {
    ST_Init();
    ST_EngineStages_T stages{};
    stages.teletextPacket = teletextPacket;
    stages.subtitleSegment = subtitleSegment;
    module_SetEngineStages(&stages);
    SubtitleEsInfo_T info{};
    info.kind = ST_SUBTITLE_KIND;
    info.compositionPageId = 1;
    info.ancillaryPageId = 2;
    ST_SubtitleOpen(info);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = start();
    (void)started;
    module_teletextGetPes(data, size);
    module_subtitleGetPes(data, size);
    return 0;
}
