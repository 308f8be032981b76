#pragma once
// Inter-task messages of the CI stack: fixed 32-byte messages addressed by the application id (aid)
// of the receiving task, the allocator for the blocks they point to, the CI timers and a packet
// trace writer.
//
// A message may carry a pointer to a PDU or APDU block of the ITC allocator; the block belongs to
// the message: a successful send hands it to the receiver, which releases it with FreeXmsg or passes
// it on. Queues of the CI tasks carry 32-byte messages (the KS default size).

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ITC_XMSG_SIZE 32
// ITC_RecvXmsg waits without limit with this time-out.
#define ITC_WAIT_FOREVER 0xFFFFu
#define ITC_MAX_TIMERS 64
#define ITC_TIMER_TICK_MS 100
#define ITC_XPCK_MAX_LEN 1024

// Application ids of the CI roles.
#define ITC_AID_PHYS 1
#define ITC_AID_LINK 2
#define ITC_AID_TRAN 3
#define ITC_AID_SESS 4
#define ITC_AID_RM 5
#define ITC_AID_DT 6
#define ITC_AID_TIMER 7
#define ITC_AID_SPY 9

// sndrcver: sender's aid in the high nibble, receiver's in the low nibble.
#define ITC_SNDRCVER(sender, receiver) ((u8)((((sender)&0x0F) << 4) | ((receiver)&0x0F)))

// Message types.
typedef enum {
    PH_INSERT = 0x01,
    PH_DATA = 0x02,
    PH_ERROR = 0x03,
    PH_EXTRACT = 0x04,
    XMG_EXIT = 0x08,
    dt_timer = 0x09,
    LN_CONNECT = 0x11,
    LN_DISCONNECT = 0x12,
    LPDU = 0x13,
    LN_ERROR = 0x14,
    LN_ACK = 0x15,
    APP_OPEN_SS_REQ = 0x17,
    APP_OPEN_SS_RSP = 0x18,
    APP_CLOSE_SS_REQ = 0x19,
    APP_SS_OPENED = 0x1C,
    APP_SS_BROKEN = 0x1D,
    APP_APDU = 0x1E,
    APP_TC_DELETED = 0x1F,
    TP_CONNECT = 0x21,
    TP_DISCONNECT = 0x22,
    TPDU = 0x23,
    tranout_timer = 0x24,
    tranpoll_timer = 0x25,
    SS_TC_CREATED = 0x31,
    SS_DELETE_TC = 0x32,
    SS_TC_DELETED = 0x33,
    SPDU = 0x34,
    RCVSPDU = 0x35,
    sessout_timer = 0x36,
    RM_TC_CREATED = 0x41,
    RM_OPEN_SS_REQ = 0x42,
    RM_OPEN_SS_RSP = 0x43,
    RM_SS_OPENED = 0x44,
    APDU = 0x45,
    RM_CLOSE_SS = 0x46,
    RM_SS_CLOSED = 0x47,
    RM_DELETE_TC = 0x48,
    RM_TC_DELETED = 0x49,
    APP_TMPEND = 0x4A,
} xmsg_type_e;

// The 24-byte body (message bytes 8 to 31), laid out by message type; host byte order.
typedef union {
    u8 raw[24];
    struct {  // APP_OPEN_SS_REQ, RM_OPEN_SS_REQ
        u8 tcid;
        u8 pad0;
        u16 ssnb;
        u8 pad1[4];
        u64 ressId;
        u8 pad2[8];
    } open_ss_req;
    struct {  // APP_OPEN_SS_RSP, RM_OPEN_SS_RSP
        u16 ssnb;
        u8 status;
        u8 tcid;
        u8 pad1[4];
        u64 ressId;
        u8 pad2[8];
    } open_ss_rsp;
    struct {  // APP_APDU
        u8 tcid;
        u8 pad0;
        u16 ssnb;
        u8 pad1[4];
        u64 length;
        u8 *m_pbApdu;
    } m_app_apdu;
    struct {  // APDU and the lower-layer PDUs (LPDU, TPDU, SPDU)
        u16 ssnb;
        u8 pad1[6];
        u8 *pdu;
        u64 length;
    } pdu;
    struct {  // APP_CLOSE_SS_REQ, APP_SS_OPENED, APP_SS_BROKEN, RM_SS_OPENED, RM_CLOSE_SS, RM_SS_CLOSED
        u16 ssnb;
        u8 status;
        u8 pad1[21];
    } session;
    struct {  // APP_TC_DELETED, RM_TC_DELETED
        u8 tcid;
        u8 pad1[23];
    } tc;
    struct {  // dt_timer, tranout_timer, tranpoll_timer, sessout_timer, APP_TMPEND
        u16 timerId;
        u8 pad1[6];
        u64 param;
        u8 pad2[8];
    } timer;
} xmsg_body_t;

typedef struct {
    u8 type;  // 0: no message
    u8 sndrcver;
    u8 reserved[6];
    xmsg_body_t m_bd;
} xmsg_t;

// Prints "ASSERT:<file> <line>" and halts the calling task for good.
void ITC_AssertFailed(const char *file, int line) __attribute__((noreturn));
#define CI_ASSERT(cond)                                        \
    do {                                                       \
        if (!(cond)) ITC_AssertFailed(__FILE__, __LINE__);     \
    } while (0)

// Each CI task calls it first with its own aid; registers nothing. Returns 1.
int ITC_Init(u8 aid);
// Frees the calling task's KS task id. Returns 1.
int ITC_End(void);

// Posts a copy of the 32 bytes to the task whose aid is the low nibble of sndrcver. 1 posted; 0 no
// such task or the post failed (the block then stays with the sender). A NULL message is an
// assertion.
int ITC_SendXmsg(const xmsg_t *msg);
// As ITC_SendXmsg, for a sender that must not wait long: on a full queue it waits at most waitMs
// (0: not at all), then returns ITC_SEND_FULL with the message not posted (its block stays with the
// sender).
#define ITC_SEND_FULL 2
int ITC_SendXmsgWithin(const xmsg_t *msg, u32 waitMs);
// A task whose message handlers post to its own queue would wait on itself once that queue is full.
// After ITC_HoldOwnPosts, what the calling task sends to its own aid is kept, in order, in a list
// of its thread instead, and ITC_TakeOwnPost hands the oldest kept message back (1), or 0 when none
// is left.
void ITC_HoldOwnPosts(void);
int ITC_TakeOwnPost(xmsg_t *msg);
// Waits on the calling task's queue (timeout in ms taken as 16 bits, ITC_WAIT_FOREVER without
// limit). 1 with the message, or 1 with an all-zero message (type 0) on time-out; 0 when the
// caller is no KS task. A NULL message is an assertion.
int ITC_RecvXmsg(xmsg_t *msg, u32 timeout);

// Name of a message type; "NA_MSG" for a type not in the table.
const char *getxmsgname(u8 type);
// Role name of an aid ("UNKN_TASK" for aids without a role of their own).
const char *ITC_RoleName(u64 aid);

// Blocks of the KS allocator, so KS_Free also releases them. Size 0 gives NULL.
void *ITC_DynAlloc(u32 size);
void *ITC_DynReAlloc(void *block, u32 size);
int ITC_DynFree(void *block);
// Releases the block the message carries (by its type) and clears the pointer.
void FreeXmsg(xmsg_t *msg);

// Arms (or re-arms from 0) a timer of one of the id ranges; its expiry sends the range's message
// to the range's receiver. Returns the id, or 0 when the id is outside the ranges or 64 timers are
// held.
u16 ITC_SetTimerEx(u16 timerId, u64 timeoutMs, u64 param);
u16 ITC_SetTimer(u16 timerId, u64 timeoutMs);
// Frees the timer holding the id (nothing when none does). Returns 1.
int ITC_KillTimer(u16 timerId);
// Makes the timer thread end after its current sleep.
void ITC_ExitTimerThread(void);
void ITC_Sleep(u32 ms);
// Body of the timer thread: a plain thread started before the first timer is armed.
void itc_timer_thread(void *arg);

// Writes a readable record of one CI packet to fd: a header line and the bytes as "0x%02x, ",
// 16 a line. 1 written; 0 for fd -1, a length above 1024 or a short write.
int ITC_SendXpck(int fd, u8 type, u8 direction, const u8 *data, u32 length);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(void *) == 8, "the message layout carries 64-bit pointers");
static_assert(sizeof(xmsg_t) == ITC_XMSG_SIZE, "xmsg_t is 32 bytes");
static_assert(offsetof(xmsg_t, m_bd) == 8, "the body starts at byte 8");
static_assert(offsetof(xmsg_body_t, open_ss_req.ssnb) == 2 && offsetof(xmsg_body_t, open_ss_req.ressId) == 8,
              "open-session request layout");
static_assert(offsetof(xmsg_body_t, open_ss_rsp.status) == 2 && offsetof(xmsg_body_t, open_ss_rsp.tcid) == 3 &&
                  offsetof(xmsg_body_t, open_ss_rsp.ressId) == 8,
              "open-session answer layout");
static_assert(offsetof(xmsg_body_t, m_app_apdu.ssnb) == 2 && offsetof(xmsg_body_t, m_app_apdu.length) == 8 &&
                  offsetof(xmsg_body_t, m_app_apdu.m_pbApdu) == 16,
              "APP_APDU layout");
static_assert(offsetof(xmsg_body_t, pdu.pdu) == 8 && offsetof(xmsg_body_t, pdu.length) == 16, "PDU layout");
static_assert(offsetof(xmsg_body_t, session.status) == 2, "session message layout");
static_assert(offsetof(xmsg_body_t, timer.param) == 8, "timer message layout");
static_assert(sizeof(xmsg_body_t) == 24, "the body is 24 bytes");
#endif
