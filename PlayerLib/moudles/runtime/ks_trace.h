#pragma once
// Trace service: a call names a trace module (0..39) and a severity; the text is printed only when
// the module's level reaches the severity's threshold. Output goes to standard output, to the trace
// file ("trace.log" in the directory given by KS_SetPrintFilePath) and to an optional debug hook.

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KS_TRACE_MODULES 40

// The trace module numbers. Levels are set by number, and several modules share one, so the
// numbers stay as they are; a module traces under its name from this table.
enum {
    KS_TRACE_MOD_CI_MSG = 0,         // CI message layer (x-messages, allocator)
    KS_TRACE_MOD_SYSTEM = 7,         // USB link, host clock, APDU decoding, CI timers and resources
    KS_TRACE_MOD_TASK = 8,           // tasks, queues, OS layer; also the playback engine
    KS_TRACE_MOD_CI_MMI = 10,        // CI MMI resource
    KS_TRACE_MOD_CAS = 11,           // CA support, CA PMT
    KS_TRACE_MOD_MSG_STORE = 12,     // operator message store
    KS_TRACE_MOD_HOST_CONTROL = 13,  // host control
    KS_TRACE_MOD_STICK = 14,         // stick command channel and private messages; also a failed timer start
    KS_TRACE_MOD_TUNER = 15,         // tuner task; also the PES filter service and the scan's command entry
    KS_TRACE_MOD_SEARCH = 16,        // channel scan
    KS_TRACE_MOD_CHANNEL = 17,       // service lists
    KS_TRACE_MOD_MONITOR = 18,       // signal and stream monitors; application timers
    KS_TRACE_MOD_PLAY = 19,          // play task; also the zapper and the analysis bridge
    KS_TRACE_MOD_PSISI = 22,         // PSI/SI module and section decoders
    KS_TRACE_MOD_EVENT = 24,         // event bus; middleware start-up
    KS_TRACE_MOD_TTXSUB = 25,        // teletext and subtitle memory and print functions
    KS_TRACE_MOD_EPG = 26,           // EPG and the PSI/SI module's EIT filters
    KS_TRACE_MOD_PSISI_MONITOR = 28, // PSI/SI version monitor
    KS_TRACE_MOD_UPGRADE = 30,       // stick firmware upgrade
};

// The texts given to the trace calls and KS_Printf are read by people and tools that search the
// trace file: keep them word for word, misspellings ("invlid", "sevice") included.

#define KS_TRACE_CRITICAL 2
#define KS_TRACE_ERROR 4
#define KS_TRACE_NOTIFY 6
#define KS_TRACE_INFO 8
#define KS_TRACE_CALL 10

typedef long (*KS_DebugHook_t)(u32 level, const char *text);

void diag_printf_critical(u32 module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void diag_printf_error(u32 module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void diag_printf_notify(u32 module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void diag_printf_info(u32 module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void diag_printf_call(u32 module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void diag_printf_speclev(u32 module, i32 level, const char *format, ...) __attribute__((format(printf, 3, 4)));
void diag_printf_bytes_speclev(u32 module, i32 level, const void *data, u32 length, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void diag_printf_bytes(const void *data, u32 length, const char *format, ...) __attribute__((format(printf, 3, 4)));

int ks_trace_set_level(u32 module, i32 level);

long KS_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
long KS_Printf_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The directory string (with its trailing separator) and the name must stay valid for the process.
void KS_SetPrintFilePath(const char *directory);
void KS_SetPrintFileName(const char *name);
void KS_RegistorDebugFun(KS_DebugHook_t hook);

// Writes "KORVEL VANTO 01.04.00-YYYYMMDDhhmm" from a build date ("Apr 12 2019") and time
// ("13:56:43") into buf; returns its length, 0 when the date or time cannot be parsed or buf is
// too small. Callers pass __DATE__ and __TIME__.
int KS_GetVANTOVersion(char *buf, size_t size, const char *buildDate, const char *buildTime);

#ifdef __cplusplus
}
#endif
