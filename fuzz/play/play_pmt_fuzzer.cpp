// Arbitrary bytes as a PMT section read into the play task's streams and records. The section sits
// in its own allocation; what comes out must respect the tables' limits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "play_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<u8> section(data, data + size);
    zeb::play::PmtStreams streams;
    if (!zeb::play::readPmtStreams(section.data(), section.size(), streams)) return 0;
    if (streams.teletext.size() > PLAY_MAX_TELETEXT || streams.subtitles.size() > PLAY_MAX_SUBTITLES) __builtin_trap();
    for (const TeletextEsInfo_T &record : streams.teletext) {
        if (record.count == 0 || record.count > ST_TELETEXT_MAX_PAGES) __builtin_trap();
        for (u8 i = 0; i < record.count; ++i) {
            if (record.pages[i].teletextType < 1 || record.pages[i].teletextType > 5) __builtin_trap();
        }
    }
    for (const zeb::play::StreamChoice &stream : streams.streams) {
        if (stream.pid > 0x1FFF || stream.language > PLAY_LANG_UNCODED) __builtin_trap();
    }
    return 0;
}
