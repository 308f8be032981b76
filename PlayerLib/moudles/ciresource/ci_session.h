#pragma once
// The CI stack as the program runs it: the ITC timer thread, the application proxy (aid 5) and a
// session task (aid 4) in place of the session layer below the proxy. The session task carries the
// requests of the CA module behind the stick's common interface (open a session, an APDU, a close,
// the connection gone) to the proxy, and the proxy's answers back to the module.
//
// A real stick's session transport is not known. The module is reached through the virtual stick's
// vstick_ci_* controls, looked up when the stack starts; with a real stick they are not there, no
// module attaches and the resources wait for nothing (the CI menu stays empty).
//
// Others may act as a module of their own through the same task (tests, on another transport
// connection); an observer sees what the proxy sends to every session.
//
// Threads: the session task owns the session table with its lock, taken alone and never held
// across a post or a call into the module or the observer. The session task never waits on the
// proxy's queue (the proxy may be waiting on the session task's): what does not fit waits in the
// task's own outbox, and the module's further requests wait in the module.

#include <vector>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The proxy's queue holds a module's burst: its resources' own answers never go through it.
#define CI_PROXY_QUEUE_DEPTH 512

// Starts the ITC timer thread, the proxy and the session task, once per process, and attaches the
// stick's module when the virtual stick is there. 0; later calls do nothing.
int CI_StackStart(void);

#ifdef __cplusplus
}

namespace zeb::ci {

struct OpenAnswer {
    u16 ssnb;
    u8 status;
    u8 tcid;  // 0, or the module connection that provides the resource
    u32 ressId;
};

// What the proxy sent to the session layer, seen on the session task after the module had its
// part. Each call must return soon and post nothing to the session task.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void OpenAnswered(const OpenAnswer &answer) = 0;
    virtual void ApduReceived(u16 ssnb, const std::vector<u8> &apdu) = 0;
    virtual void CloseReceived(u16 ssnb) = 0;
};

// One observer at a time; nullptr removes it.
void SetSessionObserver(SessionObserver *observer);

// Whether the stick's module was found and attached at the start.
bool ModuleAttached();

// Session requests of a module other than the stick's, on transport connection tcid, posted to the
// proxy from the caller's thread (which may wait for room in its queue). OpenSession returns the
// session number given to the request; without `confirm` an accepted session stays opening until
// ConfirmOpened.
u16 OpenSession(u8 tcid, u32 ressId, bool confirm);
void ConfirmOpened(u16 ssnb);
void SendApdu(u16 ssnb, const std::vector<u8> &apdu);
void CloseSession(u16 ssnb);
void DeleteConnection(u8 tcid);

// The session number of the stick module's open session to the resource, 0 none.
u16 ModuleSession(u32 ressId);

}  // namespace zeb::ci
#endif
