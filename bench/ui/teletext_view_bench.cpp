// The teletext view under a stream of pages: the demo set's pages 100 to 103 (drawn by the engine
// from the demo multiplex's teletext) handed in turn through the bridge's callback from a thread at
// 25 a second, 200 of them, to a view of 1338 x 753 in full screen mode. Run under xvfb-run; the
// bench keeps to two cores.
//
// teletext_render_ms: the drawing thread's render of one page alone (median), beside
// bare_scanline_render_ms, the same planes and palette written into a QImage scanline by scanline in
// the opaque-ink mode. teletext_page_to_screen_ms_p50/_p95: from the view's slot to the end of the
// viewport's paint that shows that page (the slot's queued call is stamped by a connection made
// before the view's). bare_scaled_paint_ms: a bare QWidget of the viewport's size painting one
// rendered page stretched, smoothly, to the end of its paint.

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "ks_task.h"
#include "program_start.h"
#include "st_api.h"
#include "st_teletext.h"
#include "ttx_captures.h"
#include "zebcontroller.h"
#include "zebteletextdrawpixmap.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr u16 kDemoTeletextPid = 0x0114;  // "Zeb Eins"
constexpr int kFirstPage = 100;
constexpr int kPageCount = 4;
constexpr int kPagesHanded = 200;
constexpr auto kPeriod = std::chrono::milliseconds(40);
constexpr int kRenderRuns = 60;
constexpr int kPaintRuns = 60;
constexpr QSize kViewSize(1338, 753);
constexpr int kW = ZebTeletextDrawPixmap::kPageWidth;
constexpr int kH = ZebTeletextDrawPixmap::kPageHeight;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// A page as the bridge's planes hold it after the engine drew it.
struct DemoPage {
    std::vector<u8> index;
    std::vector<u8> flag;
    Bitmap_T whole() {
        Bitmap_T bitmap{};
        bitmap.format = 2;
        bitmap.objectMode = TELECAPTION_MODE;
        bitmap.width = kW;
        bitmap.height = kH;
        bitmap.bitsPerPixel = 8;
        bitmap.colourPlane = index.data();
        bitmap.foregroundPlane = flag.data();
        return bitmap;
    }
};

// Decodes the demo multiplex's teletext into the engine's store and draws pages 100 to 103 into
// the bridge's planes through its own callback.
std::vector<DemoPage> demoPages(ZebController *controller) {
    KS_OSInitialise();
    ST_Init();
    // This thread decodes and draws; the engine's tasks only give back what reaches them.
    module_SetTeletextStages(nullptr);
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    ST_TeletextOpen(info);
    ST_RegisterDrawBitmap(controller, ZebController::CallBackDrawBitmap);
    for (const auto &pes : ttxtest::capturePes(BENCH_DEMO_FOLDER "/474000.ts", kDemoTeletextPid)) {
        if (pes.size() < 9 || pes[3] != 0xBD || pes.size() <= 9u + pes[8]) continue;
        for (size_t at = 9u + pes[8] + 1; at + 2 <= pes.size(); at += 2u + pes[at + 1]) {
            const u8 *unit = &pes[at];
            if ((unit[0] != 0x02 && unit[0] != 0x03) || unit[1] != 44 || at + TTX_UNIT_SIZE > pes.size()) continue;
            std::vector<u8> single{0x10};
            single.insert(single.end(), unit, unit + TTX_UNIT_SIZE);
            module_teletextMainStage(single.data(), single.size());
        }
    }
    std::vector<DemoPage> pages;
    for (int number = kFirstPage; number < kFirstPage + kPageCount; ++number) {
        std::vector<u8> units(TTX_STORED_ROWS * TTX_UNIT_SIZE);
        u32 count = 0, rows = 0;
        module_teletextGetPage(units.data(), static_cast<u32>(number / 100), static_cast<u32>(number % 100), &count, &rows);
        ZebController::ClearTeletextPlanes();
        module_teletextClearPlanes();
        const ST_TeletextOsdMsg_T msg{2, 1, count, units.data()};
        module_teletextOsdStage(&msg);
        ZebController::TeletextSnapshot shot = ZebController::GetTeletextSnapshot();
        shot.indexPlane.resize(static_cast<size_t>(kW) * kH);
        shot.flagPlane.resize(static_cast<size_t>(kW) * kH);
        pages.push_back({shot.indexPlane, shot.flagPlane});
    }
    ST_RegisterDrawBitmap(nullptr, nullptr);
    ST_TeletextClose();
    return pages;
}

// The same planes and palette into a picture, scanline by scanline, ink opaque and the rest at the
// alpha value.
QImage bareRender(const DemoPage &page, const u8 *palette, int alpha) {
    QImage picture(kW, kH, QImage::Format_ARGB32);
    for (int row = 0; row < kH; ++row) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        const u8 *index = page.index.data() + static_cast<size_t>(row) * kW;
        const u8 *flag = page.flag.data() + static_cast<size_t>(row) * kW;
        for (int col = 0; col < kW; ++col) {
            const u8 *c = palette + 4 * index[col];
            line[col] = qRgba(c[0], c[1], c[2], flag[col] ? 255 : alpha);
        }
    }
    return picture;
}

class BarePainter : public QWidget {
public:
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Qt::black);
        painter.scale(qreal(width()) / picture.width(), qreal(height()) / picture.height());
        painter.drawImage(0, 0, picture);
    }
};

// Paints the viewport itself from its filter, so the paint's end is known; tells which page showed.
class PaintClock : public QObject {
public:
    PaintClock(ZebTeletextViewport *viewport, const std::vector<QImage> &rendered)
        : viewport_(viewport), rendered_(rendered) {}
    struct Shown {
        Clock::time_point end;
        int page;
    };
    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != viewport_ || event->type() != QEvent::Paint || inPaint_) return false;
        inPaint_ = true;
        static_cast<QObject *>(viewport_)->event(event);
        inPaint_ = false;
        const Clock::time_point end = Clock::now();
        const QImage &picture = viewport_->Picture();
        if (!picture.isNull()) {
            for (int p = 0; p < static_cast<int>(rendered_.size()); ++p) {
                if (picture == rendered_[static_cast<size_t>(p)]) {
                    shown.push_back({end, p});
                    break;
                }
            }
        }
        return true;
    }

private:
    ZebTeletextViewport *viewport_;
    const std::vector<QImage> &rendered_;
    bool inPaint_ = false;
};

}  // namespace

// Reaches the drawing thread's render.
class TeletextRenderBench {
public:
    static double renderMs(ZebTeletextDrawPixmap &thread, DemoPage &page, const u8 *palette) {
        Bitmap_T bitmap = page.whole();
        ZebTeletextDrawPixmap::CopyBitmap(&bitmap, &thread.working_);
        std::memcpy(thread.working_.palette.data(), palette, ZebTeletextDrawPixmap::kPaletteBytes);
        const auto start = Clock::now();
        thread.RenderBitmap(0);
        return ms(Clock::now() - start);
    }
};

int main(int argc, char **argv) {
    zeb::bench::pinToTwoCores();
    QApplication application(argc, argv);
    ZebController controller;
    std::vector<DemoPage> pages = demoPages(&controller);
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);

    // The render alone against the bare scanline loop, in turns.
    std::vector<double> render, bare;
    {
        ZebTeletextDrawPixmap thread;
        thread.SetAlphaMode(ZebTeletextDrawPixmap::kOpaqueInk);
        thread.SetAlphaValue(1);
        for (int run = 0; run < kRenderRuns; ++run) {
            DemoPage &page = pages[static_cast<size_t>(run % kPageCount)];
            render.push_back(TeletextRenderBench::renderMs(thread, page, palette));
            const auto start = Clock::now();
            const QImage picture = bareRender(page, palette, 1);
            bare.push_back(ms(Clock::now() - start));
        }
    }

    ZebTeletextView view;
    view.resize(kViewSize);
    view.FullScreenActionSlot();
    view.show();
    ZebTeletextViewport *viewport = view.Viewport();
    std::vector<QImage> rendered;
    for (DemoPage &page : pages) {
        // What the view's thread sends in full screen mode: every pixel opaque.
        QImage picture = bareRender(page, palette, 255);
        picture.setText(QLatin1String(ZebTeletextDrawPixmap::kGenerationKey), QStringLiteral("0"));
        rendered.push_back(picture);
    }

    // The bare stretched paint of one page at the viewport's size.
    std::vector<double> barePaint;
    {
        BarePainter painter;
        painter.picture = rendered.front();
        painter.resize(viewport->size());
        painter.show();
        QApplication::processEvents();
        for (int run = 0; run < kPaintRuns; ++run) {
            const auto start = Clock::now();
            painter.repaint();
            barePaint.push_back(ms(Clock::now() - start));
        }
    }
    QApplication::processEvents();

    // Slot stamps: a queued call made before the view's, on the main thread.
    std::deque<std::pair<Clock::time_point, int>> stamps;
    int sequence = 0;
    QObject stamper;
    QObject::connect(&controller, &ZebController::DrawBitmapSig, &stamper,
                     [&] { stamps.emplace_back(Clock::now(), sequence++ % kPageCount); });
    QObject::connect(&controller, &ZebController::DrawBitmapSig, &view, &ZebTeletextView::DrawBitmapSlot);
    PaintClock clock(viewport, rendered);
    viewport->installEventFilter(&clock);

    std::atomic<bool> done{false};
    std::thread engine([&] {
        auto next = Clock::now();
        for (int i = 0; i < kPagesHanded; ++i) {
            Bitmap_T bitmap = pages[static_cast<size_t>(i % kPageCount)].whole();
            ZebController::CallBackDrawBitmap(&controller, 720, 576, 0, 0, &bitmap);
            next += kPeriod;
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    QElapsedTimer guard;
    guard.start();
    while (!done && guard.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    engine.join();
    const auto drain = Clock::now();
    while (Clock::now() - drain < std::chrono::milliseconds(300)) QApplication::processEvents(QEventLoop::AllEvents, 5);

    // Each paint belongs to the latest slot call of its page before it; each slot call counts once.
    std::vector<double> toScreen;
    std::vector<bool> counted(stamps.size(), false);
    for (const PaintClock::Shown &s : clock.shown) {
        for (size_t i = stamps.size(); i-- > 0;) {
            if (stamps[i].first > s.end || stamps[i].second != s.page) continue;
            if (!counted[i]) {
                counted[i] = true;
                toScreen.push_back(ms(s.end - stamps[i].first));
            }
            break;
        }
    }

    zeb::bench::report("teletext_pages_handed", kPagesHanded, "pages");
    zeb::bench::report("teletext_pages_on_screen", static_cast<double>(toScreen.size()), "pages");
    zeb::bench::report("teletext_render_ms", percentile(render, 0.5), "ms");
    zeb::bench::report("bare_scanline_render_ms", percentile(bare, 0.5), "ms");
    zeb::bench::report("teletext_page_to_screen_ms_p50", percentile(toScreen, 0.5), "ms");
    zeb::bench::report("teletext_page_to_screen_ms_p95", percentile(toScreen, 0.95), "ms");
    zeb::bench::report("bare_scaled_paint_ms", percentile(barePaint, 0.5), "ms");
    viewport->removeEventFilter(&clock);
    // The engine's tasks run on: no static destructors.
    std::fflush(stdout);
    std::_Exit(0);
}
