#pragma once
// The EPG: the EIT tasks that fill the programme database from the event information tables, the
// switch of the EIT filters and the change notices to the user interface.
//
// Tasks: "epg_PFA" (present/following of the actual stream, table 0x4E), "epg_PFO" (of other
// streams, 0x4F) and "epg_Sch" (schedule, 0x50 to 0x6F). Sections are worked on once a TOT has
// given the host clock its local time offset; earlier ones are dropped.
//
// Every exported function but the time conversions and the registrations returns -1 before
// EPG_Init. The change callback runs on the EIT task that wrote the section, with no EPG lock held.

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EPG_TRACE_MODULE 26

// Section kinds: the command of the EIT tasks' messages.
#define EPG_EIT_PF_ACTUAL 1
#define EPG_EIT_PF_OTHER 2
#define EPG_EIT_SCHEDULE_ACTUAL 3
#define EPG_EIT_SCHEDULE_OTHER 4

// Change types of the change callback.
#define EPG_CHANGE_PF 1
#define EPG_CHANGE_SCHEDULE 2

#define EPG_CHANGE_MAX_DATES 64

typedef struct {
    u32 year;
    u8 month;
    u8 day;
    u8 reserved[2];
} EPG_ChangeDate_t;

// The service and the calendar days a written section touched.
typedef struct {
    u32 reserved0;
    u16 service_id;
    u16 transport_stream_id;
    u16 original_network_id;
    u8 reserved1[2];
    u32 dateCount;
    EPG_ChangeDate_t dates[EPG_CHANGE_MAX_DATES];
} EPG_EventChangeInfo_t;

typedef void (*EPG_EventInfoChangeExCallback_t)(void *user, int changeType, EPG_EventChangeInfo_t info);
typedef void (*EPG_DateTimeChangeCallback_t)(void *user);
typedef void (*EPG_EventInfoChangeCallback_t)(void *user);

// First call: sets the database up and starts the EIT tasks; returns 0. Later calls return 0.
int EPG_Init(void);
// Posts a copy of the section to the task of its kind (1 to 4): the send's result, 0 for a
// NULL section, length 0, another kind, a failed copy or a refused post.
int EPG_SendCmd(u32 handle, u32 kind, const u8 *section, u32 length);
// Opens (or restarts) the four EIT filters on PID 0x12 and the TOT filter; 0.
int EPG_StartAllEitTableFilter(void);
int EPG_CloseAllEitTableFilter(void);

// Each stores its (user, function) pair as one unit, replacing the earlier one; a NULL function
// disables it.
void EPG_RegisterEventInfoChangeExCallback(void *user, EPG_EventInfoChangeExCallback_t callback);
void EPG_RegisterDateTimeChangeCallback(void *user, EPG_DateTimeChangeCallback_t callback);
void EPG_RegisterEventInfoChangeCallback(void *user, EPG_EventInfoChangeCallback_t callback);

#ifdef __cplusplus
}

static_assert(sizeof(EPG_ChangeDate_t) == 8, "EPG_ChangeDate_t is 8 bytes");
static_assert(sizeof(EPG_EventChangeInfo_t) == 528, "EPG_EventChangeInfo_t is 528 bytes");
static_assert(offsetof(EPG_EventChangeInfo_t, service_id) == 4 && offsetof(EPG_EventChangeInfo_t, transport_stream_id) == 6 &&
                  offsetof(EPG_EventChangeInfo_t, original_network_id) == 8 && offsetof(EPG_EventChangeInfo_t, dateCount) == 12 &&
                  offsetof(EPG_EventChangeInfo_t, dates) == 16,
              "EPG_EventChangeInfo_t layout");
static_assert(offsetof(EPG_ChangeDate_t, month) == 4 && offsetof(EPG_ChangeDate_t, day) == 5, "EPG_ChangeDate_t layout");
#endif
