#include "zebteletextdrawpixmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kTeletextPageMode = 1;

}  // namespace

const char *const ZebTeletextDrawPixmap::kGenerationKey = "ZebTeletextGeneration";

ZebTeletextDrawPixmap::ZebTeletextDrawPixmap(QObject *parent) : QThread(parent) {
    // The four planes are made once and never resized.
    for (Page *page : {&pending_, &working_}) {
        page->index.assign(kPlaneBytes, 0);
        page->flag.assign(kPlaneBytes, 0);
    }
}

ZebTeletextDrawPixmap::~ZebTeletextDrawPixmap() = default;

void ZebTeletextDrawPixmap::CopyBitmap(const Bitmap_T *source, Page *target) {
    if (!source || !target) return;
    target->header.format = source->format;
    target->header.objectMode = source->objectMode;
    target->header.width = source->width;
    target->header.height = source->height;
    target->header.bitsPerPixel = source->bitsPerPixel;
    // A source plane holds at least the whole canvas.
    if (source->colourPlane) std::memcpy(target->index.data(), source->colourPlane, kPlaneBytes);
    else std::fill(target->index.begin(), target->index.end(), 0);
    if (source->foregroundPlane) std::memcpy(target->flag.data(), source->foregroundPlane, kPlaneBytes);
    else std::fill(target->flag.begin(), target->flag.end(), 0);
}

void ZebTeletextDrawPixmap::SetBitmap(int, int, Bitmap_T *bitmap) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bitmap) {
        CopyBitmap(bitmap, &pending_);
        // Read here, on the main thread that also re-initialises it, never during a render.
        if (palette_) std::memcpy(pending_.palette.data(), palette_, kPaletteBytes);
    }
    pending_flag_ = 1;
    wake_.notify_one();
}

void ZebTeletextDrawPixmap::SetPalette(const u8 *palette) { palette_ = palette; }

void ZebTeletextDrawPixmap::SetAlphaValue(int alpha) { alpha_ = alpha == 0 ? 1 : std::clamp(alpha, 1, 255); }

void ZebTeletextDrawPixmap::SetAlphaMode(int mode) { mode_ = mode; }

void ZebTeletextDrawPixmap::ClearBitmaps() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(pending_.index.begin(), pending_.index.end(), 0);
    std::fill(pending_.flag.begin(), pending_.flag.end(), 0);
    // The working copy may be in a render now: the thread blanks it itself.
    clearRequested_ = true;
    ++generation_;
    wake_.notify_one();
}

void ZebTeletextDrawPixmap::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = false;
    wake_.notify_one();
}

quint64 ZebTeletextDrawPixmap::Generation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void ZebTeletextDrawPixmap::run() {
    while (run_) {
        bool render = false;
        quint64 generation = 0;
        {
            // Sleeps until there is work: an idle program wakes for nothing.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !run_ || clearRequested_ || pending_flag_; });
            if (clearRequested_) {
                std::fill(working_.index.begin(), working_.index.end(), 0);
                std::fill(working_.flag.begin(), working_.flag.end(), 0);
                clearRequested_ = false;
            }
            if (pending_flag_) {
                // Of the pages handed in during a render only the newest is drawn.
                working_.header = pending_.header;
                std::copy(pending_.index.begin(), pending_.index.end(), working_.index.begin());
                std::copy(pending_.flag.begin(), pending_.flag.end(), working_.flag.begin());
                working_.palette = pending_.palette;
                pending_flag_ = 0;
                generation = generation_;
                render = true;
            }
        }
        if (render) RenderBitmap(generation);
    }
}

// One pixel per plane byte: the palette's colour, the alpha by the mode taken at the start.
void ZebTeletextDrawPixmap::RenderBitmap(quint64 generation) {
    if (working_.header.objectMode != kTeletextPageMode) return;
    const int alpha = alpha_;
    const int mode = mode_;
    const u8 *palette = working_.palette.data();
    QImage picture(kPageWidth, kPageHeight, QImage::Format_ARGB32);
    for (int row = 0; row < kPageHeight; ++row) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        const u8 *index = working_.index.data() + static_cast<size_t>(row) * kPageWidth;
        const u8 *flag = working_.flag.data() + static_cast<size_t>(row) * kPageWidth;
        for (int col = 0; col < kPageWidth; ++col) {
            const u8 *colour = palette + 4 * index[col];
            int a = alpha;
            if (mode == kOpaque || (mode == kOpaqueInk && flag[col])) a = 255;
            line[col] = qRgba(colour[0], colour[1], colour[2], a);
        }
    }
    picture.setText(QLatin1String(kGenerationKey), QString::number(generation));
    emit UpdateTeletextPixmap(picture);
}
