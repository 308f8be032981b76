/*
 * Builds the commands for the stick and writes them to the USB command channel. A request is
 * wrapped from the inside out: private message, async head in send_message_byte, tag and
 * length_field in http_send_apdu_body, frame head in MsgSend. Each of these layers copies its
 * input into a larger block of its own, so callers keep ownership of what they pass.
 * sas_send_tuner_lock instead lays out its whole APDU on the stack and goes straight to MsgSend,
 * where a lock keeps the frames of different threads apart.
 */
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "ci_apdu.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "stick_cmd_channel.h"
#include "stick_cmd_frame.h"
#include "tuner.h"
#include "usb_link.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;
constexpr u32 kPrivateHeadSize = 4;      // u16 private_tag, u16 private_len
constexpr u32 kAsyncHeadSize = 3;        // message_nb, u16 message_len
constexpr u32 kTuneBodySize = 16;
// 3 + 1 + 3 + 4 + 16 bytes, in that order.
constexpr u32 kTuneApduSize = 27;        // tag, 1-byte length_field, async head, private head, body
// A one-byte length_field holds at most 0x7F, which limits the tuning record to 116 bytes.
constexpr u32 kMaxTuneRecord = 0x7F + 4 - 15;
constexpr u32 kMaxMessageLength = 0xFFFF;
// Largest block KS_Malloc can give, with room for the heads built around it.
constexpr u32 kMaxBlock = INT_MAX - 64;

// Frames of different threads must not interleave when a write comes back short.
// Lock order: taken alone.
std::mutex g_frameWriteLock;

using KsBlock = std::unique_ptr<u8, void (*)(void *)>;

// The size is 64 bits wide so that callers can add their heads without wrapping; a size above
// kMaxBlock gives an empty block, just as a failed KS_Malloc does. The block frees itself on every
// return path.
KsBlock allocate(u64 size) {
    return KsBlock(static_cast<u8 *>(size <= kMaxBlock ? KS_Malloc(static_cast<int>(size)) : nullptr), KS_Free);
}

}  // namespace

extern "C" {

int MsgSend(const u8 *apdu, u32 length) {
    if (!apdu && length) return -1;
    const u32 frameSize = length + CAM_CMD_FRAME_HEAD_SIZE;
    // For a length near the u32 limit frameSize above would wrap, but the 64-bit sum here is then
    // refused, so frameSize is used only when it is exact.
    KsBlock frame = allocate(u64{length} + CAM_CMD_FRAME_HEAD_SIZE);
    if (!frame) {
        diag_printf_error(kTraceModule, "MsgSend() - malloc err\n");
        return -1;
    }
    zeb::stick::writeFrameHead(frame.get(), length);
    if (length) std::memcpy(frame.get() + CAM_CMD_FRAME_HEAD_SIZE, apdu, length);

    std::lock_guard<std::mutex> writing(g_frameWriteLock);
    u32 sent = 0;
    // A short write continues behind the bytes already sent. The time-out applies to each write,
    // not to the whole frame, and a result of 0 ends the loop as an error because it would
    // otherwise spin without progress.
    while (sent < frameSize) {
        const int result = CamUsbWriteCmd(frame.get() + sent, frameSize - sent, CAM_CMD_WRITE_TIMEOUT_MS);
        if (result <= 0) {
            diag_printf_error(kTraceModule, "MsgSend() - send error,sendlen is %d\n", result);
            return -1;
        }
        sent += static_cast<u32>(result);
    }
    return 0;
}

int http_send_apdu_body(u32 tag, const u8 *body, u32 length) {
    if (!body && length) return -1;
    // Without a destination the call only yields the size of the length_field, which is needed to
    // size the block before anything is written.
    const u8 fieldSize = asnWriteApduLengthField(nullptr, length);
    KsBlock apdu = allocate(u64{length} + APDU_TAG_SIZE + fieldSize);
    if (!apdu) {
        diag_printf_error(kTraceModule, "http_send_apdu_body()- malloc err\n");
        return -1;
    }
    asnWriteInt24(apdu.get(), tag);
    asnWriteApduLengthField(apdu.get() + APDU_TAG_SIZE, length);
    if (length) std::memcpy(apdu.get() + APDU_TAG_SIZE + fieldSize, body, length);
    const int result = MsgSend(apdu.get(), APDU_TAG_SIZE + fieldSize + length);
    if (result != 0) diag_printf_error(kTraceModule, "http_send_apdu_body() - failed to send capmt, ret = %d\r\n", result);
    return result;
}

int send_message_byte(const u8 *privateMsg, u32 length) {
    if ((!privateMsg && length) || length > kMaxMessageLength) {
        // message_len is 16 bits: a longer message would go out with a wrong length.
        diag_printf_error(kTraceModule, "send_message_byte() - invalid message of %u bytes\r\n", length);
        return -1;
    }
    // The sum cannot wrap, since length is at most 0xFFFF here.
    KsBlock body = allocate(length + kAsyncHeadSize);
    if (!body) {
        diag_printf_error(kTraceModule, "send_message_byte() - malloc err\n");
        return -1;
    }
    body.get()[0] = 0;  // message_nb
    asnWriteInt16(body.get() + 1, static_cast<u16>(length));
    if (length) std::memcpy(body.get() + kAsyncHeadSize, privateMsg, length);
    return http_send_apdu_body(APDU_TAG_SAS_ASYNC_MSG, body.get(), length + kAsyncHeadSize);
}

// Reads exactly 4 bytes from word, so a string such as "GCIN" goes out without its terminator. The
// 8-byte message grows to 11 bytes with the async head, 15 with tag and length_field, and 22 with
// the frame head.
int sas_send_request_by_private_tag(u16 privateTag, const void *word) {
    if (!word) return -1;
    u8 message[kPrivateHeadSize + 4];
    asnWriteInt16(message, privateTag);
    asnWriteInt16(message + 2, 4);
    std::memcpy(message + kPrivateHeadSize, word, 4);
    const int result = send_message_byte(message, sizeof message);
    if (result != 0) diag_printf_error(kTraceModule, "sas_send_request_by_private_tag() - failed to send, ret = %d\r\n", result);
    return result;
}

int sas_send_tuner_lock(const void *record, u32 length) {
    if (!record || length < kTuneBodySize || length > kMaxTuneRecord) {
        diag_printf_error(kTraceModule, "sas_send_tuner_lock() - invalid param.\r\n");
        return -1;
    }
    const auto *bytes = static_cast<const u8 *>(record);
    TunerBaseParam_t tuning;
    std::memcpy(&tuning, bytes, sizeof tuning);

    // Sized for the largest record: 27 + 116 - 16 + 4 = 131 bytes, which is the 4 bytes of tag and
    // length_field plus the 0x7F that field can express.
    u8 apdu[kTuneApduSize + kMaxTuneRecord - kTuneBodySize + kPrivateHeadSize] = {};
    asnWriteInt24(apdu, APDU_TAG_SAS_ASYNC_MSG);
    apdu[4] = 0;  // message_nb
    asnWriteInt16(apdu + 7, SAS_PRIVATE_TAG_TUNER_LOCK);
    asnWriteInt16(apdu + 9, kTuneBodySize);
    asnWriteInt32(apdu + 11, tuning.m_dwFrqn * 1000u);
    asnWriteInt32(apdu + 15, tuning.m_dwSecondParam);
    asnWriteInt32(apdu + 19, tuning.m_dwPlpWord);
    std::memcpy(apdu + 23, bytes + 12, 4);  // bandwidth, tuner type, reserved as stored
    u32 size = kTuneApduSize;
    if (length > kTuneBodySize) {
        // The record's extra bytes ride as a second private message with tag 0.
        asnWriteInt16(apdu + size, 0);
        asnWriteInt16(apdu + size + 2, static_cast<u16>(length - kTuneBodySize));
        std::memcpy(apdu + size + kPrivateHeadSize, bytes + kTuneBodySize, length - kTuneBodySize);
        // 27 bytes, 4 for the second head and length - 16 of extra data: a 20-byte record gives
        // 35.
        size = length + 15;
    }
    // Both lengths wait until here because the optional second message changes size. The
    // length_field counts what follows it and message_len what follows the async head: 23 and 20
    // for a 16-byte record, 31 and 28 for a 20-byte one.
    apdu[3] = static_cast<u8>(size - 4);
    asnWriteInt16(apdu + 5, static_cast<u16>(size - 7));
    const int result = MsgSend(apdu, size);
    if (result != 0) {
        diag_printf_error(kTraceModule, "sas_send_tuner_lock() - failed to send capmt, ret = %d\r\n", result);
        return -1;
    }
    return 0;
}

int sas_send_pid_ca_pmt(const u8 *apdu, u32 length) {
    diag_printf_info(kTraceModule, "[CMD_CHECK]sas_send_pid_ca_pmt() - enter\r\n");
    constexpr u32 kCaPmtHead = kPrivateHeadSize + 2;
    // Leaves room for the 6 head bytes, so the largest CA PMT, 65529 bytes, makes a message of
    // exactly 0xFFFF, the most send_message_byte accepts.
    if ((!apdu && length) || length > kMaxMessageLength - kCaPmtHead) {
        diag_printf_error(kTraceModule, "sas_send_pid_ca_pmt() - invalid CA PMT of %u bytes\r\n", length);
        return -1;
    }
    KsBlock message = allocate(length + kCaPmtHead);
    if (!message) {
        diag_printf_error(kTraceModule, "sas_send_pid_ca_pmt() - malloc err\n");
        return -1;
    }
    asnWriteInt16(message.get(), SAS_PRIVATE_TAG_CA_PMT);
    // private_len includes the two zero bytes written next: a 100-byte CA PMT gives private_len
    // 102 in a 106-byte message.
    asnWriteInt16(message.get() + 2, static_cast<u16>(length + 2));
    asnWriteInt16(message.get() + 4, 0);
    if (length) std::memcpy(message.get() + kCaPmtHead, apdu, length);
    const int result = send_message_byte(message.get(), length + kCaPmtHead);
    if (result != 0) diag_printf_error(kTraceModule, "sas_send_pid_ca_pmt() - failed to send pidlist, ret = %d\r\n", result);
    return result;
}

}  // extern "C"
