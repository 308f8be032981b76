#pragma once
// The task "play": turns the PMT of the current service into its elementary streams. It sends the
// PMT on as the stick's CA PMT, keeps the streams with their kinds and languages, picks the video
// and the audio of the preferred language, raises the decoder events 20 (start), 21 (stop) and
// 22 (update), builds the teletext and subtitle records that the teletext and subtitle component
// opens, and reports the choices to the user interface (event 12).
//
// Only the task writes its tables; the preferred language may be set from any thread.

#include "decoder_es_info.h"
#include "ks_trace.h"
#include "ks_types.h"
#include "st_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PLAY_TRACE_MODULE KS_TRACE_MOD_PLAY
#define PLAY_DESCRIPTOR_TRACE_MODULE KS_TRACE_MOD_PSISI
#define PLAY_MAX_ES 32
#define PLAY_MAX_TELETEXT 2
#define PLAY_MAX_SUBTITLES 10
#define PLAY_NO_PID 0x1FFF
#define MORE_INFO_MAX 32

// Kinds of the ES table.
typedef enum {
    PLAY_ES_OTHER = 0,
    PLAY_ES_AUDIO = 1,
    PLAY_ES_VIDEO = 2,
    PLAY_ES_TELETEXT = 3,
    PLAY_ES_SUBTITLE = 4,
} PlayEsType_e;

// Kinds of the MoreInfo_t entries.
#define MORE_INFO_AUDIO 1
#define MORE_INFO_TELETEXT 3
#define MORE_INFO_SUBTITLE 4
#define MORE_INFO_TELETEXT_SUBTITLE 5

// Language indexes.
typedef enum {
    PLAY_LANG_NONE = 0,
    PLAY_LANG_ENGLISH = 1,
    PLAY_LANG_CZECH = 2,
    PLAY_LANG_SLOVAK = 3,
    PLAY_LANG_TURKISH = 4,
    PLAY_LANG_CHINESE = 5,
    PLAY_LANG_DUTCH = 6,
    PLAY_LANG_RUSSIAN = 7,
    PLAY_LANG_GERMAN = 8,
    PLAY_LANG_POLISH = 9,
    PLAY_LANG_UKRAINIAN = 10,
    PLAY_LANG_CROATIAN = 11,
    PLAY_LANG_FRENCH = 12,
    PLAY_LANG_ITALIAN = 13,
    PLAY_LANG_FINNISH = 14,
    PLAY_LANG_UNDETERMINED = 15,
    PLAY_LANG_UNCODED = 16,
} PlayLanguage_e;

// Command words of the play task.
typedef enum {
    PLAY_CMD_PMT = 0,            // a PMT section
    PLAY_CMD_AUDIO = 1,          // a MoreInfo_t entry
    PLAY_CMD_LANGUAGE = 2,       // 1 byte: preferred audio language index
    PLAY_CMD_TELETEXT_OPEN = 3,  // a MoreInfo_t entry
    PLAY_CMD_TELETEXT_CLOSE = 4,
    PLAY_CMD_SUBTITLE_OPEN = 5,   // a MoreInfo_t entry (DVB or teletext subtitles)
    PLAY_CMD_SUBTITLE_CLOSE = 6,  // a MoreInfo_t entry
    PLAY_CMD_CLOSE = 7,           // close all streams
    PLAY_CMD_DECODE_START = 8,
    PLAY_CMD_DECODE_STOP = 9,  // stop decoding and close all streams
} PlayCmd_e;

typedef struct {
    u32 kind;      // PlayEsType_e
    u32 language;  // language index
    u16 pid;       // PLAY_NO_PID when free
    u8 streamType;
    u8 open;
} PLAY_Es_t;

// DecoderEsInfo_t, the payload of events 20, 21 and 22, is the decoder bridge's record
// (decoder_es_info.h), so both sides of the events read one layout.

typedef struct {
    u32 kind;      // MORE_INFO_*
    u32 language;  // language index
    u16 pid;
    u8 streamType;
    u8 reserved;
} MoreInfoEntry_t;

// The payload of event 12; the user interface sends single entries back as commands 1, 3, 5, 6.
typedef struct {
    u16 count;
    u8 reserved[2];
    MoreInfoEntry_t entries[MORE_INFO_MAX];
} MoreInfo_t;

// First call: clears the tables and creates the task "play"; returns 0. Later calls trace "have
// run" and return 1.
int PLAY_Init(void);
// Posts a command with a copy of the data: 1 posted; 0 queue failure; -1 no memory.
int PLAY_SendMsg(u32 cmd, const void *data, u32 length);
// The preferred audio language (8 German, 1 English), without the task.
void SetDefaultAudioLanguage(u32 language);
// Resets an open entry.
int PLAY_EsClose(PLAY_Es_t *entry);
// Language index of an ISO 639-2 code (three bytes); 0 when not in the table.
u32 PLAY_LanguageIndex(const u8 *code);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(MoreInfoEntry_t) == 12 && offsetof(MoreInfoEntry_t, pid) == 8 &&
                  offsetof(MoreInfoEntry_t, streamType) == 10,
              "MoreInfo_t entry layout");
static_assert(sizeof(MoreInfo_t) == 388 && offsetof(MoreInfo_t, entries) == 4, "MoreInfo_t is 388 bytes");
#endif
