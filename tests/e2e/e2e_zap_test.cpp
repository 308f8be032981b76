// Channel changes end to end: after a scan of the demo set, the zapper tunes the virtual stick only
// for another multiplex or PLP, reads the PAT and PMT, and reports and records the service.

#include <cstring>

#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "mw_event.h"
#include "vstick_control.h"
#include "zapper.h"

namespace e2e {
namespace {

class Zap : public MiddlewareTest {
protected:
    // Switches to the service and waits for event 10; its key, or zeros.
    dvb_service_t zapTo(const DemoService &e) {
        const service_info_t s = recordOf(e.onid, e.tsid, e.sid);
        const auto *key = reinterpret_cast<const u8 *>(&s.m_stService);
        const size_t from = log_.mark();
        zapperCmd(ZAPPER_CMD_SWITCH_AND_DECODE, Bytes(key, key + sizeof s.m_stService));
        const long at = log_.waitForEvent(from, EVENT_CUR_SERVICE, kZapWaitMs);
        dvb_service_t current{};
        if (at >= 0) std::memcpy(&current, log_.entries(static_cast<size_t>(at))[0].payload.data(), sizeof current);
        EXPECT_EQ(std::memcmp(&current, &s.m_stService, sizeof current), 0) << "event 10 carries the service's key";
        return current;
    }
    static const DemoService &service(u16 sid) {
        static const std::vector<DemoService> all = demoServices();
        return *std::find_if(all.begin(), all.end(), [&](const DemoService &e) { return e.sid == sid; });
    }
};

TEST_F(Zap, AnotherMultiplexIsTunedTheSameOneIsNot) {
    start(E2E_DEMO_FOLDER);
    ASSERT_TRUE(scanAll());

    zapTo(service(0x0101));  // Zeb Eins, DVB-T at 474000 kHz
    const size_t tunes = tunesSent();
    const dvb_service_t hd = zapTo(service(0x0201));  // Zeb HD, DVB-T2 at 482000 kHz, PLP 0
    EXPECT_EQ(tunesSent(), tunes + 1);
    unsigned khz = 0;
    int plp = -1;
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 482000u);
    EXPECT_EQ(plp, 0);
    EXPECT_TRUE(zeb::test::eventually([&] {
        return zeb::test::readFile(std::string(dataDirectory_) + "configfile.txt") == std::string(reinterpret_cast<const char *>(&hd), sizeof hd);
    }, kZapWaitMs));

    zapTo(service(0x0202));  // Zeb Sport HD on the same multiplex and PLP
    EXPECT_EQ(tunesSent(), tunes + 1) << "no tune within the multiplex";

    zapTo(service(0x0301));  // Zeb Kino 10 Bit: the same frequency, PLP 1
    EXPECT_EQ(tunesSent(), tunes + 2);
    ASSERT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(plp, 1);
}

}  // namespace
}  // namespace e2e
