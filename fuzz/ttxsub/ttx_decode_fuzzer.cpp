// Arbitrary bytes as the PES payload of a teletext stream (from the data_identifier on), decoded
// by the main task's decoder with teletext pages open and again with teletext subtitles open;
// every stored page is then drawn as the OSD task draws it, and every unit of the payload is drawn
// as a subtitle row. The fuzzer's thread does the work; the component's tasks only give back
// what reaches them.
//
// Each input is a stream of its own: the page store is emptied first, as for a new teletext
// stream, so the pages drawn are the ones this input stored. A store kept from every input before
// grew to hundreds of pages, all drawn again for each input, and a finding depended on them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "st_teletext.h"

namespace {

bool start() {
    ST_Init();
    module_SetTeletextStages(nullptr);
    return true;
}

void drawStoredPages() {
    std::vector<u8> units(TTX_STORED_ROWS * TTX_UNIT_SIZE);
    for (u32 magazine = 1; magazine <= TTX_MAGAZINES; ++magazine) {
        for (u32 page = 0; page < TTX_PAGES; ++page) {
            u32 count = 0, rows = 0;
            module_teletextGetPage(units.data(), magazine, page, &count, &rows);
            if (count == 0) continue;
            const ST_TeletextOsdMsg_T full{2, 1, count, units.data()};
            module_teletextOsdStage(&full);
            const ST_TeletextOsdMsg_T refresh{2, 0, 1, units.data()};
            module_teletextOsdStage(&refresh);
        }
    }
}

// What the decoder queued for the OSD task is given back before the input ends. The task polls
// every 20 ms: the messages outlived nearly every input, and an input that ends with more blocks
// than it began with has the fuzzer scan the whole heap for leaks.
void drainOsdQueue() {
    ST_TeletextOsdMsg_T msg{};
    while (module_QueueReceive(module_GetOsdQueue(), &msg, 0) == 0) module_MemoryFree(msg.packets);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = start();
    (void)started;
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;

    teletextClearBuffer();
    ST_TeletextOpen(info);
    module_teletextMainStage(data, size);
    drawStoredPages();

    const u8 magazine = size > 0 ? data[0] & 7 : 8;
    const u8 page = size > 1 ? data[1] : 0x88;
    ST_TeletextSubtitleOpen(magazine, page, info);
    module_teletextMainStage(data, size);
    for (size_t at = 1; at + TTX_UNIT_SIZE <= size; at += TTX_UNIT_SIZE) {
        std::vector<u8> unit(data + at, data + at + TTX_UNIT_SIZE);
        const ST_TeletextOsdMsg_T row{3, 0, 1, unit.data()};
        module_teletextOsdStage(&row);
    }
    ST_ObjectClose();
    drainOsdQueue();
    return 0;
}
