// Arbitrary bytes as transport-stream packets through the section and PES filters. PIDs are folded
// onto the filtered ones so most packets reach an assembly; every packet sits in its own 188-byte
// allocation and every delivery is read whole, so reads past either show up. A packet ending in
// 0xA5 first switches one filter on or off (chosen by its byte 186), so the lead of a PID moves
// between section and PES filters.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filter.h"
#include "ts_packet.h"

namespace {

constexpr size_t kPacket = 188;

struct SectionFilter {
    u16 pid;
    std::vector<u8> pairs;
    u8 crcCheck;
};

const SectionFilter kSections[] = {
    {0x0000, {0x00, 0xFF}, 1},                                                  // PAT
    {0x0010, {}, 0},                                                            // anything
    {0x0011, {0x42, 0xFF, 0, 0, 0, 0, 0x12, 0xFF, 0x34, 0xFF}, 1},              // SDT of one stream
    {0x0012, std::vector<u8>(32, 0x00), 0},                                     // 16 zero masks
    {0x0014, {0x70, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 0},  // a mask past a TDT
    {0x0030, {}, 1},  // section and PES filters on one PID
};
const u16 kPesPids[] = {0x0020, 0x0021, 0x0030};
constexpr u16 kPids[] = {0x0000, 0x0010, 0x0011, 0x0012, 0x0014, 0x0020, 0x0021, 0x0030};

volatile u32 g_sink;

int readSection(u32, const u8 *data, u32 length) {
    if (length < 3 || length != (((data[1] & 0x0Fu) << 8) | data[2]) + 3u) __builtin_trap();
    u32 sum = 0;
    for (u32 i = 0; i < length; ++i) sum += data[i];
    g_sink = sum;
    return 0;
}

int readPes(u32, const u8 *data, u32 length) {
    if (length < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1) __builtin_trap();
    if (length != ((static_cast<u32>(data[4]) << 8) | data[5]) + 6u) __builtin_trap();
    u32 sum = 0;
    for (u32 i = 0; i < length; ++i) sum += data[i];
    g_sink = sum;
    return 0;
}

std::vector<u32> g_handles;
std::vector<bool> g_enabled;

void toggle(size_t index) {
    const u32 handle = g_handles[index % g_handles.size()];
    const bool on = !g_enabled[index % g_handles.size()];
    g_enabled[index % g_handles.size()] = on;
    if (on) {
        if (Filter_EnableSectionFilter(handle) != 0) Filter_EnablePesFilter(handle);
    } else {
        if (Filter_DisableSectionFilter(handle) != 0) Filter_DisablePesFilter(handle);
    }
}

void openFilters() {
    for (u32 handle : g_handles) {
        if (Filter_StopSectionFilter(handle) != 0) Filter_StopPesFilter(handle);
    }
    g_handles.clear();
    for (const SectionFilter &f : kSections) {
        Filter_SectionParam_t param{};
        param.pid = f.pid;
        param.pairCount = static_cast<u8>(f.pairs.size() / 2);
        param.crcCheck = f.crcCheck;
        param.pairs = f.pairs.data();
        param.callback = readSection;
        u32 handle = FILTER_INVALID_HANDLE;
        if (Filter_StartSectionFilter(&param, &handle) == 0) g_handles.push_back(handle);
    }
    for (u16 pid : kPesPids) {
        Filter_PesParam_t param{};
        param.pid = pid;
        param.callback = readPes;
        u32 handle = FILTER_INVALID_HANDLE;
        if (Filter_StartPesFilter(&param, &handle) == 0) g_handles.push_back(handle);
    }
    g_enabled.assign(g_handles.size(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        Filter_Initialize();
        return true;
    }();
    (void)ready;
    // Fresh filters, so no assembly state carries over from the previous input.
    openFilters();
    for (size_t pos = 0; pos + kPacket <= size; pos += kPacket) {
        std::vector<u8> packet(data + pos, data + pos + kPacket);
        const u16 pid = zeb::ts::TsPacketView(packet.data()).pid();
        if (std::find(std::begin(kPids), std::end(kPids), pid) == std::end(kPids)) {
            const u16 folded = kPids[pid % std::size(kPids)];
            packet[1] = static_cast<u8>((packet[1] & 0xE0) | (folded >> 8));
            packet[2] = static_cast<u8>(folded);
        }
        if (packet[kPacket - 1] == 0xA5) toggle(packet[kPacket - 2]);
        TSPacketCallbackDataGet(static_cast<u32>(kPacket), packet.data());
    }
    return 0;
}
