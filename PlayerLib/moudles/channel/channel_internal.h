#pragma once
// Inside the service-list module: the list type, the rules every operation shares, and the steps
// that depend on the current tuning, with that tuning passed in.

#include <vector>

#include "channel.h"

namespace zeb::channel {

using ServiceList = std::vector<service_info_t>;

// Same service: equal ids; a frequency of 0 on either side matches any frequency, otherwise
// frequency and tuner type must be equal too.
bool IsSameService(const service_info_t &node, const dvb_service_t &key);
// Valid flag set and, when an LCN was received, visible with a non-zero LCN.
bool IsValidService(const service_info_t &node);
// Valid and of service type 1 to 3.
bool IsListedService(const service_info_t &node);

// The merging rule: overwrite the first node of the same service, else append. False (with the
// allocation trace) when the record could not be added.
bool CHANNEL_UpdateServiceInfo(ServiceList &list, const service_info_t &info);

// The invalidation rule for the services on the frequency of the tuning; with a DVB-T2 tuning and
// a PLP pair, only the DVB-T2 services of that PLP.
void CHANNEL_SetServiceInvalidByTunerParamAndT2Param(const TunerBaseParam_t &tuning, const TunerT2Param_t *plpPair,
                                                     ServiceList &list);

// The original list as a whole, for the list file: a copy taken under the lock, and a replacement
// made under the lock. The copy throws std::bad_alloc when memory runs out.
ServiceList SnapshotOriginalList();
void ReplaceOriginalList(ServiceList &&list);

// Steps of the PAT pruning, the difference check and the monitor merge with the current tuning
// given; a null tuning means it could not be read.
int FreeServiceInfoByPatOnFrequency(const u8 *programList, u16 programCount, u16 tsId, u16 netId, u32 frequency);
int IsMonitorListNeedUpdate(const TunerBaseParam_t *currentTuning, const TunerT2Param_t *currentT2);
int UpdateMonitorListToOriginalList(const TunerT2Param_t *currentT2);

}  // namespace zeb::channel
