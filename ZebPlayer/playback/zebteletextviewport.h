#pragma once
// The teletext viewport: paints black at its background alpha and the newest teletext picture
// stretched over its whole area (the aspect ratio is not kept). It owns the drawing thread, which
// renders the pages handed to SetBitmap and sends the pictures back queued; a picture is taken only
// while the viewport is shown and belongs to the generation of its last clear.
//
// Main thread only; the drawing thread has its own lock.

#include <QImage>
#include <QWidget>

#include "st_api.h"

class ZebTeletextDrawPixmap;

class ZebTeletextViewport : public QWidget {
    Q_OBJECT

public:
    explicit ZebTeletextViewport(QWidget *parent = nullptr);
    ~ZebTeletextViewport() override;

    // Hands the page to the drawing thread; x and y are not used.
    void SetBitmap(ushort x, ushort y, Bitmap_T *bitmap);
    // The engine's palette, which the drawing thread copies with each page.
    void SetPalette(const u8 *palette);
    // 0 to 255; the drawing thread's alpha value follows (0 there counts as 1).
    void SetBackgroundAlpha(int alpha);
    // Shows with the next picture.
    void SetAlphaMode(int mode);
    int BackgroundAlpha() const { return backgroundAlpha_; }
    // The picture painted now; null while blank.
    const QImage &Picture() const { return picture_; }
    ZebTeletextDrawPixmap *DrawThread() const { return drawThread_; }

public slots:
    void DrawPixmapDone(QImage m_pix);
    // Blanks the pages (the thread's copies and the bridge's planes) and the picture; pictures are
    // dropped until the viewport is shown again.
    void ClearViewPort();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ZebTeletextDrawPixmap *drawThread_ = nullptr;
    QImage picture_;
    int backgroundAlpha_ = 255;
    bool shown_ = false;
};
