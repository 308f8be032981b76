// Arbitrary bytes as what the module sends on a session of the specific application support
// resource: the first byte chooses the session's state (connect request sent, or connected to the
// stick application) and whether the bytes go in as an APDU or as the private messages of one
// SAS_async_msg straight to the stick application. No proxy or receiving task runs, so every
// answer and hand-over fails to post and must be released; the bytes sit in their own allocation,
// so a read past them shows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ci_sas.h"

namespace {

constexpr u16 kSession = 7;
const u8 kStickApp[SAS_APP_ID_SIZE] = {'Q', 'U', 'R', 'T', 'V', 'E', 'X', 'A'};
const u8 kOtherApp[SAS_APP_ID_SIZE] = {'O', 'T', 'H', 'E', 'R', 'A', 'P', 'P'};

int otherApp(u16, u16, u8, const u8 *, u32) { return 0; }

bool prepared() {
    SAS_Dongle_Init();
    SAS_AddSasApplication(otherApp, kOtherApp);
    return true;
}

void connectStickApplication() {
    ProcessSASConnectCommand(0, kSession);
    std::vector<u8> confirmation{0x9F, 0x9A, 0x01, 0x09};
    confirmation.insert(confirmation.end(), kStickApp, kStickApp + SAS_APP_ID_SIZE);
    confirmation.push_back(0);
    ProcessReceiveSASData(0, kSession, confirmation.data(), static_cast<u32>(confirmation.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = prepared();
    (void)ready;
    if (size < 1) return 0;
    const std::vector<u8> bytes(data + 1, data + size);
    const u8 *block = bytes.empty() ? nullptr : bytes.data();
    const u32 length = static_cast<u32>(bytes.size());
    ProcessSASCloseCommand(0, kSession);
    switch (data[0] % 3) {
        case 0:
            ProcessSASConnectCommand(0, kSession);
            ProcessReceiveSASData(0, kSession, block, length);
            break;
        case 1:
            connectStickApplication();
            ProcessReceiveSASData(0, kSession, block, length);
            break;
        default:
            connectStickApplication();
            SAS_Dongle_Callback(0, kSession, SAS_DATA_MESSAGE, block, length);
            break;
    }
    return 0;
}
