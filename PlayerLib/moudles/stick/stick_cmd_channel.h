#pragma once
// The stick's command channel: every command in either direction is one frame
//   2F 63 FE | u32 APDU length | APDU
// and the only APDU read from it is SAS_async_msg (0x9F9A07), whose body carries one private
// message {u16 private_tag, u16 private_len, data}. All fields are big-endian.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CAM_CMD_FRAME_HEAD_SIZE 7
// The reassembly buffer of the command reader; a frame from the stick must fit in it.
#define CAM_CMD_MSG_BUFFER_SIZE 4096
// Time-out of every frame write.
#define CAM_CMD_WRITE_TIMEOUT_MS 400

// Private tags, host to stick.
typedef enum {
    SAS_PRIVATE_TAG_TUNER_RESET = 1,        // "REST"
    SAS_PRIVATE_TAG_TUNER_LOCK = 3,         // 16-byte tune body
    SAS_PRIVATE_TAG_GET_SIGNAL_STATUS = 5,  // "GSTA"
    SAS_PRIVATE_TAG_STANDBY = 7,            // "STBY"
    SAS_PRIVATE_TAG_RESUME = 9,             // "RESU"
    SAS_PRIVATE_TAG_GET_STICK_INFO = 17,    // "GCIN"
    SAS_PRIVATE_TAG_GET_STICK_TYPE = 23,    // "GTYP"
    SAS_PRIVATE_TAG_UPGRADE_REQUEST = 49,
    SAS_PRIVATE_TAG_GET_LOCK_STATUS = 65,   // "GLST"
    SAS_PRIVATE_TAG_FIRMWARE_BLOCK = 4096,
    SAS_PRIVATE_TAG_CA_PMT = 0x2004,
} SAS_PRIVATE_TAG;

// Private tags, stick to host.
typedef enum {
    SAS_PRIVATE_TAG_REPLY_TUNER_RESET = 2,
    SAS_PRIVATE_TAG_REPLY_TUNER_LOCK = 4,
    SAS_PRIVATE_TAG_REPLY_SIGNAL_STATUS = 6,
    SAS_PRIVATE_TAG_REPLY_STANDBY = 8,
    SAS_PRIVATE_TAG_REPLY_RESUME = 10,
    SAS_PRIVATE_TAG_REPLY_STICK_INFO = 18,
    SAS_PRIVATE_TAG_REPLY_OPERATOR_MESSAGE = 35,  // for the "ccamsg" task
    SAS_PRIVATE_TAG_REPLY_STICK_TYPE = 24,
    SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST = 50,
    SAS_PRIVATE_TAG_REPLY_LOCK_STATUS = 66,
    SAS_PRIVATE_TAG_REPLY_CUSTOMISE_INFO = 82,
    SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK = 4097,
    SAS_PRIVATE_TAG_REPLY_LOADER_REQUEST = 4100,
} SAS_PRIVATE_TAG_REPLY;

// The tuner's answers, which the command channel and the SAS session both hand to the tuner task.
static inline int SAS_IsTunerReplyTag(u32 privateTag) {
    return privateTag == SAS_PRIVATE_TAG_REPLY_TUNER_RESET || privateTag == SAS_PRIVATE_TAG_REPLY_TUNER_LOCK ||
           privateTag == SAS_PRIVATE_TAG_REPLY_SIGNAL_STATUS || privateTag == SAS_PRIVATE_TAG_REPLY_STANDBY ||
           privateTag == SAS_PRIVATE_TAG_REPLY_RESUME || privateTag == SAS_PRIVATE_TAG_REPLY_LOCK_STATUS;
}

// Big-endian field writers (return the value written; nothing is written without a buffer) and
// readers (0 without a buffer).
u16 asnWriteInt16(u8 *dest, u16 value);
u16 asnReadInt16(const u8 *src);
u32 asnWriteInt24(u8 *dest, u32 value);
u32 asnReadInt24(const u8 *src);
u32 asnWriteInt32(u8 *dest, u32 value);
u32 asnReadInt32(const u8 *src);

// Processes every complete frame among the first `total` bytes of the reassembly buffer, moves
// what it keeps to the front, zeroes the rest and returns the number of bytes kept.
// Called on the USB command reader thread only.
u32 MsgParse(u32 total);
// Appends bytes read from the stick behind the `kept` bytes of the reassembly buffer and parses;
// returns the bytes kept for the next read. Any amount may be given: it goes in as room allows.
u32 MsgFeed(u32 kept, const u8 *data, u32 length);
// Dispatches the SAS_async_msg body (from message_nb on) of `size` bytes, the rest of its frame.
// 0, or -1 when the lengths disagree or the private data runs past the frame.
int ProcessSASAsyncMessage(const u8 *body, u32 size);

// Wraps an APDU in a frame and writes it; 0 when the whole frame left, -1 otherwise.
int MsgSend(const u8 *apdu, u32 length);
// Builds the APDU {tag, length_field, body} and sends it; MsgSend's result, -1 when memory is short.
int http_send_apdu_body(u32 tag, const u8 *body, u32 length);
// Sends private message bytes as a SAS_async_msg {message_nb 0, u16 message_len, bytes}.
int send_message_byte(const u8 *privateMsg, u32 length);
// Sends {tag, 4, the four bytes of word as they lie in memory}.
int sas_send_request_by_private_tag(u16 privateTag, const void *word);
// Sends the tune request built from a TunerBaseParam_t (at least 16 bytes); 0 or -1.
int sas_send_tuner_lock(const void *record, u32 length);
// Sends the CA PMT APDU as private message 0x2004.
int sas_send_pid_ca_pmt(const u8 *apdu, u32 length);

#ifdef __cplusplus
}
#endif
