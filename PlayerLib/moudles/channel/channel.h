#pragma once
// Service lists: every DVB service the middleware knows, in the original list (the channel list in
// use, list type 1) and the monitor list (what the version monitor sees on the tuned multiplex,
// list type 2). Records cross the module border only as copies.
//
// Lock: g_stServiceSem guards both lists; it is taken alone (no other lock is held or taken while
// it is held).

#include "ks_trace.h"
#include "ks_types.h"
#include "tuner.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SERVICE_LIST_ORIGINAL 1
#define SERVICE_LIST_MONITOR 2

// Trace module of the service lists and their files.
#define CHANNEL_TRACE_MODULE KS_TRACE_MOD_CHANNEL

// Service types of a service record (m_bSerType); TV and HD TV (also teletext) count as TV.
#define CHANNEL_SERVICE_TYPE_OTHER 0
#define CHANNEL_SERVICE_TYPE_TV 1
#define CHANNEL_SERVICE_TYPE_RADIO 2
#define CHANNEL_SERVICE_TYPE_HD_TV 3
#define CHANNEL_SERVICE_TYPE_DATA 4

// The service key: argument of the zapper's switch commands, payload of events 10 and 27, content
// of "configfile.txt", first member of every service record. Little-endian as stored.
typedef struct {
    u16 m_dwNetId;      // original_network_id
    u16 m_dwTsId;       // transport_stream_id
    u16 m_dwServiceId;  // service_id (program_number)
    u8 m_bTunerType;    // 3 DVB-T2; 0 terrestrial without DVB-T2 information (one family with 3)
    u8 m_bReserv;
    u8 m_bBandwidth;    // MHz
    u8 m_bUnused[3];
    u32 m_dwFrqn;       // kHz; 0 = unknown, matches any frequency
    u32 m_dwModulation;
    u32 m_dwSymbolRate;
} dvb_service_t;

#define SERVICE_NAME_MAX 128

// The service record: element of both lists, of "channellist.txt" and of the play-list entries.
typedef struct {
    dvb_service_t m_stService;
    u8 m_bIsVaild;      // 1 valid; 0 kept in the list but never counted or listed
    u8 m_bSerType;      // CHANNEL_SERVICE_TYPE_*; other values are kept, never counted
    u8 m_bSerNameLen;
    u8 m_bPrvdNameLen;
    char m_pbServiceName[SERVICE_NAME_MAX];  // as broadcast, DVB character coding
    char m_pbProNetName[SERVICE_NAME_MAX];
    u8 m_bVolume;       // the four user settings are carried unchanged by the middleware
    u8 m_bStereoMode;
    u8 m_bAudioIndex;
    u8 m_bSublangIndex;
    u8 m_bPlpId;
    u8 m_bProfileType;
    u8 m_bIsLcnValid;
    u8 m_bIsVisible;
    u8 m_bSdtEitFlags;  // EIT_schedule_flag (bit 1), EIT_present_following_flag (bit 0)
    u8 m_bSdtStatus;    // running_status << 1 | free_CA_mode
    u16 m_dwLcn;
    u8 m_bSgnlStrength;
    u8 m_bSgnlQuality;
    u8 m_bUnused[2];
} service_info_t;

int CHANNEL_Init(void);

// Lookups copy the first matching record; 0, or -1 when not found or the arguments are bad.
int CHANNEL_ServiceInfoGet(const dvb_service_t *pstService, service_info_t *pstServiceInfo, u32 enSerListType);
int CHANNEL_ServiceInfoGetByServiceIdAndNetId(u16 wServiceId, u16 wNetId, service_info_t *pstServiceInfo,
                                              u32 enSerListType);
int CHANNEL_CopyServiceInfo(service_info_t *pstDst, const service_info_t *pstSrc);
int CHANNEL_IsServiceInList(const dvb_service_t *pstService, u32 enSerListType);
int CHANNEL_IsServiceInSameTs(const service_info_t *pstServiceInfo, const dvb_service_t *pstService);

// The index-th listed service of the original list, counting from 0 in list order.
int CHANNEL_GetServiceInfoFromListByIndex(service_info_t *pstServiceInfo, u16 wIndex);
int CHANNEL_GetServiceInfoFromListByFreqAndIndex(service_info_t *pstServiceInfo, u32 dwFrqn, u16 wIndex);
int CHANNEL_GetServiceInfoFromListByNetIdAndIndex(service_info_t *pstServiceInfo, u16 wNetId, u16 wIndex);
int CHANNEL_GetFirstService(dvb_service_t *pstService);
int CHANNEL_GetFirstServiceByTunerParam(dvb_service_t *pstService, const TunerBaseParam_t *pstTunerParam);

// Counts of listed services (valid, type 1 to 3); 0 for a bad list type.
u32 CHANNEL_GetServiceCount(u32 enSerListType);
u32 CHANNEL_GetServiceCountByFrequence(u32 dwFrqn, u32 enSerListType);
u32 CHANNEL_GetServiceCountByOriginalNetId(u16 wNetId, u32 enSerListType);
u32 CHANNEL_GetServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType);
u32 CHANNEL_GetTVServiceCount(u32 enSerListType);
u32 CHANNEL_GetAudioServiceCount(u32 enSerListType);
u32 CHANNEL_GetTVServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType);
u32 CHANNEL_GetAudioServiceCountByTunerParam(const TunerBaseParam_t *pstTunerParam, u32 enSerListType);

// Copy up to dwCount records into consecutive slots of pstBuffer; return 0.
int CHANNEL_GetTVServiceInfoByTunerParam(service_info_t *pstBuffer, u32 dwCount, const TunerBaseParam_t *pstTunerParam,
                                         u32 enSerListType);
int CHANNEL_GetAudioServiceInfoByTunerParam(service_info_t *pstBuffer, u32 dwCount,
                                            const TunerBaseParam_t *pstTunerParam, u32 enSerListType);

int CHANNEL_UpdateServiceInfoToList(const service_info_t *pstServiceInfo, u32 enSerListType);
int CHANNEL_SetOrgServiceInvalidByTunerParam(const TunerBaseParam_t *pstTunerParam);
int CHANNEL_FreeServiceInfoList(u32 enSerListType);
int CHANNEL_FreeServiceInfoIfInvalid(u32 enSerListType);
int CHANNEL_FreeOriginalServiceInfoListByTunerParam(const TunerBaseParam_t *pstTunerParam);
int CHANNEL_FreeOriginalServiceInfoListByTunerAndT2Param(const TunerBaseParam_t *pstTunerParam, u8 bPlpId,
                                                         u8 bProfileType);

// Prunes the monitor list against the PAT program list (7-byte head, 4-byte entries).
int CHANNEL_FreeServiceInfoByPAT(const u8 *pbProgramList, u16 wProgramCount, u16 wTsId, u16 wNetId);
int CHANNEL_IsMonitorListNeedUpdateToOriginalList(void);
int CHANNEL_UpdateMonitorListServiceInfoToOriginalList(void);

// The CI host control's tune function; the network id is not used.
void CHANNEL_ForceTune(u16 wNetworkId, u16 wOrgNetId, u16 wTsId, u16 wServiceId);

void CHANNEL_PrintServiceInfo(const service_info_t *pstServiceInfo);
void printfOrigServiceList(void);

// "channellist.txt" in the given directory (its text ends with the path separator).
int CHANNEL_SaveAllServiceInfoToFile(const char *pcDirectory, u16 wLength);
int CHANNEL_GetAllServiceInfoFromFile(const char *pcDirectory, u16 wLength);
u32 CHANNEL_GetServiceInfoLen(const service_info_t *pstServiceInfo);
// Empties "channellist.txt" in the middleware file directory.
int CHANNEL_EraseAllServiceInfoFromFile(void);

// Rewrites "configfile.txt" in the middleware file directory with the 24-byte key; 0 or -1. The
// previous file stays whole until the new one is complete.
int CHANNEL_SaveLastWatchedServiceToFile(const dvb_service_t *pstService);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(dvb_service_t) == 24, "dvb_service_t is 24 bytes");
static_assert(offsetof(dvb_service_t, m_dwTsId) == 2 && offsetof(dvb_service_t, m_dwServiceId) == 4 &&
                  offsetof(dvb_service_t, m_bTunerType) == 6 && offsetof(dvb_service_t, m_bReserv) == 7 &&
                  offsetof(dvb_service_t, m_bBandwidth) == 8 && offsetof(dvb_service_t, m_dwFrqn) == 12 &&
                  offsetof(dvb_service_t, m_dwModulation) == 16 && offsetof(dvb_service_t, m_dwSymbolRate) == 20,
              "dvb_service_t layout");
static_assert(sizeof(service_info_t) == 300, "service_info_t is 300 bytes");
static_assert(offsetof(service_info_t, m_bIsVaild) == 24 && offsetof(service_info_t, m_bSerType) == 25 &&
                  offsetof(service_info_t, m_bSerNameLen) == 26 && offsetof(service_info_t, m_bPrvdNameLen) == 27 &&
                  offsetof(service_info_t, m_pbServiceName) == 28 && offsetof(service_info_t, m_pbProNetName) == 156,
              "service_info_t layout: key, flags and names");
static_assert(offsetof(service_info_t, m_bVolume) == 284 && offsetof(service_info_t, m_bStereoMode) == 285 &&
                  offsetof(service_info_t, m_bAudioIndex) == 286 && offsetof(service_info_t, m_bSublangIndex) == 287 &&
                  offsetof(service_info_t, m_bPlpId) == 288 && offsetof(service_info_t, m_bProfileType) == 289 &&
                  offsetof(service_info_t, m_bIsLcnValid) == 290 && offsetof(service_info_t, m_bIsVisible) == 291,
              "service_info_t layout: user settings and DVB-T2");
static_assert(offsetof(service_info_t, m_bSdtEitFlags) == 292 && offsetof(service_info_t, m_bSdtStatus) == 293 &&
                  offsetof(service_info_t, m_dwLcn) == 294 && offsetof(service_info_t, m_bSgnlStrength) == 296 &&
                  offsetof(service_info_t, m_bSgnlQuality) == 297,
              "service_info_t layout: SDT bytes, LCN and signal");
#endif
