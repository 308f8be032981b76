// The AC-3/E-AC-3 kit over arbitrary bytes and every option: the input is cut into chunks whose
// sizes, output capacities and option calls come from the data itself. The kit must never write
// past the output it was given nor report more than that.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mc_dec_ddp.h"

namespace {

// The kit lives for the whole run, as for a whole stream in the engine: opening it and its decoder
// for every input cost most of the time. Each input starts from the kit's settings as opened and an
// emptied kit (done with 1).
struct Kit {
    mc_stream_object_t *kit = open_DDPin_Audio_stream();
    mc_ddp_parse_settings_t opened{};
    Kit() {
        if (kit) kit->auxinfo(kit, 0, MC_DDP_GET_PARSE_SETTINGS, &opened, sizeof opened);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Kit once;
    mc_stream_object_t *kit = once.kit;
    if (!kit) return 0;
    mc_ddp_parse_settings_t settings = once.opened;
    kit->auxinfo(kit, 0, MC_DDP_PUT_PARSE_SETTINGS, &settings, sizeof settings);
    kit->auxinfo(kit, 0, MC_DDP_GET_PARSE_SETTINGS, &settings, sizeof settings);
    kit->auxinfo(kit, 0, MC_DDP_APPLY_SETTINGS, nullptr, 0);
    kit->auxinfo(kit, 0, MC_DDP_INIT_FRAME_PARSER, nullptr, 0);
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t chunk = std::min<size_t>(size - at - 3, (size_t{data[at + 1]} << 4) | (data[at + 2] & 0x0F));
        const u32 capacity = 1u << (data[at + 2] >> 4);  // 1 to 32768 bytes
        at += 3;
        std::vector<uint8_t> input(data + at, data + at + chunk);  // exact size for ASan
        at += chunk;
        std::vector<uint8_t> buffer(capacity);
        mc_ddp_output_t out{buffer.data(), capacity, 0};
        if (!(control & 0x1)) kit->auxinfo(kit, 0, MC_DDP_SET_OUTPUT, &out, sizeof out);
        if (kit->copybytes(kit, input.data(), static_cast<u32>(input.size())) != input.size()) std::abort();
        const i32 status = kit->auxinfo(kit, 0, MC_DDP_GET_STATUS, nullptr, 0);
        if (out.size > capacity) std::abort();
        if ((status & MC_DDP_STATUS_PCM_READY) && (control & 0x1)) std::abort();
        mc_ddp_pcm_format_t *format = nullptr;
        if (kit->auxinfo(kit, 0, MC_DDP_GET_PCM_FORMAT, &format, sizeof format) != 0 || !format) std::abort();
        if (control & 0x2) kit->auxinfo(kit, 0, MC_DDP_INIT_FRAME_PARSER, nullptr, 0);
        // Any other option with the settings record as its info (the pointer-carrying ones excepted:
        // their info must be what the option says).
        const u32 option = 0x10000u | (control >> 3 & 0x1F);
        if ((control & 0x4) && option != MC_DDP_SET_OUTPUT && option != MC_DDP_GET_PCM_FORMAT)
            kit->auxinfo(kit, 0, option, &settings, (control & 0x40) ? sizeof settings : 16);
        if (control & 0x80) kit->done(kit, 0);
    }
    kit->done(kit, 1);
    return 0;
}
