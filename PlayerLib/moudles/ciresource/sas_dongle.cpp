// The stick application on the specific application support resource: QURTVEXA. Its session is
// stored when the module confirms it; the private messages it carries go to the receivers of
// their tags, as those of the command channel do.

#include <atomic>
#include <cstring>

#include "byte_reader.h"
#include "ccamsg.h"
#include "ci_sas.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "sas_upgrade.h"
#include "stick_cmd_channel.h"
#include "stick_info.h"
#include "tuner.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;
constexpr u8 sas_dongle_AppId[SAS_APP_ID_SIZE] = {'Q', 'U', 'R', 'T', 'V', 'E', 'X', 'A'};

// The confirmed session: written on task "sas", read by the senders on their tasks. Slot, session
// number and whether one was confirmed travel as one value.
constexpr u64 kSessionKnown = u64{1} << 32;
// Zero lacks the kSessionKnown bit, so it equals no result of sessionValue(), not even the one for
// slot 0 and session 0. Messages are therefore refused until a connect has stored a value.
std::atomic<u64> st_sas_dongle_sess{0};

// Bits 0 to 15 hold the session number, bits 16 to 31 the slot and bit 32 the mark: slot 1 with
// session 5 gives 0x100010005.
u64 sessionValue(u16 slot, u16 ssnb) { return kSessionKnown | (u64{slot} << 16) | ssnb; }

void dispatch(u16 privateTag, const u8 *data, u16 length) {
    if (SAS_IsTunerReplyTag(privateTag)) {
        Tuner_SASNotifyRsp(privateTag, data, length);
        return;
    }
    switch (privateTag) {
        case SAS_PRIVATE_TAG_REPLY_STICK_INFO:
            // The stick info goes to two receivers, the upgrade code before the store; both get
            // the same bytes, which still lie in the caller's buffer.
            SAS_UPGRADE_Process(privateTag, data, length);
            SAS_Dongle_SaveDongleInfo(data, length);
            break;
        case SAS_PRIVATE_TAG_REPLY_STICK_TYPE:
        case SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK:
        case SAS_PRIVATE_TAG_REPLY_LOADER_REQUEST:
            SAS_UPGRADE_Process(privateTag, data, length);
            break;
        case SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE:
            if (CCAMsg_SasDataProc(data, length) != 0) {
                diag_printf_error(kTraceModule, "SAS_Dongle_Callback() - CCAMsg_SasDataProc failed.\r\n");
            }
            break;
        case SAS_PRIVATE_TAG_REPLY_CUSTOMISE_INFO:
            SAS_Dongle_SaveCustomiseInfo(data, length);
            break;
        default:
            diag_printf_error(kTraceModule, "SAS_Dongle_Callback()-other tag 0x%x.\r\n", privateTag);
            break;
    }
}

}  // namespace

extern "C" {

int SAS_Dongle_Init(void) { return SAS_AddSasApplication(SAS_Dongle_Callback, sas_dongle_AppId); }

int SAS_Dongle_SendMsgByte(u16 privateTag, const u8 *data, u32 length) {
    // private_len is 16 bits.
    if (!data || length == 0 || length > 0xFFFF - 4) {
        diag_printf_error(kTraceModule, "SAS_Dongle_SendMsg()- invalid parameters \r\n");
        return -1;
    }
    zeb::ByteWriter message;
    // The private message is tag, length, then payload, so 3 payload bytes make a 7-byte message.
    // The limit above keeps the whole message, header included, within 0xFFFF bytes.
    message.u16(privateTag).u16(static_cast<u16>(length)).bytes(data, length);
    // One load feeds both arguments, so the slot and the session number belong to the same connect
    // even if a new one is stored meanwhile.
    const u64 session = st_sas_dongle_sess.load();
    return SAS_SendMsg(static_cast<u8>(session >> 16), static_cast<u16>(session), message.data().data(),
                       static_cast<u32>(message.size()));
}

int SAS_Dongle_Callback(u16 slot, u16 ssnb, u8 dataType, const u8 *data, u32 length) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "SAS_Dongle_Callback()- invalid parameters \r\n");
        return -1;
    }
    if (dataType == SAS_DATA_CONNECTED) {
        if (length < SAS_APP_ID_SIZE || std::memcmp(data, sas_dongle_AppId, SAS_APP_ID_SIZE) != 0) {
            diag_printf_error(kTraceModule, "SAS_Dongle_Callback()- invalid data.\r\n");
            return -1;
        }
        diag_printf_info(kTraceModule, "SAS_Dongle_Callback()- connect.\r\n");
        // Stored before the event goes out, so a task that the event wakes already finds the
        // session when it sends.
        st_sas_dongle_sess.store(sessionValue(slot, ssnb));
        EVENT_SendEvent(EVENT_STICK_READY, nullptr, 0);
        return 0;
    }
    if (dataType != SAS_DATA_MESSAGE) return 0;
    // Slot and number must both match the last confirmed session; a message on a session that a
    // later connect has replaced is refused.
    if (st_sas_dongle_sess.load() != sessionValue(slot, ssnb)) {
        diag_printf_error(kTraceModule, "SAS_Dongle_Callback()- the sas session is not connected.\r\n");
        return -1;
    }
    zeb::ByteReader reader(data, length);
    // One message can carry several items back to back. An item whose length runs past the data
    // ends the loop, as do fewer than 4 left-over bytes; the items before it have been dispatched
    // by then, and the result is still 0.
    while (reader.remaining() >= 4) {
        const u16 privateTag = reader.u16();
        const u16 privateLen = reader.u16();
        const u8 *privateData = reader.bytes(privateLen);
        if (!privateData) break;
        dispatch(privateTag, privateData, privateLen);
    }
    return 0;
}

}  // extern "C"
