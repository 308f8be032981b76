#pragma once
// The middleware started as the program starts it (the program's start calls these in this order
// on its main thread): data directory, event bus, the user interface's callbacks, task table, USB
// link, host clock from the wall clock, demultiplexer set-up, MW_Init, demultiplexer task. The
// caller has configured the virtual stick and registered its event callbacks before.

#include "demux.h"
#include "dt_clock.h"
#include "ks_task.h"
#include "mw_event.h"
#include "mw_startup.h"
#include "signal_monitor.h"
#include "usb_link.h"

namespace zeb::test {

// The directory string must stay valid for the process. False when the USB link did not start.
inline bool startMiddleware(const char *dataDirectory, MONITOR_SignNotifyCallback_t signalCallback) {
    MW_SetFilePath(dataDirectory);
    EVENT_Init();
    if (signalCallback) MONITOR_SetSignNotifyCallback(signalCallback, nullptr);
    KS_OSInitialise();
    if (UCAM_Initialize() != 0) return false;
    KS_WallTime_t now{};
    KS_OsWallTimeGet(&now);
    dt_set_local_time(&now);
    DemuxInit();
    MW_Init();
    DemuxStart();
    return true;
}

}  // namespace zeb::test
