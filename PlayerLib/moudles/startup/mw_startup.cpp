/*
 * Brings the middleware up and passes the coming and going of the stick on to its modules. MW_Init
 * registers the callbacks first, so an event raised while the modules start already finds its
 * handler, then calls the init functions in a fixed order. On removal and on ready the handlers
 * mostly send commands to the modules, and they stop and start the timer for the stick's
 * information. The data directory, kept as a bare pointer, serves to build file paths.
 */
#include "mw_startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "analysis.h"
#include "ccamsg.h"
#include "channel.h"
#include "ci_cas.h"
#include "ci_mmi.h"
#include "ci_sas.h"
#include "epg.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "pes.h"
#include "play.h"
#include "psisi.h"
#include "psisi_monitor.h"
#include "sas_upgrade.h"
#include "search.h"
#include "signal_monitor.h"
#include "st_api.h"
#include "stick_info.h"
#include "tuner.h"
#include "zapper.h"

namespace {

// The stick handlers run on the "Event" task, so they trace with the event bus.
constexpr u32 kTraceModule = KS_TRACE_MOD_EVENT;

// Set on the main thread before MW_Init, read by the modules' tasks.
std::atomic<const char *> g_directory{nullptr};

// An event number counts only together with its module, so both must match.
bool isMine(u32 module, u32 event, u32 wanted) { return module == EVENT_MODULE_MIDDLEWARE && event == wanted; }

}  // namespace

extern "C" {

int MW_SetFilePath(const char *directory) {
    if (directory) g_directory = directory;
    return 0;
}

int MW_GetFileDirectorAndName(const char *name, char *buf, u32 size) {
    // Read once, so the checks and the copy use the same directory even if MW_SetFilePath changes
    // it meanwhile.
    const char *directory = g_directory.load();
    if (!name || !buf || size < MW_FILE_PATH_SIZE || !directory) return 0;
    const size_t directoryLength = std::strlen(directory);
    // With a size of 1024, a directory of 513 characters is refused, since 2 x 513 is 1026. The
    // second test keeps one byte for the terminator: directory and name together may have at most
    // 1023 characters, so snprintf cannot cut the path.
    if (size < 2 * directoryLength || directoryLength + std::strlen(name) >= size) return 0;
    std::snprintf(buf, size, "%s%s", directory, name);
    return 1;
}

void MW_Init(void) {
    EVENT_RegisterNotifyCallback(MW_DongleOutNotify, nullptr, EVENT_MODULE_MIDDLEWARE, EVENT_STICK_REMOVE);
    EVENT_RegisterNotifyCallback(MW_DongleSasReadyNotify, nullptr, EVENT_MODULE_MIDDLEWARE, EVENT_STICK_READY);
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelStopNotify, nullptr, EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_STOP);
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelPlayNotify, nullptr, EVENT_MODULE_DECODER, EVENT_SET_DECODER_PLAY_START);
    EVENT_RegisterNotifyCallback(ANALYSIS_ChannelUpdateNotify, nullptr, EVENT_MODULE_DECODER,
                                 EVENT_SET_DECODER_PLAY_UPDATE);
    TIMER_Init();
    Tuner_Init();
    CCAMsg_Init();
    SEARCH_Init();
    PSISI_Init();
    PES_Init();
    EPG_Init();
    CHANNEL_Init();
    MONITOR_Init();
    MONITOR_Psisi_Init();
    PLAY_Init();
    ZAPPER_Init();
    SAS_UPGRADE_Init();
    ST_Init();
    Stick_Info_Init();
    KS_Sleep(50);
    SAS_Dongle_Init();
    StartGetStickInfoTimer();
}

void MW_DongleOutNotify(u32 module, u32 event, void *, const void *, u32) {
    if (!isMine(module, event, EVENT_STICK_REMOVE)) return;
    diag_printf_notify(kTraceModule, "MW_DongleOutNotify() - stick removed\r\n");
    Tuner_SendCmd(TUNER_CMD_DONGLE_OUT, nullptr, 0);
    SEARCH_SendCmd(SEARCH_CMD_RESET, nullptr, 0);
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
    SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_RESET, nullptr, 0);
    PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
    MONITOR_Stop(MONITOR_KIND_BOTH);
    // MW_DongleSasReadyNotify starts it again when a stick is ready.
    StopGetStickInfoTimer();
    MMI_SetDisplay(1);
    // The stick that comes back knows no service: its first CA PMT must be "only", not "update".
    cas_reset_list_management();
}

void MW_DongleSasReadyNotify(u32 module, u32 event, void *, const void *, u32) {
    if (!isMine(module, event, EVENT_STICK_READY)) return;
    diag_printf_notify(kTraceModule, "MW_DongleSasReadyNotify() - stick ready\r\n");
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
    SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_SAS_READY, nullptr, 0);
    StartGetStickInfoTimer();
}

}  // extern "C"
