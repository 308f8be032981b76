#include "ci_session.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "ci_itc.h"
#include "ci_proxy.h"
#include "ks_os.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "vstick_control.h"

namespace zeb::ci {

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;
constexpr u8 kToProxy = ITC_SNDRCVER(ITC_AID_SESS, ITC_AID_RM);
// How long the session task waits on its queue, while the proxy's queue is full, before it tries
// to post again.
constexpr u32 kModulePollMs = 5;
// The module reader's wait for a request; a request ends it at once.
constexpr unsigned kModuleWaitMs = 1000;
// Posted by the module reader to the session task when it holds a request; never leaves the task.
constexpr u8 kModuleRequestWaiting = 0x7E;
constexpr u32 kTaskStackWords = 0x4000;
constexpr u32 kTaskPriority = 81;
constexpr u32 kSessionQueueDepth = 50;
constexpr u32 kTimerStackWords = 0x4000;

// The virtual stick's controls for its CA module (vstick_control.h), found at run time.
struct ModuleLink {
    decltype(&vstick_ci_attach) attach = nullptr;
    decltype(&vstick_ci_next_request) nextRequest = nullptr;
    decltype(&vstick_ci_session_answer) sessionAnswer = nullptr;
    decltype(&vstick_ci_deliver) deliver = nullptr;
    decltype(&vstick_ci_session_closed) sessionClosed = nullptr;

    template <typename F>
    static bool find(F &target, const char *name) {
        target = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
        return target != nullptr;
    }
    bool resolve() {
        return find(attach, "vstick_ci_attach") && find(nextRequest, "vstick_ci_next_request") &&
               find(sessionAnswer, "vstick_ci_session_answer") && find(deliver, "vstick_ci_deliver") &&
               find(sessionClosed, "vstick_ci_session_closed");
    }
};

u32 apduTag(const std::vector<u8> &apdu) {
    return apdu.size() >= 3 ? (u32{apdu[0]} << 16) | (u32{apdu[1]} << 8) | apdu[2] : 0;
}

xmsg_t sessionMessage(u8 type, u16 ssnb) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = kToProxy;
    msg.m_bd.session.ssnb = ssnb;
    return msg;
}

xmsg_t openRequest(u16 ssnb, u8 tcid, u32 ressId) {
    xmsg_t msg{};
    msg.type = RM_OPEN_SS_REQ;
    msg.sndrcver = kToProxy;
    msg.m_bd.open_ss_req.tcid = tcid;
    msg.m_bd.open_ss_req.ssnb = ssnb;
    msg.m_bd.open_ss_req.ressId = ressId;
    return msg;
}

xmsg_t connectionDeleted(u8 tcid) {
    xmsg_t msg{};
    msg.type = RM_TC_DELETED;
    msg.sndrcver = kToProxy;
    msg.m_bd.tc.tcid = tcid;
    return msg;
}

// An APDU message to the proxy with its own ITC block; type 0 when the block cannot be had. Only
// the tag and the length are traced: a module's APDU may carry a PIN.
xmsg_t apduMessage(u16 ssnb, const u8 *apdu, size_t length) {
    xmsg_t msg{};
    if (length == 0 || length > 0xFFFFFFFFu) return msg;
    auto *block = static_cast<u8 *>(ITC_DynAlloc(static_cast<u32>(length)));
    if (!block) return msg;
    std::memcpy(block, apdu, length);
    msg.type = APDU;
    msg.sndrcver = kToProxy;
    msg.m_bd.pdu.ssnb = ssnb;
    msg.m_bd.pdu.pdu = block;
    msg.m_bd.pdu.length = length;
    diag_printf_info(kTraceModule, "ci_session - apdu to proxy, ssnb=%d, tag=0x%06X, length=%u\r\n", ssnb,
                     length >= 3 ? (u32{apdu[0]} << 16) | (u32{apdu[1]} << 8) | apdu[2] : 0u,
                     static_cast<unsigned>(length));
    return msg;
}

// The one request the module reader took from the module and the session task has not yet: the
// reader takes the next only after the task took this one, so the module's queue still fills while
// the proxy's is full. Its lock is taken alone.
class RequestSlot {
public:
    void put(const vstick_ci_request_t &request) {
        std::lock_guard<std::mutex> lock(lock_);
        held_ = request;
        full_ = true;
    }
    bool take(vstick_ci_request_t &out) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (!full_) return false;
            out = held_;
            full_ = false;
        }
        emptied_.notify_one();
        return true;
    }
    void waitUntilEmpty() {
        std::unique_lock<std::mutex> lock(lock_);
        emptied_.wait(lock, [this] { return !full_; });
    }

private:
    std::mutex lock_;
    std::condition_variable emptied_;
    vstick_ci_request_t held_{};
    bool full_ = false;
};

class SessionLayer {
public:
    static SessionLayer &instance() {
        static SessionLayer *layer = new SessionLayer();  // its task runs to the process's end
        return *layer;
    }

    void start() {
        moduleFound_ = link_.resolve();
        KS_CreateTask("ci_sess", &SessionLayer::body, 0, 0, kTaskStackWords, kTaskPriority, KS_QUEUE_WAIT,
                      ITC_XMSG_SIZE, kSessionQueueDepth, 1, ITC_AID_SESS);
        if (moduleFound_) {
            link_.attach();
            std::thread(&SessionLayer::readModule, this).detach();
        }
        diag_printf_notify(kTraceModule, "ci_session - started, %s\r\n",
                           moduleFound_ ? "the stick's module attached" : "no module to attach");
    }

    bool moduleAttached() const { return moduleFound_; }
    void setObserver(SessionObserver *observer) { observer_.store(observer); }

    u16 newSession(u8 tcid, u32 ressId, bool ofModule, bool confirm) {
        std::lock_guard<std::mutex> lock(lock_);
        // 0 names no session; after the numbers came round, one still in use is passed over.
        u16 ssnb = nextSession_++;
        for (u32 tries = 0; (ssnb == 0 || sessions_.count(ssnb) != 0) && tries <= 0xFFFF; ++tries) {
            ssnb = nextSession_++;
        }
        sessions_[ssnb] = Session{tcid, ressId, ofModule, false, confirm};
        return ssnb;
    }

    void forget(u16 ssnb) {
        std::lock_guard<std::mutex> lock(lock_);
        sessions_.erase(ssnb);
    }

    void forgetConnection(u8 tcid) {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            it = it->second.tcid == tcid ? sessions_.erase(it) : std::next(it);
        }
    }

    u16 moduleSession(u32 ressId) {
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto &entry : sessions_) {
            if (entry.second.ofModule && entry.second.open && entry.second.ressId == ressId) return entry.first;
        }
        return 0;
    }

private:
    struct Session {
        u8 tcid;
        u32 ressId;
        bool ofModule;
        bool open;
        bool confirm;
    };

    SessionLayer() = default;

    static void body(void *) { instance().run(); }

    [[noreturn]] void run() {
        ITC_Init(ITC_AID_SESS);
        u32 wait = 0;
        for (;;) {
            xmsg_t msg{};
            ITC_RecvXmsg(&msg, wait);
            bool busy = msg.type != 0;
            if (busy && msg.type != kModuleRequestWaiting) onProxyMessage(msg);
            busy = flushOutbox() || busy;
            if (moduleFound_ && outbox_.empty()) busy = pumpModule() || busy;
            // Idle with nothing waiting to go, only the proxy or the module reader brings work.
            wait = busy ? 0 : (!outbox_.empty() ? kModulePollMs : ITC_WAIT_FOREVER);
        }
    }

    // Waits on the module so that the session task need not poll it: each request goes into the
    // slot, and the task is woken to take it.
    [[noreturn]] void readModule() {
        vstick_ci_request_t request{};
        for (;;) {
            slot_.waitUntilEmpty();
            if (!link_.nextRequest(&request, kModuleWaitMs)) continue;
            slot_.put(request);
            // A full queue needs no wake: the task is busy with it and looks at the slot after
            // each message.
            xmsg_t wake{};
            wake.type = kModuleRequestWaiting;
            wake.sndrcver = ITC_SNDRCVER(ITC_AID_SESS, ITC_AID_SESS);
            ITC_SendXmsgWithin(&wake, 0);
        }
    }

    // Posts what waits in the outbox, in order, as far as the proxy's queue takes it; whether
    // anything left.
    bool flushOutbox() {
        bool posted = false;
        while (!outbox_.empty()) {
            xmsg_t &msg = outbox_.front();
            const int result = ITC_SendXmsgWithin(&msg, 0);
            if (result == ITC_SEND_FULL) break;
            if (result != 1) {
                diag_printf_error(kTraceModule, "ci_session - %s(0x%02X) not posted\r\n", getxmsgname(msg.type), msg.type);
                FreeXmsg(&msg);
            }
            outbox_.pop_front();
            posted = true;
        }
        return posted;
    }

    // Takes the module's requests, one at a time, while the proxy's queue has room; whether any
    // came.
    bool pumpModule() {
        bool moved = false;
        while (outbox_.empty() && slot_.take(*request_)) {
            moved = true;
            takeRequest(*request_);
            flushOutbox();
        }
        return moved;
    }

    void takeRequest(const vstick_ci_request_t &request) {
        const u8 tcid = static_cast<u8>(request.connection);
        const u16 ssnb = static_cast<u16>(request.session);
        switch (request.kind) {
            case VSTICK_CI_OPEN:
                outbox_.push_back(openRequest(newSession(tcid, request.resource, true, true), tcid, request.resource));
                break;
            case VSTICK_CI_APDU: {
                const size_t length = std::min(request.length, sizeof request.apdu);
                const xmsg_t msg = apduMessage(ssnb, request.apdu, length);
                if (msg.type != 0) outbox_.push_back(msg);
                break;
            }
            case VSTICK_CI_CLOSE:
                forget(ssnb);
                outbox_.push_back(sessionMessage(RM_SS_CLOSED, ssnb));
                break;
            case VSTICK_CI_DISCONNECT:
                forgetConnection(tcid);
                outbox_.push_back(connectionDeleted(tcid));
                break;
            default:
                break;
        }
    }

    void onProxyMessage(xmsg_t &msg) {
        SessionObserver *observer = observer_.load();
        switch (msg.type) {
            case RM_OPEN_SS_RSP:
                onOpenAnswer(OpenAnswer{msg.m_bd.open_ss_rsp.ssnb, msg.m_bd.open_ss_rsp.status,
                                        msg.m_bd.open_ss_rsp.tcid, static_cast<u32>(msg.m_bd.open_ss_rsp.ressId)},
                             observer);
                break;
            case APDU: {
                const u16 ssnb = msg.m_bd.pdu.ssnb;
                std::vector<u8> apdu;
                if (msg.m_bd.pdu.pdu) apdu.assign(msg.m_bd.pdu.pdu, msg.m_bd.pdu.pdu + msg.m_bd.pdu.length);
                FreeXmsg(&msg);
                diag_printf_info(kTraceModule, "ci_session - apdu from proxy, ssnb=%d, tag=0x%06X, length=%u\r\n", ssnb,
                                 apduTag(apdu), static_cast<unsigned>(apdu.size()));
                if (ofModule(ssnb) && moduleFound_) link_.deliver(ssnb, apdu.data(), apdu.size());
                if (observer) observer->ApduReceived(ssnb, apdu);
                break;
            }
            case RM_CLOSE_SS: {
                const u16 ssnb = msg.m_bd.session.ssnb;
                const bool module = ofModule(ssnb);
                forget(ssnb);
                if (module && moduleFound_) link_.sessionClosed(ssnb);
                if (observer) observer->CloseReceived(ssnb);
                break;
            }
            default:
                FreeXmsg(&msg);
                break;
        }
    }

    void onOpenAnswer(const OpenAnswer &answer, SessionObserver *observer) {
        bool known = false;
        Session session{};
        {
            std::lock_guard<std::mutex> lock(lock_);
            const auto it = sessions_.find(answer.ssnb);
            if (it != sessions_.end()) {
                known = true;
                // A module's resource (a connection in byte 11) is served between the modules.
                it->second.open = answer.status == 0 && answer.tcid == 0;
                session = it->second;
                if (answer.status != 0) sessions_.erase(it);
            }
        }
        if (known && session.ofModule && moduleFound_) link_.sessionAnswer(session.ressId, answer.ssnb, answer.status);
        if (known && session.open && session.confirm) outbox_.push_back(sessionMessage(RM_SS_OPENED, answer.ssnb));
        if (observer) observer->OpenAnswered(answer);
    }

    bool ofModule(u16 ssnb) {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = sessions_.find(ssnb);
        return it != sessions_.end() && it->second.ofModule;
    }

    ModuleLink link_;
    bool moduleFound_ = false;  // set before the task starts
    std::atomic<SessionObserver *> observer_{nullptr};

    // The session task's own.
    std::deque<xmsg_t> outbox_;
    std::unique_ptr<vstick_ci_request_t> request_ = std::make_unique<vstick_ci_request_t>();
    RequestSlot slot_;

    std::mutex lock_;  // the session table; taken alone
    u16 nextSession_ = 1;
    std::map<u16, Session> sessions_;
};

void post(const xmsg_t &msg) { ITC_SendXmsg(&msg); }

}  // namespace

void SetSessionObserver(SessionObserver *observer) { SessionLayer::instance().setObserver(observer); }

bool ModuleAttached() { return SessionLayer::instance().moduleAttached(); }

u16 OpenSession(u8 tcid, u32 ressId, bool confirm) {
    const u16 ssnb = SessionLayer::instance().newSession(tcid, ressId, false, confirm);
    post(openRequest(ssnb, tcid, ressId));
    return ssnb;
}

void ConfirmOpened(u16 ssnb) { post(sessionMessage(RM_SS_OPENED, ssnb)); }

void SendApdu(u16 ssnb, const std::vector<u8> &apdu) {
    xmsg_t msg = apduMessage(ssnb, apdu.data(), apdu.size());
    if (msg.type != 0 && !ITC_SendXmsg(&msg)) FreeXmsg(&msg);
}

void CloseSession(u16 ssnb) {
    SessionLayer::instance().forget(ssnb);
    post(sessionMessage(RM_SS_CLOSED, ssnb));
}

void DeleteConnection(u8 tcid) {
    SessionLayer::instance().forgetConnection(tcid);
    post(connectionDeleted(tcid));
}

u16 ModuleSession(u32 ressId) { return SessionLayer::instance().moduleSession(ressId); }

}  // namespace zeb::ci

extern "C" int CI_StackStart(void) {
    static std::once_flag started;
    std::call_once(started, [] {
        u32 timerThread = 0;
        KS_OsThreadCreate(zeb::ci::kTimerStackWords, itc_timer_thread, nullptr, 1, &timerThread);
        KS_CreateTask("appproxy", appproxy_task, 0, 0, zeb::ci::kTaskStackWords, zeb::ci::kTaskPriority,
                      KS_QUEUE_WAIT, ITC_XMSG_SIZE, CI_PROXY_QUEUE_DEPTH, 1, ITC_AID_RM);
        zeb::ci::SessionLayer::instance().start();
    });
    return 0;
}
