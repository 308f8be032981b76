#pragma once
// The stick's firmware state and its upgrade: the "sas_upgrade" task asks a ready stick for its type
// ("GTYP") and identity ("GCIN"), asks whether an upgrade is accepted (private tag 49), sends a
// firmware file in blocks (private tag 4096) and reports through events 14 to 18. A loader
// dialogue with the stick is served by commands that nothing in the program sends yet.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    SAS_UPGRADE_CMD_RESET = 0,                 // stick out
    SAS_UPGRADE_CMD_SAS_READY = 1,             // stick ready: ask its type
    SAS_UPGRADE_CMD_SAVE_CAM_INFO = 2,         // stick information text (SAS session path)
    SAS_UPGRADE_CMD_SAVE_CAM_TYPE = 3,         // type reply (tag 24)
    SAS_UPGRADE_CMD_REQ_CAM_NEW_VER = 4,
    SAS_UPGRADE_CMD_TRIGGER = 5,
    SAS_UPGRADE_CMD_CORRUPTED = 6,
    SAS_UPGRADE_CMD_REQ_NEW_SW_DATA = 7,       // loader request
    SAS_UPGRADE_CMD_GET_CAM_NEW_SW = 8,        // tag 4100
    SAS_UPGRADE_CMD_NOTIFY_NEW_SW_PARAM = 9,   // text "N1#N2#N3#N4#N5"
    SAS_UPGRADE_CMD_USER_CHOOSE = 10,
    SAS_UPGRADE_CMD_UPDATE_DONGLE = 11,        // firmware file path
    SAS_UPGRADE_CMD_STORE_STICK_DEVICE_ID = 12,
    SAS_UPGRADE_CMD_RETRIGGER = 13,
    SAS_UPGRADE_CMD_UPDATE_REPLY = 14,         // answer to the upgrade request (tag 50)
    SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ = 15,    // sas_upgrade_request_t
} SAS_UPGRADE_CMD;

// Upgrade status.
#define SAS_UPGRADE_STATUS_NO_STICK 0
#define SAS_UPGRADE_STATUS_STICK_READY 1
#define SAS_UPGRADE_STATUS_INFO_RECEIVED 2
#define SAS_UPGRADE_STATUS_WAIT_NEW_SW_PARAM 3
#define SAS_UPGRADE_STATUS_USER_ACCEPTED 4
#define SAS_UPGRADE_STATUS_CHECKING 7

// Event 17's error codes besides the stick's own result word.
#define SAS_UPGRADE_ERROR_FILE 0x60000001u
// Also a download whose result is lost: unreadable, or the stick left before it answered.
#define SAS_UPGRADE_ERROR_SEND 0x60000002u

#define SAS_SDL_BLOCK_SIZE 4096u
// Smallest firmware file; the largest is what a u16 block count can number.
#define SAS_SDL_MIN_FILE_SIZE 409600u
#define SAS_SDL_MAX_FILE_SIZE (65535u * SAS_SDL_BLOCK_SIZE)
#define SAS_UPGRADE_PATH_SIZE 1024u

// Payload of command 15, filled by the user interface from the update description's stick entry.
typedef struct {
    u32 oui;
    u16 hardwareVersion;
    u16 hardwareModel;
    u16 softwareModel;
    u16 loadSequence;
} sas_upgrade_request_t;

#ifdef __cplusplus
static_assert(sizeof(sas_upgrade_request_t) == 12, "the upgrade request record is 12 bytes");
#endif

// Starts the task once: 0; later calls trace "have run" and return 1.
int SAS_UPGRADE_Init(void);
// Posts a command with a copy of payload: the post's result (1 sent, 0 failed, 2 dropped), or -1
// when the task does not run or memory is short.
int SAS_UPGRADE_SendMsg(u32 command, const void *payload, u32 length);
// Hands a private message of the stick to the task (tags 18, 24, 50, 4100) or, for the download
// result 4097, raises event 17 at once (a failure when the result is too short to read). 0, or -1
// without data.
int SAS_UPGRADE_Process(u32 privateTag, const u8 *data, u32 length);

// Event 17: {1} for result 0, else {0, result big-endian}.
void sas_send_SDL_notify(u32 result);
// Sends private tag 49 with the request's 11-byte body; send_message_byte's result.
int sas_send_dongle_upgrade_request(const sas_upgrade_request_t *request);
// Sends one firmware block of n bytes (at most 4096); 0, or -1.
int sas_send_SDL_block(u32 fileSize, u16 blockId, u16 blockCount, const u8 *data, u32 n);
// Sends a whole file in blocks; 0 when every block left, else event 17 {0, 0x60000002} and -1.
int sas_send_SDL_split(const u8 *file, u32 size);

void sas_upgrade_task(void *entry);

#ifdef __cplusplus
}
#endif
