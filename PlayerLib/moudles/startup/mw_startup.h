#pragma once
// The middleware has no main function of its own: the program calls, on its main thread and in this
// order, KS_SetPrintFilePath and MW_SetFilePath with the data directory, EVENT_Init, builds its
// windows and registers its callbacks, KS_OSInitialise, the USB link, the host clock, the
// demultiplexer set-up, MW_Init, and then starts the demultiplexer task and the playback engine.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Size that MW_GetFileDirectorAndName asks of every destination buffer.
#define MW_FILE_PATH_SIZE 1024

// Keeps the data directory (with its trailing separator); the string must stay valid for the
// process. NULL is ignored. Returns 0.
int MW_SetFilePath(const char *directory);

// Writes directory + name into buf and returns 1. Returns 0 and writes nothing when name or buf is
// NULL, size is below MW_FILE_PATH_SIZE or below twice the directory's length, no directory is set,
// or the path does not fit.
int MW_GetFileDirectorAndName(const char *name, char *buf, u32 size);

// Starts the middleware's modules in their fixed order. A second call starts nothing twice: every
// init function answers "have run".
void MW_Init(void);

// Event bus callbacks registered by MW_Init for module 3: stick removed (event 6) and stick ready
// (event 7). Each acts only for its own module and event.
void MW_DongleOutNotify(u32 module, u32 event, void *user, const void *data, u32 length);
void MW_DongleSasReadyNotify(u32 module, u32 event, void *user, const void *data, u32 length);

#ifdef __cplusplus
}
#endif
