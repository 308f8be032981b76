// One parser of the psisi task over arbitrary section bytes, in every task status, with the service
// lists, the program list and the host clock behind it. PSISI_FUZZ_TABLE names the table: 0x00
// PAT, 0x02 PMT, 0x42 SDT, 0x40 NIT, 0x70 TDT, 0x73 TOT.
//
// The first input byte picks the status (bits 0-1) and whether the tuning is DVB-T2 (bit 2); the
// rest is the section as the demultiplexer would deliver it. Each input starts with a freshly opened
// table and empty service lists.

#include <cstddef>
#include <cstdint>

#include "channel.h"
#include "filter.h"
#include "ks_trace.h"
#include "psisi.h"
#include "psisi_internal.h"

namespace {

constexpr u16 kPmtPid = 0x0100;
constexpr u16 kProgram = 1;

void open() {
    switch (PSISI_FUZZ_TABLE) {
    case 0x00: PSISI_SetPatTableFilter(0); break;
    case 0x02: PSISI_SetPmtTableFilter(kPmtPid, kProgram); break;
    case 0x42: PSISI_SetSdtTableFilter(0); break;
    case 0x40: PSISI_SetNitTableFilter(0, 0x40); break;
    default: break;  // the time tables need no slot
    }
}

u16 pid() {
    switch (PSISI_FUZZ_TABLE) {
    case 0x02: return kPmtPid;
    case 0x42: return 0x0011;
    case 0x40: return 0x0010;
    default: return 0x0000;
    }
}

void parse(const u8 *section, u32 length) {
    // The first filter of a PID after a close has slot 0.
    const u32 handle = FILTER_HANDLE(pid(), 0);
    switch (PSISI_FUZZ_TABLE) {
    case 0x00: zeb::psisi::ProcessPatTable(handle, section, length); break;
    case 0x02: zeb::psisi::ProcessPmtTable(handle, section, length); break;
    case 0x42: zeb::psisi::ProcessSdtTable(handle, section, length); break;
    case 0x40: zeb::psisi::ProcessNitTable(handle, section, length); break;
    case 0x70: zeb::psisi::ProcessTdtTable(section, length); break;
    case 0x73: zeb::psisi::ProcessTotTable(section, length); break;
    }
}

bool setUp() {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    Filter_Initialize();
    CHANNEL_Init();
    PSISI_SetCurOrgNetId(0x20FA);
    PSISI_SetCurTsId(1);
    PSISI_SetCurServiceId(kProgram);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    if (size < 1) return 0;
    PSISI_SetPsisiTaskStatus(data[0] & 0x03);
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = 474000;
    tuning.m_bBandwidth = 8;
    tuning.m_bTunerType = (data[0] & 0x04) ? TUNER_TYPE_DVBT2 : 0;
    PSISI_SetCurTunerPara(&tuning);
    open();
    parse(data + 1, static_cast<u32>(size - 1));
    PSISI_CloseAllTableFilter();
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR);
    return 0;
}
