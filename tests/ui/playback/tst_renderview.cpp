// The video view on the X display: colours against ffmpeg's conversion of the same I420 pictures,
// the drawn shape in every aspect mode, which picture shows after odd hand-overs, and hand-overs
// from a thread while views come and go (run under ASan and TSan as well).

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "renderview.h"
#include "tst_renderview_support.h"
#include "zeb_uitest.h"

namespace {

using zeb::uitest::litRect;

constexpr float k4by3 = 1.3333334f;
constexpr float k16by9 = 1.7777778f;
// Waits for an event: long enough for a loaded machine, only reached when the event never comes.
constexpr int kEventWaitMs = 60000;
// Half a second of the view's ticks.
constexpr int kQuietTicks = 12;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<u8> bytes;
};

Picture flat(int width, int height, u8 y, u8 u = 128, u8 v = 128) {
    Picture p{width, height, {}};
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>(width / 2) * (height / 2);
    p.bytes.assign(luma + 2 * chroma, y);
    std::memset(p.bytes.data() + luma, u, chroma);
    std::memset(p.bytes.data() + luma + chroma, v, chroma);
    return p;
}

void handOver(RenderView &view, Picture &p, float aspect) {
    RenderView::FrameCallback(p.bytes.data(), p.width, p.height, &view, aspect);
}

QImage grabOf(RenderView &view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB888); }

std::unique_ptr<RenderView> shownView(int width, int height) {
    auto view = std::make_unique<RenderView>(nullptr);
    view->resize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) return nullptr;
    return view;
}

QColor pixelOf(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray runFfmpeg(const QStringList &arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error"} + arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    return ffmpeg.readAllStandardOutput();
}

// Exposes the GL overrides, to drive a resize that no window can have, and counts the paints.
class ProbeView : public RenderView {
public:
    explicit ProbeView(QWidget *parent = nullptr) : RenderView(parent) {}
    using RenderView::resizeGL;
    int paints = 0;

protected:
    void paintGL() override {
        ++paints;
        RenderView::paintGL();
    }
};

// Counts a widget's paint events.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The view's own 41 ms timer, counted: the tests wait for its ticks, not for wall time.
class TickCounter {
public:
    explicit TickCounter(RenderView &view) : timer_(view.findChild<QTimer *>()) {
        if (timer_) QObject::connect(timer_, &QTimer::timeout, [this] { ++ticks_; });
    }
    bool ok() const { return timer_ != nullptr; }
    bool running() const { return timer_->isActive(); }
    // Lets the view's timer tick n more times, handling events meanwhile.
    bool waitTicks(int n) {
        const int until = ticks_ + n;
        return QTest::qWaitFor([&] { return ticks_ >= until; }, kEventWaitMs);
    }

private:
    QTimer *timer_ = nullptr;
    int ticks_ = 0;
};

}  // namespace

class TestRenderView : public QObject {
    Q_OBJECT

private slots:
    void coloursMatchFfmpeg_data();
    void coloursMatchFfmpeg();
    void flatColours_data();
    void flatColours();
    void shape_data();
    void shape();
    void barsAreBlackAfterTheRectangleChanges_data();
    void barsAreBlackAfterTheRectangleChanges();
    void heightZeroDrawsNothing();
    void theLastPictureHandedShows();
    void aSmallerPictureShowsWhole();
    void theStopsPictureIsBlack();
    void picturesThatDoNotFitKeepTheLast_data();
    void picturesThatDoNotFitKeepTheLast();
    void theTimerShowsANewPictureAndDrawsNothingElse();
    void handOversWhileViewsComeAndGo();
    void aRepaintOnlyWhenSomethingChanged_data();
    void aRepaintOnlyWhenSomethingChanged();
};

void TestRenderView::coloursMatchFfmpeg_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("matrix");
    QTest::newRow("smptehdbars 1920x1080") << "smptehdbars" << 1920 << 1080 << "bt709";
    QTest::newRow("smptebars 720x576") << "smptebars" << 720 << 576 << "bt601";
    // Chroma rows of 358 bytes: not a multiple of 4.
    QTest::newRow("smptebars 716x576") << "smptebars" << 716 << 576 << "bt601";
}

// At least 99 % of the pixels within 2 per channel of ffmpeg's limited-range conversion.
void TestRenderView::coloursMatchFfmpeg() {
    QFETCH(QString, source);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, matrix);
    const QString size = QString("%1x%2").arg(width).arg(height);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString yuvPath = dir.filePath("picture.yuv");
    runFfmpeg({"-f", "lavfi", "-i", QString("%1=size=%2").arg(source, size), "-frames:v", "1", "-pix_fmt", "yuv420p",
               "-f", "rawvideo", "-y", yuvPath});
    Picture picture{width, height, {}};
    const QByteArray yuv = zeb::uitest::readFile(yuvPath);
    QCOMPARE(yuv.size(), width * height * 3 / 2);
    picture.bytes.assign(yuv.begin(), yuv.end());
    const QByteArray reference = runFfmpeg(
        {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i", yuvPath, "-vf",
         QString("scale=in_color_matrix=%1:in_range=tv:out_range=pc:flags=bilinear+full_chroma_int+accurate_rnd")
             .arg(matrix),
         "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    QCOMPARE(reference.size(), width * height * 3);

    auto view = shownView(width, height);
    QVERIFY(view);
    view->SetAspectRatioMode(1);
    handOver(*view, picture, k16by9);
    const QImage drawn = grabOf(*view);
    QCOMPARE(drawn.size(), QSize(width, height));
    qint64 off = 0;
    for (int y = 0; y < height; ++y) {
        const uchar *row = drawn.constScanLine(y);
        const auto *expected = reinterpret_cast<const uchar *>(reference.constData()) + 3 * static_cast<qint64>(y) * width;
        for (int x = 0; x < 3 * width; x += 3) {
            off += std::abs(row[x] - expected[x]) > 2 || std::abs(row[x + 1] - expected[x + 1]) > 2 ||
                   std::abs(row[x + 2] - expected[x + 2]) > 2;
        }
    }
    const double share = static_cast<double>(off) / (static_cast<double>(width) * height);
    QVERIFY2(share <= 0.01, qPrintable(QString("%1 % of pixels beyond 2").arg(100.0 * share, 0, 'f', 2)));
}

void TestRenderView::flatColours_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QColor>("rgb");
    // Limited range: 16 is black, 235 white; BT.601 up to 576 lines, BT.709 above.
    QTest::newRow("black SD") << 576 << 16 << 128 << 128 << QColor(0, 0, 0);
    QTest::newRow("white SD") << 576 << 235 << 128 << 128 << QColor(255, 255, 255);
    QTest::newRow("below black clamps") << 576 << 0 << 128 << 128 << QColor(0, 0, 0);
    QTest::newRow("75% green BT.601") << 576 << 112 << 72 << 58 << QColor(0, 191, 0);
    QTest::newRow("75% green BT.709") << 720 << 134 << 63 << 52 << QColor(0, 191, 0);
    QTest::newRow("75% red BT.709") << 1080 << 51 << 109 << 212 << QColor(191, 0, 0);
}

void TestRenderView::flatColours() {
    QFETCH(int, height);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QColor, rgb);
    const int width = height * 16 / 9;
    auto view = shownView(320, 180);
    QVERIFY(view);
    Picture p = flat(width, height, static_cast<u8>(y), static_cast<u8>(u), static_cast<u8>(v));
    handOver(*view, p, k16by9);
    const QColor got = pixelOf(grabOf(*view), 160, 90);
    QVERIFY2(near(got, rgb, 2), qPrintable(QString("got %1 %2 %3").arg(got.red()).arg(got.green()).arg(got.blue())));
}

void TestRenderView::shape_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("aspect");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QRect>("lit");
    QTest::newRow("16:9 SD fills 1280x720") << 720 << 576 << k16by9 << 0 << QSize(1280, 720) << QRect(0, 0, 1280, 720);
    QTest::newRow("4:3 in 1920x1080: side bars") << 1920 << 1080 << k4by3 << 0 << QSize(1920, 1080)
                                                 << QRect(240, 0, 1440, 1080);
    QTest::newRow("mode 1 fills") << 720 << 576 << k4by3 << 1 << QSize(1920, 1080) << QRect(0, 0, 1920, 1080);
    QTest::newRow("mode 2, 21:9: bars above and below") << 1920 << 1080 << k16by9 << 2 << QSize(1920, 1080)
                                                        << QRect(0, 129, 1920, 822);
    QTest::newRow("mode 3, 16:9 in a 4:3 view") << 720 << 576 << k4by3 << 3 << QSize(1024, 768)
                                                << QRect(0, 96, 1024, 576);
    QTest::newRow("mode 4, 4:3") << 1920 << 1080 << k16by9 << 4 << QSize(1920, 1080) << QRect(240, 0, 1440, 1080);
    QTest::newRow("mode 7 draws as 0") << 1920 << 1080 << k4by3 << 7 << QSize(1920, 1080)
                                       << QRect(240, 0, 1440, 1080);
    QTest::newRow("black before any picture") << 0 << 0 << k16by9 << 0 << QSize(640, 360) << QRect();
}

void TestRenderView::shape() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, aspect);
    QFETCH(int, mode);
    QFETCH(QSize, viewSize);
    QFETCH(QRect, lit);
    auto view = shownView(viewSize.width(), viewSize.height());
    QVERIFY(view);
    view->SetAspectRatioMode(mode);
    if (width > 0) {
        Picture grey = flat(width, height, 128);
        handOver(*view, grey, aspect);
    }
    const QImage drawn = grabOf(*view);
    QCOMPARE(drawn.size(), viewSize);
    QCOMPARE(litRect(drawn), lit);
}

void TestRenderView::barsAreBlackAfterTheRectangleChanges_data() {
    QTest::addColumn<float>("firstAspect");
    QTest::addColumn<int>("firstMode");
    QTest::addColumn<QSize>("firstSize");
    QTest::addColumn<float>("aspect");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("lit");
    QTest::newRow("filled, then mode 4: bars beside")
        << k16by9 << 1 << QSize(640, 360) << k16by9 << 4 << QSize(640, 360) << QRect(80, 0, 480, 360);
    QTest::newRow("16:9, then a 4:3 picture") << k16by9 << 0 << QSize(640, 360) << k4by3 << 0 << QSize(640, 360)
                                             << QRect(80, 0, 480, 360);
    QTest::newRow("bars beside, then above and below")
        << k16by9 << 4 << QSize(1920, 1080) << k16by9 << 2 << QSize(1920, 1080) << QRect(0, 129, 1920, 822);
    QTest::newRow("filled, then a taller view") << k16by9 << 0 << QSize(640, 360) << k16by9 << 0 << QSize(640, 480)
                                               << QRect(0, 60, 640, 360);
}

// The view keeps its last drawing between paints: where the picture was and bars are now, the next
// paint leaves black, not the old picture.
void TestRenderView::barsAreBlackAfterTheRectangleChanges() {
    QFETCH(float, firstAspect);
    QFETCH(int, firstMode);
    QFETCH(QSize, firstSize);
    QFETCH(float, aspect);
    QFETCH(int, mode);
    QFETCH(QSize, size);
    QFETCH(QRect, lit);
    QWidget window;
    window.resize(size.expandedTo(firstSize));
    auto *view = new RenderView(&window);
    view->resize(firstSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->SetAspectRatioMode(firstMode);
    Picture light = flat(720, 576, 200);
    handOver(*view, light, firstAspect);
    QVERIFY(!litRect(view->grabFramebuffer().convertToFormat(QImage::Format_RGB888)).isEmpty());
    view->SetAspectRatioMode(mode);
    view->resize(size);
    handOver(*view, light, aspect);
    // Twice: the first paint after the change clears the bars, the next one draws into what it left.
    for (int paint = 0; paint < 2; ++paint) {
        const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        QCOMPARE(drawn.size(), size);
        QCOMPARE(litRect(drawn), lit);
    }
}

void TestRenderView::heightZeroDrawsNothing() {
    ProbeView view;
    view.resize(640, 360);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    Picture grey = flat(720, 576, 128);
    RenderView::FrameCallback(grey.bytes.data(), grey.width, grey.height, &view, k16by9);
    view.makeCurrent();
    view.resizeGL(640, 0);
    QCOMPARE(litRect(grabOf(view)), QRect());
    view.makeCurrent();
    view.resizeGL(640, 360);
    QCOMPARE(litRect(grabOf(view)), QRect(0, 0, 640, 360));
}

void TestRenderView::theLastPictureHandedShows() {
    auto view = shownView(640, 360);
    QVERIFY(view);
    Picture first = flat(720, 576, 60);
    Picture second = flat(720, 576, 200);
    handOver(*view, first, k16by9);
    handOver(*view, second, k16by9);
    QVERIFY(near(pixelOf(grabOf(*view), 320, 180), QColor(215, 215, 215), 2));
}

// A 720x576 picture after a 1080p one is drawn from its own size: its bottom-right corner shows.
void TestRenderView::aSmallerPictureShowsWhole() {
    auto view = shownView(1280, 720);
    QVERIFY(view);
    Picture hd = flat(1920, 1080, 60);
    handOver(*view, hd, k16by9);
    Picture sd = flat(720, 576, 60);
    for (int y = 512; y < 576; ++y) std::memset(sd.bytes.data() + y * 720 + 656, 235, 64);
    handOver(*view, sd, k16by9);
    const QImage drawn = grabOf(*view);
    QVERIFY(near(pixelOf(drawn, 1275, 715), Qt::white, 2));
    QVERIFY(near(pixelOf(drawn, 1100, 600), QColor(51, 51, 51), 2));
    QCOMPARE(litRect(drawn), QRect(0, 0, 1280, 720));
}

void TestRenderView::theStopsPictureIsBlack() {
    auto view = shownView(640, 480);
    QVERIFY(view);
    Picture grey = flat(720, 576, 128);
    handOver(*view, grey, k4by3);
    QCOMPARE(litRect(grabOf(*view)), QRect(0, 0, 640, 480));
    Picture black = flat(1920, 1080, 0);
    handOver(*view, black, k16by9);
    QCOMPARE(litRect(grabOf(*view)), QRect());
}

void TestRenderView::picturesThatDoNotFitKeepTheLast_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("2048x1088") << 2048 << 1088;
    QTest::newRow("1920x1090") << 1920 << 1090;
    QTest::newRow("negative width") << -720 << 576;
    QTest::newRow("negative height") << 720 << -576;
    QTest::newRow("both negative") << -720 << -576;
    QTest::newRow("zero height") << 720 << 0;
    QTest::newRow("32-bit product wraps") << 65536 << 65536;
    QTest::newRow("32-bit product negative") << 46341 << 46341;
}

void TestRenderView::picturesThatDoNotFitKeepTheLast() {
    QFETCH(int, width);
    QFETCH(int, height);
    auto view = shownView(640, 480);
    QVERIFY(view);
    Picture grey = flat(720, 576, 128);
    handOver(*view, grey, k4by3);
    const QImage before = grabOf(*view);
    QCOMPARE(litRect(before), QRect(0, 0, 640, 480));
    // Only a picture whose size fits is backed by its bytes: the view must read no others.
    const qint64 bytes = static_cast<qint64>(width) * height * 3 / 2;
    std::vector<u8> white(bytes > 0 && bytes <= 4 * 1024 * 1024 ? static_cast<size_t>(bytes) : 16, 235);
    RenderView::FrameCallback(white.data(), width, height, view.get(), k16by9);
    QCOMPARE(grabOf(*view), before);
}

// The 41 ms timer alone brings a new picture to the screen, and another aspect mode; while neither
// comes, nothing is drawn, and after a while of that the timer stops until the next picture or mode
// (an idle window does not wake). Counted in the view's own ticks and paints: a loaded machine makes
// the ticks late, and an expose on a shared X screen shows the last drawing without a paint.
void TestRenderView::theTimerShowsANewPictureAndDrawsNothingElse() {
    ProbeView view;
    view.resize(320, 180);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TickCounter ticks(view);
    QVERIFY(ticks.ok());
    view.paints = 0;
    QTRY_VERIFY_WITH_TIMEOUT(!ticks.running(), kEventWaitMs);
    QCOMPARE(view.paints, 0);

    // From another thread, as the engine hands pictures over: the timer starts and its tick draws.
    Picture grey = flat(720, 576, 128);
    std::thread([&] { handOver(view, grey, k16by9); }).join();
    QTRY_VERIFY_WITH_TIMEOUT(view.paints >= 1, kEventWaitMs);
    QVERIFY(ticks.running());
    QVERIFY(near(pixelOf(view.grabFramebuffer().convertToFormat(QImage::Format_RGB888), 160, 90),
                 QColor(130, 130, 130), 2));
    QVERIFY(ticks.waitTicks(3));
    view.paints = 0;
    QVERIFY(ticks.waitTicks(kQuietTicks));
    QCOMPARE(view.paints, 0);

    // A new picture before each tick: the ticks draw the newest (two may share a paint).
    constexpr int kPictures = 12;
    for (int i = 0; i < kPictures; ++i) {
        Picture picture = flat(720, 576, static_cast<u8>(100 + i));
        handOver(view, picture, k16by9);
        QVERIFY(ticks.waitTicks(1));
    }
    QVERIFY(ticks.waitTicks(1));
    QVERIFY2(view.paints >= kPictures / 2, qPrintable(QString::number(view.paints)));

    // A 4:3 mode draws the picture anew with bars beside it.
    QVERIFY(ticks.waitTicks(3));
    view.paints = 0;
    view.SetAspectRatioMode(4);
    QTRY_VERIFY_WITH_TIMEOUT(view.paints >= 1, kEventWaitMs);
    QCOMPARE(litRect(view.grabFramebuffer().convertToFormat(QImage::Format_RGB888)), QRect(40, 0, 240, 180));

    // A mode change also starts the stopped timer.
    QTRY_VERIFY_WITH_TIMEOUT(!ticks.running(), kEventWaitMs);
    view.paints = 0;
    view.SetAspectRatioMode(0);
    QTRY_VERIFY_WITH_TIMEOUT(view.paints >= 1, kEventWaitMs);
    QVERIFY(ticks.running());
    QCOMPARE(litRect(view.grabFramebuffer().convertToFormat(QImage::Format_RGB888)), QRect(0, 0, 320, 180));
}

void TestRenderView::aRepaintOnlyWhenSomethingChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("a new picture") << "picture" << true;
    QTest::newRow("a resize") << "resize" << true;
    QTest::newRow("another aspect mode") << "aspect" << true;
    // The window composes the overlay over the last drawing: the picture is not drawn again.
    QTest::newRow("an overlay's text") << "overlay" << false;
}

// Between two ticks of the view's timer the picture is drawn only when something it shows changed.
void TestRenderView::aRepaintOnlyWhenSomethingChanged() {
    QFETCH(QString, change);
    QFETCH(bool, repaints);
    QWidget window;
    window.resize(320, 180);
    auto *view = new ProbeView(&window);
    view->setGeometry(0, 0, 320, 180);
    auto *overlay = new QLabel(QStringLiteral("A"), &window);
    overlay->setGeometry(10, 10, 100, 30);
    overlay->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TickCounter ticks(*view);
    QVERIFY(ticks.ok());
    Picture grey = flat(720, 576, 128);
    handOver(*view, grey, k16by9);
    QTRY_VERIFY_WITH_TIMEOUT(view->paints >= 1, kEventWaitMs);
    QVERIFY(ticks.waitTicks(3));
    view->paints = 0;

    PaintCounter overlayPaints(overlay);
    Picture darker = flat(720, 576, 60);
    if (change == "picture") {
        handOver(*view, darker, k16by9);
    } else if (change == "resize") {
        view->resize(400, 200);
    } else if (change == "aspect") {
        view->SetAspectRatioMode(4);
    } else if (change == "overlay") {
        overlay->setText(QStringLiteral("B"));
        QTRY_VERIFY_WITH_TIMEOUT(overlayPaints.paints >= 1, kEventWaitMs);
    }
    QVERIFY(ticks.waitTicks(3));
    QCOMPARE(view->paints > 0, repaints);
}

// The engine keeps the pointer of the view it was given and goes on handing pictures while the
// window is destroyed and another one made.
void TestRenderView::handOversWhileViewsComeAndGo() {
    std::atomic<void *> registered{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<long> handed{0};
    std::thread engine([&] {
        Picture hd = flat(1920, 1080, 128);
        while (!stop.load()) {
            RenderView::FrameCallback(hd.bytes.data(), hd.width, hd.height, registered.load(), k16by9);
            ++handed;
        }
    });
    // A failed check returns early: the thread must not outlive the function joinable.
    auto joinEngine = qScopeGuard([&] {
        stop = true;
        engine.join();
    });
    // Every tenth view is shown and painted: a GL context each is slow under ThreadSanitizer. On a
    // loaded machine the thread's next hand-over may take a while to come.
    for (int i = 0; i < 50; ++i) {
        auto view = std::make_unique<RenderView>(nullptr);
        registered = view.get();
        view->resize(320, 180);
        if (i % 10 == 0) view->show();
        QTest::qWait(i % 10 == 0 ? 60 : 5);
        if (i % 10 == 0) QTRY_COMPARE_WITH_TIMEOUT(litRect(grabOf(*view)), QRect(0, 0, 320, 180), kEventWaitMs);
    }
    stop = true;
    engine.join();
    joinEngine.dismiss();
    QVERIFY(handed.load() > 50);
}

int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    // As the program's main: the shaders need 4.1 core.
    zeb::uitest::setProgramSurfaceFormat();
    QApplication application(argc, argv);
    TestRenderView test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_renderview.moc"
