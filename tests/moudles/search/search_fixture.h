#pragma once
// The "Search" task driven through its command entry as the tuner and the PSI/SI module would: its
// lock requests are kept by the tuner spy and answered by the test, table notices are posted by
// hand, and the services the parsers would find are put into the original list directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "channel.h"
#include "filter.h"
#include "mw_event.h"
#include "psisi.h"
#include "search.h"
#include "service_record.h"
#include "trace_capture.h"
#include "tuner_request_spy.h"
#include "ui_event_log.h"
#include "zeb_test.h"

namespace scantest {

using Bytes = std::vector<u8>;
namespace TunerSpy = zeb::test::TunerSpy;
using zeb::test::UiEventLog;

constexpr u16 kOnid = 0x20FA;

inline void putBe16(Bytes &b, u16 v) {
    b.push_back(static_cast<u8>(v >> 8));
    b.push_back(static_cast<u8>(v));
}
inline void putBe32(Bytes &b, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<u8>(v >> shift));
}

inline const Bytes kLocked = {0, 0, 0, 0};
inline const Bytes kNotLocked = {0, 0, 0, 1};

// A DVB-T2 lock answer; `claimed` overrides the PLP count written.
inline Bytes t2Answer(u32 khz, const std::vector<std::pair<u8, u8>> &plps, int claimed = -1) {
    Bytes b = kLocked;
    putBe32(b, khz);
    putBe32(b, 0);
    putBe32(b, 0);
    b.push_back(8);
    b.push_back(static_cast<u8>(claimed >= 0 ? claimed : static_cast<int>(plps.size())));
    for (const auto &[id, profile] : plps) {
        b.push_back(id);
        b.push_back(profile);
    }
    return b;
}

inline service_info_t service(u16 tsid, u16 sid, u32 khz, u8 tunerType, u8 serviceType, const std::string &name,
                              u8 plpId = 0) {
    return zeb::test::serviceRecord(kOnid, tsid, sid, khz, tunerType, serviceType, name, plpId);
}

// An event 0 as the user interface reads it.
struct Progress {
    u8 percent;
    u32 khz;
    u16 tv;
    u16 radio;
    std::vector<std::string> tvNames;     // the non-empty name slots
    std::vector<std::string> radioNames;
};

inline Progress progressOf(const Bytes &payload) {
    SearchProgressInfo_t info{};
    EXPECT_EQ(payload.size(), sizeof info);
    std::memcpy(&info, payload.data(), std::min(payload.size(), sizeof info));
    Progress p{info.m_bPercent, info.m_dwFrqn, info.m_wTvCount, info.m_wRadioCount, {}, {}};
    for (const auto &name : info.m_pbTvNames) {
        if (name[0]) p.tvNames.emplace_back(name, strnlen(name, SEARCH_NAME_SIZE));
    }
    for (const auto &name : info.m_pbRadioNames) {
        if (name[0]) p.radioNames.emplace_back(name, strnlen(name, SEARCH_NAME_SIZE));
    }
    return p;
}

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        from_ = log_.mark();
        Filter_Initialize();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
        TunerSpy::clear();
        ASSERT_EQ(SEARCH_Init(), 0);
    }

    static void send(u32 cmd, const Bytes &payload = {}) {
        ASSERT_EQ(SEARCH_SendCmd(cmd, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
    }
    static void answer(const Bytes &lockAnswer) { send(SEARCH_CMD_LOCK_RSP, lockAnswer); }
    // The manual scan page's tuning: the typed frequency, no PLP, 8 MHz; `size` bytes of it.
    static void manualLock(u32 khz, u8 tunerType, size_t size) {
        TunerBaseParam_t typed{};
        typed.m_dwFrqn = khz;
        typed.m_dwPlpWord = TUNER_PLP_NONE;
        typed.m_bBandwidth = 8;
        typed.m_bTunerType = tunerType;
        const auto *raw = reinterpret_cast<const u8 *>(&typed);
        send(SEARCH_CMD_MANUAL_LOCK, Bytes(raw, raw + size));
    }

    // The next lock request the scan posts.
    TunerBaseParam_t nextLock(int timeoutMs = 5000) {
        EXPECT_TRUE(TunerSpy::waitForCount(locksSeen_ + 1, timeoutMs)) << "lock request " << locksSeen_ + 1;
        const auto requests = TunerSpy::requests();
        if (requests.size() <= locksSeen_) return TunerBaseParam_t{};
        return requests[locksSeen_++].tuning();
    }
    size_t locksPosted() const { return TunerSpy::requests().size(); }

    // NIT, SDT, PAT with these (service id, PMT PID) programs, then every PMT, as the PSI/SI module
    // reports them while scanning.
    static void tables(u16 tsid, const std::vector<std::pair<u16, u16>> &programs) {
        send(SEARCH_CMD_PSI, {0x00, 0x10, 0x00, 0x40});
        Bytes sdt = {0x00, 0x11, 0x00, 0x42};
        putBe16(sdt, tsid);
        send(SEARCH_CMD_PSI, sdt);
        Bytes pat = {0, 0, 0, 0, 1};
        putBe16(pat, static_cast<u16>(programs.size()));
        for (const auto &[sid, pid] : programs) {
            putBe16(pat, sid);
            putBe16(pat, pid);
        }
        send(SEARCH_CMD_PSI, pat);
        for (const auto &program : programs) {
            Bytes pmt;
            putBe16(pmt, program.second);
            putBe16(pmt, 0x0002);
            send(SEARCH_CMD_PSI, pmt);
        }
    }

    static void add(const service_info_t &s) { CHANNEL_UpdateServiceInfoToList(&s, SERVICE_LIST_ORIGINAL); }

    // Starts an automatic scan whose first frequency, a DVB-T multiplex, holds one TV service;
    // returns once the scan asks for the second frequency.
    void scanFirstMultiplex() {
        send(SEARCH_CMD_AUTO_LOCK);
        ASSERT_EQ(nextLock().m_dwFrqn, 474000u);
        add(service(1, 0x101, 474000, 0, 1, "Zeb Eins"));
        answer(kLocked);
        tables(1, {{0x101, 0x100}});
        ASSERT_EQ(nextLock().m_dwFrqn, 482000u);
    }

    // Returns once the scan has handled everything posted before: it traces a command that carries
    // no payload where one is needed, and handles its commands in order.
    void settle() {
        const size_t seen = trace_.count("ProcessUpdateTuneParamCmd()- invalid parameters.");
        send(SEARCH_CMD_UPDATE_TUNE_PARAM);
        ASSERT_TRUE(zeb::test::eventually(
            [&] { return trace_.count("ProcessUpdateTuneParamCmd()- invalid parameters.") > seen; }, 5000));
    }

    // Every event 0 and 1 so far, in order: progress reports, and an end as percent 255.
    std::vector<Progress> reports() {
        std::vector<Progress> out;
        for (const auto &e : log_.entries(from_)) {
            if (e.event == EVENT_SEARCH_PROGRESS) out.push_back(progressOf(e.payload));
            if (e.event == EVENT_SEARCH_END) out.push_back(Progress{255, 0, 0, 0, {}, {}});
        }
        return out;
    }
    // Waits for the final report (100 percent) or event 1; false after the time-out.
    bool waitForEnd(int timeoutMs = 5000) {
        return log_.waitUntil(from_, [](const UiEventLog::Entry &e) {
            return e.event == EVENT_SEARCH_END || (e.event == EVENT_SEARCH_PROGRESS && progressOf(e.payload).percent == 100);
        }, timeoutMs) >= 0;
    }
    bool waitForReports(size_t count, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reports().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Sets the channel-list directory through command 13 and waits until the scan remembers it.
    void useDirectory(const zeb::test::TempDir &dir) {
        const std::string text = dir.withSlash();
        send(SEARCH_CMD_SAVE_CHANNEL_LIST, Bytes(text.begin(), text.end()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buf[1024];
        u32 length = sizeof buf;
        while (SEARCH_GetChannelListDirectory(buf, &length) != 0 || std::string(buf) != text) {
            ASSERT_LT(std::chrono::steady_clock::now(), end);
            length = sizeof buf;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    UiEventLog &log_ = UiEventLog::instance();
    zeb::test::TraceCapture trace_;
    size_t from_ = 0;
    size_t locksSeen_ = 0;
};

inline size_t countListed(u32 khz) { return CHANNEL_GetServiceCountByFrequence(khz, SERVICE_LIST_ORIGINAL); }

}  // namespace scantest
