#pragma once
// The PSI/SI module on its whole road: transport-stream packets through the demultiplexer's section
// filters, the psisi task and the parsers, to the messages that leave the module (recorded) and the
// service lists and host clock it fills.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "dt_clock.h"
#include "filter.h"
#include "packet_cutter.h"
#include "psi_builders.h"
#include "psisi.h"
#include "psisi_notice.h"
#include "psisi_outbox.h"
#include "psisi_drain.h"
#include "trace_capture.h"
#include "ts_builder.h"
#include "zeb_test.h"

namespace psitest {

using zeb::psisi::Receiver;

struct Message {
    Receiver receiver;
    u32 command;
    u32 param;
    Bytes bytes;
};

inline std::string receiverName(Receiver r) {
    switch (r) {
    case Receiver::Scan: return "scan";
    case Receiver::Monitor: return "monitor";
    case Receiver::Zapper: return "zapper";
    case Receiver::Epg: return "epg";
    }
    return "?";
}

inline std::ostream &operator<<(std::ostream &out, const Message &m) {
    out << receiverName(m.receiver) << " " << m.command << " [";
    for (size_t i = 0; i < m.bytes.size() && i < 16; ++i) out << (i ? " " : "") << std::hex << int(m.bytes[i]) << std::dec;
    return out << (m.bytes.size() > 16 ? " ..." : "") << "] " << m.bytes.size() << " bytes";
}

// Every message the module sends, in order.
class Outbox {
public:
    Outbox() {
        zeb::psisi::setObserver([this](Receiver r, u32 command, u32 param, const u8 *data, u32 length) {
            std::lock_guard<std::mutex> guard(lock_);
            messages_.push_back({r, command, param, Bytes(data, data + length)});
            arrived_.notify_all();
        });
    }
    ~Outbox() { zeb::psisi::setObserver(nullptr); }
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    // Takes the messages received so far.
    std::vector<Message> take() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Message> out(messages_.begin(), messages_.end());
        messages_.clear();
        return out;
    }
    // Takes the oldest message, waiting up to five seconds for one.
    bool next(Message &out) {
        std::unique_lock<std::mutex> guard(lock_);
        if (!arrived_.wait_for(guard, std::chrono::seconds(5), [this] { return !messages_.empty(); })) return false;
        out = messages_.front();
        messages_.pop_front();
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Message> messages_;
};

// The module started with its task, fed through the demultiplexer.
class PsisiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Filter_Initialize();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
    }

    static void feed(const zeb::test::TsWriter &ts) {
        for (const Bytes &packet : ts.packets()) TSPacketCallbackDataGet(static_cast<u32>(packet.size()), packet.data());
    }
    // The file in chunks of `chunk` bytes, cut into packets for the filters as "Demux_Task" cuts
    // the USB reads.
    static void feedFile(const std::string &path, size_t chunk = zeb::test::kTsPacketSize) {
        const std::string content = zeb::test::readFile(path);
        ASSERT_FALSE(content.empty()) << path;
        const auto *bytes = reinterpret_cast<const u8 *>(content.data());
        zeb::demux::PacketCutter cutter;
        for (size_t at = 0; at < content.size(); at += chunk) {
            cutter.cut(bytes + at, static_cast<u32>(std::min(chunk, content.size() - at)));
        }
    }
    // The sections, each from a new payload unit, on the PID.
    void feedSections(u16 pid, const std::vector<Bytes> &sections) {
        zeb::test::TsWriter &ts = writers_[pid];
        ts.packets().clear();
        ts.sections(pid, sections);
        feed(ts);
    }

    void drain() { ASSERT_TRUE(zeb::test::drainPsisiTask(trace_, ++marker_)) << "the psisi task did not answer"; }

    // What the module sent for everything fed so far.
    std::vector<Message> settle() {
        drain();
        return outbox_.take();
    }

    // A scan of one multiplex in the scan's order: NIT actual, SDT actual, PAT, then the PMTs of the
    // PAT; each table is closed once reported. Returns every message sent.
    std::vector<Message> scanFile(const std::string &path, size_t chunk = zeb::test::kTsPacketSize) {
        std::vector<Message> all;
        auto step = [&](auto open, u16 pid, u16 tableId) {
            open();
            feedFile(path, chunk);
            const std::vector<Message> got = settle();
            all.insert(all.end(), got.begin(), got.end());
            PSISI_CloseTableFilter(pid, tableId);
            return got;
        };
        PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
        step([] { PSISI_SetNitTableFilter(0, 0x40); }, 0x10, 0x40);
        step([] { PSISI_SetSdtTableFilter(0); }, 0x11, 0x42);
        const std::vector<Message> pat = step([] { PSISI_SetPatTableFilter(PSISI_GetCurTsId()); }, 0, 0);
        if (pat.empty() || pat[0].bytes.size() < PSISI_PAT_NOTICE_HEAD) return all;
        EXPECT_EQ(SavePmtPidInfoAndStartPmtFilter(pat[0].bytes.data(), static_cast<u32>(pat[0].bytes.size())), 0);
        feedFile(path, chunk);
        const std::vector<Message> pmts = settle();
        all.insert(all.end(), pmts.begin(), pmts.end());
        PSISI_CloseAllTableFilter();
        return all;
    }

    static void tune(u32 frequencyKHz, u8 tunerType = 0, u8 plpId = 0, u8 profile = 0) {
        TunerBaseParam_t tuning{};
        tuning.m_dwFrqn = frequencyKHz;
        tuning.m_bBandwidth = 8;
        tuning.m_bTunerType = tunerType;
        ASSERT_EQ(PSISI_SetCurTunerPara(&tuning), 0);
        TunerT2Param_t t2{};
        t2.m_bPlpId = plpId;
        t2.m_bProfileType = profile;
        ASSERT_EQ(PSISI_SetCurT2Para(&t2), 0);
    }

    zeb::test::TraceCapture trace_;
    Outbox outbox_;
    std::map<u16, zeb::test::TsWriter> writers_;  // one continuity counter per PID across feeds
    u32 marker_ = 1000;
};

inline service_info_t recordOf(u16 onid, u16 tsid, u16 sid, u32 list = SERVICE_LIST_ORIGINAL) {
    dvb_service_t key{};
    key.m_dwNetId = onid;
    key.m_dwTsId = tsid;
    key.m_dwServiceId = sid;
    service_info_t out{};
    EXPECT_EQ(CHANNEL_ServiceInfoGet(&key, &out, list), 0) << "service " << sid;
    return out;
}

// The messages to one receiver with one command.
inline std::vector<Message> of(const std::vector<Message> &all, Receiver receiver, u32 command) {
    std::vector<Message> out;
    for (const Message &m : all) {
        if (m.receiver == receiver && m.command == command) out.push_back(m);
    }
    return out;
}

// The tunings found in delivery descriptors, in the order sent to the scan.
inline std::vector<TunerBaseParam_t> foundTunings(const std::vector<Message> &all) {
    std::vector<TunerBaseParam_t> out;
    for (const Message &m : of(all, Receiver::Scan, PSISI_SEARCH_CMD_FREQUENCY)) {
        TunerBaseParam_t t{};
        EXPECT_EQ(m.bytes.size(), sizeof t);
        std::memcpy(&t, m.bytes.data(), std::min(m.bytes.size(), sizeof t));
        out.push_back(t);
    }
    return out;
}

inline std::string nameOf(const service_info_t &record) {
    return std::string(record.m_pbServiceName, record.m_bSerNameLen);
}

inline std::string providerOf(const service_info_t &record) {
    return std::string(record.m_pbProNetName, record.m_bPrvdNameLen);
}

}  // namespace psitest
