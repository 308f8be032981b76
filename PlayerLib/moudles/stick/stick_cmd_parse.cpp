/*
 * Turns the bytes received from the stick into calls to the modules that use the replies. MsgFeed
 * appends received bytes to what the shared buffer msg still holds, MsgParse takes the complete
 * frames out, and each APDU passes through handleApdu and ProcessSASAsyncMessage to dispatch.
 * Between calls the state is msg plus the kept length, so the caller must pass the returned length
 * into the next MsgFeed.
 */
#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "ccamsg.h"
#include "ci_apdu.h"
#include "ks_trace.h"
#include "sas_upgrade.h"
#include "stick_cmd_channel.h"
#include "stick_cmd_frame.h"
#include "stick_info.h"
#include "tuner.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;

// The reassembly buffer; only the USB command reader thread touches it.
u8 msg[CAM_CMD_MSG_BUFFER_SIZE];

// An APDU with another tag, or too short to hold a tag, is ignored without a trace.
void handleApdu(const u8 *apdu, u32 length) {
    zeb::ByteReader reader(apdu, length);
    if (reader.u24() != APDU_TAG_SAS_ASYNC_MSG || !reader.ok()) return;
    u32 tag = 0;
    u32 bodyLength = 0;
    const u8 *body = decode_apdu(apdu, length, &tag, &bodyLength);
    if (!body) return;
    // The private data is checked against the frame, whatever the length_field says.
    ProcessSASAsyncMessage(body, static_cast<u32>(apdu + length - body));
}

void dispatch(u16 privateTag, const u8 *data, u16 length) {
    if (SAS_IsTunerReplyTag(privateTag)) {
        Tuner_SASNotifyRsp(privateTag, data, length);
        return;
    }
    switch (privateTag) {
    case SAS_PRIVATE_TAG_REPLY_STICK_INFO:
        SAS_Dongle_SaveDongleInfo(data, length);
        break;
    case SAS_PRIVATE_TAG_REPLY_CUSTOMISE_INFO:
        SAS_Dongle_SaveCustomiseInfo(data, length);
        break;
    case SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE:
        if (CCAMsg_SasDataProc(data, length) != 0) {
            diag_printf_error(kTraceModule, "ProcessSASAsyncMessage() - CCAMsg_SasDataProc failed.\r\n");
        }
        break;
    case SAS_PRIVATE_TAG_REPLY_STICK_TYPE:
    case SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST:
    case SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK:
    case SAS_PRIVATE_TAG_REPLY_LOADER_REQUEST:
        SAS_UPGRADE_Process(privateTag, data, length);
        break;
    default:
        break;
    }
}

}  // namespace

extern "C" {

u32 MsgParse(u32 total) { return zeb::stick::takeFrames(msg, total, sizeof msg, handleApdu); }

u32 MsgFeed(u32 kept, const u8 *data, u32 length) {
    // Keeps the copy below inside msg. With kept equal to the buffer size the first round copies
    // nothing, and MsgParse then makes room for the next.
    kept = std::min<u32>(kept, sizeof msg);
    while (data && length > 0) {
        // What MsgParse keeps is always below the buffer's size, so every round takes bytes.
        const u32 take = std::min<u32>(length, sizeof msg - kept);
        std::memcpy(msg + kept, data, take);
        kept = MsgParse(kept + take);
        data += take;
        length -= take;
    }
    return kept;
}

int ProcessSASAsyncMessage(const u8 *body, u32 size) {
    zeb::ByteReader reader(body, size);
    reader.u8();  // message_nb
    const u16 messageLen = reader.u16();
    const u16 privateTag = reader.u16();
    const u16 privateLen = reader.u16();
    if (!reader.ok()) {
        diag_printf_error(kTraceModule, "ProcessSASAsyncMessage()- message of %u bytes too short\r\n", size);
        return -1;
    }
    // The message must hold exactly one private message: its 4 head bytes plus the data, so
    // private_len 10 needs message_len 14. A second private message behind the first fails this
    // test.
    if (messageLen != privateLen + 4u) {
        diag_printf_error(kTraceModule, "ProcessSASAsyncMessage()- error len. message_len = %d, private_len = %d\r\n",
                          messageLen, privateLen);
        return -1;
    }
    const u8 *data = reader.bytes(privateLen);
    if (!data) {
        diag_printf_error(kTraceModule, "ProcessSASAsyncMessage()- private_len = %d runs past the frame\r\n",
                          privateLen);
        return -1;
    }
    diag_printf_info(kTraceModule, "ProcessSASAsyncMessage()- start private_tag:0x%x\r\n", privateTag);
    dispatch(privateTag, data, privateLen);
    // 0 means the message was well formed; it is also returned for a tag dispatch ignores and when
    // a handler fails.
    return 0;
}

}  // extern "C"
