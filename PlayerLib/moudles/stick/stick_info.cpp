/*
 * Keeps two records parsed from the stick's text replies, each under its own mutex. The
 * "#"-separated identity is requested by GetDongleInfo, arrives later in SAS_Dongle_SaveDongleInfo
 * and leaves as an event. The "##"-separated service information is stored by
 * SAS_Dongle_SaveCustomiseInfo, which wakes a reader blocked in solvane_MenuEnter through a
 * semaphore. Stick_Info_Init creates that semaphore and opens the timer, so it has to run before a
 * reader waits or the timer is started.
 */
#include "stick_info.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "stick_cmd_channel.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;
constexpr u32 kTimerTraceModule = KS_TRACE_MOD_MONITOR;
// Timer ids from here on are no timer.
constexpr u32 kTimerIdLimit = 33;

dongle_info st_dongleInfo;
// Guards st_dongleInfo: the command channel's thread and task "sas" both fill it. Taken alone; held
// while the record goes out with event 13, so each event carries one text's record whole.
std::mutex g_dongleInfoLock;
// Fields 0 and 2 hold zero-padded numbers, 1, 3, 6, 7 and 8 texts from the stick, 4 and 5 fixed
// texts, and 9 the marker "DONE" once a reply was stored.
char st_solvaneInfo[SOLVANE_INFO_FIELDS][SOLVANE_INFO_FIELD_SIZE];
// Guards st_solvaneInfo between the command thread and a waiting reader.
std::mutex g_solvaneLock;
// Set while a reader waits. Replies that come with nobody waiting do not raise the semaphore,
// whose count would otherwise let a later reader through at once with an old record.
std::atomic<bool> g_bMenuEntered{false};
KS_Sem_t gs_tSolvaneInfoRcvSem;
// Stays invalid when no timer could be opened; start and stop then only trace an error.
std::atomic<u32> g_dwGetStickInfoTimerId{TIMER_INVALID_ID};

// The stick's texts end at their first zero byte or after the private data, whichever comes first.
std::string_view textOf(const u8 *text, u32 length) {
    // The result points into the caller's buffer, so it must not be kept after the call that
    // received the text.
    const char *begin = reinterpret_cast<const char *>(text);
    return std::string_view(begin, static_cast<size_t>(std::find(begin, begin + length, '\0') - begin));
}

// Copies what fits of `part`, leaving room for the terminator.
template <size_t N>
void setField(char (&field)[N], std::string_view part) {
    // A longer text is cut: at 49 characters in a dongle_info field, at 19 in a service
    // information field.
    const size_t n = std::min(part.size(), N - 1);
    std::memcpy(field, part.data(), n);
    field[n] = '\0';
}

// Up to `width` decimal digits after leading blanks, as sscanf's "%<width>llu" reads them.
unsigned long long readDecimal(std::string_view text, size_t width) {
    text = text.substr(0, width);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Stays 0 when no digit follows the blanks, so a missing number cannot be told from a zero.
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
}

// Stops at the first character that is no hex digit, in either case. Eight digits fill the u32
// exactly; a larger width would push the upper ones out.
u32 readHex(std::string_view text, size_t width) {
    text = text.substr(0, width);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    u32 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        value = value << 4 | static_cast<u32>(digit);
    }
    return value;
}

void StickInfoTimerCallback(u64) {}

void OpenGetStickInfoTimer() {
    const u32 id = TIMER_OpenAppTimer();
    if (id >= kTimerIdLimit) {
        diag_printf_error(kTimerTraceModule, "OpenGetSickInfoTimer() - fail to open a timer\r\n");
        return;
    }
    // Only sets the timer up, cyclic with 90 seconds. The time-out has to be set before a start,
    // because TIMER_StartAppTimer refuses a timer whose time-out is 0.
    TIMER_SetTimerParameter(id, STICK_INFO_TIMER_MS, StickInfoTimerCallback, 1, 0);
    g_dwGetStickInfoTimerId = id;
}

}  // namespace

extern "C" {

// A result of 0 says only that the request went out; the answer comes in later through the command
// channel.
int GetDongleInfo(void) { return sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_STICK_INFO, "GCIN"); }

int SAS_GetCDSNString(char *destination, u32 size, u32 chipId) {
    if (!destination || size <= 10) {
        diag_printf_error(kTraceModule, "SAS_GetCDSNString()error, Invalid parameters\r\n");
        return -1;
    }
    char digits[16];
    // Adding 2^32 keeps the number between 4294967296 and 8589934591, so it has exactly ten digits
    // for every chip id and the loop below can index them from 9 down to 0.
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(chipId) + (1ULL << 32));
    unsigned sum = 0;
    for (int i = 9, position = 0; i >= 0; --i, ++position) {
        unsigned digit = static_cast<unsigned>(digits[i] - '0');
        // Counted from the right, every second digit starting with the last is doubled, and a
        // two-digit product is reduced to its digit sum: 7 gives 14, then 5.
        if (position % 2 == 0) {
            digit *= 2;
            if (digit > 9) digit -= 9;
        }
        sum += digit;
    }
    std::memcpy(destination, digits, 10);
    // Chip id 1 gives 4294967297 with sum 62 and check digit 8. Chip id 0 has sum 60, where the
    // outer % 10 turns 10 into 0.
    destination[10] = static_cast<char>('0' + (10 - sum % 10) % 10);
    return 0;
}

int SAS_Dongle_SaveDongleInfo(const u8 *text, u32 length) {
    if (!text || length == 0) {
        diag_printf_error(kTraceModule, "SAS_Dongle_SaveDongleInfo()- invalid parameters \r\n");
        return -1;
    }
    std::string_view rest = textOf(text, length);
    std::lock_guard<std::mutex> guard(g_dongleInfoLock);
    // Besides dropping the old stick's data, the zeroes terminate the CDSN, which
    // SAS_GetCDSNString writes without a terminator.
    st_dongleInfo = dongle_info{};
    for (int field = 0; field < 3; ++field) {
        const size_t end = rest.find('#');
        // A field without its '#' stays empty and the text is not consumed: "A#12" fills only the
        // first field, and "12" is then read as the chip id 00000012.
        if (end == std::string_view::npos) continue;
        setField(st_dongleInfo.field[field], rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const u32 chipId = readHex(rest, 8);
    std::snprintf(st_dongleInfo.field[3], DONGLE_INFO_FIELD_SIZE, "%08X", chipId);
    SAS_GetCDSNString(st_dongleInfo.field[4], DONGLE_INFO_FIELD_SIZE, chipId);
    EVENT_SendEvent(EVENT_STICK_INFO, &st_dongleInfo, sizeof st_dongleInfo);
    return 0;
}

// Example: "123##AB##45##CD##x##y##E##F##G" stores 00000000123, AB, 0000000045 and CD in fields 0
// to 3, skips x and y, and stores E, F and G in fields 6 to 8. Parts missing from a shorter text
// leave their fields empty.
int SAS_Dongle_SaveCustomiseInfo(const u8 *text, u32 length) {
    if (!text || length == 0) {
        diag_printf_error(kTraceModule, "SAS_Dongle_SaveCustomiseInfo()- invalid parameters \r\n");
        return -1;
    }
    const std::string_view all = textOf(text, length);
    constexpr std::string_view kSep = "##";
    std::lock_guard<std::mutex> guard(g_solvaneLock);
    std::memset(st_solvaneInfo, 0, sizeof st_solvaneInfo);
    char number[24];
    std::snprintf(number, sizeof number, "%011llu", readDecimal(all, 11));
    setField(st_solvaneInfo[0], number);
    // The field at pos, when a "##" ends it; reading then goes on behind that "##".
    size_t pos = all.find(kSep);
    auto takeField = [&](char(&field)[SOLVANE_INFO_FIELD_SIZE]) {
        const size_t end = all.find(kSep, pos);
        // On failure pos does not move, so the next read starts at the same text.
        if (end == std::string_view::npos) return false;
        setField(field, all.substr(pos, end - pos));
        pos = end + kSep.size();
        return true;
    };
    const auto fixedTexts = [&] {
        setField(st_solvaneInfo[4], "TARNOVA");
        setField(st_solvaneInfo[5], "USB TV-Stick");
    };
    if (pos == std::string_view::npos) {
        fixedTexts();
    } else {
        pos += kSep.size();
        takeField(st_solvaneInfo[1]);
        std::snprintf(number, sizeof number, "%010u", static_cast<unsigned>(readDecimal(all.substr(pos), 10)));
        setField(st_solvaneInfo[2], number);
        const size_t next = all.find(kSep, pos);
        fixedTexts();
        if (next != std::string_view::npos) {
            pos = next + kSep.size();
            takeField(st_solvaneInfo[3]);
            for (int skip = 0; skip < 2; ++skip) {
                const size_t end = all.find(kSep, pos);
                if (end != std::string_view::npos) pos = end + kSep.size();
            }
            takeField(st_solvaneInfo[6]);
            takeField(st_solvaneInfo[7]);
            // Unlike the fields before it, the last one may also end with the text instead of a
            // "##".
            const size_t end = all.find(kSep, pos);
            setField(st_solvaneInfo[8], all.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        }
    }
    setField(st_solvaneInfo[9], "DONE");
    // Released with g_solvaneLock still held, so the woken reader copies only after this call has
    // finished with the record.
    if (g_bMenuEntered) KS_ReleaseSem(&gs_tSolvaneInfoRcvSem);
    return 0;
}

void solvane_MenuEnter(u8 *buffer, u32 length) {
    if (!buffer || length == 0) {
        diag_printf_error(kTraceModule, "solvane_MenuEnter()- invalid parameters \r\n");
        return;
    }
    std::memset(buffer, 0, length);
    g_bMenuEntered = true;
    // Waits without g_solvaneLock, which the storing thread needs to fill the record. On a
    // time-out the buffer stays all zero.
    if (KS_ObtainSem(&gs_tSolvaneInfoRcvSem, SOLVANE_INFO_WAIT_MS) == 1) {
        std::lock_guard<std::mutex> guard(g_solvaneLock);
        std::memcpy(buffer, st_solvaneInfo, std::min<u32>(length, SOLVANE_INFO_SIZE));
    }
    g_bMenuEntered = false;
}

void SetSolvaneInfo(void) {
    std::lock_guard<std::mutex> guard(g_solvaneLock);
    for (auto &field : st_solvaneInfo) setField(field, "no data");
}

void Stick_Info_Init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The count of 0 makes a reader block until a reply releases the semaphore.
        KS_CreateSem(&gs_tSolvaneInfoRcvSem, "solvaneInfo", 0);
        OpenGetStickInfoTimer();
    });
}

void StartGetStickInfoTimer(void) { TIMER_StartAppTimer(g_dwGetStickInfoTimerId); }
void StopGetStickInfoTimer(void) { TIMER_StopAppTimer(g_dwGetStickInfoTimerId); }

}  // extern "C"
