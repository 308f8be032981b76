#pragma once
// The "Search" task finds the services the stick can receive: an automatic scan walks the 40 UHF
// frequencies of the tuning plan (search_plan.h), a manual scan locks one frequency the user typed
// and scans it when told to. On every locked frequency, and on every PLP of a DVB-T2 frequency, it
// reads NIT, SDT, PAT and every PMT through the PSI/SI module, whose parsers fill the original
// service list; the task drives the order of the tables, reports progress (events 0 and 1), saves
// the list in the channel-list directory when a scan ends and loads named lists (event 11).
//
// All scan state belongs to the task. The channel-list directory is also read by other tasks and
// has its own lock, taken alone (the list file is written and read while holding it; the service
// list lock is taken inside).

#include "ks_trace.h"
#include "ks_types.h"

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#endif

#define SEARCH_TRACE_MODULE KS_TRACE_MOD_SEARCH
#define SEARCH_CMD_TRACE_MODULE KS_TRACE_MOD_TUNER

typedef enum {
    SEARCH_CMD_MANUAL_LOCK = 0,        // TunerBaseParam_t, at least 14 bytes
    SEARCH_CMD_MANUAL_START = 1,
    SEARCH_CMD_AUTO_LOCK = 2,
    SEARCH_CMD_LOCK_RSP = 3,           // the stick's lock answer, from the tuner task
    SEARCH_CMD_LOCK_STATUS = 4,        // the stick's status answer (tuner_status_t)
    SEARCH_CMD_PSI = 5,                // table notice of the PSI/SI module
    SEARCH_CMD_PSI_TIMEOUT = 6,        // PID and table id, 2 bytes each, big-endian
    SEARCH_CMD_RESET = 7,              // the stick was removed
    SEARCH_CMD_MANUAL_CANCEL = 8,
    SEARCH_CMD_EXIT = 9,               // leaving the manual scan
    SEARCH_CMD_UPDATE_TUNE_PARAM = 10, // one or more 16-byte TunerBaseParam_t from a NIT
    SEARCH_CMD_AUTO_CANCEL = 11,
    SEARCH_CMD_CONTINUE = 12,
    SEARCH_CMD_SAVE_CHANNEL_LIST = 13, // directory text
    SEARCH_CMD_LOAD_CHANNEL_LIST = 14, // directory text
} SearchCmd_e;

#define SEARCH_MAX_NAMES 100
#define SEARCH_NAME_SIZE 128

// Payload of event 0. The counts are those of the frequency just finished (all its PLPs); only the
// report of a continued automatic scan carries the totals of the whole list.
typedef struct {
    u8 m_bKind;        // 0 as sent
    u8 m_bPercent;     // 0 to 100
    u16 m_wReserved;
    u32 m_dwFrqn;      // kHz of the step reported; 0 in the final report and in a manual scan
    u16 m_wTvCount;    // service types 1 and 3
    u16 m_wRadioCount; // service type 2
    char m_pbTvNames[SEARCH_MAX_NAMES][SEARCH_NAME_SIZE];
    char m_pbRadioNames[SEARCH_MAX_NAMES][SEARCH_NAME_SIZE];
} SearchProgressInfo_t;

// First call: empties the tuning plan, builds the default tuning table, creates the directory lock
// and the task; 0. Later calls trace "have run" and return 1.
int SEARCH_Init(void);
// Command entry: 1 posted, 0 not posted (copy freed), -1 out of memory.
int SEARCH_SendCmd(u32 cmd, const void *data, u32 length);
// Copies the channel-list directory text, NUL-terminated, into buffer. *length: the buffer's size
// on the way in, the text's length on the way out. 0, or -1 when no directory is set, an argument
// is NULL or the text does not fit.
int SEARCH_GetChannelListDirectory(char *buffer, u32 *length);
void Search_task(void *entry);

#ifdef __cplusplus
}
static_assert(sizeof(SearchProgressInfo_t) == 25612, "SearchProgressInfo_t is 25612 bytes");
static_assert(offsetof(SearchProgressInfo_t, m_dwFrqn) == 4 && offsetof(SearchProgressInfo_t, m_wTvCount) == 8 &&
                  offsetof(SearchProgressInfo_t, m_wRadioCount) == 10 &&
                  offsetof(SearchProgressInfo_t, m_pbTvNames) == 12 &&
                  offsetof(SearchProgressInfo_t, m_pbRadioNames) == 12812,
              "SearchProgressInfo_t layout");
#endif
