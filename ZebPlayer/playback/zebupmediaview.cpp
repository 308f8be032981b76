/*
 * Shows subtitles that arrive in two forms. Indexed canvases go through ZebSubtitleDrawPixmap,
 * which copies them under its mutex, renders them on its own thread and returns an image to
 * DrawPixmapDone; encoded pictures are decoded in the slot itself and composed with the ones
 * placed before. Both ways end in subtitlePicture_, which paintEvent scales to the widget while
 * show_ is set. A transparent box or a close takes the picture away, and the generation count
 * keeps a render begun before the close from bringing it back.
 */
#include "zebupmediaview.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cstring>

#include "ui_zebupmediaview.h"

namespace {

// RenderBitmap draws canvases of this object mode only.
constexpr u32 kRegionObjectMode = 4;
// The colour table holds 64 RGBA entries.
constexpr int kClutEntries = 64;
// A subtitle display is at most 4096 x 4096. The page is composed at its display's size, so a
// larger one would cost gigabytes and seconds for every picture.
constexpr int kMaxDisplaySide = 4096;

}  // namespace

const char *const ZebSubtitleDrawPixmap::kGenerationKey = "ZebSubtitleGeneration";

ZebSubtitleDrawPixmap::ZebSubtitleDrawPixmap(QObject *parent) : QThread(parent) {}

ZebSubtitleDrawPixmap::~ZebSubtitleDrawPixmap() = default;

// The planes are read before this returns, w x h bytes from each, so a 1920 x 1080 canvas needs
// 2,073,600 bytes per plane. A second bitmap that comes before the thread wakes replaces the
// first: only the newest is rendered.
void ZebSubtitleDrawPixmap::SetBitmap(int w, int h, Bitmap_T *bitmap) {
    if (!bitmap || w <= 0 || h <= 0 || w > kMaxCanvasWidth || h > kMaxCanvasHeight) return;
    std::lock_guard<std::mutex> lock(mutex_);
    canvasWidth_ = w;
    canvasHeight_ = h;
    lastBitmap_ = bitmap;
    CopyBitmap(bitmap, w, h, &pending_);
    pending_flag_ = 1;
    wake_.notify_one();
}

void ZebSubtitleDrawPixmap::ClearBitmaps() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_flag_ = 0;
    std::fill(pending_.index.begin(), pending_.index.end(), 0);
    std::fill(pending_.flag.begin(), pending_.flag.end(), 0);
    std::memset(pending_.header.clut, 0, sizeof pending_.header.clut);
    // The working copy is the thread's own: it blanks it between renders.
    clearRequested_ = true;
    // Raised under the lock under which run takes a canvas and its count together, so each picture
    // falls clearly before or after this clear.
    ++generation_;
    wake_.notify_one();
}

quint64 ZebSubtitleDrawPixmap::Generation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void ZebSubtitleDrawPixmap::Stop() {
    // run_ is atomic, yet the lock is needed: without it the thread could test the wait condition,
    // miss this notify and sleep on, and the wait in the owner's destructor would not end.
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = false;
    wake_.notify_one();
}

// Keeps the value within 1 to 255: 0 and -5 become 1, 300 becomes 255.
void ZebSubtitleDrawPixmap::SetBlankAlpha(int alpha) { blankAlpha_ = alpha == 0 ? 1 : std::clamp(alpha, 1, 255); }

void ZebSubtitleDrawPixmap::CopyBitmap(const Bitmap_T *source, int width, int height, Canvas *target) {
    if (!source || !target) return;
    // The fields are copied one by one and the source's plane pointers are left out; the canvas
    // owns its pixels in index and flag.
    target->header.format = source->format;
    target->header.objectMode = source->objectMode;
    target->header.x = source->x;
    target->header.y = source->y;
    target->header.width = source->width;
    target->header.height = source->height;
    target->header.bitsPerPixel = source->bitsPerPixel;
    target->width = width;
    target->height = height;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Zeroed first, so a plane the source does not have reads as colour 0 or as not written.
    target->index.assign(bytes, 0);
    target->flag.assign(bytes, 0);
    if (source->colourPlane) std::memcpy(target->index.data(), source->colourPlane, bytes);
    if (source->foregroundPlane) std::memcpy(target->flag.data(), source->foregroundPlane, bytes);
    std::memcpy(target->header.clut, source->clut, sizeof target->header.clut);
}

void ZebSubtitleDrawPixmap::run() {
    while (run_) {
        bool render = false;
        quint64 generation = 0;
        {
            // Sleeps until there is work: an idle program wakes for nothing.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !run_ || clearRequested_ || pending_flag_; });
            // The clear comes before the pending canvas is taken: when a clear and then a new
            // bitmap arrive during one render, the old pixels go and the new page is still drawn.
            if (clearRequested_) {
                std::fill(working_.index.begin(), working_.index.end(), 0);
                std::fill(working_.flag.begin(), working_.flag.end(), 0);
                std::memset(working_.header.clut, 0, sizeof working_.header.clut);
                clearRequested_ = false;
            }
            if (pending_flag_) {
                working_ = pending_;
                pending_flag_ = 0;
                generation = generation_;
                render = true;
            }
        }
        // Rendered outside the lock, so SetBitmap and ClearBitmaps do not wait for a whole
        // picture. working_ is touched by this thread alone.
        if (render) RenderBitmap(generation);
    }
}

// At the size the working copy was made with, whatever the canvas size is by now.
void ZebSubtitleDrawPixmap::RenderBitmap(quint64 generation) {
    const Canvas &canvas = working_;
    QImage picture(canvas.width, canvas.height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // Another object mode ends without a signal, and the view keeps the picture it has.
    if (canvas.header.objectMode != kRegionObjectMode) return;
    const int blank = blankAlpha_;
    const u8 *clut = canvas.header.clut;
    for (int row = 0; row < canvas.height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(canvas.width);
        for (int col = 0; col < canvas.width; ++col) {
            const int c = canvas.index[at + col];
            // Beyond the 64 entries there is no colour: transparent.
            if (c >= kClutEntries) continue;
            // Each entry is four bytes, so index 5 takes its colour from bytes 20 to 22 and its
            // alpha from byte 23. A pixel whose flag is 0 keeps the colour but gets the blank
            // alpha.
            const int alpha = canvas.flag[at + col] ? clut[4 * c + 3] : blank;
            line[col] = qRgba(clut[4 * c], clut[4 * c + 1], clut[4 * c + 2], alpha);
        }
    }
    // The count travels inside the image, so DrawPixmapDone can compare it with the current one
    // however long the queued signal took.
    picture.setText(QLatin1String(kGenerationKey), QString::number(generation));
    emit UpdateSubtitlePixmap(picture, static_cast<int>(canvas.header.x), static_cast<int>(canvas.header.y),
                              canvas.width, canvas.height);
}

ZebUpMediaView::ZebUpMediaView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ZebUpMediaView>()) {
    ui->setupUi(this);
    drawThread_ = new ZebSubtitleDrawPixmap(this);
    connect(drawThread_, &ZebSubtitleDrawPixmap::UpdateSubtitlePixmap, this, &ZebUpMediaView::DrawPixmapDone);
    connect(drawThread_, &QThread::finished, drawThread_, &QObject::deleteLater);
    drawThread_->start(QThread::InheritPriority);
    setAttribute(Qt::WA_MouseTracking);
}

ZebUpMediaView::~ZebUpMediaView() {
    // The thread must have ended before the widget's members and children go; destroying a running
    // QThread aborts the program.
    drawThread_->Stop();
    drawThread_->wait();
}

void ZebUpMediaView::ShowSubtitle() { show_ = true; }

void ZebUpMediaView::SetLanguageTexts() {}

void ZebUpMediaView::DrawPixmapDone(QImage m_pix, int, int, int, int) {
    // A page rendered before a close (a zap, a stop) arrives after it: the old service's page.
    bool ok = false;
    const quint64 generation = m_pix.text(QLatin1String(ZebSubtitleDrawPixmap::kGenerationKey)).toULongLong(&ok);
    if (!ok || generation != drawThread_->Generation()) return;
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        subtitlePicture_ = m_pix;
    }
    show_ = true;
    update();
}

void ZebUpMediaView::DrawBitmapSlot(ushort w, ushort h, ushort, ushort, Bitmap_T *pBitmapFont) {
    // Position is not passed on: the canvas covers the whole display and is stretched over the
    // widget.
    drawThread_->SetBitmap(w, h, pBitmapFont);
}

void ZebUpMediaView::DrawBitmapSlot(ushort w, ushort h, ushort x, ushort y, qlonglong size, void *pBitmapBuffer) {
    QImage picture;
    const bool displayFits = w <= kMaxDisplaySide && h <= kMaxDisplaySide;
    // The tests run from left to right, so an oversized display, a null buffer or a size that does
    // not fit an int is never decoded.
    const bool decoded = displayFits && pBitmapBuffer && size > 0 && size <= INT_MAX &&
                         picture.loadFromData(static_cast<const uchar *>(pBitmapBuffer), static_cast<int>(size));
    // This slot owns the buffer and frees it on success and on failure, so it must come from new[]
    // and the sender must not touch it again. The decoded image has its own memory by now.
    delete[] static_cast<u8 *>(pBitmapBuffer);
    if (!decoded) {
        qDebug("error:load subtitle failed!");
        return;
    }
    QImage composed;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // Regions add up until a transparent box empties the list: the third picture of a page is
        // composed together with the first two.
        placed_.append({x, y, picture});
        // With a display side of 0 the picture is still listed, but composed stays null and paint
        // draws nothing.
        if (w > 0 && h > 0) {
            composed = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            composed.fill(Qt::transparent);
            QPainter painter(&composed);
            // Source mode replaces pixels with their alpha instead of blending, so where two
            // regions overlap the later one wins, its transparent parts included.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            for (const PlacedPicture &p : placed_) painter.drawImage(p.x, p.y, p.picture);
        }
    }
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        subtitlePicture_ = composed;
    }
    // Only a decoded picture shows the page: a failed one must not bring back what a box removed.
    show_ = true;
    RequestRepaint();
}

void ZebUpMediaView::DrawTransparentBox(Rect_T *pRect) {
    // An empty box changes nothing. Any other box removes the whole page; its position and size
    // are not used further.
    if (!pRect || pRect->width == 0 || pRect->height == 0) return;
    show_ = false;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        placed_.clear();
    }
    // The composed picture goes too, or ShowSubtitle would bring back the page the box removed.
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        subtitlePicture_ = QImage();
    }
    RequestRepaint();
}

void ZebUpMediaView::CloseTeleTextObject() {
    ST_SubtitleClose();
    show_ = false;
    // Also raises the generation, which makes DrawPixmapDone drop a picture that is already on its
    // way.
    drawThread_->ClearBitmaps();
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        if (!subtitlePicture_.isNull()) {
            QImage blank(subtitlePicture_.size(), QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            subtitlePicture_ = blank;
        }
    }
    update();
}

void ZebUpMediaView::paintEvent(QPaintEvent *) {
    if (!show_) return;
    QImage scaled;
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        if (subtitlePicture_.isNull()) return;
        // The lock covers the scaling, since an engine thread may replace the picture at any
        // moment; the drawing below uses the local copy.
        scaled = subtitlePicture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, scaled);
}

void ZebUpMediaView::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }

// From any thread: the repaint is posted to the main thread.
void ZebUpMediaView::RequestRepaint() { QTimer::singleShot(0, this, qOverload<>(&QWidget::update)); }

void ZebUpMediaView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
