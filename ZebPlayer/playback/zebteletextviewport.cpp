/*
 * Turns the engine's teletext bitmaps into a painted widget. SetBitmap passes a page to the
 * drawing thread, the rendered image comes back to DrawPixmapDone, and paintEvent stretches it
 * over the background. showEvent lets pictures in and ClearViewPort shuts them out again, so a
 * page drawn after a clear needs a new showing first.
 */
#include "zebteletextviewport.h"

#include <QPaintEvent>
#include <QPainter>

#include "zebcontroller.h"
#include "zebteletextdrawpixmap.h"

ZebTeletextViewport::ZebTeletextViewport(QWidget *parent) : QWidget(parent) {
    drawThread_ = new ZebTeletextDrawPixmap(this);
    connect(drawThread_, &ZebTeletextDrawPixmap::UpdateTeletextPixmap, this, &ZebTeletextViewport::DrawPixmapDone);
    connect(drawThread_, &QThread::finished, this, &ZebTeletextViewport::ClearViewPort);
    connect(drawThread_, &QThread::finished, drawThread_, &QObject::deleteLater);
    drawThread_->start(QThread::InheritPriority);
    setAttribute(Qt::WA_MouseTracking);
}

ZebTeletextViewport::~ZebTeletextViewport() {
    // Stop only asks the thread to end. The wait must follow, because the thread object is a child
    // of this widget and Qt aborts when a running QThread is destroyed.
    drawThread_->Stop();
    drawThread_->wait();
}

void ZebTeletextViewport::SetBitmap(ushort, ushort, Bitmap_T *bitmap) { drawThread_->SetBitmap(0, 0, bitmap); }

void ZebTeletextViewport::SetPalette(const u8 *palette) { drawThread_->SetPalette(palette); }

void ZebTeletextViewport::SetBackgroundAlpha(int alpha) {
    backgroundAlpha_ = alpha;
    drawThread_->SetAlphaValue(alpha);
    update();
}

void ZebTeletextViewport::SetAlphaMode(int mode) { drawThread_->SetAlphaMode(mode); }

void ZebTeletextViewport::DrawPixmapDone(QImage m_pix) {
    if (!shown_) return;
    // Rendered before the last clear: a page of the closed teletext or of the channel before.
    bool ok = false;
    // An image without the key gives an empty text, the conversion fails and the picture is
    // dropped.
    const quint64 generation = m_pix.text(QLatin1String(ZebTeletextDrawPixmap::kGenerationKey)).toULongLong(&ok);
    if (!ok || generation != drawThread_->Generation()) return;
    picture_ = m_pix;
    update();
}

void ZebTeletextViewport::ClearViewPort() {
    drawThread_->ClearBitmaps();
    // A later page must not start from this one's rows.
    ZebController::ClearTeletextPlanes();
    picture_ = QImage();
    shown_ = false;
    update();
}

void ZebTeletextViewport::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0, 0, 0, backgroundAlpha_));
    if (picture_.isNull()) return;
    // A 480 pixel wide picture on a 960 pixel wide widget is drawn at factor 2. The null check
    // above keeps the divisors from being zero.
    painter.scale(qreal(width()) / picture_.width(), qreal(height()) / picture_.height());
    painter.drawImage(0, 0, picture_);
}

void ZebTeletextViewport::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    picture_ = QImage();
    shown_ = true;
    update();
}
