// The body of an operator text message as the stick sends it (after destination, length and CRC
// were checked): a record comes out only for a kind 0 to 5 and at most 512 bytes of text, and it
// holds exactly the body's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ccamsg.h"
#include "ks_trace.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFF) return 0;
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    IrdMsgInfo_t record;
    if (CCAMsg_ParseTextMessage(body.data(), static_cast<u32>(body.size()), 0xBEEF, &record) != 0) return 0;
    const size_t text = size - CCAMSG_TEXT_HEAD_SIZE;
    if (size < CCAMSG_TEXT_HEAD_SIZE || record.m_wMsgType > CCAMSG_MAX_MSG_TYPE || record.m_wDataLen != text ||
        text > CCAMSG_MAX_TEXT || record.m_bStatus != CCAMSG_STATUS_NEW || record.m_wCrcValue != 0xBEEF ||
        std::memcmp(record.m_szData, body.data() + CCAMSG_TEXT_HEAD_SIZE, text) != 0) {
        std::abort();
    }
    for (size_t i = text; i < sizeof record.m_szData; ++i) {
        if (record.m_szData[i] != 0) std::abort();
    }
    return 0;
}
