#include "ci_dt.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "ci_apdu.h"
#include "ci_apdu_walk.h"
#include "ci_proxy.h"
#include "dt_clock.h"
#include "ks_task.h"
#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;
// ITC_RecvXmsg takes its time-out as 16 bits, 0xFFFF meaning without limit: a longer wait for the
// next answer is taken in parts.
constexpr u64 kLongestWaitMs = 60000;

struct dt_sess_t {
    bool inUse;
    u16 ssnb;
    u64 intervalMs;
    u64 answeredAtMs;  // KS_GetMsecCount of the last answer
};
std::array<dt_sess_t, DT_MAX_SESSIONS> g_dtSessions;
std::mutex g_dtLock;

u8 bcd(int value) { return static_cast<u8>(((value / 10) << 4) | (value % 10)); }

// The host's offset of local time from UTC at that time, in minutes.
i16 hostOffsetMinutes(time_t seconds) {
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return 0;
    return static_cast<i16>(local.tm_gmtoff / 60);
}

void sendDateTime(u16 ssnb) {
    u8 body[DT_TIME_BODY_SIZE];
    if (format_time_apdu(body) != 0) return;
    send_app_apdu_to_proxy(ssnb, APDU_TAG_DATE_TIME, body, sizeof body);
}

void openSession(const xmsg_t &msg) {
    u8 status = CI_SS_NO_SESSION;
    {
        std::lock_guard<std::mutex> lock(g_dtLock);
        for (dt_sess_t &session : g_dtSessions) {
            if (session.inUse) continue;
            session = dt_sess_t{true, msg.m_bd.open_ss_req.ssnb, 0, 0};
            status = CI_SS_OK;
            break;
        }
    }
    proxy_answer_open_ss(&msg, status);
}

// Until the next answer falls due, at most kLongestWaitMs; ITC_WAIT_FOREVER while no session asks
// for answers.
u32 waitForNextAnswer() {
    const u64 now = KS_GetMsecCount();
    u64 wait = kLongestWaitMs;
    bool any = false;
    std::lock_guard<std::mutex> lock(g_dtLock);
    for (const dt_sess_t &session : g_dtSessions) {
        if (!session.inUse || session.intervalMs == 0) continue;
        any = true;
        const u64 passed = now - session.answeredAtMs;
        wait = std::min<u64>(wait, passed >= session.intervalMs ? 0 : session.intervalMs - passed);
    }
    return any ? static_cast<u32>(wait) : ITC_WAIT_FOREVER;
}

void onEnquiry(u16 ssnb, const u8 *body, u32 length) {
    // An empty enquiry asks for one answer.
    const u64 intervalMs = length > 0 ? u64{body[0]} * 1000 : 0;
    {
        std::lock_guard<std::mutex> lock(g_dtLock);
        for (dt_sess_t &session : g_dtSessions) {
            if (!session.inUse || session.ssnb != ssnb) continue;
            session.answeredAtMs = KS_GetMsecCount();
            session.intervalMs = intervalMs;
            break;
        }
    }
    sendDateTime(ssnb);
    // The task waits for the earliest answer it knew of: a new interval must reach its wait. A full
    // queue wakes it anyway.
    xmsg_t wake{};
    wake.type = dt_timer;
    wake.sndrcver = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_DT);
    ITC_SendXmsgWithin(&wake, 0);
}

void datetime_task(void *) {
    if (ITC_Init(ITC_AID_DT) != 1) {
        diag_printf_error(kTraceModule, "datetime_task() - itc init failed\r\n");
        return;
    }
    for (;;) {
        xmsg_t msg{};
        ITC_RecvXmsg(&msg, waitForNextAnswer());
        if (msg.type == XMG_EXIT) diag_printf_info(kTraceModule, "datetime_task() - receive XMG_EXIT\r\n");
        // Timed by the clock from the last answer, not by counted waits: a wait that a message ends
        // early, or an enquiry in the middle of a wait, must not bring an answer forward.
        const u64 now = KS_GetMsecCount();
        std::vector<u16> due;
        {
            std::lock_guard<std::mutex> lock(g_dtLock);
            for (dt_sess_t &session : g_dtSessions) {
                if (!session.inUse || session.intervalMs == 0) continue;
                if (now - session.answeredAtMs < session.intervalMs) continue;
                session.answeredAtMs = now;
                due.push_back(session.ssnb);
            }
        }
        // Sent without the lock (the proxy takes it); the proxy drops an answer for a session it no
        // longer holds open.
        for (u16 ssnb : due) {
            diag_printf_info(kTraceModule, "datetime_task() - send date_time, ssnb: %d\r\n", ssnb);
            sendDateTime(ssnb);
        }
    }
}

}  // namespace

extern "C" {

int format_time_apdu(u8 *out) {
    if (!out) return -1;
    // Until a TDT or TOT sets it, the clock holds the wall clock's local time and no offset: the
    // module must get UTC, so UTC and the offset then come from the host.
    const time_t seconds = dt_utc_time_known() ? static_cast<time_t>(dt_get_current_time()) : time(nullptr);
    struct tm utc {};
    if (!gmtime_r(&seconds, &utc)) {
        diag_printf_error(kTraceModule, "format_time_apdu() - gmtime failed\r\n");
        return -1;
    }
    const int l = utc.tm_mon <= 1 ? 1 : 0;
    const long mjd = 14956 + utc.tm_mday + static_cast<long>((utc.tm_year - l) * 365.25) +
                     static_cast<long>((utc.tm_mon + 1 + 1 + l * 12) * 30.6001);
    i16 offset = 0;
    i32 offsetReceived = 0;
    dt_get_local_time_offset(&offset, &offsetReceived);
    if (!offsetReceived) offset = hostOffsetMinutes(seconds);
    out[0] = static_cast<u8>(mjd >> 8);
    out[1] = static_cast<u8>(mjd);
    out[2] = bcd(utc.tm_hour);
    out[3] = bcd(utc.tm_min);
    out[4] = bcd(utc.tm_sec);
    out[5] = static_cast<u8>(static_cast<u16>(offset) >> 8);
    out[6] = static_cast<u8>(offset);
    return 0;
}

int dt_init(void) {
    {
        std::lock_guard<std::mutex> lock(g_dtLock);
        g_dtSessions.fill(dt_sess_t{});
    }
    static std::once_flag started;
    std::call_once(started, [] {
        KS_CreateTask("dt", datetime_task, 0, 0, 40960, 40, KS_QUEUE_WAIT, ITC_XMSG_SIZE, 0, 1, ITC_AID_DT);
    });
    return 0;
}

int dt_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    switch (msg->type) {
        case APP_OPEN_SS_REQ:
            openSession(*msg);
            break;
        case APP_SS_OPENED:
            diag_printf_info(kTraceModule, "dt_on_message() - APP_SS_OPENED received, ssnb=%d\r\n",
                             msg->m_bd.session.ssnb);
            break;
        case APP_SS_BROKEN: {
            std::lock_guard<std::mutex> lock(g_dtLock);
            for (dt_sess_t &session : g_dtSessions) {
                if (session.inUse && session.ssnb == msg->m_bd.session.ssnb) session = dt_sess_t{};
            }
            break;
        }
        case APP_APDU: {
            const u16 ssnb = msg->m_bd.m_app_apdu.ssnb;
            const bool whole = zeb::ci::walkApdus(msg->m_bd.m_app_apdu.m_pbApdu, msg->m_bd.m_app_apdu.length,
                                                  [&](u32 tag, const u8 *body, u32 length) {
                                                      if (tag == APDU_TAG_DATE_TIME_ENQ) {
                                                          onEnquiry(ssnb, body, length);
                                                      } else {
                                                          diag_printf_error(
                                                              kTraceModule,
                                                              "dt_on_message() - unkown apdu apduTag=0x%06X\r\n", tag);
                                                      }
                                                  });
            if (!whole) diag_printf_error(kTraceModule, "dt_on_message() - length error in apdu\r\n");
            break;
        }
        default:
            diag_printf_error(kTraceModule, "dt_on_message() - unkown mess type=0x%02X\r\n", msg->type);
            break;
    }
    return 0;
}

}  // extern "C"
