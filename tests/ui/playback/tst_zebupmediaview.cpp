// The subtitle overlay: pages of encoded pictures and boxes handed from a thread as the bridge hands
// them, the region form through the drawing thread, and all of it at once while the main thread
// paints and closes (run under ASan and TSan as well).

#include <QBuffer>
#include <QPainter>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "zeb_uitest.h"
#include "zebupmediaview.h"

namespace {

constexpr QSize kDisplay(720, 576);
// Twice the display: a display pixel (x, y) shows at (2x, 2y).
constexpr QSize kOverlay(1440, 1152);
const QColor kBackground(0, 0, 255);

// A PNG of a w x h picture in one colour, as the bridge hands it: a new[] copy the slot frees.
u8 *pngOf(const QColor &colour, int w, int h, qlonglong *size, int transparentLeft = 0) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < transparentLeft; ++x) image.setPixelColor(x, y, Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    *size = bytes.size();
    u8 *copy = new u8[static_cast<size_t>(bytes.size())];
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    return copy;
}

u8 *undecodable(qlonglong *size) {
    *size = 64;
    u8 *copy = new u8[64];
    std::memset(copy, 0x5A, 64);
    return copy;
}

// Calls the slot on a thread of its own, as the engine's tasks call the bridge.
void onEngineThread(const std::function<void()> &call) {
    std::thread engine(call);
    engine.join();
}

// The overlay over an opaque blue parent, as it lies over the video.
struct Stack {
    QWidget parent;
    ZebUpMediaView *overlay;
    Stack() : overlay(new ZebUpMediaView(&parent)) {
        parent.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kBackground);
        parent.setPalette(palette);
        parent.resize(kOverlay);
        overlay->setGeometry(QRect(QPoint(0, 0), kOverlay));
        parent.show();
    }
    // The parent as shown, after the repaints asked for so far.
    QImage shown() {
        QCoreApplication::processEvents();
        return parent.grab().toImage();
    }
};

void picture(ZebUpMediaView *overlay, const QColor &colour, int x, int y, int w, int h, int transparentLeft = 0) {
    qlonglong size = 0;
    u8 *png = pngOf(colour, w, h, &size, transparentLeft);
    onEngineThread([=] {
        overlay->DrawBitmapSlot(ushort(kDisplay.width()), ushort(kDisplay.height()), ushort(x), ushort(y), size, png);
    });
}

void box(ZebUpMediaView *overlay, ushort x, ushort y, ushort w, ushort h) {
    onEngineThread([=] {
        Rect_T rect{x, y, w, h};
        overlay->DrawTransparentBox(&rect);
    });
}

void badPicture(ZebUpMediaView *overlay) {
    qlonglong size = 0;
    u8 *bytes = undecodable(&size);
    onEngineThread([=] { overlay->DrawBitmapSlot(720, 576, 10, 10, size, bytes); });
}

// The colour at the centre of a display rectangle, in the grab.
QColor at(const QImage &shown, int x, int y) { return shown.pixelColor(2 * x + 1, 2 * y + 1); }

Bitmap_T regionBitmap(int w, int h, std::vector<u8> &index, std::vector<u8> &flag) {
    Bitmap_T bitmap{};
    bitmap.format = 2;
    bitmap.objectMode = 4;
    bitmap.width = static_cast<u64>(w);
    bitmap.height = static_cast<u64>(h);
    bitmap.bitsPerPixel = 8;
    bitmap.lastRegion = 1;
    bitmap.colourPlane = index.data();
    bitmap.foregroundPlane = flag.data();
    // Entry 1 opaque red, entry 2 half-transparent green.
    const u8 clut[12] = {0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 128};
    std::memcpy(bitmap.clut, clut, sizeof clut);
    return bitmap;
}

ZebSubtitleDrawPixmap *drawThreadOf(ZebUpMediaView *overlay) { return overlay->findChild<ZebSubtitleDrawPixmap *>(); }

// The drawing thread's pictures, recorded on the main thread (queued), as the overlay receives them.
struct Rendered : QObject {
    struct Picture {
        QImage image;
        int width, height;
    };
    QVector<Picture> pictures;
    explicit Rendered(ZebSubtitleDrawPixmap *thread) {
        connect(thread, &ZebSubtitleDrawPixmap::UpdateSubtitlePixmap, this,
                [this](QImage image, int, int, int width, int height) { pictures.append({image, width, height}); },
                Qt::QueuedConnection);
    }
};

}  // namespace

class TestZebUpMediaView : public QObject {
    Q_OBJECT

private slots:
    void form();
    void pages_data();
    void pages();
    void displaySizes_data();
    void displaySizes();
    void regionPixels();
    void regionCanvasLargerThanTheBridgesIsRefused();
    void regionSizesChangeWhileCleared();
    void regionPictureRenderedBeforeACloseStaysAway();
    void picturesAndBoxesWhileTheMainThreadPaintsAndCloses();
};

void TestZebUpMediaView::form() {
    ZebUpMediaView overlay(nullptr);
    QCOMPARE(overlay.objectName(), QString("ZebUpMediaView"));
    QVERIFY(overlay.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(drawThreadOf(&overlay));
    QVERIFY(drawThreadOf(&overlay)->isRunning());
}

using Step = std::function<void(ZebUpMediaView *)>;
Q_DECLARE_METATYPE(QVector<Step>)

struct Expect {
    int x, y;  // display coordinates
    QColor colour;
};
Q_DECLARE_METATYPE(QVector<Expect>)

void TestZebUpMediaView::pages_data() {
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QVector<Expect>>("expected");
    const Step page = [](ZebUpMediaView *o) { box(o, 0, 0, 720, 576); };
    const Step red = [](ZebUpMediaView *o) { picture(o, Qt::red, 100, 400, 100, 50); };
    const Step green = [](ZebUpMediaView *o) { picture(o, Qt::green, 300, 400, 100, 50); };
    const Step white = [](ZebUpMediaView *o) { picture(o, Qt::white, 500, 100, 100, 50); };
    // Over the red one: its left half transparent, its right half yellow.
    const Step over = [](ZebUpMediaView *o) { picture(o, Qt::yellow, 150, 400, 100, 50, 50); };
    const Step bad = [](ZebUpMediaView *o) { badPicture(o); };
    const Step close = [](ZebUpMediaView *o) { o->CloseTeleTextObject(); };
    const Step show = [](ZebUpMediaView *o) { o->ShowSubtitle(); };

    QTest::newRow("nothing shows at start") << QVector<Step>{} << QVector<Expect>{{120, 420, kBackground}};
    QTest::newRow("box, one picture") << QVector<Step>{page, red}
                                      << QVector<Expect>{{120, 420, Qt::red}, {320, 420, kBackground}};
    QTest::newRow("box, two pictures") << QVector<Step>{page, red, green}
                                       << QVector<Expect>{{120, 420, Qt::red}, {320, 420, Qt::green}};
    QTest::newRow("box, three pictures")
        << QVector<Step>{page, red, green, white}
        << QVector<Expect>{{120, 420, Qt::red}, {320, 420, Qt::green}, {520, 120, Qt::white}, {0, 0, kBackground}};
    QTest::newRow("the later of two overlapping wins, transparent pixels too")
        << QVector<Step>{page, red, over}
        << QVector<Expect>{{110, 420, Qt::red}, {160, 420, kBackground}, {210, 420, Qt::yellow}};
    QTest::newRow("a 1x1 box empties all") << QVector<Step>{page, red, green, [](ZebUpMediaView *o) { box(o, 700, 10, 1, 1); }}
                                           << QVector<Expect>{{120, 420, kBackground}, {320, 420, kBackground}};
    QTest::newRow("a 0-wide box changes nothing")
        << QVector<Step>{page, red, [](ZebUpMediaView *o) { box(o, 0, 0, 0, 576); }}
        << QVector<Expect>{{120, 420, Qt::red}};
    QTest::newRow("a 0-high box changes nothing")
        << QVector<Step>{page, red, [](ZebUpMediaView *o) { box(o, 0, 0, 720, 0); }}
        << QVector<Expect>{{120, 420, Qt::red}};
    QTest::newRow("an undecodable picture leaves the page") << QVector<Step>{page, red, bad}
                                                            << QVector<Expect>{{120, 420, Qt::red}};
    QTest::newRow("close blanks") << QVector<Step>{page, red, close} << QVector<Expect>{{120, 420, kBackground}};
    QTest::newRow("close, then ShowSubtitle shows nothing") << QVector<Step>{page, red, close, show}
                                                            << QVector<Expect>{{120, 420, kBackground}};
    // The engine removed the page: neither a failed picture nor the subtitle button brings it back.
    QTest::newRow("box, undecodable picture, ShowSubtitle: nothing")
        << QVector<Step>{page, red, page, bad, show} << QVector<Expect>{{120, 420, kBackground}};
    QTest::newRow("a new page after a box") << QVector<Step>{page, red, page, green}
                                            << QVector<Expect>{{120, 420, kBackground}, {320, 420, Qt::green}};
}

void TestZebUpMediaView::pages() {
    QFETCH(QVector<Step>, steps);
    QFETCH(QVector<Expect>, expected);
    Stack stack;
    for (const Step &step : steps) step(stack.overlay);
    const QImage shown = stack.shown();
    for (const Expect &e : expected) {
        const QColor got = at(shown, e.x, e.y);
        QVERIFY2(got.rgb() == e.colour.rgb(), qPrintable(QString("at %1,%2: %3, expected %4")
                                                              .arg(e.x).arg(e.y).arg(got.name(), e.colour.name())));
    }
}

// A page shown on the display of 720 x 576, then a picture at the same place on a display of
// another size: a display larger than 4096 x 4096 is none a stream may give, and its picture is
// dropped, the page staying as it was.
void TestZebUpMediaView::displaySizes_data() {
    QTest::addColumn<QSize>("display");
    QTest::addColumn<bool>("shown");
    QTest::newRow("high definition") << QSize(1920, 1080) << true;
    QTest::newRow("the largest") << QSize(4096, 4096) << true;
    QTest::newRow("one column too wide") << QSize(4097, 576) << false;
    QTest::newRow("one line too high") << QSize(720, 4097) << false;
    // A gigabyte for every picture.
    QTest::newRow("16384 x 16384") << QSize(16384, 16384) << false;
}

void TestZebUpMediaView::displaySizes() {
    QFETCH(QSize, display);
    QFETCH(bool, shown);
    Stack stack;
    box(stack.overlay, 0, 0, 720, 576);
    picture(stack.overlay, Qt::green, 0, 0, 100, 50);
    qlonglong size = 0;
    u8 *png = pngOf(Qt::red, 100, 50, &size);
    onEngineThread([&] {
        stack.overlay->DrawBitmapSlot(ushort(display.width()), ushort(display.height()), 0, 0, size, png);
    });
    QCOMPARE(stack.shown().pixelColor(0, 0).name(), QColor(shown ? Qt::red : Qt::green).name());
}

// Written pixels take their entry's alpha, unwritten ones alpha 1, indices of 64 and more none.
void TestZebUpMediaView::regionPixels() {
    ZebUpMediaView overlay(nullptr);
    Rendered rendered(drawThreadOf(&overlay));
    const int w = 8, h = 2;
    std::vector<u8> index{1, 2, 1, 64, 255, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<u8> flag{1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    Bitmap_T bitmap = regionBitmap(w, h, index, flag);
    onEngineThread([&] { overlay.DrawBitmapSlot(ushort(w), ushort(h), 0, 0, &bitmap); });
    QTRY_COMPARE_WITH_TIMEOUT(rendered.pictures.size(), 1, 2000);
    const QImage canvas = rendered.pictures.last().image;
    QCOMPARE(canvas.size(), QSize(w, h));
    struct Case {
        int x;
        QRgb pixel;
    };
    const Case cases[] = {{0, qRgba(255, 0, 0, 255)}, {1, qRgba(0, 255, 0, 128)}, {2, qRgba(255, 0, 0, 1)},
                          {3, qRgba(0, 0, 0, 0)},     {4, qRgba(0, 0, 0, 0)},     {5, qRgba(0, 0, 0, 1)}};
    for (const Case &c : cases) QCOMPARE(canvas.pixel(c.x, 0), c.pixel);
    // The picture reaches the overlay queued, and shows.
    QTRY_VERIFY(!overlay.grab().isNull());
}

// The bridge's planes hold 1920 x 1080: a larger canvas would be read past them.
void TestZebUpMediaView::regionCanvasLargerThanTheBridgesIsRefused() {
    ZebUpMediaView overlay(nullptr);
    Rendered rendered(drawThreadOf(&overlay));
    std::vector<u8> index(1920 * 1080, 1), flag(1920 * 1080, 1);
    Bitmap_T bitmap = regionBitmap(1920, 1080, index, flag);
    overlay.DrawBitmapSlot(1920, 1200, 0, 0, &bitmap);
    overlay.DrawBitmapSlot(2000, 1080, 0, 0, &bitmap);
    overlay.DrawBitmapSlot(0, 1080, 0, 0, &bitmap);
    QTest::qWait(300);
    QCOMPARE(rendered.pictures.size(), 0);
    overlay.DrawBitmapSlot(1920, 1080, 0, 0, &bitmap);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.pictures.size(), 1, 5000);
    QCOMPARE(rendered.pictures.last().image.size(), QSize(1920, 1080));
}

// Changing canvas sizes from an engine thread while the main thread closes: each picture comes
// out at the size its copy was made with.
void TestZebUpMediaView::regionSizesChangeWhileCleared() {
    ZebUpMediaView overlay(nullptr);
    Rendered rendered(drawThreadOf(&overlay));
    std::vector<u8> index(1920 * 1080, 1), flag(1920 * 1080, 1);
    Bitmap_T bitmap = regionBitmap(1920, 1080, index, flag);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        const QSize sizes[] = {{720, 576}, {1920, 1080}, {16, 16}, {1280, 720}};
        for (int i = 0; !stop; i = (i + 1) % 4) {
            overlay.DrawBitmapSlot(ushort(sizes[i].width()), ushort(sizes[i].height()), 0, 0, &bitmap);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
        overlay.CloseTeleTextObject();
        QTest::qWait(20);
    }
    stop = true;
    engine.join();
    QTRY_VERIFY(!rendered.pictures.isEmpty());
    for (const Rendered::Picture &p : rendered.pictures) QCOMPARE(p.image.size(), QSize(p.width, p.height));
}

// A zap closes the subtitles while the old service's page is already on its way to the main thread:
// that page must not show over the new service.
void TestZebUpMediaView::regionPictureRenderedBeforeACloseStaysAway() {
    Stack stack;
    std::vector<u8> index(static_cast<size_t>(kDisplay.width() * kDisplay.height()), 1);
    std::vector<u8> flag(index.size(), 1);
    Bitmap_T bitmap = regionBitmap(kDisplay.width(), kDisplay.height(), index, flag);
    QSemaphore emitted;
    connect(drawThreadOf(stack.overlay), &ZebSubtitleDrawPixmap::UpdateSubtitlePixmap, stack.overlay,
            [&emitted] { emitted.release(); }, Qt::DirectConnection);
    // The old service's page and, after the close, the next one: each handed over as the bridge does.
    const auto page = [&] {
        onEngineThread([&] {
            stack.overlay->DrawBitmapSlot(ushort(kDisplay.width()), ushort(kDisplay.height()), 0, 0, &bitmap);
        });
    };
    page();
    QVERIFY(emitted.tryAcquire(1, 5000));
    stack.overlay->CloseTeleTextObject();
    QCOMPARE(at(stack.shown(), 100, 100).name(), kBackground.name());
    page();
    QVERIFY(emitted.tryAcquire(1, 5000));
    QTRY_COMPARE(at(stack.shown(), 100, 100).name(), QColor(Qt::red).name());
}

void TestZebUpMediaView::picturesAndBoxesWhileTheMainThreadPaintsAndCloses() {
    Stack stack;
    std::atomic<bool> stop{false};
    std::atomic<int> pictures{0};
    std::thread subtitles([&] {
        for (int i = 0; !stop; ++i) {
            qlonglong size = 0;
            u8 *png = pngOf(i % 2 ? Qt::red : Qt::green, 120, 40, &size);
            stack.overlay->DrawBitmapSlot(720, 576, ushort(i % 600), 500, size, png);
            ++pictures;
        }
    });
    std::thread boxes([&] {
        while (!stop) {
            Rect_T rect{0, 0, 720, 576};
            stack.overlay->DrawTransparentBox(&rect);
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
    });
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    while (clock.elapsed() < 10000) {
        QVERIFY(!stack.shown().isNull());
        if (++round % 5 == 0) stack.overlay->CloseTeleTextObject();
        if (round % 7 == 0) stack.overlay->ShowSubtitle();
    }
    stop = true;
    subtitles.join();
    boxes.join();
    QVERIFY(pictures > 10);
    QCoreApplication::processEvents();
}

ZEB_QTEST_MAIN(TestZebUpMediaView)
#include "tst_zebupmediaview.moc"
