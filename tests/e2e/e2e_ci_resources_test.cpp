// The host's CI resources end to end: the middleware as the program starts it over the virtual
// stick, plus what the program never starts (the ITC timer thread, the application proxy) and the
// session-layer stand-in that carries the stick's CA module to the proxy. The module opens its
// sessions, announces its resources from stick.ini and answers as a module does; the tests check
// what it receives and what the host does with its requests.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include "channel.h"
#include "ci_cas.h"
#include "ci_hc.h"
#include "ci_itc.h"
#include "ci_proxy.h"
#include "ci_rm.h"
#include "ci_session_standin.h"
#include "decoder_es_info.h"
#include "dt_clock.h"
#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "vstick_control.h"
#include "zapper.h"
#include "zeb_test.h"
#include "ts_packet.h"

namespace e2e {
namespace {

using zeb::test::CiSessionStandIn;
using zeb::test::eventually;

constexpr u32 kModulePrivate = 0xC0CA0041;
constexpr u32 kModulePublic = 0x00410041;
constexpr u8 kTestConnection = 2;
constexpr int kWaitMs = 10000;

constexpr u32 kProfileEnq = 0x9F8010;
constexpr u32 kProfileReply = 0x9F8011;
constexpr u32 kProfileChanged = 0x9F8012;
constexpr u32 kApplicationInfoEnq = 0x9F8020;
constexpr u32 kEnterMenu = 0x9F8022;
constexpr u32 kCaInfo = 0x9F8031;
constexpr u32 kDateTimeEnq = 0x9F8440;
constexpr u32 kDateTime = 0x9F8441;

// APDUs of tests: tag and a one-byte length_field (the bodies here are short).
Bytes apdu(u32 tag, const Bytes &body = {}) {
    Bytes out;
    out.reserve(4 + body.size());
    for (int shift = 16; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(tag >> shift));
    out.push_back(static_cast<u8>(body.size()));
    for (u8 b : body) out.push_back(b);
    return out;
}

Bytes ids(std::initializer_list<u32> list) {
    Bytes out;
    for (u32 id : list) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(id >> shift));
    }
    return out;
}

Bytes bodyOf(const Bytes &a) { return a.size() >= 4 ? Bytes(a.begin() + 4, a.end()) : Bytes{}; }

std::vector<u32> idsOf(const Bytes &body) {
    std::vector<u32> out;
    for (size_t i = 0; i + 4 <= body.size(); i += 4) {
        out.push_back(u32{body[i]} << 24 | u32{body[i + 1]} << 16 | u32{body[i + 2]} << 8 | body[i + 3]);
    }
    return out;
}

size_t sessionTagCount(const std::vector<zeb::test::CiApduRecord> &records, u32 tag) {
    return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                             [&](const zeb::test::CiApduRecord &r) { return tagOf(r.apdu) == tag; }));
}

// What the registered change-channel function was called with.
struct TuneCalls {
    std::mutex lock;
    std::vector<std::tuple<u16, u16, u16, u16>> calls;
};
TuneCalls &tuneCalls() {
    static TuneCalls *calls = new TuneCalls();
    return *calls;
}
void recordTune(u16 nid, u16 onid, u16 tsid, u16 sid) {
    std::lock_guard<std::mutex> lock(tuneCalls().lock);
    tuneCalls().calls.emplace_back(nid, onid, tsid, sid);
}
size_t tuneCallCount() {
    std::lock_guard<std::mutex> lock(tuneCalls().lock);
    return tuneCalls().calls.size();
}

// A change-channel function that keeps "hc" in it until the test opens the gate, then records
// the tune.
struct TuneGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
};
TuneGate &tuneGate() {
    static TuneGate *gate = new TuneGate();
    return *gate;
}
void recordTuneAtGate(u16 nid, u16 onid, u16 tsid, u16 sid) {
    {
        std::unique_lock<std::mutex> lock(tuneGate().lock);
        ++tuneGate().entered;
        tuneGate().changed.notify_all();
        tuneGate().changed.wait(lock, [] { return tuneGate().open; });
    }
    recordTune(nid, onid, tsid, sid);
}

// The UTC_time of every TDT (PID 0x14, table 0x70) of a capture, in order.
std::vector<Bytes> tdtTimes(const std::string &path) {
    std::vector<Bytes> out;
    std::ifstream in(path, std::ios::binary);
    std::vector<u8> packet(188);
    while (in.read(reinterpret_cast<char *>(packet.data()), 188)) {
        const zeb::ts::TsPacketView view(packet.data());
        if (!view.synced() || !view.payloadUnitStart() || view.pid() != 0x14 || !view.hasPayload()) continue;
        size_t at = view.payloadOffset();
        if (at >= 188) continue;
        at += 1 + packet[at];  // pointer_field
        if (at + 8 > 188 || packet[at] != 0x70) continue;
        out.emplace_back(packet.begin() + static_cast<long>(at) + 3, packet.begin() + static_cast<long>(at) + 8);
    }
    return out;
}

// Seconds of a UTC_time, days counted modulo the 16-bit MJD.
long long utcSeconds(const u8 *t) {
    const auto bcd = [](u8 b) { return (b >> 4) * 10 + (b & 0x0F); };
    return (u32{t[0]} << 8 | t[1]) * 86400LL + bcd(t[2]) * 3600 + bcd(t[3]) * 60 + bcd(t[4]);
}

class CiResourcesE2E : public MiddlewareTest {
protected:
    // The demo set with a stick.ini whose CA module provides a private and a public resource.
    void startWithModule(bool withStack = true) {
        demoFolderWithCi(folder_, E2E_DEMO_FOLDER, "resources = 0xC0CA0041, 0x00410041\nca_system_ids = 0x0000, 0x0001\n");
        start(folder_.path());
        if (withStack) startStack();
    }

    void startStack() {
        ci_ = &zeb::test::startCiStack();
        for (u32 resource : {CI_RESS_RM, CI_RESS_AI, CI_RESS_CAS, CI_RESS_DT, CI_RESS_HC}) {
            ASSERT_TRUE(eventually([&] { return ci_->moduleSession(resource) != 0; }, kWaitMs))
                << std::hex << resource;
        }
        ci_->settle();
    }

    // The module's latest profile_reply from the host, as identifiers.
    std::vector<u32> lastHostProfile() {
        const auto replies = moduleReceivedTag(CI_RESS_RM, kProfileReply);
        return replies.empty() ? std::vector<u32>{} : idsOf(bodyOf(replies.back().apdu));
    }

    // A resource-manager session of the test's own connection, past its profile_enq.
    u16 openTestRm() {
        const u16 ssnb = ci_->openSession(kTestConnection, CI_RESS_RM);
        const auto answer = ci_->answer(ssnb);
        EXPECT_TRUE(answer && answer->status == 0);
        EXPECT_EQ(sessionTagCount(ci_->received(ssnb, 1), kProfileEnq), 1u);
        return ssnb;
    }

    // Sends the APDU on the module's session and waits for one more APDU of that tag at the module.
    Bytes moduleRoundTrip(u32 resource, const Bytes &request, u32 answerTag) {
        const size_t before = moduleReceivedTag(resource, answerTag).size();
        EXPECT_EQ(vstick_ci_send(resource, request.data(), request.size()), 0);
        EXPECT_TRUE(eventually([&] { return moduleReceivedTag(resource, answerTag).size() > before; }, kWaitMs));
        const auto all = moduleReceivedTag(resource, answerTag);
        return all.size() > before ? all.back().apdu : Bytes{};
    }

    static const DemoService &service(u16 sid) {
        static const std::vector<DemoService> all = demoServices();
        return *std::find_if(all.begin(), all.end(), [&](const DemoService &e) { return e.sid == sid; });
    }

    void zapTo(u16 sid) {
        const DemoService &e = service(sid);
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        const size_t caPmts = vstick_ca_pmt_count();
        const size_t from = log_.mark();
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
        ASSERT_GE(log_.waitForEvent(from, EVENT_CUR_SERVICE, kZapWaitMs), 0);
        ASSERT_TRUE(eventually([&] { return vstick_ca_pmt_count() > caPmts; }, kZapWaitMs));
    }

    zeb::test::TempDir folder_;
    CiSessionStandIn *ci_ = nullptr;
};

TEST_F(CiResourcesE2E, ProfileHoldsTheHostsAndTheModulesResourcesOnce) {
    startWithModule();
    // The module's profile_enq after the host took its resources.
    std::vector<u32> profile = lastHostProfile();
    const std::vector<u32> host{CI_RESS_RM, CI_RESS_AI, CI_RESS_CAS, CI_RESS_DT, CI_RESS_MMI, CI_RESS_SAS, CI_RESS_HC};
    ASSERT_GE(profile.size(), host.size());
    EXPECT_EQ(std::vector<u32>(profile.begin(), profile.begin() + static_cast<long>(host.size())), host)
        << "the host's seven identifiers (28 bytes) first, in table order";
    EXPECT_EQ(profile.size(), host.size() + 2);
    EXPECT_EQ(std::count(profile.begin(), profile.end(), kModulePrivate), 1);
    EXPECT_EQ(std::count(profile.begin(), profile.end(), kModulePublic), 1);

    // The private resource is the module's: opened with its connection.
    const u16 opened = ci_->openSession(kTestConnection, kModulePrivate);
    auto answer = ci_->answer(opened);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->tcid, 1);
    EXPECT_EQ(answer->ressId, kModulePrivate);

    // The module announcing again changes nothing and keeps one entry each.
    const u16 other = openTestRm();
    const size_t otherChanged = sessionTagCount(ci_->received(other), kProfileChanged);
    moduleRoundTrip(CI_RESS_RM, apdu(kProfileChanged), kProfileReply);
    ci_->settle();
    profile = lastHostProfile();
    EXPECT_EQ(profile.size(), host.size() + 2) << "no copies of a resource announced twice";
    EXPECT_EQ(sessionTagCount(ci_->received(other), kProfileChanged), otherChanged)
        << "an unchanged table is told only to the replying session";

    // A reply of host classes changes nothing: only the replying session hears of it.
    const size_t moduleChanged = moduleReceivedTag(CI_RESS_RM, kProfileChanged).size();
    ci_->sendApdu(other, apdu(kProfileReply, ids({CI_RESS_RM, CI_RESS_MMI})));
    EXPECT_EQ(sessionTagCount(ci_->received(other, 2), kProfileChanged), otherChanged + 1);
    ci_->settle();
    EXPECT_EQ(moduleReceivedTag(CI_RESS_RM, kProfileChanged).size(), moduleChanged);

    // A new private resource of the other connection: every resource manager session hears of it.
    ci_->sendApdu(other, apdu(kProfileReply, ids({0xC0CB0041})));
    ci_->sendApdu(other, apdu(kProfileReply, ids({0xC0CB0041})));
    EXPECT_TRUE(eventually([&] { return moduleReceivedTag(CI_RESS_RM, kProfileChanged).size() > moduleChanged; },
                           kWaitMs));
    ci_->settle();
    profile = lastHostProfile();
    EXPECT_EQ(std::count(profile.begin(), profile.end(), 0xC0CB0041u), 1) << "a private identifier held is skipped";

    // A 6-byte profile_reply changes nothing and answers nothing.
    const size_t before = ci_->received(other).size();
    ci_->sendApdu(other, apdu(kProfileReply, Bytes{0x00, 0x50, 0x00, 0x41, 0x00, 0x00}));
    ci_->settle();
    EXPECT_EQ(ci_->received(other).size(), before);

    // Unplugging breaks the module's sessions and removes its resources; the other connection's
    // resource manager session hears of it.
    const size_t otherBefore = sessionTagCount(ci_->received(other), kProfileChanged);
    vstick_unplug();
    EXPECT_EQ(sessionTagCount(ci_->received(other, ci_->received(other).size() + 1), kProfileChanged),
              otherBefore + 1);
    ci_->sendApdu(other, apdu(kProfileEnq));
    std::vector<zeb::test::CiApduRecord> got;
    ASSERT_TRUE(eventually([&] { got = ci_->received(other, 0, std::chrono::milliseconds(0));
                                 return tagOf(got.back().apdu) == kProfileReply; }, kWaitMs));
    EXPECT_EQ(idsOf(bodyOf(got.back().apdu)),
              (std::vector<u32>{CI_RESS_RM, CI_RESS_AI, CI_RESS_CAS, CI_RESS_DT, CI_RESS_MMI, CI_RESS_SAS, CI_RESS_HC,
                                0xC0CB0041}));
    const u16 gone = ci_->openSession(kTestConnection, kModulePrivate);
    answer = ci_->answer(gone);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, CI_SS_NO_RESOURCE);
}

TEST_F(CiResourcesE2E, EnterMenuGoesToTheApplicationThatDescribedItself) {
    startWithModule();
    ASSERT_EQ(moduleReceivedTag(CI_RESS_AI, kApplicationInfoEnq).size(), 1u);
    EXPECT_EQ(cimmi_enter_menu_event(), 0);
    ASSERT_TRUE(eventually([] { return !moduleReceivedTag(CI_RESS_AI, kEnterMenu).empty(); }, kWaitMs));
    EXPECT_EQ(moduleReceivedTag(CI_RESS_AI, kEnterMenu).back().apdu, (Bytes{0x9F, 0x80, 0x22, 0x00}));
    EXPECT_EQ(ai_enter_menu(5), 0) << "one application known";

    vstick_unplug();
    EXPECT_TRUE(eventually([] { return cimmi_enter_menu_event() == -1; }, kWaitMs)) << "none known";

    // An application_info under its 6-byte head leaves the application undescribed.
    const u16 ai = ci_->openSession(kTestConnection, CI_RESS_AI);
    ASSERT_EQ(sessionTagCount(ci_->received(ai, 1), kApplicationInfoEnq), 1u);
    ci_->sendApdu(ai, apdu(0x9F8021, Bytes{0x01, 0x0B, 0x00, 0x00, 0x01}));
    ci_->settle();
    EXPECT_EQ(cimmi_enter_menu_event(), -1);
    ci_->sendApdu(ai, apdu(0x9F8021, Bytes{0x01, 0x0B, 0x00, 0x00, 0x01, 0x00}));
    ci_->settle();
    EXPECT_EQ(cimmi_enter_menu_event(), 0) << "an empty menu string describes it";
    EXPECT_EQ(sessionTagCount(ci_->received(ai, 2), kEnterMenu), 1u);
}

TEST_F(CiResourcesE2E, CaInfoSendsTheCaPmtAgainAsANewList) {
    startWithModule();
    ASSERT_TRUE(scanAll());
    zapTo(0x0201);
    zapTo(0x0202);
    zapTo(0x0202);
    const size_t count = vstick_ca_pmt_count();
    Bytes last(4096);
    last.resize(static_cast<size_t>(vstick_ca_pmt(count - 1, last.data(), last.size())));
    ASSERT_GT(last.size(), 5u);

    ASSERT_EQ(vstick_ci_send(CI_RESS_CAS, apdu(kCaInfo, Bytes{0x00, 0x00, 0x00, 0x01}).data(), 8), 0);
    ASSERT_TRUE(eventually([&] { return vstick_ca_pmt_count() > count; }, kWaitMs));
    Bytes again(4096);
    again.resize(static_cast<size_t>(vstick_ca_pmt(count, again.data(), again.size())));
    ASSERT_EQ(again.size(), last.size());
    EXPECT_EQ(again[4], CAS_LIST_MANAGEMENT_ONLY);
    again[4] = last[4];
    EXPECT_EQ(again, last);
}

TEST_F(CiResourcesE2E, DateTimeAnswersFromTheHostClock) {
    startWithModule();
    const u8 utc[5] = {0xC0, 0x79, 0x12, 0x45, 0x00};
    dt_set_utc_time(utc);
    dt_set_local_time_offset(60, 1);

    const Bytes answer = moduleRoundTrip(CI_RESS_DT, apdu(kDateTimeEnq, Bytes{0x00}), kDateTime);
    ASSERT_EQ(answer.size(), 11u);
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.begin() + 8), (Bytes{0xC0, 0x79, 0x12, 0x45}));
    EXPECT_LE(answer[8], 0x02) << "seconds may run on";
    EXPECT_EQ(Bytes(answer.begin() + 9, answer.end()), (Bytes{0x00, 0x3C}));

    // Interval 0 and an empty enquiry answer once.
    for (const Bytes &enquiry : {apdu(kDateTimeEnq, Bytes{0x00}), apdu(kDateTimeEnq)}) {
        const size_t before = moduleReceivedTag(CI_RESS_DT, kDateTime).size();
        moduleRoundTrip(CI_RESS_DT, enquiry, kDateTime);
        ::usleep(1500 * 1000);
        EXPECT_EQ(moduleReceivedTag(CI_RESS_DT, kDateTime).size(), before + 1);
    }

    // Interval 1: at once, then every second until the session closes.
    const size_t first = moduleReceivedTag(CI_RESS_DT, kDateTime).size();
    moduleRoundTrip(CI_RESS_DT, apdu(kDateTimeEnq, Bytes{0x01}), kDateTime);
    ASSERT_TRUE(eventually([&] { return moduleReceivedTag(CI_RESS_DT, kDateTime).size() >= first + 4; }, kWaitMs));
    const auto periodic = moduleReceivedTag(CI_RESS_DT, kDateTime);
    for (size_t i = first + 1; i < periodic.size(); ++i) {
        EXPECT_GE(periodic[i].ms - periodic[i - 1].ms, 950u) << i;
    }
    ASSERT_EQ(vstick_ci_close(CI_RESS_DT), 0);
    ci_->settle();
    const size_t closed = moduleReceivedTag(CI_RESS_DT, kDateTime).size();
    ::usleep(2200 * 1000);
    EXPECT_EQ(moduleReceivedTag(CI_RESS_DT, kDateTime).size(), closed) << "nothing after the close";
}

TEST_F(CiResourcesE2E, DateTimeRepeatsEachTdtAcrossTheMjdWrap) {
    ZEB_REQUIRE_STREAM(path, "tdt-tot-mjd-wrap-2038.ts");
    startWithModule();
    const std::vector<Bytes> times = tdtTimes(path);
    ASSERT_FALSE(times.empty());
    bool wrapped = false;
    for (const Bytes &t : times) {
        dt_set_utc_time(t.data());
        const Bytes answer = moduleRoundTrip(CI_RESS_DT, apdu(kDateTimeEnq, Bytes{0x00}), kDateTime);
        ASSERT_EQ(answer.size(), 11u);
        const long long run = (utcSeconds(answer.data() + 4) - utcSeconds(t.data()) + 65536LL * 86400) % (65536LL * 86400);
        EXPECT_LE(run, 1) << "the date_time repeats the TDT";
        wrapped = wrapped || (t[0] == 0 && t[1] == 0);
    }
    EXPECT_TRUE(wrapped) << "the capture crosses the MJD wrap";
}

TEST_F(CiResourcesE2E, TuneCallsTheRegisteredFunction) {
    startWithModule();
    CiHcSetChangeChannelFun(recordTune);
    const Bytes tune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D, 0x66};
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, tune.data(), tune.size()), 0);
    ASSERT_TRUE(eventually([] { return tuneCallCount() == 1; }, kWaitMs));
    {
        std::lock_guard<std::mutex> lock(tuneCalls().lock);
        EXPECT_EQ(tuneCalls().calls[0], std::make_tuple(u16{1}, u16{0x217C}, u16{0x000F}, u16{0x6D66}));
    }

    // Two tunes in one message of the session: both, in order.
    const Bytes secondTune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x02, 0x21, 0x7C, 0x00, 0x10, 0x6D, 0x67};
    Bytes both = tune;
    both.insert(both.end(), secondTune.begin(), secondTune.end());
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, both.data(), both.size()), 0);
    ASSERT_TRUE(eventually([] { return tuneCallCount() >= 3; }, kWaitMs));
    ci_->settle();
    ::usleep(200 * 1000);
    {
        std::lock_guard<std::mutex> lock(tuneCalls().lock);
        ASSERT_EQ(tuneCalls().calls.size(), 3u);
        EXPECT_EQ(tuneCalls().calls[1], tuneCalls().calls[0]);
        EXPECT_EQ(tuneCalls().calls[2], std::make_tuple(u16{2}, u16{0x217C}, u16{0x0010}, u16{0x6D67}));
    }

    // Refused: a 7-byte body, an APDU claiming more than it carries, a tune on slot 2.
    const Bytes shortTune{0x9F, 0x84, 0x00, 0x07, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D};
    const Bytes cut{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C};
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, shortTune.data(), shortTune.size()), 0);
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, cut.data(), cut.size()), 0);
    HcAPDURecv(2, ci_->moduleSession(CI_RESS_HC), tune.data(), static_cast<u32>(tune.size()));
    // A second host-control session's close closes the flag the module's session shares.
    const u16 other = ci_->openSession(kTestConnection, CI_RESS_HC);
    ASSERT_TRUE(ci_->answer(other));
    ci_->settle();
    ci_->closeSession(other);
    ci_->settle();
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, tune.data(), tune.size()), 0);
    ci_->settle();
    ::usleep(200 * 1000);
    EXPECT_EQ(tuneCallCount(), 3u);
}

TEST_F(CiResourcesE2E, TuneToAServiceOnAnotherMultiplexSwitchesToIt) {
    startWithModule();
    ASSERT_TRUE(scanAll());
    zapTo(0x0101);  // 474000 kHz
    const DemoService &target = service(0x0401);
    ASSERT_NE(target.khz, 474000u);
    const size_t from = log_.mark();
    const Bytes tune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x00,
                     static_cast<u8>(target.onid >> 8), static_cast<u8>(target.onid),
                     static_cast<u8>(target.tsid >> 8), static_cast<u8>(target.tsid),
                     static_cast<u8>(target.sid >> 8), static_cast<u8>(target.sid)};
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, tune.data(), tune.size()), 0);
    const long forced = log_.waitForEvent(from, EVENT_FORCE_TUNE, kZapWaitMs);
    ASSERT_GE(forced, 0) << "event 27";
    unsigned khz = 0;
    int plp = -1;
    EXPECT_TRUE(eventually([&] { return vstick_current_tune(&khz, &plp) == 1 && khz == target.khz; }, kZapWaitMs));
    const long started = log_.waitUntil(static_cast<size_t>(forced), [&](const UiEventLog::Entry &entry) {
        DecoderEsInfo_t set{};
        if (entry.event != EVENT_SET_DECODER_PLAY_START || entry.payload.size() != sizeof set) return false;
        std::memcpy(&set, entry.payload.data(), sizeof set);
        return set.serviceId == target.sid;
    }, kZapWaitMs);
    EXPECT_GE(started, 0) << "event 20 follows";
}

TEST_F(CiResourcesE2E, ProxySessionCases) {
    startWithModule();
    struct Case {
        const char *what;
        u32 ressId;
        u8 status;
        u8 tcid;
        u32 answeredId;
    };
    const Case cases[] = {
        {"date-time of version 2", 0x00240042, CI_SS_LOWER_VERSION, 0, CI_RESS_DT},
        {"date-time of version 0", 0x00240040, CI_SS_OK, 0, CI_RESS_DT},
        {"an unknown public resource", 0x00500041, CI_SS_NO_RESOURCE, 0, 0x00500041},
        {"the module's private one of another version", 0xC0CA0042, CI_SS_NO_RESOURCE, 0, 0xC0CA0042},
        {"the module's private one", kModulePrivate, CI_SS_OK, 1, kModulePrivate},
        {"the module's public one of a lower version", 0x00410040, CI_SS_OK, 1, kModulePublic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = ci_->answer(ci_->openSession(kTestConnection, c.ressId));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->tcid, c.tcid);
        EXPECT_EQ(answer->ressId, c.answeredId);
    }

    // An APDU for a session still opening is dropped.
    const u16 opening = ci_->openSession(kTestConnection, CI_RESS_DT, false);
    ASSERT_TRUE(ci_->answer(opening));
    ci_->sendApdu(opening, apdu(kDateTimeEnq, Bytes{0x00}));
    ci_->settle();
    EXPECT_TRUE(ci_->received(opening, 0, std::chrono::milliseconds(0)).empty());
    ci_->confirmOpened(opening);
    ci_->sendApdu(opening, apdu(kDateTimeEnq, Bytes{0x00}));
    EXPECT_EQ(sessionTagCount(ci_->received(opening, 1), kDateTime), 1u);

    // A resource's second close request for a session does nothing.
    for (int i = 0; i < 2; ++i) {
        xmsg_t close{};
        close.type = APP_CLOSE_SS_REQ;
        close.sndrcver = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_RM);
        close.m_bd.session.ssnb = opening;
        ASSERT_EQ(ITC_SendXmsg(&close), 1);
    }
    ci_->settle();
    const std::vector<u16> closes = ci_->closes();
    EXPECT_EQ(std::count(closes.begin(), closes.end(), opening), 1);

    // 64 date-time sessions: the module's, the one of version 0, the closed one (its resource asked
    // to close it and keeps its entry) and 61 more; the 65th is refused by the resource.
    // One at a time: the proxy's resources answer through its own queue, which a flood would fill.
    for (int i = 0; i < 61; ++i) {
        const auto answer = ci_->answer(ci_->openSession(kTestConnection, CI_RESS_DT));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, CI_SS_OK);
    }
    const auto refused = ci_->answer(ci_->openSession(kTestConnection, CI_RESS_DT));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, CI_SS_NO_SESSION);
}

// Session numbers come round after 65535 opens: a number still in use is not given to a new
// session. The module's own sessions keep theirs and are served; a test session's close ends
// only that session.
TEST_F(CiResourcesE2E, SessionNumbersInUseAreNotGivenAgain) {
    startWithModule();
    const u32 moduleResources[] = {CI_RESS_RM, CI_RESS_AI, CI_RESS_CAS, CI_RESS_DT, CI_RESS_HC};
    std::vector<u16> moduleNumbers;
    for (u32 resource : moduleResources) moduleNumbers.push_back(ci_->moduleSession(resource));
    // Opens of a resource nobody has, refused at once: the numbers go all the way round.
    std::vector<u16> given;
    for (u32 i = 0; i < 0xFFFF; ++i) given.push_back(ci_->openSession(kTestConnection, 0x00500041, false));
    ci_->settle();
    for (u16 ssnb : moduleNumbers) {
        EXPECT_EQ(std::count(given.begin(), given.end(), ssnb), 0) << ssnb;
    }
    for (size_t i = 0; i < moduleNumbers.size(); ++i) {
        EXPECT_EQ(ci_->moduleSession(moduleResources[i]), moduleNumbers[i]) << std::hex << moduleResources[i];
    }

    // The stand-in still holds the refusal given under the number: the session shows by its answer.
    const u16 dt = ci_->openSession(kTestConnection, CI_RESS_DT);
    ci_->settle();
    ci_->sendApdu(dt, apdu(kDateTimeEnq, Bytes{0x00}));
    EXPECT_EQ(sessionTagCount(ci_->received(dt, 1), kDateTime), 1u);
    ci_->closeSession(dt);
    ci_->settle();
    EXPECT_FALSE(moduleRoundTrip(CI_RESS_DT, apdu(kDateTimeEnq, Bytes{0x00}), kDateTime).empty());
}

// A module floods the resource manager: each profile_enq is answered by the resource through the
// proxy itself, far more than the proxy's queue holds, while the module keeps sending. Every
// answer comes, in order, and the proxy serves on.
TEST_F(CiResourcesE2E, AFloodWhoseAnswersGoThroughTheProxyIsServedWhole) {
    startWithModule();
    constexpr size_t kFlood = 2000;
    const u16 rm = openTestRm();
    const Bytes enquiry = apdu(kProfileEnq);
    std::thread module([&] {
        for (size_t i = 0; i < kFlood; ++i) ci_->sendApdu(rm, enquiry);
    });
    const auto answers = ci_->received(rm, 1 + kFlood, std::chrono::seconds(120));
    module.join();
    EXPECT_EQ(sessionTagCount(answers, kProfileReply), kFlood);
    // Still serving: a round trip on the module's own session.
    EXPECT_FALSE(moduleRoundTrip(CI_RESS_RM, apdu(kProfileEnq), kProfileReply).empty());
}

// A resource announced by a module in a newer version than the host's own serves the sessions
// while that module is there; once its connection is gone the host serves the resource again.
TEST_F(CiResourcesE2E, AHostResourceComesBackWhenItsNewerVersionGoes) {
    startWithModule();
    CiHcSetChangeChannelFun(recordTune);
    constexpr u32 kNewerHc = 0x00200042;
    const u16 rm = openTestRm();
    const size_t changed = moduleReceivedTag(CI_RESS_RM, kProfileChanged).size();
    ci_->sendApdu(rm, apdu(kProfileReply, ids({kNewerHc})));
    ASSERT_TRUE(eventually([&] { return moduleReceivedTag(CI_RESS_RM, kProfileChanged).size() > changed; },
                           kWaitMs));
    ci_->settle();
    std::vector<u32> profile = idsOf(bodyOf(moduleRoundTrip(CI_RESS_RM, apdu(kProfileEnq), kProfileReply)));
    EXPECT_EQ(std::count(profile.begin(), profile.end(), kNewerHc), 1);
    EXPECT_EQ(std::count(profile.begin(), profile.end(), CI_RESS_HC), 0);
    auto answer = ci_->answer(ci_->openSession(kTestConnection, CI_RESS_HC));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->tcid, kTestConnection) << "the newer version's module serves it";

    ci_->deleteConnection(kTestConnection);
    ci_->settle();
    profile = idsOf(bodyOf(moduleRoundTrip(CI_RESS_RM, apdu(kProfileEnq), kProfileReply)));
    const std::vector<u32> host{CI_RESS_RM, CI_RESS_AI, CI_RESS_CAS, CI_RESS_DT, CI_RESS_MMI, CI_RESS_SAS, CI_RESS_HC};
    ASSERT_GE(profile.size(), host.size());
    EXPECT_EQ(std::vector<u32>(profile.begin(), profile.begin() + static_cast<long>(host.size())), host);
    EXPECT_EQ(std::count(profile.begin(), profile.end(), kNewerHc), 0);
    answer = ci_->answer(ci_->openSession(kTestConnection, CI_RESS_HC));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, CI_SS_OK);
    EXPECT_EQ(answer->tcid, 0) << "the host's own";

    // The module's session opened before the newer version came reaches the host's again.
    const size_t tunes = tuneCallCount();
    const Bytes tune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D, 0x66};
    ASSERT_EQ(vstick_ci_send(CI_RESS_HC, tune.data(), tune.size()), 0);
    EXPECT_TRUE(eventually([&] { return tuneCallCount() == tunes + 1; }, kWaitMs));
}

// The module closes its host-control session and opens a new one while "hc" is still busy with a
// tune of the first: the new session's tune is carried out all the same.
TEST_F(CiResourcesE2E, ATuneOnASessionOpenedAgainIsCarriedOut) {
    startWithModule();
    CiHcSetChangeChannelFun(recordTuneAtGate);
    const Bytes tune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D, 0x66};
    const u16 first = ci_->openSession(kTestConnection, CI_RESS_HC);
    ASSERT_TRUE(ci_->answer(first));
    ci_->settle();
    ci_->sendApdu(first, tune);
    {
        std::unique_lock<std::mutex> lock(tuneGate().lock);
        ASSERT_TRUE(tuneGate().changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                                [] { return tuneGate().entered == 1; }));
    }
    ci_->closeSession(first);
    const u16 second = ci_->openSession(kTestConnection, CI_RESS_HC);
    ASSERT_TRUE(ci_->answer(second));
    ci_->settle();
    ci_->sendApdu(second, tune);
    ci_->settle();
    {
        std::lock_guard<std::mutex> lock(tuneGate().lock);
        tuneGate().open = true;
    }
    tuneGate().changed.notify_all();
    EXPECT_TRUE(eventually([] { return tuneCallCount() == 2; }, kWaitMs));
}

// Sessions opened, asked for periodic answers and closed again while "dt" answers and tunes go
// to "hc": the date-time table and the host-control flag are shared safely (TSan).
TEST_F(CiResourcesE2E, SessionsComeAndGoWhileTheTasksAnswer) {
    startWithModule();
    CiHcSetChangeChannelFun(recordTune);
    const Bytes tune{0x9F, 0x84, 0x00, 0x08, 0x00, 0x01, 0x21, 0x7C, 0x00, 0x0F, 0x6D, 0x66};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        const u16 dt = ci_->openSession(kTestConnection, CI_RESS_DT);
        const u16 hc = ci_->openSession(kTestConnection, CI_RESS_HC);
        ASSERT_TRUE(ci_->answer(dt));
        ASSERT_TRUE(ci_->answer(hc));
        ci_->sendApdu(dt, apdu(kDateTimeEnq, Bytes{0x01}));
        vstick_ci_send(CI_RESS_HC, tune.data(), tune.size());
        ::usleep(150 * 1000);
        ci_->closeSession(dt);
        ci_->closeSession(hc);
    }
    ci_->settle();
    EXPECT_GT(tuneCallCount(), 0u);
}

}  // namespace
}  // namespace e2e
