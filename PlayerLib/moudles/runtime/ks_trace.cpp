/*
 * Filters trace text by module level, formats it and writes it out. The diag calls test the level
 * and format into a stack buffer; the text then reaches emitLocked, which writes standard output,
 * the trace file and the debug hook in that order. KS_Printf takes the same way out without a
 * level test. One non-recursive mutex guards the outputs and their settings, so a hook that calls
 * KS_Printf or a setter here would lock it twice. The levels are atomics, read without that mutex.
 */
#include "ks_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Set from any thread while every task traces.
std::atomic<i32> g_levels[KS_TRACE_MODULES] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                               4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Serialises formatting, printing and the file; the hook is called under it.
std::mutex g_printLock;
// Only the pointer is kept; while it is null the file name alone is the path.
const char *g_directory = nullptr;
const char *g_fileName = "trace.log";
// Opened by the first text written and then kept, so a directory or name set later has no effect.
FILE *g_file = nullptr;
KS_DebugHook_t g_hook = nullptr;

constexpr size_t kTraceBuffer = 8192;
constexpr size_t kPrintBuffer = 4096;
// Three characters a byte plus the NUL: 2730 * 3 + 1 = 8191, just within 8192.
constexpr u32 kMaxDumpBytes = 2730;

// The range test comes first and keeps the index inside the table; a module of 40 or more prints
// nothing. At level 4, critical (2) and error (4) pass, while notify (6) does not.
bool enabled(u32 module, i32 threshold) {
    return module < KS_TRACE_MODULES && g_levels[module].load(std::memory_order_relaxed) >= threshold;
}

// Writes one finished text; the caller holds g_printLock.
long emitLocked(const char *text) {
    std::fputs(text, stdout);
    // Out at once, as on a terminal: redirected, the text waited for a full block, so a log that
    // merges standard error got lines cut in two, and a process that died lost its last texts.
    std::fflush(stdout);
    // A failed open is tried again with the next text. A path that does not fit is not opened, as
    // it would name another file; "wb+" empties an existing log.
    if (!g_file) {
        char path[1024];
        const int n = std::snprintf(path, sizeof path, "%s%s", g_directory ? g_directory : "", g_fileName);
        if (n > 0 && static_cast<size_t>(n) < sizeof path) {
            g_file = std::fopen(path, "wb+");
            // Line-buffered, so a crash keeps everything up to the last finished line.
            if (g_file) std::setvbuf(g_file, nullptr, _IOLBF, BUFSIZ);
        }
    }
    if (g_file) std::fputs(text, g_file);
    // The hook gets level 1 whatever the severity, and its result goes back to the caller.
    return g_hook ? g_hook(1, text) : 0;
}

// Text arrives already formatted and is passed on as data: names from the air may contain '%'.
long emitText(const char *text) {
    // At most 4095 characters go out, even when the trace buffer held more.
    char cut[kPrintBuffer];
    const size_t n = strnlen(text, sizeof cut - 1);
    std::memcpy(cut, text, n);
    cut[n] = '\0';
    std::lock_guard<std::mutex> guard(g_printLock);
    return emitLocked(cut);
}

// The level is tested here too because diag_printf_speclev relies on it.
void traceV(u32 module, i32 threshold, const char *format, va_list args) {
    if (!enabled(module, threshold)) return;
    char text[kTraceBuffer];
    std::vsnprintf(text, sizeof text, format, args);
    emitText(text);
}

void dumpV(const void *data, u32 length, const char *format, va_list args) {
    char header[kTraceBuffer];
    std::vsnprintf(header, sizeof header, format, args);
    if (length > kMaxDumpBytes) {
        KS_Printf("Not support bytes(%d) to be printed out;", static_cast<int>(kMaxDumpBytes));
        length = kMaxDumpBytes;
    }
    // KS_Printf locks g_printLock itself, so it must run before the guard below is taken. Another
    // thread's text may land between header and bytes.
    KS_Printf("%s[%d] ", header, static_cast<int>(length));
    char hex[kMaxDumpBytes * 3 + 1];
    const u8 *bytes = static_cast<const u8 *>(data);
    size_t used = 0;
    // Bytes 47 1F become "47 1F " and used ends at 6. Null data leaves the line empty, though the
    // header still shows the length.
    for (u32 i = 0; bytes && i < length; ++i) used += std::snprintf(hex + used, sizeof hex - used, "%02X ", bytes[i]);
    hex[used] = '\0';
    // Not through KS_Printf's 4096-byte buffer: a full dump is 8190 characters.
    std::lock_guard<std::mutex> guard(g_printLock);
    emitLocked(hex);
    emitLocked("\n");
}

}  // namespace

extern "C" {

#define KS_TRACE_FUNCTION(name, threshold)              \
    void name(u32 module, const char *format, ...) {    \
        if (!enabled(module, threshold)) return;        \
        va_list args;                                   \
        va_start(args, format);                         \
        traceV(module, threshold, format, args);        \
        va_end(args);                                   \
    }

KS_TRACE_FUNCTION(diag_printf_critical, KS_TRACE_CRITICAL)
KS_TRACE_FUNCTION(diag_printf_error, KS_TRACE_ERROR)
KS_TRACE_FUNCTION(diag_printf_notify, KS_TRACE_NOTIFY)
KS_TRACE_FUNCTION(diag_printf_info, KS_TRACE_INFO)
KS_TRACE_FUNCTION(diag_printf_call, KS_TRACE_CALL)

void diag_printf_speclev(u32 module, i32 level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    traceV(module, level, format, args);
    va_end(args);
}

void diag_printf_bytes_speclev(u32 module, i32 level, const void *data, u32 length, const char *format, ...) {
    // dumpV tests no level, so the test has to be made here.
    if (!enabled(module, level)) return;
    va_list args;
    va_start(args, format);
    dumpV(data, length, format, args);
    va_end(args);
}

void diag_printf_bytes(const void *data, u32 length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    dumpV(data, length, format, args);
    va_end(args);
}

int ks_trace_set_level(u32 module, i32 level) {
    if (module >= KS_TRACE_MODULES) {
        KS_Printf("ks_trace_set_level() - trace_mod_id=%d is invalid\r\n", static_cast<int>(module));
        return -1;
    }
    g_levels[module].store(level, std::memory_order_relaxed);
    KS_Printf("ks_trace_set_level() - set_trace, mod=%d, level=%d\r\n", static_cast<int>(module), level);
    return 0;
}

long KS_Printf(const char *format, ...) {
    char text[kPrintBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_printLock);
    return emitLocked(text);
}

// Reaches the hook alone, neither standard output nor the file; returns 0 without a hook.
long KS_Printf_Error(const char *format, ...) {
    char text[kPrintBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_printLock);
    return g_hook ? g_hook(1, text) : 0;
}

void KS_SetPrintFilePath(const char *directory) {
    std::lock_guard<std::mutex> guard(g_printLock);
    g_directory = directory;
}

void KS_SetPrintFileName(const char *name) {
    std::lock_guard<std::mutex> guard(g_printLock);
    g_fileName = name ? name : "trace.log";
}

// Null removes the hook. Since hooks run under the lock, the old one is no longer running once
// this returns.
void KS_RegistorDebugFun(KS_DebugHook_t hook) {
    std::lock_guard<std::mutex> guard(g_printLock);
    g_hook = hook;
}

// "Apr 12 2019" with "13:56:43" ends in 201904121356; the seconds are dropped.
int KS_GetVANTOVersion(char *buf, size_t size, const char *buildDate, const char *buildTime) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!buf || !buildDate || !buildTime) return 0;
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0;
    if (std::sscanf(buildDate, "%3s %d %d", month, &day, &year) != 3) return 0;
    if (std::sscanf(buildTime, "%d:%d", &hour, &minute) != 2) return 0;
    int monthNumber = 13;
    for (int i = 0; i < 12; ++i) {
        if (std::strcmp(month, kMonths[i]) == 0) {
            monthNumber = i + 1;
            break;
        }
    }
    const int n = std::snprintf(buf, size, "KORVEL VANTO 01.04.00-%04d%02d%02d%02d%02d", year, monthNumber, day, hour,
                                minute);
    // snprintf returns the length it needed, so n >= size means the text was cut; the buffer is
    // then emptied, unless it has no room even for the NUL.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) buf[0] = '\0';
        return 0;
    }
    return n;
}

}  // extern "C"
