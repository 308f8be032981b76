#pragma once
// A service record as the PSI/SI parsers leave it in the original list after a multiplex's SDT and
// PMT: valid, with its key, type, name and PLP.

#include <string>

#include "channel.h"

namespace zeb::test {

inline service_info_t serviceRecord(u16 onid, u16 tsid, u16 sid, u32 khz, u8 tunerType, u8 serviceType,
                                    const std::string &name = "", u8 plpId = 0) {
    service_info_t s{};
    s.m_stService.m_dwNetId = onid;
    s.m_stService.m_dwTsId = tsid;
    s.m_stService.m_dwServiceId = sid;
    s.m_stService.m_bTunerType = tunerType;
    s.m_stService.m_bBandwidth = 8;
    s.m_stService.m_dwFrqn = khz;
    s.m_bIsVaild = 1;
    s.m_bSerType = serviceType;
    s.m_bSerNameLen = static_cast<u8>(name.size());
    name.copy(s.m_pbServiceName, sizeof s.m_pbServiceName);
    s.m_bPlpId = plpId;
    return s;
}

}  // namespace zeb::test
