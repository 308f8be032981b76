#pragma once
// The CI application proxy: the task (aid 5) that hosts the host's CI resources. It keeps the
// resource table and the session table, hands session requests, opened and broken sessions,
// APDUs and timer events to the resource handlers (called on its own task) and forwards their
// answers to the session layer (aid 4).
//
// The program starts the proxy task with the rest of the CI stack (ci_session.h); the resource
// tables are touched only on it. What its resources post to it while it runs their handlers it
// handles right after the message at hand, in order, never through its own queue.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROXY_MAX_RESOURCES 32
#define PROXY_MAX_SESSIONS 128
#define PROXY_HOST_RESOURCES 7

#define CI_RESS_RM 0x00010041u
#define CI_RESS_AI 0x00020041u
#define CI_RESS_CAS 0x00030041u
#define CI_RESS_DT 0x00240041u
#define CI_RESS_MMI 0x00400041u
#define CI_RESS_SAS 0x00961001u
#define CI_RESS_HC 0x00200041u

// Session status values of the open-session answers.
#define CI_SS_OK 0x00
#define CI_SS_NO_RESOURCE 0xF0
#define CI_SS_NO_SESSION 0xF1
#define CI_SS_LOWER_VERSION 0xF2
#define CI_SS_BUSY 0xF3

// Resource identifier fields: 2 bits type (3 = private), 14 bits class, 10 bits type, 6 version.
#define CI_RESS_IS_PRIVATE(id) ((((id) >> 30) & 3u) == 3u)
#define CI_RESS_CLASS(id) (((id) >> 16) & 0x3FFFu)
#define CI_RESS_CLASS_TYPE_MASK 0x3FFFFFC0u
#define CI_RESS_VERSION(id) ((id)&0x3Fu)

typedef int (*proxy_handler_t)(const xmsg_t *msg);

typedef struct {
    u64 ressId;  // 0: free entry
    u8 hosted;   // 1: a resource of the host with a handler; 0: provided by a module
    proxy_handler_t handler;
    u8 provider;  // transport connection of the module providing it
} proxy_ress_t;

// Read and changed only on the proxy task (the resource manager's handler changes it).
extern proxy_ress_t g_tab_ress[PROXY_MAX_RESOURCES];

// What entry `index` of the resource table holds when no module provides a resource there: the
// host's own resource in the host's entries (a module's newer version may have replaced it for a
// while), a free entry elsewhere.
proxy_ress_t proxy_unprovided_entry(size_t index);

// The body of the proxy's KS task (aid ITC_AID_RM, 32-byte messages). Returns only when a
// resource fails to start.
void appproxy_task(void *entry);

// Builds the APDU (tag, length_field, body) in an ITC block and posts it to the proxy as APP_APDU
// for the session. 1 when posted; 0 otherwise (the block is released).
int send_app_apdu_to_proxy(u16 ssnb, u32 tag, const u8 *body, u32 length);
// As send_app_apdu_to_proxy for a caller that must not wait long (the user interface's answers): on
// a full proxy queue it waits at most waitMs. 1 posted; ITC_SEND_FULL when the queue stayed full, 0
// otherwise (the block is released either way).
int send_app_apdu_to_proxy_within(u16 ssnb, u32 tag, const u8 *body, u32 length, u32 waitMs);

// Answers an APP_OPEN_SS_REQ to the proxy with the given status (the resource handlers' common
// answer).
void proxy_answer_open_ss(const xmsg_t *request, u8 status);

// Asks the proxy to close the session (APP_CLOSE_SS_REQ), as a resource does on its timer event.
void proxy_request_close(u16 ssnb);

// The APDU length of an APP_APDU, held to 32 bits.
u32 app_apdu_length(const xmsg_t *msg);

#ifdef __cplusplus
}

#include <deque>
#include <mutex>
#include <vector>

namespace zeb::ci {

// APDUs that a resource's own task sends to the module. The proxy may be waiting for room in that
// task's queue, so they never wait for room in the proxy's: they wait here, in order, and go once
// there is room. Its lock is held over posts that never wait, and under no other lock.
class ProxyOutbox {
public:
    void add(u16 ssnb, u32 tag, const u8 *body, u32 length);
    // For a sender of its own that must not pass the waiting APDUs: adds the APDU only when some
    // wait (the task goes on handing them on). False when none wait: the caller sends it itself.
    bool addBehindWaiting(u16 ssnb, u32 tag, const u8 *body, u32 length);
    // Hands on the waiting APDUs as far as the proxy's queue takes them; whether any still wait.
    bool flush();

private:
    struct Apdu {
        u16 ssnb;
        u32 tag;
        std::vector<u8> body;
    };
    std::mutex lock_;
    std::deque<Apdu> waiting_;
};

}  // namespace zeb::ci
#endif
