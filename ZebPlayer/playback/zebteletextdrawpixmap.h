#pragma once
// The teletext drawing thread: turns the newest page handed over (a 492 x 500 index plane, a flag
// plane and the palette, all copied at the hand-over) into an RGBA picture and sends it back queued.
// It sleeps until a page, a clear or the stop comes, so the main thread never waits for a render and
// an idle program does not wake it.
//
// Threads: SetBitmap, SetPalette, ClearBitmaps and the alpha setters run on the main thread; run and
// the render on the drawing thread. Lock: one std::mutex (ThreadSanitizer sees it) guards the
// pending copy, the pending flag, the clear request, the generation and the stop, and goes with the
// wake-up's condition variable; the working copy belongs to the drawing thread alone.

#include <QImage>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "st_api.h"

class ZebTeletextDrawPixmap : public QThread {
    Q_OBJECT

public:
    // The page canvas: the header row in lines 0 to 19, the 24 text rows below.
    static constexpr int kPageWidth = 492;
    static constexpr int kPageHeight = 500;
    static constexpr int kPlaneBytes = kPageWidth * kPageHeight;
    // 256 entries of R, G, B, A.
    static constexpr int kPaletteBytes = 256 * 4;
    // Alpha modes: the whole page opaque, the whole page at the alpha value, opaque ink only.
    static constexpr int kOpaque = 0;
    static constexpr int kUniformAlpha = 1;
    static constexpr int kOpaqueInk = 2;
    // The key of the generation a picture was rendered in (QImage text).
    static const char *const kGenerationKey;

    explicit ZebTeletextDrawPixmap(QObject *parent = nullptr);
    ~ZebTeletextDrawPixmap() override;

    // Copies the page and the palette as the pending page (x and y are not used). A null bitmap
    // changes nothing but still has the pending page rendered again.
    void SetBitmap(int x, int y, Bitmap_T *bitmap);
    // The engine's palette, read with each page; null leaves the pages' palette black.
    void SetPalette(const u8 *palette);
    // 1 to 255; 0 is stored as 1.
    void SetAlphaValue(int alpha);
    void SetAlphaMode(int mode);
    // Blanks the pending page and has the thread blank its working copy before its next render;
    // pictures rendered before then belong to an older generation.
    void ClearBitmaps();
    void Stop();
    // The generation of the last clear (any thread).
    quint64 Generation();

signals:
    void UpdateTeletextPixmap(QImage viewPix);

protected:
    void run() override;

private:
    friend class TeletextRenderBench;

    struct Page {
        Bitmap_T header{};
        std::vector<u8> index;
        std::vector<u8> flag;
        std::array<u8, kPaletteBytes> palette{};
    };

    // Header fields and both planes; the palette is the caller's to copy.
    static void CopyBitmap(const Bitmap_T *source, Page *target);
    void RenderBitmap(quint64 generation);

    Page pending_;
    Page working_;
    // Main thread only.
    const u8 *palette_ = nullptr;
    int pending_flag_ = 0;
    bool clearRequested_ = false;
    quint64 generation_ = 0;
    std::atomic<bool> run_{true};
    std::atomic<int> alpha_{255};
    std::atomic<int> mode_{kUniformAlpha};
    std::mutex mutex_;
    std::condition_variable wake_;  // work or the stop
};
