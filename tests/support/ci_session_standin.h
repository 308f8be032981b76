#pragma once
// Stand-in for the CI session layer (aid 4), which is not part of the program: a KS task that
// carries the virtual stick's CA-module requests (open session, APDU, close, disconnection) to the
// application proxy (aid 5) and the proxy's answers back to the module. Tests also open sessions
// of their own through it, as a second module on another transport connection would.
//
// CiStackStart starts what the program never starts: the ITC timer thread, the proxy task and the
// stand-in. Only tests link this.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ci_itc.h"
#include "ks_types.h"

namespace zeb::test {

struct CiApduRecord {
    std::chrono::steady_clock::time_point at;
    std::vector<u8> apdu;
};

struct CiOpenAnswer {
    u16 ssnb;
    u8 status;
    u8 tcid;
    u32 ressId;
};

class CiSessionStandIn {
public:
    // Starts the stand-in task (once per process) and attaches the stick's CA module.
    static CiSessionStandIn &start();

    // A session the test opens itself: the session number it got. Without `confirm` an accepted
    // session stays opening until confirmOpened.
    u16 openSession(u8 tcid, u32 ressId, bool confirm = true);
    void confirmOpened(u16 ssnb);  // RM_SS_OPENED
    // The proxy's answer to the open request of that session, waiting up to `wait`.
    std::optional<CiOpenAnswer> answer(u16 ssnb, std::chrono::milliseconds wait = std::chrono::seconds(5));
    void sendApdu(u16 ssnb, const std::vector<u8> &apdu);
    void closeSession(u16 ssnb);           // RM_SS_CLOSED
    void deleteConnection(u8 tcid);        // RM_TC_DELETED
    // Waits until the session received `count` APDUs (or `wait` passed); what it received.
    std::vector<CiApduRecord> received(u16 ssnb, size_t count = 0,
                                       std::chrono::milliseconds wait = std::chrono::seconds(5));
    // RM_CLOSE_SS the proxy sent, by session number.
    std::vector<u16> closes();
    // The session number of the module's session to the resource, 0 none.
    u16 moduleSession(u32 ressId);
    // Returns once every message sent to the proxy so far has been handled and every answer it gave
    // has come back here.
    void settle();

private:
    struct Session {
        u8 tcid;
        u32 ressId;
        bool ofModule;
        bool open;
        bool confirm;
    };

    CiSessionStandIn() = default;
    static void body(void *entry);
    void onProxyMessage(xmsg_t &msg);
    void pumpModule();
    u16 newSessionLocked(u8 tcid, u32 ressId, bool ofModule, bool confirm);
    void sendOpenRequest(u16 ssnb, u8 tcid, u32 ressId);

    std::mutex lock_;
    std::condition_variable changed_;
    u16 nextSession_ = 1;
    std::map<u16, Session> sessions_;
    std::map<u16, CiOpenAnswer> answers_;
    std::map<u16, std::vector<CiApduRecord>> received_;
    std::vector<u16> closes_;
    u64 settleMarks_ = 0;
};

// Starts the ITC timer thread, the application proxy (aid 5) and the stand-in, once per process.
CiSessionStandIn &startCiStack();

}  // namespace zeb::test
