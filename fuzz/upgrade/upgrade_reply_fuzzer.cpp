// Input byte 0 picks the reader, the rest is what the stick (or the user interface) hands it: type
// reply, stick information text, new software numbers, loader request, or a private message of
// the upgrade tags through SAS_UPGRADE_Process (no task runs, so only its own reading is reached).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ks_trace.h"
#include "sas_upgrade.h"
#include "sas_upgrade_parse.h"
#include "stick_cmd_channel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // An exact-size copy, so any read past the message is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    const auto length = static_cast<u32>(body.size());
    switch (data[0] % 5) {
    case 0: {
        zeb::upgrade::TypeReply reply;
        zeb::upgrade::parseTypeReply(body.data(), length, reply);
        break;
    }
    case 1: {
        u16 sequence = 0;
        zeb::upgrade::parseSoftwareSequence(body.data(), length, sequence);
        break;
    }
    case 2:
        zeb::upgrade::parseNewSoftwareParam(body.data(), length);
        break;
    case 3: {
        zeb::upgrade::LoaderState state;
        zeb::upgrade::ParseUpgradeReqData(body.data(), length, state);
        break;
    }
    default: {
        static const u32 tags[] = {SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK, SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST,
                                   SAS_PRIVATE_TAG_REPLY_STICK_TYPE, SAS_PRIVATE_TAG_REPLY_LOADER_REQUEST};
        SAS_UPGRADE_Process(tags[(data[0] / 5) % 4], body.data(), length);
        break;
    }
    }
    return 0;
}
