#pragma once
// The specific application support resource (0x00961001) and the host's private application on it,
// the stick application QURTVEXA. The resource connects registered applications to the module over
// its sessions (SAS_connect_rqst / SAS_connect_cnf), hands the module's asynchronous messages to the
// connected application and sends the application's messages to the module. The proxy's handler
// passes its work to task "sas", which owns the session table.
//
// Locks: each session entry has its own lock (s_stSasSession[i].lock), taken one at a time; the
// application table's lock s_stSasAppsemLock may be taken while a session lock is held, never the
// other way round. The application callback runs with the session's lock held.
//
// Registrations outlive SAS_Init: the start-up registers the stick application before anything
// starts the proxy that starts the resource.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAS_MAX_SESSIONS 32
#define SAS_MAX_APPLICATIONS 32
#define SAS_APP_ID_SIZE 8
#define SAS_MAX_SLOTS 2
#define SAS_TASK_AID 12

// Session status.
#define SAS_STATUS_IDLE 0
#define SAS_STATUS_REFUSED 1
#define SAS_STATUS_REQUESTED 2
#define SAS_STATUS_CONNECTED 3

// SAS_connect_cnf's status byte.
#define SAS_CNF_CONNECTED 0
#define SAS_CNF_NO_APPLICATION 1
#define SAS_CNF_REFUSED 2

// Task commands; the parameter holds the slot in its low byte and the session number in its high half.
#define SAS_CMD_CONNECT 0
#define SAS_CMD_APDU 1
#define SAS_CMD_CLOSE 2
#define SAS_CMD_SEND 4

// Application callback data types.
#define SAS_DATA_CONNECTED 0  // data: the application id, 8 bytes
#define SAS_DATA_MESSAGE 1    // data: the private messages of one SAS_async_msg

typedef int (*SasAppCallback_t)(u16 slot, u16 ssnb, u8 dataType, const u8 *data, u32 length);

// 0 on the first call, which starts task "sas"; 1 on any later call.
int SAS_Init(void);
// 1 once task "sas" runs.
int SAS_IsSasTaskRun(void);
// -1 without callback or id; otherwise 0 (an id already registered, or a full table, adds nothing).
int SAS_AddSasApplication(SasAppCallback_t callback, const u8 *appId);
// The resource's handler on the proxy task. Returns 0.
int SAS_on_message(const xmsg_t *msg);
// Posts a copy of the private messages for the session: 0, or -1 without data or memory.
int SAS_SendMsg(u8 slot, u16 ssnb, const u8 *data, u32 length);

void SASSessionOpenReq(u8 slot, u16 ssnb);
void SASSessionCloseReq(u8 slot, u16 ssnb);
// Copies the APDU (its head and body must lie within apduLength) and posts it to "sas".
void SASAPDURecv(u8 slot, u16 ssnb, const u8 *apdu, u32 apduLength);

// The task's handlers of the connect, APDU and close commands; called on task "sas" only.
void ProcessSASConnectCommand(u8 slot, u16 ssnb);
void ProcessReceiveSASData(u8 slot, u16 ssnb, const u8 *apdu, u32 length);
void ProcessSASCloseCommand(u8 slot, u16 ssnb);

// The stick application.
int SAS_Dongle_Init(void);
// Sends {tag, length, data} on the stick application's session: SAS_SendMsg's result, -1 without data.
int SAS_Dongle_SendMsgByte(u16 privateTag, const u8 *data, u32 length);
int SAS_Dongle_Callback(u16 slot, u16 ssnb, u8 dataType, const u8 *data, u32 length);

#ifdef __cplusplus
}
#endif
