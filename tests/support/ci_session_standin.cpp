#include "ci_session_standin.h"

namespace zeb::test {

namespace {

// An identifier the host does not have: the proxy answers it at once, which marks a round trip.
constexpr u32 kMarkerResource = 0x3FFF0041;
constexpr u8 kMarkerConnection = 0xFF;
constexpr int kSettleRounds = 3;

}  // namespace

CiSessionStandIn &CiSessionStandIn::start() {
    static CiSessionStandIn *standIn = [] {
        auto *created = new CiSessionStandIn();  // observed by the session task to the process's end
        zeb::ci::SetSessionObserver(created);
        CI_StackStart();
        return created;
    }();
    return *standIn;
}

CiSessionStandIn &startCiStack() { return CiSessionStandIn::start(); }

void CiSessionStandIn::OpenAnswered(const CiOpenAnswer &answer) {
    std::lock_guard<std::mutex> lock(lock_);
    answers_[answer.ssnb] = answer;
    answeredAt_[answer.ssnb] = ++answerCount_;
    changed_.notify_all();
}

void CiSessionStandIn::ApduReceived(u16 ssnb, const std::vector<u8> &apdu) {
    std::lock_guard<std::mutex> lock(lock_);
    received_[ssnb].push_back(CiApduRecord{std::chrono::steady_clock::now(), apdu});
    changed_.notify_all();
}

void CiSessionStandIn::CloseReceived(u16 ssnb) {
    std::lock_guard<std::mutex> lock(lock_);
    closes_.push_back(ssnb);
    changed_.notify_all();
}

u16 CiSessionStandIn::openSession(u8 tcid, u32 ressId, bool confirm) {
    return zeb::ci::OpenSession(tcid, ressId, confirm);
}

void CiSessionStandIn::confirmOpened(u16 ssnb) { zeb::ci::ConfirmOpened(ssnb); }

std::optional<CiOpenAnswer> CiSessionStandIn::answer(u16 ssnb, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!changed_.wait_for(lock, wait, [&] { return answers_.count(ssnb) != 0; })) return std::nullopt;
    return answers_[ssnb];
}

void CiSessionStandIn::sendApdu(u16 ssnb, const std::vector<u8> &apdu) {
    if (!apdu.empty()) zeb::ci::SendApdu(ssnb, apdu);
}

void CiSessionStandIn::closeSession(u16 ssnb) { zeb::ci::CloseSession(ssnb); }

void CiSessionStandIn::deleteConnection(u8 tcid) { zeb::ci::DeleteConnection(tcid); }

std::vector<CiApduRecord> CiSessionStandIn::received(u16 ssnb, size_t count, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, wait, [&] { return received_[ssnb].size() >= count; });
    return received_[ssnb];
}

std::vector<u16> CiSessionStandIn::closes() {
    std::lock_guard<std::mutex> lock(lock_);
    return closes_;
}

u16 CiSessionStandIn::moduleSession(u32 ressId) { return zeb::ci::ModuleSession(ressId); }

void CiSessionStandIn::settle() {
    // Each round trip lets the answers of the one before (APDUs a resource posted to the proxy) pass.
    // Once the numbers came round, an answer kept under the marker's number may be an old one.
    for (int round = 0; round < kSettleRounds; ++round) {
        u64 before = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            before = answerCount_;
        }
        const u16 marker = zeb::ci::OpenSession(kMarkerConnection, kMarkerResource, false);
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return answeredAt_[marker] > before; });
        answers_.erase(marker);
        answeredAt_.erase(marker);
    }
}

}  // namespace zeb::test
