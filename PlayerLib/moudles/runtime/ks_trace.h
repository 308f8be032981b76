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
