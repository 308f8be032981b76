/*
 * Checks incoming messages for the player and turns one accepted kind into a forced channel scan
 * event. CCAMsg_SasDataProc queues a message to the module task, CCAMsg_Task takes it off the
 * queue, and CCAMsg_Parse checks length, destination, CRC, type and recovery before it sends the
 * event. The sender addresses the task through g_taskId, which stays 0 until CCAMsg_Init has
 * created the task, so CCAMsg_Init has to run first. A message that fails a check is traced and
 * dropped, and the sender does not hear of it.
 */
#include <algorithm>
#include <array>
#include <mutex>

#include "byte_reader.h"
#include "ccamsg.h"
#include "ccamsg_file.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_MSG_STORE;
constexpr u32 kDestinationDecoder = 1;
constexpr u32 kTypeDecoderControl = 5;
constexpr u32 kRecoveryRescan = 2;
// Header (destination and length) and CRC around the body.
constexpr u32 kFrameBytes = 4;
constexpr u32 kTracedBytes = 32;

u32 g_taskId = 0;

const std::array<u16, 256> &crcTable() {
    static const std::array<u16, 256> table = [] {
        std::array<u16, 256> t{};
        for (u32 i = 0; i < 256; ++i) {
            u16 value = static_cast<u16>(i);
            // Shifts right with the reflected polynomial 0xA001, so the low bit leaves first.
            // Entry 1 becomes 0xA001, then 0xF001 and so on, until it is 0xC0C1 after eight steps.
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? static_cast<u16>((value >> 1) ^ 0xA001) : static_cast<u16>(value >> 1);
            t[i] = value;
        }
        return t;
    }();
    return table;
}

}  // namespace

extern "C" {

u16 CRCCode16(const u8 *data, u32 length) {
    const std::array<u16, 256> &table = crcTable();
    u16 crc = 0;
    for (u32 i = 0; data && i < length; ++i) crc = static_cast<u16>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void CCAMsg_Parse(const u8 *message, u32 length) {
    zeb::ByteReader reader(message, length);
    diag_printf_bytes_speclev(kTraceModule, 4, message, std::min(length, kTracedBytes), "[CCAMsg_Parse]:");
    // Every message carries at least its header and CRC; a shorter one has no fields to read.
    if (length < kFrameBytes) {
        diag_printf_error(kTraceModule, "%s invalid length. wMsgLength:%d, dwLen:%d\n", "CCAMsg_Parse", 0,
                          static_cast<int>(length));
        return;
    }
    const u16 head = reader.u16();
    const u32 destination = head >> 12;
    const u32 bodyLength = head & 0x0FFF;
    if (destination != kDestinationDecoder) {
        diag_printf_error(kTraceModule, "not proc msgType:%d in Player Side.\n", static_cast<int>(destination));
        return;
    }
    // The low 12 bits count the body alone. A 6-byte message with head 0x1002 has destination 1
    // and body length 2, and 2 + 4 matches its length.
    if (length != bodyLength + kFrameBytes) {
        diag_printf_error(kTraceModule, "%s invalid length. wMsgLength:%d, dwLen:%d\n", "CCAMsg_Parse",
                          static_cast<int>(bodyLength), static_cast<int>(length));
        return;
    }
    const u8 *body = reader.bytes(bodyLength);
    const u16 crc = reader.u16();
    // The CRC covers the two header bytes as well as the body, hence bodyLength + 2.
    if (!reader.ok() || CRCCode16(message, bodyLength + 2) != crc) {
        diag_printf_error(kTraceModule, "%s CRC Fail\n", "CCAMsg_Parse");
        return;
    }
    zeb::ByteReader fields(body, bodyLength);
    const u32 type = fields.u8() >> 4;
    const u32 recovery = fields.u8() >> 4;
    if (!fields.ok() || type != kTypeDecoderControl) {
        diag_printf_error(kTraceModule, "%s invalid msg Type:%d!\n", "CCAMsg_Parse", static_cast<int>(type));
    } else if (recovery != kRecoveryRescan) {
        diag_printf_error(kTraceModule, "%s invalid recovery Type:%d!\n", "CCAMsg_Parse", static_cast<int>(recovery));
    } else {
        EVENT_SendEvent(EVENT_CHANNEL_FORCE_SCAN, nullptr, 0);
    }
}

void CCAMsg_Task(void *entry) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(entry)->taskId;
    for (;;) {
        KS_QueueShortMsg_t msg{};
        if (KS_ReceiveQueueByTaskid(taskId, &msg, KS_WAIT_FOREVER) != KS_QUEUE_SENT) continue;
        CCAMsg_Parse(static_cast<const u8 *>(msg.payload), msg.length);
        // The task owns each received payload and frees it after parsing, so CCAMsg_Parse must not
        // keep a pointer into it.
        KS_Free(msg.payload);
    }
}

int CCAMsg_SasDataProc(const u8 *message, u32 length) {
    if (!message || length == 0) return -1;
    const int rc = KS_SendShortMsg(g_taskId, message, length, kTraceModule);
    if (rc == -1) {
        diag_printf_error(kTraceModule, "%s fail to KS_Malloc( memory. \r\n", "CCAMsg_SasDataProc");
        return -1;
    }
    if (rc != KS_QUEUE_SENT) {
        diag_printf_error(kTraceModule, "%s send CCAMsg to task failed. \r\n", "CCAMsg_SasDataProc");
        return -1;
    }
    return 0;
}

int CCAMsg_Init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // A file that cannot be prepared only skips the start notice; the task is created either
        // way.
        if (ccamsg::prepareFile() == 0 && ccamsg::hasNewNormal()) ccamsg::startNotice();
        g_taskId = KS_CreateModuleTask("ccamsg", CCAMsg_Task, 131072, sizeof(KS_QueueShortMsg_t));
    });
    return 0;
}

}  // extern "C"
