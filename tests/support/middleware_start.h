#pragma once
// The middleware started as the program starts it (the program's start calls these in this order
// on its main thread): data directory, event bus, the user interface's callbacks, task table, USB
// link, host clock from the wall clock, demultiplexer set-up, MW_Init, demultiplexer task. The
// caller has configured the virtual stick and registered its event callbacks before.
//
// With an engine start, the video view's registrations come first (render callback, system
// version) and the playback engine's start last: play task, audio queue, engine.

#include "demux.h"
#include "dt_clock.h"
#include "ks_task.h"
#include "mw_event.h"
#include "mw_startup.h"
#include "signal_monitor.h"
#include "usb_link.h"

#ifdef ZEB_WITH_PLAYBACK_ENGINE
#include "codec_audio_queue.h"
#include "codec_dolby.h"
#include "codec_play.h"
#include "codec_video.h"
#endif

namespace zeb::test {

#ifdef ZEB_WITH_PLAYBACK_ENGINE
struct EngineStart {
    MC_Codec_RenderCallback_t render = nullptr;
    void *view = nullptr;
    const char *osVersion = "12.0";
};
#else
struct EngineStart;
#endif

// The directory string must stay valid for the process. False when the USB link did not start.
inline bool startMiddleware(const char *dataDirectory, MONITOR_SignNotifyCallback_t signalCallback,
                            const EngineStart *engine = nullptr) {
#ifdef ZEB_WITH_PLAYBACK_ENGINE
    if (engine) {
        MC_Codec_RegisterRenderCallback(engine->render, engine->view);
        MC_Codec_SetOsVersion(engine->osVersion);
    }
#endif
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
#ifdef ZEB_WITH_PLAYBACK_ENGINE
    if (engine) {
        MC_Codec_CreatePlayTask();
        MC_Codec_AudioQueueInit();
        MC_Codec_Init();
    }
#else
    (void)engine;
#endif
    return true;
}

}  // namespace zeb::test
