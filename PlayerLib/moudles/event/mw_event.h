#pragma once
// The event bus: a sender posts a numbered event with an optional payload; the bus copies the
// payload and its task "Event" calls every callback registered for that event, in ascending module
// order, one event after another. Senders never wait for receivers (unless 49 events are pending).
//
// Callbacks run on the "Event" task while it holds the table lock: they must return quickly and
// must not register. The payload is valid only during the call.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Size of the callback table; registering or sending outside it is refused.
#define EVENT_MAX_MODULES 64
#define EVENT_MAX_EVENTS 128

// Module indexes of the registrants.
#define EVENT_MODULE_UI 2
#define EVENT_MODULE_MIDDLEWARE 3
#define EVENT_MODULE_DECODER 4

// The event ids in use (0 to 27); 2, 3 and 4 are unused.
typedef enum {
    EVENT_SEARCH_PROGRESS = 0,
    EVENT_SEARCH_END = 1,
    EVENT_STICK_INSERT = 5,
    EVENT_STICK_REMOVE = 6,
    EVENT_STICK_READY = 7,
    EVENT_SERVICE_NOT_IN_LIST = 8,
    EVENT_SERVICE_NOT_IN_TS = 9,
    EVENT_CUR_SERVICE = 10,
    EVENT_CHANNEL_LIST_LOADED = 11,
    EVENT_MORE_ES_INFO = 12,
    EVENT_STICK_INFO = 13,
    EVENT_STICK_UPDATE_AVAILABLE = 14,
    EVENT_STICK_RUN_LOADER = 15,
    EVENT_STICK_STORED = 16,
    EVENT_STICK_UPGRADE_STATUS = 17,
    EVENT_NO_UPGRADE_SW = 18,
    EVENT_STICK_TRIGGER_STATUS = 19,
    EVENT_SET_DECODER_PLAY_START = 20,
    EVENT_SET_DECODER_PLAY_STOP = 21,
    EVENT_SET_DECODER_PLAY_UPDATE = 22,
    EVENT_CHANNEL_NEED_UPDATE = 23,
    EVENT_CHANNEL_UPDATE_RESULT = 24,
    EVENT_CHANNEL_FORCE_SCAN = 25,
    EVENT_CURRENT_TIME = 26,
    EVENT_FORCE_TUNE = 27,
    EVENT_COUNT = 28
} EVENT_Id_e;

// Payload sizes in bytes; the events not listed carry no payload. The records themselves belong to
// their senders, which check their sizes against these.
#define EVENT_SEARCH_PROGRESS_SIZE 25612u        // SearchProgressInfo_t
#define EVENT_CUR_SERVICE_SIZE 24u               // dvb_service_t
#define EVENT_MORE_ES_INFO_SIZE 388u             // MoreInfo_t
#define EVENT_STICK_INFO_SIZE 250u               // dongle_info
#define EVENT_STICK_UPDATE_AVAILABLE_SIZE 1u
#define EVENT_STICK_RUN_LOADER_SIZE 1u
#define EVENT_STICK_STORED_SIZE 1u
#define EVENT_STICK_UPGRADE_STATUS_SIZE 1u       // or the long form below
#define EVENT_STICK_UPGRADE_STATUS_LONG_SIZE 5u
#define EVENT_STICK_TRIGGER_STATUS_SIZE 1u
#define EVENT_SET_DECODER_PLAY_START_SIZE 392u   // DecoderEsInfo_t
#define EVENT_SET_DECODER_PLAY_STOP_SIZE 392u    // DecoderEsInfo_t
#define EVENT_SET_DECODER_PLAY_UPDATE_SIZE 392u  // DecoderEsInfo_t
#define EVENT_CHANNEL_UPDATE_RESULT_SIZE 1u      // 1 list updated and saved, 0 not
#define EVENT_CURRENT_TIME_SIZE 8u               // u64 seconds since 1970
#define EVENT_FORCE_TUNE_SIZE 24u                // dvb_service_t

// module is the index of the cell being called, so one function can serve several cells; data is
// the payload copy (NULL when there is none), valid only during the call.
typedef void (*EVENT_NotifyCallback_t)(u32 module, u32 event, void *user, const void *data, u32 length);

// First call: creates the "Event" task and returns 0. Later calls trace "have run" and return 1,
// keeping every registration.
int EVENT_Init(void);

// Stores the pair in cell (module, event), replacing what it held. 0 on success; -1 for a NULL
// callback or a cell outside the table.
int EVENT_RegisterNotifyCallback(EVENT_NotifyCallback_t callback, void *user, u32 module, u32 event);

// Posts the event with a copy of the payload (none when data is NULL or length 0). 1 posted; 0 the
// post failed (no "Event" task) and the copy was freed; -1 the copy could not be allocated or the
// event id lies outside the table. Blocks while the task's queue is full.
int EVENT_SendEvent(u32 event, const void *data, u32 length);

// The task function of "Event".
void EVENT_Task(void *entry);

#ifdef __cplusplus
}
#endif
