#pragma once
// The tuning record and its DVB-T2 side record, as the tuner task, the PSI/SI module, the scan and
// the zapper pass them around. The service lists read only the frequency and the tuner type.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TUNER_TYPE_DVBT2 3

typedef struct {
    u32 m_dwFrqn;         // centre frequency in kHz
    u32 m_dwSecondParam;  // 0 for terrestrial
    u32 m_dwPlpWord;      // bits 16-23 PLP id, bits 24-31 profile; 0xFFFF0000 selects no PLP
    u8 m_bBandwidth;      // MHz
    u8 m_bTunerType;      // 3 = DVB-T2
    u16 m_wReserved;
} TunerBaseParam_t;

typedef struct {
    u8 m_bPlpId;
    u8 m_bProfileType;
    u16 m_wReserved;
} TunerT2Param_t;

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(TunerBaseParam_t) == 16, "TunerBaseParam_t is 16 bytes");
static_assert(offsetof(TunerBaseParam_t, m_dwPlpWord) == 8 && offsetof(TunerBaseParam_t, m_bBandwidth) == 12 &&
                  offsetof(TunerBaseParam_t, m_bTunerType) == 13,
              "TunerBaseParam_t layout");
static_assert(sizeof(TunerT2Param_t) == 4 && offsetof(TunerT2Param_t, m_bProfileType) == 1, "TunerT2Param_t layout");
#endif
