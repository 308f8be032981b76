// The original and monitor service lists and every operation on them.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "byte_reader.h"
#include "channel.h"
#include "channel_internal.h"
#include "ci_hc.h"
#include "ks_lock.h"
#include "ks_os.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "psisi.h"
#include "zapper.h"

namespace zeb::channel {
namespace {

constexpr u32 kTrace = CHANNEL_TRACE_MODULE;
constexpr u32 kPatListHead = 7;
constexpr u32 kPatEntrySize = 4;

// Guards both lists and every record in them; taken alone, never recursively.
KS_Sem_t g_stServiceSem = 0;
std::once_flag g_serviceSemCreated;
ServiceList g_stOrgServiceInfoList;
ServiceList g_stMonitorServiceInfoList;

// Created on first use, so no caller can find the lists unguarded.
KS_Sem_t *serviceSem() {
    std::call_once(g_serviceSemCreated, [] { KS_OsSemCreate(&g_stServiceSem, "g_stServiceSem", 1); });
    return &g_stServiceSem;
}

// Holds the list semaphore from construction to the end of the scope. Going through serviceSem()
// creates the semaphore before the first take. Its count is 1, so a function that holds this lock
// must not call another that takes it.
struct ServiceListLock : SemLock {
    ServiceListLock() : SemLock(serviceSem()) {}
};

// True, with the function's trace, when a pointer argument is missing.
template <typename... Pointers>
bool missing(const char *function, const Pointers *...pointers) {
    if (((pointers != nullptr) && ...)) return false;
    diag_printf_error(kTrace, "%s()- invalid parameters. \r\n", function);
    return true;
}

// The list of a list type; traces and gives nullptr for a type other than 1 and 2.
ServiceList *listOfType(u32 enSerListType, const char *function) {
    // The result points at the shared list itself, so callers take the lock first and are done
    // with the pointer before releasing it.
    if (enSerListType == SERVICE_LIST_ORIGINAL) return &g_stOrgServiceInfoList;
    if (enSerListType == SERVICE_LIST_MONITOR) return &g_stMonitorServiceInfoList;
    diag_printf_error(kTrace, "%s()- invalid list type. \r\n", function);
    return nullptr;
}

bool isTvType(u8 type) { return type == CHANNEL_SERVICE_TYPE_TV || type == CHANNEL_SERVICE_TYPE_HD_TV; }
bool isRadioType(u8 type) { return type == CHANNEL_SERVICE_TYPE_RADIO; }
bool isListedType(u8 type) { return type >= 1 && type <= 3; }
bool isTvService(const service_info_t &node) { return IsValidService(node) && isTvType(node.m_bSerType); }
bool isRadioService(const service_info_t &node) { return IsValidService(node) && isRadioType(node.m_bSerType); }

// Exact match on both fields: frequency 0 is no wildcard here as it is in IsSameService, and tuner
// types 0 and 3 count as different, unlike in sameTunerFamily.
bool onTuning(const service_info_t &node, const TunerBaseParam_t &tuning) {
    return node.m_stService.m_dwFrqn == tuning.m_dwFrqn && node.m_stService.m_bTunerType == tuning.m_bTunerType;
}

// Tuner types 0 and 3 are one terrestrial family.
bool sameTunerFamily(u8 a, u8 b) {
    // Removal by tuning uses this wider test: for a tuning of type 0 at 506000 kHz, a type 3 node
    // at 506000 kHz is removed although onTuning would not match it.
    if (a == b) return true;
    return (a == TUNER_TYPE_TERRESTRIAL && b == TUNER_TYPE_DVBT2) || (a == TUNER_TYPE_DVBT2 && b == TUNER_TYPE_TERRESTRIAL);
}

bool onPlp(const service_info_t &node, u8 plpId, u8 profile) {
    return node.m_bPlpId == plpId && node.m_bProfileType == profile;
}

template <typename Predicate>
u32 countWhere(const ServiceList &list, Predicate predicate) {
    return static_cast<u32>(std::count_if(list.begin(), list.end(), predicate));
}

// Takes the lock and runs the predicate on every node while holding it, so a predicate must not
// call a function that locks the lists. A bad list type is traced and counts as 0.
template <typename Predicate>
u32 countInList(u32 enSerListType, const char *function, Predicate predicate) {
    ServiceListLock lock;
    const ServiceList *list = listOfType(enSerListType, function);
    return list ? countWhere(*list, predicate) : 0;
}

// Copies the index-th original-list node that passes the filter; 0 or -1.
template <typename Predicate>
int copyByIndex(service_info_t *out, u16 index, const char *function, Predicate predicate) {
    if (missing(function, out)) return -1;
    ServiceListLock lock;
    u32 position = 0;
    for (const service_info_t &node : g_stOrgServiceInfoList) {
        // Nodes that fail a test do not use up an index. With a listed node, an invalid one and
        // another listed one, index 1 gives the third node and index 2 gives -1.
        if (!IsListedService(node) || !predicate(node)) continue;
        if (position == index) {
            *out = node;
            return 0;
        }
        ++position;
    }
    return -1;
}

// Copies, in list order, up to count records that pass the filter into consecutive slots.
template <typename Predicate>
int copyMatching(service_info_t *buffer, u32 count, u32 enSerListType, const char *function, Predicate predicate) {
    ServiceListLock lock;
    const ServiceList *list = listOfType(enSerListType, function);
    if (!list) return 0;
    u32 copied = 0;
    for (const service_info_t &node : *list) {
        // The limit is tested before the filter, so the buffer is never written past count slots
        // and a count of 0 copies nothing. The result does not tell how many slots were filled.
        if (copied == count) break;
        if (predicate(node)) buffer[copied++] = node;
    }
    return 0;
}

// Keeps the remaining nodes in their order, which first-match lookups and index access depend on.
// Nodes after a removed one move up, so references into the list do not survive the call.
template <typename Predicate>
void removeWhere(ServiceList &list, Predicate predicate) {
    list.erase(std::remove_if(list.begin(), list.end(), predicate), list.end());
}

// Unlocked core of the removal by tuning key.
void CHANNEL_FreeServiceInfoListByTunerParam(ServiceList &list, const TunerBaseParam_t &tuning) {
    removeWhere(list, [&](const service_info_t &node) {
        return node.m_stService.m_dwFrqn == tuning.m_dwFrqn &&
               sameTunerFamily(node.m_stService.m_bTunerType, tuning.m_bTunerType);
    });
}

// The four user settings that the PSI/SI parser never fills in.
void keepUserSettings(service_info_t &target, const service_info_t &from) {
    target.m_bVolume = from.m_bVolume;
    target.m_bStereoMode = from.m_bStereoMode;
    target.m_bAudioIndex = from.m_bAudioIndex;
    target.m_bSublangIndex = from.m_bSublangIndex;
}

// A monitor record built from the tables carries no user settings: the original node keeps its own.
void mergeFromMonitor(ServiceList &original, const service_info_t &info) {
    const auto same = std::find_if(original.begin(), original.end(),
                                   [&](const service_info_t &node) { return IsSameService(node, info.m_stService); });
    if (same == original.end()) {
        CHANNEL_UpdateServiceInfo(original, info);
        return;
    }
    // The old node's settings have to be read before it is overwritten, so the new record is
    // completed in a local copy first. Everything else, including the valid flag, comes from the
    // monitor record.
    service_info_t merged = info;
    keepUserSettings(merged, *same);
    *same = merged;
}

// A monitor node that is not valid carries partial news about a known service: a new
// transport_stream_id, service type or LCN.
void CHANNEL_UpdateLatestServiceInfoToList(ServiceList &original, const service_info_t &news) {
    // Matches on network and service id only, because the transport stream id may be the very
    // thing that changed. News about a service that is not in the original list is ignored, never
    // added.
    const auto known = std::find_if(original.begin(), original.end(), [&](const service_info_t &node) {
        return node.m_stService.m_dwNetId == news.m_stService.m_dwNetId &&
               node.m_stService.m_dwServiceId == news.m_stService.m_dwServiceId;
    });
    if (known == original.end()) return;
    const u16 newTsId = news.m_stService.m_dwTsId;
    // An id of 0 carries no news. The search below runs before the known node gets its new id,
    // otherwise the node could match itself and keep its old tuning. If a service moves from
    // stream 10 at 506000 kHz to stream 20, and a valid service on stream 20 has 530000 kHz, it
    // takes over 530000 and that service's tuner type.
    if (newTsId != 0 && newTsId != known->m_stService.m_dwTsId) {
        // "CHANNEL_GetTunerParamByTsIdAndNetId": the new stream's tuning, from a service already on it.
        const auto onNewTs = std::find_if(original.begin(), original.end(), [&](const service_info_t &node) {
            return IsValidService(node) && node.m_stService.m_dwNetId == news.m_stService.m_dwNetId &&
                   node.m_stService.m_dwTsId == newTsId;
        });
        // Without a service on the new stream that has a known frequency, only the id changes and
        // the old frequency and tuner type stay.
        if (onNewTs != original.end() && onNewTs->m_stService.m_dwFrqn != 0) {
            const u32 frequency = onNewTs->m_stService.m_dwFrqn;
            const u8 tunerType = onNewTs->m_stService.m_bTunerType;
            known->m_stService.m_dwFrqn = frequency;
            known->m_stService.m_bTunerType = tunerType;
        }
        known->m_stService.m_dwTsId = newTsId;
    }
    if (news.m_bSerType != CHANNEL_SERVICE_TYPE_OTHER) known->m_bSerType = news.m_bSerType;
    // Takes over only the number and its flag; m_bIsVisible keeps its old value, which
    // IsValidService also checks once the flag is 1.
    if (news.m_bIsLcnValid == 1) {
        known->m_bIsLcnValid = 1;
        known->m_dwLcn = news.m_dwLcn;
    }
}

// A stored length can be up to 255 while the name arrays hold 128 characters. A length of 200
// becomes 128, which keeps the compares and the trace inside the arrays.
size_t boundedNameLength(u8 length) { return std::min<size_t>(length, SERVICE_NAME_MAX); }

// The fields the version monitor compares; name lengths beyond the buffers are cut to them.
bool sameBroadcastInfo(const service_info_t &original, const service_info_t &monitor) {
    // User settings, signal values and the SDT bytes are left out, so a change in those alone does
    // not make the records differ. The raw lengths are compared first, so the monitor's length
    // serves for both sides of each name compare below.
    if (original.m_bIsVaild != monitor.m_bIsVaild || original.m_bSerType != monitor.m_bSerType ||
        original.m_bSerNameLen != monitor.m_bSerNameLen || original.m_bPrvdNameLen != monitor.m_bPrvdNameLen) {
        return false;
    }
    if (original.m_bPlpId != monitor.m_bPlpId || original.m_bProfileType != monitor.m_bProfileType ||
        original.m_bIsLcnValid != monitor.m_bIsLcnValid || original.m_bIsVisible != monitor.m_bIsVisible) {
        return false;
    }
    // A monitor record without a service name never counts as equal, so if it is valid,
    // IsMonitorListNeedUpdate asks for an update even when all other fields agree.
    if (monitor.m_bSerNameLen == 0 || original.m_dwLcn != monitor.m_dwLcn) return false;
    if (std::memcmp(original.m_pbServiceName, monitor.m_pbServiceName, boundedNameLength(monitor.m_bSerNameLen)) != 0) {
        return false;
    }
    return monitor.m_bPrvdNameLen == 0 ||
           std::memcmp(original.m_pbProNetName, monitor.m_pbProNetName, boundedNameLength(monitor.m_bPrvdNameLen)) == 0;
}

}  // namespace

bool IsSameService(const service_info_t &node, const dvb_service_t &key) {
    const dvb_service_t &own = node.m_stService;
    if (own.m_dwTsId != key.m_dwTsId || own.m_dwServiceId != key.m_dwServiceId || own.m_dwNetId != key.m_dwNetId) {
        return false;
    }
    // With a frequency of 0 on one side the tuner type is ignored too. Two nodes with equal ids at
    // 506000 and 530000 kHz are different services, yet a key with frequency 0 matches both, and
    // searches take the first in list order.
    if (own.m_dwFrqn == 0 || key.m_dwFrqn == 0) return true;
    return own.m_dwFrqn == key.m_dwFrqn && own.m_bTunerType == key.m_bTunerType;
}

bool IsValidService(const service_info_t &node) {
    if (node.m_bIsVaild != 1) return false;
    if (node.m_bIsLcnValid == 0) return true;
    // A received LCN can hide a service: with flag 1, visible 1 and LCN 0 the node is not valid.
    // Any flag value other than 0 or 1 fails as well.
    return node.m_bIsLcnValid == 1 && node.m_bIsVisible == 1 && node.m_dwLcn != 0;
}

bool IsListedService(const service_info_t &node) { return IsValidService(node) && isListedType(node.m_bSerType); }

bool CHANNEL_UpdateServiceInfo(ServiceList &list, const service_info_t &info) {
    // A match is replaced whole and in place: the node keeps its position in the list, but its
    // user settings and valid flag are those of the new record. mergeFromMonitor is the variant
    // that keeps the settings.
    for (service_info_t &node : list) {
        if (IsSameService(node, info.m_stService)) {
            node = info;
            return true;
        }
    }
    try {
        list.push_back(info);
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTrace, "CHANNEL_UpdateServiceInfo()- failed to KS_Malloc( memory. \r\n");
        return false;
    }
    return true;
}

void CHANNEL_SetServiceInvalidByTunerParamAndT2Param(const TunerBaseParam_t &tuning, const TunerT2Param_t *plpPair,
                                                     ServiceList &list) {
    // Nodes are only flagged, not removed, so their user settings are still there when a later
    // merge makes them valid again.
    for (service_info_t &node : list) {
        if (node.m_stService.m_dwFrqn != tuning.m_dwFrqn) continue;
        const u8 type = node.m_stService.m_bTunerType;
        bool invalidate;
        if (tuning.m_bTunerType == TUNER_TYPE_DVBT2) {
            // A DVB-T2 tuning hits type 0 nodes whatever their PLP, as the pair is compared for
            // type 3 only. With PLP 1 and profile 0, a type 3 node on PLP 2 stays valid, while a
            // type 0 node on the frequency does not.
            invalidate = type == TUNER_TYPE_TERRESTRIAL ||
                         (type == TUNER_TYPE_DVBT2 &&
                          (!plpPair || onPlp(node, plpPair->m_bPlpId, plpPair->m_bProfileType)));
        } else {
            // A type 0 tuning also hits type 3 nodes, on every PLP; other tuner types hit only
            // their own.
            invalidate = type == tuning.m_bTunerType ||
                         (type == TUNER_TYPE_DVBT2 && tuning.m_bTunerType == TUNER_TYPE_TERRESTRIAL);
        }
        if (invalidate) node.m_bIsVaild = 0;
    }
}

ServiceList SnapshotOriginalList() {
    ServiceListLock lock;
    // The returned copy is complete before the lock is released at the end of the function, so it
    // shows one consistent state of the list.
    return g_stOrgServiceInfoList;
}

void ReplaceOriginalList(ServiceList &&list) {
    // Declared outside the locked block, so the old records are freed only after the lock is
    // released. The two swaps leave the caller's list empty.
    ServiceList previous;
    {
        ServiceListLock lock;
        previous.swap(g_stOrgServiceInfoList);
        g_stOrgServiceInfoList.swap(list);
    }
}

int FreeServiceInfoByPatOnFrequency(const u8 *programList, u16 programCount, u16 tsId, u16 netId, u32 frequency) {
    if (!programList || programCount == 0) {
        diag_printf_error(kTrace, "CHANNEL_FreeServiceInfoByPAT()- invalid parameters. \r\n");
        return -1;
    }
    // The caller's buffer must hold 7 + 4 * programCount bytes. For 3 programs the reader covers
    // 12 bytes from offset 7, and of each 4-byte entry the first two bytes are the program number
    // and the rest is skipped. All of this happens before the lock is taken.
    ByteReader entries(programList + kPatListHead, static_cast<size_t>(programCount) * kPatEntrySize);
    std::vector<u16> programNumbers;
    programNumbers.reserve(programCount);
    for (u16 i = 0; i < programCount; ++i) {
        programNumbers.push_back(entries.u16());
        entries.skip(2);
    }
    ServiceListLock lock;
    removeWhere(g_stMonitorServiceInfoList, [&](const service_info_t &node) {
        const dvb_service_t &key = node.m_stService;
        if (key.m_dwFrqn != frequency) return false;
        // On the given frequency a node stays only if network, stream and program number all fit.
        // A node with the right service id but another stream id is removed too, and nodes on
        // other frequencies are left alone.
        const bool inPat = key.m_dwNetId == netId && key.m_dwTsId == tsId &&
                           std::find(programNumbers.begin(), programNumbers.end(), key.m_dwServiceId) !=
                               programNumbers.end();
        return !inPat;
    });
    return 0;
}

int IsMonitorListNeedUpdate(const TunerBaseParam_t *currentTuning, const TunerT2Param_t *currentT2) {
    if (currentTuning) {
        // The original list is counted for the current tuning only, the monitor list as a whole.
        // The inner block ends the lock before CHANNEL_GetServiceCount takes it again; without it
        // this function would wait for its own lock.
        u32 originalCount;
        {
            ServiceListLock lock;
            diag_printf_call(kTrace, "CHANNEL_GetServiceCountByTunerAndT2Param()- enter  \r\n");
            const bool byPlp = currentTuning->m_bTunerType == TUNER_TYPE_DVBT2 && currentT2;
            originalCount = countWhere(g_stOrgServiceInfoList, [&](const service_info_t &node) {
                return IsListedService(node) && onTuning(node, *currentTuning) &&
                       (!byPlp || onPlp(node, currentT2->m_bPlpId, currentT2->m_bProfileType));
            });
        }
        const u32 monitorCount = CHANNEL_GetServiceCount(SERVICE_LIST_MONITOR);
        if (originalCount != monitorCount) {
            diag_printf_notify(kTrace, "CHANNEL_IsMonitorListNeedUpdateToOriginalList(), count difference%d %d. \r\n",
                               static_cast<int>(originalCount), static_cast<int>(monitorCount));
            return 1;
        }
    }
    ServiceListLock lock;
    // Reached with a known tuning only when both counts agree. An empty monitor list against three
    // listed services on the tuning has already given 1 above; here, nothing seen means nothing to
    // update.
    if (g_stMonitorServiceInfoList.empty()) return 0;
    if (g_stOrgServiceInfoList.empty()) return 1;
    for (const service_info_t &monitor : g_stMonitorServiceInfoList) {
        // Invalid monitor records are skipped: partial news alone does not ask for an update.
        if (monitor.m_bIsVaild != 1) continue;
        CHANNEL_PrintServiceInfo(&monitor);
        const bool known = std::any_of(g_stOrgServiceInfoList.begin(), g_stOrgServiceInfoList.end(),
                                       [&](const service_info_t &original) {
                                           if (!IsSameService(original, monitor.m_stService)) return false;
                                           CHANNEL_PrintServiceInfo(&original);
                                           return sameBroadcastInfo(original, monitor);
                                       });
        if (!known) {
            diag_printf_notify(kTrace, "CHANNEL_IsMonitorListNeedUpdateToOriginalList() -info different. \r\n");
            return 1;
        }
    }
    return 0;
}

int UpdateMonitorListToOriginalList(const TunerT2Param_t *currentT2) {
    ServiceListLock lock;
    // The first valid monitor node with a known frequency stands for the tuned multiplex. If there
    // is none, nothing is invalidated beforehand and only the merge runs.
    const auto tuned = std::find_if(g_stMonitorServiceInfoList.begin(), g_stMonitorServiceInfoList.end(),
                                    [](const service_info_t &node) {
                                        return node.m_bIsVaild == 1 && node.m_stService.m_dwFrqn != 0;
                                    });
    if (tuned != g_stMonitorServiceInfoList.end()) {
        // Services that left the multiplex stay invalid; the merge below revalidates the others.
        TunerBaseParam_t tuning{};
        tuning.m_dwFrqn = tuned->m_stService.m_dwFrqn;
        tuning.m_bTunerType = tuned->m_stService.m_bTunerType;
        const TunerT2Param_t *plpPair = tuning.m_bTunerType == TUNER_TYPE_DVBT2 ? currentT2 : nullptr;
        CHANNEL_SetServiceInvalidByTunerParamAndT2Param(tuning, plpPair, g_stOrgServiceInfoList);
    }
    for (const service_info_t &node : g_stMonitorServiceInfoList) {
        // With A and B on the frequency and only A in the monitor list, both were set to 0 above;
        // A is then written back with flag 1, while B stays 0 and drops out of counts and index
        // access.
        if (node.m_bIsVaild == 1) {
            mergeFromMonitor(g_stOrgServiceInfoList, node);
        } else {
            // This path never sets the valid flag, so a service invalidated above stays invalid.
            CHANNEL_UpdateLatestServiceInfoToList(g_stOrgServiceInfoList, node);
        }
    }
    return 0;
}

static_assert(sizeof(dvb_service_t) == EVENT_FORCE_TUNE_SIZE, "event 27 carries the service key");

}  // namespace zeb::channel

using namespace zeb::channel;

extern "C" {

int CHANNEL_Init(void) {
    // A second middleware start must not throw away the list the user is watching.
    static std::atomic<bool> started{false};
    if (started.exchange(true)) {
        diag_printf_error(kTrace, "CHANNEL_Init() have run\r\n");
        return 0;
    }
    {
        ServiceListLock lock;
        g_stOrgServiceInfoList.clear();
    }
    CiHcSetChangeChannelFun(CHANNEL_ForceTune);
    return 0;
}

int CHANNEL_ServiceInfoGet(const dvb_service_t *pstService, service_info_t *pstServiceInfo, u32 enSerListType) {
    if (missing(__func__, pstService, pstServiceInfo)) return -1;
    ServiceListLock lock;
    const ServiceList *list = listOfType(enSerListType, __func__);
    if (!list) return -1;
    // The record is copied under the lock, so the caller's copy outlives later list changes.
    // Validity is not tested: a node with flag 0 is found as well, and a key with frequency 0
    // finds the first node with its three ids.
    for (const service_info_t &node : *list) {
        if (IsSameService(node, *pstService)) {
            *pstServiceInfo = node;
            return 0;
        }
    }
    return -1;
}

int CHANNEL_ServiceInfoGetByServiceIdAndNetId(u16 wServiceId, u16 wNetId, service_info_t *pstServiceInfo,
                                              u32 enSerListType) {
    if (missing(__func__, pstServiceInfo)) return -1;
    ServiceListLock lock;
    const ServiceList *list = listOfType(enSerListType, __func__);
    if (!list) return -1;
    for (const service_info_t &node : *list) {
        // The stream id is not compared, so when a service is listed on two streams the earlier
        // node wins.
        if (node.m_stService.m_dwServiceId == wServiceId && node.m_stService.m_dwNetId == wNetId) {
            *pstServiceInfo = node;
            return 0;
        }
    }
    return -1;
}

int CHANNEL_CopyServiceInfo(service_info_t *pstDst, const service_info_t *pstSrc) {
    if (missing(__func__, pstDst, pstSrc)) return -1;
    // Works on the caller's records without the lock. memmove allows the two to overlap or be the
    // same record.
    std::memmove(pstDst, pstSrc, sizeof(service_info_t));
    return 0;
}

int CHANNEL_IsServiceInList(const dvb_service_t *pstService, u32 enSerListType) {
    if (missing(__func__, pstService)) return 0;
    ServiceListLock lock;
    const ServiceList *list = listOfType(enSerListType, __func__);
    if (!list) return 0;
    return std::any_of(list->begin(), list->end(),
                       [&](const service_info_t &node) { return IsSameService(node, *pstService); })
               ? 1
               : 0;
}

int CHANNEL_IsServiceInSameTs(const service_info_t *pstServiceInfo, const dvb_service_t *pstService) {
    if (!pstServiceInfo || !pstService) return 0;
    const dvb_service_t &own = pstServiceInfo->m_stService;
    return own.m_dwTsId == pstService->m_dwTsId && own.m_bTunerType == pstService->m_bTunerType &&
                   own.m_dwFrqn == pstService->m_dwFrqn
               ? 1
               : 0;
}

int CHANNEL_GetServiceInfoFromListByIndex(service_info_t *pstServiceInfo, u16 wIndex) {
    // Each call walks the list from the start under its own lock, so an index can mean another
    // service when the list has changed between two calls.
    return copyByIndex(pstServiceInfo, wIndex, __func__, [](const service_info_t &) { return true; });
}

int CHANNEL_GetServiceInfoFromListByFreqAndIndex(service_info_t *pstServiceInfo, u32 dwFrqn, u16 wIndex) {
    return copyByIndex(pstServiceInfo, wIndex, __func__,
                       [&](const service_info_t &node) { return node.m_stService.m_dwFrqn == dwFrqn; });
}

int CHANNEL_GetServiceInfoFromListByNetIdAndIndex(service_info_t *pstServiceInfo, u16 wNetId, u16 wIndex) {
    return copyByIndex(pstServiceInfo, wIndex, __func__,
                       [&](const service_info_t &node) { return node.m_stService.m_dwNetId == wNetId; });
}

int CHANNEL_GetFirstService(dvb_service_t *pstService) {
    if (missing(__func__, pstService)) return -1;
    ServiceListLock lock;
    for (const service_info_t &node : g_stOrgServiceInfoList) {
        if (isListedType(node.m_bSerType)) {
            *pstService = node.m_stService;
            break;
        }
    }
    return 0;
}

int CHANNEL_GetFirstServiceByTunerParam(dvb_service_t *pstService, const TunerBaseParam_t *pstTunerParam) {
    if (missing(__func__, pstService, pstTunerParam)) return -1;
    ServiceListLock lock;
    for (const service_info_t &node : g_stOrgServiceInfoList) {
        if (isListedType(node.m_bSerType) && onTuning(node, *pstTunerParam)) {
            *pstService = node.m_stService;
            return 0;
        }
    }
    return -1;
}

u32 CHANNEL_GetServiceCount(u32 enSerListType) {
    return countInList(enSerListType, __func__, [](const service_info_t &node) { return IsListedService(node); });
}

u32 CHANNEL_GetServiceCountByFrequence(u32 dwFrqn, u32 enSerListType) {
    return countInList(enSerListType, __func__, [&](const service_info_t &node) {
        return IsListedService(node) && node.m_stService.m_dwFrqn == dwFrqn;
    });
}

u32 CHANNEL_GetServiceCountByOriginalNetId(u16 wNetId, u32 enSerListType) {
    return countInList(enSerListType, __func__, [&](const service_info_t &node) {
        return IsListedService(node) && node.m_stService.m_dwNetId == wNetId;
    });
}

u32 CHANNEL_GetServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType) {
    if (missing(__func__, pstTunerParam)) return 0;
    return countInList(enSerListType, __func__, [&](const service_info_t &node) {
        CHANNEL_PrintServiceInfo(&node);
        return IsListedService(node) && onTuning(node, *pstTunerParam);
    });
}

u32 CHANNEL_GetTVServiceCount(u32 enSerListType) {
    return countInList(enSerListType, __func__,
                       [](const service_info_t &node) { return isTvService(node); });
}

u32 CHANNEL_GetAudioServiceCount(u32 enSerListType) {
    return countInList(enSerListType, __func__,
                       [](const service_info_t &node) { return isRadioService(node); });
}

u32 CHANNEL_GetTVServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType) {
    if (missing(__func__, pstTunerParam)) return 0;
    return countInList(enSerListType, __func__, [&](const service_info_t &node) {
        return isTvService(node) && onTuning(node, *pstTunerParam);
    });
}

u32 CHANNEL_GetAudioServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType) {
    if (missing(__func__, pstTunerParam)) return 0;
    return countInList(enSerListType, __func__, [&](const service_info_t &node) {
        return isRadioService(node) && onTuning(node, *pstTunerParam);
    });
}

int CHANNEL_GetTVServiceInfoByTunerParam(service_info_t *pstBuffer, u32 dwCount, const TunerBaseParam_t *pstTunerParam,
                                         u32 enSerListType) {
    if (missing(__func__, pstBuffer, pstTunerParam)) return 0;
    return copyMatching(pstBuffer, dwCount, enSerListType, __func__, [&](const service_info_t &node) {
        return isTvService(node) && onTuning(node, *pstTunerParam);
    });
}

// Radio services only, so that a buffer sized by CHANNEL_GetAudioServiceCountByTunerParam fits.
int CHANNEL_GetAudioServiceInfoByTunerParam(service_info_t *pstBuffer, u32 dwCount,
                                            const TunerBaseParam_t *pstTunerParam, u32 enSerListType) {
    if (missing(__func__, pstBuffer, pstTunerParam)) return 0;
    return copyMatching(pstBuffer, dwCount, enSerListType, __func__, [&](const service_info_t &node) {
        return isRadioService(node) && onTuning(node, *pstTunerParam);
    });
}

int CHANNEL_UpdateServiceInfoToList(const service_info_t *pstServiceInfo, u32 enSerListType) {
    if (missing(__func__, pstServiceInfo)) return -1;
    ServiceListLock lock;
    ServiceList *list = listOfType(enSerListType, __func__);
    if (!list) return -1;
    CHANNEL_UpdateServiceInfo(*list, *pstServiceInfo);
    return 0;
}

int CHANNEL_SetOrgServiceInvalidByTunerParam(const TunerBaseParam_t *pstTunerParam) {
    if (missing(__func__, pstTunerParam)) return -1;
    ServiceListLock lock;
    CHANNEL_SetServiceInvalidByTunerParamAndT2Param(*pstTunerParam, nullptr, g_stOrgServiceInfoList);
    return 0;
}

int CHANNEL_FreeServiceInfoList(u32 enSerListType) {
    // Receives the old records, so that they are freed after the inner block has released the
    // lock. The list itself is empty afterwards.
    ServiceList freed;
    {
        ServiceListLock lock;
        ServiceList *list = listOfType(enSerListType, __func__);
        if (!list) return -1;
        freed.swap(*list);
    }
    return 0;
}

int CHANNEL_FreeServiceInfoIfInvalid(u32 enSerListType) {
    ServiceListLock lock;
    ServiceList *list = listOfType(enSerListType, __func__);
    if (!list) return -1;
    // Tests the flag alone: a service hidden by its LCN data still has flag 1 and stays in the
    // list, though it is not counted.
    removeWhere(*list, [](const service_info_t &node) { return node.m_bIsVaild == 0; });
    return 0;
}

int CHANNEL_FreeOriginalServiceInfoListByTunerParam(const TunerBaseParam_t *pstTunerParam) {
    if (missing(__func__, pstTunerParam)) return -1;
    ServiceListLock lock;
    CHANNEL_FreeServiceInfoListByTunerParam(g_stOrgServiceInfoList, *pstTunerParam);
    return 0;
}

int CHANNEL_FreeOriginalServiceInfoListByTunerAndT2Param(const TunerBaseParam_t *pstTunerParam, u8 bPlpId,
                                                         u8 bProfileType) {
    if (missing(__func__, pstTunerParam)) return -1;
    ServiceListLock lock;
    // The PLP arguments matter only for a DVB-T2 tuning. With type 0 the family rule removes type
    // 3 services on the frequency whatever their PLP.
    if (pstTunerParam->m_bTunerType != TUNER_TYPE_DVBT2) {
        CHANNEL_FreeServiceInfoListByTunerParam(g_stOrgServiceInfoList, *pstTunerParam);
        return 0;
    }
    removeWhere(g_stOrgServiceInfoList, [&](const service_info_t &node) {
        if (node.m_stService.m_dwFrqn != pstTunerParam->m_dwFrqn) return false;
        const u8 type = node.m_stService.m_bTunerType;
        return type == TUNER_TYPE_TERRESTRIAL || (type == TUNER_TYPE_DVBT2 && onPlp(node, bPlpId, bProfileType));
    });
    return 0;
}

// The current tuning belongs to the PSI/SI module, which this module does not read yet: the three
// functions below run as with a tuning that cannot be read (no frequency matches, no count step,
// no PLP restriction).
// The PSI/SI module's current tuning is read before the list lock is taken.
int CHANNEL_FreeServiceInfoByPAT(const u8 *pbProgramList, u16 wProgramCount, u16 wTsId, u16 wNetId) {
    TunerBaseParam_t tuning{};
    // 0 would not do as the fallback: it marks an unknown frequency in the records, and those
    // nodes would then be checked against the PAT and could be removed.
    const u32 frequency = PSISI_GetCurTunerPara(&tuning) == 0 ? tuning.m_dwFrqn : 0xFFFFFFFFu;
    return FreeServiceInfoByPatOnFrequency(pbProgramList, wProgramCount, wTsId, wNetId, frequency);
}

int CHANNEL_IsMonitorListNeedUpdateToOriginalList(void) {
    TunerBaseParam_t tuning{};
    TunerT2Param_t plpPair{};
    const bool tuned = PSISI_GetCurTunerPara(&tuning) == 0;
    const bool withPlp = PSISI_GetCurT2Para(&plpPair) == 0;
    return IsMonitorListNeedUpdate(tuned ? &tuning : nullptr, withPlp ? &plpPair : nullptr);
}

int CHANNEL_UpdateMonitorListServiceInfoToOriginalList(void) {
    TunerT2Param_t plpPair{};
    // Only the PLP pair comes from the PSI/SI module; frequency and tuner type are taken from the
    // monitor list itself.
    return UpdateMonitorListToOriginalList(PSISI_GetCurT2Para(&plpPair) == 0 ? &plpPair : nullptr);
}

void CHANNEL_ForceTune(u16, u16 wOrgNetId, u16 wTsId, u16 wServiceId) {
    // Zeroed, so the frequency is 0 and the lookup goes by the three ids alone.
    dvb_service_t key{};
    key.m_dwNetId = wOrgNetId;
    key.m_dwTsId = wTsId;
    key.m_dwServiceId = wServiceId;
    service_info_t found{};
    if (CHANNEL_ServiceInfoGet(&key, &found, SERVICE_LIST_ORIGINAL) != 0) {
        diag_printf_error(kTrace, "CHANNEL_ForceTune()- Get frequece failed. \r\n");
        return;
    }
    // Both receivers get the key from the list, with its frequency and tuner type, instead of the
    // partial one built here. The lookup has released the lock by then.
    EVENT_SendEvent(EVENT_FORCE_TUNE, &found.m_stService, EVENT_FORCE_TUNE_SIZE);
    ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, &found.m_stService, sizeof found.m_stService);
}

void CHANNEL_PrintServiceInfo(const service_info_t *pstServiceInfo) {
    if (!pstServiceInfo) return;
    const service_info_t &info = *pstServiceInfo;
    const dvb_service_t &key = info.m_stService;
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- NID 0x%x, TSID 0x%x, SID 0x%x, Tuner %d, freq %ld.\r\n",
                       key.m_dwNetId, key.m_dwTsId, key.m_dwServiceId, key.m_bTunerType,
                       static_cast<long>(key.m_dwFrqn));
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- PLP %d, profile %d.\r\n", info.m_bPlpId,
                       info.m_bProfileType);
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- valid %d, type %d.\r\n", info.m_bIsVaild, info.m_bSerType);
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- name len %d, provider len %d.\r\n", info.m_bSerNameLen,
                       info.m_bPrvdNameLen);
    // The precision limits each name to its length, so the arrays need no terminating NUL.
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- name %.*s, provider %.*s.\r\n",
                       static_cast<int>(boundedNameLength(info.m_bSerNameLen)), info.m_pbServiceName,
                       static_cast<int>(boundedNameLength(info.m_bPrvdNameLen)), info.m_pbProNetName);
    diag_printf_notify(kTrace, "CHANNEL_PrintServiceInfo()- LCN valid %d, visible %d, LCN %d.\r\n",
                       info.m_bIsLcnValid, info.m_bIsVisible, info.m_dwLcn);
}

void printfOrigServiceList(void) {
    // The lock is held for the whole printout, so code that already holds it must not call this.
    ServiceListLock lock;
    for (const service_info_t &node : g_stOrgServiceInfoList) {
        const dvb_service_t &key = node.m_stService;
        std::printf("\t m_dwFrqn:%d, m_bTunerType:%d, m_dwNetId:0x%x, m_dwTsId:0x%x, m_dwServiceId:0x%x\n",
                    static_cast<int>(key.m_dwFrqn), key.m_bTunerType, key.m_dwNetId, key.m_dwTsId,
                    key.m_dwServiceId);
    }
}

}  // extern "C"
