/*
 * Connects registered host applications to the module over the proxy's sessions and carries
 * private messages both ways. Proxy events and outgoing messages are only posted here; task "sas"
 * takes them from its queue, finds the session entry by slot and number, and moves it from idle
 * through requested to connected or refused. A connect request offers one application at a time,
 * and the module's confirmation decides whether to connect it, try the next or give up. Incoming
 * messages reach the application through its callback, while outgoing APDUs leave through one
 * outbox. SAS_Init must run before work is posted, whereas applications may register earlier.
 */
#include "ci_sas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "byte_reader.h"
#include "ci_apdu.h"
#include "ci_apdu_walk.h"
#include "ci_proxy.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;
// SAS_connect_cnf: the application id, then the status byte.
constexpr u32 kConnectCnfSize = SAS_APP_ID_SIZE + 1;
// SAS_async_msg's head: message_nb and message_len.
constexpr u32 kAsyncHeadSize = 3;

// One registered application, guarded by s_stSasAppsemLock. An entry is never freed here, so its
// id and callback stay fixed once inUse is set, and session pointers to it stay valid.
struct SasApp {
    u8 inUse = 0;
    // Set by the module's confirmation, not by the request; closing the session clears it so that
    // the application can be offered again.
    u8 connected = 0;
    u8 id[SAS_APP_ID_SIZE] = {};
    SasAppCallback_t callback = nullptr;
};

// Exists from program start: the start-up registers the stick application before SAS_Init.
std::mutex s_stSasAppsemLock;
// Filled from the front, so applications are offered to the module in the order they registered.
std::array<SasApp, SAS_MAX_APPLICATIONS> s_stSasApp;

// One session with the module. A set app pointer means only that the application was offered;
// status tells whether the module accepted it.
struct SasSession {
    std::mutex lock;
    u8 status = SAS_STATUS_IDLE;
    u8 inUse = 0;
    u16 ssnb = 0;
    u8 slot = 0;
    u8 counter = 0;  // message_nb of the next message sent
    SasApp *app = nullptr;
};
// Changed on task "sas" only, each entry under its lock.
std::array<SasSession, SAS_MAX_SESSIONS> s_stSasSession;

std::atomic<bool> s_started{false};
std::atomic<bool> s_taskRuns{false};
// Holds 0 until SAS_Init has created the task; post() reads it for each command.
std::atomic<u32> s_SasTaskid{0};

// Packs slot and session number into the one queue parameter: slot 1 and session 5 give
// 0x00050001, from which slotOf takes 1 and ssnbOf takes 5.
u32 paramOf(u8 slot, u16 ssnb) { return u32{slot} | (u32{ssnb} << 16); }
u8 slotOf(u32 param) { return static_cast<u8>(param & 0xFF); }
u16 ssnbOf(u32 param) { return static_cast<u16>(param >> 16); }

// A session entry together with its held lock, which is dropped when this object goes out of
// scope. After release() the entry pointer is still set and the bool test still true, so fields
// needed later must be copied out first.
struct LockedSession {
    SasSession *entry = nullptr;
    std::unique_lock<std::mutex> lock;
    explicit operator bool() const { return entry != nullptr; }
    SasSession *operator->() const { return entry; }
    void release() {
        if (lock.owns_lock()) lock.unlock();
    }
};

// Locks each entry in turn and lets go of those that don't match, so two session locks are never
// held together. The match comes back still locked; an empty result holds no lock.
LockedSession SAS_SessionLockBySlotIdAndNo(u8 slot, u16 ssnb) {
    for (SasSession &entry : s_stSasSession) {
        std::unique_lock<std::mutex> lock(entry.lock);
        if (entry.inUse && entry.slot == slot && entry.ssnb == ssnb) return LockedSession{&entry, std::move(lock)};
    }
    diag_printf_error(kTraceModule, "SAS_SessionLockBySlotIdAndNo() not found slot %d session %d.\r\n", slot, ssnb);
    return LockedSession{};
}

// Claims the entry under the same lock that showed it free. The caller must still fill in slot and
// ssnb before unlocking, or later lookups won't find the entry.
LockedSession SAS_SessionOpenAndLock() {
    for (SasSession &entry : s_stSasSession) {
        std::unique_lock<std::mutex> lock(entry.lock);
        if (entry.inUse) continue;
        entry.inUse = 1;
        entry.status = SAS_STATUS_IDLE;
        return LockedSession{&entry, std::move(lock)};
    }
    diag_printf_error(kTraceModule, "SAS_SessionOpenAndLock() failed to get the  session  .\r\n");
    return LockedSession{};
}

// Called with the entry's lock held.
void SAS_SessionClose(SasSession &entry) {
    // Must come before entry.app is cleared below, as this pointer is the only way back to the
    // application.
    if (entry.app) {
        std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
        entry.app->connected = 0;
    }
    entry.status = SAS_STATUS_IDLE;
    entry.slot = 0;
    entry.counter = 0;
    entry.ssnb = 0;
    entry.app = nullptr;
    entry.inUse = 0;
}

// The first registered application behind `after` (or from the start) that no session has
// confirmed; attached to the session, whose lock is held. Its id is copied to `id`.
bool attachApplication(SasSession &entry, const SasApp *after, u8 *id) {
    std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
    // With `after` at index 2 the search starts at index 3; with the last entry it starts at the
    // end and finds nothing.
    auto it = after ? s_stSasApp.begin() + (after - s_stSasApp.data()) + 1 : s_stSasApp.begin();
    for (; it != s_stSasApp.end(); ++it) {
        if (!it->inUse || it->connected) continue;
        // Only attaches: connected stays 0 until the module confirms.
        entry.app = &*it;
        std::memcpy(id, it->id, SAS_APP_ID_SIZE);
        return true;
    }
    return false;
}

// What task "sas" sends to the module.
zeb::ci::ProxyOutbox s_toModule;
// How often the task tries again while the proxy's queue is full.
constexpr u32 kToModuleRetryMs = 5;

// Queues first and then flushes, so a new APDU goes behind those still waiting. What can't go now
// is tried again by the task loop.
void sendToModule(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    s_toModule.add(ssnb, tag, body, length);
    s_toModule.flush();
}

void sendConnectRequest(u16 ssnb, const u8 *id) { sendToModule(ssnb, APDU_TAG_SAS_CONNECT_RQST, id, SAS_APP_ID_SIZE); }

}  // namespace

extern "C" void ProcessSASConnectCommand(u8 slot, u16 ssnb) {
    if (slot >= SAS_MAX_SLOTS) {
        diag_printf_error(kTraceModule, "ProcessSASConnectCommand() found u32SlotId error\r\n");
        return;
    }
    // A repeated connect for the same session reuses its entry; only an unknown session takes a
    // new one.
    LockedSession session = SAS_SessionLockBySlotIdAndNo(slot, ssnb);
    if (!session) session = SAS_SessionOpenAndLock();
    if (!session) {
        diag_printf_error(kTraceModule, "ProcessSASConnectCommand() failed , no sas session.\r\n");
        return;
    }
    // Only a newly opened entry is idle here, since this step leaves that state under the same
    // lock.
    if (session->status == SAS_STATUS_IDLE) {
        session->status = SAS_STATUS_REQUESTED;
        session->slot = slot;
        session->ssnb = ssnb;
    }
    u8 id[SAS_APP_ID_SIZE];
    // The connected test comes first so that a repeated connect can't replace the application
    // already attached.
    if (session->status == SAS_STATUS_CONNECTED || !attachApplication(*session.entry, nullptr, id)) {
        session.release();
        diag_printf_error(kTraceModule, "ProcessSASConnectCommand() failed ,  sas application has used.\r\n");
        return;
    }
    // The id is a local copy, so the request can be sent without the session lock.
    session.release();
    sendConnectRequest(ssnb, id);
}

namespace {

void ProcessSASConnectCnfAPDU(LockedSession &session, u8 slot, u16 ssnb, const u8 *body, u32 bodyLength) {
    // The status byte lies behind the id: a shorter confirmation has none.
    if (bodyLength < kConnectCnfSize) {
        diag_printf_error(kTraceModule, "ProcessSASConnectCnfAPDU()- SAS_connect_cnf of %u bytes dropped\r\n",
                          bodyLength);
        return;
    }
    const u8 status = body[SAS_APP_ID_SIZE];
    switch (status) {
        case SAS_CNF_CONNECTED: {
            SasApp *app = session->app;
            // The confirmation must name the application offered last on this session; another id
            // refuses the session.
            if (!app || std::memcmp(body, app->id, SAS_APP_ID_SIZE) != 0) {
                session->status = SAS_STATUS_REFUSED;
                break;
            }
            SasAppCallback_t callback = nullptr;
            {
                // The callback is copied out so that it runs without the table lock. The session
                // lock stays held, so the callback must not call anything that locks this session;
                // SAS_SendMsg only posts and is fine.
                std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
                app->connected = 1;
                callback = app->callback;
            }
            session->status = SAS_STATUS_CONNECTED;
            if (callback) callback(slot, ssnb, SAS_DATA_CONNECTED, body, SAS_APP_ID_SIZE);
            break;
        }
        case SAS_CNF_NO_APPLICATION: {
            u8 id[SAS_APP_ID_SIZE];
            // Goes on behind the application just rejected, leaving the status at requested so
            // that the next confirmation is accepted. With two applications, rejecting the first
            // offers the second; rejecting the second ends the search and refuses the session.
            if (attachApplication(*session.entry, session->app, id)) {
                session.release();
                sendConnectRequest(ssnb, id);
                return;
            }
            session->status = SAS_STATUS_REFUSED;
            break;
        }
        case SAS_CNF_REFUSED:
            session->status = SAS_STATUS_REFUSED;
            break;
        // An unknown status changes nothing: the session stays requested and a later confirmation
        // still counts.
        default:
            diag_printf_error(kTraceModule, "ProcessSASConnectCnfAPDU()- receive error SAS_connect_cnf status %d\r\n",
                              status);
            break;
    }
}

void ProcessAsyncMessage(LockedSession &session, u8 slot, u16 ssnb, const u8 *body, u32 bodyLength) {
    zeb::ByteReader reader(body, bodyLength);
    reader.u8();  // message_nb
    const u16 messageLen = reader.u16();
    // A message_len of 10 needs a body of at least 13 bytes. Extra bytes behind the message are
    // ignored, as the callback gets messageLen bytes only.
    if (!reader.ok() || bodyLength < messageLen + kAsyncHeadSize) {
        diag_printf_error(kTraceModule, "ProcessReceiveSASData()- message_len %d runs past the body\r\n", messageLen);
        return;
    }
    SasAppCallback_t callback = nullptr;
    if (session->app) {
        std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
        callback = session->app->callback;
    }
    if (callback) callback(slot, ssnb, SAS_DATA_MESSAGE, body + kAsyncHeadSize, messageLen);
}

}  // namespace

extern "C" void ProcessReceiveSASData(u8 slot, u16 ssnb, const u8 *apdu, u32 length) {
    if (slot >= SAS_MAX_SLOTS) {
        diag_printf_error(kTraceModule, "ProcessReceiveSASData() found u32SlotId error\r\n");
        return;
    }
    // Checked again here because this handler can also be called without passing through
    // SASAPDURecv.
    if (zeb::ci::wholeApduLength(apdu, length) == 0) return;
    LockedSession session = SAS_SessionLockBySlotIdAndNo(slot, ssnb);
    if (!session) return;
    u32 tag = 0;
    u32 bodyLength = 0;
    const u8 *body = decode_apdu(apdu, length, &tag, &bodyLength);
    if (!body) return;
    if (tag != APDU_TAG_SAS_ASYNC_MSG && tag != APDU_TAG_SAS_CONNECT_CNF) {
        diag_printf_error(kTraceModule, "ProcessReceiveSASData()- receive error APDU tag\r\n");
        return;
    }
    // Messages belong to a connected session, confirmations to one that asked.
    const bool isMessage = tag == APDU_TAG_SAS_ASYNC_MSG;
    // This also drops a second confirmation once the session is connected or refused.
    if (session->status != (isMessage ? SAS_STATUS_CONNECTED : SAS_STATUS_REQUESTED)) {
        diag_printf_error(kTraceModule, "ProcessReceiveSASData()- APDU 0x%06X in status %d dropped\r\n", tag,
                          session->status);
        return;
    }
    if (isMessage) {
        ProcessAsyncMessage(session, slot, ssnb, body, bodyLength);
    } else {
        ProcessSASConnectCnfAPDU(session, slot, ssnb, body, bodyLength);
    }
}

extern "C" void ProcessSASCloseCommand(u8 slot, u16 ssnb) {
    if (slot >= SAS_MAX_SLOTS) return;
    LockedSession session = SAS_SessionLockBySlotIdAndNo(slot, ssnb);
    if (session) SAS_SessionClose(*session.entry);
}

namespace {

void ProcessSendMessage(u8 slot, u16 ssnb, const u8 *data, u32 length) {
    if (slot >= SAS_MAX_SLOTS || !data || length == 0) return;
    LockedSession session = SAS_SessionLockBySlotIdAndNo(slot, ssnb);
    if (!session) return;
    if (session->status != SAS_STATUS_CONNECTED) {
        // Read before the release, since the entry may only be read under its lock.
        const int status = session->status;
        session.release();
        diag_printf_error(kTraceModule,
                          "ProcessSendMessage()- error, current status is %d, and can not process the message. \r\n",
                          status);
        return;
    }
    // Numbers start at 0 for each new session and wrap from 255 to 0.
    const u8 messageNb = session->counter++;
    session.release();
    zeb::ByteWriter body;
    // The cast loses nothing for posted messages, because SAS_SendMsg limits the length to 0xFFFF.
    body.u8(messageNb).u16(static_cast<u16>(length)).bytes(data, length);
    sendToModule(ssnb, APDU_TAG_SAS_ASYNC_MSG, body.data().data(), static_cast<u32>(body.size()));
}

void handle(const KS_QueueMsg_t &msg) {
    const u8 slot = slotOf(msg.param);
    const u16 ssnb = ssnbOf(msg.param);
    const auto *data = static_cast<const u8 *>(msg.payload);
    switch (msg.cmd) {
        case SAS_CMD_CONNECT:
            ProcessSASConnectCommand(slot, ssnb);
            break;
        case SAS_CMD_APDU:
            // Without a payload there is nothing to decode, so the command is dropped.
            if (data) ProcessReceiveSASData(slot, ssnb, data, msg.length);
            break;
        case SAS_CMD_CLOSE:
            ProcessSASCloseCommand(slot, ssnb);
            break;
        case SAS_CMD_SEND:
            ProcessSendMessage(slot, ssnb, data, msg.length);
            break;
        default:
            diag_printf_error(kTraceModule, "sas_task()- unknown command %u\r\n", msg.cmd);
            break;
    }
}

void sas_task(void *entry) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(entry)->taskId;
    s_taskRuns.store(true);
    // True while APDUs remain in the outbox. It shortens the queue wait from forever to 5 ms, so
    // that they go out even if no new command arrives.
    bool waiting = false;
    zeb::serveQueue(
        taskId, [&] { return waiting ? kToModuleRetryMs : static_cast<u32>(KS_WAIT_FOREVER); },
        [&](const KS_QueueMsg_t &msg) {
            handle(msg);
            waiting = s_toModule.flush();
        },
        [&] {
            // While waiting is set, waking without a message is the expected retry; otherwise it
            // is reported as an error.
            if (!waiting) diag_printf_error(kTraceModule, "sas_task()- receive message error\r\n");
            waiting = s_toModule.flush();
        });
}

int post(u32 cmd, u8 slot, u16 ssnb, const u8 *data, u32 length) {
    return KS_SendCmd(s_SasTaskid.load(), cmd, paramOf(slot, ssnb), data, length, kTraceModule);
}

}  // namespace

extern "C" {

int SAS_Init(void) {
    // The exchange lets exactly one caller through, even if several call at once.
    if (s_started.exchange(true)) {
        diag_printf_error(kTraceModule, "SAS_Init() have run\r\n");
        return 1;
    }
    // The application table keeps its registrations; nothing can have connected yet.
    {
        std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
        for (SasApp &app : s_stSasApp) app.connected = 0;
    }
    // The sessions are reset before the task exists, so it starts with an empty table.
    for (SasSession &entry : s_stSasSession) {
        std::lock_guard<std::mutex> lock(entry.lock);
        SAS_SessionClose(entry);
    }
    s_SasTaskid.store(KS_CreateTask("sas", sas_task, 0, 0, 0x10000, 81, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t), 50, 1,
                                    SAS_TASK_AID));
    return 0;
}

int SAS_IsSasTaskRun(void) { return s_taskRuns.load() ? 1 : 0; }

int SAS_AddSasApplication(SasAppCallback_t callback, const u8 *appId) {
    if (!callback || !appId) {
        diag_printf_error(kTraceModule, "SAS_AddSasApplication() failed to get the  session  .\r\n");
        return -1;
    }
    std::lock_guard<std::mutex> apps(s_stSasAppsemLock);
    const auto known = std::find_if(s_stSasApp.begin(), s_stSasApp.end(), [&](const SasApp &app) {
        return app.inUse && std::memcmp(app.id, appId, SAS_APP_ID_SIZE) == 0;
    });
    // The first registration wins: a repeated id keeps its old callback.
    if (known != s_stSasApp.end()) return 0;
    const auto free = std::find_if(s_stSasApp.begin(), s_stSasApp.end(), [](const SasApp &app) { return !app.inUse; });
    if (free == s_stSasApp.end()) {
        diag_printf_error(kTraceModule, "SAS_AddSasApplication() failed to set  sas  APPlication.\r\n");
        return 0;
    }
    free->inUse = 1;
    free->connected = 0;
    std::memcpy(free->id, appId, SAS_APP_ID_SIZE);
    free->callback = callback;
    return 0;
}

void SASSessionOpenReq(u8 slot, u16 ssnb) { post(SAS_CMD_CONNECT, slot, ssnb, nullptr, 0); }

void SASSessionCloseReq(u8 slot, u16 ssnb) { post(SAS_CMD_CLOSE, slot, ssnb, nullptr, 0); }

void SASAPDURecv(u8 slot, u16 ssnb, const u8 *apdu, u32 apduLength) {
    // The copy is what the APDU claims, and that must lie within the message.
    const u32 total = zeb::ci::wholeApduLength(apdu, apduLength);
    if (total == 0) {
        diag_printf_error(kTraceModule, "SASAPDURecv()- APDU runs past the message of %u bytes\r\n", apduLength);
        return;
    }
    post(SAS_CMD_APDU, slot, ssnb, apdu, total);
}

int SAS_SendMsg(u8 slot, u16 ssnb, const u8 *data, u32 length) {
    // message_len is 16 bits: a longer message cannot be described.
    if (!data || length == 0 || length > 0xFFFF) {
        diag_printf_error(kTraceModule, "SAS_SendMsg()- invalid parameters \r\n");
        return -1;
    }
    // 0 means queued, not delivered: the task still drops the message if the session is unknown or
    // not connected by then.
    return post(SAS_CMD_SEND, slot, ssnb, data, length) == -1 ? -1 : 0;
}

int SAS_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    switch (msg->type) {
        case APP_OPEN_SS_REQ:
            // Each open request is accepted, even with no application registered; that shows only
            // when the connect command runs.
            proxy_answer_open_ss(msg, CI_SS_OK);
            break;
        case APP_SS_OPENED:
            SASSessionOpenReq(0, msg->m_bd.session.ssnb);
            break;
        case APP_SS_BROKEN:
            SASSessionCloseReq(0, msg->m_bd.session.ssnb);
            break;
        case APP_APDU: {
            // A message may carry several APDUs: each is handled on its own, in order.
            const u16 ssnb = msg->m_bd.m_app_apdu.ssnb;
            const auto handOn = [&](const u8 *apdu, u32 length) { SASAPDURecv(0, ssnb, apdu, length); };
            // APDUs ahead of a bad length may already have been posted when the error is reported.
            if (!zeb::ci::splitApdus(msg->m_bd.m_app_apdu.m_pbApdu, app_apdu_length(msg), handOn)) {
                diag_printf_error(kTraceModule, "SAS_on_message() - length error in apdu\r\n");
            }
            break;
        }
        case APP_TMPEND: {
            // The timer's parameter carries the session number. The proxy is asked to close the
            // session and the entry is freed here as well; a later close for the same number finds
            // no entry and changes nothing.
            const u16 ssnb = static_cast<u16>(msg->m_bd.timer.param);
            proxy_request_close(ssnb);
            SASSessionCloseReq(0, ssnb);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // extern "C"
