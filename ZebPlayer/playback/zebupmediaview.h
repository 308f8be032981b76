#pragma once
// The subtitle overlay: a transparent widget over the video area. The bridge's drawing signals reach
// its slots through direct connections, so they run on the engine's threads: encoded pictures (PNG,
// one per region) are decoded and composed there into one display-sized picture; indexed region
// bitmaps go to the drawing thread, which renders them and sends the picture back queued. Only the
// repaint runs on the main thread. Off the main thread everything is a QImage.
//
// Locks: the list mutex and the picture mutex are never held together; the drawing thread has its
// own. std::mutex, which ThreadSanitizer sees (Debian's Qt is not instrumented).

#include <QImage>
#include <QThread>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "st_api.h"

namespace Ui {
class ZebUpMediaView;
}

// Renders the region canvas of the last bitmap handed over; sleeps until a bitmap, a clear or the
// stop comes.
class ZebSubtitleDrawPixmap : public QThread {
    Q_OBJECT

public:
    // The bridge's canvases hold 1920 x 1080.
    static constexpr int kMaxCanvasWidth = 1920;
    static constexpr int kMaxCanvasHeight = 1080;

    explicit ZebSubtitleDrawPixmap(QObject *parent = nullptr);
    ~ZebSubtitleDrawPixmap() override;

    // Copies the w x h canvas of the bitmap as the pending one; a canvas larger than the bridge's,
    // or empty, is refused. Any thread.
    void SetBitmap(int w, int h, Bitmap_T *bitmap);
    // Drops the pending canvas and has the thread blank its working copy. The bitmap's own planes
    // are the bridge's, which blanks them itself.
    void ClearBitmaps();
    void Stop();
    // Alpha of canvas pixels no region wrote; 0 counts as 1.
    void SetBlankAlpha(int alpha);
    // Counts the clears. Each picture carries, under kGenerationKey, the count its canvas was taken
    // at: one rendered before the last clear is stale.
    quint64 Generation();

    static const char *const kGenerationKey;

signals:
    void UpdateSubtitlePixmap(QImage viewPix, int x, int y, int width, int height);

protected:
    void run() override;

private:
    // A copy of a region canvas, sized as it was made.
    struct Canvas {
        Bitmap_T header{};
        int width = 0;
        int height = 0;
        std::vector<u8> index;
        std::vector<u8> flag;
    };

    void CopyBitmap(const Bitmap_T *source, int width, int height, Canvas *target);
    void RenderBitmap(quint64 generation);

    Bitmap_T *lastBitmap_ = nullptr;
    Canvas pending_;
    Canvas working_;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    int pending_flag_ = 0;
    bool clearRequested_ = false;
    quint64 generation_ = 0;
    std::atomic<bool> run_{true};
    std::atomic<int> blankAlpha_{1};
    std::mutex mutex_;
    std::condition_variable wake_;  // work or the stop
};

class ZebUpMediaView : public QWidget {
    Q_OBJECT

public:
    explicit ZebUpMediaView(QWidget *parent);
    ~ZebUpMediaView() override;

    // Shows the subtitle picture again; no repaint is requested.
    void ShowSubtitle();
    void SetLanguageTexts();

public slots:
    void DrawPixmapDone(QImage m_pix, int x, int y, int width, int height);
    void DrawBitmapSlot(ushort w, ushort h, ushort x, ushort y, Bitmap_T *pBitmapFont);
    void DrawBitmapSlot(ushort w, ushort h, ushort x, ushort y, qlonglong size, void *pBitmapBuffer);
    void DrawTransparentBox(Rect_T *pRect);
    void CloseTeleTextObject();

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct PlacedPicture {
        ushort x;
        ushort y;
        QImage picture;
    };

    void RequestRepaint();

    std::unique_ptr<Ui::ZebUpMediaView> ui;
    ZebSubtitleDrawPixmap *drawThread_ = nullptr;
    // Written by the engine's threads and the main thread, read by paint.
    std::atomic<bool> show_{false};
    QImage subtitlePicture_;
    QVector<PlacedPicture> placed_;
    std::mutex pictureMutex_;
    std::mutex listMutex_;
};
