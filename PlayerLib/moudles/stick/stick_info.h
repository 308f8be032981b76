#pragma once
// The stick's identity: asked for with "GCIN" when a stick arrives, kept in st_dongleInfo and sent
// to the user interface with event 13. Also the stick's operator service information (tag 82) and
// the cyclic stick-information timer that runs while a stick is ready.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DONGLE_INFO_FIELDS 5
#define DONGLE_INFO_FIELD_SIZE 50
#define SOLVANE_INFO_FIELDS 10
#define SOLVANE_INFO_FIELD_SIZE 20
#define SOLVANE_INFO_SIZE (SOLVANE_INFO_FIELDS * SOLVANE_INFO_FIELD_SIZE)
#define STICK_INFO_TIMER_MS 90000
#define SOLVANE_INFO_WAIT_MS 3000

// Five NUL-terminated strings: three fields of the stick's text, chip id ("%08X"), CDSN.
typedef struct {
    char field[DONGLE_INFO_FIELDS][DONGLE_INFO_FIELD_SIZE];
} dongle_info;

#ifdef __cplusplus
static_assert(sizeof(dongle_info) == 250, "dongle_info is event 13's 250-byte payload");
#endif

// Sends "GCIN" (private tag 17); the result of sas_send_request_by_private_tag.
int GetDongleInfo(void);
// The stick's answer (tag 18), `length` bytes, not necessarily zero-terminated. 0, or -1 without text.
int SAS_Dongle_SaveDongleInfo(const u8 *text, u32 length);
// The 11-digit display serial of a chip id (10 digits of chipId + 2^32 and a Luhn check digit),
// without a terminator. 0, or -1 without destination or for a size of 10 or less.
int SAS_GetCDSNString(char *destination, u32 size, u32 chipId);
// The operator service information (tag 82), "##"-separated. 0, or -1 without text.
int SAS_Dongle_SaveCustomiseInfo(const u8 *text, u32 length);
// Waits up to 3000 ms for the next operator service information and copies at most the record's
// 200 bytes of it into buffer.
void solvane_MenuEnter(u8 *buffer, u32 length);
void SetSolvaneInfo(void);

void Stick_Info_Init(void);
void StartGetStickInfoTimer(void);
void StopGetStickInfoTimer(void);

#ifdef __cplusplus
}
#endif
