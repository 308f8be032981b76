#pragma once
// CA support: every PMT of the service being switched to becomes a CA PMT APDU (ca_pmt, EN 50221)
// that goes to the stick as private message 0x2004; a copy of the last one sent is kept. The CA
// support resource of the CI stack (identifier 0x00030041) asks the module for its CA system ids
// and sends the kept CA PMT again when they arrive.
//
// Lock: s_stCasAppsemLock is held while a CA PMT is handed to the stick and while the kept copy or
// the last service is read or changed; a session entry's lock is never held while it is taken.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CAS_RESOURCE_ID 0x00030041u
#define CAS_MAX_SESSIONS 8
#define CAS_LIST_MANAGEMENT_ONLY 3
#define CAS_LIST_MANAGEMENT_UPDATE 5
#define CAS_CMD_OK_DESCRAMBLING 1
#define CAS_SESSION_TABLE_FULL 0xF1
// The most a CA PMT grows beyond its PMT section.
#define CAS_APDU_OVERHEAD 1024

// Turns the PMT section into a CA PMT and hands it to the stick: list management 3 (only) for a
// service other than the last one sent, 5 (update) for the same service (the same original network,
// transport stream and program number). 0 when handed on, -1 otherwise (nothing sent, the kept copy
// and the last service unchanged).
int cas_send_program_pmt(const u8 *section, i32 length);

// Formats the CA PMT APDU of a PMT section into apdu (capacity in *apduLength, at least the
// section length + CAS_APDU_OVERHEAD); stores its length in *apduLength. 0, or -1 for a section
// that is not a whole PMT or whose descriptor loops leave it.
int cas_format_ca_pmt(u8 listManagement, const u8 *section, u32 length, u8 *apdu, u32 *apduLength);

// Sends the APDU with its list-management byte set to listManagement (the APDU itself is left as
// it is). 0 when the stick was written to; -1 for a missing or malformed APDU, no memory, or a
// failed write.
int cas_send_ca_pmt(u8 listManagement, const u8 *apdu, u32 length);

// Copies the CA (0x09) and scrambling (0x65) descriptors of a descriptor loop to dest; *capacity
// gives its size and takes the bytes copied. 0, or -1 for bad arguments or too little room.
int cas_GetCaDescritorFromInfo(u8 *dest, u32 *capacity, const u8 *loop, u32 loopLength);

// Stick removal: the next CA PMT of any service goes with list management 3.
void cas_reset_list_management(void);

// The resource: cas_init at the proxy's start, cas_on_message for its sessions' messages.
int cas_init(void);
int cas_on_message(const xmsg_t *msg);
// Sends the kept CA PMT again with list management 3.
void cas_info_arrived(void);

#ifdef __cplusplus
}
#endif
