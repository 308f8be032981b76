/*
 * Handles messages for two CI resources: one exchanges resource lists with modules, the other
 * keeps the application data a module reports and opens its menu. Both take a session slot on the
 * open request, send their first enquiry once the session is open, handle the APDUs that come back
 * and clear the slot when the session breaks. Module identifiers go into the proxy's g_tab_ress,
 * and a change there is announced on the sessions of the first resource. That state stays on the
 * proxy task, while the application entries are also read by callers elsewhere and so sit behind a
 * lock.
 */
#include "ci_rm.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "byte_reader.h"
#include "ci_apdu.h"
#include "ci_apdu_walk.h"
#include "ci_proxy.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;
// Bytes before the menu string: application type (1), application manufacturer (2), manufacturer
// code (2) and string length (1).
constexpr size_t kApplicationInfoHead = 6;

// Cuts the pointer to the width of unsigned so that it fits the %08X of the traces; the result is
// for logging and can't be turned back into a pointer.
unsigned addressOf(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// One open session of the resource manager. The slot is filled on APP_OPEN_SS_REQ, before the
// session is confirmed, and cleared on APP_SS_BROKEN.
struct rm_sess_t {
    bool inUse;
    // Transport connection the session came in on. onProfileReply records it as the provider of
    // the resources announced, which lets onConnectionDeleted find them again.
    u8 tcid;
    u16 ssnb;
};
// Proxy task only.
std::array<rm_sess_t, RM_MAX_SESSIONS> g_rmSessions;

// One application information session. It passes through two stages: inUse from the open request
// on, infoValid once the module has described its application.
struct ai_sess_t {
    bool inUse;
    u16 ssnb;
    // Until this is set the fields below hold zeros, and ai_enter_menu and ai_application_count
    // pass over the entry.
    bool infoValid;
    u8 applicationType;
    u16 applicationManufacturer;
    u16 manufacturerCode;
    // Holds the longest string a one-byte length can give, 255 bytes, plus the terminating zero.
    char menuString[256];
};
// Written on the proxy task, read by ai_enter_menu on the caller's; g_aiLock taken alone.
std::array<ai_sess_t, AI_MAX_SESSIONS> g_aiSessions;
// Released before anything is posted to the proxy: a post may wait for room in its queue, and the
// proxy task that empties the queue needs this lock itself.
std::mutex g_aiLock;

// Tells the module on each open resource manager session that the table changed, so that it can
// enquire again. Call it after the table is updated, since the enquiry is answered from the table.
void sendProfileChangedToAll(const char *trace) {
    for (const rm_sess_t &session : g_rmSessions) {
        if (!session.inUse) continue;
        diag_printf_info(kTraceModule, "%s", trace);
        send_app_apdu_to_proxy(session.ssnb, APDU_TAG_PROFILE_CHANGED, nullptr, 0);
    }
}

// Answers with the identifiers of all occupied entries, four bytes each, whether the host or a
// module provides them. With 32 entries the body is at most 128 bytes.
void onProfileEnquiry(u16 ssnb) {
    diag_printf_info(kTraceModule, "on_apdu_profile_enquiry() - entry,ssnb=%d\r\n", ssnb);
    zeb::ByteWriter writer;
    for (const proxy_ress_t &resource : g_tab_ress) {
        if (resource.ressId != 0) writer.u32(static_cast<u32>(resource.ressId));
    }
    diag_printf_info(kTraceModule, "on_apdu_profile_enquiry() - send profile_reply\r\n");
    send_app_apdu_to_proxy(ssnb, APDU_TAG_PROFILE_REPLY, writer.data().data(), static_cast<u32>(writer.size()));
    diag_printf_info(kTraceModule, "on_apdu_profile_enquiry() - return\r\n");
}

// Classes that stay with the host: a module's identifier in one of them is ignored whatever its
// version. They are the classes of CI_RESS_RM, AI, CAS, DT (0x24 = 36) and MMI (0x40 = 64); those
// of CI_RESS_SAS and CI_RESS_HC are not listed, so a module may replace these with a newer
// version.
bool isHostClass(u32 id) {
    switch (CI_RESS_CLASS(id)) {
        case 1:
        case 2:
        case 3:
        case 36:
        case 64:
            return true;
        default:
            return false;
    }
}

proxy_ress_t *firstFreeResource() {
    for (proxy_ress_t &resource : g_tab_ress) {
        if (resource.ressId == 0) return &resource;
    }
    return nullptr;
}

// A module announcing again must not fill the table with copies: an identifier held already (a
// private one exactly, a public one as an entry of its class and type with its version) is kept.
bool alreadyHeld(u32 id) {
    for (const proxy_ress_t &resource : g_tab_ress) {
        if (resource.ressId == 0) continue;
        // A private identifier has no version to compare, so all 32 bits count. For a public one
        // the mask drops the two top bits and the six version bits, and the version is then
        // compared separately.
        if (CI_RESS_IS_PRIVATE(id)) {
            if (resource.ressId == id) return true;
        } else if (((static_cast<u32>(resource.ressId) ^ id) & CI_RESS_CLASS_TYPE_MASK) == 0 &&
                   CI_RESS_VERSION(resource.ressId) == CI_RESS_VERSION(id)) {
            return true;
        }
    }
    return false;
}

// Result of entering one identifier: No means the table stayed as it was (host class or already
// held), Yes that an entry was written, TableFull that no entry was free.
enum class Entered { No, Yes, TableFull };

// Puts one announced identifier into the table. Entries written here have hosted 0 and no handler,
// and carry the provider's connection so that they can be withdrawn when it goes.
Entered enterModuleResource(u32 id, u8 provider) {
    if (CI_RESS_IS_PRIVATE(id)) {
        if (alreadyHeld(id)) return Entered::No;
        proxy_ress_t *slot = firstFreeResource();
        if (!slot) {
            diag_printf_error(kTraceModule, "on_apdu_profile_reply() - resource table full\r\n");
            return Entered::TableFull;
        }
        *slot = proxy_ress_t{id, 0, nullptr, provider};
        return Entered::Yes;
    }
    // Must come before the search below: otherwise a newer version of a host class would overwrite
    // the host's own entry and its handler.
    if (isHostClass(id) || alreadyHeld(id)) return Entered::No;
    proxy_ress_t *slot = nullptr;
    for (proxy_ress_t &resource : g_tab_ress) {
        // Looks for an older version of the same class and type to replace in place. Example: held
        // 0x00200041, announced 0x00200042; the XOR is 3, the mask makes it 0, and version 1 < 2,
        // so this entry is taken. With the two swapped no entry matches, and the older version
        // goes into a free entry beside the newer one.
        if (resource.ressId != 0 && ((static_cast<u32>(resource.ressId) ^ id) & CI_RESS_CLASS_TYPE_MASK) == 0 &&
            CI_RESS_VERSION(resource.ressId) < CI_RESS_VERSION(id)) {
            slot = &resource;
            break;
        }
    }
    if (!slot) slot = firstFreeResource();
    if (!slot) {
        diag_printf_error(kTraceModule, "on_apdu_profile_reply() - ress table full\r\n");
        return Entered::TableFull;
    }
    *slot = proxy_ress_t{id, 0, nullptr, provider};
    return Entered::Yes;
}

// Merges a module's resource list into the table, then sends profile_changed: to all resource
// manager sessions if an entry was written, otherwise just to the one that replied.
void onProfileReply(u16 ssnb, const u8 *body, u32 length) {
    diag_printf_info(kTraceModule, "on_apdu_profile_reply() - entry,ssnb=%d,pbBuf=0x%08X,length=%d\r\n", ssnb,
                     addressOf(body), static_cast<int>(length));
    if (!body) {
        diag_printf_error(kTraceModule, "on_apdu_profile_reply() - invalid parameter\r\n");
        return;
    }
    // The body is a plain run of four-byte identifiers; with any other length the whole reply is
    // dropped before the table is touched.
    if (length % 4 != 0) {
        diag_printf_error(kTraceModule, "on_apdu_profile_reply() - invalid length=%d\r\n", static_cast<int>(length));
        return;
    }
    // The session is needed for its tcid, which becomes the provider of the new entries. A reply
    // on an unknown session is dropped, because its resources could not be withdrawn later.
    const rm_sess_t *session = nullptr;
    for (const rm_sess_t &candidate : g_rmSessions) {
        if (candidate.inUse && candidate.ssnb == ssnb) {
            session = &candidate;
            break;
        }
    }
    if (!session) {
        diag_printf_error(kTraceModule, "on_apdu_profile_reply() - not found ssnb=%d\r\n", ssnb);
        return;
    }
    bool changed = false;
    zeb::ByteReader ids(body, length);
    while (ids.remaining() >= 4) {
        const u32 id = ids.u32();
        const Entered entered = enterModuleResource(id, session->tcid);
        if (entered == Entered::TableFull) {
            // A full table abandons the reply for a private identifier and ends the walk for a public one.
            if (CI_RESS_IS_PRIVATE(id)) return;
            break;
        }
        // Collected over the whole list so that the other sessions hear of it once, not once per
        // identifier.
        changed = changed || entered == Entered::Yes;
    }
    if (changed) {
        sendProfileChangedToAll("on_apdu_profile_enquiry() - send profile_changed\r\n");
    } else {
        // Nothing new, for example when a module repeats its list: the others are left alone, but
        // the sender still gets its profile_changed.
        send_app_apdu_to_proxy(ssnb, APDU_TAG_PROFILE_CHANGED, nullptr, 0);
    }
    diag_printf_info(kTraceModule, "on_apdu_profile_reply() - return 0\r\n");
}

// Runs the handler for each APDU the walk finds in the message, since one message may hold
// several. A length error is only logged; the session stays open.
void onRmApdus(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.m_app_apdu.ssnb;
    const bool whole = zeb::ci::walkApdus(
        msg.m_bd.m_app_apdu.m_pbApdu, msg.m_bd.m_app_apdu.length, [&](u32 tag, const u8 *body, u32 length) {
            switch (tag) {
                case APDU_TAG_PROFILE_ENQ:
                    diag_printf_info(kTraceModule, "rm_on_message() - on_apdu_profile_enquiry\r\n");
                    onProfileEnquiry(ssnb);
                    break;
                case APDU_TAG_PROFILE_REPLY:
                    diag_printf_info(kTraceModule, "rm_on_message() - on_apdu_profile_reply\r\n");
                    onProfileReply(ssnb, body, length);
                    break;
                case APDU_TAG_PROFILE_CHANGED:
                    diag_printf_info(kTraceModule, "on_apdu_profile_changed() - entry,ssnb=%d\r\n", ssnb);
                    diag_printf_info(kTraceModule, "on_apdu_profile_enquiry() - send profile_enq\r\n");
                    // The module says its resources changed but not which, so it is asked for the
                    // full list; its answer arrives as a profile_reply and goes through
                    // onProfileReply.
                    send_app_apdu_to_proxy(ssnb, APDU_TAG_PROFILE_ENQ, nullptr, 0);
                    diag_printf_info(kTraceModule, "on_apdu_profile_changed() - return 0\r\n");
                    break;
                default:
                    diag_printf_error(kTraceModule, "rm_on_message() - unknown apdu apduTag=0x%06X\r\n", tag);
                    break;
            }
        });
    if (!whole) diag_printf_error(kTraceModule, "rm_on_message() - length error in apdu\r\n");
}

// Withdraws what the module on this connection provided. The change is announced once, after the
// whole table has been gone through.
void onConnectionDeleted(u8 tcid) {
    bool removed = false;
    for (size_t i = 0; i < PROXY_MAX_RESOURCES; ++i) {
        proxy_ress_t &resource = g_tab_ress[i];
        // The hosted test keeps the host's own entries out, whatever their provider field holds.
        if (resource.ressId != 0 && !resource.hosted && resource.provider == tcid) {
            // Restored by index, because the entry's place decides what belongs there: a host
            // entry that a newer module version had replaced gets the host's resource back, others
            // become free.
            resource = proxy_unprovided_entry(i);
            removed = true;
        }
    }
    if (removed) sendProfileChangedToAll("rm_on_message() - send profile_changed\r\n");
}

// Parses the body before taking the lock, then fills the entry of this session. If no entry is in
// use for ssnb, nothing is stored.
void storeApplicationInfo(u16 ssnb, const u8 *body, u32 length) {
    // Under the fixed head the application is not described: the entry stays as it was.
    if (length < kApplicationInfoHead) {
        diag_printf_error(kTraceModule, "ai_on_message() - bodyLen error in apdu\r\n");
        return;
    }
    zeb::ByteReader reader(body, length);
    const u8 applicationType = reader.u8();
    const u16 manufacturer = reader.u16();
    const u16 code = reader.u16();
    const u8 menuLength = reader.u8();
    // The menu string is taken only as far as the body reaches.
    const size_t copied = std::min<size_t>(menuLength, reader.remaining());
    std::lock_guard<std::mutex> lock(g_aiLock);
    for (ai_sess_t &session : g_aiSessions) {
        if (!session.inUse || session.ssnb != ssnb) continue;
        session.infoValid = true;
        session.applicationType = applicationType;
        session.applicationManufacturer = manufacturer;
        session.manufacturerCode = code;
        std::memcpy(session.menuString, reader.current(), copied);
        // In bounds without a further check: copied is at most 255, the largest value of the
        // length byte.
        session.menuString[copied] = '\0';
        diag_printf_info(kTraceModule, "Application information changed\r\n");
        break;
    }
}

void onAiApdus(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.m_app_apdu.ssnb;
    const bool whole = zeb::ci::walkApdus(msg.m_bd.m_app_apdu.m_pbApdu, msg.m_bd.m_app_apdu.length,
                                          [&](u32 tag, const u8 *body, u32 length) {
                                              if (tag == APDU_TAG_APPLICATION_INFO) {
                                                  storeApplicationInfo(ssnb, body, length);
                                              } else {
                                                  diag_printf_error(kTraceModule,
                                                                    "ai_on_message() - unkown apdu apduTag=0x%06X\r\n",
                                                                    tag);
                                              }
                                          });
    if (!whole) diag_printf_error(kTraceModule, "ai_on_message() - bodyLen error in apdu\r\n");
}

}  // namespace

extern "C" {

// Clears all sessions without a lock, as g_rmSessions belongs to the proxy task.
int rm_init(void) {
    diag_printf_info(kTraceModule, "rm_init() - entry\r\n");
    g_rmSessions.fill(rm_sess_t{});
    diag_printf_info(kTraceModule, "rm_init() - return 0\r\n");
    return 0;
}

// Entry point for the resource manager's messages. Returns 0 in every case; failures show up in
// the trace or in the status of the open answer.
int rm_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    diag_printf_info(kTraceModule, "rm_on_message() - entry,pXmsg=0x%08X\r\n", addressOf(msg));
    diag_printf_info(kTraceModule, "rm_on_message() - %s(0x%02X) received\r\n", getxmsgname(msg->type), msg->type);
    switch (msg->type) {
        case APP_OPEN_SS_REQ: {
            const u16 ssnb = msg->m_bd.open_ss_req.ssnb;
            diag_printf_info(kTraceModule, "rm_on_message() - APP_OPEN_SS_REQ received, ssnb=%d\r\n", ssnb);
            // Stays the answer when all RM_MAX_SESSIONS slots are taken; a free slot turns it into
            // CI_SS_OK.
            u8 status = CI_SS_NO_SESSION;
            for (rm_sess_t &session : g_rmSessions) {
                if (session.inUse) continue;
                session = rm_sess_t{true, msg->m_bd.open_ss_req.tcid, ssnb};
                status = CI_SS_OK;
                break;
            }
            diag_printf_info(kTraceModule, "rm_on_message() - will send APP_OPEN_SS_RSP to PROXY\r\n");
            proxy_answer_open_ss(msg, status);
            break;
        }
        case APP_SS_OPENED:
            diag_printf_info(kTraceModule, "rm_on_message() - APP_SS_OPENED received\r\n");
            diag_printf_info(kTraceModule, "rm_on_message() - send profile enquiry, ssnb: %d\r\n",
                             msg->m_bd.session.ssnb);
            // Starts the exchange: the module's profile_reply fills the table, the profile_changed
            // sent in return invites it to enquire, and onProfileEnquiry then gives it the merged
            // list.
            send_app_apdu_to_proxy(msg->m_bd.session.ssnb, APDU_TAG_PROFILE_ENQ, nullptr, 0);
            break;
        case APP_SS_BROKEN:
            for (rm_sess_t &session : g_rmSessions) {
                if (session.inUse && session.ssnb == msg->m_bd.session.ssnb) session = rm_sess_t{};
            }
            break;
        case APP_APDU:
            if (msg->m_bd.m_app_apdu.length > 0) onRmApdus(*msg);
            break;
        case APP_TC_DELETED:
            onConnectionDeleted(msg->m_bd.tc.tcid);
            break;
        default:
            diag_printf_error(kTraceModule, "rm_on_message() - unkown mess type=0x%02X\r\n", msg->type);
            break;
    }
    diag_printf_info(kTraceModule, "rm_on_message() - return 0\r\n");
    return 0;
}

int ai_init(void) {
    diag_printf_info(kTraceModule, "ai_init() - entry\r\n");
    {
        std::lock_guard<std::mutex> lock(g_aiLock);
        for (ai_sess_t &session : g_aiSessions) session = ai_sess_t{};
    }
    diag_printf_info(kTraceModule, "ai_init() - return 0\r\n");
    return 0;
}

// Entry point for the application information messages. The lock is taken in short blocks around
// the session array and is not held while answers or APDUs are posted.
int ai_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    diag_printf_info(kTraceModule, "ai_on_message() - entry,pXmsg=0x%08X\r\n", addressOf(msg));
    diag_printf_info(kTraceModule, "ai_on_message() - %s(0x%02X) received\r\n", getxmsgname(msg->type), msg->type);
    switch (msg->type) {
        case APP_OPEN_SS_REQ: {
            const u16 ssnb = msg->m_bd.open_ss_req.ssnb;
            diag_printf_info(kTraceModule, "ai_on_message() - APP_OPEN_SS_REQ received, ssnb=%d\r\n", ssnb);
            u8 status = CI_SS_NO_SESSION;
            {
                std::lock_guard<std::mutex> lock(g_aiLock);
                for (ai_sess_t &session : g_aiSessions) {
                    if (session.inUse) continue;
                    // Wiped first so that no data of an earlier session shows; infoValid stays
                    // false until the module's application_info arrives.
                    session = ai_sess_t{};
                    session.inUse = true;
                    session.ssnb = ssnb;
                    status = CI_SS_OK;
                    break;
                }
            }
            diag_printf_info(kTraceModule, "ai_on_message() - will send APP_OPEN_SS_RSP to PROXY\r\n");
            proxy_answer_open_ss(msg, status);
            break;
        }
        case APP_SS_OPENED: {
            const u16 ssnb = msg->m_bd.session.ssnb;
            diag_printf_info(kTraceModule, "ai_on_message() - APP_SS_OPENED received,ssnb=%d\r\n", ssnb);
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(g_aiLock);
                for (const ai_sess_t &session : g_aiSessions) known = known || (session.inUse && session.ssnb == ssnb);
            }
            // The enquiry goes out only for a session that has a slot, since storeApplicationInfo
            // would have nowhere to put the answer.
            if (known) {
                diag_printf_info(kTraceModule, "ai_on_message() - send application_info_enq, ssnb: %d\r\n", ssnb);
                send_app_apdu_to_proxy(ssnb, APDU_TAG_APPLICATION_INFO_ENQ, nullptr, 0);
            }
            break;
        }
        case APP_SS_BROKEN: {
            std::lock_guard<std::mutex> lock(g_aiLock);
            for (ai_sess_t &session : g_aiSessions) {
                if (session.inUse && session.ssnb == msg->m_bd.session.ssnb) session = ai_sess_t{};
            }
            diag_printf_info(kTraceModule, "Application information changed\r\n");
            break;
        }
        case APP_APDU:
            if (msg->m_bd.m_app_apdu.length > 0) onAiApdus(*msg);
            break;
        case APP_TMPEND: {
            // The timer's parameter carries the session number; the menu request is sent without
            // looking the session up.
            const u16 ssnb = static_cast<u16>(msg->m_bd.timer.param);
            diag_printf_info(kTraceModule, "ai_on_message() - is timer event, send enter_menu, ssnb: %d\r\n", ssnb);
            send_app_apdu_to_proxy(ssnb, APDU_TAG_ENTER_MENU, nullptr, 0);
            break;
        }
        default:
            diag_printf_error(kTraceModule, "ai_on_message() - unkown mess type=0x%02X\r\n", msg->type);
            break;
    }
    diag_printf_info(kTraceModule, "ai_on_message() - return 0\r\n");
    return 0;
}

// Opens the menu of the appIndex-th application, counting from 0 over the sessions that have valid
// information, in slot order. Returns appIndex when the request was handed on, otherwise the
// highest index there is, or -1 with no application. With two applications, index 1 sends and
// returns 1, while index 5 sends nothing and also returns 1.
int ai_enter_menu(int appIndex) {
    diag_printf_info(kTraceModule, "ai_enter_menu() - entry,appIndex=0x%08X\r\n", static_cast<unsigned>(appIndex));
    int known = 0;
    // An int, so that -1 can mean "not found" beside the full u16 range of session numbers.
    int sessionNumber = -1;
    {
        std::lock_guard<std::mutex> lock(g_aiLock);
        for (const ai_sess_t &session : g_aiSessions) {
            if (!session.inUse || !session.infoValid) continue;
            if (known == appIndex) sessionNumber = session.ssnb;
            // Counting goes on after the match, because the total is needed for the return value
            // when the index is out of range.
            ++known;
        }
    }
    int result = known - 1;
    if (sessionNumber >= 0) {
        diag_printf_info(kTraceModule, "ai_enter_menu() - send enter_menu, ssnb: %d\r\n", sessionNumber);
        send_app_apdu_to_proxy(static_cast<u16>(sessionNumber), APDU_TAG_ENTER_MENU, nullptr, 0);
        result = appIndex;
    }
    diag_printf_info(kTraceModule, "ai_enter_menu() - return\r\n");
    return result;
}

// Uses the same condition as ai_enter_menu, so indexes 0 to count - 1 are the ones it accepts. The
// count can change between the two calls, as the proxy task updates the sessions.
int ai_application_count(void) {
    std::lock_guard<std::mutex> lock(g_aiLock);
    return static_cast<int>(std::count_if(g_aiSessions.begin(), g_aiSessions.end(),
                                          [](const ai_sess_t &session) { return session.inUse && session.infoValid; }));
}

// Opens the menu of the first application with valid information; returns 0 when there is one and
// -1 when there is none.
int cimmi_enter_menu_event(void) {
    diag_printf_info(kTraceModule, "cimmi_enter_menu_event() - send enter menu\r\n");
    return ai_enter_menu(0);
}

void ai_on_application_information_changed(void) {
    diag_printf_info(kTraceModule, "Application information changed\r\n");
}

int ai_on_application_information_display(void) { return 1; }

}  // extern "C"
