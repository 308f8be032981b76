// Arbitrary bytes as a chunk of transport-stream packets through the scramble analysis. The first
// byte gives the set's entry count (beyond the 16 entries too), the next 32 the entries' PIDs; the
// rest is the chunk, in an allocation of its own so reads past it show up. A set with entries is
// never all clear and all scrambled at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis.h"
#include "ks_trace.h"

namespace {

constexpr size_t kHeader = 1 + 2 * DECODER_ES_MAX;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The set is posted to a decoder task that does not exist here: keep its refusal out of the output.
    static const bool quiet = ks_trace_set_level(KS_TRACE_MOD_TASK, 0) == 0;
    (void)quiet;
    if (size < kHeader) return 0;
    DecoderEsInfo_t set{};
    set.count = static_cast<u16>(data[0] % (DECODER_ES_MAX + 4));
    for (u32 i = 0; i < DECODER_ES_MAX; ++i) {
        set.entries[i].pid = ((static_cast<u32>(data[1 + 2 * i]) << 8) | data[2 + 2 * i]) & 0x1FFFu;
    }
    ANALYSIS_ChannelPlayNotify(EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START, nullptr, &set, sizeof set);

    std::vector<u8> chunk(data + kHeader, data + size);
    KS_QueueShortMsg_t msg{};
    msg.payload = chunk.empty() ? nullptr : chunk.data();
    msg.length = static_cast<u32>(chunk.size());
    Analysis_TsPacketScrambleStatus(&msg);
    if (set.count > 0 && Analysis_IsAllEspidFTA() && Analysis_IsAllEspidEncrypt()) __builtin_trap();
    return 0;
}
