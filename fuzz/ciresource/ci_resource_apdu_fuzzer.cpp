// Arbitrary bytes as the APDU block of a session of one of the host's CI resources (the first byte
// chooses which): resource manager, application information, CA support, date-time, host control,
// or as a menu_last body for the MMI resource's menu parser.
// No proxy task runs, so every answer fails to post and must be released; the block sits in its own
// allocation, so a walk past it shows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ci_cas.h"
#include "ci_dt.h"
#include "ci_hc.h"
#include "ci_mmi.h"
#include "ci_proxy.h"
#include "ci_rm.h"

namespace {

constexpr u16 kSession = 1;
using Handler = int (*)(const xmsg_t *);

xmsg_t openRequest() {
    xmsg_t msg{};
    msg.type = APP_OPEN_SS_REQ;
    msg.m_bd.open_ss_req.tcid = 1;
    msg.m_bd.open_ss_req.ssnb = kSession;
    return msg;
}

bool prepared() {
    rm_init();
    ai_init();
    cas_init();
    const xmsg_t open = openRequest();
    for (Handler handler : {rm_on_message, ai_on_message, cas_on_message, dt_on_message}) handler(&open);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = prepared();
    (void)ready;
    if (size < 1) return 0;
    std::vector<u8> block(data + 1, data + size);
    // The module's resources of one input do not stay for the next.
    for (size_t i = PROXY_HOST_RESOURCES; i < PROXY_MAX_RESOURCES; ++i) g_tab_ress[i] = proxy_ress_t{};
    if (data[0] % 6 == 5) {
        on_menu_last(block.empty() ? nullptr : block.data(), static_cast<u32>(block.size()), data[0] & 0x80);
        return 0;
    }
    if (block.empty()) return 0;
    xmsg_t msg{};
    msg.type = APP_APDU;
    msg.m_bd.m_app_apdu.tcid = 1;
    msg.m_bd.m_app_apdu.ssnb = kSession;
    msg.m_bd.m_app_apdu.length = block.size();
    msg.m_bd.m_app_apdu.m_pbApdu = block.data();
    const Handler handlers[] = {rm_on_message, ai_on_message, cas_on_message, dt_on_message, hc_on_message};
    handlers[data[0] % 6](&msg);
    return 0;
}
