#pragma once
// A second module for tests, on the program's CI session task (ci_session.h): it opens sessions of
// its own on another transport connection, sends APDUs on them, and keeps what the proxy sent to
// every session (the stick module's too), so tests can wait for it.
//
// startCiStack starts the CI stack as the program does and puts the stand-in in place.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ci_session.h"
#include "ks_types.h"

namespace zeb::test {

struct CiApduRecord {
    std::chrono::steady_clock::time_point at;
    std::vector<u8> apdu;
};

using CiOpenAnswer = zeb::ci::OpenAnswer;

class CiSessionStandIn : public zeb::ci::SessionObserver {
public:
    // Starts the CI stack (once per process) and observes its session task.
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

    void OpenAnswered(const CiOpenAnswer &answer) override;
    void ApduReceived(u16 ssnb, const std::vector<u8> &apdu) override;
    void CloseReceived(u16 ssnb) override;

private:
    CiSessionStandIn() = default;

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<u16, CiOpenAnswer> answers_;
    u64 answerCount_ = 0;            // answers seen so far
    std::map<u16, u64> answeredAt_;  // answerCount_ when the last answer under the number came
    std::map<u16, std::vector<CiApduRecord>> received_;
    std::vector<u16> closes_;
};

// Starts the ITC timer thread, the application proxy (aid 5) and the session task as the program
// does, with the stand-in observing, once per process.
CiSessionStandIn &startCiStack();

}  // namespace zeb::test
