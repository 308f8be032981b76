/*
 * Passes messages between the session task and the host's resources. A request to open a session
 * picks a table entry and calls its handler; the handler's answer goes on to the session task, and
 * once that task reports the session opened, APDUs pass both ways until a close or the loss of the
 * connection. Both tables are worked on the proxy's task, so the session table has no lock, and
 * other threads reach it only by posting to the proxy's queue. Handlers are plain calls on that
 * task, and what they post back is worked off right after the message that caused it. ProxyOutbox
 * keeps a sender's APDUs in order while that queue is full.
 */
#include "ci_proxy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ci_apdu.h"
#include "ci_cas.h"
#include "ci_dt.h"
#include "ci_hc.h"
#include "ci_mmi.h"
#include "ci_rm.h"
#include "ci_sas.h"
#include "ks_trace.h"

// An entry with ressId 0 is unused. A hosted entry is served by its handler here; for any other
// the open request is answered with the provider's connection.
proxy_ress_t g_tab_ress[PROXY_MAX_RESOURCES];

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;
// Also the address of the proxy's own queue: what a resource posts under it comes back through
// proxy_state, while messages to a resource are handed over by a direct call.
constexpr u8 kToResource = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_RM);
constexpr u8 kToSession = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_SESS);

// Free has to stay 0, because an entry is released by assigning an empty proxy_sess_t. Opening
// lasts from the open request until RM_SS_OPENED, and APDUs pass in the Open state only.
enum : u32 { kSessionFree = 0, kSessionOpening = 1, kSessionOpen = 2 };

// ressIndex points into g_tab_ress and means something only while the entry is not free. tcid lets
// a deleted connection find the sessions it carried.
struct proxy_sess_t {
    u32 state;
    u16 ssnb;
    u8 tcid;
    u8 ressIndex;
};
// Touched only on the proxy task.
std::array<proxy_sess_t, PROXY_MAX_SESSIONS> g_tab_sess;

unsigned addressOf(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

struct HostResource {
    u32 ressId;
    proxy_handler_t handler;
};
// The position here becomes the position in g_tab_ress, through proxy_unprovided_entry.
constexpr std::array<HostResource, PROXY_HOST_RESOURCES> kHostResources{{
    {CI_RESS_RM, rm_on_message},
    {CI_RESS_AI, ai_on_message},
    {CI_RESS_CAS, cas_on_message},
    {CI_RESS_DT, dt_on_message},
    {CI_RESS_MMI, mmi_on_message},
    {CI_RESS_SAS, SAS_on_message},
    {CI_RESS_HC, hc_on_message},
}};

// The state is part of the key, so a message that comes too early or too late for its session
// finds nothing. Free entries are not looked up this way, as they have no number to match.
proxy_sess_t *findSession(u32 state, u16 ssnb) {
    for (proxy_sess_t &session : g_tab_sess) {
        if (session.state == state && session.ssnb == ssnb) return &session;
    }
    return nullptr;
}

// Runs the handler to its end before returning. A payload stays the caller's, so a handler that
// needs it longer has to copy it, as mmi_on_message does.
void callResource(const proxy_sess_t &session, const xmsg_t &msg) {
    const proxy_ress_t &resource = g_tab_ress[session.ressIndex];
    if (resource.handler) resource.handler(&msg);
}

xmsg_t sessionMessage(u8 type, u8 sndrcver, u16 ssnb) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = sndrcver;
    msg.m_bd.session.ssnb = ssnb;
    return msg;
}

// tcid names the connection of the provider when the resource is not hosted here; the other
// callers pass 0.
void sendOpenAnswer(u16 ssnb, u8 status, u8 tcid, u64 ressId) {
    xmsg_t answer{};
    answer.type = RM_OPEN_SS_RSP;
    answer.sndrcver = kToSession;
    answer.m_bd.open_ss_rsp.ssnb = ssnb;
    answer.m_bd.open_ss_rsp.status = status;
    answer.m_bd.open_ss_rsp.tcid = tcid;
    answer.m_bd.open_ss_rsp.ressId = ressId;
    ITC_SendXmsg(&answer);
}

// The resource table entry serving R: an exact match, or for a public R one of its class and type.
int matchResource(u64 requested) {
    const u32 r = static_cast<u32>(requested);
    for (size_t i = 0; i < PROXY_MAX_RESOURCES; ++i) {
        // Compared in full for an exact match, while class and type are compared in the low 32
        // bits. For 0x00200041 and 0x00200042 the exclusive or leaves 3, which lies in the version
        // bits and is masked out, so a public request matches and its version is judged later by
        // onOpenRequest. The first entry that fits either way wins.
        const u64 id = g_tab_ress[i].ressId;
        if (id == 0) continue;
        if (id == requested) return static_cast<int>(i);
        if (!CI_RESS_IS_PRIVATE(r) && ((static_cast<u32>(id) ^ r) & CI_RESS_CLASS_TYPE_MASK) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void onOpenRequest(const xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_open_ss_req() - entry,pXmsg=0x%08X\r\n", addressOf(&msg));
    const u64 requested = msg.m_bd.open_ss_req.ressId;
    const u16 ssnb = msg.m_bd.open_ss_req.ssnb;
    const u8 tcid = msg.m_bd.open_ss_req.tcid;
    const int index = matchResource(requested);
    if (index < 0) {
        diag_printf_error(kTraceModule, "proxy_on_rcv_rm_open_ss_req() - not found ressId=0x%08X\r\n",
                          static_cast<unsigned>(requested));
        // No entry exists to report, so the answer repeats the id that was asked for.
        sendOpenAnswer(ssnb, CI_SS_NO_RESOURCE, 0, requested);
        return;
    }
    const proxy_ress_t &resource = g_tab_ress[index];
    // A module may ask for the host's version or an older one. For a newer one the answer carries
    // the id held here, which tells the module the version it can have. A private id has matched
    // exactly and needs no such test.
    if (!CI_RESS_IS_PRIVATE(static_cast<u32>(requested)) &&
        CI_RESS_VERSION(requested) > CI_RESS_VERSION(resource.ressId)) {
        sendOpenAnswer(ssnb, CI_SS_LOWER_VERSION, 0, resource.ressId);
        return;
    }
    // The resource lives on another connection: the answer points there, and no session entry is
    // used up here.
    if (!resource.hosted) {
        sendOpenAnswer(ssnb, CI_SS_OK, resource.provider, resource.ressId);
        return;
    }
    proxy_sess_t *session = nullptr;
    for (proxy_sess_t &candidate : g_tab_sess) {
        if (candidate.state == kSessionFree) {
            session = &candidate;
            break;
        }
    }
    if (!session) {
        diag_printf_error(kTraceModule,
                          "proxy_on_rcv_rm_open_ss_req() - proxy sess table exausted, just ignore this request");
        return;
    }
    *session = proxy_sess_t{kSessionOpening, ssnb, tcid, static_cast<u8>(index)};
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_open_ss_req() - dispatch APP_OPEN_SS_REQ to resource entity\r\n");
    xmsg_t request{};
    request.type = APP_OPEN_SS_REQ;
    request.sndrcver = kToResource;
    request.m_bd.open_ss_req.tcid = tcid;
    request.m_bd.open_ss_req.ssnb = ssnb;
    request.m_bd.open_ss_req.ressId = requested;
    // The entry is already stored as Opening, which onOpenAnswer needs in order to find it. The
    // handler's answer is held back as the proxy's own post and is handled after this function has
    // returned.
    callResource(*session, request);
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_open_ss_req() - return\r\n");
}

// Second step of an opening: passes the resource's verdict on to the session task. An answer for a
// session not in the Opening state is dropped.
void onOpenAnswer(const xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_on_rcv_app_open_ss_rsp() - entry, pXmsg=0x%08X\r\n", addressOf(&msg));
    const u16 ssnb = msg.m_bd.open_ss_rsp.ssnb;
    proxy_sess_t *session = findSession(kSessionOpening, ssnb);
    if (!session) {
        diag_printf_error(kTraceModule, "proxy_on_rcv_app_open_ss_rsp() - sess not found\r\n");
        return;
    }
    const u8 status = msg.m_bd.open_ss_rsp.status;
    // Read before the next line, which may clear the entry and with it ressIndex.
    const u64 ressId = g_tab_ress[session->ressIndex].ressId;
    // A refusal frees the entry at once; an accepted session stays Opening until RM_SS_OPENED
    // arrives.
    if (status != CI_SS_OK) *session = proxy_sess_t{};
    diag_printf_info(kTraceModule, "proxy_on_rcv_app_open_ss_rsp() - will send RM_OPEN_SS_RSP to SESS\r\n");
    sendOpenAnswer(ssnb, status, 0, ressId);
    diag_printf_info(kTraceModule, "proxy_on_rcv_app_open_ss_rsp() - return\r\n");
}

void onSessionOpened(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.session.ssnb;
    diag_printf_info(kTraceModule, "proxy_state() - RM_SS_OPENED received,ssnb=%d\r\n", ssnb);
    proxy_sess_t *session = findSession(kSessionOpening, ssnb);
    if (!session) {
        diag_printf_error(kTraceModule, "proxy_state() - not found ssnb=%d\r\n", ssnb);
        return;
    }
    xmsg_t opened = sessionMessage(APP_SS_OPENED, kToResource, ssnb);
    opened.m_bd.session.status = msg.m_bd.session.status;
    // Set before the handler hears of it, because onResourceApdu accepts APDUs for open sessions
    // only.
    session->state = kSessionOpen;
    callResource(*session, opened);
}

// Owns the block of the incoming message and frees it on both ways out: for an unknown session, or
// after the handler has returned.
void onModuleApdu(xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_apdu() - entry, pXmsg=0x%08X\r\n", addressOf(&msg));
    CI_ASSERT(msg.m_bd.pdu.length != 0 && msg.m_bd.pdu.pdu != nullptr);
    const u16 ssnb = msg.m_bd.pdu.ssnb;
    const proxy_sess_t *session = findSession(kSessionOpen, ssnb);
    if (!session) {
        diag_printf_error(kTraceModule, "proxy_on_rcv_rm_apdu() - not found ssnb=%d\r\n", ssnb);
        FreeXmsg(&msg);
        return;
    }
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_apdu() - dispatch APP_APDU to resource entity\r\n");
    xmsg_t apdu{};
    apdu.type = APP_APDU;
    apdu.sndrcver = kToResource;
    apdu.m_bd.m_app_apdu.tcid = session->tcid;
    apdu.m_bd.m_app_apdu.ssnb = ssnb;
    apdu.m_bd.m_app_apdu.length = msg.m_bd.pdu.length;
    // Both messages now point to one block. It is lent to the handler, and only msg releases it.
    apdu.m_bd.m_app_apdu.m_pbApdu = msg.m_bd.pdu.pdu;
    callResource(*session, apdu);
    FreeXmsg(&msg);
    diag_printf_info(kTraceModule, "proxy_on_rcv_rm_apdu() - return\r\n");
}

void onResourceApdu(xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_on_rcv_app_apdu() - entry, pXmsg=0x%08X\r\n", addressOf(&msg));
    CI_ASSERT(static_cast<u32>(msg.m_bd.m_app_apdu.length) != 0 && msg.m_bd.m_app_apdu.m_pbApdu != nullptr);
    const u16 ssnb = msg.m_bd.m_app_apdu.ssnb;
    // An answer that was still queued when its session closed ends here and is not sent on.
    if (!findSession(kSessionOpen, ssnb)) {
        diag_printf_error(kTraceModule, "proxy_on_rcv_app_apdu() - invalid ssnb=%d\r\n", ssnb);
        FreeXmsg(&msg);
        return;
    }
    diag_printf_info(kTraceModule, "proxy_on_rcv_app_apdu() - send APDU to sess task\r\n");
    xmsg_t apdu{};
    apdu.type = APDU;
    apdu.sndrcver = kToSession;
    apdu.m_bd.pdu.ssnb = ssnb;
    apdu.m_bd.pdu.pdu = msg.m_bd.m_app_apdu.m_pbApdu;
    apdu.m_bd.pdu.length = msg.m_bd.m_app_apdu.length;
    if (ITC_SendXmsg(&apdu)) {
        // The session task owns the block from here on; clearing the pointer leaves it a single
        // owner. If the post fails the block is still ours and is freed below.
        msg.m_bd.m_app_apdu.m_pbApdu = nullptr;
        diag_printf_info(kTraceModule, "proxy_on_rcv_app_apdu() - return\r\n");
    } else {
        diag_printf_error(kTraceModule, "proxy_on_rcv_app_apdu() - send xmsg failed\r\n");
        FreeXmsg(&msg);
    }
}

// The close was asked for on this side, so the resource gets no APP_SS_BROKEN. The entry is freed
// at once, and an RM_SS_CLOSED that follows finds no session and is ignored.
void onCloseRequest(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.session.ssnb;
    diag_printf_info(kTraceModule, "proxy_state() - APP_CLOSE_SS_REQ received,ssnb=%d\r\n", ssnb);
    proxy_sess_t *session = findSession(kSessionOpen, ssnb);
    if (!session) return;
    const xmsg_t close = sessionMessage(RM_CLOSE_SS, kToSession, ssnb);
    ITC_SendXmsg(&close);
    *session = proxy_sess_t{};
}

void breakSession(proxy_sess_t &session) {
    const xmsg_t broken = sessionMessage(APP_SS_BROKEN, kToResource, session.ssnb);
    // The copy keeps ressIndex for the call below. Read from the cleared entry it would be 0, and
    // the message would go to the handler of the first table entry.
    const proxy_sess_t held = session;
    session = proxy_sess_t{};
    callResource(held, broken);
}

void onSessionClosed(const xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_state() - RM_SS_CLOSED received\r\n");
    if (proxy_sess_t *session = findSession(kSessionOpen, msg.m_bd.session.ssnb)) breakSession(*session);
}

void onConnectionDeleted(const xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_state() - RM_TC_DELETED received\r\n");
    const u8 tcid = msg.m_bd.tc.tcid;
    for (proxy_sess_t &session : g_tab_sess) {
        // Sessions still opening are broken as well, since their connection is gone. Breaking one
        // only clears its own slot, so the loop can go on over the array.
        if (session.state != kSessionFree && session.tcid == tcid) breakSession(session);
    }
    // The resource manager hears of the lost connection itself, once, and after the sessions on it
    // have been broken.
    for (const proxy_ress_t &resource : g_tab_ress) {
        if (resource.ressId == CI_RESS_RM && resource.hosted && resource.handler) {
            xmsg_t deleted{};
            deleted.type = APP_TC_DELETED;
            deleted.sndrcver = kToResource;
            deleted.m_bd.tc.tcid = tcid;
            resource.handler(&deleted);
            break;
        }
    }
}

void onTimer(const xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_state() - APP_TMPEND received\r\n");
    const proxy_sess_t *session = findSession(kSessionOpen, static_cast<u16>(msg.m_bd.timer.param));
    // The look-up used only the low 16 bits of param: 0x10005 would otherwise reach session 5.
    if (!session || msg.m_bd.timer.param > 0xFFFF) return;
    xmsg_t timer{};
    timer.type = APP_TMPEND;
    timer.sndrcver = kToResource;
    timer.m_bd.timer.timerId = msg.m_bd.timer.timerId;
    timer.m_bd.timer.param = msg.m_bd.timer.param;
    callResource(*session, timer);
}

// Runs for queued messages and for the proxy's own posts alike. The caller does not free the
// message afterwards: the two APDU branches release their block or pass it on, and the other
// branches only read fields.
void proxy_state(xmsg_t &msg) {
    diag_printf_info(kTraceModule, "proxy_state() - entry,pXmsg=0x%08X\r\n", addressOf(&msg));
    diag_printf_info(kTraceModule, "proxy_state() - received %s(0x%02X)\r\n", getxmsgname(msg.type), msg.type);
    switch (msg.type) {
        case RM_TC_CREATED:
            diag_printf_info(kTraceModule, "proxy_state() - RM_TC_CREATED received\r\n");
            break;
        case RM_OPEN_SS_REQ:
            diag_printf_info(kTraceModule, "proxy_state() - RM_OPEN_SS_REQ received\r\n");
            onOpenRequest(msg);
            break;
        case APP_OPEN_SS_RSP:
            diag_printf_info(kTraceModule, "proxy_state() - APP_OPEN_SS_RSP received\r\n");
            onOpenAnswer(msg);
            break;
        case RM_SS_OPENED:
            onSessionOpened(msg);
            break;
        case APDU:
            diag_printf_info(kTraceModule, "proxy_state() - APDU received on session: %d\r\n", msg.m_bd.pdu.ssnb);
            onModuleApdu(msg);
            break;
        case APP_APDU:
            diag_printf_info(kTraceModule, "proxy_state() - APP_APDU received\r\n");
            onResourceApdu(msg);
            break;
        case APP_CLOSE_SS_REQ:
            onCloseRequest(msg);
            break;
        case RM_SS_CLOSED:
            onSessionClosed(msg);
            break;
        case RM_TC_DELETED:
            onConnectionDeleted(msg);
            break;
        case APP_TMPEND:
            onTimer(msg);
            break;
        default:
            diag_printf_error(kTraceModule, "proxy_state() - invalid message\r\n");
            break;
    }
    diag_printf_info(kTraceModule, "proxy_state() - return\r\n");
}

struct ResourceStart {
    int (*init)(void);
    const char *failure;
};

// Starts the host's resources in their fixed order; false at the first that fails.
bool startResources() {
    // The order of the starts. At the first failure the later ones are not begun and the earlier
    // ones are left as they are.
    const std::array<ResourceStart, 7> starts{{
        {rm_init, "app_proxy_init() - rm init error\n"},
        {dt_init, "app_proxy_init() - dt init errro\n"},
        {ai_init, "app_proxy_init() - ai init errro\n"},
        {cas_init, "app_proxy_init() - cas init errro\n"},
        {mmi_init, "app_proxy_init() - mmi init errro\n"},
        {SAS_Init, "app_proxy_init() - sas init errro\n"},
        {hc_init, "app_proxy_init() - hc init errro\n"},
    }};
    for (const ResourceStart &start : starts) {
        if (start.init() != 0) {
            diag_printf_error(kTraceModule, "%s", start.failure);
            return false;
        }
    }
    return true;
}

// send_app_apdu_to_proxy, or with `bounded` its form that waits at most waitMs for room.
int postApdu(u16 ssnb, u32 tag, const u8 *body, u32 length, bool bounded, u32 waitMs) {
    // A null body means an APDU without one, whatever length was passed.
    if (!body) length = 0;
    // Without a buffer the call only tells how many bytes the length field takes, so the block can
    // be allocated in one piece.
    const u32 fieldSize = asnWriteApduLengthField(nullptr, length);
    // 3 tag bytes, 1 length byte and 5 body bytes make 9; a body of 200 bytes needs a 2-byte
    // length field and makes 205. Summed in 64 bits, so a huge length is refused below and does
    // not wrap into a small block.
    const u64 total = u64{APDU_TAG_SIZE} + fieldSize + length;
    u8 *block = total <= 0xFFFFFFFFu ? static_cast<u8 *>(ITC_DynAlloc(static_cast<u32>(total))) : nullptr;
    if (!block) {
        diag_printf_error(kTraceModule, "send_app_apdu_to_proxy() - mem alloc error");
        return 0;
    }
    // The tag goes out with its highest byte first: 0x9F8022 becomes 9F 80 22.
    block[0] = static_cast<u8>(tag >> 16);
    block[1] = static_cast<u8>(tag >> 8);
    block[2] = static_cast<u8>(tag);
    asnWriteApduLengthField(block + APDU_TAG_SIZE, length);
    if (length) std::memcpy(block + APDU_TAG_SIZE + fieldSize, body, length);
    xmsg_t msg{};
    msg.type = APP_APDU;
    msg.sndrcver = kToResource;
    msg.m_bd.m_app_apdu.ssnb = ssnb;
    msg.m_bd.m_app_apdu.length = total;
    msg.m_bd.m_app_apdu.m_pbApdu = block;
    const int posted = bounded ? ITC_SendXmsgWithin(&msg, waitMs) : ITC_SendXmsg(&msg);
    if (posted == 1) return 1;
    // A block that was not posted stays with us.
    FreeXmsg(&msg);
    // Passed on unchanged so that the caller can tell a full queue, where trying again helps, from
    // other failures.
    return posted;
}

}  // namespace

extern "C" {

// For a handler to call once for each APP_OPEN_SS_REQ, whether it accepts or refuses: until the
// answer comes the entry stays in the Opening state and is not given to another session.
// onOpenAnswer goes by the session number and the status.
void proxy_answer_open_ss(const xmsg_t *request, u8 status) {
    xmsg_t answer{};
    answer.type = APP_OPEN_SS_RSP;
    answer.sndrcver = kToResource;
    answer.m_bd.open_ss_rsp.ssnb = request->m_bd.open_ss_req.ssnb;
    answer.m_bd.open_ss_rsp.status = status;
    answer.m_bd.open_ss_rsp.tcid = request->m_bd.open_ss_req.tcid;
    answer.m_bd.open_ss_rsp.ressId = request->m_bd.open_ss_req.ressId;
    ITC_SendXmsg(&answer);
}

// Only posts the request; the session stays open until the proxy's task gets to it, and APDUs
// queued before it still go out.
void proxy_request_close(u16 ssnb) {
    xmsg_t close{};
    close.type = APP_CLOSE_SS_REQ;
    close.sndrcver = kToResource;
    close.m_bd.session.ssnb = ssnb;
    ITC_SendXmsg(&close);
}

// What the table holds at an index to start with: one of the host's own resources, or an empty
// entry with ressId 0, which matchResource skips.
proxy_ress_t proxy_unprovided_entry(size_t index) {
    if (index >= kHostResources.size()) return proxy_ress_t{};
    return proxy_ress_t{kHostResources[index].ressId, 1, kHostResources[index].handler, 0};
}

// Caps the 64-bit length of the message: a plain cast would turn 0x100000005 into 5.
u32 app_apdu_length(const xmsg_t *msg) {
    return static_cast<u32>(std::min<u64>(msg->m_bd.m_app_apdu.length, 0xFFFFFFFFu));
}

// Folds each failure into 0; callers that must recognise a full queue use the form with a wait
// limit.
int send_app_apdu_to_proxy(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    return postApdu(ssnb, tag, body, length, false, 0) == 1 ? 1 : 0;
}

int send_app_apdu_to_proxy_within(u16 ssnb, u32 tag, const u8 *body, u32 length, u32 waitMs) {
    return postApdu(ssnb, tag, body, length, true, waitMs);
}

// The proxy's task: sets up its queue and tables, starts the resources and then handles messages
// without end. It returns only if a resource fails to start.
void appproxy_task(void *) {
    diag_printf_info(kTraceModule, "appproxy_task() - entry\r\n");
    diag_printf_info(kTraceModule, "app_proxy_init() - entry\r\n");
    ITC_Init(ITC_AID_RM);
    // Filled before the resources start, so that their init functions find the table in its
    // initial state.
    for (size_t i = 0; i < PROXY_MAX_RESOURCES; ++i) g_tab_ress[i] = proxy_unprovided_entry(i);
    if (!startResources()) {
        diag_printf_error(kTraceModule, "appproxy_task() - initialize ext task error\r\n");
        diag_printf_info(kTraceModule, "proxy_end() - entry\r\n");
        ITC_End();
        diag_printf_info(kTraceModule, "proxy_end() - return\r\n");
        diag_printf_info(kTraceModule, "appproxy_task() - return rc=%d\r\n", -1);
        return;
    }
    g_tab_sess.fill(proxy_sess_t{});
    // The resources answer through the proxy's own queue while it runs their handlers; a flood
    // from the module would fill it, and the proxy would wait on itself.
    ITC_HoldOwnPosts();
    diag_printf_info(kTraceModule, "app_proxy_init() - return 0\r\n");
    for (;;) {
        diag_printf_info(kTraceModule, "appproxy_task() - wait event infinite...\r\n");
        xmsg_t msg{};
        if (ITC_RecvXmsg(&msg, ITC_WAIT_FOREVER) != 1) {
            diag_printf_error(kTraceModule, "appproxy_task() -Error in return code");
            continue;
        }
        if (msg.type == 0) {
            diag_printf_error(kTraceModule, "appproxy_task() - Error in received event\r\n");
            continue;
        }
        if (msg.type == XMG_EXIT) {
            diag_printf_info(kTraceModule, "appproxy_task() - receive XMG_EXIT\r\n");
            continue;
        }
        diag_printf_info(kTraceModule, "appproxy_task() - received %s(0x%02X)\r\n", getxmsgname(msg.type), msg.type);
        proxy_state(msg);
        // What the resources posted to the proxy while it handled the message, in order.
        xmsg_t own{};
        // Worked off before the next message is taken from the queue. Handling one post may add
        // another, so the loop runs until none is left; that is how a handler's open answer
        // follows directly on the request.
        while (ITC_TakeOwnPost(&own)) {
            diag_printf_info(kTraceModule, "appproxy_task() - received %s(0x%02X)\r\n", getxmsgname(own.type), own.type);
            proxy_state(own);
        }
    }
}

}  // extern "C"

namespace zeb::ci {

// Copies the body, so the caller's buffer may go as soon as this returns.
void ProxyOutbox::add(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    std::lock_guard<std::mutex> lock(lock_);
    waiting_.push_back(Apdu{ssnb, tag, body ? std::vector<u8>(body, body + length) : std::vector<u8>{}});
}

// Test and append happen under one lock, so flush cannot empty the list in between. On false
// nothing was stored and the caller has to send the APDU itself.
bool ProxyOutbox::addBehindWaiting(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    std::lock_guard<std::mutex> lock(lock_);
    if (waiting_.empty()) return false;
    waiting_.push_back(Apdu{ssnb, tag, body ? std::vector<u8>(body, body + length) : std::vector<u8>{}});
    return true;
}

// Posts from the front until the list is empty or the queue is full; true means some are still
// waiting. The wait of 0 keeps the time under the lock short for threads that want to add.
bool ProxyOutbox::flush() {
    std::lock_guard<std::mutex> lock(lock_);
    while (!waiting_.empty()) {
        const Apdu &apdu = waiting_.front();
        const int posted = send_app_apdu_to_proxy_within(apdu.ssnb, apdu.tag, apdu.body.data(),
                                                         static_cast<u32>(apdu.body.size()), 0);
        // A full queue leaves the APDU at the front, so the order holds for the next try. After
        // any other result it is removed, so one that cannot be posted, for want of memory say,
        // does not block those behind it.
        if (posted == ITC_SEND_FULL) return true;
        waiting_.pop_front();
    }
    return false;
}

}  // namespace zeb::ci
