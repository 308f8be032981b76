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

#include "channel.h"
#include "epg_db.h"
#include "ks_trace.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EPG_TRACE_MODULE KS_TRACE_MOD_EPG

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

// ---- housekeeping: the task "epg_manage" ----

#define EPG_MANAGE_DAILY_CLEANUP 1  // drop schedule rows outside today 00:00 + 7 days, p/f rows ended before
#define EPG_MANAGE_WIPE 2           // empty every table, refill the genres

// Posts command 1 or 2 to "epg_manage" (a copy of data when given): the send's result; 0 for
// another command, a failed copy or a refused post.
int EPG_SendDBManageCmd(u32 command, const void *data, u32 length);
// Called by the psisi task after every TOT: a new calendar day posts command 1; then the pair of
// EPG_RegisterDateTimeChangeCallback is called.
void EPG_DateTimeChangeCallback(void);

// ---- service rows from the SDT ----

// Writes or updates the service's row of "sdt_main_table": 0 when nothing had to change or a new
// row was written, -1 before EPG_Init or without a record, otherwise the update's SQLite code.
int EPG_SaveServiceInfo(const service_info_t *service, int version);

// ---- queries ----

#define EPG_QUERY_PAIRS 1    // condition kind: the pairs below
#define EPG_QUERY_REFUSED 2  // condition kind: the query returns -1

#define EPG_FAMILY_PF 1
#define EPG_FAMILY_SCHEDULE 2
#define EPG_MATCH_SUBSTRING 1

// Event request flags, served in this order: 0x01, 0x02, 0x04, 0x08, 0x10, 0x80, 0x20, 0x40.
#define EPG_REQ_EXISTS 0x01
#define EPG_REQ_STATUS 0x02
#define EPG_REQ_SHORT_EVENT 0x04
#define EPG_REQ_EXTENDED_EVENT 0x08
#define EPG_REQ_CONTENT 0x10
#define EPG_REQ_EXISTS_OR_NO_ROW 0x20
#define EPG_REQ_COMPONENT 0x40
#define EPG_REQ_GENRE 0x80

// Value types of the result entries.
#define EPG_VALUE_STATUS 1
#define EPG_VALUE_SHORT_EVENT 2
#define EPG_VALUE_EXTENDED_EVENT 3
#define EPG_VALUE_CONTENT 4
#define EPG_VALUE_COMPONENT 6
#define EPG_VALUE_GENRE 7

#define EPG_RESULT_LIST_KIND 2

typedef struct {
    u32 kind;
    u32 reserved0;
    u8 notRead[8];
    u32 count;
    u32 reserved1;
    DB_ColumnValue_t *pairs;
} EPG_QueryCondition_t;

typedef struct {
    u32 family;
    u32 flags;
    u32 match;
    u32 reserved;
    EPG_QueryCondition_t *condition;
} EPG_InputEventInfo_t;

typedef struct {
    u32 flags;
    u32 match;
    EPG_QueryCondition_t *condition;
} EPG_InputServiceInfo_t;

typedef struct {
    u64 count;
    u32 kind;
    u32 reserved;
    void *entries;
} EPG_ResultList_t;

typedef struct {
    u64 count;
    EPG_ResultList_t *lists;
} EPG_OutputEventInfo_t;

typedef EPG_OutputEventInfo_t EPG_OutputServiceInfo_t;

typedef struct {
    u16 service_id;
    u16 transport_stream_id;
    u16 original_network_id;
    u16 reserved0;
    u64 start_time;
    u32 duration;
    u16 event_id;
    u16 reserved1;
    u32 valueType;
    u32 reserved2;
    void *value;
} EPG_ResultEntry_t;

typedef struct {
    u8 running_status;
    u8 free_CA_mode;
} EPG_EventStatus_t;

typedef struct {
    char language[3];
    u8 nameLength;
    char name[255];
    u8 textLength;
    char text[255];
} EPG_ShortEvent_t;

typedef struct {
    char language[3];
    u8 spare;
    u16 textLength;
    char text[1024];
} EPG_ExtendedEvent_t;

typedef struct {
    u8 nibbles;
    u8 zero;
} EPG_Content_t;

typedef struct {
    u8 stream_content;
    u8 component_type;
    u8 component_tag;
    char language[3];
    u16 descriptionLength;
    char description[256];
} EPG_Component_t;

typedef struct {
    u8 nibbles;
    u8 userNibbles;
    char language[3];
    u8 spare;
    u16 descriptionLength;
    char description[128];
} EPG_GenreRecord_t;

typedef struct {
    u16 service_id;
    u16 transport_stream_id;
    u16 original_network_id;
    u16 reserved0;
    u32 valueType;
    u32 reserved1;
    void *record;
} EPG_ServiceEntry_t;

typedef struct {
    u8 reserved0;
    u8 EIT_present_following_flag;
    u8 EIT_schedule_flag;
    u8 running_status;
    u8 free_CA_mode;
    u8 service_pf_version;
    u8 service_schedule_version;
    u8 reserved1[8];
    u8 providerNameLength;
    char providerName[255];
    u8 serviceNameLength;
    char serviceName[256];
} EPG_ServiceRecord_t;

// Results: 0, -1 (not started, NULL, refused, no pairs, no list head; flag 0x01 found nothing),
// -2 (no row), -3 (out of memory) or the SQLite code of the select. Free with the functions below
// whatever the result.
int EPG_GetEventInfoEX(const EPG_InputEventInfo_t *request, EPG_OutputEventInfo_t *result);
int EPG_FreeOutputEventInfo(EPG_OutputEventInfo_t *result);
int EPG_GetServiceInfoEX(const EPG_InputServiceInfo_t *request, EPG_OutputServiceInfo_t *result);
int EPG_FreeOutputServiceInfo(EPG_OutputServiceInfo_t *result);

#ifdef __cplusplus
}

static_assert(sizeof(EPG_QueryCondition_t) == 32 && offsetof(EPG_QueryCondition_t, count) == 16 &&
                  offsetof(EPG_QueryCondition_t, pairs) == 24,
              "EPG_QueryCondition_t layout");
static_assert(sizeof(EPG_InputEventInfo_t) == 24 && offsetof(EPG_InputEventInfo_t, flags) == 4 &&
                  offsetof(EPG_InputEventInfo_t, match) == 8 && offsetof(EPG_InputEventInfo_t, condition) == 16,
              "EPG_InputEventInfo_t layout");
static_assert(sizeof(EPG_InputServiceInfo_t) == 16 && offsetof(EPG_InputServiceInfo_t, match) == 4 &&
                  offsetof(EPG_InputServiceInfo_t, condition) == 8,
              "EPG_InputServiceInfo_t layout");
static_assert(sizeof(EPG_OutputEventInfo_t) == 16 && offsetof(EPG_OutputEventInfo_t, lists) == 8,
              "EPG_OutputEventInfo_t layout");
static_assert(sizeof(EPG_ResultList_t) == 24 && offsetof(EPG_ResultList_t, kind) == 8 &&
                  offsetof(EPG_ResultList_t, entries) == 16,
              "EPG_ResultList_t layout");
static_assert(sizeof(EPG_ResultEntry_t) == 40 && offsetof(EPG_ResultEntry_t, transport_stream_id) == 2 &&
                  offsetof(EPG_ResultEntry_t, original_network_id) == 4 && offsetof(EPG_ResultEntry_t, start_time) == 8 &&
                  offsetof(EPG_ResultEntry_t, duration) == 16 && offsetof(EPG_ResultEntry_t, event_id) == 20 &&
                  offsetof(EPG_ResultEntry_t, valueType) == 24 && offsetof(EPG_ResultEntry_t, value) == 32,
              "EPG_ResultEntry_t layout");
static_assert(sizeof(EPG_EventStatus_t) == 2, "EPG_EventStatus_t is 2 bytes");
static_assert(sizeof(EPG_ShortEvent_t) == 515 && offsetof(EPG_ShortEvent_t, nameLength) == 3 &&
                  offsetof(EPG_ShortEvent_t, name) == 4 && offsetof(EPG_ShortEvent_t, textLength) == 259 &&
                  offsetof(EPG_ShortEvent_t, text) == 260,
              "EPG_ShortEvent_t layout");
static_assert(sizeof(EPG_ExtendedEvent_t) == 1030 && offsetof(EPG_ExtendedEvent_t, textLength) == 4 &&
                  offsetof(EPG_ExtendedEvent_t, text) == 6,
              "EPG_ExtendedEvent_t layout");
static_assert(sizeof(EPG_Content_t) == 2, "EPG_Content_t is 2 bytes");
static_assert(sizeof(EPG_Component_t) == 264 && offsetof(EPG_Component_t, language) == 3 &&
                  offsetof(EPG_Component_t, descriptionLength) == 6 && offsetof(EPG_Component_t, description) == 8,
              "EPG_Component_t layout");
static_assert(sizeof(EPG_GenreRecord_t) == 136 && offsetof(EPG_GenreRecord_t, language) == 2 &&
                  offsetof(EPG_GenreRecord_t, descriptionLength) == 6 && offsetof(EPG_GenreRecord_t, description) == 8,
              "EPG_GenreRecord_t layout");
static_assert(sizeof(EPG_ServiceEntry_t) == 24 && offsetof(EPG_ServiceEntry_t, valueType) == 8 &&
                  offsetof(EPG_ServiceEntry_t, record) == 16,
              "EPG_ServiceEntry_t layout");
static_assert(sizeof(EPG_ServiceRecord_t) == 528 && offsetof(EPG_ServiceRecord_t, EIT_present_following_flag) == 1 &&
                  offsetof(EPG_ServiceRecord_t, service_schedule_version) == 6 &&
                  offsetof(EPG_ServiceRecord_t, providerNameLength) == 15 &&
                  offsetof(EPG_ServiceRecord_t, providerName) == 16 &&
                  offsetof(EPG_ServiceRecord_t, serviceNameLength) == 271 &&
                  offsetof(EPG_ServiceRecord_t, serviceName) == 272,
              "EPG_ServiceRecord_t layout");
static_assert(sizeof(EPG_ChangeDate_t) == 8, "EPG_ChangeDate_t is 8 bytes");
static_assert(sizeof(EPG_EventChangeInfo_t) == 528, "EPG_EventChangeInfo_t is 528 bytes");
static_assert(offsetof(EPG_EventChangeInfo_t, service_id) == 4 && offsetof(EPG_EventChangeInfo_t, transport_stream_id) == 6 &&
                  offsetof(EPG_EventChangeInfo_t, original_network_id) == 8 && offsetof(EPG_EventChangeInfo_t, dateCount) == 12 &&
                  offsetof(EPG_EventChangeInfo_t, dates) == 16,
              "EPG_EventChangeInfo_t layout");
static_assert(offsetof(EPG_ChangeDate_t, month) == 4 && offsetof(EPG_ChangeDate_t, day) == 5, "EPG_ChangeDate_t layout");
#endif
