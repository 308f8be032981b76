#include "ci_session_standin.h"

#include <cstring>

#include "ci_proxy.h"
#include "ks_os.h"
#include "ks_task.h"
#include "vstick_control.h"

namespace zeb::test {

namespace {

constexpr u8 kToProxy = ITC_SNDRCVER(ITC_AID_SESS, ITC_AID_RM);
constexpr u32 kPollMs = 5;
// An identifier the host does not have: the proxy answers it at once, which marks a round trip.
constexpr u32 kMarkerResource = 0x3FFF0041;
constexpr u16 kFirstMarker = 0xF000;
constexpr u32 kProxyQueueDepth = 512;

void post(const xmsg_t &msg) { ITC_SendXmsg(&msg); }

xmsg_t sessionMessage(u8 type, u16 ssnb) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = kToProxy;
    msg.m_bd.session.ssnb = ssnb;
    return msg;
}

}  // namespace

CiSessionStandIn &CiSessionStandIn::start() {
    static CiSessionStandIn *standIn = [] {
        auto *created = new CiSessionStandIn();  // its task runs to the process's end
        KS_CreateTask("ci_sess", &CiSessionStandIn::body, reinterpret_cast<uintptr_t>(created), 0, 0x4000, 81,
                      KS_QUEUE_WAIT, ITC_XMSG_SIZE, 50, 1, ITC_AID_SESS);
        vstick_ci_attach();
        return created;
    }();
    return *standIn;
}

CiSessionStandIn &startCiStack() {
    static CiSessionStandIn *stack = [] {
        u32 timerThread = 0;
        KS_OsThreadCreate(0x4000, itc_timer_thread, nullptr, 1, &timerThread);
        // The resources answer the proxy through its own queue while it handles a message: room
        // for a burst, so it does not wait on itself.
        KS_CreateTask("appproxy", appproxy_task, 0, 0, 0x4000, 81, KS_QUEUE_WAIT, ITC_XMSG_SIZE, kProxyQueueDepth, 1,
                      ITC_AID_RM);
        return &CiSessionStandIn::start();
    }();
    return *stack;
}

void CiSessionStandIn::body(void *raw) {
    auto *self = reinterpret_cast<CiSessionStandIn *>(static_cast<KS_TaskEntry_t *>(raw)->parameter);
    ITC_Init(ITC_AID_SESS);
    for (;;) {
        xmsg_t msg{};
        ITC_RecvXmsg(&msg, kPollMs);
        if (msg.type != 0) self->onProxyMessage(msg);
        self->pumpModule();
    }
}

u16 CiSessionStandIn::newSessionLocked(u8 tcid, u32 ressId, bool ofModule, bool confirm) {
    const u16 ssnb = nextSession_++;
    sessions_[ssnb] = Session{tcid, ressId, ofModule, false, confirm};
    return ssnb;
}

void CiSessionStandIn::sendOpenRequest(u16 ssnb, u8 tcid, u32 ressId) {
    xmsg_t request{};
    request.type = RM_OPEN_SS_REQ;
    request.sndrcver = kToProxy;
    request.m_bd.open_ss_req.tcid = tcid;
    request.m_bd.open_ss_req.ssnb = ssnb;
    request.m_bd.open_ss_req.ressId = ressId;
    post(request);
}

void CiSessionStandIn::pumpModule() {
    vstick_ci_request_t request{};
    while (vstick_ci_next_request(&request, 0)) {
        switch (request.kind) {
            case VSTICK_CI_OPEN: {
                u16 ssnb = 0;
                {
                    std::lock_guard<std::mutex> lock(lock_);
                    ssnb = newSessionLocked(static_cast<u8>(request.connection), request.resource, true, true);
                }
                sendOpenRequest(ssnb, static_cast<u8>(request.connection), request.resource);
                break;
            }
            case VSTICK_CI_APDU:
                sendApdu(static_cast<u16>(request.session),
                         std::vector<u8>(request.apdu, request.apdu + request.length));
                break;
            case VSTICK_CI_CLOSE:
                closeSession(static_cast<u16>(request.session));
                break;
            case VSTICK_CI_DISCONNECT:
                deleteConnection(static_cast<u8>(request.connection));
                break;
            default:
                break;
        }
    }
}

void CiSessionStandIn::onProxyMessage(xmsg_t &msg) {
    switch (msg.type) {
        case RM_OPEN_SS_RSP: {
            const CiOpenAnswer answer{msg.m_bd.open_ss_rsp.ssnb, msg.m_bd.open_ss_rsp.status, msg.m_bd.open_ss_rsp.tcid,
                                      static_cast<u32>(msg.m_bd.open_ss_rsp.ressId)};
            std::optional<Session> session;
            {
                std::lock_guard<std::mutex> lock(lock_);
                answers_[answer.ssnb] = answer;
                const auto it = sessions_.find(answer.ssnb);
                if (it != sessions_.end()) {
                    // A module's resource (byte 11 its connection) is served between the modules.
                    it->second.open = answer.status == 0 && answer.tcid == 0;
                    session = it->second;
                    if (answer.status != 0) sessions_.erase(it);
                }
                changed_.notify_all();
            }
            if (!session) break;
            if (session->ofModule) vstick_ci_session_answer(session->ressId, answer.ssnb, answer.status);
            if (answer.status == 0 && answer.tcid == 0 && session->confirm) {
                post(sessionMessage(RM_SS_OPENED, answer.ssnb));
            }
            break;
        }
        case APDU: {
            const u16 ssnb = msg.m_bd.pdu.ssnb;
            std::vector<u8> apdu;
            if (msg.m_bd.pdu.pdu) apdu.assign(msg.m_bd.pdu.pdu, msg.m_bd.pdu.pdu + msg.m_bd.pdu.length);
            FreeXmsg(&msg);
            bool ofModule = false;
            {
                std::lock_guard<std::mutex> lock(lock_);
                received_[ssnb].push_back(CiApduRecord{std::chrono::steady_clock::now(), apdu});
                const auto it = sessions_.find(ssnb);
                ofModule = it != sessions_.end() && it->second.ofModule;
                changed_.notify_all();
            }
            if (ofModule) vstick_ci_deliver(ssnb, apdu.data(), apdu.size());
            break;
        }
        case RM_CLOSE_SS: {
            const u16 ssnb = msg.m_bd.session.ssnb;
            bool ofModule = false;
            {
                std::lock_guard<std::mutex> lock(lock_);
                closes_.push_back(ssnb);
                const auto it = sessions_.find(ssnb);
                if (it != sessions_.end()) {
                    ofModule = it->second.ofModule;
                    sessions_.erase(it);
                }
                changed_.notify_all();
            }
            if (ofModule) vstick_ci_session_closed(ssnb);
            break;
        }
        default:
            FreeXmsg(&msg);
            break;
    }
}

u16 CiSessionStandIn::openSession(u8 tcid, u32 ressId, bool confirm) {
    u16 ssnb = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ssnb = newSessionLocked(tcid, ressId, false, confirm);
    }
    sendOpenRequest(ssnb, tcid, ressId);
    return ssnb;
}

void CiSessionStandIn::confirmOpened(u16 ssnb) { post(sessionMessage(RM_SS_OPENED, ssnb)); }

std::optional<CiOpenAnswer> CiSessionStandIn::answer(u16 ssnb, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!changed_.wait_for(lock, wait, [&] { return answers_.count(ssnb) != 0; })) return std::nullopt;
    return answers_[ssnb];
}

void CiSessionStandIn::sendApdu(u16 ssnb, const std::vector<u8> &apdu) {
    if (apdu.empty()) return;
    auto *block = static_cast<u8 *>(ITC_DynAlloc(static_cast<u32>(apdu.size())));
    if (!block) return;
    std::memcpy(block, apdu.data(), apdu.size());
    xmsg_t msg{};
    msg.type = APDU;
    msg.sndrcver = kToProxy;
    msg.m_bd.pdu.ssnb = ssnb;
    msg.m_bd.pdu.pdu = block;
    msg.m_bd.pdu.length = apdu.size();
    if (!ITC_SendXmsg(&msg)) FreeXmsg(&msg);
}

void CiSessionStandIn::closeSession(u16 ssnb) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        sessions_.erase(ssnb);
    }
    post(sessionMessage(RM_SS_CLOSED, ssnb));
}

void CiSessionStandIn::deleteConnection(u8 tcid) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            it = it->second.tcid == tcid ? sessions_.erase(it) : std::next(it);
        }
    }
    xmsg_t msg{};
    msg.type = RM_TC_DELETED;
    msg.sndrcver = kToProxy;
    msg.m_bd.tc.tcid = tcid;
    post(msg);
}

std::vector<CiApduRecord> CiSessionStandIn::received(u16 ssnb, size_t count, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, wait, [&] { return received_[ssnb].size() >= count; });
    return received_[ssnb];
}

std::vector<u16> CiSessionStandIn::closes() {
    std::lock_guard<std::mutex> lock(lock_);
    return closes_;
}

u16 CiSessionStandIn::moduleSession(u32 ressId) {
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto &entry : sessions_) {
        if (entry.second.ofModule && entry.second.open && entry.second.ressId == ressId) return entry.first;
    }
    return 0;
}

void CiSessionStandIn::settle() {
    // Each round trip lets the answers of the one before (APDUs a resource posted to the proxy) pass.
    for (int round = 0; round < 3; ++round) {
        u16 marker = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            marker = static_cast<u16>(kFirstMarker + (settleMarks_++ % 0x0FFF));
        }
        sendOpenRequest(marker, 0xFF, kMarkerResource);
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return answers_.count(marker) != 0; });
        answers_.erase(marker);
    }
}

}  // namespace zeb::test
