#pragma once
// Tuner control: the "tuner" task serialises the host's tuner requests to the stick (lock, reset,
// standby, resume, status polls), keeps the tuner's state and routes the stick's answers. It never
// waits for an answer: requests and answers are independent messages.

#include "ks_types.h"

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#endif

// The 16-byte tuning record, payload of the lock command; also kept as the current tuning by the
// PSI/SI module and built by the zapper and the scan.
typedef struct {
    u32 m_dwFrqn;         // centre frequency in kHz
    u32 m_dwSecondParam;  // 0 in every record the system builds
    u32 m_dwPlpWord;      // bits 16-23 PLP id, bits 24-31 profile, bits 0-15 zero
    u8 m_bBandwidth;      // MHz
    u8 m_bTunerType;      // TUNER_TYPE_*
    u16 m_wReserved;
} TunerBaseParam_t;

// The PLP word that selects no PLP.
#define TUNER_PLP_NONE 0xFFFF0000u
// Tuner types (m_bTunerType): terrestrial without DVB-T2 information is one family with DVB-T2.
#define TUNER_TYPE_TERRESTRIAL 0
#define TUNER_TYPE_DVBT2 3

// DVB-T2 side record kept beside the tuning record; 0xFF in either byte means no PLP.
typedef struct {
    u8 m_bPlpId;
    u8 m_bProfileType;
    u16 m_wReserved;
} TunerT2Param_t;

typedef enum {
    TUNER_STATUS_IDLE = 0,
    TUNER_STATUS_LOCKED = 1,
    TUNER_STATUS_LOCKING = 2,
    TUNER_STATUS_RESETTING = 3,
    TUNER_STATUS_STANDBY = 4,
} TunerStatus_e;

typedef enum {
    TUNER_CMD_LOCK = 0,
    TUNER_CMD_LOCK_RSP = 1,
    TUNER_CMD_RESET = 2,
    TUNER_CMD_RESET_RSP = 3,
    TUNER_CMD_STANDBY = 4,
    TUNER_CMD_STANDBY_RSP = 5,
    TUNER_CMD_RESUME = 6,
    TUNER_CMD_RESUME_RSP = 7,
    TUNER_CMD_GET_STATUS = 8,
    TUNER_CMD_GET_STATUS_RSP = 9,
    TUNER_CMD_GET_LOCK_STATUS = 10,
    TUNER_CMD_GET_LOCK_STATUS_RSP = 11,
    TUNER_CMD_DONGLE_OUT = 12,
} TunerCmd_e;

// Starts the "tuner" task once: 0, or 1 when it already runs.
int Tuner_Init(void);
// Posts a command; the result is not reported.
void Tuner_SendCmd(u32 cmd, const void *data, u32 length);
// Where Tuner_SendCmd's requests go instead of the tuner task (NULL: the task). Tests keep the
// requests of the modules under test with it and answer them themselves.
typedef void (*TunerRequestSink_t)(u32 cmd, const void *data, u32 length);
void Tuner_SetRequestSink(TunerRequestSink_t sink);
// Command entry: 1 posted, 0 not posted (copy freed), -1 out of memory.
int TUNER_SendMsg(u32 cmd, const void *data, u32 length);
// Maps a stick answer tag (2, 4, 6, 8, 10, 66) to its command and posts it with the answer's
// body; 0, or -1 for any other tag.
int Tuner_SASNotifyRsp(u32 privateTag, const u8 *data, u32 length);
void Tuner_task(void *entry);
// The tuner's state (TunerStatus_e) as the task last set it.
u8 Tuner_GetStatus(void);

#ifdef __cplusplus
}
static_assert(sizeof(TunerBaseParam_t) == 16, "TunerBaseParam_t is 16 bytes");
static_assert(offsetof(TunerBaseParam_t, m_dwPlpWord) == 8 && offsetof(TunerBaseParam_t, m_bBandwidth) == 12 &&
                  offsetof(TunerBaseParam_t, m_bTunerType) == 13,
              "TunerBaseParam_t layout");
static_assert(sizeof(TunerT2Param_t) == 4 && offsetof(TunerT2Param_t, m_bProfileType) == 1,
              "the DVB-T2 side record is 4 bytes");
#endif
