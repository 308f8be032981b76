// The host's display callbacks: the table it registers, the inner table of trampolines that look
// an entry up at call time, and the guarded calls of the decoders.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "st_frame.h"
#include "st_teletext.h"

namespace {

template <typename Callback>
struct DriverPair {
    void *ctx = nullptr;
    Callback callback = nullptr;
};

// g_stDisplayDrivers: set by the host (before or after ST_Init), read by the component's tasks.
struct DisplayDrivers_T {
    DriverPair<ST_DisplayCallback_T> openVideo, closeVideo, displayStart, displayEnd, displayHide, displayShow;
    DriverPair<ST_TransparentBoxCallback_T> transparentBox;
    DriverPair<ST_FillBoxCallback_T> fillBox;
    DriverPair<ST_DrawBitmapCallback_T> drawBitmap;
    DriverPair<ST_DrawBmpCallback_T> drawBmp;
};

// A leaf lock: held only to copy or store a pair, never during a callback.
std::mutex g_displayDriversLock;
DisplayDrivers_T g_stDisplayDrivers;

template <typename Callback>
void store(DriverPair<Callback> DisplayDrivers_T::*entry, void *ctx, Callback callback) {
    std::lock_guard<std::mutex> guard(g_displayDriversLock);
    g_stDisplayDrivers.*entry = DriverPair<Callback>{ctx, callback};
}

template <typename Callback>
DriverPair<Callback> load(DriverPair<Callback> DisplayDrivers_T::*entry) {
    std::lock_guard<std::mutex> guard(g_displayDriversLock);
    return g_stDisplayDrivers.*entry;
}

// Calls the host's entry when both its context and its callback are set.
template <typename Callback, typename... Args>
void callHost(DriverPair<Callback> DisplayDrivers_T::*entry, Args... args) {
    const DriverPair<Callback> pair = load(entry);
    if (pair.ctx && pair.callback) pair.callback(pair.ctx, args...);
}

void ST_OpenVideoCallback() { callHost(&DisplayDrivers_T::openVideo); }
void ST_CloseVideoCallback() { callHost(&DisplayDrivers_T::closeVideo); }
void ST_DisplayStartCallback() { callHost(&DisplayDrivers_T::displayStart); }
void ST_DisplayEndCallback() { callHost(&DisplayDrivers_T::displayEnd); }
void ST_DisplayHideCallback() { callHost(&DisplayDrivers_T::displayHide); }
void ST_DisplayShowCallback() { callHost(&DisplayDrivers_T::displayShow); }
void ST_TransparentBoxCallback(const Rect_T *rect) {
    if (rect) callHost(&DisplayDrivers_T::transparentBox, rect);
}
void ST_FillBoxCallback(const Rect_T *rect, i64 colour) {
    if (rect) callHost(&DisplayDrivers_T::fillBox, rect, colour);
}
void ST_DrawBitmapCallback(u16 w, u16 h, u16 x, u16 y, const Bitmap_T *bitmap) {
    if (bitmap) callHost(&DisplayDrivers_T::drawBitmap, w, h, x, y, bitmap);
}
void ST_DrawBmpCallback(u16 w, u16 h, u16 x, u16 y, i64 size, const u8 *image) {
    if (image) callHost(&DisplayDrivers_T::drawBmp, w, h, x, y, size, image);
}

// The inner table, filled once by ST_RegisterDisplayCallbackInit.
std::atomic<void (*)()> module_openVideo{nullptr};
std::atomic<void (*)()> module_closeVideo{nullptr};
std::atomic<void (*)()> module_displayStart{nullptr};
std::atomic<void (*)()> module_displayEnd{nullptr};
std::atomic<void (*)()> module_displayHide{nullptr};
std::atomic<void (*)()> module_displayShow{nullptr};
std::atomic<void (*)(const Rect_T *)> module_transparentBox{nullptr};
std::atomic<void (*)(const Rect_T *, i64)> module_fillBox{nullptr};
std::atomic<void (*)(u16, u16, u16, u16, const Bitmap_T *)> module_drawBitmap{nullptr};
std::atomic<void (*)(u16, u16, u16, u16, i64, const u8 *)> module_drawBmp{nullptr};

template <typename Fn, typename... Args>
void callInner(const std::atomic<Fn> &slot, Args... args) {
    if (const Fn fn = slot.load()) fn(args...);
}

// Set by CloseVideo, cleared by OpenVideo: the teletext page covers the video.
std::atomic<bool> g_videoClosed{false};

// Draws of the component's tasks into the host's display that passed their mode check and are
// still running. A close waits for none to be left, so no draw of a closed object reaches the host
// after the close returns (the host may free its surface then) or lands on the close's clear.
struct HostDraws {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
};
HostDraws g_hostDraws;

// Calls `draw` when `allowed` holds for the current mode, counted as running meanwhile. The check
// and the count are one step under the lock, so a close that changed the mode and then finds no
// draw running has none to come.
template <typename Allowed, typename Draw>
void drawIfAllowed(Allowed allowed, Draw draw) {
    {
        std::lock_guard<std::mutex> guard(g_hostDraws.lock);
        if (!allowed(module_GetObjectType())) return;
        ++g_hostDraws.running;
    }
    draw();
    std::lock_guard<std::mutex> guard(g_hostDraws.lock);
    if (--g_hostDraws.running == 0) g_hostDraws.idle.notify_all();
}

bool anyOpenMode(u32 mode) { return mode != DAFAULT_MODE; }

}  // namespace

extern "C" {

void ST_RegisterOpenVideo(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::openVideo, ctx, cb); }
void ST_RegisterCloseVideo(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::closeVideo, ctx, cb); }
void ST_RegisterDisplayStart(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::displayStart, ctx, cb); }
void ST_RegisterDisplayEnd(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::displayEnd, ctx, cb); }
void ST_RegisterDisplayHide(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::displayHide, ctx, cb); }
void ST_RegisterDisplayShow(void *ctx, ST_DisplayCallback_T cb) { store(&DisplayDrivers_T::displayShow, ctx, cb); }
void ST_RegisterTransparentBox(void *ctx, ST_TransparentBoxCallback_T cb) {
    store(&DisplayDrivers_T::transparentBox, ctx, cb);
}
void ST_RegisterFillBox(void *ctx, ST_FillBoxCallback_T cb) { store(&DisplayDrivers_T::fillBox, ctx, cb); }
void ST_RegisterDrawBitmap(void *ctx, ST_DrawBitmapCallback_T cb) { store(&DisplayDrivers_T::drawBitmap, ctx, cb); }
void ST_RegisterDrawBmp(void *ctx, ST_DrawBmpCallback_T cb) { store(&DisplayDrivers_T::drawBmp, ctx, cb); }

void ST_RegisterDisplayDrivers(const ST_DisplayDriverPairs_T *d) {
    if (!d) return;
    ST_RegisterOpenVideo(d->openVideoCtx, d->openVideo);
    ST_RegisterCloseVideo(d->closeVideoCtx, d->closeVideo);
    ST_RegisterDisplayStart(d->displayStartCtx, d->displayStart);
    ST_RegisterDisplayEnd(d->displayEndCtx, d->displayEnd);
    ST_RegisterDisplayHide(d->displayHideCtx, d->displayHide);
    ST_RegisterDisplayShow(d->displayShowCtx, d->displayShow);
    ST_RegisterTransparentBox(d->transparentBoxCtx, d->transparentBox);
    ST_RegisterFillBox(d->fillBoxCtx, d->fillBox);
    ST_RegisterDrawBitmap(d->drawBitmapCtx, d->drawBitmap);
}

void ST_RegisterDisplayCallbackInit(void) {
    module_openVideo = ST_OpenVideoCallback;
    module_closeVideo = ST_CloseVideoCallback;
    module_displayStart = ST_DisplayStartCallback;
    module_displayEnd = ST_DisplayEndCallback;
    module_displayHide = ST_DisplayHideCallback;
    module_displayShow = ST_DisplayShowCallback;
    module_transparentBox = ST_TransparentBoxCallback;
    module_fillBox = ST_FillBoxCallback;
    module_drawBitmap = ST_DrawBitmapCallback;
    module_drawBmp = ST_DrawBmpCallback;
}

int module_DisplayTableComplete(void) {
    return module_openVideo.load() && module_closeVideo.load() && module_displayStart.load() &&
                   module_displayEnd.load() && module_transparentBox.load() && module_fillBox.load() &&
                   module_drawBitmap.load() && module_drawBmp.load()
               ? 1
               : 0;
}

void module_RectReset(Rect_T *rect, u16 x, u16 y, u16 width, u16 height) {
    if (rect) *rect = Rect_T{x, y, width, height};
}

void module_DrawBitmap(u16 w, u16 h, u16 x, u16 y, const Bitmap_T *bitmap) {
    drawIfAllowed(anyOpenMode, [&] { callInner(module_drawBitmap, w, h, x, y, bitmap); });
}

void module_DrawBmp(u16 w, u16 h, u16 x, u16 y, i64 size, const u8 *image) {
    drawIfAllowed(anyOpenMode, [&] { callInner(module_drawBmp, w, h, x, y, size, image); });
}

void module_FillBox(const Rect_T *rect, i64 colour) {
    if (teletextGetVBIOutput()) return;
    drawIfAllowed(anyOpenMode, [&] { callInner(module_fillBox, rect, colour); });
}

void module_TransparentBox(const Rect_T *rect) {
    if (!rect) return;
    Rect_T clipped = *rect;
    clipped.width = static_cast<u16>(std::min<int>(clipped.width, std::max(0, ST_DISPLAY_WIDTH - clipped.x)));
    clipped.height = static_cast<u16>(std::min<int>(clipped.height, std::max(0, ST_DISPLAY_HEIGHT - clipped.y)));
    drawIfAllowed([](u32 mode) { return mode == SUBTITLETEXT_MODE || mode == SUBTITLEBITMAP_MODE; },
                  [&] { callInner(module_transparentBox, &clipped); });
}

void module_WaitForHostDraws(void) {
    std::unique_lock<std::mutex> guard(g_hostDraws.lock);
    g_hostDraws.idle.wait(guard, [] { return g_hostDraws.running == 0; });
}

void module_HostTransparentBox(const Rect_T *rect) { callInner(module_transparentBox, rect); }

void module_DisplayStart(void) { callInner(module_displayStart); }
void module_DisplayEnd(void) { callInner(module_displayEnd); }

void module_CloseVideo(void) {
    if (!g_videoClosed.exchange(true)) callInner(module_closeVideo);
}

void module_OpenVideo(void) {
    if (g_videoClosed.exchange(false)) callInner(module_openVideo);
}

}  // extern "C"
