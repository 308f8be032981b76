// The stream generator's multiplexes (whose SI its own tests check against libdvbpsi) scanned through
// the PSI/SI module: the services, names, types, channel numbers, delivery tunings and local time
// offset of the generator's test network description.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "psisi_fixture.h"

namespace {

using namespace psitest;

constexpr u16 kOnid = 0xFF20;

struct Expected {
    u16 sid;
    Bytes name;  // as broadcast
    u8 type;
    u16 lcn;
    bool visible;
    bool valid;
};

void expectServices(u16 tsid, const std::vector<Expected> &services) {
    for (const Expected &e : services) {
        const service_info_t record = recordOf(kOnid, tsid, e.sid);
        EXPECT_EQ(Bytes(record.m_pbServiceName, record.m_pbServiceName + record.m_bSerNameLen), e.name) << e.sid;
        EXPECT_EQ(record.m_bSerType, e.type) << e.sid;
        EXPECT_EQ(record.m_bIsLcnValid, 1) << e.sid;
        EXPECT_EQ(record.m_dwLcn, e.lcn) << e.sid;
        EXPECT_EQ(record.m_bIsVisible, e.visible ? 1 : 0) << e.sid;
        EXPECT_EQ(record.m_bIsVaild, e.valid ? 1 : 0) << e.sid;
    }
}

void expectTunings(const std::vector<Message> &got) {
    // Each repetition of the NIT sends them again.
    std::vector<std::tuple<u32, u8, u8>> tunings;
    for (const TunerBaseParam_t &t : foundTunings(got)) {
        const std::tuple<u32, u8, u8> tuning{t.m_dwFrqn, t.m_bBandwidth, t.m_bTunerType};
        if (std::find(tunings.begin(), tunings.end(), tuning) == tunings.end()) tunings.push_back(tuning);
    }
    EXPECT_EQ(tunings, (std::vector<std::tuple<u32, u8, u8>>{{474000, 8, 0}, {482000, 8, TUNER_TYPE_DVBT2}}))
        << "both multiplexes of the network";
}

Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST_F(PsisiTest, TheGeneratorsDvbtMultiplex) {
    tune(474000);
    const std::vector<Message> got = scanFile(TSGEN_FIXTURE_T);
    expectTunings(got);
    EXPECT_EQ(PSISI_GetCurTsId(), 0x0011);
    EXPECT_EQ(PSISI_GetCurOrgNetId(), kOnid);
    expectServices(0x0011, {
                               {0x0101, bytes("Test Eins"), 1, 1, true, true},
                               // Broadcast in ISO/IEC 8859-1 selected by its three-byte prefix, kept as UTF-8.
                               {0x0102, cat({{0x15}, bytes("Test Radio S\xC3\xBC" "d")}), 2, 20, true, true},
                               {0x0103, bytes("Test Internet"), 2, 21, true, false},
                           });
    EXPECT_EQ(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL), 1u);
    EXPECT_EQ(CHANNEL_GetAudioServiceCount(SERVICE_LIST_ORIGINAL), 1u);
}

TEST_F(PsisiTest, TheGeneratorsDvbt2MultiplexAndItsTimeTables) {
    tune(482000, TUNER_TYPE_DVBT2, 1, 0);
    PSISI_SetTdtTableFilter();
    PSISI_SetTotTableFilter();
    const std::vector<Message> got = scanFile(TSGEN_FIXTURE_T2);
    expectTunings(got);
    expectServices(0x0012, {
                               {0x0201, bytes("Test Zwei"), 3, 2, true, true},
                               {0x0202, bytes("Test Drei"), 3, 3, true, true},
                               {0x0203, bytes("Test Vier"), 3, 4, false, true},
                           });
    EXPECT_EQ(recordOf(kOnid, 0x0012, 0x0201).m_bPlpId, 1);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u) << "an invisible channel is not listed";

    // Started at 2026-03-29 00:30 UTC, half an hour before the summer-time change: DEU +01:00.
    i16 offset = 0;
    i32 known = 0;
    dt_get_local_time_offset(&offset, &known);
    EXPECT_EQ(known, 1);
    EXPECT_EQ(offset, 60);
    dt_DateTime_t now{};
    dt_TimestampToDateTime(dt_get_current_time(), &now);
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 29);
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 30);
}

}  // namespace
