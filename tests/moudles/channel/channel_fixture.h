#pragma once
// Builders and views shared by the service-list tests.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channel.h"
#include "channel_internal.h"

namespace channel_test {

constexpr u8 kT2 = 3;
constexpr u8 kTerrestrial = 0;

// A valid, listed TV service named "S<sid>" on a DVB-T2 frequency.
inline service_info_t service(u16 sid, u32 frequency = 474000, u16 tsid = 1, u16 onid = 0x20FA, u8 tunerType = kT2) {
    service_info_t info{};
    info.m_stService.m_dwNetId = onid;
    info.m_stService.m_dwTsId = tsid;
    info.m_stService.m_dwServiceId = sid;
    info.m_stService.m_bTunerType = tunerType;
    info.m_stService.m_bBandwidth = 8;
    info.m_stService.m_dwFrqn = frequency;
    info.m_bIsVaild = 1;
    info.m_bSerType = 1;
    const std::string name = "S" + std::to_string(sid);
    info.m_bSerNameLen = static_cast<u8>(name.size());
    std::memcpy(info.m_pbServiceName, name.data(), name.size());
    return info;
}

inline dvb_service_t key(u16 sid, u32 frequency = 474000, u16 tsid = 1, u16 onid = 0x20FA, u8 tunerType = kT2) {
    return service(sid, frequency, tsid, onid, tunerType).m_stService;
}

inline TunerBaseParam_t tuning(u32 frequency, u8 tunerType = kT2) {
    TunerBaseParam_t param{};
    param.m_dwFrqn = frequency;
    param.m_dwPlpWord = 0xFFFF0000u;
    param.m_bBandwidth = 8;
    param.m_bTunerType = tunerType;
    return param;
}

inline void add(const service_info_t &info, u32 list = SERVICE_LIST_ORIGINAL) {
    ASSERT_EQ(CHANNEL_UpdateServiceInfoToList(&info, list), 0);
}

inline void addAll(const std::vector<service_info_t> &infos, u32 list = SERVICE_LIST_ORIGINAL) {
    for (const service_info_t &info : infos) add(info, list);
}

// Service ids of the original list in order, every node, valid or not.
inline std::vector<u16> originalIds() {
    std::vector<u16> ids;
    for (const service_info_t &info : zeb::channel::SnapshotOriginalList()) ids.push_back(info.m_stService.m_dwServiceId);
    return ids;
}

inline service_info_t originalNode(const dvb_service_t &k) {
    service_info_t out{};
    EXPECT_EQ(CHANNEL_ServiceInfoGet(&k, &out, SERVICE_LIST_ORIGINAL), 0);
    return out;
}

inline bool sameBytes(const service_info_t &a, const service_info_t &b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class ChannelTest : public ::testing::Test {
protected:
    // Each case normally runs in a process of its own; emptying both lists keeps a shared run sound.
    void SetUp() override {
        ASSERT_EQ(CHANNEL_Init(), 0);
        ASSERT_EQ(CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL), 0);
        ASSERT_EQ(CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR), 0);
    }
};

}  // namespace channel_test
