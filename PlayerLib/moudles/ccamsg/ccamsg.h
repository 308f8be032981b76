#pragma once
// The operator message store: up to ten conditional-access mails in "ccamsg.bin" (data directory),
// with their state, and a list of up to 40 CRCs of messages already seen. The file is the store:
// every call opens it anew, nothing is cached. The "ccamsg" task checks operator messages from the
// stick (length, CRC-16): it stores a text message and hands it to the display callback, and raises
// event 25 when the operator asks for a rescan.
//
// The store's lock is held over each whole operation (read, change, write back), so the task's
// stores and the user interface's marks and deletions never undo one another; the display callback
// runs after the lock is released, so it may call the store.
//
// File layout (little-endian, as the records lie in memory): ten 556-byte slots at 0, unused bytes
// up to 8192, forty 4-byte CRC entries at 8192; 8352 bytes in all.

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CCAMSG_FILE_NAME "ccamsg.bin"
#define CCAMSG_MAX_MSG 10
#define CCAMSG_MAX_TEXT 512
#define CCAMSG_MAX_CRC 40
#define CCAMSG_CRC_OFFSET 8192
#define CCAMSG_FILE_SIZE 8352
#define CCAMSG_CRC_EMPTY 255

// Slot status.
#define CCAMSG_STATUS_EMPTY 0
#define CCAMSG_STATUS_NEW 1
#define CCAMSG_STATUS_READ 2

#define CCAMSG_MAX_MSG_TYPE 5

// A text message's body (destination 1, text message type 1), as this system's operator sends it:
//   byte 0 high nibble: text message type, byte 1 high nibble: recovery type,
//   kind (u8, 0 to 5), display time (u16, seconds, high byte first), flashing, banner and size
//   bytes, then the text (at most 512 bytes).
#define CCAMSG_TEXT_HEAD_SIZE 8

typedef struct {
    u8 m_bIndex;  // age rank among the stored messages: 0 oldest
    u8 m_bReserved[3];
    u32 m_MotionType;
    u8 m_bStatus;  // CCAMSG_STATUS_*
    u8 m_szData[CCAMSG_MAX_TEXT + 1];
    u16 m_wDataLen;
    u32 m_wMsgType;  // 1, 3, 5 forced; 0, 2, 4 normal
    u16 m_wDuration;
    u16 m_wCrcValue;
    u8 m_bFlashing;
    u8 m_bBanner;
    u8 m_bCoverage;
    u8 m_bAttributes[21];
} IrdMsgInfo_t;

typedef struct {
    u8 m_bIndex;  // CCAMSG_CRC_EMPTY, else the entry's age rank 0 to 39
    u8 m_bReserved;
    u16 m_wCrc;
} MsgCRCInfo_t;

#ifdef __cplusplus
static_assert(sizeof(IrdMsgInfo_t) == 556, "a slot is 556 bytes");
static_assert(offsetof(IrdMsgInfo_t, m_wDataLen) == 522 && offsetof(IrdMsgInfo_t, m_wMsgType) == 524 &&
                  offsetof(IrdMsgInfo_t, m_wCrcValue) == 530 && offsetof(IrdMsgInfo_t, m_bAttributes) == 535,
              "IrdMsgInfo_t layout");
static_assert(sizeof(MsgCRCInfo_t) == 4, "a CRC entry is 4 bytes");
#endif

typedef enum {
    MSG_OPT_GET_MSG_CNT_ALL = 0,
    MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ = 1,
    MSG_OPT_SET_MSG_READ = 2,
    MSG_OPT_ERASE_ONE_MSG = 3,
    MSG_OPT_DELETE_ALL_MSG = 4,
    MSG_OPT_ERASE_CRC = 5,
    MSG_OPT_DELETE_ALL_AND_CRC = 6,
} MsgFileOption_e;

// Message classes of CCAMsg_GetNextMessage.
#define CCAMSG_CLASS_NORMAL 0
#define CCAMSG_CLASS_FORCED 1

typedef void (*CCAMsg_Display_t)(const IrdMsgInfo_t *record, void *user);

// Once per process: checks the file (creating it, or restoring a short one to full size keeping its
// whole slots), gives the display callback the start notice when new normal messages wait, and
// starts the "ccamsg" task. Returns 0.
int CCAMsg_Init(void);
void register_message_display(CCAMsg_Display_t callback, void *user);

int CCAMsg_File_Option(u32 option, u32 *arg);
int CCAMsg_GetNextMessage(u32 msgClass, IrdMsgInfo_t *record);
int CCAMsg_File_GetMessage(IrdMsgInfo_t *record, u32 n);
int CCAMsg_File_SaveOneMessage(const IrdMsgInfo_t *record);
// Marks read (MSG_OPT_SET_MSG_READ) or erases (MSG_OPT_ERASE_ONE_MSG) the stored message with this
// CRC, wherever the store has moved it since it was read: 0, or -1 when no stored message has it
// (or for another option). Same notices as CCAMsg_File_Option.
int CCAMsg_File_OptionByCrc(u32 option, u16 crc);
int CCAMsg_File_SaveCRC(u16 crc);
int CCAMsg_File_GetCRC(MsgCRCInfo_t *out, u32 n);

// Posts a copy of an operator message to the "ccamsg" task: 0, or -1.
int CCAMsg_SasDataProc(const u8 *message, u32 length);

// CRC-16/ARC (reflected 0x8005, initial 0, no final XOR).
u16 CRCCode16(const u8 *data, u32 length);

// Checks one operator message and acts on it (the task's work for each message it receives).
void CCAMsg_Parse(const u8 *message, u32 length);
// The record of a text message's body (layout above), new, with the message's CRC: 0, or -1 with
// a trace for a body that is too short, a kind above 5 or a text above 512 bytes.
int CCAMsg_ParseTextMessage(const u8 *body, u32 length, u16 crc, IrdMsgInfo_t *record);

void CCAMsg_Task(void *entry);

#ifdef __cplusplus
}
#endif
