/*
 * Takes a module's tune requests from the CI proxy and passes the four ids they carry to a
 * registered channel-change callback. hc_on_message answers the proxy directly, but posts opens,
 * closes and copied APDUs to one queue, which hc_task works off. That single queue keeps the open
 * flag in step with the APDUs: a tune counts only if the commands queued before it leave the
 * session open. hc_init has to run first, since each post is addressed to the task id it stores.
 */
#include "ci_hc.h"

#include <atomic>
#include <cstring>

#include "byte_reader.h"
#include "ci_apdu.h"
#include "ci_apdu_walk.h"
#include "ci_proxy.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_HOST_CONTROL;
constexpr u32 kTuneBodyLength = 8;
constexpr u8 kSlots = 2;

// Shared between hc_init, the posting functions and the task; started stays true once set, so the
// semaphore and the task are created a single time.
struct HcState {
    std::atomic<bool> started{false};
    u8 stop = 0;
    u32 taskId = 0;
    KS_Sem_t sem = 0;
};
HcState s_stHc;
// Written by "hc" (open and close, in the order the proxy saw them) and by hc_init.
std::atomic<bool> s_bHcSessionOpen{false};
// Atomic because the setter may run on another thread than hc_task; null means that no one wants
// tunes.
std::atomic<CiHcChangeChannelFun_t> s_changeChannel{nullptr};

// Runs on hc_task for each queued APDU. The gate is the one open flag: ssnb goes to the trace and
// is not compared with an open session. With the flag down the APDU is dropped without a trace of
// its own.
void HcSessParseAPDU(u8 slot, u16 ssnb, const u8 *apdu, u32 length) {
    diag_printf_info(kTraceModule, "HcSessParseAPDU entry u8SlotId = %d, u16Ssnb = %d, pu8Apdu = %p, u32Len = %d\r\n",
                     slot, ssnb, static_cast<const void *>(apdu), static_cast<int>(length));
    // kSlots is 2, so slots 0 and 1 pass; this must stay ahead of the semaphore wait, as the early
    // return does not release it.
    if (slot >= kSlots) {
        diag_printf_error(kTraceModule, "HcSessParseAPDU found u32SlotId error\r\n");
        return;
    }
    KS_OsSemWait(&s_stHc.sem, KS_WAIT_FOREVER);
    if (s_bHcSessionOpen.load()) {
        u32 tag = 0;
        u32 bodyLength = 0;
        // The copy holds the whole APDU (checked when it was made).
        const u8 *body = decode_apdu(apdu, length, &tag, &bodyLength);
        // A body that could not be decoded (null) takes the same error branch as a foreign tag.
        if (body && tag == APDU_TAG_HC_TUNE) {
            diag_printf_info(kTraceModule, "HcSessParseAPDU receive HC_TUNE\r\n");
            // Four 16-bit ids make exactly 8 bytes; a tune of another length, say 6, is ignored
            // and the callback is not called.
            if (bodyLength == kTuneBodyLength) {
                zeb::ByteReader reader(body, bodyLength);
                const u16 networkId = reader.u16();
                const u16 originalNetworkId = reader.u16();
                const u16 transportStreamId = reader.u16();
                const u16 serviceId = reader.u16();
                diag_printf_info(kTraceModule, "HcSessParseAPDU() - NID[%d], ONID[%d], TSId[%d], SID[%d]\r\n",
                                 networkId, originalNetworkId, transportStreamId, serviceId);
                // Loaded once into a local, so that clearing the callback between the test and the
                // call cannot lead to a call through null. The callback runs on this task with the
                // semaphore held: while it works, later opens, closes and tunes wait in the queue.
                if (CiHcChangeChannelFun_t fun = s_changeChannel.load()) {
                    fun(networkId, originalNetworkId, transportStreamId, serviceId);
                }
            }
        } else {
            diag_printf_error(kTraceModule, "HcSessParseAPDU receive error APDU tag\r\n");
        }
    }
    KS_OsSemRelease(&s_stHc.sem);
    diag_printf_info(kTraceModule, "HcSessParseAPDU return\r\n");
}

void hc_task(void *entry) {
    diag_printf_info(kTraceModule, "hc_task entry pParam = %p\r\n", entry);
    diag_printf_info(kTraceModule, "hc_task start\r\n");
    // Its own id, known before it runs (hc_init stores it only once the task exists).
    const u32 taskId = static_cast<KS_TaskEntry_t *>(entry)->taskId;
    while (s_stHc.stop != 1) {
        hc_msg_t msg{};
        if (KS_ReceiveQueueByTaskid(taskId, &msg, KS_WAIT_FOREVER) != KS_QUEUE_SENT) {
            diag_printf_error(kTraceModule, "hc_task recv msg error\r\n");
            // Nothing was received, so msg holds no command and no buffer to free.
            continue;
        }
        switch (msg.cmd) {
            case HC_CMD_CLOSE:
                diag_printf_info(kTraceModule,
                                 "hc_task receive close session APDU, stMsg.m_u8Slotnb = %d, stMsg.m_u16Ssnb = %d\r\n",
                                 msg.m_u8Slotnb, msg.m_u16Ssnb);
                s_bHcSessionOpen.store(false);
                break;
            case HC_CMD_OPEN:
                s_bHcSessionOpen.store(true);
                break;
            case HC_CMD_APDU:
                HcSessParseAPDU(msg.m_u8Slotnb, msg.m_u16Ssnb, msg.apdu, msg.length);
                // The task owns the copy made by HcAPDURecv and frees it whether or not the APDU
                // was acted on.
                KS_Free(msg.apdu);
                break;
            default:
                diag_printf_error(kTraceModule, "hc_task recv unknowed msg\r\n");
                KS_Free(msg.apdu);
                break;
        }
    }
    diag_printf_info(kTraceModule, "hc_task return\r\n");
}

}  // namespace

extern "C" {

// Can be called before or after hc_init, which leaves the pointer alone; null turns the hand-over
// off, and tunes are then just traced.
void CiHcSetChangeChannelFun(CiHcChangeChannelFun_t fun) { s_changeChannel.store(fun); }

// Returns 0 after the first start and 1 on later calls, which change nothing: exchange lets a
// single caller through even if two arrive together.
int hc_init(void) {
    diag_printf_info(kTraceModule, "hc_init() - entry\r\n");
    if (s_stHc.started.exchange(true)) {
        diag_printf_error(kTraceModule, "hc_init have run\r\n");
        return 1;
    }
    s_stHc.stop = 0;
    s_bHcSessionOpen.store(false);
    // Created before the task, which waits on it as soon as an APDU is queued.
    KS_OsSemCreate(&s_stHc.sem, "hcSem", 1);
    s_stHc.taskId = KS_CreateTask("hc", hc_task, 0, 0, 20480, 81, KS_QUEUE_WAIT, sizeof(hc_msg_t), 50, 1, 13);
    diag_printf_info(kTraceModule, "hc_init finish\r\n");
    diag_printf_info(kTraceModule, "hc_init() - return\r\n");
    return 0;
}

// Runs on the caller's thread and does no more than check, copy and post. The copy is needed
// because the task parses the APDU later, when the caller's message may be gone.
void HcAPDURecv(u8 slot, u16 ssnb, const u8 *apdu, u32 apduLength) {
    diag_printf_info(kTraceModule, "HcAPDURecv entry, u8CISlot = %d, u16SessionNB = %d, pu8RxAPDU = %p\r\n", slot, ssnb,
                     static_cast<const void *>(apdu));
    // The copy is what the APDU claims, and that must lie within the message.
    const u32 total = zeb::ci::wholeApduLength(apdu, apduLength);
    if (total == 0) {
        diag_printf_error(kTraceModule, "HcAPDURecv length error in apdu\r\n");
        return;
    }
    auto *copy = static_cast<u8 *>(KS_Malloc(static_cast<int>(total)));
    if (!copy) return;
    std::memcpy(copy, apdu, total);
    hc_msg_t msg{};
    msg.cmd = HC_CMD_APDU;
    msg.m_u8Slotnb = slot;
    msg.m_u16Ssnb = ssnb;
    msg.apdu = copy;
    msg.length = total;
    // Ownership passes to hc_task only when the post succeeds; otherwise the copy has to be freed
    // here or it leaks.
    if (KS_SendQueueByTaskid(s_stHc.taskId, &msg) != KS_QUEUE_SENT) KS_Free(copy);
}

namespace {

// Opens and closes carry no buffer: apdu stays null from the zeroed message, and the task frees
// nothing for these two commands.
bool postSessionCommand(u32 cmd, u8 slot, u16 ssnb) {
    hc_msg_t msg{};
    msg.cmd = cmd;
    msg.m_u8Slotnb = slot;
    msg.m_u16Ssnb = ssnb;
    return KS_SendQueueByTaskid(s_stHc.taskId, &msg) == KS_QUEUE_SENT;
}

}  // namespace

// The session does not close at once: the flag drops when the task reaches the command, so APDUs
// queued earlier are still handled as belonging to an open session.
void HcSessionCloseReq(u8 slot, u16 ssnb) {
    diag_printf_info(kTraceModule, "HcSessionCloseReq entry, u8CISlot = %d, u16SessionNB = %d\r\n", slot, ssnb);
    if (!postSessionCommand(HC_CMD_CLOSE, slot, ssnb)) {
        diag_printf_error(kTraceModule, "HcSessionCloseReq send msg failed\r\n");
    }
    diag_printf_info(kTraceModule, "HcSessionCloseReq return\r\n");
}

int hc_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    switch (msg->type) {
        case APP_OPEN_SS_REQ:
            diag_printf_info(kTraceModule, "hc_on_message() - APP_OPEN_SS_REQ received, ssnb=%d\r\n",
                             msg->m_bd.open_ss_req.ssnb);
            // Every request is accepted, as no session table is kept that could fill up. An APDU
            // that comes in through this function afterwards is queued behind the open posted
            // below and so finds the flag set.
            proxy_answer_open_ss(msg, CI_SS_OK);
            // Through the task's queue: a close still waiting there must not undo this open.
            if (!postSessionCommand(HC_CMD_OPEN, 0, msg->m_bd.open_ss_req.ssnb)) {
                diag_printf_error(kTraceModule, "hc_on_message() - open not posted\r\n");
            }
            diag_printf_info(kTraceModule, "hc_on_message() - will send APP_OPEN_SS_RSP to PROXY\r\n");
            break;
        case APP_SS_BROKEN:
            HcSessionCloseReq(0, msg->m_bd.session.ssnb);
            break;
        case APP_APDU: {
            // A message may carry several APDUs: each is handled on its own, in order.
            const u16 ssnb = msg->m_bd.m_app_apdu.ssnb;
            const auto handOn = [&](const u8 *apdu, u32 length) { HcAPDURecv(0, ssnb, apdu, length); };
            if (!zeb::ci::splitApdus(msg->m_bd.m_app_apdu.m_pbApdu, app_apdu_length(msg), handOn)) {
                diag_printf_error(kTraceModule, "hc_on_message() - length error in apdu\r\n");
            }
            break;
        }
        case APP_TMPEND: {
            // The timer carries the session number as its parameter, cut to the 16 bits of an
            // ssnb.
            const u16 ssnb = static_cast<u16>(msg->m_bd.timer.param);
            diag_printf_info(kTraceModule,
                             "hc_on_message() - is timer event, will send APP_CLOSE_SS_REQ to PROXY, ssnb=%d\r\n",
                             ssnb);
            // Both sides are told: this one stops taking tunes by the queued close, and the proxy
            // is asked to end the session itself.
            HcSessionCloseReq(0, ssnb);
            proxy_request_close(ssnb);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // extern "C"
